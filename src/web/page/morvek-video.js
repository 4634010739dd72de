// @file morvek-video.js
// @brief "make a video…": the chosen music rendered into one video file with morvek-capture's own frames, written
// into the origin's private file system as it is made and offered as an ordinary download.
//
// The frames come from morvek-frames.wasm, the capture's C++ frame-making; the sound is decoded by mediabunny as
// the render goes, pushed into it a piece at a time and encoded beside the frames. Only the encoder is the
// browser's. mediabunny and the frames' module are loaded at the first video, so the show never waits for them.
import { morvekChoices } from './morvek-choices.js';
import { musicHead, mp3Trim } from './morvek-music-trim.js';
import { morvekSettings } from './morvek-settings.js';

// The choices of the controls, as morvek-capture's --size would take them.
const kSizes = { '1024x768': [1024, 768], '720p': [1280, 720], '1080p': [1920, 1080] };
const kSampleRate = 44100;     // the analysis rate of the frames (kSampleRate in FrequencyBins.h)
const kFolder = 'morvek-videos';  // in the origin's private file system
// morvekFramesNext's answers (MorvekFramesNextResult in PageFrames.h).
const kFrameMade = 1;
const kNoMoreFrames = 0;
const kSoundNeeded = 2;
// H.264 High, which plays everywhere and which video sites take; VP9 in WebM where there is no H.264 encoder.
const kContainers = [
  { codec: 'avc', fullCodecString: 'avc1.640028', format: 'mp4', extension: 'mp4' },
  { codec: 'vp9', fullCodecString: undefined, format: 'webm', extension: 'webm' },
];
const kAudioBitRate = 192000;
// The settings window's picture-mode check box, numbered as kPainBoxId in SettingsDialogTemplate.h.
const kPainBoxId = 1006;

class Cancelled extends Error {}

/// A fault the visitor can meet, with the line that says so.
class VideoFault extends Error {}

// Linear interpolation from the music's rate to the frames' rate, across the pieces as they come. Output frame k
// lies at input frame k * fromRate / kSampleRate, found in whole numbers so that no error builds up over hours.
export class RateConverter {
  constructor(fromRate) {
    this.fromRate = fromRate;
    this.made = 0;       // output frames so far
    this.consumed = 0;   // input frames before the next piece
    this.last = [0, 0];  // input frame consumed - 1
  }

  // Interleaved stereo at kSampleRate from the planes `left` and `right`.
  convert(left, right) {
    const count = left.length;
    if (this.fromRate === kSampleRate) {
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
      const index = Math.floor(scaled / kSampleRate);
      if (index >= end) break;
      const fraction = (scaled - index * kSampleRate) / kSampleRate;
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
    if (this.fromRate === kSampleRate) return Float32Array.from(out);
    for (; Math.floor(this.made * this.fromRate / kSampleRate) < this.consumed; this.made += 1) out.push(...this.last);
    return Float32Array.from(out);
  }
}

export const morvekVideo = {
  libraries: null,   // { mediabunny, frames } once loaded
  render: null,      // the render under way: { cancelled, ... }
  download: null,    // the finished video's object URL

  element(id) { return document.getElementById(id); },

  setState(state) { document.body.dataset.video = state; },

  setProgress(fraction) {
    document.body.dataset.videoProgress = String(fraction);
    this.element('video-progress').value = fraction;
  },

  say(text) { this.element('video-status').textContent = text; },

  watch() {
    this.element('make-video').addEventListener('click', (event) => {
      event.currentTarget.blur();
      this.make().catch(() => {});
    });
    this.element('video-cancel').addEventListener('click', (event) => {
      event.currentTarget.blur();
      this.cancel();
    });
    for (const id of ['video-size', 'video-fps']) {
      const control = this.element(id);
      control.addEventListener('change', () => control.blur());
    }
    // A page closed mid-render left its unfinished video behind; nothing else is kept between visits.
    this.clearFolder(null).catch(() => {});
  },

  // Every file of the private folder but `keep`.
  async clearFolder(keep) {
    if (!navigator.storage?.getDirectory) return;
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle(kFolder, { create: true });
    for await (const name of folder.keys()) {
      if (name !== keep) await folder.removeEntry(name).catch(() => {});
    }
  },

  async loadLibraries() {
    if (!this.libraries) {
      const [mediabunny, framesModule] = await Promise.all([import('./mediabunny.js'), import('./morvek-frames.js')]);
      this.libraries = { mediabunny, frames: await framesModule.default() };
    }
    return this.libraries;
  },

  // The first container whose video and sound this browser can encode.
  async chooseContainer(mediabunny, width, height, fps) {
    for (const container of kContainers) {
      const video = await mediabunny.canEncodeVideo(container.codec, {
        width, height, frameRate: fps, bitrate: mediabunny.QUALITY_HIGH, fullCodecString: container.fullCodecString,
      });
      const sound = await mediabunny.canEncodeAudio('opus', { numberOfChannels: 2, sampleRate: 48000,
                                                             bitrate: kAudioBitRate });
      if (video && sound) return container;
    }
    throw new VideoFault('This browser has no encoder for the video: neither H.264 nor VP9 with Opus.');
  },

  // The music to make a video of, as mediabunny reads it: a chosen or dropped file, or one from the page's folder;
  // with the encoder's silence to trim from an MP3.
  async musicSource(mediabunny) {
    const name = morvekChoices.music;
    if (!name) throw new VideoFault('There is no music to make a video of.');
    const file = morvekChoices.files.get(name)?.file;
    const head = await musicHead(file, name).catch(() => null);
    return {
      name,
      source: file ? new mediabunny.BlobSource(file) : new mediabunny.UrlSource(name),
      trim: (head && mp3Trim(head)) ?? { skip: 0, length: null },
    };
  },

  // "song.mp3" -> "song.mp4": the download is named after the music.
  downloadName(musicName, extension) {
    const base = musicName.split('/').pop().replace(/\.[^.]*$/, '') || 'morvek';
    return `${base}.${extension}`;
  },

  async make() {
    if (this.render) return;
    const render = { cancelled: false, output: null, folder: null, fileName: null };
    this.render = render;
    this.setState('rendering');
    this.setProgress(0);
    this.element('make-video').disabled = true;
    this.element('video-cancel').hidden = false;
    this.element('video-download').hidden = true;
    this.say('starting…');
    try {
      await this.renderInto(render);
      this.setProgress(1);
      this.setState('done');
    } catch (error) {
      await this.discard(render);
      if (render.cancelled) {
        this.say('The video was cancelled.');
        this.setState('cancelled');
      } else {
        this.say(error instanceof VideoFault ? error.message : `The video could not be made: ${error?.message ?? error}`);
        this.setState('failed');
      }
    } finally {
      this.render = null;
      this.element('make-video').disabled = false;
      this.element('video-cancel').hidden = true;
    }
  },

  cancel() {
    if (!this.render) return;
    this.render.cancelled = true;
    // The encoders stop now; the loop sees the flag at its next step and cleans up.
    this.render.output?.cancel().catch(() => {});
  },

  // Whatever an unfinished render wrote goes.
  async discard(render) {
    await render.output?.cancel().catch(() => {});
    if (render.folder && render.fileName) await render.folder.removeEntry(render.fileName).catch(() => {});
  },

  checkCancelled(render) {
    if (render.cancelled) throw new Cancelled();
  },

  async renderInto(render) {
    if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined' || typeof VideoFrame === 'undefined') {
      throw new VideoFault('This browser cannot make videos: it has no WebCodecs.');
    }
    if (!navigator.storage?.getDirectory) {
      throw new VideoFault('This browser cannot make videos: it has no private file system to write them into.');
    }
    const [width, height] = kSizes[this.element('video-size').value] ?? kSizes['1024x768'];
    const fps = Number(this.element('video-fps').value) || 30;
    const { mediabunny, frames } = await this.loadLibraries();
    this.checkCancelled(render);
    const container = await this.chooseContainer(mediabunny, width, height, fps);
    const music = await this.musicSource(mediabunny);

    const input = new mediabunny.Input({ formats: mediabunny.ALL_FORMATS, source: music.source });
    let track;
    try {
      track = await input.getPrimaryAudioTrack();
    } catch (error) {
      throw new VideoFault(`${music.name} cannot be decoded: it is not a sound file this browser knows.`);
    }
    if (!track) throw new VideoFault(`${music.name} cannot be decoded: it holds no sound.`);
    if (!(await track.canDecode())) {
      throw new VideoFault(`${music.name} cannot be decoded: this browser has no decoder for its sound.`);
    }
    const seconds = await input.computeDuration().catch(() => 0);
    const expectedFrames = Math.max(1, Math.ceil(seconds * fps));
    this.checkCancelled(render);

    await this.clearFolder(null);
    const root = await navigator.storage.getDirectory();
    render.folder = await root.getDirectoryHandle(kFolder, { create: true });
    render.fileName = this.downloadName(music.name, container.extension);
    const handle = await render.folder.getFileHandle(render.fileName, { create: true });
    const writable = await handle.createWritable();

    const format = container.format === 'mp4' ? new mediabunny.Mp4OutputFormat() : new mediabunny.WebMOutputFormat();
    const output = new mediabunny.Output({ format, target: new mediabunny.StreamTarget(writable, { chunked: true }) });
    render.output = output;
    const videoSource = new mediabunny.VideoSampleSource({
      codec: container.codec, fullCodecString: container.fullCodecString, bitrate: mediabunny.QUALITY_HIGH,
      keyFrameInterval: 2,
    });
    const soundSource = new mediabunny.AudioSampleSource({ codec: 'opus', bitrate: kAudioBitRate });
    output.addVideoTrack(videoSource, { frameRate: fps });
    output.addAudioTrack(soundSource);
    await output.start();

    const gain = morvekChoices.gainControl() || '1';
    // Picture mode as the settings window has it ticked now.
    const painMode = morvekSettings.controls.get(kPainBoxId)?.classList.contains('checked') ? 1 : 0;
    // The flash limit as the page's control has it, where the page has one.
    const flashLimit = morvekChoices.flashControl?.() ? 1 : 0;
    const gainText = this.cString(frames, gain);
    const maker = frames._morvekFramesOpen(width, height, fps, 1, painMode, flashLimit, gainText);
    frames._free(gainText);
    if (!maker) throw new VideoFault(`The gain ${gain} cannot be used for a video.`);
    try {
      await this.renderFrames(render, { frames, maker, mediabunny, track, videoSource, soundSource, width, height,
                                        fps, expectedFrames, trim: music.trim });
    } finally {
      frames._morvekFramesClose(maker);
    }
    this.checkCancelled(render);
    await output.finalize();
    const file = await handle.getFile();
    if (this.download) URL.revokeObjectURL(this.download);
    this.download = URL.createObjectURL(file);
    const link = this.element('video-download');
    link.href = this.download;
    link.download = render.fileName;
    link.textContent = `download ${render.fileName}`;
    link.hidden = false;
    this.say(`${render.fileName} is ready.`);
  },

  cString(frames, text) {
    const size = frames.lengthBytesUTF8(text) + 1;
    const pointer = frames._malloc(size);
    frames.stringToUTF8(text, pointer, size);
    return pointer;
  },

  async renderFrames(render, job) {
    const { frames, maker, mediabunny, track, videoSource, width, height, fps, expectedFrames, trim } = job;
    const sound = { samples: new mediabunny.AudioSampleSink(track).samples(), trim, decoded: 0, kept: 0,
                    converter: null };
    let frame = 0;
    const started = performance.now();
    for (;;) {
      this.checkCancelled(render);
      const result = frames._morvekFramesNext(maker);
      if (result === kNoMoreFrames) break;
      if (result === kSoundNeeded) {
        if (!(await this.feedSound(job, sound, true))) {
          if (sound.converter) this.pushStereo(frames, maker, sound.converter.finish());
          frames._morvekFramesSoundEnded(maker);
        }
        continue;
      }
      if (result !== kFrameMade) {
        throw new VideoFault(`The music cannot be made into a video: ${frames.UTF8ToString(frames._morvekFramesError(maker))}.`);
      }
      const pixels = frames._morvekFramesPixels(maker);
      // VideoFrame copies the pixels at once: the wasm side may overwrite them with the next frame.
      const videoFrame = new VideoFrame(frames.HEAPU8.subarray(pixels, pixels + 4 * width * height), {
        format: 'BGRX', codedWidth: width, codedHeight: height,
        timestamp: Math.round(frame * 1e6 / fps), duration: Math.round(1e6 / fps),
      });
      const sample = new mediabunny.VideoSample(videoFrame);
      await videoSource.add(sample);
      sample.close();
      frame += 1;
      this.showProgress(frame, Math.max(expectedFrames, frame + 1), started);
    }
    // Sound after the last frame's start is in the video too, as the capture of a whole track has it.
    while (await this.feedSound(job, sound, false)) this.checkCancelled(render);
    if (frame === 0) throw new VideoFault('The music holds no sound to make a video of.');
  },

  // The next decoded piece of the music, trimmed as FFmpeg trims it (`sound.trim`), to the encoder and, when
  // `toFrames`, into the frames. False once there is no more.
  async feedSound(job, sound, toFrames) {
    const { frames, maker, mediabunny, soundSource } = job;
    const next = await sound.samples.next();
    if (next.done) return false;
    const sample = next.value;
    try {
      const count = sample.numberOfFrames;
      const from = Math.max(0, sound.trim.skip - sound.decoded);
      const to = sound.trim.length === null ? count
        : Math.min(count, sound.trim.skip + sound.trim.length - sound.decoded);
      sound.decoded += count;
      if (to <= from) return true;
      const kept = to - from;
      const channels = Math.min(2, sample.numberOfChannels);
      const data = new Float32Array(channels * kept);
      const planes = [];
      for (let channel = 0; channel < channels; channel += 1) {
        const plane = data.subarray(channel * kept, (channel + 1) * kept);
        sample.copyTo(plane, { planeIndex: channel, format: 'f32-planar', frameOffset: from, frameCount: kept });
        planes.push(plane);
      }
      if (toFrames) {
        sound.converter ??= new RateConverter(sample.sampleRate);
        // A mono track goes to both sides at 1/sqrt(2), as FFmpeg's default mix gives it to morvek-capture.
        const [left, right] = channels === 1 ? Array(2).fill(planes[0].map((value) => value * Math.SQRT1_2)) : planes;
        this.pushStereo(frames, maker, sound.converter.convert(left, right));
      }
      const piece = new mediabunny.AudioSample({ data, format: 'f32-planar', numberOfChannels: channels,
                                                 sampleRate: sample.sampleRate, timestamp: sound.kept / sample.sampleRate });
      sound.kept += kept;
      await soundSource.add(piece);
      piece.close();
      return true;
    } finally {
      sample.close();
    }
  },

  pushStereo(frames, maker, stereo) {
    const frameCount = stereo.length / 2;
    const space = frames._morvekFramesSoundSpace(maker, frameCount);
    frames.HEAPF32.set(stereo, space >> 2);
    frames._morvekFramesSoundPushed(maker, frameCount);
  },

  showProgress(done, total, started) {
    const fraction = Math.min(done / total, 0.999);
    this.setProgress(fraction);
    const elapsed = (performance.now() - started) / 1000;
    const left = Math.max(0, Math.round(elapsed / fraction - elapsed));
    this.say(`rendering: ${Math.floor(left / 60)}:${String(left % 60).padStart(2, '0')} left`);
  },
};
