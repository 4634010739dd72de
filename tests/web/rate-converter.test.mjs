// @file rate-converter.test.mjs
// @brief The page video's conversion of the music's rate to the frames' 44100 Hz, under node: a ramp stays a ramp,
// and pieces of any size give what the whole gives.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RateConverter } from '../../src/web/page/morvek-video.js';

const ramp = (count, scale) => Float32Array.from({ length: count }, (_, i) => i * scale);

function convertInPieces(rate, left, right, sizes) {
  const converter = new RateConverter(rate);
  const out = [];
  for (let start = 0, piece = 0; start < left.length; piece += 1) {
    const end = Math.min(left.length, start + sizes[piece % sizes.length]);
    out.push(...converter.convert(left.subarray(start, end), right.subarray(start, end)));
    start = end;
  }
  return [...out, ...converter.finish()];
}

test('at 44100 Hz the sound is only interleaved', () => {
  assert.deepEqual([...new RateConverter(44100).convert(ramp(4, 1), ramp(4, -1))], [0, -0, 1, -1, 2, -2, 3, -3]);
});

for (const rate of [48000, 22050, 8000, 96000]) {
  test(`from ${rate} Hz a ramp stays a ramp, piece by piece as in one`, () => {
    const left = ramp(rate, 1 / rate);      // one second, 0 to 1
    const right = ramp(rate, -1 / rate);
    const converter = new RateConverter(rate);
    const whole = [...converter.convert(left, right), ...converter.finish()];
    assert.equal(whole.length / 2, 44100, 'frames for a second');
    for (let frame = 0; frame < whole.length / 2; frame += 997) {
      const expected = Math.min(frame / 44100, (rate - 1) / rate);  // the last frame is held after the end
      assert.ok(Math.abs(whole[2 * frame] - expected) < 1e-5, `frame ${frame}: ${whole[2 * frame]}`);
      assert.equal(whole[2 * frame + 1], -whole[2 * frame]);
    }
    const pieces = convertInPieces(rate, left, right, [1, 1000, 7, 4096]);
    assert.equal(pieces.length, whole.length);
    for (let i = 0; i < whole.length; i += 1) assert.ok(Math.abs(pieces[i] - whole[i]) < 1e-6, `value ${i}`);
  });
}
