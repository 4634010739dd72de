// @file morvek-mp3-stream.js
// @brief An MP3's sound decoded as it is read, a piece at a time, for the video: memory stays the same for a
// minute's file and a day's.
//
// mediabunny keeps a record of every MP3 frame it has read, from the start of the file, and reads the whole file
// to tell its length: a 2 GB MP3 costs hundreds of megabytes before its video starts. Here the file is read as a
// stream, each frame found as mediabunny finds it (the same frames, so the same sound) and handed to the browser's
// decoder, and nothing is kept once it is decoded.

// Kilobits a second by MPEG version (MPEG-1, or MPEG-2 and 2.5), layer (I, II, III) and the header's index.
const kKilobits = {
  1: { 1: [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
       2: [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
       3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320] },
  2: { 1: [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
       2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
       3: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160] },
};
const kRates = [44100, 48000, 32000];
const kDecodeQueue = 16;  // frames handed to the decoder ahead of what it has given back

/// The frame header at `bytes[at..at+3]`, or null: { size, samples, rate, channels, versionBits, layerBits,
/// xingOffset }. The rate index 3, which is reserved, counts as 0, as FFmpeg and mediabunny take it.
export function mp3FrameHeader(bytes, at) {
  if (bytes[at] !== 0xff || (bytes[at + 1] & 0xe0) !== 0xe0) return null;
  const versionBits = (bytes[at + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const layerBits = (bytes[at + 1] >> 1) & 3;    // 3: layer I, 2: II, 1: III
  if (layerBits === 0) return null;
  const layer = 4 - layerBits;
  const mpeg1 = versionBits === 3;
  // A reserved version (1) is read as MPEG-2, as mediabunny reads it.
  const lowRate = mpeg1 ? 0 : 1;
  const kilobits = kKilobits[mpeg1 ? 1 : 2][layer][bytes[at + 2] >> 4];
  if (!kilobits) return null;
  const rate = kRates[((bytes[at + 2] >> 2) & 3) % 3] >> (lowRate + (versionBits === 0 ? 1 : 0));
  const padding = (bytes[at + 2] >> 1) & 1;
  const bitrate = kilobits * 1000;
  const size = layer === 1 ? (Math.floor(12 * bitrate / rate) + padding) * 4
    : layer === 2 ? Math.floor(144 * bitrate / rate) + padding
      : Math.floor(144 * bitrate / (rate << lowRate)) + padding;
  const samples = layer === 1 ? 384 : layer === 2 || mpeg1 ? 1152 : 576;
  const mono = (bytes[at + 3] >> 6) === 3;
  return { size, samples, rate, channels: mono ? 1 : 2, versionBits, layerBits,
           xingOffset: mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21) };
}

/// Bytes of a ReadableStream, looked at from a moving position; what lies before it is let go.
class StreamWindow {
  constructor(stream) {
    this.reader = stream.getReader();
    this.bytes = new Uint8Array(0);
    this.start = 0;     // the file position of bytes[0]
    this.ended = false;
  }

  // Makes bytes from file position `from` to `from + count` available when the stream holds them; false if it
  // ends before.
  async ensure(from, count) {
    // What lies before `from` goes, that of the stream's pieces too when `from` is beyond what has come (a tag).
    while (from > this.start + this.bytes.length && !this.ended) {
      this.start += this.bytes.length;
      this.bytes = new Uint8Array(0);
      await this.readPiece();
    }
    if (from > this.start) {
      this.bytes = this.bytes.subarray(Math.min(from - this.start, this.bytes.length));
      this.start = from;
    }
    while (this.start + this.bytes.length < from + count && !this.ended) await this.readPiece();
    return this.start + this.bytes.length >= from + count;
  }

  async readPiece() {
    const { done, value } = await this.reader.read();
    if (done) {
      this.ended = true;
      return;
    }
    const joined = new Uint8Array(this.bytes.length + value.length);
    joined.set(this.bytes);
    joined.set(value, this.bytes.length);
    this.bytes = joined;
  }

  at(position) { return this.bytes[position - this.start]; }

  slice(position, count) { return this.bytes.slice(position - this.start, position - this.start + count); }

  cancel() { this.reader.cancel().catch(() => {}); }
}

const kXing = [0x58, 0x69, 0x6e, 0x67];
const kInfo = [0x49, 0x6e, 0x66, 0x6f];

/// The MP3 frames of `stream` (a file `size` bytes long, null when unknown) that hold sound, in order, as Uint8Arrays,
/// found as mediabunny finds them: after ID3v2 tags at the start; each frame's header like the first one's (rate,
/// version, layer, channels); a search for the next one from the last byte of the one before; and frames tagged
/// Xing or Info, which hold no sound, left out.
export async function* mp3Frames(stream, size = null) {
  const window = new StreamWindow(stream);
  try {
    let position = 0;
    for (;;) {
      if (!(await window.ensure(position, 10))) break;
      const id3 = window.slice(position, 10);
      if (String.fromCharCode(id3[0], id3[1], id3[2]) !== 'ID3' || id3[3] === 0xff || id3[4] === 0xff
          || (id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) break;
      const tagSize = (id3[6] << 21) | (id3[7] << 14) | (id3[8] << 7) | id3[9];
      position += 10 + tagSize + ((id3[5] & 0x10) !== 0 ? 10 : 0);
    }
    let first = null;
    for (;;) {
      if (!(await window.ensure(position, 4))) return;
      const header = mp3FrameHeader([window.at(position), window.at(position + 1), window.at(position + 2),
                                     window.at(position + 3)], 0);
      const fits = header && (size === null || size - position >= header.size);
      const matches = header && (!first || (header.rate === first.rate && header.versionBits === first.versionBits
        && header.layerBits === first.layerBits && header.channels === first.channels));
      if (!fits || !matches) {
        position += 1;
        continue;
      }
      if (!(await window.ensure(position, Math.max(header.size, header.xingOffset + 4)))
          && window.start + window.bytes.length < position + header.size) return;
      const tag = window.slice(position + header.xingOffset, 4);
      const xing = [kXing, kInfo].some((word) => word.every((byte, index) => tag[index] === byte));
      if (!xing) {
        first ??= header;
        yield window.slice(position, header.size);
      }
      // In case the frame is a byte short, the next one is looked for from its last byte.
      position += header.size - 1;
    }
  } finally {
    window.cancel();
  }
}

/// The sound of the MP3 `stream` at `sampleRate` with `channels`, decoded by the browser a piece at a time, as
/// AudioData in order (each to be closed by the taker); throws what the decoder throws.
export async function* decodeMp3(stream, size, sampleRate, channels) {
  const decoded = [];
  let failure = null;
  let wake = null;
  const rouse = () => { wake?.(); wake = null; };
  const decoder = new AudioDecoder({
    output: (data) => { decoded.push(data); rouse(); },
    error: (error) => { failure = error; rouse(); },
  });
  decoder.addEventListener?.('dequeue', rouse);
  decoder.configure({ codec: 'mp3', sampleRate, numberOfChannels: channels });
  let timestamp = 0;
  try {
    for await (const frame of mp3Frames(stream, size)) {
      if (failure) throw failure;
      const header = mp3FrameHeader(frame, 0);
      decoder.decode(new EncodedAudioChunk({ type: 'key', timestamp: Math.round(timestamp), data: frame }));
      timestamp += header.samples * 1e6 / header.rate;
      while (decoded.length > 0) yield decoded.shift();
      // The decoder is kept a few frames ahead, not the whole file.
      while (decoder.decodeQueueSize > kDecodeQueue && decoded.length === 0 && !failure) {
        await new Promise((resolve) => {
          wake = resolve;
          setTimeout(resolve, 20);
        });
      }
    }
    await decoder.flush();
    if (failure) throw failure;
    while (decoded.length > 0) yield decoded.shift();
  } finally {
    for (const data of decoded) data.close();
    if (decoder.state !== 'closed') decoder.close();
  }
}
