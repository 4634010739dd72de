#include "web/WebBackdrop.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "backdrop/BackdropConsole.h"
#include "backdrop/PictureFile.h"
#include "files/QuotedName.h"
#include "web/WebServices.h"

namespace {

// The control's choice now, a PagePictureChoice.
EM_JS(int, webPictureChoice, (), { return morvekPicture.choiceForShow(); });
// Reads the picture for `path` (the chosen file for ""): its size in bytes, 0 for none; the name of the file it came
// from is left for takePageText(), and whether it came from the track's tags for webPictureInTags().
EM_ASYNC_JS(int, webPicturePrepare, (const char* path), {
  return await morvekPicture.prepareForShow(UTF8ToString(path));
});
EM_JS(int, webPictureInTags, (), { return morvekPicture.preparedInTags ? 1 : 0; });
EM_JS(void, webPictureCopy, (std::uint8_t* into), { HEAPU8.set(morvekPicture.prepared, into); });

}  // namespace

namespace morvek {

std::unique_ptr<DisplayConsole> WebBackdropDisplay::createConsole() {
  const auto choice = static_cast<PagePictureChoice>(webPictureChoice());
  if (choice == PagePictureChoice::None) return display_.createConsole();
  covers_ = choice == PagePictureChoice::Cover;
  if (!covers_) takePicture("");
  return std::make_unique<BackdropConsole>(display_.createConsole(), backdrop_);
}

void WebBackdropDisplay::trackStarted(const std::string& path) {
  if (covers_) takePicture(path);
}

void WebBackdropDisplay::takePicture(const std::string& path) {
  const int size = webPicturePrepare(path.c_str());
  const std::string source = takePageText();
  if (size <= 0) {
    backdrop_.setPicture(std::nullopt);
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  webPictureCopy(bytes.data());
  PictureReading reading = decodePictureFile(bytes);
  // The show goes on over black: it is not stopped for a picture.
  if (!reading.picture) {
    messages_.note(webPictureInTags() != 0
                       ? "cannot use the cover in the tags of " + quotedName(source) + ": " + reading.problem
                       : pictureRefusal(source, reading.problem));
  }
  backdrop_.setPicture(std::move(reading.picture));
}

}  // namespace morvek
