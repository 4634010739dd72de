/*
 * Turns numbers, texts and encoded packets into bytes on one stdio stream and back. The number,
 * text and packet methods all go through writeBytes and readBytes, where a write error or a short
 * read becomes a CaptureError. Records carry no tags, so reads must follow the order of the writes
 * exactly. To read back what was just written, flush and seek first, since both directions share
 * one file position.
 */
#include "capture/PacketFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "capture/CaptureError.h"

namespace morvek {

namespace {
/// A packet record's size field is this before the bytes: anything larger is a damaged file.
constexpr std::int64_t kLargestPacket = std::int64_t{1} << 31;
}  // namespace

RecordStream::RecordStream(std::FILE* stream, std::string name) : stream_(stream), name_(std::move(name)) {}

// Copies errno before building the message, because the string work may change it. Zero means the
// system gave no reason, and the message then ends at the name.
void RecordStream::fail(const char* what) const {
  const int error = errno;
  throw CaptureError(std::string(what) + " " + name_ + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
}

void RecordStream::writeBytes(const void* data, std::size_t size) {
  // Cleared so that fail cannot report an error left over from some earlier call.
  errno = 0;
  if (size > 0 && std::fwrite(data, 1, size, stream_.get()) != size) fail("cannot write");
}

void RecordStream::readBytes(void* data, std::size_t size) {
  errno = 0;
  if (size > 0 && std::fread(data, 1, size, stream_.get()) != size) {
    // Running out of bytes sets no errno, so a truncated file gets its own message.
    if (std::feof(stream_.get())) throw CaptureError(name_ + " is cut short");
    fail("cannot read");
  }
}

void RecordStream::writeNumber(std::int64_t value) {
  unsigned char bytes[8];
  // Shifting makes the layout independent of the machine's byte order: 258 is stored as 02 01 and
  // six zero bytes. The unsigned cast lets negative values through bit for bit.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
  writeBytes(bytes, sizeof bytes);
}

std::int64_t RecordStream::readNumber() {
  unsigned char bytes[8];
  readBytes(bytes, sizeof bytes);
  std::uint64_t value = 0;
  // Starts at the highest byte: for 02 01 00..., value becomes 1, then (1 << 8) | 2 = 258.
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return static_cast<std::int64_t>(value);
}

void RecordStream::writeText(const std::string& text) {
  writeNumber(static_cast<std::int64_t>(text.size()));
  writeBytes(text.data(), text.size());
}

std::string RecordStream::readText() {
  const std::int64_t size = readNumber();
  // Checked before the string is allocated, so a damaged length cannot ask for an absurd amount of
  // memory.
  if (size < 0 || size > kLargestPacket) throw CaptureError(name_ + " is damaged");
  std::string text(static_cast<std::size_t>(size), '\0');
  readBytes(text.data(), text.size());
  return text;
}

void RecordStream::writePacket(const AVPacket& packet) {
  writeNumber(packet.pts);
  writeNumber(packet.dts);
  writeNumber(packet.duration);
  // Only the key flag is kept; a packet read back has its other flags clear.
  writeNumber(packet.flags & AV_PKT_FLAG_KEY);
  writeNumber(packet.size);
  writeBytes(packet.data, static_cast<std::size_t>(packet.size));
  // FLAC's last packet carries the stream's final header, which the muxer writes at the end.
  writeNumber(packet.side_data_elems);
  for (int i = 0; i < packet.side_data_elems; ++i) {
    writeNumber(packet.side_data[i].type);
    writeNumber(static_cast<std::int64_t>(packet.side_data[i].size));
    writeBytes(packet.side_data[i].data, packet.side_data[i].size);
  }
}

void RecordStream::readPacket(AVPacket& packet) {
  // Releases what the packet held, so callers can reuse one packet for a whole run of reads.
  av_packet_unref(&packet);
  const std::int64_t pts = readNumber();
  const std::int64_t dts = readNumber();
  const std::int64_t duration = readNumber();
  const std::int64_t flags = readNumber();
  const std::int64_t size = readNumber();
  if (size < 0 || size > kLargestPacket) throw CaptureError(name_ + " is damaged");
  // av_new_packet resets the other fields to defaults, so the times and flags wait in locals and
  // are set afterwards.
  if (av_new_packet(&packet, static_cast<int>(size)) < 0) throw std::bad_alloc();
  readBytes(packet.data, static_cast<std::size_t>(size));
  packet.pts = pts;
  packet.dts = dts;
  packet.duration = duration;
  packet.flags = static_cast<int>(flags);
  const std::int64_t sideData = readNumber();
  if (sideData < 0 || sideData > AV_PKT_DATA_NB) throw CaptureError(name_ + " is damaged");
  for (std::int64_t i = 0; i < sideData; ++i) {
    const std::int64_t type = readNumber();
    const std::int64_t bytes = readNumber();
    if (type < 0 || type >= AV_PKT_DATA_NB || bytes < 0 || bytes > kLargestPacket) {
      throw CaptureError(name_ + " is damaged");
    }
    // The packet owns this memory, and unreferencing it frees the side data too.
    std::uint8_t* data = av_packet_new_side_data(&packet, static_cast<AVPacketSideDataType>(type),
                                                 static_cast<std::size_t>(bytes));
    if (data == nullptr) throw std::bad_alloc();
    readBytes(data, static_cast<std::size_t>(bytes));
  }
}

void RecordStream::flush() {
  errno = 0;
  // Writes are buffered, so a full disk may show itself only here.
  if (std::fflush(stream_.get()) != 0) fail("cannot write");
}

std::int64_t RecordStream::position() {
  const off_t at = ::ftello(stream_.get());
  if (at < 0) fail("cannot read");
  return at;
}

void RecordStream::seek(std::int64_t position) {
  errno = 0;
  if (::fseeko(stream_.get(), position, SEEK_SET) != 0) fail("cannot read");
}

// Leaves the position at the end: seek before the next read or write.
std::int64_t RecordStream::size() {
  errno = 0;
  if (::fseeko(stream_.get(), 0, SEEK_END) != 0) fail("cannot read");
  return position();
}

RecordStream unnamedFile(const std::string& folder) {
  std::FILE* stream = nullptr;
  const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor >= 0) {
    stream = ::fdopen(descriptor, "w+b");
    // Until fdopen succeeds, nothing else owns the descriptor.
    if (stream == nullptr) ::close(descriptor);
  }
  // Not every file system makes unnamed files: the system's own temporary folder then.
  if (stream == nullptr) stream = std::tmpfile();
  if (stream == nullptr) {
    throw CaptureError(std::string("cannot make a temporary file for the segments: ") + std::strerror(errno));
  }
  return RecordStream(stream, "a temporary file of the segments");
}

}  // namespace morvek
