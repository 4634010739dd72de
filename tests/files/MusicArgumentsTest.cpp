// Folders and playlists on a real disk turned into tracks: order, relative entries, problems and loops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tracks/FolderOrder.h"
#include "files/MusicArguments.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// A fresh folder for one test, removed after it.
class MusicArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time in separate folders.
    root_ = fs::temp_directory_path() /
            ("morvek-files-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left behind by an earlier run is cleared
    // first; its files would otherwise turn up in the walks.
    fs::remove_all(root_);
    // The name of a parameterised test contains a slash, so the root may be two folders deep and
    // create_directories has to make both.
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string at(const std::string& relative) const { return (root_ / relative).string(); }

  /// Writes `text` to `relative`, making its folders; sound files need no real sound here.
  void write(const std::string& relative, const std::string& text = "x") const {
    fs::create_directories((root_ / relative).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the code under test reads it. Binary mode keeps line ends and single bytes as the test
    // spells them.
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }

  static std::vector<std::string> names(const ExpandedMusic& music) {
    std::vector<std::string> result;
    for (const Track& track : music.tracks) result.push_back(track.name());
    return result;
  }

  fs::path root_;
};

// The page has its dropped folders as lists of paths and orders them by soundFilesInFolderOrder:
// a folder must come out the same from the disk and from the list of its files.
TEST_F(MusicArgumentsTest, AFolderWalkedOnTheDiskIsInTheOrderThePageGivesItsListOfPaths) {
  // The list mixes what an ordering can get wrong: 2 against 10, upper against lower case, a
  // folder name that begins like another (`c` and `c 2`), and files beside subfolders.
  const std::vector<std::string> files{"b/2.mp3", "a.mp3", "b/10.mp3", "B 1/x.ogg", "b/c/1.flac", "b/c 2/0.wav",
                                       "10.mp3", "b/.d/1.mp3", "cover.jpg", "b/Z.mp3", "b/a/9.mp3"};
  for (const std::string& file : files) write("top/" + file);
  std::vector<std::string> walked;
  for (const Track& track : expandMusicArguments({at("top")}).tracks) {
    walked.push_back(fs::relative(track.path, at("top")).string());
  }
  EXPECT_EQ(walked, soundFilesInFolderOrder(files));
  // Of the eleven paths, cover.jpg and the file in the hidden folder .d drop out. The count guards
  // against both sides agreeing on a wrong or empty list.
  EXPECT_EQ(walked.size(), 9u);
}

TEST_F(MusicArgumentsTest, AFolderIsItsSoundFilesInNaturalOrderThenItsSubfolders) {
  // Hidden files, hidden folders and other file types are passed over without a problem line. So
  // is list.m3u: a playlist found while walking a folder is not read, or its entries could play
  // twice.
  for (const char* name : {"10 ten.mp3", "2 two.OGG", "1 one.flac", "cover.jpg", "notes.txt", ".hidden.mp3",
                           "list.m3u", "CD 10/1 a.opus", "CD 2/1 b.wav", "CD 2/2 c.xm", ".git/x.mp3"}) {
    write(std::string("album/") + name);
  }
  const ExpandedMusic music = expandMusicArguments({at("album")});
  // Numbers compare by value, so 2 comes before 10 and CD 2 before CD 10, and the album's own
  // files come before those of its subfolders.
  EXPECT_THAT(names(music), ElementsAre("1 one.flac", "2 two.OGG", "10 ten.mp3", "1 b.wav", "2 c.xm", "1 a.opus"));
  EXPECT_EQ(music.tracks.front().path, at("album/1 one.flac"));
  EXPECT_THAT(music.problems, IsEmpty());
}

TEST_F(MusicArgumentsTest, ArgumentsKeepTheirOrderAndNamedFilesAreTakenAsTheyStand) {
  write("b.mp3");
  write("dir/a.mp3");
  // Neither missing.mp3 nor notes.txt exists, yet both become tracks: a named path that is not a
  // folder or a playlist is neither checked for existence nor filtered by its extension.
  const ExpandedMusic music = expandMusicArguments({at("b.mp3"), at("dir"), at("missing.mp3"), at("notes.txt")});
  EXPECT_THAT(names(music), ElementsAre("b.mp3", "a.mp3", "missing.mp3", "notes.txt"));
  EXPECT_THAT(music.problems, IsEmpty());  // the player says why a named file cannot play
}

TEST_F(MusicArgumentsTest, PlaylistEntriesAreResolvedFromThePlaylistsFolder) {
  write("music/one.mp3");
  write("music/sub/two.ogg");
  write("elsewhere/three.flac");
  // The entries cover a plain name, a subfolder, an absolute path and a path through `..`. The
  // carriage returns must be stripped, or they would become part of the file names.
  write("music/list.m3u8", "#EXTM3U\r\n#EXTINF:2,One\r\none.mp3\r\nsub/two.ogg\r\n" + at("elsewhere/three.flac") +
                               "\r\n../elsewhere/three.flac\r\n");
  const ExpandedMusic music = expandMusicArguments({at("music/list.m3u8")});
  // three.flac is named in two ways and stays in the list twice: a playlist may repeat a track.
  EXPECT_THAT(names(music), ElementsAre("one.mp3", "two.ogg", "three.flac", "three.flac"));
  EXPECT_EQ(music.tracks[1].path, at("music/sub/two.ogg"));
  EXPECT_THAT(music.problems, IsEmpty());
}

// A sound file is checked when its turn comes, by the player: the list only says where it was named.
TEST_F(MusicArgumentsTest, MissingAndUrlEntriesAreNamedWithTheirReason) {
  write("one.mp3");
  // gone.mp3 has the name of a sound file and is kept unchecked, while `gone folder` has no such
  // extension, so it has to be looked up on disk at once and is reported as missing.
  write("list.m3u", "one.mp3\ngone.mp3\ngone folder\nhttp://radio.example/live\n");
  const ExpandedMusic music = expandMusicArguments({at("list.m3u")});
  EXPECT_THAT(names(music), ElementsAre("one.mp3", "gone.mp3"));
  EXPECT_EQ(placeInList(music.tracks[1].origin), "line 2 of list.m3u");
  ASSERT_EQ(music.problems.size(), 2u);
  EXPECT_EQ(music.problems[0], "skipped " + at("gone folder") + " (line 3 of list.m3u): there is no such file");
  EXPECT_THAT(music.problems[1], HasSubstr("http://radio.example/live"));
  EXPECT_THAT(music.problems[1], HasSubstr("not URLs"));
}

TEST_F(MusicArgumentsTest, PlaylistsMayNameFoldersAndPlaylistsButNotThemselves) {
  write("a.mp3");
  write("folder/b.mp3");
  write("inner.m3u", "a.mp3\nouter.m3u\n");
  // outer.m3u gives b.mp3 through the folder, then a.mp3 through inner.m3u. The entry in inner.m3u
  // that leads back to outer.m3u is the first problem, and outer.m3u's own last line is the
  // second.
  write("outer.m3u", "folder\ninner.m3u\nouter.m3u\n");
  const ExpandedMusic music = expandMusicArguments({at("outer.m3u")});
  EXPECT_THAT(names(music), ElementsAre("b.mp3", "a.mp3"));
  ASSERT_EQ(music.problems.size(), 2u);
  for (const std::string& problem : music.problems) EXPECT_THAT(problem, HasSubstr("already being read"));
}

TEST_F(MusicArgumentsTest, ASymbolicLinkBackIntoTheFolderIsNotALoop) {
  write("album/a.mp3");
  write("album/sub/b.mp3");
  // The link leads to album while album is still being walked. Following it would list a.mp3 and
  // b.mp3 again at each round, so it is passed over with a problem line.
  fs::create_directory_symlink(root_ / "album", root_ / "album/sub/back");
  const ExpandedMusic music = expandMusicArguments({at("album")});
  EXPECT_THAT(names(music), ElementsAre("a.mp3", "b.mp3"));
  ASSERT_EQ(music.problems.size(), 1u);
  EXPECT_THAT(music.problems[0], HasSubstr("back"));
}

TEST_F(MusicArgumentsTest, ManyLinksBackAreSaidInTwoLines) {
  write("album/a.mp3");
  for (const char* sub : {"sub1", "sub2", "sub3"}) {
    write(std::string("album/") + sub + "/b.mp3");
    fs::create_directory_symlink(root_ / "album", root_ / "album" / sub / "back");
  }
  const ExpandedMusic music = expandMusicArguments({at("album")});
  EXPECT_THAT(names(music), ElementsAre("a.mp3", "b.mp3", "b.mp3", "b.mp3"));
  // The first link back is named in full and the others inside the same named folder are only
  // counted, so a tree with many such links cannot flood the list of problems.
  EXPECT_THAT(music.problems,
              ElementsAre("skipped " + at("album/sub1/back") + ": it leads back into a folder already being read",
                          "skipped 2 more folders inside " + at("album") +
                              " that lead back into a folder already being read"));
}

TEST_F(MusicArgumentsTest, AFolderWithoutSoundAndAMissingPlaylistAreProblems) {
  write("empty/notes.txt");
  const ExpandedMusic music = expandMusicArguments({at("empty"), at("none.m3u")});
  EXPECT_THAT(music.tracks, IsEmpty());
  // A missing playlist is a problem at once, unlike a missing sound file, because its entries are
  // needed now to build the list of tracks.
  ASSERT_EQ(music.problems.size(), 2u);
  EXPECT_EQ(music.problems[0], "cannot play " + at("empty") + ": it is a folder without sound files");
  EXPECT_THAT(music.problems[1], HasSubstr(at("none.m3u")));
}

TEST_F(MusicArgumentsTest, AFifoNamedLikeAPlaylistIsNotRead) {
  // Opening a FIFO for reading waits until something opens it for writing, and nothing does here.
  // The kind of file therefore has to be checked before the open; without that check this test
  // would hang, not fail.
  ASSERT_EQ(::mkfifo(at("pipe.m3u").c_str(), 0600), 0);
  const ExpandedMusic music = expandMusicArguments({at("pipe.m3u")});
  EXPECT_THAT(music.tracks, IsEmpty());
  ASSERT_EQ(music.problems.size(), 1u);
  EXPECT_THAT(music.problems[0], HasSubstr("not a regular file"));
}

TEST_F(MusicArgumentsTest, PlsAndXspfEntriesAreResolvedAsM3uEntriesAre) {
  write("music/one.mp3");
  write("music/sub/two three.ogg");
  write("elsewhere/caf\u00e9.flac");
  write("music/list.pls", "[playlist]\r\nFile1=one.mp3\r\nTitle1=One\r\nFile2=sub/two three.ogg\r\nFile3=" +
                              at("elsewhere/caf\u00e9.flac") + "\r\nFile4=http://radio.example/live\r\nNumberOfEntries=4\r\n");
  write("music/list.xspf",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist xmlns=\"http://xspf.org/ns/0/\" version=\"1\"><trackList>\n"
        "<track><location>file://" + at("elsewhere/caf%C3%A9.flac") + "</location></track>\n"
        "<track><location>sub/two%20three.ogg</location><title>Two</title></track>\n"
        "<track><location>gone</location></track>\n"
        "</trackList></playlist>\n");
  const ExpandedMusic music = expandMusicArguments({at("music/list.pls"), at("music/list.xspf")});
  EXPECT_THAT(names(music), ElementsAre("one.mp3", "two three.ogg", "caf\u00e9.flac", "caf\u00e9.flac", "two three.ogg"));
  EXPECT_EQ(music.tracks[1].path, at("music/sub/two three.ogg"));
  EXPECT_EQ(music.tracks[3].path, at("elsewhere/caf\u00e9.flac"));
  ASSERT_EQ(music.problems.size(), 2u);
  EXPECT_THAT(music.problems[0], HasSubstr("(line 6 of list.pls): morvek plays files, not URLs"));
  // `gone` is resolved from the playlist's folder before it is looked up, so the message shows the
  // full path.
  EXPECT_EQ(music.problems[1], "skipped " + at("music/gone") + " (line 5 of list.xspf): there is no such file");
}

TEST_F(MusicArgumentsTest, AnM3uThatIsNotUtf8IsLatin1AndAnM3u8KeepsItsBytes) {
  write("caf\u00e9.mp3");
  write("\u00e5r.ogg");
  write("old.m3u", "#EXTM3U\ncaf\xe9.mp3\n\xe5r.ogg\n");
  // An .m3u8 is UTF-8 by definition, so its bytes are not converted. The resulting name matches no
  // file here, but it still becomes a track, as sound files are not checked at this stage.
  write("new.m3u8", "caf\xe9.mp3\n");
  write("old.pls", "[playlist]\nFile1=\xe5r.ogg\n");
  const ExpandedMusic music = expandMusicArguments({at("old.m3u"), at("new.m3u8"), at("old.pls")});
  EXPECT_THAT(names(music), ElementsAre("caf\u00e9.mp3", "\u00e5r.ogg", "caf\xe9.mp3", "\u00e5r.ogg"));
  EXPECT_THAT(music.problems, IsEmpty());
}

TEST_F(MusicArgumentsTest, AnEmptyPlaylistIsSaidAloneOrAmongOtherMusic) {
  write("a.mp3");
  // An #EXTINF line describes an entry that should follow; with no path after it there is no
  // entry.
  write("empty.m3u", "#EXTM3U\n#EXTINF:1,nothing\n\n");
  write("empty.pls", "[playlist]\nNumberOfEntries=0\n");
  write("empty.xspf", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList/></playlist>");
  write("outer.m3u", "empty.m3u\na.mp3\n");
  const ExpandedMusic alone = expandMusicArguments({at("empty.m3u")});
  EXPECT_THAT(alone.tracks, IsEmpty());
  EXPECT_THAT(alone.problems, ElementsAre("cannot play " + at("empty.m3u") + ": the playlist has no entries"));
  // The second a.mp3 comes from outer.m3u: its empty first entry is reported with the line that
  // named it, and reading goes on with the next entry.
  const ExpandedMusic among = expandMusicArguments({at("a.mp3"), at("empty.pls"), at("empty.xspf"), at("outer.m3u")});
  EXPECT_THAT(names(among), ElementsAre("a.mp3", "a.mp3"));
  EXPECT_THAT(among.problems,
              ElementsAre("cannot play " + at("empty.pls") + ": the playlist has no entries",
                          "cannot play " + at("empty.xspf") + ": the playlist has no entries",
                          "cannot play " + at("empty.m3u") + " (line 1 of outer.m3u): the playlist has no entries"));
}

TEST_F(MusicArgumentsTest, BrokenXmlAndOverlongLinesAreSaidAndTheRestIsKept) {
  write("a.mp3");
  write("b.mp3");
  write("broken.xspf", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n<track><location>a.mp3</location></track>\n"
                       "<track><location>b.mp3</location></track>\n<track><location>c</oops>\n");
  write("long.m3u", "a.mp3\n" + std::string(200000, 'x') + "\n#" + std::string(200000, 'y') + "\nb.mp3");
  const ExpandedMusic music = expandMusicArguments({at("broken.xspf"), at("long.m3u")});
  EXPECT_THAT(names(music), ElementsAre("a.mp3", "b.mp3", "a.mp3", "b.mp3"));
  EXPECT_THAT(music.problems,
              ElementsAre("cannot read the rest of the playlist " + at("broken.xspf") + ": line 4: mismatched tag",
                          "skipped line 2 of long.m3u: it is longer than any file's name"));
}

/// A chain of playlists of one format, each naming a sound file and then the next.
struct ChainCase {
  // Includes the dot, since it is appended to file names; the test's name leaves the dot out.
  const char* extension;
  // A plain function pointer is enough because the lambdas that fill it capture nothing.
  std::string (*text)(const std::string& next);
};

// GoogleTest finds this by argument-dependent lookup and prints the extension for a case, in place
// of the raw bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.extension; }

// WithParamInterface adds the parameter without a second ::testing::Test base; TestWithParam
// beside the fixture would bring one and make the base ambiguous.
class PlaylistChainTest : public MusicArgumentsTest, public ::testing::WithParamInterface<ChainCase> {};

/// Lowers the limit of open files for the scope of a test.
class FewDescriptors {
 public:
  explicit FewDescriptors(rlim_t most) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit goes down. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    lowered.rlim_cur = most;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// Each nested playlist once cost a frame of the stack and an open file: thousands crashed both
// programs, and a thousand ran out of descriptors. Now the chain stops at its limit with one line.
TEST_P(PlaylistChainTest, StopsAtTheNestingLimitWithOneLineAndKeepsTheEntriesBefore) {
  // Far more lists than the nesting limit allows, so the end of the chain is not reached and the
  // stop has to come from the limit.
  constexpr int kChain = 3000;
  write("a.mp3");
  for (int i = 0; i < kChain; ++i) {
    write("list" + std::to_string(i) + GetParam().extension,
          GetParam().text("list" + std::to_string(i + 1) + GetParam().extension));
  }
  // The end of the chain names a sound file where the others name a next list, so the chain would
  // end even without a limit.
  write("list" + std::to_string(kChain) + GetParam().extension, GetParam().text("a.mp3"));
  // The lists are written before this. 64 descriptors are fewer than the 100 levels of nesting, so
  // a reader that kept each outer playlist open while reading the inner one would run out before
  // it reached the limit.
  const FewDescriptors few(64);
  const ExpandedMusic music = expandMusicArguments({at(std::string("list0") + GetParam().extension)});
  // Counting from 0, list0 to list99 are read and give one a.mp3 each, which makes 100 tracks.
  // list100 is the first one refused, so the problem names it.
  EXPECT_EQ(music.tracks.size(), kDeepestPlaylistNesting);
  ASSERT_EQ(music.problems.size(), 1u);
  EXPECT_THAT(music.problems[0], HasSubstr("list" + std::to_string(kDeepestPlaylistNesting) + GetParam().extension));
  EXPECT_THAT(music.problems[0], HasSubstr("nested deeper than 100"));
}

// The names of test cases may not contain a dot, so the name generator skips the first character
// of the extension: `.m3u` gives `m3u`.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, PlaylistChainTest,
    ::testing::Values(ChainCase{".m3u", [](const std::string& next) { return "a.mp3\n" + next + "\n"; }},
                      ChainCase{".pls", [](const std::string& next) { return "[playlist]\nFile1=a.mp3\nFile2=" + next + "\n"; }},
                      ChainCase{".xspf",
                                [](const std::string& next) {
                                  return "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a.mp3"
                                         "</location></track><track><location>" + next +
                                         "</location></track></trackList></playlist>";
                                }}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.extension + 1); });

// Links to a folder walked already are passed over: a tree full of them, like /sys, is walked
// once, not once for every path through the links.
TEST_F(MusicArgumentsTest, EachRealFolderIsWalkedOnceWhateverLinksLeadToIt) {
  write("top/a/x.mp3");
  write("top/b/y.mp3");
  fs::create_directory_symlink(root_ / "top/a", root_ / "top/b/to a");
  fs::create_directory_symlink(root_ / "top/a", root_ / "top/c");
  fs::create_directory_symlink(root_ / "top/b", root_ / "top/d");
  // a and b are finished before the links to them are met, so the links are dropped without a
  // problem line. Only a link into a folder still being walked is reported, as the tests of links
  // back show.
  const ExpandedMusic music = expandMusicArguments({at("top")});
  EXPECT_THAT(names(music), ElementsAre("x.mp3", "y.mp3"));
  EXPECT_THAT(music.problems, IsEmpty());
}

TEST_F(MusicArgumentsTest, AFolderOnAnotherFileSystemIsSaidAndNotWalked) {
  struct stat here {};
  struct stat devices {};
  ASSERT_EQ(::stat(root_.c_str(), &here), 0);
  // Some systems have /dev on the same device as the temporary folder. The link would then not
  // cross to another file system, so the test has nothing to check there.
  if (::stat("/dev", &devices) != 0 || devices.st_dev == here.st_dev) GTEST_SKIP() << "/dev is on this file system";
  write("top/a.mp3");
  fs::create_directory_symlink("/dev", root_ / "top/devices");
  const ExpandedMusic music = expandMusicArguments({at("top")});
  EXPECT_THAT(names(music), ElementsAre("a.mp3"));
  EXPECT_THAT(music.problems, ElementsAre("skipped " + at("top/devices") + ": it is on another file system"));
}

// Thirteen levels named d, each with a numbered file and a folder `side`, so that the limit is met
// both on the way down and by siblings.
TEST_F(MusicArgumentsTest, AFolderTreeDeeperThanItsLimitGetsOneLine) {
  std::string path = "top";
  for (int depth = 0; depth <= 12; ++depth) {
    write(path + "/" + std::to_string(depth) + ".mp3");
    write(path + "/side/s" + std::to_string(depth) + ".mp3");
    path += "/d";
  }
  struct stat info {};
  ASSERT_EQ(::stat(at("top").c_str(), &info), 0);
  // walkFolder adds to the vectors it is given. The test calls it directly, as this is where the
  // limits can be made small; expandMusicArguments is called without any.
  std::vector<Track> tracks;
  std::vector<std::string> problems;
  walkFolder(at("top"), info, tracks, problems, FolderLimits{.deepestNesting = 5});
  // The files of the folders 0 to 5 below the named one, and their side folders but the deepest's.
  std::vector<std::string> walked;
  for (const Track& track : tracks) walked.push_back(track.name());
  // The walk goes down through d before side, so the numbered files come first and the side files
  // follow from the deepest upwards. s5.mp3 is missing because its folder would be on level 6.
  EXPECT_THAT(walked, ElementsAre("0.mp3", "1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3", "s4.mp3", "s3.mp3", "s2.mp3",
                                  "s1.mp3", "s0.mp3"));
  // In the folder on level 5 both d and side are too deep, yet they share one line.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], HasSubstr("nested deeper than 5"));
}

TEST_F(MusicArgumentsTest, AWalkStopsAfterItsMostEntriesWithOneLine) {
  for (int i = 0; i < 10; ++i) write("top/f" + std::to_string(i) + "/a.mp3");
  struct stat info {};
  ASSERT_EQ(::stat(at("top").c_str(), &info), 0);
  std::vector<Track> tracks;
  std::vector<std::string> problems;
  // Entries are counted over the whole walk, not per folder: f0 to f9 make ten, the files in f0
  // and f1 are the eleventh and twelfth, and the file in f2 would be one too many. What was found
  // before the stop is kept.
  walkFolder(at("top"), info, tracks, problems, FolderLimits{.mostEntries = 12});
  EXPECT_EQ(tracks.size(), 2u);  // ten folders listed, then the one entry of each of two
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], HasSubstr("more than 12 entries"));
}

TEST_F(MusicArgumentsTest, ALinkedPlaylistsEntriesAreFoundBesideThePlaylistItself) {
  write("real/list.m3u", "a.mp3\n");
  write("real/a.mp3");
  fs::create_directories(root_ / "elsewhere");
  // The target of a relative link is taken from the folder that holds the link, so `../real` leads
  // from elsewhere to the real list.
  fs::create_symlink("../real/list.m3u", root_ / "elsewhere/link.m3u");
  const ExpandedMusic music = expandMusicArguments({at("elsewhere/link.m3u")});
  ASSERT_EQ(music.tracks.size(), 1u);
  // Beside the link there is no a.mp3, so the entry has to be resolved from the folder of the
  // link's target. The expected folder is made canonical too, because the temporary folder may
  // itself be reached through a link.
  EXPECT_EQ(music.tracks[0].path, fs::canonical(root_ / "real").string() + "/a.mp3");
}

// Each entry that cannot be a file's name says why, in the words of its fault.
TEST_F(MusicArgumentsTest, EntriesThatCannotBeFilesEachSayTheirOwnReason) {
  write("a.mp3");
  write("list.m3u", std::string("a.mp3\0tail.mp3\n", 15) + "file:///bad%zz.mp3\nfile:///nul%00.mp3\nfile:" + at("a.mp3") + "\n");
  // A location with nothing but a blank counts as no location, just like a track that has a title
  // alone.
  write("list.xspf", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n<track><location> </location></track>\n"
                     "<track><title>T</title></track>\n</trackList></playlist>");
  const ExpandedMusic music = expandMusicArguments({at("list.m3u"), at("list.xspf")});
  ASSERT_EQ(music.tracks.size(), 1u);
  EXPECT_EQ(music.tracks[0].path, at("a.mp3"));
  // An entry with a NUL byte is given by its line alone, while the one with broken escapes is
  // quoted as it was written.
  EXPECT_THAT(music.problems, ElementsAre("skipped line 1 of list.m3u: it holds a NUL byte, which no file's name can",
                                          "skipped file:///bad%zz.mp3 (line 2 of list.m3u): its percent escapes (%XX) are broken",
                                          "skipped line 3 of list.m3u: it holds a NUL byte, which no file's name can",
                                          "skipped line 2 of list.xspf: the track has no location",
                                          "skipped line 3 of list.xspf: the track has no location"));
}

TEST_F(MusicArgumentsTest, TracksCarryTheirTitleInThePlaylistAndTheirLine) {
  write("list.m3u", "#EXTM3U\n#EXTINF:12,Artist - Song\na.mp3\nb.mp3\n");
  write("list.pls", "[playlist]\nFile1=a.mp3\nTitle1=From Pls\n");
  write("list.xspf", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a.mp3</location>"
                     "<title>From Xspf</title></track></trackList></playlist>");
  // None of the sound files exist here; titles and lines come from the playlists alone.
  const ExpandedMusic music = expandMusicArguments({at("list.m3u"), at("list.pls"), at("list.xspf")});
  ASSERT_EQ(music.tracks.size(), 4u);
  EXPECT_EQ(music.tracks[0].title, "Artist - Song");
  EXPECT_EQ(music.tracks[1].title, "");
  EXPECT_EQ(music.tracks[2].title, "From Pls");
  EXPECT_EQ(music.tracks[3].title, "From Xspf");
  EXPECT_EQ(placeInList(music.tracks[1].origin), "line 4 of list.m3u");
}

TEST(SoundFileName, TheTestedFormatsInAnyCase) {
  for (const char* name : {"a.mp3", "a.OGG", "a.oga", "a.Opus", "a.flac", "a.wav", "a.mod", "a.xm", "a.s3m", "a.IT"}) {
    EXPECT_TRUE(isSoundFileName(name)) << name;
  }
  // The last extension decides, so `a.mp3.txt` is refused. `mp3` has no dot, `.mp3` has no name
  // before it, and in `dir.mp3/x` the extension belongs to the folder. A playlist is not a sound
  // file either.
  for (const char* name : {"a.jpg", "a.m3u", "mp3", ".mp3", "a.mp3.txt", "a.", "dir.mp3/x"}) {
    EXPECT_FALSE(isSoundFileName(name)) << name;
  }
  // Tracker modules are a subset of the sound files: these four formats are accepted by
  // isSoundFileName above as well.
  for (const char* name : {"a.mod", "a.XM", "a.s3m", "a.It"}) EXPECT_TRUE(isTrackerModuleName(name)) << name;
  for (const char* name : {"a.mp3", "a.wav", "xm", "a.xm.txt", "dir.it/x"}) EXPECT_FALSE(isTrackerModuleName(name)) << name;
  for (const char* name : {"x.M3U8", "x.m3u", "x.PLS", "x.xspf"}) EXPECT_TRUE(isPlaylistName(name)) << name;
  for (const char* name : {"x.asx", "x.wpl", "m3u", "x.xspf.mp3"}) EXPECT_FALSE(isPlaylistName(name)) << name;
}

}  // namespace
}  // namespace morvek
