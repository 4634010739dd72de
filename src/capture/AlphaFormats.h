/// @file AlphaFormats.h
/// @brief The videos with an alpha channel that --alpha writes, one table entry each, told apart by the output's name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace morvek {

/// How the show's grey levels are laid into the encoder's picture: white everywhere, the grey
/// as the opacity (alphaOfGrey).
enum class AlphaLayout {
  Yuva420,     //!< 8-bit studio-range white, neutral chroma, alpha plane = grey
  Yuva444Ten,  //!< 10-bit studio-range white, neutral chroma, alpha = grey scaled to 0..1023
  Bgra,        //!< B, G, R = 255, A = grey: exact
};

/// One encoder setting, as FFmpeg's options name it.
struct EncoderSetting {
  std::string_view name;
  std::string_view value;
};

/// One alpha format. FFmpeg's names as text, so that the options can be checked without FFmpeg;
/// every setting that shapes the bytes is fixed here, the threads too.
struct AlphaFormat {
  std::string_view extension;  //!< of the output's name, any case
  bool lossless;               //!< the entry --lossless picks
  std::string_view container;  //!< FFmpeg's muxer
  std::string_view videoEncoder;
  std::string_view pixelFormat;
  AlphaLayout layout;
  std::span<const EncoderSetting> videoSettings;
  std::string_view soundEncoder;
  std::string_view soundFormat;  //!< FFmpeg's sample format
  int soundRate;                 //!< Hz; Opus takes 48000 only, the others the analysis rate
  std::int64_t soundBitRate;     //!< 0 for a lossless sound encoder
};

/// The formats, in the order the user is told of them.
std::span<const AlphaFormat> alphaFormats();

/// The entry for the output's name and --lossless, or null: refused with kAlphaFormatsLine.
const AlphaFormat* alphaFormatFor(std::string_view outputPath, bool lossless);

constexpr char kAlphaFormatsLine[] =
    "--alpha writes OUTPUT.webm (VP9 with Opus), OUTPUT.mov (ProRes 4444 with PCM) or, with --lossless, "
    "OUTPUT.mkv (FFV1 with FLAC)";

}  // namespace morvek
