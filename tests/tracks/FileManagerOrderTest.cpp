// Natural order held to GNOME Files' own rule: GLib's collation key for file names, under a
// UTF-8 locale of real language rules (en_US.UTF-8, compiled for the test by localedef).
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tracks/FolderOrder.h"
#include "tracks/NaturalOrder.h"

namespace morvek {
namespace {

/// GLib's order of `names`, as GNOME Files shows a folder.
std::vector<std::string> sortedByGlib(std::vector<std::string> names) {
  auto key = [](const std::string& name) {
    const std::unique_ptr<gchar, decltype(&g_free)> owned(g_utf8_collate_key_for_filename(name.c_str(), -1), g_free);
    return std::string(owned.get());
  };
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return names;
}

class FileManagerOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* locale = std::setlocale(LC_ALL, "en_US.UTF-8");
    ASSERT_NE(locale, nullptr) << "en_US.UTF-8 is missing: the test's fixture compiles it into LOCPATH";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Each group is sorted on its own and as one table. The names are those on which both rules
// are defined alike. They differ where GLib weighs each run of letters on every level before it
// looks at what follows: it puts "é 1" before "e 2", "disc 3" before "Disc 1" and "a.b" before
// "a-", where morvek compares the numbers and letters first. Compatibility forms that are
// otherwise equal ("ﬁx" and "fix") and symbols that glibc passes over ("~") are left out too.
const std::vector<std::vector<std::string>> kGroups = {
    // Accented and other Latin letters among their base letters; case and accents after.
    {"zebra", "Émile", "Ångström", "Øre", "apple", "Erik", "Oslo", "emile", "Emile", "émile", "Zoo", "Eve"},
    {"Æble", "Aeble", "Adam", "Afar", "Œuvre", "oeuvre", "Ofelia", "Odin"},
    {"straße", "strasse", "strata", "Straus", "ß", "ss", "st"},
    {"Łódź", "Lodz", "Lof", "Loa", "Ðe", "De", "Đa", "Df", "Ħa", "ha", "hb"},
    {"Þorn", "Thorn", "Zulu", "Zz", "Ŧa", "ta", "tb", "ua", "ıa", "ia", "ij", "ŋa", "na", "nb", "ĸa", "qa", "r"},
    {"ﬁx", "fiy", "Ĳa", "ija", "ijb", "Çava", "cava", "cb", "Ñu", "nu", "Ü", "u", "ub"},
    // Punctuation passed over at first, then before the letters it stands beside.
    {"(live) outro", "#hash", "_intro", "hash", "intro", "live", "a b", "a-b", "a_b", "ab", "'quoted'", "quote"},
    // Numbers whole; a name before the same name with more after it; the extension's dot first.
    {"song", "song (10)", "song (2)", "song.mp3", "song (10).mp3", "song (2).mp3", "song 1.mp3", "songs.mp3"},
    {"track 2.mp3", "track 10.mp3", "track.mp3", "track 1.mp3", "01.mp3", "1.mp3", "2.mp3", "10.mp3", "a1", "a.b", "a",
     "x1", "x2", "x10", "x02", "99999999999999999999.ogg", "100000000000000000000.ogg"},
    {"Disc 1", "Disc 10", "Disc 2", "Disc 3", "CD1", "CD10", "CD2"},
};

TEST_F(FileManagerOrder, EachGroupSortsAsGnomeFilesSortsIt) {
  for (const std::vector<std::string>& group : kGroups) {
    std::vector<std::string> ours = group;
    sortNaturally(ours);
    EXPECT_EQ(ours, sortedByGlib(group));
  }
}

TEST_F(FileManagerOrder, TheWholeTableSortsAsGnomeFilesSortsIt) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& group : kGroups) all.insert(all.end(), group.begin(), group.end());
  std::vector<std::string> reversed(all.rbegin(), all.rend());
  std::vector<std::string> ours = all;
  sortNaturally(ours);
  sortNaturally(reversed);
  EXPECT_EQ(ours, sortedByGlib(all));
  EXPECT_EQ(reversed, ours);  // a strict order: the input's order never shows
}

TEST_F(FileManagerOrder, APageFolderSortsAsGnomeFilesShowsEachFolder) {
  const std::vector<std::string> files = {"Émile.mp3", "zebra.mp3", "Øre.mp3", "_intro.mp3", "Ångström.mp3",
                                          "song.mp3", "song (10).mp3", "Disque 2/b.mp3", "Disque 10/a.mp3",
                                          "Élan/1.mp3"};
  std::vector<std::string> expected = sortedByGlib({"Émile.mp3", "zebra.mp3", "Øre.mp3", "_intro.mp3", "Ångström.mp3",
                                                     "song.mp3", "song (10).mp3"});
  for (const std::string& folder : sortedByGlib({"Disque 2", "Disque 10", "Élan"})) {
    for (const std::string& file : files) {
      if (file.starts_with(folder + "/")) expected.push_back(file);
    }
  }
  EXPECT_EQ(soundFilesInFolderOrder(files), expected);
}

}  // namespace
}  // namespace morvek
