// The one tag reader of the show and the capture, on files made here: ID3v2 written byte by byte
// with hostile text, and the other formats' tags and covers written by FFmpeg.
#include "taglib/TagReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostileTags.h"
#include "Shell.h"
#include "tracks/TagText.h"

namespace morvek {
namespace {

using namespace std::string_literals;
using test::runCommand;
using test::shellQuote;
using test::TempDir;
using test::id3v2Frame;
using test::id3v2Tag;

std::string bigEndian(std::uint32_t value, int bytes) {
  std::string out;
  // The highest byte comes first: bigEndian(24, 4) gives 00 00 00 18. `bytes` must not exceed 4,
  // since a larger shift is undefined for a 32-bit value.
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xff);
  return out;
}

/// An ID3v1 tag: fields of fixed widths padded with NULs.
std::string id3v1Tag(const std::string& title, const std::string& artist, const std::string& album) {
  // resize pads short text and also cuts long text, so the fields after it keep their offsets.
  const auto field = [](std::string text, std::size_t width) {
    text.resize(width, '\0');
    return text;
  };
  // The tag must be exactly 128 bytes, because readers look for it that far from the end: 3 + 30 +
  // 30 + 30 + 4 + 30 + 1. The last byte is the genre, with 0xff for none.
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + "2024" + field("", 30) + "\xff";
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is closed when the statement ends, so the file is complete before a
  // reader opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string base64(const std::string& bytes) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits from the top, and bytes missing at the end stay zero. The casts to
    // unsigned keep bytes from 0x80 up from spreading sign bits over the group.
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    for (std::size_t digit = 0; digit < 4; ++digit) {
      // n remaining bytes give n + 1 digits, and the rest is padding. The single byte "M" (0x4D)
      // makes the group 0x4D0000, whose digits 19 and 16 give "TQ".
      out += i + digit <= bytes.size() ? kDigits[group >> (18 - 6 * digit) & 63] : '=';
    }
  }
  return out;
}

/// A FLAC picture block as a Vorbis comment's METADATA_BLOCK_PICTURE holds it.
std::string flacPictureBlock(std::uint32_t type, const std::string& mime, const std::string& data) {
  // The order is fixed: type, MIME length and text, an empty description, width, height, colour
  // depth, palette size, then data length and data. Width and height are 8 because the covers are
  // 8 by 8 pixels.
  return bigEndian(type, 4) + bigEndian(static_cast<std::uint32_t>(mime.size()), 4) + mime + bigEndian(0, 4) +
         bigEndian(8, 4) + bigEndian(8, 4) + bigEndian(24, 4) + bigEndian(0, 4) +
         bigEndian(static_cast<std::uint32_t>(data.size()), 4) + data;
}

/// Half a second of sound in MP3 and WAV, and two small covers, made once for the whole suite.
class TagReaderFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // GoogleTest calls this for each suite built on the class, so each derived fixture gets a new
    // folder with its own sound and covers.
    folder_ = new TempDir;
    const std::string in = shellQuote(folder_->path().string());
    // The steps are joined with &&, so the first that fails ends the chain and its exit code
    // reaches the check below.
    const test::CommandResult made = runCommand(
        "cd " + in + " && sox -n -r 44100 -c 2 sound.wav synth 0.5 sine 440 && lame --quiet sound.wav sound.mp3 && "
        "ffmpeg -v error -f lavfi -i color=red:s=8x8 -frames:v 1 cover.png && "
        "ffmpeg -v error -f lavfi -i color=blue:s=8x8 -frames:v 1 cover.jpg");
    ASSERT_EQ(made.exitCode, 0) << made.errors;
  }
  static void TearDownTestSuite() { delete folder_; }

  // Tests of one suite share the folder, so a file made by a test needs a name that does not clash
  // with the sound, the covers or another test's file.
  static std::filesystem::path file(const std::string& name) { return *folder_ / name; }
  static std::string mp3Sound() { return readBytes(file("sound.mp3")); }

  /// `arguments` given to FFmpeg after the sound (and the cover, when there is one); the file made.
  static std::filesystem::path ffmpegFile(const std::string& name, const std::string& arguments,
                                          const std::string& cover = {}) {
    const std::filesystem::path out = file(name);
    std::string command = "ffmpeg -v error -y -i " + shellQuote(file("sound.wav").string());
    // Both inputs are mapped, so the sound and the picture both end up in the file. `-c:v copy`
    // keeps the picture from being encoded again; the cover tests compare its bytes with the
    // original.
    if (!cover.empty()) command += " -i " + shellQuote(file(cover).string()) + " -map 0 -map 1 -c:v copy";
    const test::CommandResult made = runCommand(command + " " + arguments + " " + shellQuote(out.string()));
    // EXPECT is used because ASSERT returns without a value, which a function returning a path
    // does not allow.
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    return out;
  }

  static inline TempDir* folder_ = nullptr;
};

struct Id3Case {
  const char* name;
  std::string tag;  //!< written before the sound
  TrackTags expected;
};

void PrintTo(const Id3Case& c, std::ostream* out) { *out << c.name; }

// The files come from one base and the parameter from the other. WithParamInterface is used
// because TestWithParam would bring in a second testing::Test.
class TagReaderId3 : public TagReaderFiles, public testing::WithParamInterface<Id3Case> {};

TEST_P(TagReaderId3, ReadsEachVersionAndEncodingAsCleanText) {
  // The case's name becomes the file's name, so names must differ within the table.
  const std::filesystem::path path = file(std::string(GetParam().name) + ".mp3");
  writeBytes(path, GetParam().tag + mp3Sound());
  const TrackTags tags = readTrackTags(path.string());
  EXPECT_EQ(tags.title, GetParam().expected.title);
  EXPECT_EQ(tags.artist, GetParam().expected.artist);
  EXPECT_EQ(tags.album, GetParam().expected.album);
}

// The mark that stands for a byte or code unit which cannot be decoded.
const std::string kReplaced = "\uFFFD";

TrackTags tagsOf(std::string title, std::string artist = {}, std::string album = {}) {
  return TrackTags{std::move(title), std::move(artist), std::move(album)};
}

// Each bad UTF-8 byte gets its own mark: the overlong pair C0 AF gives two, the encoded surrogate
// ED A0 80 three. A NUL between values becomes " / ", and one at the end disappears. In the
// control character case the newline turns into a space and the escape byte is dropped, leaving
// "[2J" as plain text.
INSTANTIATE_TEST_SUITE_P(
    HostileTags, TagReaderId3,
    testing::Values(
        Id3Case{"v24Utf8", id3v2Tag(4, id3v2Frame(4, "TIT2", "\3Caf\xc3\xa9") + id3v2Frame(4, "TPE1", "\3Band") +
                                         id3v2Frame(4, "TALB", "\3Album")),
                tagsOf("Caf\u00e9", "Band", "Album")},
        Id3Case{"v24InvalidUtf8", id3v2Tag(4, id3v2Frame(4, "TIT2", "\3ab\xff\xfe" "cd")),
                tagsOf("ab" + kReplaced + kReplaced + "cd")},
        Id3Case{"v24Overlong", id3v2Tag(4, id3v2Frame(4, "TIT2", "\3a\xc0\xaf" "b")),
                tagsOf("a" + kReplaced + kReplaced + "b")},
        Id3Case{"v24SurrogateInUtf8", id3v2Tag(4, id3v2Frame(4, "TIT2", "\3a\xed\xa0\x80")),
                tagsOf("a" + kReplaced + kReplaced + kReplaced)},
        Id3Case{"v24EmbeddedNul", id3v2Tag(4, id3v2Frame(4, "TIT2", "\3One\0Two"s) + id3v2Frame(4, "TPE1", "\3x\0"s)),
                tagsOf("One / Two", "x")},
        Id3Case{"v24Utf16BigEndian", id3v2Tag(4, id3v2Frame(4, "TIT2", "\2\0O\0k"s)), tagsOf("Ok")},
        Id3Case{"v23Utf16Emoji", id3v2Tag(3, id3v2Frame(3, "TIT2", "\1\xff\xfe" "a\0=\xd8\0\xde"s)),
                tagsOf("a\U0001F600")},
        Id3Case{"v23Utf16WithoutMark", id3v2Tag(3, id3v2Frame(3, "TIT2", "\1\0h\0i"s)), tagsOf("hi")},
        Id3Case{"v23Utf16LoneSurrogate", id3v2Tag(3, id3v2Frame(3, "TIT2", "\1\xff\xfe" "a\0\0\xd8" "b\0"s)),
                tagsOf("a" + kReplaced + "b")},
        Id3Case{"v23Latin1", id3v2Tag(3, id3v2Frame(3, "TIT2", "\0Gr\xfc\xdf"s)), tagsOf("Gr\u00fc\u00df")},
        Id3Case{"v22", id3v2Tag(2, id3v2Frame(2, "TT2", "\0Old"s) + id3v2Frame(2, "TP1", "\0Player"s) +
                                         id3v2Frame(2, "TAL", "\0Record"s)),
                tagsOf("Old", "Player", "Record")},
        Id3Case{"v24ControlCharacters", id3v2Tag(4, id3v2Frame(4, "TIT2", "\3line\nbreak\x1b[2J")),
                tagsOf("line break [2J")}),
    [](const testing::TestParamInfo<Id3Case>& info) { return std::string(info.param.name); });

TEST_F(TagReaderFiles, TheHostileTitlesOfEveryProgramAreReadAsTheyAreShown) {
  for (const test::HostileTitle& hostile : test::hostileTitles()) {
    const std::filesystem::path path = file(std::string(hostile.name) + ".mp3");
    writeBytes(path, hostile.tag + mp3Sound());
    // EXPECT lets the loop go on after a mismatch, so one run shows all the titles that fail, each
    // by name.
    EXPECT_EQ(readTrackTags(path.string()).title, hostile.shown) << hostile.name;
  }
}

TEST_F(TagReaderFiles, AVeryLongTitleIsCutAtTheCap) {
  // The first byte is the frame's encoding mark for UTF-8, not part of the title.
  std::string title = "\3";
  // Each character takes two bytes, so the title is 400,000 bytes long.
  for (int i = 0; i < 200000; ++i) title += "\xc3\xa9";
  const std::filesystem::path path = file("long.mp3");
  writeBytes(path, id3v2Tag(4, id3v2Frame(4, "TIT2", title)) + mp3Sound());
  const std::string read = readTrackTags(path.string()).title;
  std::string expected;
  // The cap counts characters, not bytes: kLongestTagText whole two-byte letters are kept, and the
  // ellipsis comes on top of them.
  for (std::size_t i = 0; i < kLongestTagText; ++i) expected += "\u00e9";
  EXPECT_EQ(read, expected + "\u2026");
}

TEST_F(TagReaderFiles, Id3v1AloneIsRead) {
  const std::filesystem::path path = file("v1.mp3");
  // An ID3v1 tag belongs at the very end of the file, so it follows the sound, and no ID3v2 tag is
  // put in front.
  writeBytes(path, mp3Sound() + id3v1Tag("Short", "Someone", "Somewhere"));
  EXPECT_EQ(readTrackTags(path.string()), tagsOf("Short", "Someone", "Somewhere"));
}

struct FormatCase {
  const char* name;
  const char* arguments;  //!< FFmpeg's, for the sound
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class TagReaderFormats : public TagReaderFiles, public testing::WithParamInterface<FormatCase> {};

// The text starts with a space because it is appended directly to a case's codec arguments. Values
// with spaces or characters outside ASCII are quoted for the shell.
const std::string kMetadata = " -metadata title=" + shellQuote("T\u00eft\u00eer \U0001F600") +
                              " -metadata artist=" + shellQuote("\u00c5rtist") + " -metadata album=Alb";

TEST_P(TagReaderFormats, ReadsTitleArtistAndAlbum) {
  const std::filesystem::path path = ffmpegFile(GetParam().name, GetParam().arguments + kMetadata);
  EXPECT_EQ(readTrackTags(path.string()), tagsOf("T\u00eft\u00eer \U0001F600", "\u00c5rtist", "Alb"));
}

// Both TEST_Ps of this fixture run for each format, the one below included.
INSTANTIATE_TEST_SUITE_P(Formats, TagReaderFormats,
                         testing::Values(FormatCase{"tags.ogg", "-c:a libvorbis"},
                                         FormatCase{"tags.opus", "-c:a libopus"},
                                         FormatCase{"tags.flac", "-c:a flac"},
                                         FormatCase{"tags.m4a", "-c:a aac"},
                                         FormatCase{"tags.mp3", "-c:a libmp3lame"}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           // Dropping the five characters of "tags." leaves the extension as the
                           // test's name, since a dot is not allowed there. Names in this table
                           // must keep that prefix.
                           return std::string(info.param.name).substr(5);
                         });

TEST_P(TagReaderFormats, ReplacesTheBadBytesOfATitleThatIsNotUtf8) {
  // The prefix keeps this file apart from the one the other test of this fixture writes for the
  // same format.
  const std::string name = std::string("bad-") + GetParam().name;
  const std::filesystem::path path =
      ffmpegFile(name, GetParam().arguments + " -metadata title="s + shellQuote("ab\xff" "cd \xc3\xa9"));
  // Only the stray byte is replaced. The valid two-byte letter after it survives, so the title is
  // not reread as Latin-1 as a whole.
  EXPECT_EQ(readTrackTags(path.string()).title, "ab\uFFFD" "cd \u00e9") << name;
}

struct CoverCase {
  const char* name;
  // Names the file in the suite's folder. It is both the input given to FFmpeg and the source of
  // the expected bytes.
  const char* cover;      //!< which of the suite's covers
  const char* mimeType;
  const char* arguments;  //!< FFmpeg's, with the cover as its second input
};

void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.name; }

class TagReaderCovers : public TagReaderFiles, public testing::WithParamInterface<CoverCase> {};

TEST_P(TagReaderCovers, GiveTheFrontCoversBytesAndType) {
  const std::filesystem::path path = ffmpegFile(GetParam().name, GetParam().arguments, GetParam().cover);
  const std::optional<CoverPicture> cover = readCoverPicture(path.string());
  // Without a cover the lines below would dereference an empty optional, so the test has to stop
  // here.
  ASSERT_TRUE(cover.has_value());
  const std::string expected = readBytes(file(GetParam().cover));
  EXPECT_EQ(std::string(cover->bytes.begin(), cover->bytes.end()), expected);
  EXPECT_EQ(cover->mimeType, GetParam().mimeType);
}

// The comment "Cover (front)" is how FFmpeg is told the picture's type. The doubled backslashes
// leave single ones for the shell, which would otherwise split at the space and trip over the
// parentheses.
INSTANTIATE_TEST_SUITE_P(
    Formats, TagReaderCovers,
    testing::Values(CoverCase{"apic.mp3", "cover.png", "image/png",
                              "-c:a libmp3lame -id3v2_version 3 -metadata:s:v comment=Cover\\ \\(front\\)"},
                    CoverCase{"picture.flac", "cover.png", "image/png",
                              "-c:a flac -disposition:v attached_pic -metadata:s:v comment=Cover\\ \\(front\\)"},
                    CoverCase{"covr.m4a", "cover.jpg", "image/jpeg", "-c:a aac -disposition:v attached_pic"}),
    [](const testing::TestParamInfo<CoverCase>& info) {
      const std::string name = info.param.name;
      // The extension alone names the test: "apic.mp3" becomes "mp3".
      return name.substr(name.find('.') + 1);
    });

TEST_F(TagReaderFiles, OggAndOpusCoversComeFromTheCommentsPictureBlock) {
  const std::string png = readBytes(file("cover.png"));
  // Type 3 is the front cover. Vorbis comments hold text, so the binary block has to be base64.
  const std::string block = base64(flacPictureBlock(3, "image/png", png));
  for (const std::string& name : {"block.ogg"s, "block.opus"s}) {
    const std::string codec = name.ends_with(".ogg") ? "libvorbis" : "libopus";
    // The comment is set on the audio stream, where Ogg files keep their tags. The block needs no
    // quoting, as base64 has no character special to the shell in this position.
    const std::filesystem::path path =
        ffmpegFile(name, "-c:a " + codec + " -metadata:s:a METADATA_BLOCK_PICTURE=" + block);
    const std::optional<CoverPicture> cover = readCoverPicture(path.string());
    ASSERT_TRUE(cover.has_value()) << name;
    EXPECT_EQ(std::string(cover->bytes.begin(), cover->bytes.end()), png) << name;
    EXPECT_EQ(cover->mimeType, "image/png") << name;
  }
}

std::string apic(std::uint8_t type, const std::string& mime, const std::string& data) {
  // The layout is the encoding byte, the MIME type ended by a NUL, the picture type, an empty
  // description ended by a NUL, then the data. The `s` suffix is needed, since "\0" as a C string
  // would add nothing.
  return id3v2Frame(4, "APIC", "\0"s + mime + "\0"s + static_cast<char>(type) + "\0"s + data);
}

// The real front cover is third of four, with other pictures first and last, so neither taking the
// first nor the last picture would pass. The MIME type "-->" marks data that is an address instead
// of an image.
TEST_F(TagReaderFiles, TheFrontCoverIsChosenOverOtherPicturesAndLinksAreNotFollowed) {
  const std::string jpeg = readBytes(file("cover.jpg"));
  const std::string png = readBytes(file("cover.png"));
  const std::filesystem::path path = file("pictures.mp3");
  // The link comes as a front cover; a tag that names an address gets nothing fetched.
  writeBytes(path, id3v2Tag(4, apic(0, "image/png", png) + apic(3, "-->", "http://example.invalid/x.jpg") +
                                   apic(3, "image/jpg", jpeg) + apic(4, "image/png", png)) +
                       mp3Sound());
  const std::optional<CoverPicture> cover = readCoverPicture(path.string());
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(std::string(cover->bytes.begin(), cover->bytes.end()), jpeg);
  EXPECT_EQ(cover->mimeType, "image/jpeg");  // from the bytes, not the tagger's "image/jpg"
}

TEST_F(TagReaderFiles, AnyPictureStandsInForAMissingFrontCover) {
  const std::string png = readBytes(file("cover.png"));
  const std::filesystem::path path = file("back.mp3");
  // The only picture is of type 4, the back cover, so a reader that accepted nothing but type 3
  // would return none.
  writeBytes(path, id3v2Tag(4, apic(4, "image/png", png)) + mp3Sound());
  const std::optional<CoverPicture> cover = readCoverPicture(path.string());
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(std::string(cover->bytes.begin(), cover->bytes.end()), png);
}

TEST_F(TagReaderFiles, FilesWithoutTagsOrThatAreMissingGiveNothing) {
  // Three different ways to have nothing: sound without tags, a path that does not exist, and a
  // file that is not sound at all.
  for (const std::filesystem::path& path : {file("sound.wav"), file("no such file.mp3"), file("cover.png")}) {
    // The whole struct is compared with an empty one, so a value left in another of its compared
    // fields would fail too.
    EXPECT_EQ(readTrackTags(path.string()), TrackTags{}) << path;
    EXPECT_FALSE(readCoverPicture(path.string()).has_value()) << path;
  }
}

}  // namespace
}  // namespace morvek
