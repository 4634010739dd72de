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

/// Runs a fixture or probe command that must succeed.
std::string mustRun(const std::string& command) {
  CommandResult result = runCommand(command);
  if (result.exitCode != 0) throw std::runtime_error("failed: " + command + "\n" + result.errors);
  return std::move(result.output);
}

}  // namespace

CommandResult runCapture(const std::vector<std::string>& arguments) {
  std::string command = test::shellQuote(MORVEK_CAPTURE_BINARY);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += test::shellQuote(argument);
  }
  return runCommand(command);
}

void makeMp3(const fs::path& path, const std::vector<Passage>& passages) {
  std::string parts;
  for (std::size_t i = 0; i < passages.size(); ++i) {
    const fs::path part = path.string() + ".part" + std::to_string(i) + ".wav";
    const std::string seconds = std::to_string(passages[i].seconds);
    const std::string source = passages[i].synth.empty() ? "trim 0 " + seconds
                                                         : "synth " + seconds + " " + passages[i].synth;
    mustRun("sox -n -r 44100 -c 2 " + test::shellQuote(part.string()) + " " + source);
    parts += ' ';
    parts += test::shellQuote(part.string());
  }
  const std::string wav = path.string() + ".wav";
  mustRun(passages.size() == 1 ? "cp" + parts + " " + test::shellQuote(wav) : "sox" + parts + " " + test::shellQuote(wav));
  mustRun("lame --quiet -b 192 " + test::shellQuote(wav) + " " + test::shellQuote(path.string()));
  for (std::size_t i = 0; i < passages.size(); ++i) fs::remove(path.string() + ".part" + std::to_string(i) + ".wav");
  fs::remove(wav);
}

std::map<std::string, std::string> probeStream(const fs::path& file, const std::string& type,
                                               const std::string& entries) {
  const std::string counting = type == "v" ? " -count_frames" : "";
  const std::string text = mustRun("ffprobe -v error" + counting + " -select_streams " + type +
                                   ":0 -show_entries stream=" + entries + ":format=duration -of default=noprint_wrappers=1 " +
                                   test::shellQuote(file.string()));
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
      mustRun("ffmpeg -v error -i " + test::shellQuote(file.string()) + " -map 0:v:0 -f rawvideo -pix_fmt bgr0 -");
  std::vector<std::uint32_t> pixels(bytes.size() / sizeof(std::uint32_t));
  std::memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(std::uint32_t));
  return pixels;
}

std::int64_t decodedSoundFrames(const fs::path& file) {
  const std::string bytes =
      mustRun("ffmpeg -v error -i " + test::shellQuote(file.string()) + " -map 0:a:0 -f s16le -ac 2 -ar 44100 -");
  return static_cast<std::int64_t>(bytes.size() / (2 * sizeof(std::int16_t)));
}

}  // namespace morvek::testing_support
