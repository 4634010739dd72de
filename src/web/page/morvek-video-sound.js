// @file morvek-video-sound.js
// @brief The video's sound as morvek-capture's FFmpeg makes it: any layout mixed down to stereo without going
// beyond full scale, converted to the frames' 44100 Hz (and, for the encoder, to the list's first rate), and
// clipped to full scale before the encoder.

import { kSampleRate } from './morvek-constants.js';

export { kSampleRate };  // the analysis rate of the frames

// Where each channel goes in the stereo mix: [left, right] before the mix is scaled. The channels come in the
// order WebCodecs gives them for each count (mono; stereo; 3.0; quad; 5.0; 5.1; 6.1; 7.1: front left and right,
// centre, LFE, then the surrounds, as WAV and FLAC order them), and the weights are swresample's default matrix:
// the centre and the surrounds at -3 dB into their side (the centre into both), a back centre at -6 dB into both,
// the LFE left out.
const kFront = [[1, 0], [0, 1]];
const kCentre = [Math.SQRT1_2, Math.SQRT1_2];
const kLfe = [0, 0];
const kSurround = [[Math.SQRT1_2, 0], [0, Math.SQRT1_2]];
const kBackCentre = [0.5, 0.5];
const kLayouts = {
  1: [kCentre],
  2: kFront,
  3: [...kFront, kCentre],
  4: [...kFront, ...kSurround],
  5: [...kFront, kCentre, ...kSurround],
  6: [...kFront, kCentre, kLfe, ...kSurround],
  7: [...kFront, kCentre, kLfe, kBackCentre, ...kSurround],
  8: [...kFront, kCentre, kLfe, ...kSurround, ...kSurround],
};

/// The weights of `channels` channels into [left, right], scaled as morvek-capture's rematrix_maxval=1 scales them:
/// when a side adds up to more than 1, every weight is divided by the larger sum, so that channels at full scale
/// give a mix within it. Null for a count the table does not know.
export function mixWeights(channels) {
  const layout = kLayouts[channels];
  if (!layout) return null;
  const largest = Math.max(...[0, 1].map((side) => layout.reduce((sum, weights) => sum + weights[side], 0)));
  const scale = largest > 1 ? 1 / largest : 1;
  return layout.map(([left, right]) => [left * scale, right * scale]);
}

/// The planes of one piece of music mixed down to [left, right] planes by `weights` (mixWeights).
export function mixToStereo(planes, weights) {
  if (planes.length === 2 && weights[0][0] === 1 && weights[1][1] === 1) return planes;
  const count = planes[0].length;
  const left = new Float32Array(count);
  const right = new Float32Array(count);
  planes.forEach((plane, channel) => {
    const [toLeft, toRight] = weights[channel];
    if (toLeft === 0 && toRight === 0) return;
    for (let i = 0; i < count; i += 1) {
      left[i] += plane[i] * toLeft;
      right[i] += plane[i] * toRight;
    }
  });
  return [left, right];
}

/// A copy of `samples` within full scale, as every encoder gets it: beyond ±1 clipped, NaN silent.
export function withinFullScale(samples) {
  const clipped = new Float32Array(samples.length);
  for (let i = 0; i < samples.length; i += 1) {
    const sample = samples[i];
    clipped[i] = sample > 1 ? 1 : sample < -1 ? -1 : sample === sample ? sample : 0;  // NaN is not itself
  }
  return clipped;
}

// Linear interpolation from the music's rate to `toRate` (the frames' rate unless told), across the pieces as they
// come. Output frame k lies at input frame k * fromRate / toRate, found in whole numbers so that no error builds up
// over hours.
export class RateConverter {
  constructor(fromRate, toRate = kSampleRate) {
    this.fromRate = fromRate;
    this.toRate = toRate;
    this.made = 0;       // output frames so far
    this.consumed = 0;   // input frames before the next piece
    this.last = [0, 0];  // input frame consumed - 1
  }

  // Interleaved stereo at toRate from the planes `left` and `right`.
  convert(left, right) {
    const count = left.length;
    if (this.fromRate === this.toRate) {
      const out = new Float32Array(2 * count);
      for (let i = 0; i < count; i += 1) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
      }
      return out;
    }
    const out = [];
    const end = this.consumed + count - 1;  // an output frame needs the input frame after its own
    for (;;) {
      const scaled = this.made * this.fromRate;
      const index = Math.floor(scaled / this.toRate);
      if (index >= end) break;
      const fraction = (scaled - index * this.toRate) / this.toRate;
      const at = index - this.consumed;
      const [a, c] = at < 0 ? this.last : [left[at], right[at]];
      out.push(a + (left[at + 1] - a) * fraction, c + (right[at + 1] - c) * fraction);
      this.made += 1;
    }
    this.consumed += count;
    if (count > 0) this.last = [left[count - 1], right[count - 1]];
    return Float32Array.from(out);
  }

  // After the last piece: the output frames that fall after the music's last frame, which they hold.
  finish() {
    const out = [];
    if (this.fromRate === this.toRate) return Float32Array.from(out);
    for (; Math.floor(this.made * this.fromRate / this.toRate) < this.consumed; this.made += 1) out.push(...this.last);
    return Float32Array.from(out);
  }
}
