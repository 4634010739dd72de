// The M3U reader: entries in order, comments, line ends, the byte-order mark and URLs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tracks/PlaylistText.h"

namespace morvek {
namespace {

using ::testing::ElementsAre;
using Kind = PlaylistEntry::Kind;

TEST(PlaylistText, ExtendedM3uWithCommentsBlankLinesAndCrLf) {
  const std::string text =
      "\xEF\xBB\xBF#EXTM3U\r\n"
      "#EXTINF:123,Artist - First\r\n"
      "01 first.mp3\r\n"
      "\r\n"
      "   \r\n"
      "# a comment\r\n"
      "  sub/02 second.ogg  \r\n"
      "/music/03 third.flac";
  EXPECT_THAT(readPlaylistText(text), ElementsAre(PlaylistEntry{Kind::File, "01 first.mp3", 3, "Artist - First"},
                                                  PlaylistEntry{Kind::File, "sub/02 second.ogg", 7},
                                                  PlaylistEntry{Kind::File, "/music/03 third.flac", 8}));
}

TEST(PlaylistText, UrlsAreReportedAsUrls) {
  // Schemes match in either case and may hold signs such as the plus in "smb+x".
  const std::string text = "http://radio.example/stream\nHTTPS://x.example/a.mp3\nsmb+x://h/a.ogg\nrtsp://h/s\n";
  const auto entries = readPlaylistText(text);
  // An ASSERT, because entries[0] is read below and must exist.
  ASSERT_EQ(entries.size(), 4u);
  for (const PlaylistEntry& entry : entries) EXPECT_EQ(entry.kind, Kind::Url) << entry.location;
  EXPECT_EQ(entries[0].location, "http://radio.example/stream");
}

TEST(PlaylistText, NamesThatOnlyLookLikeUrlsAreFiles) {
  // Each name misses a URL in its own way: no "//" after the colon, a scheme that starts with a
  // digit, a space in the scheme, or nothing before the colon.
  for (const char* name : {"C:\\Music\\a.mp3", "1://x.mp3", "a b://c.mp3", "note: not a url.mp3", "::a.mp3"}) {
    const auto entries = readPlaylistText(name);
    ASSERT_EQ(entries.size(), 1u) << name;
    EXPECT_EQ(entries[0].kind, Kind::File) << name;
    EXPECT_EQ(entries[0].location, name);
  }
}

TEST(PlaylistText, LocalFileUrlsBecomePaths) {
  struct Case {
    const char* line;
    Kind kind;
    const char* location;
  };
  // An empty host and "localhost" both mean this machine, so the path is decoded: %20 becomes a
  // space, %c3%a9 two bytes. Another host, or no path at all, stays a URL. A refused line keeps
  // its location undecoded, so a message can show it as written.
  for (const Case& c : {Case{"file:///home/me/My%20Song.mp3", Kind::File, "/home/me/My Song.mp3"},
                        Case{"FILE://localhost/a%c3%a9.ogg", Kind::File, "/a\xc3\xa9.ogg"},
                        Case{"file://otherhost/a.ogg", Kind::Url, "file://otherhost/a.ogg"},
                        Case{"file:/home/me/one%20slash.mp3", Kind::File, "/home/me/one slash.mp3"},
                        Case{"file:///bad%2", Kind::BadEscape, "file:///bad%2"},
                        Case{"file:/bad%zz", Kind::BadEscape, "file:/bad%zz"},
                        Case{"file:///nul%00.mp3", Kind::NulByte, "file:///nul%00.mp3"},
                        Case{"file://", Kind::Url, "file://"}}) {
    const auto entries = readPlaylistText(c.line);
    ASSERT_EQ(entries.size(), 1u) << c.line;
    EXPECT_EQ(entries[0].kind, c.kind) << c.line;
    EXPECT_EQ(entries[0].location, c.location) << c.line;
  }
}

TEST(PlaylistText, ANulByteInAnEntryRefusesIt) {
  // The length is given because a bare literal would end at the NUL: 5 + 1 + 5 bytes, a line end,
  // 5 more and a line end make 18.
  EXPECT_THAT(readPlaylistText(std::string("a.mp3\0b.mp3\nc.mp3\n", 18)),
              ElementsAre(PlaylistEntry{Kind::NulByte, std::string("a.mp3\0b.mp3", 11), 1},
                          PlaylistEntry{Kind::File, "c.mp3", 2}));
}

TEST(PlaylistText, CrLfAndCrAloneEachEndALine) {
  for (const char* text : {"a.mp3\rb.mp3\r\rc.mp3\r", "a.mp3\nb.mp3\n\nc.mp3\n", "a.mp3\r\nb.mp3\r\n\r\nc.mp3"}) {
    EXPECT_THAT(readPlaylistText(text), ElementsAre(PlaylistEntry{Kind::File, "a.mp3", 1},
                                                    PlaylistEntry{Kind::File, "b.mp3", 2},
                                                    PlaylistEntry{Kind::File, "c.mp3", 4}))
        << text;
  }
}

TEST(PlaylistText, AnExtinfTitleIsTheNextEntrysOnly) {
  // The title is used up by a.mp3, so b.mp3 has none. The comma inside the quotes does not begin
  // the title, or it would read ' y",Radio'.
  EXPECT_THAT(readPlaylistText("#EXTINF:12,Artist - Song\na.mp3\nb.mp3\n#EXTINF:-1 tvg-name=\"x, y\",Radio\nc.mp3\n"),
              ElementsAre(PlaylistEntry{Kind::File, "a.mp3", 2, "Artist - Song"}, PlaylistEntry{Kind::File, "b.mp3", 3},
                          PlaylistEntry{Kind::File, "c.mp3", 5, "Radio"}));
}

TEST(PlaylistText, EmptyAndCommentOnlyTextsHaveNoEntries) {
  for (const char* text : {"", "\xEF\xBB\xBF", "#EXTM3U\n", "\n\n\r\n", "#EXTM3U\r\n#EXTINF:1,x\r\n"}) {
    EXPECT_TRUE(readPlaylistText(text).empty()) << text;
  }
}

TEST(PlaylistText, BytesThatAreNotUtf8AreKept) {
  // The byte 0xe9 followed by a full stop is not valid UTF-8, yet a file name may hold it, and a
  // changed byte would name another file.
  const std::string latin1 = "caf\xe9.mp3\n";
  EXPECT_THAT(readPlaylistText(latin1), ElementsAre(PlaylistEntry{Kind::File, "caf\xe9.mp3", 1}));
}

}  // namespace
}  // namespace morvek
