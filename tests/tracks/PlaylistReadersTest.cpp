// The PLS and XSPF readers, the text encodings, and every reader fed in pieces cut anywhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracks/PlaylistLines.h"
#include "tracks/PlaylistReading.h"
#include "tracks/XspfText.h"

namespace morvek {

// GoogleTest finds this through the namespace of its argument, so it must stand in morvek and not
// in the unnamed namespace below. Without it a failed match would show raw bytes.
void PrintTo(const PlaylistEntry& entry, std::ostream* out) {
  *out << "{kind " << static_cast<int>(entry.kind) << ", \"" << entry.location << "\", line " << entry.line << ", \""
       << entry.title << "\"}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = PlaylistEntry::Kind;

// Builds the expected entry for a file. Lines count from 1, and the title is empty unless given.
PlaylistEntry file(const char* location, std::size_t line, const char* title = "") {
  return {Kind::File, location, line, title};
}

TEST(PlsText, FileAndTitleKeysInAnyCaseAndOrder) {
  const std::string text =
      "[playlist]\r\n"
      "File1=01 one.mp3\r\n"
      "Title1=Artist - One\r\n"
      "Length1=123\r\n"
      "title2=Two\r\n"
      "file2 = /music/two.ogg \r\n"
      "FILE3=file:///home/me/My%20Three.flac\r\n"
      "File4=http://radio.example/live\r\n"
      "File5=\r\n"
      "NumberOfEntries=5\r\nVersion=2\r\n";
  EXPECT_THAT(readPlaylist(PlaylistFormat::Pls, text).entries,
              ElementsAre(file("01 one.mp3", 2, "Artist - One"), file("/music/two.ogg", 6, "Two"),
                          file("/home/me/My Three.flac", 7), PlaylistEntry{Kind::Url, "http://radio.example/live", 8}));
}

TEST(XspfText, TracksOfTheTrackListWithTheirFirstLocationAndTitle) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<playlist xmlns=\"http://xspf.org/ns/0/\" xmlns:vlc=\"http://www.videolan.org/vlc/playlist/ns/0/\" version=\"1\">\n"
      " <title>Playlist</title>\n"
      " <trackList>\n"
      "  <track><location>file:///music/caf%C3%A9%20one.mp3</location><title>One &amp; only</title>\n"
      "   <duration>1000</duration><extension application=\"http://www.videolan.org/vlc/playlist/0\">"
      "<vlc:id>0</vlc:id><location>not this</location></extension></track>\n"
      "  <track>\n   <location>sub/two%20x.ogg</location>\n   <location>second choice.ogg</location>\n  </track>\n"
      "  <track><location>https://example.org/three.mp3</location></track>\n"
      "  <track><title>no location</title></track>\n"
      "  <track><location>  relative three.flac  </location></track>\n"
      " </trackList>\n"
      "</playlist>\n";
  const ReadPlaylist read = readPlaylist(PlaylistFormat::Xspf, text);
  EXPECT_THAT(read.entries, ElementsAre(file("/music/caf\u00e9 one.mp3", 5, "One & only"), file("sub/two x.ogg", 8),
                                        PlaylistEntry{Kind::Url, "https://example.org/three.mp3", 11},
                                        PlaylistEntry{Kind::Empty, "", 12, "no location"}, file("relative three.flac", 13)));
  EXPECT_THAT(read.error, IsEmpty());
}

// The byte E9 is not valid UTF-8 by itself, so the name comes out right only if the declared
// encoding is followed.
TEST(XspfText, WithoutItsNamespaceAndInLatin1AsItDeclares) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<playlist><trackList><track><location>caf\xe9.mp3</location>"
      "</track></trackList></playlist>";
  EXPECT_THAT(readPlaylist(PlaylistFormat::Xspf, text).entries, ElementsAre(file("caf\u00e9.mp3", 2)));
}

// Expat has no built-in table for this encoding, so the reader has to supply one, under each of
// these names. Bytes 92 and 96 tell it from Latin-1: here they are a curly apostrophe and a dash,
// there control codes.
TEST(XspfText, InWindows1252AsItDeclares) {
  for (const char* name : {"windows-1252", "Windows-1252", "cp1252"}) {
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + name +
                             "\"?>\n<playlist><trackList><track><location>Don\x92t \x96 caf\xe9.mp3</location>"
                             "</track></trackList></playlist>";
    const ReadPlaylist read = readPlaylist(PlaylistFormat::Xspf, text);
    EXPECT_THAT(read.entries, ElementsAre(file("Don\u2019t \u2013 caf\u00e9.mp3", 2))) << name;
    EXPECT_THAT(read.error, IsEmpty()) << name;
  }
}

// Expat 2.5 reads an unfinished token again from its start at each call: fed in fixed pieces, a
// huge attribute or comment cost its length squared. The reader calls Expat as often as the
// token's length doubles instead, so its cost follows the length.
TEST(XspfText, AHugeAttributeOrCommentIsHandedToExpatAFewTimesOnly) {
  constexpr std::size_t kHuge = 16 * 1024 * 1024;
  // The text comes to a little over 256 of these pieces, so one call to Expat for each would be
  // far above the limit checked below.
  constexpr std::size_t kPiece = 64 * 1024;
  // The first text has a single start tag of 16 MiB, the second a comment of that size; Expat can
  // finish neither token until its last piece arrives.
  for (const std::string& start : {"<playlist xmlns=\"http://xspf.org/ns/0/\" x=\"" + std::string(kHuge, 'a') + "\">",
                                   "<!--" + std::string(kHuge, 'c') + "-->\n<playlist xmlns=\"http://xspf.org/ns/0/\">"}) {
    const std::string text = start + "<trackList><track><location>a.mp3</location></track></trackList></playlist>";
    std::vector<PlaylistEntry> entries;
    // The reader is made directly and not through readPlaylist, because the test needs the size of
    // the pieces and the count of calls.
    XspfReader reader([&](PlaylistEntry entry) { entries.push_back(std::move(entry)); });
    // The last piece is simply shorter, since substr stops at the end of the text.
    for (std::size_t at = 0; at < text.size(); at += kPiece) reader.read(std::string_view(text).substr(at, kPiece));
    reader.finish();
    EXPECT_THAT(entries, ElementsAre(file("a.mp3", start.starts_with("<!--") ? 2 : 1)));
    EXPECT_THAT(reader.error(), IsEmpty());
    // Going from 64 KiB to 16 MiB takes eight doublings, so 20 calls leave room for the start, the
    // rest of the text and the finish.
    EXPECT_LE(reader.expatCalls(), 20u) << "of " << text.size() / kPiece << " pieces";
  }
}

TEST(XspfText, BrokenXmlKeepsTheEntriesBeforeTheFault) {
  const std::string text =
      "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n<track><location>a.mp3</location></track>\n"
      "<track><location>b.mp3</location>\n<oops></track>";
  const ReadPlaylist read = readPlaylist(PlaylistFormat::Xspf, text);
  EXPECT_THAT(read.entries, ElementsAre(file("a.mp3", 2)));
  EXPECT_EQ(read.error, "line 4: mismatched tag");
  // In turn: no root element at all, plain text, a root never closed, and a reference to an entity
  // that was not declared. Each must leave an error and not pass for an empty playlist.
  for (const char* broken : {"", "not xml", "<playlist>", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><playlist>&b;</playlist>"}) {
    EXPECT_FALSE(readPlaylist(PlaylistFormat::Xspf, broken).error.empty()) << broken;
  }
}

// The choice is made line by line for M3U and PLS: a line that is valid UTF-8 stays as it is,
// another is converted. M3U8 is UTF-8 by definition, so its stray E9 is passed on unchanged.
TEST(PlaylistEncoding, M3uAndPlsThatAreNotUtf8AreLatin1) {
  struct Case {
    PlaylistFormat format;
    std::string text;
    std::string location;
  };
  // In the fourth case 80 becomes the euro sign, while 81, which has no sign in Windows-1252,
  // becomes the control code U+0081. The cases with a lone FF stand in both orders, so a bad line
  // can spoil neither the line before it nor the one after.
  for (const Case& c : {Case{PlaylistFormat::M3u, "caf\xe9.mp3\n\xc5ngstr\xf6m.ogg", "caf\u00e9.mp3"},
                        Case{PlaylistFormat::M3u, "caf\u00e9.mp3\n", "caf\u00e9.mp3"},
                        Case{PlaylistFormat::M3u8, "caf\xe9.mp3\n", "caf\xe9.mp3"},
                        // Windows writes its own letters and signs where Latin-1 has control codes.
                        Case{PlaylistFormat::M3u, "Don\x92t \x96 \x80\x81.mp3\n", "Don\u2019t \u2013 \u20ac\u0081.mp3"},
                        Case{PlaylistFormat::Pls, "File1=caf\xe9.mp3\n", "caf\u00e9.mp3"},
                        // One line that is not UTF-8 says nothing of the others.
                        Case{PlaylistFormat::M3u, "caf\xc3\xa9 \xe2\x80\x93.mp3\n\xff\n", "caf\u00e9 \u2013.mp3"},
                        Case{PlaylistFormat::M3u, "\xff\ncaf\xc3\xa9.mp3\n", "\u00ff"},
                        Case{PlaylistFormat::Pls, "File1=\xff\nFile2=caf\xc3\xa9.mp3\n", "\u00ff"}}) {
    const ReadPlaylist read = readPlaylist(c.format, c.text);
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(read.entries.empty()) << c.text;
    // Only the first entry is compared; the lines after it are there to try to sway how it is
    // read.
    EXPECT_EQ(read.entries.front().location, c.location) << c.text;
  }
}

// The check has to remember an unfinished character between pieces. Text that ends inside one,
// such as C3 alone, is not valid, so the answer counts only after the last piece. Surrogates (ED
// A0 80) and overlong forms (C0 AF) are refused although their bytes have the right pattern.
TEST(PlaylistEncoding, Utf8CheckAcrossPiecesCutInsideACharacter) {
  struct Case {
    std::string text;
    bool valid;
  };
  for (const Case& c : {Case{"a\u00e9\u20ac\U0001F3B5z", true}, Case{"a\xe9z", false}, Case{"\xed\xa0\x80", false},
                        Case{"\xc3", false}, Case{"\xf0\x9f\x8e", false}, Case{"\xc0\xaf", false}}) {
    // Cuts at 0 and at the full size make one piece empty, which must not disturb the state.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      Utf8Check check;
      check.read(std::string_view(c.text).substr(0, cut));
      check.read(std::string_view(c.text).substr(cut));
      EXPECT_EQ(check.valid(), c.valid) << c.text << " cut at " << cut;
    }
  }
}

TEST(PlaylistReaders, AnEntryLongerThanAnyPathIsMarkedNotKept) {
  // One byte over the limit, the smallest length that must be refused.
  const std::string longName(kLongestPlaylistEntry + 1, 'x');
  const std::string longTitle(kLongestPlaylistEntry + 1, 't');
  EXPECT_THAT(readPlaylist(PlaylistFormat::M3u, "a.mp3\n" + longName + "\n#" + longName + "\nb.mp3").entries,
              ElementsAre(file("a.mp3", 1), PlaylistEntry{Kind::TooLong, "", 2}, file("b.mp3", 4)));
  // A title over the limit costs only the title: the entry for b.mp3 stays, with an empty one.
  EXPECT_THAT(readPlaylist(PlaylistFormat::Pls, "File1=" + longName + "\nFile2=b.mp3\nTitle2=" + longTitle).entries,
              ElementsAre(PlaylistEntry{Kind::TooLong, "", 1}, file("b.mp3", 2)));
  EXPECT_THAT(readPlaylist(PlaylistFormat::Xspf, "<playlist><trackList><track><location>" + longName +
                                                     "</location></track></trackList></playlist>")
                  .entries,
              ElementsAre(PlaylistEntry{Kind::TooLong, "", 1}));
}

// The disk reads playlists in pieces; a cut anywhere, inside a line, a character, a
// byte-order mark or an XML tag, must change nothing.
TEST(PlaylistReaders, PiecesCutAnywhereReadAsTheWhole) {
  struct Case {
    PlaylistFormat format;
    std::string text;
  };
  // Between them these texts offer every awkward cut: inside the byte-order mark, between CR and
  // LF, inside a two-byte letter, inside %20 and inside a tag. The first one also ends without a
  // line break.
  for (const Case& c : {Case{PlaylistFormat::M3u, "\xEF\xBB\xBF#EXTM3U\r\ncaf\u00e9.mp3\r\n  b.ogg \r\nfile:///x%20y.mp3"},
                        Case{PlaylistFormat::M3u, "caf\xe9.mp3\nb\n"},
                        Case{PlaylistFormat::Pls, "[playlist]\nFile1=a.mp3\nTitle1=A\nFile2=b\u00e9.ogg\n"},
                        Case{PlaylistFormat::Xspf,
                             "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a%20\u00e9.mp3"
                             "</location><title>T</title></track>\n<track><location>b.ogg</location></track>"
                             "</trackList></playlist>"}}) {
    // Reading in one go sets the expected result, and the check below makes sure that two empty
    // lists are never compared.
    const ReadPlaylist whole = readPlaylist(c.format, c.text);
    ASSERT_FALSE(whole.entries.empty()) << c.text;
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      std::vector<PlaylistEntry> entries;
      // A new reader for each cut, since a reader carries its unfinished line and its line count
      // from one piece to the next.
      const auto reader = makePlaylistReader(c.format, [&](PlaylistEntry entry) { entries.push_back(entry); });
      reader->read(std::string_view(c.text).substr(0, cut));
      reader->read(std::string_view(c.text).substr(cut));
      reader->finish();
      EXPECT_EQ(entries, whole.entries) << c.text << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace morvek
