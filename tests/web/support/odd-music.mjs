// @file odd-music.mjs
// @brief The odd and hostile music files of the page's tests and of its memory figure, written
// small at run time into a folder of their own, and the page's memory read while it handles them.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/// Bytes that look random and are the same every run (a linear congruential generator).
function noise(count, seed) {
  const bytes = Buffer.alloc(count);
  let state = seed >>> 0;
  for (let i = 0; i < count; ++i) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

/// A 16-bit PCM WAV whose header says `rate` and `channels`, with `dataBytes` of noise after it.
function wavWithHeader(rate, channels, dataBytes) {
  const header = Buffer.alloc(44);
  const blockAlign = 2 * channels;
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + dataBytes, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);  // PCM
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE((rate * blockAlign) % 2 ** 32, 28);
  header.writeUInt16LE(blockAlign & 0xffff, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(dataBytes, 40);
  return Buffer.concat([header, noise(dataBytes, 3)]);
}

function run(command, args) { execFileSync(command, args, { stdio: ['ignore', 'ignore', 'pipe'] }); }

const notPlayable = 'not a sound file the show can play';
const outsideRate = (rate) => `its sample rate, ${rate}, is outside the 1 kHz to 768 kHz of real recordings`;

/// The table as the page answers it: `line` is the page's whole line for a refused file,
/// null for one that plays (its sound is loud noise, so the band lights). `write(path)` makes it.
/// The desktop show and morvek-capture give the same answers and words (tests/reliability/OddMusicTest.cpp),
/// except below 3 kHz, which they play.
export const oddCases = [
  { file: 'one-hz.wav', line: `cannot play one-hz.wav: ${outsideRate('1 Hz')}`,
    write: (path) => writeFileSync(path, wavWithHeader(1, 1, 1700000)) },
  { file: 'low.wav', line: `cannot play low.wav: ${outsideRate('500 Hz')}`,
    write: (path) => writeFileSync(path, wavWithHeader(500, 1, 100000)) },
  // Allowed by the core's rule; Chromium's media pipeline takes nothing below 3 kHz.
  { file: 'two-khz.wav', line: 'cannot play two-khz.wav: its sample rate, 2 kHz, is below the 3 kHz this browser plays',
    write: (path) => writeFileSync(path, wavWithHeader(2000, 1, 8000)) },
  { file: 'four-ghz.wav', line: `cannot play four-ghz.wav: ${outsideRate('4000000 kHz')}`,
    write: (path) => writeFileSync(path, wavWithHeader(4000000000, 1, 200000)) },
  { file: 'many.wav', line: 'cannot play many.wav: it has 65535 channels; morvek plays at most 8',
    write: (path) => writeFileSync(path, wavWithHeader(44100, 65535, 65535 * 8)) },
  // Chromium plays ten channels; the desktop's mixer takes eight at most.
  { file: 'ten.wav', line: 'cannot play ten.wav: it has 10 channels; morvek plays at most 8',
    write: (path) => writeFileSync(path, wavWithHeader(44100, 10, 441000)) },
  // A rate of 0 says nothing to judge: refused in general words, as on the desktop.
  { file: 'zero.wav', line: `cannot play zero.wav: ${notPlayable}`,
    write: (path) => writeFileSync(path, wavWithHeader(0, 65280, 264)) },
  { file: 'noise.flac', line: `cannot play noise.flac: ${notPlayable}`,
    write: (path) => writeFileSync(path, noise(200 << 10, 11)) },
  { file: 'zeros.wav', line: `cannot play zeros.wav: ${notPlayable}`, sparse: true,
    write: (path) => run('truncate', ['-s', '1G', path]) },
  { file: 'no\nsuch.mp3', line: `cannot play 'no'$'\\n''such.mp3': ${notPlayable}`,
    write: (path) => writeFileSync(path, noise(4096, 7)) },
  { file: 'junk.mp3', line: null, write: (path, work) => writeFileSync(path, Buffer.concat([noise(100 << 10, 5), mp3(work)])) },
  { file: 'zeros.mp3', line: null, write: (path, work) => writeFileSync(path, Buffer.concat([Buffer.alloc(100 << 10), mp3(work)])) },
  { file: 'loud.wav', line: null,
    write: (path) => run('ffmpeg', ['-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'anoisesrc=d=3:a=1,volume=18dB',
                                    '-c:a', 'pcm_f32le', path]) },
  // The same noise (peaks near 0.8) on all six channels: summed into a side unscaled, it passes full scale.
  { file: 'six.flac', line: null, mixWithinFullScale: true,
    write: (path) => run('sh', ['-c', 'sox -n -r 44100 -c 1 -t wav - synth 3 whitenoise vol 0.5 | '
                                      + `sox - -c 6 '${path}' remix 1 1 1 1 1 1`]) },
  { file: 'chained.ogg', line: null,
    write: (path, work) => {
      run('sox', ['-n', '-r', '44100', '-c', '2', join(work, 'a.ogg'), 'synth', '3', 'whitenoise', 'vol', '0.8']);
      run('sox', ['-n', '-r', '22050', '-c', '1', join(work, 'b.ogg'), 'synth', '3', 'whitenoise', 'vol', '0.8']);
      writeFileSync(path, Buffer.concat([readFileSync(join(work, 'a.ogg')), readFileSync(join(work, 'b.ogg'))]));
    } },
];

/// Three seconds of loud noise as an MP3, made once a folder.
function mp3(work) {
  const path = join(work, 'plain.mp3');
  if (!readdirSync(work).includes('plain.mp3')) {
    run('sh', ['-c', `sox -n -r 44100 -c 2 -t wav - synth 3 whitenoise vol 0.8 | lame --quiet - '${path}'`]);
  }
  return readFileSync(path);
}

/// Writes every case into a fresh folder (the 1 GB one sparse); `remove()` takes it away again.
export function writeOddFiles() {
  const folder = mkdtempSync(join(tmpdir(), 'morvek-odd-'));
  const work = mkdtempSync(join(folder, '.work-'));
  for (const c of oddCases) c.write(join(folder, c.file), work);
  rmSync(work, { recursive: true, force: true });
  return { folder, path: (c) => join(folder, c.file), remove: () => rmSync(folder, { recursive: true, force: true }) };
}

/// Resident bytes of this process's chromium renderers (the browser's children that render
/// pages), the largest: one page's renderer.
export function largestRendererBytes() {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const ours = (pid) => {
    for (let at = pid, steps = 0; at > 1 && steps < 16; at = parents.get(at) ?? 0, ++steps) {
      if (at === process.pid) return true;
    }
    return false;
  };
  let largest = 0;
  for (const pid of parents.keys()) {
    if (!ours(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) largest = Math.max(largest, Number(rss[1]) * 1024);
    } catch { /* gone meanwhile */ }
  }
  return largest;
}
