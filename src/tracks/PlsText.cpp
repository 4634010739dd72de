/// @file PlsText.cpp
/// @brief PLS: key=value lines; each entry handed on once a line of another number, or the end, follows it.
#include "tracks/PlsText.h"

#include "tracks/PlaylistLocation.h"

namespace morvek {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    const char c = text[i];
    if (((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) != start[i]) return false;
  }
  return true;
}

/// The N of a key "fileN" or "titleN" when `key` is one, written as it is.
std::optional<std::string_view> numberOf(std::string_view key, std::string_view name) {
  if (!startsWithIgnoringCase(key, name) || key.size() == name.size()) return std::nullopt;
  const std::string_view number = key.substr(name.size());
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return number;
}

}  // namespace

PlsReader::PlsReader(TextEncoding encoding, PlaylistEntrySink sink)
    : sink_(std::move(sink)),
      lines_(encoding, [this](std::string_view text, std::size_t number, bool tooLong) { line(text, number, tooLong); }) {}

void PlsReader::finish() {
  lines_.finish();
  handOn();
}

void PlsReader::line(std::string_view text, std::size_t number, bool tooLong) {
  if (tooLong) {
    // Only a FileN= so long can be an entry; a title or anything else that long is passed over.
    if (startsWithIgnoringCase(text, "f")) {
      handOn();
      sink_({PlaylistEntry::Kind::TooLong, {}, number});
    }
    return;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = trimmedText(text.substr(0, equals));
  const std::string_view value = trimmedText(text.substr(equals + 1));
  if (const auto file = numberOf(key, "file")) {
    if (value.empty()) return;
    if (*file != openNumber_) openTitle_.clear();
    handOn();
    open_ = entryAt(value, number);
    open_->title = std::move(openTitle_);
    openTitle_.clear();
    openNumber_ = *file;
  } else if (const auto title = numberOf(key, "title")) {
    if (open_ && *title == openNumber_) {
      open_->title = value;
    } else {
      handOn();
      openNumber_ = *title;
      openTitle_ = value;
    }
  }
}

void PlsReader::handOn() {
  if (open_) sink_(std::move(*open_));
  open_.reset();
}

}  // namespace morvek
