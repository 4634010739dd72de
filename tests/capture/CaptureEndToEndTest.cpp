// The real morvek-capture on generated music: streams, exact frames, picture mode, repeatability, failures.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTools.h"
#include "analysis/FrequencyAnalyzer.h"
#include "capture/MusicDecoder.h"
#include "effect/NoiseEffect.h"
#include "picture/EmbeddedPicture.h"
#include "picture/MemoryStream.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Decoded and rendered videos are flat pixel arrays here: frame n starts at n * kFramePixels, one
// frame being 1024 * 768 = 786,432 pixels.
constexpr std::size_t kFramePixels = static_cast<std::size_t>(kWidth) * kHeight;

// Fixture passages on the show's scale: loud noise, a quiet tone on bin 250 (about 5383 Hz)
// that makes a soft frame, and silence.
const Passage kLoud{"whitenoise vol 0.5", 0.6};
// With a 2048-point window a bin is 44100 / 2048 = 21.53 Hz wide, and 250 bins are 5383.3 Hz. The
// tone sits almost on the bin's centre, so little of it leaks into the neighbouring bins.
const Passage kSoft{"sine 5383 vol 0.02", 0.6};
// 0.3 s is 13,230 sound frames, over six windows of 2048, so a frame's whole window can fall
// inside the passage and not just touch it.
const Passage kSilence{"", 0.3};

/// Each test process has its own directory; a fixture is made when a test first asks for it.
class CaptureTest : public testing::Test {
 protected:
  // The pointer is one static shared by the derived fixtures too. GoogleTest runs suites one after
  // another, so each suite sets it here and clears it in TearDownTestSuite before the next begins.
  // Tests of one suite share the directory, so their output names must differ.
  static void SetUpTestSuite() { scratch_ = std::make_unique<ScratchDirectory>(); }
  static void TearDownTestSuite() { scratch_.reset(); }

  /// 1.5 s through every frame state; shorter than the captures, so they loop it.
  static fs::path mixedMusic() { return fixture("mixed.mp3", {kLoud, kSoft, kSilence}); }
  // Longer than the one-second captures that use it, so those stay inside the tone and do not
  // reach the loop point.
  static fs::path softMusic() { return fixture("soft.mp3", {{kSoft.synth, 1.5}}); }
  // A fixture is known by its name alone: asking again for the same name with other passages
  // returns the file made first. New music needs a new name within the suite.
  static fs::path fixture(const std::string& name, const std::vector<Passage>& passages) {
    const fs::path path = *scratch_ / name;
    // Tests call mixedMusic() once for the capture and again for the expected frames. Keeping the
    // first file makes both decode the same bytes, on which the bit-exact comparisons rest.
    if (!fs::exists(path)) makeMp3(path, passages);
    return path;
  }
  static fs::path output(const std::string& name) { return *scratch_ / name; }

  /// Runs a capture that must succeed and returns its file.
  static fs::path capture(const fs::path& music, const std::string& name, std::vector<std::string> options) {
    // The command line takes the music and then the output after the options, so these two must be
    // appended last and in this order.
    options.push_back(music.string());
    options.push_back(output(name).string());
    const CommandResult result = runCapture(options);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so fit
    // only void functions. After a failure the path is still returned and the caller goes on.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return output(name);
  }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
};

/// The frames the core draws for `music` at `fps` frames per second: frame n analyses the
/// 2048 stereo frames centred on sample round(n * 44100 / fps), the sound heard when the
/// frame appears; silence before the start and the music repeating after its end.
std::vector<std::uint32_t> renderWithTheCore(const fs::path& music, int frames, double fps, bool painMode,
                                             std::vector<FrameState>* states = nullptr, float loudness = 1.0f) {
  // The largest possible limit asks for the track in one piece. This is the plain reference
  // against which the program's own way of reading the music is held.
  std::vector<float> samples = decodeMusic(music.string(), std::numeric_limits<std::int32_t>::max());
  // Gain is applied to the samples before any analysis, which is what a capture with --gain is
  // compared with. The default of 1.0 leaves each sample as it is.
  for (float& sample : samples) sample *= loudness;
  // Samples are interleaved left and right, so two make one sound frame. Positions are taken
  // modulo this count below, so the music must decode to at least one frame.
  const auto musicFrames = static_cast<std::int64_t>(samples.size() / 2);
  // On the heap, as it holds an entry for each of the 786,432 pixels. Outside picture mode nothing
  // is decoded into it, yet the effect is still handed its address.
  auto picture = std::make_unique<PictureBuffer>();
  if (painMode) {
    const auto file = embeddedPicture();
    decodePicture(*openMemoryStream(file.data(), static_cast<std::int32_t>(file.size())), kWidth, kHeight,
                  picture->data());
  }
  SpectrumBuffer spectrum{};
  NoiseEffect effect;
  // The effect gets the addresses of the spectrum and the picture once, here. render() takes only
  // the target pixels, so new sound reaches it through this same spectrum buffer, which therefore
  // has to stay in place for as long as the effect draws.
  effect.init(kWidth, kHeight, painMode, spectrum.data(), picture->data());
  FrequencyAnalyzer analyzer;
  std::array<float, 2 * kFftSize> stereo;
  std::array<float, kFftSize> mono;

  std::vector<std::uint32_t> pixels(kFramePixels * static_cast<std::size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    // At 12 fps frame 1 is centred on 44100 / 12 = 3675. With kFftSize at 2048 its window runs
    // from 2651 to 4698. Frame 0 is centred on 0, so the first half of its window is the silence
    // before the start.
    const auto heard = static_cast<std::int64_t>(std::llround(n * 44100.0 / fps));
    for (std::size_t i = 0; i < kFftSize; ++i) {
      // The sizes are cast to signed before the arithmetic. In unsigned arithmetic the positions
      // before the start would wrap to huge values, and the test for at < 0 could not find them.
      const std::int64_t at = heard - static_cast<std::int64_t>(kFftSize / 2) + static_cast<std::int64_t>(i);
      // A negative position gets index 0 merely to keep the index valid; the two lines below then
      // write silence instead of that sample. Past the end the remainder wraps: with 66,150 frames
      // of music, position 66,160 reads frame 10.
      const std::size_t source = at < 0 ? 0 : static_cast<std::size_t>(at % musicFrames);
      stereo[2 * i] = at < 0 ? 0.0f : samples[2 * source];
      stereo[2 * i + 1] = at < 0 ? 0.0f : samples[2 * source + 1];
    }
    FrequencyAnalyzer::mixToMono(stereo, mono);
    // Must come before render(): it fills the spectrum buffer the effect was given at init. In the
    // other order each frame would show the sound of the one before it.
    analyzer.analyze(mono, spectrum);
    effect.render(pixels.data() + kFramePixels * static_cast<std::size_t>(n));
    // Read after render(), so the state belongs to the frame just drawn. Callers use the list to
    // check that their music reached the states they mean to test.
    if (states != nullptr) states->push_back(effect.plan().state);
  }
  return pixels;
}

/// Index of the first pixel where two frame sequences differ, as text for a failure message.
std::string firstDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  // The form with both ends stops at the shorter sequence, so vectors of different lengths can be
  // compared without reading past either.
  const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // Both iterators at their ends means equal length and content. If one sequence is just the
  // beginning of the other, the place reported is where the shorter one stops.
  if (left == a.end() && right == b.end()) return "none";
  // Index 786,437, for example, becomes frame 1, pixel 5. Pixels count row by row, so dividing
  // that number by 1024 gives the row.
  const auto index = static_cast<std::size_t>(left - a.begin());
  return "frame " + std::to_string(index / kFramePixels) + ", pixel " + std::to_string(index % kFramePixels);
}

// One set of options and what the finished file must then contain. The name becomes part of the
// GoogleTest name as well as the file name, so it must be unique and made of letters, digits or
// underscores.
struct StreamCase {
  const char* name;
  std::vector<std::string> options;
  const char* video;
  const char* pixelFormat;
  const char* sound;
  const char* rate;
  std::int64_t frames;
  // The length of the frames written, not the --seconds asked for: 30 frames at 30000/1001 last
  // 1.001 s although one second was requested.
  double seconds;
  bool exactSound;  //!< false for AAC, whose priming and padding blur the sample count
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StreamCase. Without it, a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const StreamCase& value, std::ostream* out) { *out << value.name; }

class CapturedStreams : public CaptureTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(CapturedStreams, HaveTheFrameCountRateSizeAndASoundStreamOfTheSameLength) {
  const StreamCase& expected = GetParam();
  // The cases share the ending .out, which names no container. The expected codecs therefore have
  // to follow from the options alone.
  const fs::path file = capture(mixedMusic(), std::string(expected.name) + ".out", expected.options);
  ASSERT_TRUE(fs::exists(file));
  auto video = probeStream(file, "v", "codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames");
  EXPECT_EQ(video["codec_name"], expected.video);
  EXPECT_EQ(video["pix_fmt"], expected.pixelFormat);
  EXPECT_EQ(video["width"], "1024");
  EXPECT_EQ(video["height"], "768");
  EXPECT_EQ(video["r_frame_rate"], expected.rate);
  EXPECT_EQ(video["nb_read_frames"], std::to_string(expected.frames));
  // The tolerance is shorter than one frame at either rate, 0.083 s at 12 fps and 0.0334 s at
  // 30000/1001, so a duration that is a whole frame off fails.
  EXPECT_NEAR(std::stod(video["duration"]), expected.seconds, 0.03);
  auto sound = probeStream(file, "a", "codec_name,sample_rate,channels");
  EXPECT_EQ(sound["codec_name"], expected.sound);
  EXPECT_EQ(sound["sample_rate"], "44100");
  EXPECT_EQ(sound["channels"], "2");

  const std::int64_t soundFrames = decodedSoundFrames(file);
  const auto soundExpected = static_cast<std::int64_t>(std::llround(expected.seconds * 44100.0));
  if (expected.exactSound) {
    EXPECT_EQ(soundFrames, soundExpected);
  } else {
    // 0.03 s is 1,323 sound frames, a little more than one AAC frame of 1,024 samples.
    EXPECT_NEAR(static_cast<double>(soundFrames), static_cast<double>(soundExpected), 0.03 * 44100.0);
  }
}

// 1.0 s at 30000/1001 is 30 frames, 1.001 s, 44,144 sound frames (44144.1 rounded).
INSTANTIATE_TEST_SUITE_P(
    Cases, CapturedStreams,
    testing::Values(StreamCase{"LosslessWholeRate", {"--lossless", "--seconds", "2", "--fps", "12"}, "ffv1", "bgr0",
                               "flac", "12/1", 24, 2.0, true},
                    StreamCase{"LosslessFractionalRate", {"--lossless", "--seconds=1", "--fps=30000/1001"}, "ffv1",
                               "bgr0", "flac", "30000/1001", 30, 30.0 * 1001.0 / 30000.0, true},
                    StreamCase{"DefaultPlaysInCommonPlayers", {"--seconds", "2", "--fps", "12"}, "h264", "yuv420p",
                               "aac", "12/1", 24, 2.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Shared by three suites that read the flag differently: LosslessFrames turns picture mode on with
// it, while RepeatedCapture and CapturedOnOtherProcessors use it to choose the lossless format.
struct ModeCase {
  const char* name;
  bool painMode;
};

void PrintTo(const ModeCase& value, std::ostream* out) { *out << value.name; }

class LosslessFrames : public CaptureTest, public testing::WithParamInterface<ModeCase> {};

// The program's whole path, from decoding through drawing and encoding, is held against
// renderWithTheCore, which does the same analysis and drawing directly. As the format is lossless,
// a single differing pixel is an error in that path and not a coding loss.
TEST_P(LosslessFrames, AreBitExactToTheFramesTheCoreRendersFromTheSameSamples) {
  constexpr int kFrames = 30;  // 2.5 s at 12 fps: the 1.5 s music loops
  std::vector<std::string> options = {"--lossless", "--seconds", "2.5", "--fps", "12"};
  if (GetParam().painMode) options.push_back("--pain");
  const fs::path video = capture(mixedMusic(), std::string(GetParam().name) + ".mkv", options);

  std::vector<FrameState> states;
  const std::vector<std::uint32_t> expected = renderWithTheCore(mixedMusic(), kFrames, 12.0, GetParam().painMode, &states);
  // The fixture must reach every state, or the comparison proves little.
  for (FrameState state : {FrameState::LOUD, FrameState::SOFT, FrameState::SILENT}) {
    EXPECT_NE(std::count(states.begin(), states.end(), state), 0) << static_cast<int>(state);
  }
  const std::vector<std::uint32_t> decoded = decodeFrames(video);
  // Checked apart from the content, so that a missing or surplus frame is reported as a count and
  // not as a difference somewhere in the pixels.
  ASSERT_EQ(decoded.size(), expected.size());
  // Compared inside EXPECT_TRUE so that the message names the frame and pixel. EXPECT_EQ would
  // print the first few values of two vectors of over 23 million pixels.
  EXPECT_TRUE(decoded == expected) << "first difference: " << firstDifference(decoded, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LosslessFrames,
                         testing::Values(ModeCase{"NormalMode", false}, ModeCase{"PictureMode", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// frames has to equal seconds times fps, as in 8 s at 2 fps for 16 frames. The test takes it for
// the expected pictures as well as the expected length of the sound.
struct StreamingCase {
  const char* name;
  std::vector<Passage> music;
  const char* seconds;  //!< of the capture
  int fps;
  int frames;
};

void PrintTo(const StreamingCase& value, std::ostream* out) { *out << value.name; }

class DecodedAsItGoes : public CaptureTest, public testing::WithParamInterface<StreamingCase> {};

/// The sound a lossless capture must carry: the music looped, as FLAC's 16 bits keep it.
std::vector<float> expectedSound(const std::vector<float>& music, std::size_t samples) {
  std::vector<float> sound(samples);
  // The index wraps over single samples, not pairs. The music holds whole left and right pairs, so
  // its size is even and the channels do not swap at the loop.
  for (std::size_t i = 0; i < samples; ++i) {
    const float value = music[i % music.size()];
    // Full scale needs the clamp: 1.0 * 32768 rounds to 32768, one more than 16 bits hold, and
    // becomes 32767 / 32768. A value of 0.5 gives 16384 and comes back unchanged. The bounds are
    // long to match the result of std::lrintf, since std::clamp wants one type.
    sound[i] = static_cast<float>(std::clamp(std::lrintf(value * 32768.0f), -32768L, 32767L)) / 32768.0f;
  }
  return sound;
}

// The low frame rates allow many seconds of music with few pictures to draw and compare.
// LoopedTrack has about 3.5 s of music in an 8 s capture, so it crosses the loop point twice;
// LongTrack is about as long as its capture. Pictures and sound are checked separately, as the
// analysis windows cover just part of the samples.
TEST_P(DecodedAsItGoes, GivesTheFramesAndSoundOfTheWholeTrackDecodedAtOnce) {
  const StreamingCase& streaming = GetParam();
  const fs::path music = fixture(std::string(streaming.name) + ".mp3", streaming.music);
  const fs::path video = capture(music, std::string(streaming.name) + ".mkv",
                                 {"--lossless", "--seconds", streaming.seconds, "--fps", std::to_string(streaming.fps)});

  std::vector<FrameState> states;
  const std::vector<std::uint32_t> expected =
      renderWithTheCore(music, streaming.frames, streaming.fps, false, &states);
  EXPECT_NE(std::count(states.begin(), states.end(), FrameState::LOUD), 0) << "the comparison would prove little";
  const std::vector<std::uint32_t> decoded = decodeFrames(video);
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_TRUE(decoded == expected) << "first difference: " << firstDifference(decoded, expected);

  const std::vector<float> whole = decodeMusic(music.string(), std::numeric_limits<std::int32_t>::max());
  const std::vector<float> sound = decodeSound(video);
  // Samples of both channels: 2 * 16 * 44100 / 2 = 705,600 for LoopedTrack and 2 * 14 * 44100 =
  // 1,234,800 for LongTrack. Multiplying before dividing keeps the integer result exact.
  const std::size_t samples = 2 * static_cast<std::size_t>(streaming.frames) * 44100 / streaming.fps;
  ASSERT_EQ(sound.size(), samples);
  const std::vector<float> soundExpected = expectedSound(whole, samples);
  // This form takes no end for the second range, so it relies on the size check above. The
  // position counts both channels; half of it is the sound frame.
  const auto [left, right] = std::mismatch(sound.begin(), sound.end(), soundExpected.begin());
  EXPECT_TRUE(left == sound.end()) << "first difference at sample " << (left - sound.begin());
}

// Both tracks are longer than what is held at once: the first is decoded anew for each loop,
// the second is let go of as the capture moves on.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodedAsItGoes,
    testing::Values(StreamingCase{"LoopedTrack", {{kLoud.synth, 1.0}, {kSoft.synth, 1.5}, {"", 1.0}}, "8", 2, 16},
                    StreamingCase{"LongTrack", {{kLoud.synth, 5.0}, {kSoft.synth, 5.0}, {"", 4.0}}, "14", 1, 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, SoftMusicInPictureModeShowsThePictureAtQuarterBrightness) {
  const fs::path video = capture(softMusic(), "pain.mkv", {"--pain", "--lossless", "--seconds", "1", "--fps", "10"});
  const std::vector<std::uint32_t> frames = decodeFrames(video);
  ASSERT_EQ(frames.size(), 10 * kFramePixels);

  auto picture = std::make_unique<PictureBuffer>();
  const auto file = embeddedPicture();
  decodePicture(*openMemoryStream(file.data(), static_cast<std::int32_t>(file.size())), kWidth, kHeight,
                picture->data());
  // 128 >> 2 is 32, so at least one pixel must be visibly grey. With a nearly black picture, a
  // frame left black could pass the comparison below.
  ASSERT_GE(*std::max_element(picture->begin(), picture->end()), 128u) << "a picture this dark shows little";

  // The last frame's window lies wholly inside the tone.
  const std::uint32_t* last = frames.data() + 9 * kFramePixels;
  // Frame 9 at 10 fps is centred on 39,690 and its window ends at 40,713, well before the 66,150
  // frames of the tone. Wrong pixels are counted, so a bad frame gives one failure and not
  // hundreds of thousands.
  std::size_t wrong = 0;
  // Each picture value is a grey level, divided by four and copied into red, green and blue: 200
  // >> 2 is 50, or 0x32, and the pixel must be 0x323232. The comparison yields 0 or 1, which is
  // added to the count.
  for (std::size_t i = 0; i < kFramePixels; ++i) wrong += last[i] != ((*picture)[i] >> 2) * 0x010101u;
  EXPECT_EQ(wrong, 0u);
}

class RepeatedCapture : public CaptureTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RepeatedCapture, GivesIdenticalFrames) {
  std::vector<std::string> options = {"--seconds", "1.5", "--fps", "10"};
  const std::string extension = GetParam().painMode ? ".mkv" : ".mp4";
  if (GetParam().painMode) options.push_back("--lossless");  // here the flag picks the lossless format
  // The two runs write to different names, so the second cannot be mistaken for what the first
  // left behind. The pictures are compared after decoding, which also works for the lossy format
  // because equal input should give equal loss.
  const std::vector<std::uint32_t> first = decodeFrames(capture(mixedMusic(), "first" + extension, options));
  const std::vector<std::uint32_t> second = decodeFrames(capture(mixedMusic(), "second" + extension, options));
  ASSERT_EQ(first.size(), 15 * kFramePixels);
  EXPECT_TRUE(first == second) << "first difference: " << firstDifference(first, second);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatedCapture,
                         testing::Values(ModeCase{"H264", false}, ModeCase{"Lossless", true}),
                         [](const auto& info) { return std::string(info.param.name); });

/// taskset's lists for the first processor this test may use, and for up to four of them.
std::pair<std::string, std::string> fewAndMoreProcessors() {
  // Returns two lists, such as "2" and "2,3,5" when processors 2, 3 and 5 are allowed. Two empty
  // strings mean that no comparison is possible, and the caller skips the test.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
  std::string more;
  int counted = 0;
  // Goes by the allowed set and not by 0 to 3, because a container or batch system may grant other
  // processor numbers, and taskset cannot start a command on processors that are not available.
  for (int cpu = 0; cpu < CPU_SETSIZE && counted < 4; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    // The counter is raised after the test, so the first number gets no comma in front and the
    // later ones do.
    if (counted++ > 0) more += ',';
    more += std::to_string(cpu);
  }
  // With one processor both runs would be the same, and the test would pass without having
  // compared anything.
  if (counted < 2) return {};
  return {more.substr(0, more.find(',')), more};
}

class CapturedOnOtherProcessors : public CaptureTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(CapturedOnOtherProcessors, WritesTheSameBytes) {
  // The encoders count the processors they may run on, as they would on another machine.
  const auto [few, more] = fewAndMoreProcessors();
  if (few.empty()) GTEST_SKIP() << "this test may run on one processor only";
  std::vector<std::string> options = {"--seconds", "1.5", "--fps", "10"};
  const std::string extension = GetParam().painMode ? ".mkv" : ".mp4";
  if (GetParam().painMode) options.push_back("--lossless");
  options.push_back(mixedMusic().string());
  const auto on = [&](const std::string& processors) {
    std::vector<std::string> arguments = options;
    // The processor list is part of the name, as in on-0,1,2,3.mp4, which keeps the two outputs
    // apart.
    const fs::path file = output("on-" + processors + extension);
    arguments.push_back(file.string());
    // taskset sets the affinity and then starts the capture, which inherits it. That needs the
    // command as text for the shell, hence captureCommand and runCommand where other tests call
    // runCapture.
    const CommandResult result = runCommand("taskset -c " + processors + " " + captureCommand(arguments));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return readFile(file);
  };
  const std::string onFew = on(few);
  // Without this, two runs that both wrote nothing would count as equal.
  EXPECT_FALSE(onFew.empty());
  EXPECT_TRUE(onFew == on(more)) << "processors " << few << " and " << more << " wrote different bytes";
}

INSTANTIATE_TEST_SUITE_P(Cases, CapturedOnOtherProcessors,
                         testing::Values(ModeCase{"H264", false}, ModeCase{"Lossless", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GainCase {
  const char* name;
  std::vector<std::string> first;   //!< options of one capture
  std::vector<std::string> second;  //!< of the other, which must write the same bytes
};

void PrintTo(const GainCase& value, std::ostream* out) { *out << value.name; }

class GainedCapture : public CaptureTest, public testing::WithParamInterface<GainCase> {};

TEST_P(GainedCapture, WritesTheSameBytes) {
  const std::vector<std::string> base = {"--lossless", "--seconds", "1.5", "--fps", "10"};
  // Runs one capture and returns the bytes of its file. The case's name goes in front of the file
  // name, so the cases do not overwrite each other's output in the shared directory.
  auto with = [&](std::vector<std::string> options, const std::string& name) {
    options.insert(options.begin(), base.begin(), base.end());
    return readFile(capture(mixedMusic(), std::string(GetParam().name) + name, options));
  };
  const std::string first = with(GetParam().first, "-first.mkv");
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == with(GetParam().second, "-second.mkv"));
}

// The second case also gives the option in both spellings, with the value as its own argument and
// joined by an equals sign, so the two must be read alike.
INSTANTIATE_TEST_SUITE_P(Cases, GainedCapture,
                         testing::Values(GainCase{"GainOfOneIsNoGain", {"--gain", "1"}, {}},
                                         GainCase{"AutomaticGainTwice", {"--gain", "auto"}, {"--gain=auto"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, FixedGainShowsTheMusicAsIfItWereThatMuchLouder) {
  // Noise too quiet for the loud threshold, until it is made 8 times louder. A power of two
  // scales every step of the analysis exactly, so the frames must be bit-equal.
  constexpr int kFrames = 10;
  const fs::path quiet = fixture("quiet.mp3", {{"whitenoise vol 0.02", 1.0}});
  std::vector<FrameState> plainStates;
  // Only the states are wanted here; the pixels are dropped. They show that this noise gives no
  // loud frame by itself, so loud frames further down must come from the gain.
  renderWithTheCore(quiet, kFrames, 10.0, false, &plainStates);
  ASSERT_EQ(std::count(plainStates.begin(), plainStates.end(), FrameState::LOUD), 0) << "the fixture is loud already";

  const fs::path video = capture(quiet, "gained.mkv", {"--lossless", "--seconds", "1", "--fps", "10", "--gain", "8"});
  std::vector<FrameState> states;
  const std::vector<std::uint32_t> expected = renderWithTheCore(quiet, kFrames, 10.0, false, &states, 8.0f);
  // Half and not all: the window of frame 0, for one, is half silence before the start. Five loud
  // frames of ten are enough to make the comparison meaningful.
  EXPECT_GE(std::count(states.begin(), states.end(), FrameState::LOUD), kFrames / 2) << "the gain made little loud";
  const std::vector<std::uint32_t> decoded = decodeFrames(video);
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_TRUE(decoded == expected) << "first difference: " << firstDifference(decoded, expected);
}

// On x264's scale 0 is the best quality and 51 the worst. The factor of four asks for a clear
// difference in size, which small variations in the output could not produce. The second half
// compares whole files, with the option left out and with 23 given.
TEST_F(CaptureTest, QualityTradesSizeForDetailAndDefaultsToTwentyThree) {
  const std::vector<std::string> shortCapture = {"--seconds", "1", "--fps", "10"};
  auto with = [&](std::vector<std::string> options, const std::string& name) {
    options.insert(options.end(), shortCapture.begin(), shortCapture.end());
    return capture(mixedMusic(), name, options);
  };
  const auto best = fs::file_size(with({"--crf", "0"}, "crf0.mp4"));
  const auto smallest = fs::file_size(with({"--crf", "51"}, "crf51.mp4"));
  EXPECT_GT(best, 4 * smallest) << "the quality asked for does not reach the encoder";
  std::ifstream byDefault(with({}, "default.mp4"), std::ios::binary);
  std::ifstream asked(with({"--crf", "23"}, "crf23.mp4"), std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(byDefault), {}) ==
              std::string(std::istreambuf_iterator<char>(asked), {}));
}

// music and output are joined to the scratch directory by the test, so a case can name a file that
// does not exist or a path that runs through another file.
struct FailureCase {
  const char* name;
  std::string music;   //!< file name in the scratch directory
  std::string output;  //!< path below the scratch directory
  int exitCode;
  const char* message;  //!< part of the message on standard error
};

void PrintTo(const FailureCase& value, std::ostream* out) { *out << value.name; }

class FailedCapture : public CaptureTest, public testing::WithParamInterface<FailureCase> {
 protected:
  // Searches subdirectories as well and stops at the first match. The extension is what follows
  // the last dot, so out.mkv.partial counts.
  static bool anyPartialFileUnder(const fs::path& directory) {
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
      if (entry.path().extension() == ".partial") return true;
    }
    return false;
  }
};

TEST_P(FailedCapture, SaysWhyExitsNonZeroAndLeavesNoOutput) {
  const FailureCase& failure = GetParam();
  softMusic();  // the cases that need music that decodes name it
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the capture starts.
  std::ofstream(output("noise.mp3")) << "this is a text file, not music\n";
  const fs::path music = output(failure.music);
  const fs::path target = output(failure.output);
  // On POSIX a path converts to std::string without any change of encoding, so the newline and the
  // 0xFF byte in the case names reach the program as they are.
  const CommandResult result = runCapture({"--lossless", "--seconds", "1", "--fps", "10", music, target});
  EXPECT_EQ(result.exitCode, failure.exitCode);
  EXPECT_NE(result.errors.find(failure.message), std::string::npos) << result.errors;
  EXPECT_TRUE(result.errors.starts_with("morvek-capture: ")) << result.errors;
  // Rules out progress lines beside the message, and a newline from a file name getting through:
  // the name with a newline has to appear in its escaped form.
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << "one line: " << result.errors;
  // For a target below a regular file, std::filesystem::exists answers false and does not throw,
  // so OutputBelowAFile needs no handling of its own.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(anyPartialFileUnder(scratch_->path()));
}

// The awkward names are expected in shell quoting, with the special byte in a $'...' piece: a
// newline as \n and byte 0xFF as octal \377. In "x\xffy" the escape ends before the y, which is no
// hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCapture,
    // A missing file is said in the show's words.
    testing::Values(FailureCase{"MissingInput", "absent.mp3", "out.mkv", 1, "/absent.mp3: absent.mp3 is not in /"},
                    FailureCase{"MissingInputWithANewlineInItsName", "no\nsuch.mp3", "out.mkv", 1,
                                "/no'$'\\n''such.mp3': 'no'$'\\n''such.mp3' is not in /"},
                    FailureCase{"OutputNameWithAByteThatIsNotUtf8", "soft.mp3", "absent/x\xffy.mkv", 1,
                                "/absent/x'$'\\377''y.mkv': "},
                    FailureCase{"UndecodableInput", "noise.mp3", "out.mkv", 1, "cannot decode "},
                    FailureCase{"OutputInAMissingDirectory", "soft.mp3", "absent/out.mkv", 1,
                                "cannot write " /* the path follows */},
                    FailureCase{"OutputBelowAFile", "soft.mp3", "soft.mp3/out.mkv", 1, "cannot write "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, OutputThatIsTheMusicIsRefusedAndTheMusicKept) {
  const fs::path music = output("kept.mp3");
  // Works on a copy, so that a capture which did overwrite its music would not spoil soft.mp3 for
  // the other tests of the suite.
  fs::copy_file(softMusic(), music);
  const auto size = fs::file_size(music);
  const CommandResult result = runCapture({"--seconds", "1", music, music});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("is the music file"), std::string::npos) << result.errors;
  EXPECT_EQ(fs::file_size(music), size);
}

// A wrong option ends with 2, whereas a capture that could not be made ends with 1, so scripts can
// tell the two apart.
TEST_F(CaptureTest, BadOptionExitsWithTwoAndPointsToHelp) {
  const CommandResult result = runCapture({"--fps", "0", softMusic(), output("bad.mp4")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.errors.find("--fps: '0'"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("--help"), std::string::npos) << result.errors;
  EXPECT_FALSE(fs::exists(output("bad.mp4")));
}

TEST_F(CaptureTest, HelpAndVersionGoToStandardOutput) {
  const CommandResult help = runCapture({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: morvek-capture [options] MUSIC.mp3 OUTPUT.mp4\n")) << help.output;
  const CommandResult version = runCapture({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.output.starts_with("morvek-capture ")) << version.output;
}

TEST_F(CaptureTest, LogOfProgressEndsWithTheSummary) {
  const CommandResult result = runCapture({"--lossless", "--seconds", "1", "--fps", "10", softMusic(), output("log.mkv")});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  // One second at 10 fps is 10 frames. Progress and summary are both looked for on standard error,
  // the stream that also carries the failure messages.
  EXPECT_NE(result.errors.find("morvek-capture: 10/10 frames (100%)"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("morvek-capture: wrote " + output("log.mkv").string() + ": 10 frames, 1.0 s of show"),
            std::string::npos)
      << result.errors;
}

}  // namespace
}  // namespace morvek
