// A folder given as a list of paths, in the order a file manager shows its tree: files, then subfolders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracks/FolderOrder.h"

namespace morvek {
namespace {

// One folder and the order expected of it. The paths are given out of order where order matters,
// so that handing back the input unchanged would fail.
struct OrderCase {
  // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> paths;
  // Shorter than the paths where some are to be left out, and empty when nothing can be played.
  std::vector<std::string> ordered;
};

class FolderOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(FolderOrder, IsTheWalksOrder) { EXPECT_EQ(soundFilesInFolderOrder(GetParam().paths), GetParam().ordered); }

// Files come first at every depth: "Disc 1/2.mp3" stands before "Disc 1/Bonus/1.mp3". A dot hides
// a whole folder as well as a file, so ".git/2.mp3" is dropped, while the extension counts in
// either case and "2.FLAC" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderOrder,
    testing::Values(
        OrderCase{"NaturalOrderOfFiles", {"10 y.mp3", "2 x.mp3", "1 A.mp3", "1 b.mp3"},
                  {"1 A.mp3", "1 b.mp3", "2 x.mp3", "10 y.mp3"}},
        OrderCase{"FilesBeforeTheSubfoldersBesideThem",
                  {"Disc 1/1.mp3", "z.mp3", "Disc 1/Bonus/1.mp3", "Disc 1/2.mp3", "a.mp3"},
                  {"a.mp3", "z.mp3", "Disc 1/1.mp3", "Disc 1/2.mp3", "Disc 1/Bonus/1.mp3"}},
        OrderCase{"SubfoldersInNaturalOrder", {"CD 10/1.mp3", "CD 2/1.mp3", "cd 1/9.mp3"},
                  {"cd 1/9.mp3", "CD 2/1.mp3", "CD 10/1.mp3"}},
        OrderCase{"AFolderAndAFileOfTheSameName", {"a/1.mp3", "a.mp3"}, {"a.mp3", "a/1.mp3"}},
        OrderCase{"NotSoundAndHiddenLeftOut",
                  {"cover.jpg", "1.mp3", ".hidden.mp3", ".git/2.mp3", "list.m3u", "notes", "2.FLAC"},
                  {"1.mp3", "2.FLAC"}},
        OrderCase{"NothingToPlay", {"cover.jpg"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
