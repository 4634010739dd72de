// Where a track's cover comes from when its tags carry none: a cover file beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "HostileTags.h"
#include "PictureFixtures.h"
#include "backdrop/TrackCover.h"
#include "files/QuotedName.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the test, with one track in it. The cover
// search looks at whatever lies beside the track, so a file left by another test would change the
// result.
class TrackCoverFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("track-cover-" + std::string(
        ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left behind.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    track_ = (folder_ / "01 song.mp3").string();
    // These three bytes hold no tags, so a cover can only come from a file beside the track until
    // a test rewrites the track itself.
    testing::writeBytes(track_, {0, 1, 2});
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The single default byte is no picture, which is enough for the tests that only ask which name
  // is chosen. An existing file of the same name is replaced.
  std::string put(const std::string& name, const std::vector<std::uint8_t>& bytes = {1}) {
    const std::string path = (folder_ / name).string();
    testing::writeBytes(path, bytes);
    return path;
  }

  fs::path folder_;
  std::string track_;
};

TEST_F(TrackCoverFiles, NoneBesideTheTrackIsNoCoverAndNoProblem) {
  put("notes.txt");
  EXPECT_FALSE(coverFileBeside(track_));
  const TrackCoverReading cover = trackCover(track_);
  EXPECT_FALSE(cover.reading.picture);
  EXPECT_TRUE(cover.reading.problem.empty());
}

// The files are added from the last choice to the first and none is removed, so each new one must
// win over all those before it: Cover.jpg, then cover.png, Folder.JPG and front.jpg.
TEST_F(TrackCoverFiles, TheNamesAreTakenInTheirOrderAndInAnyCase) {
  const std::string front = put("front.jpg");
  EXPECT_EQ(coverFileBeside(track_), front);
  const std::string folderJpg = put("Folder.JPG");
  EXPECT_EQ(coverFileBeside(track_), folderJpg);
  const std::string coverPng = put("cover.png");
  EXPECT_EQ(coverFileBeside(track_), coverPng);
  const std::string coverJpg = put("Cover.jpg");
  EXPECT_EQ(coverFileBeside(track_), coverJpg);
  fs::create_directories(folder_ / "sub");
  EXPECT_EQ(coverFileBeside((folder_ / "sub" / "x.mp3").string()), std::nullopt);  // only the track's own folder
}

TEST_F(TrackCoverFiles, ACoverFileIsDecodedAndABadOneNamed) {
  const std::string cover = put("cover.png", testing::pngOf(testing::gradientPicture(5, 3)));
  TrackCoverReading reading = trackCover(track_);
  ASSERT_TRUE(reading.reading.picture) << reading.reading.problem;
  EXPECT_EQ(reading.reading.picture->width, 5);
  EXPECT_EQ(reading.source, cover);
  // The same path now holds two bytes that are no picture. The source must still be set, since a
  // refusal has to say which file it means.
  put("cover.png", {'n', 'o'});
  reading = trackCover(track_);
  EXPECT_FALSE(reading.reading.picture);
  EXPECT_EQ(reading.reading.problem, "it is not a JPEG, PNG or WebP picture");
  EXPECT_EQ(reading.source, cover);
}

/// An MP3's start: an ID3v2.3 tag whose APIC frame holds `picture` as the front cover, then silence.
std::vector<std::uint8_t> taggedWithCover(const std::vector<std::uint8_t>& picture) {
  // The length is given because the text holds zero bytes, at which a plain C string would end: 1
  // + 9 + 1 + 1 + 1 = 13.
  std::string apic("\0image/png\0\x03\0", 13);  // Latin-1, the MIME type, front cover, no description
  apic.append(picture.begin(), picture.end());
  std::string file = test::id3v2Tag(3, test::id3v2Frame(3, "APIC", apic));
  // An MPEG frame header or two, so that the file is taken for an MP3.
  for (int i = 0; i < 4; ++i) file += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
  return std::vector<std::uint8_t>(file.begin(), file.end());
}

TEST_F(TrackCoverFiles, ThePictureInTheTagsComesBeforeAFileBesideIt) {
  // The file is 8 pixels wide and the picture in the tags 7, so the width tells which of the two
  // was decoded.
  put("cover.jpg", testing::jpegOf(testing::gradientPicture(8, 8)));
  testing::writeBytes(track_, taggedWithCover(testing::pngOf(testing::gradientPicture(7, 5))));
  const TrackCoverReading cover = trackCover(track_);
  ASSERT_TRUE(cover.reading.picture) << cover.reading.problem;
  EXPECT_EQ(cover.reading.picture->width, 7);
  EXPECT_TRUE(cover.inTags);
  EXPECT_EQ(cover.source, track_);
}

TEST_F(TrackCoverFiles, ABadPictureInTheTagsIsNamedAsTheTracks) {
  // The PNG signature with nothing after it is enough to be recognised as a PNG, so the problem
  // must be damage and not an unknown format.
  testing::writeBytes(track_, taggedWithCover({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  const TrackCoverReading cover = trackCover(track_);
  EXPECT_FALSE(cover.reading.picture);
  EXPECT_TRUE(cover.inTags);
  EXPECT_EQ(coverRefusal(cover), "cannot use the cover in the tags of " + quotedName(track_) + ": " + cover.reading.problem);
  EXPECT_NE(cover.reading.problem.find("damaged"), std::string::npos) << cover.reading.problem;
}

}  // namespace
}  // namespace morvek
