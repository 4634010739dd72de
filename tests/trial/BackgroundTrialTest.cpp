// The trial of a list's next track on its worker thread: answers matched to the request they
// belong to, nothing waited for on the caller's thread, and every music handed over or freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "trial/BackgroundTrial.h"

namespace morvek {
namespace {

using namespace std::chrono_literals;

/// Stands in for music a trial loaded; never dereferenced.
Mix_Music* musicNumber(std::uintptr_t number) { return reinterpret_cast<Mix_Music*>(number); }

/// A trial that holds each file until the test lets it go, and the music freed.
class HeldTrials {
 public:
  BackgroundTrial::Trial trial() {
    return [this](const std::string& fileName) {
      std::unique_lock lock(mutex_);
      started_.push_back(fileName);
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_.contains(fileName); });
      if (fileName.ends_with(".bad")) return TriedMusic{nullptr, {false, "not a sound file the show can play"}};
      return TriedMusic{musicNumber(fileName.size()), {true, {}}};
    };
  }
  BackgroundTrial::Release release() {
    return [this](TriedMusic& tried) {
      const std::lock_guard lock(mutex_);
      freed_.push_back(tried.music);
    };
  }
  void letGo(const std::string& fileName) {
    const std::lock_guard lock(mutex_);
    released_.insert(fileName);
    changed_.notify_all();
  }
  /// Waits, for a bounded time, until the trial of `fileName` has started.
  bool waitUntilStarted(const std::string& fileName) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return std::find(started_.begin(), started_.end(), fileName) != started_.end(); });
  }
  std::vector<Mix_Music*> freed() {
    const std::lock_guard lock(mutex_);
    return freed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::set<std::string> released_;
  std::vector<Mix_Music*> freed_;
};

/// The answer, asked for again and again as the frame loop would, for a bounded time.
std::optional<TriedMusic> answerWithin(BackgroundTrial& trial, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<TriedMusic> answer = trial.takeAnswer()) return answer;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

TEST(BackgroundTrial, AnswersOnlyOnceTheTrialHasEndedAndHandsTheMusicOverOnce) {
  HeldTrials held;
  BackgroundTrial trial(held.trial(), held.release());
  trial.tryFile("next.ogg");
  ASSERT_TRUE(held.waitUntilStarted("next.ogg"));
  EXPECT_FALSE(trial.takeAnswer()) << "answered before the trial ended";
  EXPECT_TRUE(trial.awaits("next.ogg"));
  held.letGo("next.ogg");
  const std::optional<TriedMusic> answer = answerWithin(trial, 10s);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->status.playable);
  EXPECT_EQ(answer->music, musicNumber(8));
  EXPECT_FALSE(trial.takeAnswer()) << "handed over twice";
  EXPECT_FALSE(trial.awaits("next.ogg"));
  EXPECT_TRUE(held.freed().empty()) << "freed music that was handed over";
}

TEST(BackgroundTrial, ARequestReplacedDuringItsTrialIsFreedAndTheNewOneAnswers) {
  HeldTrials held;
  BackgroundTrial trial(held.trial(), held.release());
  trial.tryFile("old.ogg");
  ASSERT_TRUE(held.waitUntilStarted("old.ogg"));
  trial.tryFile("large.bad");
  held.letGo("old.ogg");
  ASSERT_TRUE(held.waitUntilStarted("large.bad"));
  EXPECT_FALSE(trial.takeAnswer()) << "the old file's answer was taken for the new one's";
  EXPECT_EQ(held.freed(), std::vector<Mix_Music*>{musicNumber(7)});
  held.letGo("large.bad");
  const std::optional<TriedMusic> answer = answerWithin(trial, 10s);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->status.playable);
  EXPECT_EQ(answer->status.reason, "not a sound file the show can play");
}

TEST(BackgroundTrial, WaitingForTheAwaitedFileGivesItsAnswer) {
  HeldTrials held;
  BackgroundTrial trial(held.trial(), held.release());
  EXPECT_FALSE(trial.waitForAnswer()) << "waited with nothing asked";
  trial.tryFile("wanted.ogg");
  std::thread later([&] {
    held.waitUntilStarted("wanted.ogg");
    held.letGo("wanted.ogg");
  });
  const std::optional<TriedMusic> answer = trial.waitForAnswer();
  later.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->music, musicNumber(10));
}

TEST(BackgroundTrial, EndsAfterTheTrialUnderWayAndFreesWhatNobodyTook) {
  HeldTrials held;
  std::thread later;
  {
    BackgroundTrial trial(held.trial(), held.release());
    trial.tryFile("forgotten.ogg");
    ASSERT_TRUE(held.waitUntilStarted("forgotten.ogg"));
    trial.forget();
    later = std::thread([&] { held.letGo("forgotten.ogg"); });
  }  // joins the worker, which finishes the trial first
  later.join();
  EXPECT_EQ(held.freed(), std::vector<Mix_Music*>{musicNumber(13)});

  {
    BackgroundTrial trial(held.trial(), held.release());
    trial.tryFile("untaken.ogg");
    held.letGo("untaken.ogg");
    ASSERT_TRUE(held.waitUntilStarted("untaken.ogg"));
  }
  EXPECT_EQ(held.freed().size(), 2u) << "an answer never taken was not freed";
}

}  // namespace
}  // namespace morvek
