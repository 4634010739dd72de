/// @file BackgroundTrial.h
/// @brief The trial of a list's next track on a thread of its own, so that a file that takes a second to refuse does
/// not stop the frames.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "trial/MusicTrial.h"

namespace morvek {

/// Tries one file at a time on its worker thread with the function it is given; the frame loop
/// asks for the answer once a frame instead of waiting for it. A request replaces the one
/// before: an answer nobody waits for any more is released, its music freed.
class BackgroundTrial {
 public:
  /// Runs on the worker thread, one call at a time.
  using Trial = std::function<TriedMusic(const std::string& fileName)>;
  /// Frees music the caller never took (Mix_FreeMusic); on either thread, never with the lock held.
  using Release = std::function<void(TriedMusic&)>;

  BackgroundTrial(Trial trial, Release release);
  /// Waits for a trial under way to end, frees what nobody took, and joins the worker.
  ~BackgroundTrial();
  BackgroundTrial(const BackgroundTrial&) = delete;
  BackgroundTrial& operator=(const BackgroundTrial&) = delete;

  /// Tries `fileName` next, in place of whatever was asked for before.
  void tryFile(const std::string& fileName);
  /// The answer for the file asked for last, handed over once; nullopt while it is being tried.
  std::optional<TriedMusic> takeAnswer();
  /// Whether `fileName` is the file asked for last and its answer has not been taken.
  bool awaits(const std::string& fileName);
  /// Waits for the answer for the file asked for last and hands it over; nullopt when nothing was asked.
  std::optional<TriedMusic> waitForAnswer();
  /// Nothing is asked any more: the answer for the last file is released when it comes.
  void forget();

 private:
  /// The worker thread's loop.
  void run();

  const Trial trial_;
  const Release release_;
  // mutex_ guards everything below it but thread_; the worker holds it only between trials,
  // never during one, so that the frame loop never waits on a decoder.
  std::mutex mutex_;
  std::condition_variable changed_;     //!< a request, an answer or the stop
  std::optional<std::string> wanted_;   //!< the file to try, not started yet
  std::optional<std::string> asked_;    //!< the file asked for last whose answer is not taken
  std::uint64_t request_ = 0;           //!< numbers the requests, so that an answer is matched to its own
  std::optional<TriedMusic> answer_;    //!< for request_ alone
  bool stopping_ = false;
  std::thread worker_;  //!< last: it starts once everything it uses is there
};

}  // namespace morvek
