// What the user reads while a capture runs and when it ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "capture/CaptureProgress.h"

namespace morvek {
namespace {

// Pairs a time left in seconds with the text shown for it. Rounding up keeps 0:00 for the moment
// nothing is left: 0.2 s still reads 0:01.
struct TimeLeftCase {
  double seconds;
  const char* text;
};

class TimeLeft : public testing::TestWithParam<TimeLeftCase> {};

TEST_P(TimeLeft, ReadsAsMinutesAndSecondsRoundedUp) { EXPECT_EQ(formatTimeLeft(GetParam().seconds), GetParam().text); }

// 59.5 rounds up to 60 and must carry into the minutes. An hour stays 60:00, as there is no field
// for hours, and a negative time counts as none.
INSTANTIATE_TEST_SUITE_P(Cases, TimeLeft,
                         testing::Values(TimeLeftCase{0.0, "0:00"}, TimeLeftCase{0.2, "0:01"},
                                         TimeLeftCase{59.5, "1:00"}, TimeLeftCase{61.0, "1:01"},
                                         TimeLeftCase{3600.0, "60:00"}, TimeLeftCase{-1.0, "0:00"}));

TEST(ProgressText, BarFillsWithThePercentDone) {
  // 2880 of 7200 frames are 40%, so 8 of the 20 cells are filled. 2880 frames in 12 s make 240
  // fps, and the other 4320 take 18 s at that pace.
  EXPECT_EQ(formatProgressBar({2880, 7200, 12.0}), "[########------------]  40%  240 fps  0:18 left");
  EXPECT_EQ(formatProgressBar({7200, 7200, 30.0}), "[####################] 100%  240 fps  0:00 left");
}

TEST(ProgressText, TimeLeftIsUnknownBeforeAnyPace) {
  // With no frame done and no time passed there is no pace to divide by, so question marks stand
  // for the time.
  EXPECT_EQ(formatProgressLine({0, 7200, 0.0}), "morvek-capture: 0/7200 frames (0%), 0 fps, ?:?? left");
}

TEST(ProgressText, SummarySaysHowMuchFasterThanRealTime) {
  EXPECT_EQ(formatSummary("show.mp4", 7200, 120.0, 48.0),
            "morvek-capture: wrote show.mp4: 7200 frames, 120.0 s of show in 48.0 s (2.50x real time)");
}

/// Everything a reporter wrote, read back from a temporary file.
class ReporterOutput {
 public:
  ReporterOutput() : file_(std::tmpfile(), &std::fclose) {}
  std::FILE* stream() { return file_.get(); }
  // Flushes first so that buffered text is in the file. Reading to the end leaves the position
  // there, so text() can be called again.
  std::string text() {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string text;
    // `c` is an int because EOF has to stay distinct from every byte value.
    for (int c; (c = std::fgetc(file_.get())) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file_;
};

int count(const std::string& text, char wanted) {
  int n = 0;
  for (char c : text) n += c == wanted;
  return n;
}

TEST(ProgressReporter, LogGetsOneLineAtEachTenthAndNoCarriageReturns) {
  ReporterOutput output;
  ProgressReporter reporter(output.stream(), false);
  for (int frame = 1; frame <= 95; ++frame) reporter.update({frame, 95, frame * 0.01});
  reporter.finish("done");
  const std::string text = output.text();
  // Ten lines for the tenths and one for "done". 95 frames do not divide evenly by ten, so the
  // tenths fall between frames.
  EXPECT_EQ(count(text, '\n'), 11);
  EXPECT_EQ(count(text, '\r'), 0);
  EXPECT_NE(text.find("95/95 frames (100%)"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\ndone\n")) << text;
}

TEST(ProgressReporter, TerminalRedrawsInPlaceAtMostFiveTimesASecondAndAlwaysAtTheEnd) {
  ReporterOutput output;
  ProgressReporter reporter(output.stream(), true);
  // A frame every 1/16 s: drawn at every fourth frame (0, 0.25, ... 6 s) and at the last one.
  for (int frame = 0; frame < 100; ++frame) reporter.update({frame + 1, 100, frame * 0.0625});
  reporter.finish("done");
  const std::string text = output.text();
  // Three frames span 0.1875 s, under the 0.2 s between drawings, and four span 0.25 s. That gives
  // 25 drawings up to 6 s, and the last frame adds one.
  EXPECT_EQ(count(text, '\r'), 26) << text;
  EXPECT_NE(text.find("] 100%"), std::string::npos) << text;
  // The escape sequence clears the rest of the line, which removes what a longer earlier drawing
  // left there.
  EXPECT_TRUE(text.ends_with("left\033[K\ndone\n")) << text;
}

TEST(ProgressReporter, AbandonedBarEndsItsLineSoAnErrorStartsOnItsOwn) {
  ReporterOutput output;
  ProgressReporter reporter(output.stream(), true);
  reporter.update({1, 100, 0.0});
  reporter.abandon();
  // The second call must add nothing: the newline count below stays at one.
  reporter.abandon();
  EXPECT_TRUE(output.text().ends_with("left\033[K\n"));
  EXPECT_EQ(count(output.text(), '\n'), 1);
}

}  // namespace
}  // namespace morvek
