/// @file XspfText.cpp
/// @brief XSPF over Expat's streaming parser: only the path down to the open element is kept, never the document.
#include "tracks/XspfText.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "tracks/PlaylistLines.h"
#include "tracks/PlaylistLocation.h"

namespace morvek {

namespace {

/// Expat names an element of a namespace "URI local" with this separator.
constexpr char kNamespaceSeparator = ' ';
constexpr std::string_view kXspfNamespace = "http://xspf.org/ns/0/";

/// What Expat is handed at a time while its events come; see `Parse::parse`.
constexpr std::size_t kXspfPieceBytes = 64 * 1024;
/// The most held back for one call: a longer token is read again only every this many bytes,
/// few times even for hundreds of megabytes, and the memory held stays bounded.
constexpr std::size_t kXspfLongestHeld = 64 * 1024 * 1024;

/// Where in the document an element sits, for the few places that matter.
enum class Place { Other, Playlist, TrackList, Track, Location, Title };

/// The local name of an XSPF element (its namespace, or none as some writers leave it out);
/// empty for an element of another namespace.
std::string_view xspfName(const XML_Char* name) {
  const std::string_view full(name);
  const std::size_t separator = full.find(kNamespaceSeparator);
  if (separator == std::string_view::npos) return full;
  return full.substr(0, separator) == kXspfNamespace ? full.substr(separator + 1) : std::string_view();
}

/// Windows-1252 for Expat, which knows only UTF-8, UTF-16, Latin-1 and ASCII: Windows' own
/// players write XSPF in it and say so.
int windows1252Encoding(void*, const XML_Char* name, XML_Encoding* info) {
  if (!equalsIgnoringCase(name, "windows-1252") && !equalsIgnoringCase(name, "cp1252")) return XML_STATUS_ERROR;
  for (int byte = 0; byte < 256; ++byte) info->map[byte] = static_cast<int>(windows1252CodePoint(static_cast<unsigned char>(byte)));
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

}  // namespace

struct XspfReader::Parse {
  explicit Parse(PlaylistEntrySink entrySink) : sink(std::move(entrySink)), parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Parse::opened, &Parse::closed);
    XML_SetCharacterDataHandler(parser, &Parse::text);
    XML_SetUnknownEncodingHandler(parser, &windows1252Encoding, nullptr);
  }
  ~Parse() { XML_ParserFree(parser); }
  Parse(const Parse&) = delete;
  Parse& operator=(const Parse&) = delete;

  static void opened(void* self, const XML_Char* name, const XML_Char**) {
    static_cast<Parse*>(self)->events = true;
    static_cast<Parse*>(self)->open(name);
  }
  static void closed(void* self, const XML_Char*) {
    static_cast<Parse*>(self)->events = true;
    static_cast<Parse*>(self)->close();
  }
  static void text(void* self, const XML_Char* bytes, int length) {
    static_cast<Parse*>(self)->events = true;
    static_cast<Parse*>(self)->append(std::string_view(bytes, static_cast<std::size_t>(length)));
  }

  void open(const XML_Char* name) {
    const std::string_view local = xspfName(name);
    const Place parent = path.empty() ? Place::Other : path.back();
    Place place = Place::Other;
    if (path.empty() && local == "playlist") {
      place = Place::Playlist;
    } else if (parent == Place::Playlist && local == "trackList") {
      place = Place::TrackList;
    } else if (parent == Place::TrackList && local == "track") {
      place = Place::Track;
      location.clear();
      title.clear();
      trackLine = XML_GetCurrentLineNumber(parser);
      locationLine = 0;
      tooLong = false;
    } else if (parent == Place::Track && local == "location" && locationLine == 0) {
      place = Place::Location;
      locationLine = XML_GetCurrentLineNumber(parser);
    } else if (parent == Place::Track && local == "title") {
      place = Place::Title;
    }
    path.push_back(place);
  }

  void close() {
    const Place place = path.back();
    path.pop_back();
    if (place != Place::Track) return;
    const std::size_t line = static_cast<std::size_t>(locationLine == 0 ? trackLine : locationLine);
    if (tooLong) {
      sink({PlaylistEntry::Kind::TooLong, {}, line});
      return;
    }
    const std::string_view written = trimmedText(location);
    PlaylistEntry entry = written.empty() ? PlaylistEntry{PlaylistEntry::Kind::Empty, {}, line} : entryAt(written, line, true);
    entry.title = trimmedText(title);
    sink(std::move(entry));
  }

  void append(std::string_view bytes) {
    if (path.empty()) return;
    std::string* into = path.back() == Place::Location ? &location : path.back() == Place::Title ? &title : nullptr;
    if (into == nullptr) return;
    if (into->size() + bytes.size() > kLongestPlaylistEntry) {
      // Not kept, however long it goes on: a location is marked too long, a title cut.
      if (into == &location) {
        tooLong = true;
        location.clear();
      }
      return;
    }
    into->append(bytes);
  }

  /// Expat 2.5 reads an unfinished token (an attribute, a comment) again from its start at
  /// every call, so a token of n bytes handed in pieces of a fixed size costs n squared. While
  /// a call brings no event, the bytes are held back until twice as many have come: each
  /// token is then read again only as often as its length doubles, in linear time, as
  /// Expat 2.6 itself defers reparsing.
  void read(std::string_view bytes, bool last) {
    if (!error.empty()) return;
    if (!last && held.size() + bytes.size() < heldLimit) {
      held.append(bytes);
      return;
    }
    events = false;
    if (held.empty()) {
      parse(bytes, last);
    } else {
      held.append(bytes);
      parse(held, last);
      held.clear();
    }
    heldLimit = events ? kXspfPieceBytes : std::min(2 * heldLimit, kXspfLongestHeld);
    if (held.capacity() > 2 * heldLimit) held.shrink_to_fit();
  }

  void parse(std::string_view bytes, bool last) {
    // Expat takes an int's worth at a time.
    do {
      ++calls;
      const std::size_t piece = std::min<std::size_t>(bytes.size(), INT_MAX / 2);
      if (XML_Parse(parser, bytes.data(), static_cast<int>(piece), last && piece == bytes.size() ? 1 : 0) ==
          XML_STATUS_ERROR) {
        error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                XML_ErrorString(XML_GetErrorCode(parser));
        return;
      }
      bytes.remove_prefix(piece);
    } while (!bytes.empty());
  }

  PlaylistEntrySink sink;
  XML_Parser parser;
  std::vector<Place> path;  //!< the open elements, outermost first
  std::string location;     //!< of the open track
  std::string title;        //!< of the open track
  XML_Size trackLine = 0;     //!< where the open track starts
  XML_Size locationLine = 0;  //!< where the open track's first location starts; 0: none yet
  bool tooLong = false;       //!< the open track's location went past kLongestPlaylistEntry
  std::string error;
  std::string held;  //!< bytes not handed to Expat yet, while it is inside a long token
  std::size_t heldLimit = kXspfPieceBytes;  //!< how many to hold back before the next call
  bool events = false;  //!< whether the last call to Expat brought any event
  std::size_t calls = 0;
};

XspfReader::XspfReader(PlaylistEntrySink sink) : parse_(std::make_unique<Parse>(std::move(sink))) {}

XspfReader::~XspfReader() = default;

void XspfReader::read(std::string_view bytes) { parse_->read(bytes, false); }

void XspfReader::finish() { parse_->read({}, true); }

std::string XspfReader::error() const { return parse_->error; }

std::size_t XspfReader::expatCalls() const { return parse_->calls; }

}  // namespace morvek
