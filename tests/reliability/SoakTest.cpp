// A looping show on a real track for a little over one 120-second cycle: it keeps running,
// its memory stays where it was after ten seconds, it opens no files it does not close,
// and Escape still ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "Fixtures.h"
#include "ProcessProbe.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kCycle = 120s;                 //!< one cycle of the show
constexpr auto kBaselineAt = 10s;             //!< after start-up, once everything is allocated
constexpr auto kEndAt = kCycle + 8s;          //!< past the first cycle's end, into the next
constexpr std::size_t kAllowedGrowth = 5 << 20;  //!< bytes of resident memory

// The settings window opens with the focus on "sound"; Tab goes to "fullscreen", then
// "loop", which space ticks, and Return starts the show.
const std::vector<std::string> kTickLoopAndStart = {"Tab", "Tab", "space", "Return"};

class SoakTest : public ShowRunTest {};

TEST_F(SoakTest, LoopingShowOutlastsACycleWithSteadyMemoryAndNoLeakedFiles) {
  fs::copy_file(cachedFixture(MORVEK_SOURCE_DIR "/tools/make-demo-track.sh \"$out\""), musicPath());
  ShowProcess show(dir.path(), environment);
  const auto started = std::chrono::steady_clock::now();
  const std::string window = startShow(show, kTickLoopAndStart);
  ASSERT_FALSE(window.empty());

  std::this_thread::sleep_until(started + kBaselineAt);
  const std::optional<std::size_t> residentAtStart = residentBytes(show.pid());
  const std::optional<std::vector<std::string>> filesAtStart = openFiles(show.pid());
  ASSERT_TRUE(residentAtStart && filesAtStart) << "the show is gone; stderr: " << show.standardError();

  std::this_thread::sleep_until(started + kEndAt);
  ASSERT_TRUE(show.running()) << "the show ended with the cycle although loop was ticked; stderr: "
                              << show.standardError();
  const std::optional<std::size_t> residentAtEnd = residentBytes(show.pid());
  std::optional<std::vector<std::string>> filesAtEnd = openFiles(show.pid());
  ASSERT_TRUE(residentAtEnd && filesAtEnd);

  EXPECT_LE(*residentAtEnd, *residentAtStart + kAllowedGrowth)
      << "resident bytes after 10 s: " << *residentAtStart << ", after the cycle: " << *residentAtEnd;
  std::vector<std::string> added = *filesAtEnd;
  for (const std::string& file : *filesAtStart) {
    const auto found = std::find(added.begin(), added.end(), file);
    if (found != added.end()) added.erase(found);
  }
  EXPECT_LE(filesAtEnd->size(), filesAtStart->size()) << "newly open: " << ::testing::PrintToString(added);
  RecordProperty("residentBytesAfter10s", std::to_string(*residentAtStart));
  RecordProperty("residentBytesAfterTheCycle", std::to_string(*residentAtEnd));
  RecordProperty("openFilesAfter10s", std::to_string(filesAtStart->size()));
  RecordProperty("openFilesAfterTheCycle", std::to_string(filesAtEnd->size()));

  endWithEscape(show, window);
}

}  // namespace
}  // namespace morvek::e2e
