/// @file DesktopFiles.h
/// @brief The desktop entry, icon and AppStream metadata of an install, as the package tests read them.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace morvek::package {

/// Where the desktop files sit below a share/ directory.
inline constexpr char kDesktopEntryPath[] = "applications/morvek.desktop";
inline constexpr char kMetainfoPath[] = "metainfo/io.github.morvek.morvek.metainfo.xml";
inline constexpr char kScalableIconPath[] = "icons/hicolor/scalable/apps/morvek.svg";

/// A key of a desktop entry's [Desktop Entry] group, as written; empty when it is not there.
std::string desktopEntryValue(const std::string& entry, const std::string& key);

/// A desktop entry's list value ("a;b;") as its items.
std::vector<std::string> desktopEntryList(const std::string& value);

/// The text of every element `<tag>...</tag>` in an XML document, in order; enough for
/// AppStream's flat elements such as mediatype and launchable.
std::vector<std::string> xmlElementTexts(const std::string& document, const std::string& tag);

/// Where shared-mime-info keeps the types that file managers give to files.
inline constexpr char kMimeDatabase[] = "/usr/share/mime/packages/freedesktop.org.xml";

/// The types that a shared-mime-info package file gives to files named `*.extension`.
/// Where several claim one name, as application/x-object and audio/x-mod claim *.mod,
/// a file manager looks into the file to choose.
std::set<std::string> mimeTypesOfExtension(const std::filesystem::path& mimePackage, const std::string& extension);

/// What desktop-file-validate, `appstreamcli validate` and `validate-tree` (--no-net) and `xmllint` say
/// of the entry, the metainfo and the icon below `root`, whose share/ directory is
/// `root / dataDir`: one line per complaint, empty when all of them are silent and content.
std::vector<std::string> desktopFileComplaints(const std::filesystem::path& root, const std::string& dataDir);

}  // namespace morvek::package
