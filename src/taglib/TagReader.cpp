/// @file TagReader.cpp
/// @brief TagLib opens the file and finds its tags; ID3v2's text frames are decoded from their own bytes, and every
/// text is cleaned before it leaves.
#include "taglib/TagReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4atom.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/unknownframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "taglib/Id3v2Text.h"
#include "taglib/VorbisComment.h"
#include "tracks/TagText.h"

namespace morvek {

namespace {

/// TagLib writes its complaints about a broken file on standard error; a show says what it
/// has to say in its own lines.
class SilentTagLib final : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void silenceTagLib() {
  static SilentTagLib listener;
  static const bool set = (TagLib::setDebugListener(&listener), true);
  (void)set;
}

/// The frames whose text morvek shows, in ID3v2.3/2.4 and ID3v2.2 names.
struct TextFrame {
  const char* id;
  const char* oldId;
  std::string TrackTags::*field;
};
constexpr std::array<TextFrame, 3> kTextFrames{{{"TIT2", "TT2", &TrackTags::title},
                                                {"TPE1", "TP1", &TrackTags::artist},
                                                {"TALB", "TAL", &TrackTags::album}}};

/// TagLib hands a frame's header to a factory's updateFrame, but keeps its class's name
/// protected within the frame's: a frame's subclass may give it out.
class FrameHeaderName : public TagLib::ID3v2::Frame {
 public:
  using Header = TagLib::ID3v2::Frame::Header;
};

/// Leaves the shown text frames as TagLib's unknown frames, which keep their bytes (after
/// unsynchronisation and compression are undone), so that one bad byte costs one character and
/// not the frame.
class RawTextFrames final : public TagLib::ID3v2::FrameFactory {
 protected:
  bool updateFrame(FrameHeaderName::Header* header) const override {
    const TagLib::ByteVector id = header->frameID();
    for (const TextFrame& frame : kTextFrames) {
      if (id == frame.id || id == frame.oldId) return false;
    }
    return FrameFactory::updateFrame(header);
  }
};

std::string utf8Of(const TagLib::String& text) {
  // TagLib keeps UTF-16 units, and its own conversion gives nothing for a lone surrogate.
  std::vector<char16_t> units;
  units.reserve(text.size());
  for (const wchar_t unit : text) units.push_back(static_cast<char16_t>(unit));
  return utf8FromUtf16(units);
}

bool startsWithId3v2(TagLib::File& file) {
  file.seek(0);
  return file.readBlock(3) == TagLib::ByteVector("ID3", 3);
}

/// The first raw text frame `frame` names in `tag`, decoded; nullopt without one.
std::optional<std::string> rawText(const TagLib::ID3v2::Tag& tag, const TextFrame& frame) {
  for (const char* id : {frame.id, frame.oldId}) {
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    if (frames.isEmpty()) continue;
    const auto* unknown = dynamic_cast<const TagLib::ID3v2::UnknownFrame*>(frames.front());
    if (unknown == nullptr) continue;
    const TagLib::ByteVector data = unknown->data();
    return id3v2FieldText(std::string_view(data.data(), data.size()));
  }
  return std::nullopt;
}

std::string_view viewOf(const TagLib::ByteVector& bytes) { return {bytes.data(), bytes.size()}; }

/// The Vorbis comment block after packet magic `magic`, from an Ogg stream's second packet.
std::optional<std::string> oggComment(TagLib::Ogg::File& file, std::string_view magic) {
  const TagLib::ByteVector packet = file.packet(1);
  if (!viewOf(packet).starts_with(magic)) return std::nullopt;
  return std::string(viewOf(packet).substr(magic.size()));
}

/// The VORBIS_COMMENT metadata block of a FLAC file, walked to from the stream's start (past an
/// ID3v2 tag before it, as some taggers write).
std::optional<std::string> flacComment(TagLib::File& file) {
  constexpr int kVorbisCommentBlock = 4;
  constexpr int kMostBlocks = 1024;  // a file of more is no FLAC's: the walk ends there
  file.seek(0);
  TagLib::ByteVector head = file.readBlock(10);
  long start = 0;
  if (viewOf(head).starts_with("ID3") && head.size() == 10) {
    start = 10 + ((head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f));
    if ((head[5] & 0x10) != 0) start += 10;  // a footer follows the tag
  }
  file.seek(start);
  if (file.readBlock(4) != TagLib::ByteVector("fLaC", 4)) return std::nullopt;
  for (int block = 0; block < kMostBlocks; ++block) {
    const TagLib::ByteVector header = file.readBlock(4);
    if (header.size() != 4) return std::nullopt;
    const auto length = static_cast<long>(static_cast<std::uint8_t>(header[1]) << 16 |
                                          static_cast<std::uint8_t>(header[2]) << 8 | static_cast<std::uint8_t>(header[3]));
    if ((header[0] & 0x7f) == kVorbisCommentBlock) {
      const TagLib::ByteVector data = file.readBlock(static_cast<std::size_t>(length));
      return std::string(viewOf(data));
    }
    if ((header[0] & 0x80) != 0) return std::nullopt;  // the last block
    file.seek(length, TagLib::File::Current);
  }
  return std::nullopt;
}

/// The file's Vorbis comment block as written, for the formats that keep one.
std::optional<std::string> rawVorbisComment(TagLib::File& file) {
  if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(&file)) return oggComment(*vorbis, "\x03vorbis");
  if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(&file)) return oggComment(*opus, "OpusTags");
  if (dynamic_cast<TagLib::FLAC::File*>(&file) != nullptr) return flacComment(file);
  return std::nullopt;
}

/// The bytes of an MP4 text item (under moov/udta/meta/ilst) as written: its data atoms' values
/// joined by " / ". TagLib gives nothing for one that is not valid UTF-8.
std::optional<std::string> mp4Text(TagLib::File& file, TagLib::MP4::Atom& list, const char* name) {
  // More than any title the cap keeps, in any bytes.
  constexpr long kLongestRead = 64 << 10;
  constexpr std::size_t kAtomHeader = 8;
  constexpr std::size_t kDataHeader = 16;  // size, "data", type, locale
  TagLib::MP4::Atom* item = list.find(name);
  if (item == nullptr) return std::nullopt;
  file.seek(item->offset);
  const TagLib::ByteVector bytes = file.readBlock(static_cast<std::size_t>(std::min(item->length, kLongestRead)));
  std::string_view rest = viewOf(bytes);
  if (rest.size() < kAtomHeader) return std::nullopt;
  rest.remove_prefix(kAtomHeader);
  std::string text;
  while (rest.size() >= kDataHeader && rest.substr(4, 4) == "data") {
    std::size_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<std::uint8_t>(rest[static_cast<std::size_t>(i)]);
    // A value cut by the read, or claiming more than is there, is taken as far as it goes.
    const std::string_view value = rest.substr(kDataHeader, size < kDataHeader ? 0 : size - kDataHeader);
    if (!value.empty()) text += (text.empty() ? "" : " / ") + std::string(value);
    if (size < kDataHeader || size >= rest.size()) break;
    rest.remove_prefix(size);
  }
  return text;
}

/// The title, artist and album of an MP4 file from their own bytes; nullopt without its item list.
std::optional<TrackTags> rawMp4Tags(TagLib::MP4::File& file) {
  TagLib::MP4::Atoms atoms(&file);
  TagLib::MP4::Atom* list = atoms.find("moov", "udta", "meta", "ilst");
  if (list == nullptr) return std::nullopt;
  TrackTags tags;
  tags.title = mp4Text(file, *list, "\251nam").value_or("");
  tags.artist = mp4Text(file, *list, "\251ART").value_or("");
  tags.album = mp4Text(file, *list, "\251alb").value_or("");
  return tags;
}

std::string mimeTypeOf(const TagLib::ByteVector& bytes, const TagLib::String& stated) {
  const auto starts = [&](std::string_view magic, unsigned int at = 0) {
    return bytes.size() >= at + magic.size() && std::string_view(bytes.data() + at, magic.size()) == magic;
  };
  if (starts("\xff\xd8\xff")) return "image/jpeg";
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("GIF8")) return "image/gif";
  if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  if (starts("BM")) return "image/bmp";
  const std::string said = cleanTagText(stated.to8Bit(true));
  return said.empty() ? "application/octet-stream" : said;
}

/// A candidate picture: whether it is the front cover, and what it holds.
struct FoundPicture {
  bool front = false;
  TagLib::ByteVector bytes;
  TagLib::String mimeType;
};

constexpr int kFrontCover = 3;  // the picture type every tag format takes from ID3v2's APIC

void addId3v2Pictures(const TagLib::ID3v2::Tag* tag, std::vector<FoundPicture>& found) {
  if (tag == nullptr) return;
  for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
    // "-->" names a picture elsewhere, by its address: nothing is fetched for a tag.
    if (picture == nullptr || picture->mimeType() == "-->") continue;
    found.push_back({picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover, picture->picture(),
                     picture->mimeType()});
  }
}

void addFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, std::vector<FoundPicture>& found) {
  for (const TagLib::FLAC::Picture* picture : pictures) {
    if (picture->mimeType() == "-->") continue;
    found.push_back({picture->type() == kFrontCover, picture->data(), picture->mimeType()});
  }
}

void addMp4Pictures(TagLib::MP4::Tag* tag, std::vector<FoundPicture>& found) {
  if (tag == nullptr || !tag->contains("covr")) return;
  // MP4 names no picture's part: the first is the front cover, as iTunes writes it.
  bool first = true;
  for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
    found.push_back({first, art.data(), {}});
    first = false;
  }
}

std::vector<FoundPicture> picturesOf(TagLib::File& file) {
  std::vector<FoundPicture> found;
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) addId3v2Pictures(mpeg->ID3v2Tag(), found);
  if (auto* wave = dynamic_cast<TagLib::RIFF::WAV::File*>(&file)) addId3v2Pictures(wave->ID3v2Tag(), found);
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) {
    addFlacPictures(flac->pictureList(), found);
    if (flac->hasXiphComment()) addFlacPictures(flac->xiphComment()->pictureList(), found);
  }
  // Ogg Vorbis, Opus and Ogg FLAC keep theirs in the comment, as METADATA_BLOCK_PICTURE.
  if (auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag())) addFlacPictures(comment->pictureList(), found);
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) addMp4Pictures(mp4->tag(), found);
  return found;
}

}  // namespace

TrackTags readTrackTags(const std::string& path) {
  silenceTagLib();
  TrackTags tags;
  try {
    const TagLib::FileRef file(path.c_str(), false);
    if (file.isNull()) return tags;
    const TagLib::Tag& tag = *file.tag();
    tags.title = utf8Of(tag.title());
    tags.artist = utf8Of(tag.artist());
    tags.album = utf8Of(tag.album());
    if (startsWithId3v2(*file.file())) {
      const RawTextFrames factory;
      const TagLib::ID3v2::Tag raw(file.file(), 0, &factory);
      for (const TextFrame& frame : kTextFrames) {
        if (std::optional<std::string> text = rawText(raw, frame)) tags.*frame.field = std::move(*text);
      }
    }
    // Read again from the tags' own bytes, so that one bad byte costs a character, not the field.
    std::optional<TrackTags> raw;
    if (const std::optional<std::string> block = rawVorbisComment(*file.file())) raw = vorbisCommentTags(*block);
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.file())) raw = rawMp4Tags(*mp4);
    if (raw) {
      tags.title = std::move(raw->title);
      tags.artist = std::move(raw->artist);
      tags.album = std::move(raw->album);
    }
  } catch (const std::exception&) {
    // A file TagLib cannot take apart has no tags to show; the track is still played.
    return {};
  }
  tags.title = cleanTagText(tags.title);
  tags.artist = cleanTagText(tags.artist);
  tags.album = cleanTagText(tags.album);
  return tags;
}

std::optional<CoverPicture> readCoverPicture(const std::string& path) {
  silenceTagLib();
  try {
    const TagLib::FileRef file(path.c_str(), false);
    if (file.isNull()) return std::nullopt;
    std::vector<FoundPicture> found = picturesOf(*file.file());
    const FoundPicture* chosen = nullptr;
    for (const FoundPicture& picture : found) {
      if (picture.bytes.isEmpty() || picture.bytes.size() > kLargestCoverBytes) continue;
      if (chosen == nullptr || (picture.front && !chosen->front)) chosen = &picture;
    }
    if (chosen == nullptr) return std::nullopt;
    CoverPicture cover;
    cover.bytes.assign(chosen->bytes.begin(), chosen->bytes.end());
    cover.mimeType = mimeTypeOf(chosen->bytes, chosen->mimeType);
    return cover;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace morvek
