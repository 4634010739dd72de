#include "sdl/SdlServices.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "quiet/QuietStandardError.h"

namespace morvek {

namespace {
constexpr char kProgramName[] = "morvek";  //!< how lines on standard error begin
}  // namespace

SdlLibrary::SdlLibrary() {
  // SDL would turn SIGINT and SIGTERM into a quit event that nobody reads while the
  // settings window is open; the default actions end the program as users expect.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetMainReady();
  SDL_InitSubSystem(SDL_INIT_TIMER);
}

SdlLibrary::~SdlLibrary() { SDL_Quit(); }

std::uint32_t SdlClock::milliseconds() { return SDL_GetTicks(); }

void SdlMessageBox::show(const std::string& text, const std::string& caption) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) != 0) {
    const std::lock_guard lock(standardErrorMutex());
    // The line names the program once; a caption that is only its name would say it twice.
    if (caption == kProgramName) {
      std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str());
    } else {
      std::fprintf(stderr, "%s: %s: %s\n", kProgramName, caption.c_str(), text.c_str());
    }
  }
}

void SdlMessageBox::note(const std::string& line) {
  const std::lock_guard lock(standardErrorMutex());
  std::fprintf(stderr, "morvek: %s\n", line.c_str());
}

void SdlMessageBox::nowPlaying(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace morvek
