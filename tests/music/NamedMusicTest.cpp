// A music file the user names and the show cannot play is refused before the settings window,
// with the file and the reason; the demo track missing is said in one line and the show runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "MusicFixtures.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kExitFailed = 2;
constexpr int kShowWidthPixels = 1024;
constexpr int kNobody = 65534;  //!< uid and gid of Debian's "nobody" and "nogroup"
constexpr std::size_t kOggCut = 3000;  //!< bytes: the Vorbis headers are longer than this

enum class RunAs { kOwner, kUserWithoutReadRight };

struct RefusedCase {
  const char* name;
  /// Puts the case in the folder and returns the name given to the show.
  std::function<std::string(const fs::path& folder)> make;
  /// The reason the show gives, from the folder's absolute path.
  std::function<std::string(const fs::path& folder)> reason;
  RunAs runAs = RunAs::kOwner;
  const char* shownName = nullptr;  //!< the name as the message quotes it, when it differs
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

std::function<std::string(const fs::path&)> fixedReason(const char* reason) {
  return [reason](const fs::path&) { return std::string(reason); };
}

fs::path loudOgg() {
  return cachedFixture("sox -n -r 44100 -c 2 \"$work/loud.ogg\" synth 30 whitenoise vol 0.8 && "
                       "mv \"$work/loud.ogg\" \"$out\"");
}

const RefusedCase kRefused[] = {
    {"Missing", [](const fs::path&) { return std::string("gone.ogg"); },
     [](const fs::path& folder) { return "gone.ogg is not in " + folder.string(); }},
    {"MissingInAnotherFolder",
     [](const fs::path& folder) { return (folder / "elsewhere" / "gone.flac").string(); },
     [](const fs::path& folder) { return "gone.flac is not in " + (folder / "elsewhere").string(); }},
    {"SymbolicLinkToNothing",
     [](const fs::path& folder) {
       fs::create_symlink("nowhere.ogg", folder / "link.ogg");
       return std::string("link.ogg");
     },
     [](const fs::path& folder) { return "link.ogg is not in " + folder.string(); }},
    {"Folder",
     [](const fs::path& folder) {
       fs::create_directory(folder / "album");
       return std::string("album");
     },
     fixedReason("it is a folder without sound files")},
    {"Empty",
     [](const fs::path& folder) {
       writeRandomBytes(folder / "empty.mp3", 0);
       return std::string("empty.mp3");
     },
     fixedReason("it is empty")},
    {"Text",
     [](const fs::path& folder) {
       std::ofstream(folder / "notes.txt") << "these are words, not music\n";
       return std::string("notes.txt");
     },
     fixedReason("not a sound file the show can play")},
    {"RandomBytesUnderTheMp3Name",
     [](const fs::path& folder) {
       writeRandomBytes(folder / "noise.mp3", 64 << 10);
       return std::string("noise.mp3");
     },
     fixedReason("not a sound file the show can play")},
    {"OggCutInsideItsHeaders",
     [](const fs::path& folder) {
       copyPrefix(loudOgg(), folder / "cut.ogg", kOggCut);
       return std::string("cut.ogg");
     },
     fixedReason("not a sound file the show can play")},
    {"Unreadable",
     [](const fs::path& folder) {
       fs::copy_file(loudOgg(), folder / "locked.ogg");
       fs::permissions(folder / "locked.ogg", fs::perms::none);
       return std::string("locked.ogg");
     },
     fixedReason("no permission to read it"), RunAs::kUserWithoutReadRight},
    {"MissingWithANewlineInItsName", [](const fs::path&) { return std::string("no\nsuch.mp3"); },
     [](const fs::path& folder) { return "'no'$'\\n''such.mp3' is not in " + folder.string(); }, RunAs::kOwner,
     "'no'$'\\n''such.mp3'"},
    {"TextWithAByteThatIsNotUtf8InItsName",
     [](const fs::path& folder) {
       std::ofstream(folder / "caf\xe9.mp3") << "these are words, not music\n";
       return std::string("caf\xe9.mp3");
     },
     fixedReason("not a sound file the show can play"), RunAs::kOwner, "'caf'$'\\351''.mp3'"},
};

class RefusedMusicTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  TempDir dir;
};

TEST_P(RefusedMusicTest, ExitsWith2BeforeAnyWindowNamingTheFileAndTheReasonInOneLine) {
  const RefusedCase& refused = GetParam();
  // The show's current folder is the real path, links resolved, and so is every folder it names.
  const fs::path folder = fs::canonical(dir.path());
  const std::string name = refused.make(folder);
  // Without a display the message box falls back to standard error, where the test can read it.
  std::vector<std::string> arguments = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", showBinary().string(), name};
  fs::path program = "/usr/bin/env";
  if (refused.runAs == RunAs::kUserWithoutReadRight && geteuid() == 0) {
    // Root reads any file: the show runs as nobody, who can enter the folder but not read the file.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    arguments.insert(arguments.begin(), {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                                         "--clear-groups", "--", program.string()});
    program = "/usr/bin/setpriv";
    if (!fs::exists(program)) GTEST_SKIP() << "running as root without setpriv: cannot drop the read right";
  }

  ShowProcess show(dir.path(), {{"SDL_AUDIODRIVER", "dummy"}}, program, arguments);
  const std::optional<int> exitCode = show.waitForExit(kExitTimeout);
  ASSERT_TRUE(exitCode.has_value()) << "the show hangs";
  EXPECT_EQ(*exitCode, kExitFailed) << show.standardError();
  const std::string shown = refused.shownName != nullptr ? refused.shownName : name;
  const std::string expected = "morvek: cannot play " + shown + ": " + refused.reason(folder) + "\n";
  EXPECT_EQ(show.standardError(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedMusicTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

class NamedMusicOnADisplayTest : public ShowRunTest {};

TEST_F(NamedMusicOnADisplayTest, RefusalComesBeforeTheSettingsWindowAndEndsWith2) {
  std::ofstream(dir / "notes.txt") << "these are words, not music\n";
  ShowProcess show(dir.path(), environment, showBinary(), {"notes.txt"});
  // Where SDL can draw its message box it waits for OK; where it cannot, the line goes to
  // standard error and the show ends at once. Either way no settings window may come.
  bool boxAnswered = false;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (show.running() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(windowsNamed(kSettingsCaption).empty()) << "the settings window came before the refusal";
    if (const std::vector<std::string> boxes = windowsNamed("morvek"); !boxes.empty() && !boxAnswered) {
      const std::optional<WindowGeometry> geometry = windowGeometry(boxes.front());
      ASSERT_TRUE(geometry.has_value());
      EXPECT_LT(geometry->width, kShowWidthPixels) << "the show's window opened instead of a box";
      pressKeys(boxes.front(), {"Return"});
      boxAnswered = true;
    }
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(show.waitForExit(kExitTimeout), kExitFailed) << show.standardError();
  if (!boxAnswered) {
    EXPECT_EQ(show.standardError(), "morvek: cannot play notes.txt: not a sound file the show can play\n");
  }
}

TEST_F(NamedMusicOnADisplayTest, WavNamedAsAnMp3PlaysWithoutAWordOnStandardError) {
  musicFormat("Wav").write(Loudness::kLoud, dir / "x.mp3");
  ShowProcess show(dir.path(), environment, showBinary(), {"x.mp3"});
  const std::string window = startShow(show);
  expectFrame(Frame::kNoiseBand);
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), "");
}

TEST_F(NamedMusicOnADisplayTest, MissingDemoTrackIsSaidInOneLineAndTheShowRunsBlack) {
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  expectFrame(Frame::kBlack);
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), missingDemoTrackLine(dir.path()));
}

TEST_F(NamedMusicOnADisplayTest, WithoutASoundDeviceANamedFileRunsSilentWithOneLineWhy) {
  musicFormat("Mp3").write(Loudness::kLoud, dir / "loud.mp3");
  environment["SDL_AUDIODRIVER"] = "no-such-driver";
  ShowProcess show(dir.path(), environment, showBinary(), {"loud.mp3"});
  const std::string window = startShow(show);
  expectFrame(Frame::kBlack);
  endWithEscape(show, window);
  // The file was found and could be read; only the sound is missing, which the show says once.
  const std::string said = show.standardError();
  EXPECT_EQ(said.rfind("morvek: no sound: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace morvek::e2e
