/// @file PacketFile.h
/// @brief Encoded packets kept in a file in order, with their times: a segment's video until its turn comes, and
/// the parts that machines send to the join.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace morvek {

/// A stdio stream written and read in one fixed little-endian layout, so that a part made on one
/// machine reads the same on another. Failures throw CaptureError naming the file.
class RecordStream {
 public:
  /// Owns `stream`; `name` is for messages.
  RecordStream(std::FILE* stream, std::string name);

  void writeNumber(std::int64_t value);
  void writeText(const std::string& text);
  void writeBytes(const void* data, std::size_t size);
  /// The packet's times, key flag, bytes and side data.
  void writePacket(const AVPacket& packet);

  std::int64_t readNumber();
  std::string readText();
  void readBytes(void* data, std::size_t size);
  /// Fills `packet` with the next packet written by writePacket.
  void readPacket(AVPacket& packet);

  void flush();
  std::int64_t position();
  void seek(std::int64_t position);
  std::int64_t size();
  const std::string& name() const { return name_; }

 private:
  [[noreturn]] void fail(const char* what) const;

  struct Closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };
  std::unique_ptr<std::FILE, Closer> stream_;
  std::string name_;
};

/// A file with no name in `folder` (O_TMPFILE), or else in the system's temporary folder, gone
/// with the process whatever ends it: it holds what would not fit in memory.
RecordStream unnamedFile(const std::string& folder);

}  // namespace morvek
