/// @file BackgroundTrial.cpp
/// @brief One worker thread, one request at a time, and the answers matched to their requests.
#include "trial/BackgroundTrial.h"

#include <utility>

namespace morvek {

// A worker thread sleeps on changed_ until tryFile leaves a name in wanted_, runs the trial
// unlocked, and puts the result in answer_ for takeAnswer or waitForAnswer. Each tryFile or forget
// raises request_, which tells the worker on its return whether its result is still wanted.
BackgroundTrial::BackgroundTrial(Trial trial, Release release)
    : trial_(std::move(trial)), release_(std::move(release)), worker_([this] { run(); }) {}

BackgroundTrial::~BackgroundTrial() {
  std::optional<TriedMusic> untaken;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    wanted_.reset();
    untaken = std::exchange(answer_, std::nullopt);
  }
  changed_.notify_all();
  worker_.join();
  if (untaken) release_(*untaken);
}

void BackgroundTrial::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The condition is tested before sleeping, so a request or stop notified during a trial is not
    // missed.
    changed_.wait(lock, [&] { return stopping_ || wanted_.has_value(); });
    if (stopping_) return;
    const std::string fileName = std::exchange(wanted_, std::nullopt).value();
    // Read under the same lock as the name: if "a" is request 1 and "b" arrives during its trial
    // as 2, then 1 != 2 releases a's music, and b is still in wanted_.
    const std::uint64_t request = request_;
    lock.unlock();
    TriedMusic tried = trial_(fileName);
    lock.lock();
    // Asked for something else meanwhile, or told to stop: nobody takes this answer.
    if (request != request_ || stopping_) {
      lock.unlock();
      release_(tried);
      lock.lock();
      continue;
    }
    answer_ = tried;
    changed_.notify_all();
  }
}

void BackgroundTrial::tryFile(const std::string& fileName) {
  std::optional<TriedMusic> stale;
  {
    const std::lock_guard lock(mutex_);
    stale = std::exchange(answer_, std::nullopt);
    ++request_;
    wanted_ = fileName;
    asked_ = fileName;
  }
  changed_.notify_all();
  if (stale) release_(*stale);
}

std::optional<TriedMusic> BackgroundTrial::takeAnswer() {
  const std::lock_guard lock(mutex_);
  if (!answer_) return std::nullopt;
  asked_.reset();
  return std::exchange(answer_, std::nullopt);
}

bool BackgroundTrial::awaits(const std::string& fileName) {
  const std::lock_guard lock(mutex_);
  // An empty asked_ equals no string, not even an empty one.
  return asked_ == fileName;
}

std::optional<TriedMusic> BackgroundTrial::waitForAnswer() {
  std::unique_lock lock(mutex_);
  if (!asked_) return std::nullopt;
  changed_.wait(lock, [&] { return answer_.has_value(); });
  asked_.reset();
  return std::exchange(answer_, std::nullopt);
}

void BackgroundTrial::forget() {
  std::optional<TriedMusic> stale;
  {
    const std::lock_guard lock(mutex_);
    stale = std::exchange(answer_, std::nullopt);
    // Raised with no new file, so that a trial under way finds its number outdated.
    ++request_;
    wanted_.reset();
    asked_.reset();
  }
  if (stale) release_(*stale);
}

}  // namespace morvek
