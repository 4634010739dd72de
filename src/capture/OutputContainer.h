/// @file OutputContainer.h
/// @brief The container of a video file, opened, headed, given chapters and closed alike by the one encoder's writer
/// and the segments'.
#pragma once

#include <span>
#include <string>

#include "capture/ChapterList.h"
#include "capture/FfmpegHandles.h"

namespace morvek {

/// The muxer `container` for the file `path`, without streams yet. It writes no library version
/// or random identifier: the same capture gives the same bytes. `failure` is the line thrown.
OutputFormat newOutputContainer(const std::string& path, const char* container, const std::string& failure);

/// Opens the file and writes the header once the streams are added. A shared MP4 starts
/// playing before it has fully arrived when its index comes first; a device cannot be read
/// back to move the index, so there every fragment carries its own.
void startOutputFile(AVFormatContext& output, const std::string& path, bool intoDevice, const std::string& failure);

/// These chapters, titled, at their times in sound frames, as FFmpeg's own ffmpeg tool makes them.
void addOutputChapters(AVFormatContext& output, std::span<const Chapter> chapters, const std::string& failure);

/// Writes the trailer and closes the file: nothing may be written after it.
void finishOutputFile(AVFormatContext& output, const std::string& failure);

}  // namespace morvek
