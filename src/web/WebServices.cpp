#include "web/WebServices.h"

#include <emscripten.h>


namespace morvek {

namespace {
EM_JS(void, webShowMessage, (const char* text, const char* caption), {
  morvekPage.showMessage(UTF8ToString(text), UTF8ToString(caption));
});
EM_JS(void, webNote, (const char* line), { morvekPage.note(UTF8ToString(line)); });
EM_JS(void, webReportExit, (int exitCode), { morvekPage.finish(exitCode); });
}  // namespace

std::uint32_t WebClock::milliseconds() {
  // The page's clock in milliseconds, reduced modulo 2^32 as the desktop's wraps.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

void WebMessageBox::show(const std::string& text, const std::string& caption) {
  webShowMessage(text.c_str(), caption.c_str());
}

void WebMessageBox::note(const std::string& line) { webNote(line.c_str()); }

void reportExit(int exitCode) { webReportExit(exitCode); }

}  // namespace morvek
