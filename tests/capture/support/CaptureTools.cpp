/*
 * Drives the capture program and the command-line media tools for the end-to-end tests. The
 * capture runs either through the shell to its end, or as a forked child that a test can signal,
 * wait for and measure. The fixture and probe functions build a quoted command line, run it
 * through mustRun, which turns a failing exit code into an exception, and parse the text or raw
 * samples that the tool wrote to standard output. Decoded pictures and sound are held in memory
 * whole, so they suit short captures.
 */
#include "CaptureTools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvek::testing_support {

namespace fs = std::filesystem;

namespace {

/// Runs a fixture or probe command that must succeed.
std::string mustRun(const std::string& command) {
  // The tool's error text goes into the exception, so a failed test shows why the tool gave up.
  // The output is moved out because raw video can be large, and a member of a local object is not
  // moved by itself on return.
  CommandResult result = runCommand(command);
  if (result.exitCode != 0) throw std::runtime_error("failed: " + command + "\n" + result.errors);
  return std::move(result.output);
}

}  // namespace

// Binary mode and stream-buffer iterators keep each byte, white space included. A file that cannot
// be opened gives an empty string, not an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string captureCommand(const std::vector<std::string>& arguments) {
  std::string command = test::shellQuote(MORVEK_CAPTURE_BINARY);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += test::shellQuote(argument);
  }
  return command;
}

CommandResult runCapture(const std::vector<std::string>& arguments) { return runCommand(captureCommand(arguments)); }

CaptureProcess::CaptureProcess(const std::vector<std::string>& arguments, const Setup& setup) {
  if (setup.standardError < 0) {
    std::string pattern = (fs::temp_directory_path() / "morvek-capture-errors-XXXXXX").string();
    // mkstemp creates the file and writes its real name into the pattern. The descriptor is not
    // kept, since the child opens the file again by name.
    const int file = ::mkstemp(pattern.data());
    if (file < 0) throw std::runtime_error("cannot make a temporary file");
    ::close(file);
    errorsPath_ = pattern;
  }
  // The argument list is finished before the fork, because allocating memory in the child is not
  // async-signal-safe. The pointers lead into the strings of argv, so argv must not change once
  // they are taken, and the null pointer ends the list for execv.
  std::vector<std::string> argv{MORVEK_CAPTURE_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    // The child: only async-signal-safe calls until exec.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    const int errors = setup.standardError >= 0 ? setup.standardError : ::open(errorsPath_.c_str(), O_WRONLY | O_TRUNC);
    ::dup2(errors, STDERR_FILENO);
    // An ignored signal stays ignored across exec, whereas a handler would be reset, so the
    // capture starts with it ignored.
    if (setup.ignoredSignal != 0) ::signal(setup.ignoredSignal, SIG_IGN);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
}

CaptureProcess::~CaptureProcess() {
  // After wait() the system may give the process number to another process, so only a child not
  // yet reaped is killed. waitpid then keeps it from staying behind as a zombie.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!errorsPath_.empty()) {
    // The overload with an error code does not throw, which matters in a destructor.
    std::error_code ignored;
    fs::remove(errorsPath_, ignored);
  }
}

// Call this before wait(): pid_ keeps its value after the child is reaped and may by then belong
// to another process.
void CaptureProcess::sendSignal(int signal) const { ::kill(pid_, signal); }

ProcessEnd CaptureProcess::wait() {
  int status = 0;
  struct rusage usage {};
  // wait4 blocks until this child ends and reports the resources of this child alone. It reaps the
  // child, so a second wait() finds none and throws.
  if (::wait4(pid_, &status, 0, &usage) != pid_) throw std::runtime_error("cannot wait for the capture");
  reaped_ = true;
  ProcessEnd end;
  end.exited = WIFEXITED(status);
  // Only the field that fits the way it ended is filled: after SIGKILL, exitCode is -1 and signal
  // is 9, while after a normal end signal is 0.
  end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.maxResidentKiB = usage.ru_maxrss;  // KiB on Linux
  return end;
}

std::string CaptureProcess::errors() const {
  return errorsPath_.empty() ? std::string() : readFile(errorsPath_);
}

bool waitFor(double seconds, const std::function<bool()>& condition) {
  // Fractions of a second survive down to the millisecond: 2.5 becomes 2500 ms, and anything finer
  // is cut off.
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
  return test::waitUntil(condition, timeout, std::chrono::milliseconds(5));
}

void makeMp3(const fs::path& path, const std::vector<Passage>& passages, int sampleRate) {
  std::string parts;
  // Each passage becomes a WAV file of its own beside the output. An empty synth is made by
  // trimming sox's null input, which is endless silence, to the wanted length.
  for (std::size_t i = 0; i < passages.size(); ++i) {
    const fs::path part = path.string() + ".part" + std::to_string(i) + ".wav";
    const std::string seconds = std::to_string(passages[i].seconds);
    const std::string source = passages[i].synth.empty() ? "trim 0 " + seconds
                                                         : "synth " + seconds + " " + passages[i].synth;
    mustRun("sox -n -r " + std::to_string(sampleRate) + " -c 2 " + test::shellQuote(part.string()) + " " + source);
    parts += ' ';
    parts += test::shellQuote(part.string());
  }
  const std::string wav = path.string() + ".wav";
  // sox joins several input files end to end, while a single passage only needs copying.
  mustRun(passages.size() == 1 ? "cp" + parts + " " + test::shellQuote(wav) : "sox" + parts + " " + test::shellQuote(wav));
  // MPEG-2 rates (below 32 kHz) go up to 160 kbit/s only; at either bit rate lame keeps the rate it is given.
  const std::string bitRate = sampleRate >= 32000 ? "192" : "128";
  mustRun("lame --quiet -b " + bitRate + " " + test::shellQuote(wav) + " " + test::shellQuote(path.string()));
  for (std::size_t i = 0; i < passages.size(); ++i) fs::remove(path.string() + ".part" + std::to_string(i) + ".wav");
  fs::remove(wav);
}

std::map<std::string, std::string> probeStream(const fs::path& file, const std::string& type,
                                               const std::string& entries) {
  // Counting frames makes ffprobe decode the whole stream, so it is asked for only with video.
  const std::string counting = type == "v" ? " -count_frames" : "";
  const std::string text = mustRun("ffprobe -v error" + counting + " -select_streams " + type +
                                   ":0 -show_entries stream=" + entries + ":format=duration -of default=noprint_wrappers=1 " +
                                   test::shellQuote(file.string()));
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first equals sign, so a value may contain more of them. Stream and file
    // entries share one map, and a later line replaces an earlier one of the same name.
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::vector<ProbedChapter> probeChapters(const fs::path& file) {
  const std::string text = mustRun("ffprobe -v error -show_entries chapter=start_time,end_time:chapter_tags=title "
                                   "-of compact=p=0:nk=1 " + test::shellQuote(file.string()));
  std::vector<ProbedChapter> chapters;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Only the first two bars separate fields, so "0.0|12.5|A|B" gives the title "A|B". Without a
    // bar, first + 1 wraps to 0 and the second search fails too, so such a line also reaches the
    // exception.
    const auto first = line.find('|');
    const auto second = line.find('|', first + 1);
    if (second == std::string::npos) throw std::runtime_error("ffprobe's chapter line is not understood: " + line);
    chapters.push_back(ProbedChapter{std::stod(line.substr(0, first)),
                                     std::stod(line.substr(first + 1, second - first - 1)), line.substr(second + 1)});
  }
  return chapters;
}

std::vector<std::uint32_t> decodeFrames(const fs::path& file) {
  const std::string bytes =
      mustRun("ffmpeg -v error -i " + test::shellQuote(file.string()) + " -map 0:v:0 -f rawvideo -pix_fmt bgr0 -");
  // The bytes come as blue, green, red, zero, which a little-endian machine reads as 0x00RRGGBB.
  // Copying them avoids reading the string's buffer through a pointer of another type.
  std::vector<std::uint32_t> pixels(bytes.size() / sizeof(std::uint32_t));
  std::memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(std::uint32_t));
  return pixels;
}

std::vector<std::uint8_t> decodeRgbaFrames(const fs::path& file, const std::string& decoder) {
  // The decoder option stands before -i, where ffmpeg applies it to the input; after it, the same
  // option would choose an encoder.
  const std::string choice = decoder.empty() ? "" : " -c:v " + decoder;
  const std::string bytes = mustRun("ffmpeg -v error" + choice + " -i " + test::shellQuote(file.string()) +
                                    " -map 0:v:0 -f rawvideo -pix_fmt rgba -");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint32_t> composeOverColour(const fs::path& video, std::uint32_t colour, int width, int height,
                                             int fps, int frames, const fs::path& scratch) {
  const fs::path profile = scratch / "melt-profile";
  std::ofstream(profile) << "description=morvek test\nframe_rate_num=" << fps << "\nframe_rate_den=1\nwidth=" << width
                         << "\nheight=" << height
                         << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=" << width
                         << "\ndisplay_aspect_den=" << height << "\ncolorspace=601\n";
  const fs::path composed = scratch / ("composed-" + video.filename().string() + ".mkv");
  char colourText[16];
  // Six digits with leading zeros keep each channel in its place, and the final ff makes the
  // colour opaque: 0x00FF00 becomes "0x00ff00ff".
  std::snprintf(colourText, sizeof colourText, "0x%06xff", colour);
  // melt counts from 0 and includes the out point, so 10 frames end at 9.
  const std::string last = std::to_string(frames - 1);
  // The result is stored with ffv1, a lossless codec, so the pixels read back are those that melt
  // composed.
  mustRun("melt -quiet -profile " + test::shellQuote(profile.string()) + " color:" + colourText + " out=" + last +
          " -track " + test::shellQuote(video.string()) + " out=" + last + " -transition affine a_track=0 b_track=1 in=0 out=" +
          last + " -consumer " + test::shellQuote("avformat:" + composed.string()) + " vcodec=ffv1 pix_fmt=bgr0 an=1");
  return decodeFrames(composed);
}

std::vector<std::uint8_t> decodeGreyFrames(const fs::path& file, const std::string& filters) {
  // The conversion to grey comes last, so the given filters still work on the video's own pixel
  // format.
  const std::string chain = filters.empty() ? "format=gray" : filters + ",format=gray";
  const std::string bytes = mustRun("ffmpeg -v error -i " + test::shellQuote(file.string()) + " -map 0:v:0 -vf " +
                                    test::shellQuote(chain) + " -f rawvideo -pix_fmt gray -");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<float> decodeSound(const fs::path& file) {
  const std::string bytes =
      mustRun("ffmpeg -v error -i " + test::shellQuote(file.string()) + " -map 0:a:0 -f f32le -ac 2 -ar 44100 -");
  // Left and right alternate, so stereo frame i lies at 2 * i and 2 * i + 1.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

std::int64_t decodedSoundFrames(const fs::path& file) {
  const std::string bytes =
      mustRun("ffmpeg -v error -i " + test::shellQuote(file.string()) + " -map 0:a:0 -f s16le -ac 2 -ar 44100 -");
  // A stereo frame of 16-bit samples takes 4 bytes, so one second, 176400 bytes, counts as 44100
  // frames.
  return static_cast<std::int64_t>(bytes.size() / (2 * sizeof(std::int16_t)));
}

}  // namespace morvek::testing_support
