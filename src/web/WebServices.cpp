/*
 * Passes text and numbers between the show and the page's scripts. Outgoing strings are decoded
 * from UTF-8 during the call itself. Incoming ones wait in a single slot, morvekPage.outgoing,
 * which takePageText() copies out and clears, so a text has to be taken before another call fills
 * the slot. Lists come through the same slot, one entry at a time.
 */
#include "web/WebServices.h"

#include <emscripten.h>

namespace morvek {

namespace {
EM_JS(void, webShowMessage, (const char* text, const char* caption), {
  morvekPage.showMessage(UTF8ToString(text), UTF8ToString(caption));
});
EM_JS(void, webNote, (const char* line), { morvekPage.note(UTF8ToString(line)); });
EM_JS(void, webReportExit, (int exitCode), { morvekPage.finish(exitCode); });
// Counts UTF-8 bytes, not characters, plus the closing zero: "é" gives 3.
EM_JS(int, webOutgoingSize, (), { return lengthBytesUTF8(morvekPage.outgoing) + 1; });
EM_JS(void, webOutgoingCopy, (char* text, int size), {
  stringToUTF8(morvekPage.outgoing, text, size);
  morvekPage.outgoing = "";
});
EM_JS(void, webNowPlaying, (const char* line), { morvekChoices.showTrack(UTF8ToString(line)); });
EM_JS(int, webTakeChosenGroup, (), { return morvekChoices.takeGroup(); });
EM_JS(int, webListChosenFolder, (const char* folder), { return morvekChoices.listFolder(UTF8ToString(folder)); });
/// Leaves entry `index` of the page's outgoing list for takePageText().
EM_JS(void, webOutgoingListItem, (int index), { morvekPage.outgoing = morvekPage.outgoingList[index] ?? ""; });

/// The `count` names the page's last call left in morvekPage.outgoingList.
std::vector<std::string> takePageList(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    webOutgoingListItem(i);
    names.push_back(takePageText());
  }
  return names;
}
}  // namespace

// The step through 64 bits makes the wrap well defined, as a double too large for the 32-bit type
// must not be cast to it directly: 4294967301 ms gives 5.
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
  // The closing zero is inside the buffer, so find() succeeds even for an empty slot, where the
  // size is 1.
  text.resize(text.find('\0'));
  return text;
}

void WebMessageBox::nowPlaying(const std::string& line) { webNowPlaying(line.c_str()); }

std::vector<std::string> takeChosenGroup() { return takePageList(webTakeChosenGroup()); }

std::vector<std::string> chosenFolderFiles(const std::string& folder) {
  return takePageList(webListChosenFolder(folder.c_str()));
}

void reportExit(int exitCode) { webReportExit(exitCode); }

}  // namespace morvek
