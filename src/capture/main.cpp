// morvek-capture: renders the show offline, frame-exact, into a video file with its music.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "capture/CaptureOptions.h"
#include "capture/CaptureProgress.h"
#include "capture/CaptureError.h"
#include "capture/CaptureRun.h"
#include "capture/InterruptCleanup.h"
#include "capture/StandardStreams.h"
#include "picture/EmbeddedPicture.h"

namespace {

// Turns a command line into one offline capture and an exit status. main answers help, version and
// bad options straight away; otherwise it hands the options and the embedded picture to
// runCapture, whose two callbacks both report through one ProgressReporter on stderr. The flash
// report goes to stdout instead, apart from the progress. An exception caught from the run becomes
// a message on stderr and status 1.
constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadOptions = 2;

// Measured on the steady clock, so setting the system's time during a long capture cannot bend the
// elapsed seconds.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace morvek;
  prepareStandardStreams();  // before anything can open a file
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const ParsedCommand command = parseCommandLine(arguments);
  switch (command.action) {
    case CommandAction::ShowHelp:
      std::fputs(usageText().c_str(), stdout);
      return kExitWritten;
    case CommandAction::ShowVersion:
      std::printf("morvek-capture %s\n", MORVEK_VERSION);
      return kExitWritten;
    case CommandAction::Fail:
      std::fprintf(stderr, "morvek-capture: %s\nTry 'morvek-capture --help' for more information.\n",
                   command.error.c_str());
      return kExitBadOptions;
    case CommandAction::Capture:
      break;
  }

  // Our own messages say what went wrong; FFmpeg's chatter would only bury them.
  av_log_set_level(AV_LOG_FATAL);
  // Named, so that it lives until main returns and therefore spans the whole run.
  const InterruptCleanup interrupts;
  ProgressReporter reporter(stderr, ::isatty(STDERR_FILENO) != 0);
  const auto start = std::chrono::steady_clock::now();
  try {
    const CaptureResult result =
        runCapture(
            command.options, embeddedPicture(),
            [&](std::int64_t done, std::int64_t total) {
              reporter.update(ProgressSnapshot{done, total, secondsSince(start)});
            },
            [&](const std::string& line) { reporter.note("morvek-capture: " + line); });
    reporter.finish(formatSummary(command.options.outputPath, result.frames, result.showSeconds, secondsSince(start)));
    if (result.flashes) std::printf("%s\n", formatFlashReport(*result.flashes).c_str());
    return kExitWritten;
  } catch (const FramesError& error) {  // a CaptureError too
    // Comes before the message because the reporter writes to stderr as well.
    reporter.abandon();
    std::fprintf(stderr, "morvek-capture: %s\n", error.what());
  } catch (const std::exception& error) {
    reporter.abandon();
    std::fprintf(stderr, "morvek-capture: capture failed: %s\n", error.what());
  }
  // Both handlers end here; a finished capture has already returned from inside the try.
  return kExitFailed;
}
