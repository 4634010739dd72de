/// @file StandardStreams.h
/// @brief Makes standard input, output and error safe to use before the capture opens any file.
#pragma once

namespace morvek {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
/// capture opens later takes a standard descriptor (a video opened as descriptor 2
/// would get the progress lines written into it). And ignores SIGPIPE: progress that
/// nobody reads any more is dropped, and the capture goes on; a pipe or FIFO given as
/// the output that loses its reader fails as a write error with its message.
void prepareStandardStreams();

}  // namespace morvek
