// A file dropped on the show's window replaces the music; one that cannot play leaves the
// music as it was and is said in one line, without a box that would stop the show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileDrop.h"
#include "MusicFixtures.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DropTest : public ShowRunTest {
 protected:
  /// Another folder than the show's, as a file manager's would be.
  TempDir elsewhere;
};

TEST_F(DropTest, EachDropReplacesTheMusicOfAShowThatStartedSilent) {
  // Spaces and brackets travel escaped in the address, as from a file manager.
  const fs::path loud = elsewhere / "loud song (live).ogg";
  const fs::path soft = elsewhere / "soft.flac";
  musicFormat("OggVorbis").write(Loudness::kLoud, loud);
  musicFormat("Flac").write(Loudness::kSoft, soft);
  ShowProcess show(dir.path(), environment);  // no demo track: silent and black
  const std::string window = startShow(show);
  expectFrame(Frame::kBlack);

  ASSERT_EQ(dropFile(window, loud), DropOutcome::kFinished) << show.standardError();
  expectFrame(Frame::kNoiseBand);
  ASSERT_EQ(dropFile(window, soft), DropOutcome::kFinished) << show.standardError();
  expectFrame(Frame::kGreyBar);
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), missingDemoTrackLine(dir.path()));
}

TEST_F(DropTest, OfFilesDroppedTogetherTheFirstIsTheMusic) {
  const fs::path soft = elsewhere / "soft.wav";
  const fs::path loud = elsewhere / "loud.wav";
  musicFormat("Wav").write(Loudness::kSoft, soft);
  musicFormat("Wav").write(Loudness::kLoud, loud);
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);

  ASSERT_EQ(dropFiles(window, {soft, loud}), DropOutcome::kFinished);
  expectFrame(Frame::kGreyBar);
  endWithEscape(show, window);
}

TEST_F(DropTest, UnplayableDropKeepsTheMusicAndSaysWhyInOneLine) {
  musicFormat("Mp3").write(Loudness::kLoud, musicPath());
  const fs::path text = elsewhere / "notes.mp3";
  std::ofstream(text) << "these are words, not music\n";
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  expectFrame(Frame::kNoiseBand);

  ASSERT_EQ(dropFile(window, text), DropOutcome::kFinished);
  // The drop has been dealt with once its line is out.
  EXPECT_TRUE(test::waitUntil([&] { return show.standardError().ends_with("\n"); }, kExitTimeout))
      << show.standardError();
  expectFrame(Frame::kNoiseBand);
  EXPECT_TRUE(windowsNamed(kSettingsCaption).empty());
  EXPECT_EQ(windowsNamed("morvek").size(), 1u) << "a box opened beside the show";
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), "morvek: cannot play " + text.string() + ": not a sound file the show can play\n");
}

}  // namespace
}  // namespace morvek::e2e
