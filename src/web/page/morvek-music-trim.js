// @file morvek-music-trim.js
// @brief The silence an MP3 encoder puts before and after the music, read from its LAME tag, so that the page's video
// trims it as FFmpeg trims it for morvek-capture: the same sound, so the same frames, and the sound in step with them.
//
// A decoder gives every MP3 frame whole: first the encoder's delay plus the decoder's own 529 samples, and at the end
// the encoder's padding. The LAME tag (also written by FFmpeg as "Lavf"/"Lavc") says how much of each there is.

const kDecoderDelay = 529;
const kHead = 1 << 16;  // the tag sits in the first frame, after any ID3v2 tag of this size or less

/// { skip, length } in the decoder's frames at the track's own rate: drop `skip`, keep `length` (null: to the end).
/// Null when `bytes` is no MP3 with such a tag.
export function mp3Trim(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const text = (at, count) => String.fromCharCode(...bytes.subarray(at, at + count));
  let at = 0;
  if (bytes.length >= 10 && text(0, 3) === 'ID3') {
    const size = (bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
    at = 10 + size + ((bytes[5] & 0x10) !== 0 ? 10 : 0);
  }
  if (at + 4 > bytes.length || bytes[at] !== 0xff || (bytes[at + 1] & 0xe0) !== 0xe0) return null;
  const version = (bytes[at + 1] >> 3) & 3;   // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const layer = (bytes[at + 1] >> 1) & 3;     // 1: layer III
  const mono = ((bytes[at + 3] >> 6) & 3) === 3;
  if (layer !== 1 || version === 1) return null;
  const samplesPerFrame = version === 3 ? 1152 : 576;
  const sideInfo = version === 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  let tag = at + 4 + sideInfo;
  if (tag + 8 > bytes.length || !['Xing', 'Info'].includes(text(tag, 4))) return null;
  const flags = view.getUint32(tag + 4);
  tag += 8;
  let frames = null;
  if (flags & 1) { frames = view.getUint32(tag); tag += 4; }
  if (flags & 2) tag += 4;    // bytes
  if (flags & 4) tag += 100;  // seek table
  if (flags & 8) tag += 4;    // quality
  // The encoder's name (9 bytes), then 12 bytes of its settings, then the delay and the padding in 12 bits each.
  if (tag + 24 > bytes.length || !['LAME', 'Lavf', 'Lavc'].includes(text(tag, 4))) return null;
  const delays = (bytes[tag + 21] << 16) | (bytes[tag + 22] << 8) | bytes[tag + 23];
  const delay = delays >> 12;
  const padding = delays & 0xfff;
  const skip = delay + kDecoderDelay;
  return { skip, length: frames === null ? null : Math.max(0, frames * samplesPerFrame - delay - padding) };
}

/// The first bytes of a File or of a URL's body, enough for mp3Trim.
export async function musicHead(file, url) {
  if (file) return new Uint8Array(await file.slice(0, kHead).arrayBuffer());
  const response = await fetch(url);
  const reader = response.body.getReader();
  const head = new Uint8Array(kHead);
  let filled = 0;
  while (filled < kHead) {
    const { done, value } = await reader.read();
    if (done) break;
    const taken = Math.min(value.length, kHead - filled);
    head.set(value.subarray(0, taken), filled);
    filled += taken;
  }
  reader.cancel().catch(() => {});
  return head.subarray(0, filled);
}
