// Every tested format shows its frame, named on the command line or put in place of the demo
// track, whose name says MP3 whatever the content is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "MusicFixtures.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

enum class Given {
  kNamed,        //!< `morvek music.EXT`
  kDefaultFile,  //!< `morvek` with the file under the demo track's name
};

using FormatCase = std::tuple<MusicFormat, Loudness, Given>;

void PrintTo(Given given, std::ostream* out) { *out << (given == Given::kNamed ? "named" : "as the default file"); }

std::string caseName(const FormatCase& c) {
  const auto& [format, loudness, given] = c;
  return std::string(format.name) + loudnessName(loudness) + (given == Given::kNamed ? "Named" : "AsDefaultFile");
}

class MusicFormatTest : public ShowRunTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(MusicFormatTest, ShowsTheFrameOfItsLoudnessAndSaysNothing) {
  const auto& [format, loudness, given] = GetParam();
  std::vector<std::string> arguments;
  if (given == Given::kNamed) {
    const std::string name = std::string("music.") + format.extension;
    format.write(loudness, dir.path() / name);
    arguments.push_back(name);
  } else {
    format.write(loudness, musicPath());
  }

  ShowProcess show(dir.path(), environment, showBinary(), arguments);
  const std::string window = startShow(show);
  expectFrame(loudness == Loudness::kLoud ? Frame::kNoiseBand : Frame::kGreyBar);
  endWithEscape(show, window);
  // Neither a note of the show's own nor a decoder's complaint.
  EXPECT_EQ(show.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MusicFormatTest,
    ::testing::Combine(::testing::ValuesIn(musicFormats().begin(), musicFormats().end()),
                       ::testing::Values(Loudness::kLoud, Loudness::kSoft),
                       ::testing::Values(Given::kNamed, Given::kDefaultFile)),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return caseName(info.param); });

}  // namespace
}  // namespace morvek::e2e
