/*
 * Writes and reads a part laid out as a magic line, the packets of each segment, a summary, and in
 * the last eight bytes the summary's offset. Because the summary comes last, segments are streamed
 * out as they are ready, without their number or sizes being known beforehand. PartWriter needs
 * its addSegment calls first and then finish; readPartSummary starts from the end of the file and
 * works back to the summary. Fingerprint is separate and keeps a running hash.
 */
#include "capture/PartFile.h"

#include <cstring>

#include "files/QuotedName.h"

namespace morvek {

namespace {

constexpr char kPartMagic[] = "morvek-capture part 1\n";
// Leaves out the terminating zero, so 22 bytes go into the file.
constexpr std::size_t kMagicSize = sizeof kPartMagic - 1;

// The order of these seven numbers must match readFormat, as nothing in the file labels them.
void writeFormat(RecordStream& file, const VideoFormat& format) {
  for (const std::int64_t value : {std::int64_t{format.width}, std::int64_t{format.height}, std::int64_t{format.fill},
                                   format.frameRate.numerator, format.frameRate.denominator,
                                   std::int64_t{format.lossless}, std::int64_t{format.crf}}) {
    file.writeNumber(value);
  }
}

VideoFormat readFormat(RecordStream& file) {
  VideoFormat format;
  format.width = static_cast<int>(file.readNumber());
  format.height = static_cast<int>(file.readNumber());
  format.fill = file.readNumber() != 0;
  format.frameRate.numerator = file.readNumber();
  format.frameRate.denominator = file.readNumber();
  format.lossless = file.readNumber() != 0;
  format.crf = static_cast<int>(file.readNumber());
  return format;
}

}  // namespace

// The hash runs on from call to call, so the same data added in another order gives another
// fingerprint. The product wraps at 64 bits, as FNV-1a expects.
void Fingerprint::add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
}

void Fingerprint::add(std::int64_t number) {
  unsigned char bytes[8];
  // A fixed byte order gives the same fingerprint on machines of either endianness.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(number) >> (8 * i));
  add(bytes, sizeof bytes);
}

void Fingerprint::add(const std::string& text) {
  // The length goes in first, so that "ab" then "c" differs from "a" then "bc".
  add(static_cast<std::int64_t>(text.size()));
  add(text.data(), text.size());
}

std::string Fingerprint::text() const {
  // Sixteen digits and the terminating zero; small hashes keep their leading zeros.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash_));
  return digits;
}

// The stream starts out null so that a failed fopen can be reported before file_ takes ownership.
// Messages show displayName, not the path really opened.
PartWriter::PartWriter(const std::string& path, const std::string& displayName)
    : file_(nullptr, "") {
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) throw CaptureError("cannot write " + quotedName(displayName) + ": " + std::strerror(errno));
  file_ = RecordStream(stream, quotedName(displayName));
  file_.writeBytes(kPartMagic, kMagicSize);
}

// Consumes the video: its packets are read from the file's current position, which must be at the
// first one, as SegmentPool leaves it. The offset is taken before anything is written, and the two
// counts tell a reader where sound ends and video begins.
void PartWriter::addSegment(std::int64_t index, const std::deque<Packet>& sound, EncodedSegment& video) {
  PartSummary::Segment segment{index, file_.position(), static_cast<std::int64_t>(sound.size()), video.packetCount};
  for (const Packet& packet : sound) file_.writePacket(*packet);
  const Packet packet(allocated(av_packet_alloc()));
  for (std::int64_t i = 0; i < video.packetCount; ++i) {
    video.packets.readPacket(*packet);
    file_.writePacket(*packet);
  }
  segments_.push_back(segment);
}

// The segment list comes from segments_; whatever summary.segments holds is ignored. The order of
// fields must match readPartSummary.
void PartWriter::finish(PartSummary summary) {
  const std::int64_t summaryAt = file_.position();
  file_.writeText(summary.fingerprint);
  file_.writeNumber(summary.part.index);
  file_.writeNumber(summary.part.count);
  writeFormat(file_, summary.format);
  file_.writeNumber(summary.segmentCount);
  file_.writeNumber(summary.chaptersInVideo);
  file_.writeNumber(static_cast<std::int64_t>(summary.chapters.size()));
  for (const Chapter& chapter : summary.chapters) {
    file_.writeNumber(chapter.start);
    file_.writeNumber(chapter.end);
    file_.writeText(chapter.title);
  }
  file_.writeNumber(summary.soundFrames);
  file_.writeNumber(static_cast<std::int64_t>(segments_.size()));
  for (const PartSummary::Segment& segment : segments_) {
    file_.writeNumber(segment.index);
    file_.writeNumber(segment.offset);
    file_.writeNumber(segment.soundPackets);
    file_.writeNumber(segment.videoPackets);
  }
  file_.writeNumber(summaryAt);
  // Brings a late write error out as an exception; the stream's closer ignores what fclose
  // returns.
  file_.flush();
}

PartSummary readPartSummary(RecordStream& file) {
  const auto notAPart = [&] { return CaptureError(file.name() + " is not a part of a morvek-capture"); };
  char magic[kMagicSize];
  const std::int64_t size = file.size();
  // The magic and the final offset alone take 22 + 8 = 30 bytes.
  if (size < static_cast<std::int64_t>(kMagicSize + 8)) throw notAPart();
  file.seek(0);
  file.readBytes(magic, kMagicSize);
  if (std::memcmp(magic, kPartMagic, kMagicSize) != 0) throw notAPart();
  file.seek(size - 8);
  const std::int64_t summaryAt = file.readNumber();
  // The summary must lie after the magic and no later than the final offset.
  if (summaryAt < static_cast<std::int64_t>(kMagicSize) || summaryAt > size - 8) throw notAPart();
  file.seek(summaryAt);
  PartSummary summary;
  summary.fingerprint = file.readText();
  summary.part.index = static_cast<int>(file.readNumber());
  summary.part.count = static_cast<int>(file.readNumber());
  // Parts count from 1: with three parts, the index is 1, 2 or 3.
  if (summary.part.count < 1 || summary.part.index < 1 || summary.part.index > summary.part.count) throw notAPart();
  summary.format = readFormat(file);
  summary.segmentCount = file.readNumber();
  summary.chaptersInVideo = file.readNumber() != 0;
  const std::int64_t chapters = file.readNumber();
  // A chapter takes far more than one byte, so a count above the file's size cannot be true.
  if (chapters < 0 || chapters > size) throw notAPart();
  for (std::int64_t i = 0; i < chapters; ++i) {
    Chapter chapter;
    chapter.start = file.readNumber();
    chapter.end = file.readNumber();
    chapter.title = file.readText();
    summary.chapters.push_back(std::move(chapter));
  }
  summary.soundFrames = file.readNumber();
  const std::int64_t segments = file.readNumber();
  if (segments < 0 || segments > size) throw notAPart();
  for (std::int64_t i = 0; i < segments; ++i) {
    PartSummary::Segment segment;
    segment.index = file.readNumber();
    segment.offset = file.readNumber();
    segment.soundPackets = file.readNumber();
    segment.videoPackets = file.readNumber();
    summary.segments.push_back(segment);
  }
  return summary;
}

}  // namespace morvek
