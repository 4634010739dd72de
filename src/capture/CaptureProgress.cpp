/*
 * Formats a capture's progress and results, and writes them to a stream as a bar redrawn in place
 * on a terminal or as occasional plain lines elsewhere. The format functions only build text from
 * a snapshot; ProgressReporter decides when to write it. Its barShown_ records that the cursor
 * stands after an unfinished bar, which must be ended before any other line is written.
 */
#include "capture/CaptureProgress.h"

#include <algorithm>
#include <cmath>

#include "files/QuotedName.h"

namespace morvek {

namespace {

constexpr int kBarWidth = 20;
constexpr double kBarRedrawSeconds = 0.2;
constexpr int kLineSteps = 10;  //!< plain lines per capture

/// printf into a std::string (the standard library here has no std::format yet).
template <typename... Args>
std::string printed(const char* format, Args... args) {
  // The first call only measures and the second writes, both with the same arguments. They go
  // through C varargs, so strings must be passed as c_str().
  const int length = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  // The extra byte is for the terminator snprintf writes, which lands on the string's own.
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// Multiplied before dividing, since 3 / 8 would be 0 in integers: 3 of 8 frames give 300 / 8 = 37.
// A total of 0 is divided as 1.
int percentOf(const ProgressSnapshot& progress) {
  return static_cast<int>(100 * progress.framesDone / std::max<std::int64_t>(progress.framesTotal, 1));
}

// Gives 0 before any work time has passed, which timeLeft takes as having no pace yet.
double framesPerSecond(const ProgressSnapshot& progress) {
  return progress.workSeconds > 0.0 ? static_cast<double>(progress.framesDone) / progress.workSeconds : 0.0;
}

/// The time left at the pace so far, or "?:??" before there is a pace to go by.
std::string timeLeft(const ProgressSnapshot& progress) {
  const double rate = framesPerSecond(progress);
  if (rate <= 0.0) return "?:??";
  return formatTimeLeft(static_cast<double>(progress.framesTotal - progress.framesDone) / rate);
}

}  // namespace

std::string formatTimeLeft(double seconds) {
  // Rounded up, so 59.2 seconds shows as "1:00" and "0:00" appears only when nothing is left.
  // Minutes are not split into hours: 3700 seconds is "61:40".
  const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
  return printed("%lld:%02lld", whole / 60, whole % 60);
}

std::string formatProgressBar(const ProgressSnapshot& progress) {
  const int percent = percentOf(progress);
  // Rounds down, so 37% fills 7 of the 20 places and the bar is full only at 100%. framesDone must
  // stay within framesTotal for the two runs to add up to the width.
  const int filled = percent * kBarWidth / 100;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '-');
  return printed("[%s] %3d%%  %.0f fps  %s left", bar.c_str(), percent, framesPerSecond(progress),
                 timeLeft(progress).c_str());
}

std::string formatProgressLine(const ProgressSnapshot& progress) {
  return printed("morvek-capture: %lld/%lld frames (%d%%), %.0f fps, %s left",
                 static_cast<long long>(progress.framesDone), static_cast<long long>(progress.framesTotal),
                 percentOf(progress), framesPerSecond(progress), timeLeft(progress).c_str());
}

std::string formatSummary(const std::string& output, std::int64_t frames, double showSeconds, double workSeconds) {
  // Above 1 is faster than playback: 120 s of show made in 30 s is 4.00x.
  const double speed = workSeconds > 0.0 ? showSeconds / workSeconds : 0.0;
  return printed("morvek-capture: wrote %s: %lld frames, %.1f s of show in %.1f s (%.2fx real time)", quotedName(output).c_str(),
                 static_cast<long long>(frames), showSeconds, workSeconds, speed);
}

std::string formatFlashReport(const FlashReport& report) {
  return printed("morvek-capture: flashes: at most %d transitions of one region in a second (the limit is %d); "
                 "%d of %lld seconds over the limit",
                 report.worstWindow, kFlashLimit, report.secondsOver, static_cast<long long>(report.seconds));
}

void ProgressReporter::update(const ProgressSnapshot& progress) {
  const bool last = progress.framesDone >= progress.framesTotal;
  if (terminal_) {
    // Redraws are spaced by work time, but the last frame is drawn regardless so that the bar ends
    // at 100%. A negative lastDrawSeconds_ forces a draw.
    if (!last && lastDrawSeconds_ >= 0.0 && progress.workSeconds - lastDrawSeconds_ < kBarRedrawSeconds) return;
    lastDrawSeconds_ = progress.workSeconds;
    // Back to the line start, and clear what a longer earlier bar left behind.
    std::fprintf(stream_, "\r%s\033[K", formatProgressBar(progress).c_str());
    barShown_ = true;
  } else {
    const auto tenth =
        static_cast<int>(kLineSteps * progress.framesDone / std::max<std::int64_t>(progress.framesTotal, 1));
    // Prints only when a new tenth is reached: of 600 frames, frame 59 is still in tenth 0 and
    // frame 60 starts tenth 1. A jump over several tenths gives one line.
    if (tenth <= lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(stream_, "%s\n", formatProgressLine(progress).c_str());
  }
  // The bar has no newline, so without a flush it could stay in the stream's buffer.
  std::fflush(stream_);
}

void ProgressReporter::note(const std::string& line) {
  abandon();
  std::fprintf(stream_, "%s\n", line.c_str());
  std::fflush(stream_);
  lastDrawSeconds_ = -1.0;  // the bar comes back with the next update
}

void ProgressReporter::finish(const std::string& summary) { note(summary); }

// Leaves the bar as it stands and moves to a new line. Clearing barShown_ makes a second call
// write nothing, and without a bar no blank line appears.
void ProgressReporter::abandon() {
  if (barShown_) std::fputc('\n', stream_);
  barShown_ = false;
}

}  // namespace morvek
