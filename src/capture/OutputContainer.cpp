/*
 * Takes an FFmpeg output from its allocation through the header to the trailer and the closed
 * file. The header must be written before any packet and the trailer after the last. FFmpeg's
 * errors leave as exceptions that begin with the caller's `failure` text.
 */
#include "capture/OutputContainer.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavutil/mem.h>
}

#include "effect/FrequencyBins.h"

namespace morvek {

OutputFormat newOutputContainer(const std::string& path, const char* container, const std::string& failure) {
  AVFormatContext* opened = nullptr;
  checked(avformat_alloc_output_context2(&opened, nullptr, container, fileUrl(path).c_str()), failure);
  OutputFormat output(opened);
  // Keeps the muxer from writing its library version into the file.
  output->flags |= AVFMT_FLAG_BITEXACT;
  return output;
}

void startOutputFile(AVFormatContext& output, const std::string& path, bool intoDevice, const std::string& failure) {
  checked(avio_open(&output.pb, fileUrl(path).c_str(), AVIO_FLAG_WRITE), failure);
  AVDictionary* options = nullptr;
  if (std::strcmp(output.oformat->name, "mp4") == 0) {
    // Faststart moves the index to the front in a second pass over the written file; fragments
    // need no such return.
    av_dict_set(&options, "movflags", intoDevice ? "+frag_keyframe+empty_moov" : "+faststart", 0);
  }
  const int written = avformat_write_header(&output, &options);
  // Freed before the check, which may throw.
  av_dict_free(&options);
  checked(written, failure);
}

void addOutputChapters(AVFormatContext& output, std::span<const Chapter> chapters, const std::string& failure) {
  for (const Chapter& chapter : chapters) {
    // Made so that the context frees them with itself.
    auto** grown =
        static_cast<AVChapter**>(av_realloc_array(output.chapters, output.nb_chapters + 1, sizeof(AVChapter*)));
    if (grown == nullptr) throw std::bad_alloc();
    output.chapters = grown;
    auto* added = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (added == nullptr) throw std::bad_alloc();
    // Counted only once allocated, so a throw above leaves no empty entry; ids therefore start at
    // 1.
    output.chapters[output.nb_chapters++] = added;
    added->id = output.nb_chapters;
    added->time_base = AVRational{1, kSampleRate};
    added->start = chapter.start;
    added->end = chapter.end;
    checked(av_dict_set(&added->metadata, "title", chapter.title.c_str(), 0), failure);
  }
}

void finishOutputFile(AVFormatContext& output, const std::string& failure) {
  checked(av_write_trailer(&output), failure);
  // Closing flushes buffered bytes, so a write error may first show here.
  checked(avio_closep(&output.pb), failure);
}

}  // namespace morvek
