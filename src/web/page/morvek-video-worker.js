// @file morvek-video-worker.js
// @brief The page's video made off the show's thread: a module worker that opens the chosen music, makes
// morvek-capture's frames in morvek-frames.wasm, encodes them with the sound, and writes the file the page gave it.
//
// The page (morvek-video.js) starts one worker a video and talks to it in messages, so that the show's frames on
// the main thread never wait for a frame of the video. The sound is decoded by mediabunny as the render goes,
// pushed into the frames a piece at a time and encoded beside them.
//
// From the page: { type: 'start', job }, then { type: 'room', handle } (null: the video is not to be made), and
// { type: 'cancel' } at any time. To the page: 'note' lines, 'space' once the music's length and the download's name
// are known, 'progress', and at the end 'done', 'failed' or 'cancelled', each after 'probe' (what a test recorded).
import { decodeMp3 } from './morvek-mp3-stream.js';
import { musicHead, mp3Trim } from './morvek-music-trim.js';
import { MorvekFramesNextResult } from './morvek-constants.js';
import { checkOnServer, kMusicProblems } from './morvek-music-check.js';
import { RateConverter, kSampleRate, mixToStereo, mixWeights, withinFullScale } from './morvek-video-sound.js';
import { alphaOption, chooseContainer, kAudioBitRate, outputFormat, videoQuality } from './morvek-video-formats.js';
import { coverFileBeside, coverInTags } from './morvek-cover.js';

const { kFrameMade, kNoMoreFrames, kSoundNeeded } = MorvekFramesNextResult;  // morvekFramesNext's answers
const kProgressMillis = 100;  // the page hears of the progress at most this often

/// What to keep of an Ogg stream (Opus, Vorbis): its last page's granule position says where the sound ends, inside
/// the last packet, and FFmpeg ends it there for morvek-capture. mediabunny leaves out the start's pre-skip but gives
/// the last packet whole (a 3 s Opus file decodes to 3.0135 s, a frame more at 30 fps), so the end is cut here at the
/// length the granule gives. Other formats are kept whole.
function oggTrim(mediabunny, format, seconds, rate) {
  const ogg = format instanceof mediabunny.OggInputFormat && seconds > 0;
  return { skip: 0, length: ogg ? Math.round(seconds * rate) : null };
}

class Cancelled extends Error {}

/// A fault the visitor can meet, with the line that says so.
class VideoFault extends Error {}

const post = (message) => self.postMessage(message);

export const morvekVideo = {
  libraries: null,   // { mediabunny, frames } once loaded
  render: null,      // the render under way: { cancelled, job, ... }
  roomAnswer: null,  // resolves with the page's answer to 'space'

  async loadLibraries() {
    if (!this.libraries) {
      const [mediabunny, framesModule] = await Promise.all([import('./mediabunny.js'), import('./morvek-frames.js')]);
      this.libraries = { mediabunny, frames: await framesModule.default() };
    }
    return this.libraries;
  },

  // The list's length in seconds as mediabunny reads it from each file, within `millis`; what it could not tell in
  // that time counts as nothing.
  async listSeconds(mediabunny, tracks, millis = 3000) {
    const end = performance.now() + millis;
    let seconds = 0;
    for (const entry of tracks) {
      const left = end - performance.now();
      if (left <= 0) break;
      const input = new mediabunny.Input({ formats: mediabunny.ALL_FORMATS, source: this.source(mediabunny, entry) });
      let timer = null;
      seconds += await Promise.race([this.seconds(mediabunny, input),
                                     new Promise((resolve) => { timer = setTimeout(() => resolve(0), left); })]);
      clearTimeout(timer);
      input.dispose();
    }
    return seconds;
  },

  // The length of `input` in seconds, 0 when it cannot be told. An MP3's is what its first frames say (the frame
  // count of its Xing tag, or its size at its first frame's rate): mediabunny would read it all to count its frames.
  async seconds(mediabunny, input) {
    const format = await input.getFormat().catch(() => null);
    const seconds = format instanceof mediabunny.Mp3InputFormat ? input.getDurationFromMetadata()
      : input.computeDuration();
    return (await seconds.catch(() => 0)) ?? 0;
  },

  // The decoded sound of `track` of `input`, read from `entry`, a piece at a time. An MP3 is read as a stream and
  // decoded as it comes (morvek-mp3-stream.js), so that its memory does not grow with its length.
  async soundOf(mediabunny, entry, input, track) {
    const format = await input.getFormat().catch(() => null);
    if (!(format instanceof mediabunny.Mp3InputFormat)) return new mediabunny.AudioSampleSink(track).samples();
    if (entry.file) return decodeMp3(entry.file.stream(), entry.file.size, track.sampleRate, track.numberOfChannels);
    const response = await fetch(new URL(entry.path, location.href).href);
    if (!response.ok || !response.body) throw new Error(`the server answers ${response.status}`);
    const length = Number(response.headers.get('Content-Length'));
    return decodeMp3(response.body, length > 0 ? length : null, track.sampleRate, track.numberOfChannels);
  },

  // What mediabunny reads `entry` from: the chosen file, or the page's folder, where the worker lies too (mediabunny
  // needs the whole address).
  source(mediabunny, entry) {
    return entry.file ? new mediabunny.BlobSource(entry.file)
      : new mediabunny.UrlSource(new URL(entry.path, location.href).href);
  },

  // The music to make a video of, as the show plays it: the names chosen or dropped together last (several files, a
  // folder) as the core makes tracks of them, in their order; else the one file the show took, the default music.
  // Each track says what mediabunny reads and how much of the list it is (its size); `folder` names the download.
  musicList(frames, job) {
    const { names, files } = job;
    const list = frames._morvekTracksOpen();
    try {
      for (const name of names) {
        const text = this.cString(frames, name);
        frames._morvekTracksAdd(list, text);
        frames._free(text);
      }
      const count = frames._morvekTracksExpand(list);
      const problems = Array.from({ length: frames._morvekTracksProblemCount(list) },
                                  (_, index) => frames.UTF8ToString(frames._morvekTracksProblem(list, index)));
      const tracks = Array.from({ length: count }, (_, index) => {
        const path = frames.UTF8ToString(frames._morvekTracksPath(list, index));
        const file = files.get(path) ?? null;
        return { path, name: frames.UTF8ToString(frames._morvekTracksName(list, index)), file, weight: file?.size ?? 1 };
      });
      // A dropped folder alone gives the video its name; anything else is named after its first track.
      const folder = names.length === 1 && names[0].endsWith('/') ? names[0].slice(0, -1).split('/').pop() : null;
      return { tracks, problems, folder };
    } finally {
      frames._morvekTracksClose(list);
    }
  },

  // What the core answers about `text` (a name) through `ask(list, pointer)`, a text of the frames' module.
  askAbout(frames, text, ask) {
    const list = frames._morvekTracksOpen();
    const pointer = this.cString(frames, text);
    try {
      return frames.UTF8ToString(ask(list, pointer));
    } finally {
      frames._free(pointer);
      frames._morvekTracksClose(list);
    }
  },

  // `name` as a line of a message shows it: quoted where it holds what a line cannot (quotedName).
  quoted(frames, name) { return this.askAbout(frames, name, (list, text) => frames._morvekTracksQuoted(list, text)); },

  // Why sound of this rate and channel count is not played, in the core's words (PlayableMusic); null when it is.
  refusal(frames, path, sampleRate, channels) {
    return this.askAbout(frames, path,
                         (list, text) => frames._morvekTracksRefusal(list, text, sampleRate, channels)) || null;
  },

  // The show's line for `path`, which cannot be played for `problem` (a MusicProblem). The worker lies in the
  // page's folder, so its own address names that folder as the show names it.
  unplayable(frames, path, problem) {
    const folder = this.cString(frames, new URL('.', location.href).href);
    try {
      return this.askAbout(frames, path, (list, text) => frames._morvekTracksUnplayable(list, text, problem, folder));
    } finally {
      frames._free(folder);
    }
  },

  // `entry` of the list opened for decoding from its start, with the encoder's silence to trim from an MP3; a
  // VideoFault that names it when it cannot be played, in the show's words.
  async openTrack(mediabunny, frames, entry) {
    const name = this.quoted(frames, entry.path);
    const problems = kMusicProblems;
    const problem = entry.file ? (entry.file.size === 0 ? problems.empty : problems.none)
      : await checkOnServer(entry.path);
    if (problem !== problems.none) throw new VideoFault(this.unplayable(frames, entry.path, problem));
    const notSound = () => new VideoFault(this.unplayable(frames, entry.path, problems.notSound));
    const head = await musicHead(entry.file, entry.path).catch(() => null);
    const input = new mediabunny.Input({ formats: mediabunny.ALL_FORMATS, source: this.source(mediabunny, entry) });
    try {
      let track;
      try {
        track = await input.getPrimaryAudioTrack();
      } catch (error) {
        throw notSound();
      }
      if (!track) throw notSound();
      const refused = this.refusal(frames, entry.path, track.sampleRate, track.numberOfChannels);
      if (refused) throw new VideoFault(refused);
      if (!(await track.canDecode())) throw notSound();
      const seconds = await this.seconds(mediabunny, input);
      const format = await input.getFormat().catch(() => null);
      return {
        entry, name, input, seconds,
        samples: await this.soundOf(mediabunny, entry, input, track),
        trim: (head && mp3Trim(head)) ?? oggTrim(mediabunny, format, seconds, track.sampleRate),
        weights: mixWeights(track.numberOfChannels),
        rate: track.sampleRate,
        toFrames: new RateConverter(track.sampleRate),
        toEncoder: null,  // set by openNextTrack
        decoded: 0,  // frames decoded, at the track's rate
        kept: 0,     // of them, not trimmed
      };
    } catch (error) {
      input.dispose();
      throw error;
    }
  },

  // The next track of `sound.list` that opens, from `sound.next` on, as `sound.track`; false when none is left. With
  // several tracks one that cannot be played is said in a line and left out, as morvek-capture leaves it out; a
  // single track's fault, or a list of which none plays, is the video's.
  async openNextTrack(mediabunny, frames, sound) {
    const { tracks } = sound.list;
    while (sound.next < tracks.length) {
      const entry = tracks[sound.next];
      sound.next += 1;
      let track;
      try {
        track = await this.openTrack(mediabunny, frames, entry);
        // The encoder takes one rate throughout: the first track's, where it can, so that a single track's sound
        // is encoded as it was recorded; later tracks at other rates are converted to it.
        sound.encoderRate ??= (await this.encodes(mediabunny, track.rate)) ? track.rate : kSampleRate;
        track.toEncoder = new RateConverter(track.rate, sound.encoderRate);
        sound.track = track;
      } catch (error) {
        if (tracks.length === 1 || !(error instanceof VideoFault)) throw error;
        this.skip(error.message);
        continue;
      }
      // A cover that cannot be shown ends the video, as it ends the capture: it is not the track's fault.
      if (sound.covers) await this.coverFrom(sound, track);
      return true;
    }
    if (sound.heard === 0) {
      throw new VideoFault(tracks.length === 1 ? 'The music holds no sound to make a video of.'
        : `None of the ${tracks.length} music files can be played.`);
    }
    return false;
  },

  async encodes(mediabunny, sampleRate) {
    return mediabunny.canEncodeAudio('opus', { numberOfChannels: 2, sampleRate, bitrate: kAudioBitRate })
      .catch(() => false);
  },

  skip(reason) { post({ type: 'note', text: `skipped: ${reason}` }); },

  // "song.mp3" -> "song.mp4": the download is named after the music.
  downloadName(musicName, extension) {
    const base = musicName.split('/').pop().replace(/\.[^.]*$/, '') || 'morvek';
    return `${base}.${extension}`;
  },

  checkCancelled(render) {
    if (render.cancelled) throw new Cancelled();
  },

  // The page's answer to 'space': the file to write, or null when the video is not to be made.
  askForRoom(message) {
    return new Promise((resolve) => {
      this.roomAnswer = resolve;
      post(message);
    });
  },

  // The whole render of `job`; the page hears how it ended.
  async make(job) {
    const render = { cancelled: false, output: null, job, sound: null };
    this.render = render;
    let end;
    try {
      await this.renderInto(render);
      end = { type: 'done' };
    } catch (error) {
      render.sound?.track?.input.dispose();
      await render.output?.cancel().catch(() => {});
      if (render.cancelled || error instanceof Cancelled) end = { type: 'cancelled' };
      else end = { type: 'failed', text: error instanceof VideoFault ? error.message
        : `The video could not be made: ${error?.message ?? error}` };
    }
    this.render = null;
    post({ type: 'probe', values: Object.fromEntries(Object.entries(self).filter(([key]) => key.startsWith('morvekTest'))) });
    post(end);
  },

  cancel() {
    if (!this.render) return;
    this.render.cancelled = true;
    this.roomAnswer?.(null);
    // The encoders stop now; the loop sees the flag at its next step and cleans up.
    this.render.output?.cancel().catch(() => {});
  },

  async renderInto(render) {
    const { job } = render;
    const { width, height, fps } = job;
    const { mediabunny, frames } = await this.loadLibraries();
    this.checkCancelled(render);
    const container = await chooseContainer(mediabunny, width, height, fps, job.format);
    if (!container) {
      throw new VideoFault(job.format === 'transparent' ? 'This browser has no encoder for a transparent WebM: VP9 with Opus.'
        : 'This browser has no encoder for the video: neither H.264 nor VP9 with Opus.');
    }
    if (container.alpha && job.picture.kind !== 'none') {
      throw new VideoFault('A transparent WebM cannot have a picture behind the band: the picture would leave nothing '
                           + 'to see through. Choose no picture behind, or an MP4.');
    }
    const list = this.musicList(frames, job);
    for (const problem of list.problems) post({ type: 'note', text: problem });
    if (list.tracks.length === 0) throw new VideoFault(list.problems[0] ?? 'There is no music to make a video of.');
    const gainText = this.cString(frames, job.gain);
    const maker = frames._morvekFramesOpen(width, height, fps, 1, job.painMode, job.flashLimit, job.fill ? 1 : 0,
                                           gainText);
    frames._free(gainText);
    if (!maker) throw new VideoFault(`The gain ${job.gain} cannot be used for a video.`);
    try {
      await this.renderWith(render, { mediabunny, frames, maker, container, list });
    } finally {
      frames._morvekFramesClose(maker);
    }
  },

  // The render of `list` through the frames `maker`, into `container`.
  async renderWith(render, { mediabunny, frames, maker, container, list }) {
    const { job } = render;
    const { width, height, fps } = job;
    if (container.alpha) frames._morvekFramesWithAlpha(maker);
    // The picture behind the band, and the first track with its cover, before the file is made: music or a
    // picture that cannot be used leaves nothing behind.
    if (job.picture.kind === 'file') {
      const problem = this.pictureFrom(frames, maker, 0, new Uint8Array(await job.picture.file.arrayBuffer()));
      if (problem) throw new VideoFault(this.pictureLine(frames, job.picture.file.name, problem));
    }
    const sound = { list, next: 0, track: null, heard: 0, encoderRate: null, made: 0, weightDone: 0, pushed: 0,
                    covers: job.picture.kind === 'cover' ? { frames, maker, files: job.files } : null };
    render.sound = sound;
    await this.openNextTrack(mediabunny, frames, sound);
    this.checkCancelled(render);

    const seconds = list.tracks.length === 1 ? sound.track.seconds : await this.listSeconds(mediabunny, list.tracks);
    const downloadName = this.downloadName(list.folder ?? sound.track.entry.name, container.extension);
    const handle = await this.askForRoom({ type: 'space', seconds, downloadName,
                                           quotedName: this.quoted(frames, downloadName) });
    this.checkCancelled(render);
    if (!handle) throw new Cancelled();
    const writable = await handle.createWritable();

    const output = new mediabunny.Output({ format: outputFormat(mediabunny, container),
                                           target: new mediabunny.StreamTarget(writable, { chunked: true }) });
    render.output = output;
    const videoSource = new mediabunny.VideoSampleSource({
      codec: container.codec, fullCodecString: container.fullCodecString,
      quality: videoQuality(mediabunny, container.codec, width, height, fps),
      keyFrameInterval: 2,
      ...alphaOption(container),
    });
    const soundSource = new mediabunny.AudioSampleSource({ codec: 'opus', bitrate: kAudioBitRate });
    output.addVideoTrack(videoSource, { frameRate: fps });
    output.addAudioTrack(soundSource);
    await output.start();

    await this.renderFrames(render, { frames, maker, mediabunny, sound, videoSource, soundSource, width, height, fps,
                                      pixelFormat: container.alpha ? 'BGRA' : 'BGRX' });
    this.checkCancelled(render);
    await output.finalize();
  },

  // Lays the frames from `fromSoundFrame` on over the picture file `bytes` (null: black); "" when it is taken, else
  // the decoder's reason.
  pictureFrom(frames, maker, fromSoundFrame, bytes) {
    const size = bytes?.length ?? 0;
    const pointer = size > 0 ? frames._malloc(size) : 0;
    try {
      if (size > 0) frames.HEAPU8.set(bytes, pointer);
      return frames.UTF8ToString(frames._morvekFramesPictureFrom(maker, fromSoundFrame, pointer, size));
    } finally {
      if (pointer) frames._free(pointer);
    }
  },

  // The line that refuses the picture `name` for `problem`, as morvek-capture says it (pictureRefusal).
  pictureLine(frames, name, problem) { return `cannot use the picture ${this.quoted(frames, name)}: ${problem}`; },

  // The cover of the track just opened, behind the frames from its first sound on: the picture in its tags, else a
  // cover file chosen with it in its folder (kCoverFileNames of src/backdrop/TrackCover.h), else black. A cover that
  // cannot be decoded ends the video with its line, as it ends morvek-capture --background cover.
  async coverFrom(sound, track) {
    const { frames, maker, files } = sound.covers;
    const blob = track.entry.file ?? await this.fetched(track.entry.path);
    const inTags = await coverInTags(blob).catch(() => null);
    let bytes = inTags;
    let line = (problem) => `cannot use the cover in the tags of ${this.quoted(frames, track.entry.path)}: ${problem}`;
    if (!bytes) {
      const beside = coverFileBeside(track.entry.path, files);
      if (beside) {
        bytes = new Uint8Array(await beside.file.arrayBuffer());
        line = (problem) => this.pictureLine(frames, beside.name, problem);
      }
    }
    const problem = this.pictureFrom(frames, maker, sound.pushed, bytes);
    if (problem) throw new VideoFault(line(problem));
  },

  // The page's own music (the default track) as one blob, for its tags.
  async fetched(path) {
    const response = await fetch(new URL(path, location.href).href);
    if (!response.ok) throw new Error(`the server answers ${response.status}`);
    return response.blob();
  },

  cString(frames, text) {
    const size = frames.lengthBytesUTF8(text) + 1;
    const pointer = frames._malloc(size);
    frames.stringToUTF8(text, pointer, size);
    return pointer;
  },

  async renderFrames(render, job) {
    const { frames, maker, mediabunny, sound, videoSource, width, height, fps, pixelFormat } = job;
    let frame = 0;
    let told = 0;
    for (;;) {
      this.checkCancelled(render);
      const result = frames._morvekFramesNext(maker);
      if (result === kNoMoreFrames) break;
      if (result === kSoundNeeded) {
        if (!(await this.feedSound(job, true))) frames._morvekFramesSoundEnded(maker);
        continue;
      }
      if (result !== kFrameMade) {
        throw new VideoFault(`The music cannot be made into a video: ${frames.UTF8ToString(frames._morvekFramesError(maker))}.`);
      }
      const pixels = frames._morvekFramesPixels(maker);
      // VideoFrame copies the pixels at once: the wasm side may overwrite them with the next frame.
      const videoFrame = new VideoFrame(frames.HEAPU8.subarray(pixels, pixels + 4 * width * height), {
        format: pixelFormat, codedWidth: width, codedHeight: height,
        timestamp: Math.round(frame * 1e6 / fps), duration: Math.round(1e6 / fps),
      });
      const sample = new mediabunny.VideoSample(videoFrame);
      await videoSource.add(sample);
      sample.close();
      frame += 1;
      if (performance.now() - told >= kProgressMillis) {
        told = performance.now();
        post({ type: 'progress', share: this.soundShare(sound), memory: frames.HEAPU8.length });
      }
    }
    // Sound after the last frame's start is in the video too, as the capture of a whole track has it.
    while (await this.feedSound(job, false)) this.checkCancelled(render);
    if (frame === 0) throw new VideoFault('The music holds no sound to make a video of.');
  },

  // How much of the list's sound has been decoded, 0..1: the tracks done and the share of the one being decoded,
  // each weighed by its size where the page knows it.
  soundShare(sound) {
    const { tracks } = sound.list;
    const total = tracks.reduce((sum, entry) => sum + entry.weight, 0);
    const track = sound.track;
    const within = track && track.seconds > 0 ? Math.min(1, track.kept / (track.seconds * track.rate)) : 0;
    return (sound.weightDone + (track ? track.entry.weight * within : 0)) / total;
  },

  // The next decoded piece of the list's sound, trimmed as FFmpeg trims it and mixed to stereo: converted to the
  // frames' rate into the frames when `toFrames`, and to the encoder's rate to the encoder. A track that ends is
  // followed by the next one at once, opened only then. False once there is no more.
  async feedSound(job, toFrames) {
    const { frames, mediabunny, sound } = job;
    for (;;) {
      if (!sound.track && !(await this.openNextTrack(mediabunny, frames, sound))) return false;
      const track = sound.track;
      let next;
      try {
        next = await track.samples.next();
      } catch (error) {
        // What was heard of it stays in the video, as morvek-capture keeps it.
        if (sound.list.tracks.length === 1) throw error;
        this.skip(`the rest of ${track.name}: it cannot be decoded (${error?.message ?? error})`);
        next = { done: true };
      }
      if (next.done) {
        await this.endTrack(job, toFrames);
        continue;
      }
      const sample = next.value;
      try {
        const count = sample.numberOfFrames;
        const from = Math.max(0, track.trim.skip - track.decoded);
        const to = track.trim.length === null ? count
          : Math.min(count, track.trim.skip + track.trim.length - track.decoded);
        track.decoded += count;
        if (to <= from) continue;
        const kept = to - from;
        const planes = [];
        for (let channel = 0; channel < sample.numberOfChannels; channel += 1) {
          const plane = new Float32Array(kept);
          sample.copyTo(plane, { planeIndex: channel, format: 'f32-planar', frameOffset: from, frameCount: kept });
          planes.push(plane);
        }
        track.kept += kept;
        const [left, right] = mixToStereo(planes, track.weights);
        if (toFrames) this.pushStereo(frames, job.maker, track.toFrames.convert(left, right));
        await this.encode(job, track.toEncoder.convert(left, right));
        return true;
      } finally {
        sample.close();
      }
    }
  },

  // The track being decoded has ended: what its conversion still holds follows it, and the next track comes after.
  async endTrack(job, toFrames) {
    const { sound } = job;
    const track = sound.track;
    sound.track = null;
    track.input.dispose();
    sound.weightDone += track.entry.weight;
    if (track.kept === 0) {
      if (sound.list.tracks.length === 1) throw new VideoFault(`${track.name} cannot be decoded: it holds no sound.`);
      this.skip(`${track.name} cannot be decoded: it holds no sound.`);
      return;
    }
    sound.heard += 1;
    if (toFrames) this.pushStereo(job.frames, job.maker, track.toFrames.finish());
    await this.encode(job, track.toEncoder.finish());
  },

  // Interleaved stereo at the encoder's rate, after what came before, to the encoder within full scale, as
  // morvek-capture clips it before its encoders.
  async encode(job, stereo) {
    const { mediabunny, sound, soundSource } = job;
    if (stereo.length === 0) return;
    const piece = new mediabunny.AudioSample({ data: withinFullScale(stereo), format: 'f32', numberOfChannels: 2,
                                               sampleRate: sound.encoderRate,
                                               timestamp: sound.made / sound.encoderRate });
    sound.made += stereo.length / 2;
    await soundSource.add(piece);
    piece.close();
  },

  pushStereo(frames, maker, stereo) {
    const frameCount = stereo.length / 2;
    if (frameCount === 0) return;
    if (this.render?.sound) this.render.sound.pushed += frameCount;
    const space = frames._morvekFramesSoundSpace(maker, frameCount);
    frames.HEAPF32.set(stereo, space >> 2);
    frames._morvekFramesSoundPushed(maker, frameCount);
  },
};

// What a test runs in the worker before the render (its recorders), each a module's source; `window` stands for the
// worker's global in them, as in the page.
async function runPreludes(preludes) {
  for (const source of preludes ?? []) {
    await import(`data:text/javascript,${encodeURIComponent(`const window = self;\n${source}`)}`);
  }
}

// What the frames' module asks the page for by its global names (WebServices.cpp) when it lists a dropped folder:
// here the files the page handed over with the job.
function standInForPage(files) {
  self.morvekPage = { outgoing: '', outgoingList: [] };
  self.morvekChoices = {
    listFolder(folder) {
      self.morvekPage.outgoingList = [...files.keys()].filter((name) => name.startsWith(folder));
      return self.morvekPage.outgoingList.length;
    },
  };
}

self.morvekVideo = morvekVideo;
self.addEventListener('message', ({ data }) => {
  if (data.type === 'start') {
    standInForPage(data.job.files);
    runPreludes(data.job.preludes).then(() => morvekVideo.make(data.job));
  }
  else if (data.type === 'room') morvekVideo.roomAnswer?.(data.handle);
  else if (data.type === 'cancel') morvekVideo.cancel();
});
