#include "CaptureTools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvek::testing_support {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Runs a fixture or probe command that must succeed.
std::string mustRun(const std::string& command) {
  CommandResult result = runCommand(command);
  if (result.exitCode != 0) throw std::runtime_error("failed: " + command + "\n" + result.errors);
  return std::move(result.output);
}

}  // namespace

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult runCommand(const std::string& command) {
  char errorsPath[] = "/tmp/morvek-capture-test-errors-XXXXXX";
  const int errorsFile = ::mkstemp(errorsPath);
  if (errorsFile < 0) throw std::runtime_error("cannot make a temporary file");
  ::close(errorsFile);

  CommandResult result;
  const std::string full = "(" + command + ") 2>" + shellQuoted(errorsPath);
  if (std::FILE* pipe = ::popen(full.c_str(), "r")) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  result.errors = readFile(errorsPath);
  fs::remove(errorsPath);
  return result;
}

CommandResult runCapture(const std::vector<std::string>& arguments) {
  std::string command = shellQuoted(MORVEK_CAPTURE_BINARY);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += shellQuoted(argument);
  }
  return runCommand(command);
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "morvek-capture-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void makeMp3(const fs::path& path, const std::vector<Passage>& passages) {
  std::string parts;
  for (std::size_t i = 0; i < passages.size(); ++i) {
    const fs::path part = path.string() + ".part" + std::to_string(i) + ".wav";
    const std::string seconds = std::to_string(passages[i].seconds);
    const std::string source = passages[i].synth.empty() ? "trim 0 " + seconds
                                                         : "synth " + seconds + " " + passages[i].synth;
    mustRun("sox -n -r 44100 -c 2 " + shellQuoted(part.string()) + " " + source);
    parts += ' ';
    parts += shellQuoted(part.string());
  }
  const std::string wav = path.string() + ".wav";
  mustRun(passages.size() == 1 ? "cp" + parts + " " + shellQuoted(wav) : "sox" + parts + " " + shellQuoted(wav));
  mustRun("lame --quiet -b 192 " + shellQuoted(wav) + " " + shellQuoted(path.string()));
  for (std::size_t i = 0; i < passages.size(); ++i) fs::remove(path.string() + ".part" + std::to_string(i) + ".wav");
  fs::remove(wav);
}

std::map<std::string, std::string> probeStream(const fs::path& file, const std::string& type,
                                               const std::string& entries) {
  const std::string counting = type == "v" ? " -count_frames" : "";
  const std::string text = mustRun("ffprobe -v error" + counting + " -select_streams " + type +
                                   ":0 -show_entries stream=" + entries + ":format=duration -of default=noprint_wrappers=1 " +
                                   shellQuoted(file.string()));
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::vector<std::uint32_t> decodeFrames(const fs::path& file) {
  const std::string bytes =
      mustRun("ffmpeg -v error -i " + shellQuoted(file.string()) + " -map 0:v:0 -f rawvideo -pix_fmt bgr0 -");
  std::vector<std::uint32_t> pixels(bytes.size() / sizeof(std::uint32_t));
  std::memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(std::uint32_t));
  return pixels;
}

std::int64_t decodedSoundFrames(const fs::path& file) {
  const std::string bytes =
      mustRun("ffmpeg -v error -i " + shellQuoted(file.string()) + " -map 0:a:0 -f s16le -ac 2 -ar 44100 -");
  return static_cast<std::int64_t>(bytes.size() / (2 * sizeof(std::int16_t)));
}

}  // namespace morvek::testing_support
