#include "TrackerModule.h"

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

namespace morvek::e2e {

namespace {

constexpr int kSampleSlots = 31;
constexpr int kRows = 64;
constexpr int kChannels = 4;
constexpr int kOrderSlots = 128;
constexpr int kNoRepeatRestart = 127;

void putByte(std::string& out, int value) { out.push_back(static_cast<char>(value & 0xFF)); }

/// Big-endian, as the Amiga wrote it.
void putWord(std::string& out, int value) {
  putByte(out, value >> 8);
  putByte(out, value);
}

void putText(std::string& out, const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, '\0');
  out += field;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void writeProTrackerModule(const std::filesystem::path& path, const ModuleSample& sample) {
  const std::size_t samples = sample.data.size();
  if (samples == 0 || samples % 2 != 0 || samples > 2 * 0xFFFF) throw std::invalid_argument("bad sample length");
  const int words = static_cast<int>(samples / 2);  // lengths are counted in 16-bit words

  std::string out;
  putText(out, "morvek test", 20);
  for (int slot = 0; slot < kSampleSlots; ++slot) {
    putText(out, slot == 0 ? "tone" : "", 22);
    putWord(out, slot == 0 ? words : 0);
    putByte(out, 0);  // finetune
    putByte(out, slot == 0 ? sample.volume : 0);
    putWord(out, 0);                       // loop start
    putWord(out, slot == 0 ? words : 1);   // loop length; 1 means no loop
  }
  putByte(out, 1);  // song length: one position
  putByte(out, kNoRepeatRestart);
  for (int order = 0; order < kOrderSlots; ++order) putByte(out, 0);  // every position plays pattern 0
  out += "M.K.";

  constexpr int kFirstSample = 1;
  for (int row = 0; row < kRows; ++row) {
    for (int channel = 0; channel < kChannels; ++channel) {
      if (row == 0 && channel < sample.channels) {
        // Sample number's high nibble, period; sample number's low nibble, no effect.
        putByte(out, (kFirstSample & 0xF0) | (kModulePeriodC3 >> 8));
        putByte(out, kModulePeriodC3);
        putByte(out, (kFirstSample & 0x0F) << 4);
        putByte(out, 0);
      } else {
        putWord(out, 0);
        putWord(out, 0);
      }
    }
  }
  out.append(reinterpret_cast<const char*>(sample.data.data()), samples);

  writeBytes(path, out);
}

namespace {

/// Little-endian, as the PC wrote it.
void putLittleWord(std::string& out, int value) {
  putByte(out, value);
  putByte(out, value >> 8);
}

void putLittleLong(std::string& out, std::uint32_t value) {
  putLittleWord(out, static_cast<int>(value & 0xFFFF));
  putLittleWord(out, static_cast<int>(value >> 16));
}

constexpr int kXmHeaderSize = 276;      //!< from the header-size field to the end of the order table
constexpr int kXmOrderSlots = 256;
constexpr int kXmNoteC5 = 61;           //!< notes count from 1, C-0
constexpr int kXmInstrumentSize = 263;  //!< what FastTracker 2 writes, its reserved bytes included
constexpr int kXmSampleHeaderSize = 40;
constexpr int kXmEmptyCell = 0x80;      //!< a packed cell with none of its five fields
constexpr int kXmForwardLoop = 1;
constexpr int kXmCentre = 128;

}  // namespace

void writeExtendedModule(const std::filesystem::path& path, const ModuleSample& sample) {
  const std::size_t samples = sample.data.size();
  if (samples == 0 || samples > 0xFFFFFF) throw std::invalid_argument("bad sample length");

  std::string out = "Extended Module: ";
  putText(out, "morvek test", 20);
  putByte(out, 0x1A);
  putText(out, "morvek tests", 20);
  putLittleWord(out, 0x0104);  // format version
  putLittleLong(out, kXmHeaderSize);
  putLittleWord(out, 1);         // song length
  putLittleWord(out, 0);         // restart position
  putLittleWord(out, kChannels);
  putLittleWord(out, 1);         // patterns
  putLittleWord(out, 1);         // instruments
  putLittleWord(out, 1);         // linear frequencies
  putLittleWord(out, 6);         // ticks per row
  putLittleWord(out, 125);       // beats per minute
  for (int order = 0; order < kXmOrderSlots; ++order) putByte(out, 0);

  std::string cells;
  for (int row = 0; row < kRows; ++row) {
    for (int channel = 0; channel < kChannels; ++channel) {
      if (row == 0 && channel < sample.channels) {
        putByte(cells, kXmNoteC5);
        putByte(cells, 1);  // instrument
        putByte(cells, 0);  // volume column: the sample's own
        putByte(cells, 0);  // no effect
        putByte(cells, 0);
      } else {
        putByte(cells, kXmEmptyCell);
      }
    }
  }
  putLittleLong(out, 9);  // pattern header length
  putByte(out, 0);        // packing type
  putLittleWord(out, kRows);
  putLittleWord(out, static_cast<int>(cells.size()));
  out += cells;

  const std::size_t instrumentStart = out.size();
  putLittleLong(out, kXmInstrumentSize);
  putText(out, "tone", 22);
  putByte(out, 0);         // instrument type
  putLittleWord(out, 1);   // samples
  putLittleLong(out, kXmSampleHeaderSize);
  out.append(96, '\0');    // every note plays sample 0
  out.append(2 * 48, '\0'); // no volume or panning envelope points
  out.append(8, '\0');     // their counts, sustain and loop points
  putByte(out, 0);         // volume envelope off: the volume stays
  putByte(out, 0);         // panning envelope off
  out.append(4, '\0');     // no vibrato
  putLittleWord(out, 0);   // no fade-out
  out.resize(instrumentStart + kXmInstrumentSize, '\0');

  putLittleLong(out, static_cast<std::uint32_t>(samples));
  putLittleLong(out, 0);  // loop start
  putLittleLong(out, static_cast<std::uint32_t>(samples));
  putByte(out, sample.volume);
  putByte(out, 0);  // finetune
  putByte(out, kXmForwardLoop);
  putByte(out, kXmCentre);
  putByte(out, 0);  // relative note
  putByte(out, 0);  // reserved
  putText(out, "tone", 22);
  // Stored as the differences between neighbours.
  std::int8_t previous = 0;
  for (const std::int8_t value : sample.data) {
    putByte(out, static_cast<std::uint8_t>(value - previous));
    previous = value;
  }

  writeBytes(path, out);
}

namespace {

constexpr std::size_t kParagraph = 16;  //!< S3M's parts start on 16-byte boundaries, named by their number
constexpr int kS3mC2Speed = 8363;
constexpr int kS3mNoteC5 = 0x50;        //!< octave in the high nibble, semitone in the low one
constexpr int kS3mSampleKind = 1;
constexpr int kS3mLooped = 1;
constexpr int kS3mUnsignedSamples = 2;
constexpr int kS3mNoteAndInstrument = 0x20;
constexpr int kS3mFirstLeftChannel = 0;  //!< the first of the left channels, L1
constexpr int kS3mChannelOff = 0xFF;
constexpr int kS3mChannelSlots = 32;

void padToParagraph(std::string& out) { out.resize((out.size() + kParagraph - 1) / kParagraph * kParagraph, '\0'); }

int paragraphOf(std::size_t offset) { return static_cast<int>(offset / kParagraph); }

}  // namespace

void writeScreamTrackerModule(const std::filesystem::path& path, const ModuleSample& sample) {
  const std::size_t samples = sample.data.size();
  if (samples == 0 || samples > 0xFFFF) throw std::invalid_argument("bad sample length");

  std::string out;
  putText(out, "morvek test", 28);
  putByte(out, 0x1A);
  putByte(out, 16);  // a module
  putLittleWord(out, 0);
  putLittleWord(out, 2);  // orders: the pattern, then the end of the song
  putLittleWord(out, 1);  // instruments
  putLittleWord(out, 1);  // patterns
  putLittleWord(out, 0);  // flags
  putLittleWord(out, 0x1320);  // made with Scream Tracker 3.20
  putLittleWord(out, kS3mUnsignedSamples);
  out += "SCRM";
  putByte(out, 64);   // global volume
  putByte(out, 6);    // ticks per row
  putByte(out, 125);  // beats per minute
  putByte(out, 0x80 | 48);  // stereo, master volume
  putByte(out, 0);
  putByte(out, 0);    // no default panning
  out.append(8, '\0');
  putLittleWord(out, 0);
  for (int channel = 0; channel < kS3mChannelSlots; ++channel) {
    putByte(out, channel < kChannels ? kS3mFirstLeftChannel + channel : kS3mChannelOff);
  }
  putByte(out, 0);     // order 0: pattern 0
  putByte(out, 0xFF);  // the end of the song, which starts it again
  const std::size_t instrumentPointer = out.size();
  putLittleWord(out, 0);
  const std::size_t patternPointer = out.size();
  putLittleWord(out, 0);

  padToParagraph(out);
  const std::size_t instrumentStart = out.size();
  out[instrumentPointer] = static_cast<char>(paragraphOf(instrumentStart) & 0xFF);
  out[instrumentPointer + 1] = static_cast<char>(paragraphOf(instrumentStart) >> 8);
  putByte(out, kS3mSampleKind);
  putText(out, "tone", 12);
  const std::size_t dataPointer = out.size();
  out.append(3, '\0');
  putLittleLong(out, static_cast<std::uint32_t>(samples));
  putLittleLong(out, 0);  // loop start
  putLittleLong(out, static_cast<std::uint32_t>(samples));
  putByte(out, sample.volume);
  putByte(out, 0);
  putByte(out, 0);  // not packed
  putByte(out, kS3mLooped);
  putLittleLong(out, kS3mC2Speed);
  out.append(12, '\0');
  putText(out, "tone", 28);
  out += "SCRS";

  padToParagraph(out);
  const std::size_t patternStart = out.size();
  out[patternPointer] = static_cast<char>(paragraphOf(patternStart) & 0xFF);
  out[patternPointer + 1] = static_cast<char>(paragraphOf(patternStart) >> 8);
  std::string rows;
  for (int row = 0; row < kRows; ++row) {
    if (row == 0) {
      for (int channel = 0; channel < sample.channels; ++channel) {
        putByte(rows, kS3mNoteAndInstrument | channel);
        putByte(rows, kS3mNoteC5);
        putByte(rows, 1);
      }
    }
    putByte(rows, 0);  // the end of the row
  }
  putLittleWord(out, static_cast<int>(rows.size() + 2));  // the length counts itself
  out += rows;

  padToParagraph(out);
  const int dataParagraph = paragraphOf(out.size());
  out[dataPointer] = static_cast<char>(dataParagraph >> 16);
  out[dataPointer + 1] = static_cast<char>(dataParagraph & 0xFF);
  out[dataPointer + 2] = static_cast<char>((dataParagraph >> 8) & 0xFF);
  for (const std::int8_t value : sample.data) putByte(out, static_cast<std::uint8_t>(value) ^ 0x80);

  writeBytes(path, out);
}

namespace {

constexpr int kItC5Speed = 2 * 8363;
constexpr int kItNoteC5 = 60;          //!< notes count from 0, C-0
constexpr int kItChannelSlots = 64;
constexpr int kItCentre = 32;
constexpr int kItFullChannelVolume = 64;
constexpr int kItStereo = 1;
constexpr int kItSampleHeld = 0x01;    //!< the header has sample data
constexpr int kItSampleLooped = 0x10;
constexpr int kItSignedSamples = 0x01;
constexpr int kItNoteAndSample = 0x03; //!< mask: a note and a sample number follow
constexpr int kItMaskFollows = 0x80;
constexpr int kItEndOfSong = 0xFF;

void putLittleLongAt(std::string& out, std::size_t at, std::size_t value) {
  for (int byte = 0; byte < 4; ++byte) out[at + byte] = static_cast<char>((value >> (8 * byte)) & 0xFF);
}

}  // namespace

void writeImpulseTrackerModule(const std::filesystem::path& path, const ModuleSample& sample) {
  const std::size_t samples = sample.data.size();
  if (samples == 0 || samples > 0xFFFFFF) throw std::invalid_argument("bad sample length");

  std::string out = "IMPM";
  putText(out, "morvek test", 26);
  putLittleWord(out, 0);       // pattern row highlight
  putLittleWord(out, 2);       // orders: the pattern, then the end of the song
  putLittleWord(out, 0);       // no instruments: samples play directly
  putLittleWord(out, 1);       // samples
  putLittleWord(out, 1);       // patterns
  putLittleWord(out, 0x0214);  // made with Impulse Tracker 2.14
  putLittleWord(out, 0x0200);  // readable by 2.00
  putLittleWord(out, kItStereo);
  putLittleWord(out, 0);
  putByte(out, 128);           // global volume
  putByte(out, 48);            // mixing volume
  putByte(out, 6);             // ticks per row
  putByte(out, 125);           // beats per minute
  putByte(out, 128);           // stereo separation
  putByte(out, 0);
  putLittleWord(out, 0);       // no message
  putLittleLong(out, 0);
  putLittleLong(out, 0);
  out.append(kItChannelSlots, static_cast<char>(kItCentre));
  out.append(kItChannelSlots, static_cast<char>(kItFullChannelVolume));
  putByte(out, 0);
  putByte(out, kItEndOfSong);
  const std::size_t samplePointer = out.size();
  putLittleLong(out, 0);
  const std::size_t patternPointer = out.size();
  putLittleLong(out, 0);

  putLittleLongAt(out, samplePointer, out.size());
  out += "IMPS";
  putText(out, "tone", 12);
  putByte(out, 0);
  putByte(out, 64);  // the sample's global volume
  putByte(out, kItSampleHeld | kItSampleLooped);
  putByte(out, sample.volume);
  putText(out, "tone", 26);
  putByte(out, kItSignedSamples);
  putByte(out, kItCentre);
  putLittleLong(out, static_cast<std::uint32_t>(samples));
  putLittleLong(out, 0);  // loop start
  putLittleLong(out, static_cast<std::uint32_t>(samples));
  putLittleLong(out, kItC5Speed);
  putLittleLong(out, 0);  // no sustain loop
  putLittleLong(out, 0);
  const std::size_t dataPointer = out.size();
  putLittleLong(out, 0);
  out.append(4, '\0');    // no vibrato

  putLittleLongAt(out, patternPointer, out.size());
  std::string rows;
  for (int row = 0; row < kRows; ++row) {
    if (row == 0) {
      for (int channel = 0; channel < sample.channels; ++channel) {
        putByte(rows, (channel + 1) | kItMaskFollows);
        putByte(rows, kItNoteAndSample);
        putByte(rows, kItNoteC5);
        putByte(rows, 1);
      }
    }
    putByte(rows, 0);  // the end of the row
  }
  putLittleWord(out, static_cast<int>(rows.size()));
  putLittleWord(out, kRows);
  out.append(4, '\0');
  out += rows;

  putLittleLongAt(out, dataPointer, out.size());
  out.append(reinterpret_cast<const char*>(sample.data.data()), samples);

  writeBytes(path, out);
}

std::vector<std::int8_t> sineSample(int cycles, int length) {
  std::vector<std::int8_t> data(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double phase = 2.0 * std::numbers::pi * cycles * i / length;
    data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(std::lround(127.0 * std::sin(phase)));
  }
  return data;
}

std::vector<std::int8_t> noiseSample(int length) {
  std::mt19937 generator(1);
  std::uniform_int_distribution<int> value(-128, 127);
  std::vector<std::int8_t> data(static_cast<std::size_t>(length));
  for (std::int8_t& sample : data) sample = static_cast<std::int8_t>(value(generator));
  return data;
}

}  // namespace morvek::e2e
