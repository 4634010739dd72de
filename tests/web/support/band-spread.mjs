// @file band-spread.mjs
// @brief How much grain a video keeps in the show's band: the standard deviation of the band's grey pixels, frame by
// frame, from ffmpeg's decode of the file, for the page's video against morvek-capture's.
import { execFileSync } from 'node:child_process';

// The band's rows in the 1024 x 768 show, first and last.
const kBand = [202, 535];

/// The part of a `width` x `height` frame that is surely band: the show scaled to fit as the capture places it, less
/// two pixels at every edge for the point sampling's rounding. { x, y, width, height } for ffmpeg's crop.
export function bandCrop(width, height) {
  const scale = Math.min(width / 1024, height / 768);
  const left = Math.ceil((width - 1024 * scale) / 2) + 2;
  const top = Math.ceil(kBand[0] * scale) + 2;
  const bottom = Math.floor((kBand[1] + 1) * scale) - 2;
  return { x: left, y: top, width: Math.floor(1024 * scale) - 4, height: bottom - top };
}

/// The mean over the frames of `path` (a video at `width` x `height`) of the standard deviation of the band's greys.
export function bandSpread(path, width, height) {
  const crop = bandCrop(width, height);
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', path, '-an', '-vf',
                                      `crop=${crop.width}:${crop.height}:${crop.x}:${crop.y}`,
                                      '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 30 });
  const pixels = crop.width * crop.height;
  const spreads = [];
  for (let start = 0; start + pixels <= raw.length; start += pixels) {
    let sum = 0;
    let squares = 0;
    for (let i = start; i < start + pixels; i += 1) {
      sum += raw[i];
      squares += raw[i] * raw[i];
    }
    const mean = sum / pixels;
    spreads.push(Math.sqrt(Math.max(0, squares / pixels - mean * mean)));
  }
  return { spread: spreads.reduce((total, spread) => total + spread, 0) / spreads.length, frames: spreads.length };
}
