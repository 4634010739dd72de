// @file morvek-video-formats.js
// @brief What a video of the page can be: its sizes, its containers and codecs in order of preference, the rate its
// encoders keep and the room it takes. The one place that knows the formats, for the page and the video's worker.

// The choices of the controls, as morvek-capture's --size would take them; the vertical and the square video are
// made with fill always (morvek-capture --fill), the others when "fill the screen" is ticked.
const kSizes = { '1024x768': [1024, 768], '720p': [1280, 720], '1080p': [1920, 1080],
                 '1080x1920': [1080, 1920, true], '1080x1080': [1080, 1080, true] };
// H.264 High, which plays everywhere and which video sites take; VP9 in WebM where there is no H.264 encoder.
const kContainers = [
  { codec: 'avc', fullCodecString: 'avc1.640028', format: 'mp4', extension: 'mp4' },
  { codec: 'vp9', fullCodecString: undefined, format: 'webm', extension: 'webm' },
];
// The transparent WebM: VP9 whose frames keep their alpha (mediabunny's alpha: 'keep'). Chromium's WebCodecs encodes
// no alpha itself, so mediabunny encodes the alpha as a second VP9 stream and writes it beside each frame, as
// libvpx-vp9 with alpha_mode does for morvek-capture --alpha; OBS, Shotcut and the browsers read it.
const kTransparent = { codec: 'vp9', fullCodecString: undefined, format: 'webm', extension: 'webm', alpha: true };
export const kAudioBitRate = 192000;
// The show's band is noise, which an encoder cannot predict: every pixel costs bits, so the rate that keeps its grain
// grows with the pixels a second. Where the browser offers it, a constant quantizer (as morvek-capture's x264 keeps
// a constant rate factor, 23 by default) lets each frame take what it needs; otherwise this many bits a pixel of
// every frame keeps the band's spread of greys within a tenth of the capture's (tests/web/video-quality.test.mjs).
const kQuantizer = { avc: 23, vp9: 31 };
const kBitsPerPixel = 0.5;

/// { width, height, alwaysFill } of the size control's `choice`; the first size for one it does not know.
export function videoSize(choice) {
  const [width, height, alwaysFill = false] = kSizes[choice] ?? kSizes['1024x768'];
  return { width, height, alwaysFill };
}

/// The bitrate of the video at `width` x `height` and `fps`, in bits a second.
export function videoBitrate(width, height, fps) { return Math.round(kBitsPerPixel * width * height * fps); }

/// The bytes a second of a video at `width` x `height` and `fps`, sound included, as the encoders' rates say.
export function videoBytesPerSecond(width, height, fps) { return (videoBitrate(width, height, fps) + kAudioBitRate) / 8; }

/// The encoder's rate control for frames of `width` x `height` at `fps`: a quantizer, with a bitrate for a browser
/// that has no quantizer mode for the codec.
export function videoQuality(mediabunny, codec, width, height, fps) {
  return new mediabunny.Quality({ quantizer: kQuantizer[codec], bitrate: videoBitrate(width, height, fps) });
}

/// The first container of the format control's `choice` ("transparent": the transparent WebM; anything else: MP4, or
/// WebM where there is no H.264) whose video and sound this browser can encode, or null.
export async function chooseContainer(mediabunny, width, height, fps, choice = '') {
  for (const container of choice === 'transparent' ? [kTransparent] : kContainers) {
    const video = await mediabunny.canEncodeVideo(container.codec, {
      width, height, frameRate: fps, bitrate: videoBitrate(width, height, fps),
      fullCodecString: container.fullCodecString,
    });
    const sound = await mediabunny.canEncodeAudio('opus', { numberOfChannels: 2, sampleRate: 48000,
                                                           bitrate: kAudioBitRate });
    if (video && sound) return container;
  }
  return null;
}

/// What mediabunny's video source is told besides the codec and quality: to keep the frames' alpha for a transparent
/// container.
export function alphaOption(container) { return container.alpha ? { alpha: 'keep' } : {}; }

/// mediabunny's output format for `container`.
export function outputFormat(mediabunny, container) {
  return container.format === 'mp4' ? new mediabunny.Mp4OutputFormat() : new mediabunny.WebMOutputFormat();
}
