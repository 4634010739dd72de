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

}  // namespace

struct XspfReader::Parse {
  explicit Parse(PlaylistEntrySink entrySink) : sink(std::move(entrySink)), parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Parse::opened, &Parse::closed);
    XML_SetCharacterDataHandler(parser, &Parse::text);
  }
  ~Parse() { XML_ParserFree(parser); }
  Parse(const Parse&) = delete;
  Parse& operator=(const Parse&) = delete;

  static void opened(void* self, const XML_Char* name, const XML_Char**) { static_cast<Parse*>(self)->open(name); }
  static void closed(void* self, const XML_Char*) { static_cast<Parse*>(self)->close(); }
  static void text(void* self, const XML_Char* bytes, int length) {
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
    if (place != Place::Track || locationLine == 0) return;
    const std::size_t line = static_cast<std::size_t>(locationLine);
    if (tooLong) {
      sink({PlaylistEntry::Kind::TooLong, {}, line});
      return;
    }
    const std::string_view written = trimmedText(location);
    if (written.empty()) return;
    PlaylistEntry entry = entryAt(written, line, true);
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

  void parse(std::string_view bytes, bool last) {
    if (!error.empty()) return;
    // Expat takes an int's worth at a time.
    do {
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
  XML_Size locationLine = 0;  //!< where the open track's first location starts; 0: none yet
  bool tooLong = false;       //!< the open track's location went past kLongestPlaylistEntry
  std::string error;
};

XspfReader::XspfReader(PlaylistEntrySink sink) : parse_(std::make_unique<Parse>(std::move(sink))) {}

XspfReader::~XspfReader() = default;

void XspfReader::read(std::string_view bytes) { parse_->parse(bytes, false); }

void XspfReader::finish() { parse_->parse({}, true); }

std::string XspfReader::error() const { return parse_->error; }

}  // namespace morvek
