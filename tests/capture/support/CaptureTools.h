/// @file CaptureTools.h
/// @brief Runs morvek-capture and the FFmpeg command-line tools for the end-to-end tests, and makes fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Shell.h"

namespace morvek::testing_support {

using test::CommandResult;
using test::runCommand;

/// Runs the morvek-capture under test with these arguments (each quoted).
CommandResult runCapture(const std::vector<std::string>& arguments);

/// The command line that runs the morvek-capture under test with these arguments, for
/// tests that wrap it in shell redirections.
std::string captureCommand(const std::vector<std::string>& arguments);

/// How a process ended, and the most memory it held.
struct ProcessEnd {
  bool exited = false;  //!< false: ended by a signal
  int exitCode = -1;    //!< when exited
  int signal = 0;       //!< when not exited
  long maxResidentKiB = 0;
};

/// A morvek-capture running in the background, with standard error into a file (or onto
/// a descriptor the test gives) and standard input and output on /dev/null. The
/// destructor kills and reaps it if it still runs, so a failed test leaves nothing behind.
class CaptureProcess {
 public:
  struct Setup {
    int standardError = -1;  //!< a descriptor for standard error; -1: a file, see errors()
    int ignoredSignal = 0;   //!< a signal to start with ignored, as nohup does; 0: none
  };

  CaptureProcess(const std::vector<std::string>& arguments, const Setup& setup);
  ~CaptureProcess();
  CaptureProcess(const CaptureProcess&) = delete;
  CaptureProcess& operator=(const CaptureProcess&) = delete;

  void sendSignal(int signal) const;
  /// Waits for the end.
  ProcessEnd wait();
  /// What it wrote on standard error so far (empty when it went to the given descriptor).
  std::string errors() const;

 private:
  int pid_ = -1;
  bool reaped_ = false;
  std::filesystem::path errorsPath_;
};

/// The whole file's bytes.
std::string readFile(const std::filesystem::path& path);

/// Waits up to `seconds` for `condition` to hold, checking every few milliseconds.
bool waitFor(double seconds, const std::function<bool()>& condition);

using ScratchDirectory = test::TempDir;

/// One passage of a fixture: sox `synth` arguments (empty for silence) and its length in seconds.
struct Passage {
  std::string synth;
  double seconds;
};

/// Writes stereo MP3 `path` at `sampleRate` Hz made of the passages one after another (sox + lame).
void makeMp3(const std::filesystem::path& path, const std::vector<Passage>& passages, int sampleRate = 44100);

/// What ffprobe says of the first stream of `type` ("v" or "a"): the stream's `entries`
/// (comma-separated) and the file's duration, by name. Video frames are counted (nb_read_frames).
std::map<std::string, std::string> probeStream(const std::filesystem::path& file, const std::string& type,
                                               const std::string& entries);

/// A chapter as ffprobe reads it from a video file.
struct ProbedChapter {
  double startSeconds = 0.0;
  double endSeconds = 0.0;
  std::string title;
};

/// The file's chapters, in order.
std::vector<ProbedChapter> probeChapters(const std::filesystem::path& file);

/// Every video frame decoded to bgr0, as 0x00RRGGBB pixels, frame after frame.
std::vector<std::uint32_t> decodeFrames(const std::filesystem::path& file);

/// Every video frame decoded to straight RGBA bytes, frame after frame; `decoder` names the decoder
/// ("libvpx-vp9": FFmpeg's own VP9 decoder drops the alpha plane), empty for FFmpeg's choice.
std::vector<std::uint8_t> decodeRgbaFrames(const std::filesystem::path& file, const std::string& decoder = {});

/// `video` laid over a flat picture of colour 0xRRGGBB by MLT (the engine of Shotcut and Kdenlive),
/// with its affine transition, at `width` x `height` and `fps`; the result's frames as 0x00RRGGBB.
std::vector<std::uint32_t> composeOverColour(const std::filesystem::path& video, std::uint32_t colour, int width,
                                             int height, int fps, int frames, const std::filesystem::path& scratch);

/// Every video frame as one grey byte a pixel, after the ffmpeg video filters `filters`
/// (a -vf chain, may be empty) and a conversion to grey.
std::vector<std::uint8_t> decodeGreyFrames(const std::filesystem::path& file, const std::string& filters);

/// The file's first sound stream decoded to interleaved stereo float at 44,100 Hz.
std::vector<float> decodeSound(const std::filesystem::path& file);

/// The number of stereo sound frames the file decodes to at 44,100 Hz.
std::int64_t decodedSoundFrames(const std::filesystem::path& file);

}  // namespace morvek::testing_support
