/// @file CaptureProgress.h
/// @brief What morvek-capture tells the user while it works and when it is done.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "effect/FlashMeasure.h"

namespace morvek {

/// How far a capture has come; `workSeconds` is wall-clock time since it started.
struct ProgressSnapshot {
  std::int64_t framesDone = 0;
  std::int64_t framesTotal = 1;
  double workSeconds = 0.0;
};

/// "[########------------]  40%  212 fps  0:09 left", for a terminal line redrawn in place.
std::string formatProgressBar(const ProgressSnapshot& progress);

/// "morvek-capture: 2880/7200 frames (40%), 212 fps, 0:09 left", one line of a log.
std::string formatProgressLine(const ProgressSnapshot& progress);

/// "morvek-capture: wrote show.mp4: 7200 frames, 120.0 s of show in 48.2 s (2.49x real time)".
std::string formatSummary(const std::string& output, std::int64_t frames, double showSeconds, double workSeconds);

/// The line of --flash-report: the worst second's transitions against the limit, and the
/// seconds over it.
std::string formatFlashReport(const FlashReport& report);

/// Minutes and seconds, "m:ss", rounded up so that a few seconds left never shows as 0:00.
std::string formatTimeLeft(double seconds);

/// Writes progress to `stream` (standard error): on a terminal a bar redrawn in place a
/// few times a second, otherwise a plain line at each tenth of the work.
class ProgressReporter {
 public:
  ProgressReporter(std::FILE* stream, bool terminal) : stream_(stream), terminal_(terminal) {}

  void update(const ProgressSnapshot& progress);
  /// A line of its own between the updates; the bar is drawn again below it.
  void note(const std::string& line);
  /// Ends the bar's line, then prints the summary.
  void finish(const std::string& summary);
  /// Ends the bar's line, so that an error message starts on a line of its own.
  void abandon();

 private:
  std::FILE* stream_;
  bool terminal_;
  bool barShown_ = false;
  double lastDrawSeconds_ = -1.0;  //!< when the bar was last drawn
  int lastTenth_ = 0;              //!< tenths of the work already reported as lines
};

}  // namespace morvek
