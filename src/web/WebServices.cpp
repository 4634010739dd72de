#include "web/WebServices.h"

#include <emscripten.h>

namespace morvek {

namespace {
EM_JS(void, webShowMessage, (const char* text, const char* caption), {
  morvekPage.showMessage(UTF8ToString(text), UTF8ToString(caption));
});
EM_JS(void, webNote, (const char* line), { morvekPage.note(UTF8ToString(line)); });
EM_JS(void, webReportExit, (int exitCode), { morvekPage.finish(exitCode); });
EM_JS(int, webOutgoingSize, (), { return lengthBytesUTF8(morvekPage.outgoing) + 1; });
EM_JS(void, webOutgoingCopy, (char* text, int size), {
  stringToUTF8(morvekPage.outgoing, text, size);
  morvekPage.outgoing = "";
});
EM_JS(int, webTakeChosenFile, (), {
  const name = morvekChoices.take();
  if (name === null) return 0;
  morvekPage.outgoing = name;
  return 1;
});
}  // namespace

std::uint32_t WebClock::milliseconds() {
  // The page's clock in milliseconds, reduced modulo 2^32 as the desktop's wraps.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

void WebMessageBox::show(const std::string& text, const std::string& caption) {
  webShowMessage(text.c_str(), caption.c_str());
}

void WebMessageBox::note(const std::string& line) { webNote(line.c_str()); }

std::string takePageText() {
  std::string text(static_cast<std::size_t>(webOutgoingSize()), '\0');
  webOutgoingCopy(text.data(), static_cast<int>(text.size()));
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::string> takeChosenFile() {
  if (webTakeChosenFile() == 0) return std::nullopt;
  return takePageText();
}

void reportExit(int exitCode) { webReportExit(exitCode); }

}  // namespace morvek
