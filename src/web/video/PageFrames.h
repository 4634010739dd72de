/// @file PageFrames.h
/// @brief The page's video frames in WebAssembly, as a C interface for the video's worker (morvek-video-worker.js).
///
/// The worker drives it from one loop on its own thread: it pushes sound until the next frame has all it hears
/// (or the music has ended), then takes the frame. Nothing here waits or calls back.
#pragma once

#include <cstdint>

namespace morvek {
struct PageFrames;
}

/// What morvekFramesNext() did; the page reads the values from morvek-constants.js.
enum MorvekFramesNextResult { kFrameMade = 1, kNoMoreFrames = 0, kSoundNeeded = 2, kFramesFailed = -1 };

extern "C" {

/// A video of `width` x `height` (even sides) at `fpsNumerator` / `fpsDenominator` frames a second, in picture
/// mode or not, within the flash limit or not, filling the video's shape or not (as morvek-capture --fill), with
/// the gain as the page's control says it ("2", "auto"); null for a gain that is not one.
morvek::PageFrames* morvekFramesOpen(int width, int height, int fpsNumerator, int fpsDenominator, int painMode,
                                     int flashLimit, int fill, const char* gain);
void morvekFramesClose(morvek::PageFrames* frames);

/// Room for `count` interleaved stereo frames of sound at 44100 Hz, filled by the page and then pushed.
float* morvekFramesSoundSpace(morvek::PageFrames* frames, int count);
void morvekFramesSoundPushed(morvek::PageFrames* frames, int count);

/// The music has no more sound.
void morvekFramesSoundEnded(morvek::PageFrames* frames);

/// Makes the next frame when the music carries it and its sound is there (MorvekFramesNextResult).
int morvekFramesNext(morvek::PageFrames* frames);

/// The frame last made: width * height pixels 0x00RRGGBB, little-endian in memory as B, G, R, 0; with alpha,
/// 0xAARRGGBB, B, G, R, A in memory.
const std::uint32_t* morvekFramesPixels(morvek::PageFrames* frames);

/// From the next frame on, each frame is white light whose opacity is its grey (alphaOfGrey), for a video with
/// transparency: B = G = R = 255 and A the grey.
void morvekFramesWithAlpha(morvek::PageFrames* frames);

/// The frames whose sound starts at `fromSoundFrame` (at 44100 Hz, as pushed) or later are laid over the picture of
/// `size` bytes at `bytes` (a JPEG, PNG or WebP file, decoded as the capture decodes it) by the light rule; a size of
/// 0 is no picture, which is black. Pictures are given in the order of the sound they start with. "" when the
/// picture is taken, else why it cannot be used ("it is not a JPEG, PNG or WebP picture"), and the frames keep the
/// picture they had.
const char* morvekFramesPictureFrom(morvek::PageFrames* frames, double fromSoundFrame, const std::uint8_t* bytes,
                                    int size);

/// Why morvekFramesNext() failed, for people.
const char* morvekFramesError(morvek::PageFrames* frames);

}  // extern "C"
