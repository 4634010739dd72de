// The real morvek-capture with --background: the band laid over a picture, or over each track's
// cover, by the rule that makes each pixel white light of its grey's opacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTools.h"
#include "HostileTags.h"
#include "backdrop/CoverScaling.h"
#include "backdrop/PictureFile.h"
#include "effect/LightRule.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// 0.6 seconds at 10 frames a second makes the 6 frames that the size check below counts on.
const std::vector<std::string> kCapture = {"--seconds", "0.6", "--fps", "10", "--gain", "8"};

// Holds the files shared by the tests of a suite: one track with a cover beside it, one without,
// and a picture to name outright. Tests write their videos into the same scratch folder, so each
// output needs a name of its own within the suite.
class CaptureBackdropTest : public testing::Test {
 protected:
  // GoogleTest runs this once for each suite, the parameterised ones derived from this class
  // included, and each time a new scratch folder replaces the pointer's old one.
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDirectory>();
    fs::create_directories(*scratch_ / "with-cover");
    fs::create_directories(*scratch_ / "without");
    makeMp3(music(), {{"whitenoise vol 0.5", 0.3}, {"", 0.3}});
    // A copy and not a second makeMp3, so that both tracks have the very same sound and differ
    // only in what lies beside them.
    fs::copy_file(music(), *scratch_ / "without" / "track.mp3");
    // A picture of another shape than any frame, so that covering crops it; and the same as a
    // track's cover.
    mustMake("convert -size 300x200 gradient:orange-navy " + test::shellQuote(picture().string()));
    mustMake("convert -size 200x200 gradient:green-white " + test::shellQuote((*scratch_ / "with-cover" / "Cover.jpg").string()));
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  // ASSERT_EQ can only be used in a function that returns void, and the command is printed with
  // its errors when it fails.
  static void mustMake(const std::string& command) {
    const CommandResult result = runCommand(command);
    ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.errors;
  }

  static fs::path music() { return *scratch_ / "with-cover" / "track.mp3"; }
  static fs::path picture() { return *scratch_ / "picture.png"; }
  static fs::path output(const std::string& name) { return *scratch_ / name; }

  /// The capture with `options` after the suite's own, which they may override.
  static CommandResult run(const std::vector<std::string>& options, const std::vector<fs::path>& tracks,
                           const fs::path& out) {
    // The order matters: the suite's options, then the test's, so that a later --seconds replaces
    // the first, then the tracks, and the output last.
    std::vector<std::string> arguments = kCapture;
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const fs::path& track : tracks) arguments.push_back(track.string());
    arguments.push_back(out.string());
    return runCapture(arguments);
  }

  static fs::path capture(const std::string& name, const std::vector<std::string>& options,
                          const std::vector<fs::path>& tracks = {music()}) {
    const CommandResult result = run(options, tracks, output(name));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return output(name);
  }

  /// The frames the show's rule gives over `file` cover-scaled to `width` x `height`.
  static std::vector<std::uint32_t> expectedOver(const fs::path& file, const std::vector<std::uint32_t>& show,
                                                 int width, int height) {
    // The expected frames come from the program's own picture reader, scaling and light rule. The
    // comparison therefore shows that the capture applies these to every frame, not that the rule
    // itself is right.
    const PictureReading reading = readPictureFile(file.string());
    EXPECT_TRUE(reading.picture) << reading.problem;
    const Picture covered = coverScaled(*reading.picture, width, height);
    std::vector<std::uint32_t> frames(show.size());
    const std::size_t frameSize = covered.pixels.size();
    // The frames lie end to end in one vector, so the step is the pixel count of one covered
    // picture: 640 x 360 = 230400, six times over for the suite's length. The same still picture
    // lies behind each frame.
    for (std::size_t at = 0; at + frameSize <= show.size(); at += frameSize) {
      lightFrameOver(std::span(show).subspan(at, frameSize), covered.pixels, std::span(frames).subspan(at, frameSize));
    }
    return frames;
  }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
};

// The width and height are those expected of the video. They must agree with the options, or with
// the show's own size where no --size is given.
struct LosslessCase {
  const char* name;
  std::vector<std::string> options;
  int width;
  int height;
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const LosslessCase& value, std::ostream* out) { *out << value.name; }

class LosslessBackdrop : public CaptureBackdropTest, public testing::WithParamInterface<LosslessCase> {};

// Captures the same sound twice with the same options, once plain and once over the picture, then
// lays the plain frames over the picture here and compares. Both captures must be lossless, as a
// single level of coding error would break the exact match.
TEST_P(LosslessBackdrop, IsTheShowsFrameLaidOverThePictureByTheRule) {
  const LosslessCase& c = GetParam();
  std::vector<std::string> options = c.options;
  options.push_back("--lossless");
  const std::vector<std::uint32_t> show = decodeFrames(capture(std::string(c.name) + "-show.mkv", options));
  options.insert(options.end(), {"--background", picture().string()});
  const std::vector<std::uint32_t> laid = decodeFrames(capture(std::string(c.name) + "-laid.mkv", options));
  ASSERT_EQ(show.size(), static_cast<std::size_t>(c.width) * c.height * 6);
  EXPECT_TRUE(laid == expectedOver(picture(), show, c.width, c.height));
  // The picture shows where the show is black, the bars around a scaled show included.
  EXPECT_NE(laid.front(), 0u);
}

// The show is 4:3, so in 640x360 it takes up 480x360 and leaves a bar of 80 pixels on each side,
// where only the picture is seen.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LosslessBackdrop,
    testing::Values(LosslessCase{"ShowsOwnSize", {}, 1024, 768}, LosslessCase{"ScaledInBars", {"--size", "640x360"}, 640, 360},
                    LosslessCase{"FilledUpright", {"--fill", "--size", "360x640"}, 360, 640},
                    LosslessCase{"InPictureMode", {"--pain", "--flash-limit", "--size", "320x240"}, 320, 240}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureBackdropTest, TheTracksCoverIsTheFileBesideItAndWithoutOneBlack) {
  const std::vector<std::string> lossless = {"--lossless", "--size", "320x240"};
  std::vector<std::string> withCover = lossless;
  withCover.insert(withCover.end(), {"--background", "cover"});
  std::vector<std::string> withFile = lossless;
  withFile.insert(withFile.end(), {"--background", (*scratch_ / "with-cover" / "Cover.jpg").string()});
  // Asking for the cover must give the same frames as naming that cover file outright.
  EXPECT_TRUE(decodeFrames(capture("cover.mkv", withCover)) == decodeFrames(capture("cover-file.mkv", withFile)));
  // Over black the rule gives the show's own frame.
  EXPECT_TRUE(decodeFrames(capture("no-cover.mkv", withCover, {*scratch_ / "without" / "track.mp3"})) ==
              decodeFrames(capture("plain.mkv", lossless, {*scratch_ / "without" / "track.mp3"})));
}

TEST_F(CaptureBackdropTest, ThePictureInTheTracksTagsComesBeforeTheFileBesideIt) {
  // The PNG as the APIC frame of an ID3v2.3 tag put before the MP3's sound.
  const std::string png = readFile(picture());
  // The explicit length keeps the zero bytes inside the text: encoding, MIME type with its end,
  // picture type and empty description make 13.
  std::string apic("\0image/png\0\x03\0", 13);
  apic += png;
  // The tagged track lies in the folder that also holds Cover.jpg, so both sources are there to
  // choose from and only the tags' picture can match the second capture.
  const fs::path tagged = *scratch_ / "with-cover" / "tagged.mp3";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a capture reads it.
  std::ofstream(tagged, std::ios::binary) << test::id3v2Tag(3, test::id3v2Frame(3, "APIC", apic)) << readFile(music());
  const std::vector<std::string> lossless = {"--lossless", "--size", "320x240"};
  std::vector<std::string> withCover = lossless;
  withCover.insert(withCover.end(), {"--background", "cover"});
  std::vector<std::string> withFile = lossless;
  withFile.insert(withFile.end(), {"--background", picture().string()});
  EXPECT_TRUE(decodeFrames(capture("tagged.mkv", withCover, {tagged})) ==
              decodeFrames(capture("tagged-file.mkv", withFile, {tagged})));
}

TEST_F(CaptureBackdropTest, EachTrackOfAListHasItsOwnCover) {
  // The later --seconds replaces the suite's 0.6: two tracks of 0.6 seconds give 12 frames, 0 to 5
  // from the first and 6 to 11 from the second.
  const fs::path video = capture("list.mkv", {"--lossless", "--size", "320x240", "--background", "cover", "--seconds", "1.2"},
                                 {music(), *scratch_ / "without" / "track.mp3"});
  const std::vector<std::uint32_t> frames = decodeFrames(video);
  constexpr std::size_t kFrame = 320 * 240;
  ASSERT_EQ(frames.size(), 12 * kFrame);
  // The top left corner is black in the show: the first track's cover shows there, then black.
  EXPECT_NE(frames[0], 0u);
  // The last frame of the first track and the first of the second are both checked, so a cover
  // that changes a frame early or late fails.
  EXPECT_NE(frames[5 * kFrame], 0u);
  EXPECT_EQ(frames[6 * kFrame], 0u);
  EXPECT_EQ(frames[11 * kFrame], 0u);
}

TEST_F(CaptureBackdropTest, InH264ThePictureShowsInItsColoursUpTo2160p) {
  // 0.2 seconds is two frames, which keeps a capture of this size short.
  const fs::path video = capture("laid.mp4", {"--size", "2160p", "--seconds", "0.2", "--background", picture().string()});
  auto stream = probeStream(video, "v", "codec_name,width,height,nb_read_frames");
  EXPECT_EQ(stream["codec_name"], "h264");
  EXPECT_EQ(stream["width"], "3840");
  const std::vector<std::uint32_t> frames = decodeFrames(video);
  const PictureReading reading = readPictureFile(picture().string());
  ASSERT_TRUE(reading.picture);
  // In 3840x2160 the 4:3 show is 2880 wide, with bars of 480 on each side. The indices below are
  // the top left, top right and bottom left pixels of the first frame.
  const Picture covered = coverScaled(*reading.picture, 3840, 2160);
  // A corner is black in the show (bars): there the picture's own colours, within H.264's error.
  for (const std::size_t at : {std::size_t{0}, std::size_t{3839}, std::size_t{3840} * 2159}) {
    // Blue, green and red are compared one by one, each within 8 of 255 levels.
    for (const int shift : {0, 8, 16}) {
      EXPECT_NEAR(static_cast<int>(frames[at] >> shift & 0xFF), static_cast<int>(covered.pixels[at] >> shift & 0xFF), 8)
          << at;
    }
  }
}

// A null in bytes leaves the file uncreated, as in Missing, while an empty text creates a file of
// no bytes, as in Empty. The bytes are written as a C string, so they end at the first zero byte.
struct BadPictureCase {
  const char* name;
  const char* file;
  const char* bytes;  //!< written into `file` unless null
  const char* reason;
};

void PrintTo(const BadPictureCase& value, std::ostream* out) { *out << value.name; }

class RefusedBackdrop : public CaptureBackdropTest, public testing::WithParamInterface<BadPictureCase> {};

TEST_P(RefusedBackdrop, IsNamedInOneLineAndNothingIsWritten) {
  const BadPictureCase& c = GetParam();
  const fs::path file = *scratch_ / c.file;
  if (c.bytes != nullptr) std::ofstream(file, std::ios::binary) << c.bytes;
  const fs::path out = output(std::string(c.name) + ".mp4");
  const CommandResult result = run({"--background", file.string()}, {music()}, out);
  EXPECT_EQ(result.exitCode, 1);
  // The whole error output is compared, so any further line, even a warning, fails the test.
  EXPECT_EQ(result.errors, "morvek-capture: cannot use the picture " + file.string() + ": " + c.reason + "\n");
  EXPECT_FALSE(fs::exists(out));
  // Counts names that start with a dot directly in the scratch folder, so a hidden working file
  // left there by the refused capture would fail the test.
  EXPECT_EQ(std::count_if(fs::directory_iterator(scratch_->path()), fs::directory_iterator(),
                          [](const fs::directory_entry& entry) { return entry.path().filename().string().starts_with("."); }),
            0);
}

// The cases part ways at different steps: no such file, no bytes, bytes of no known format, and a
// PNG signature with nothing behind it, which is recognised but cannot be decoded.
INSTANTIATE_TEST_SUITE_P(
    Pictures, RefusedBackdrop,
    testing::Values(BadPictureCase{"NotAPicture", "words.png", "only words\n", "it is not a JPEG, PNG or WebP picture"},
                    BadPictureCase{"Missing", "missing.jpg", nullptr, "No such file or directory"},
                    BadPictureCase{"Empty", "empty.webp", "", "it is empty"},
                    BadPictureCase{"SignatureAlone", "cut.png", "\x89PNG\r\n\x1A\n", "it is damaged (read beyond end of data)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a track without a cover, which plays over black, a cover file that is there but cannot be
// decoded stops the capture.
TEST_F(CaptureBackdropTest, ABadCoverEndsTheCaptureNamingIt) {
  fs::create_directories(*scratch_ / "bad-cover");
  fs::copy_file(music(), *scratch_ / "bad-cover" / "track.mp3", fs::copy_options::overwrite_existing);
  std::ofstream(*scratch_ / "bad-cover" / "folder.jpg") << "not a picture";
  const fs::path out = output("bad-cover.mp4");
  const CommandResult result = run({"--background", "cover"}, {*scratch_ / "bad-cover" / "track.mp3"}, out);
  EXPECT_EQ(result.exitCode, 1);
  // The message must name the cover file that was found, not the track, as the user gave only the
  // word cover.
  EXPECT_NE(result.errors.find("cannot use the picture " + (*scratch_ / "bad-cover" / "folder.jpg").string() +
                               ": it is not a JPEG, PNG or WebP picture"),
            std::string::npos)
      << result.errors;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace morvek
