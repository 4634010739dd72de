#include "capture/AlphaFormats.h"

#include <algorithm>
#include <cctype>

#include "effect/FrequencyBins.h"

namespace morvek {

namespace {

/// VP9 in constant quality (crf with no bit rate), with rows on eight threads over four tile
/// columns, fixed so that the bytes do not depend on the machine. The alpha plane is a second VP9
/// stream that libvpx encodes with the same settings. "realtime" at cpu-used 8: "good" at its
/// fastest (5) took seven times as long for 2 % fewer bytes on 1080p60 noise
/// (tools/measure-capture-alpha.sh).
constexpr EncoderSetting kVp9Settings[] = {
    {"b", "0"},          {"crf", "31"},         {"deadline", "realtime"}, {"cpu-used", "8"},
    {"row-mt", "1"},     {"tile-columns", "2"}, {"threads", "8"},     {"auto-alt-ref", "0"},
};
/// ProRes 4444 (profile 4) with its alpha in 16 bits, tagged as Apple's own encoder tags it, so
/// that Final Cut and Resolve take the file without a second look.
constexpr EncoderSetting kProResSettings[] = {
    {"profile", "4"}, {"alpha_bits", "16"}, {"vendor", "apl0"}, {"threads", "8"},
};
/// FFV1 version 3, sliced; its slices do not depend on the threads.
constexpr EncoderSetting kFfv1Settings[] = {{"level", "3"}, {"threads", "0"}};

constexpr AlphaFormat kAlphaFormats[] = {
    {".webm", false, "webm", "libvpx-vp9", "yuva420p", AlphaLayout::Yuva420, kVp9Settings, "libopus", "flt", 48000,
     192000},
    {".mov", false, "mov", "prores_ks", "yuva444p10le", AlphaLayout::Yuva444Ten, kProResSettings, "pcm_s16le", "s16",
     kSampleRate, 0},
    {".mkv", true, "matroska", "ffv1", "bgra", AlphaLayout::Bgra, kFfv1Settings, "flac", "s16", kSampleRate, 0},
};

bool endsWithAnyCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

std::span<const AlphaFormat> alphaFormats() { return kAlphaFormats; }

const AlphaFormat* alphaFormatFor(std::string_view outputPath, bool lossless) {
  for (const AlphaFormat& format : kAlphaFormats) {
    if (format.lossless == lossless && endsWithAnyCase(outputPath, format.extension)) return &format;
  }
  return nullptr;
}

}  // namespace morvek
