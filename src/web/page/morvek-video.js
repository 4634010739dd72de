// @file morvek-video.js
// @brief "make a video…": the chosen music rendered into one video file with morvek-capture's own frames, written
// into the origin's private file system as it is made and offered as an ordinary download.
//
// The frames come from morvek-frames.wasm, the capture's C++ frame-making; the sound is decoded by mediabunny as
// the render goes, pushed into it a piece at a time and encoded beside the frames. Only the encoder is the
// browser's. mediabunny and the frames' module are loaded at the first video, so the show never waits for them.
import { morvekAudio } from './morvek-audio.js';
import { morvekChoices } from './morvek-choices.js';
import { MorvekFramesNextResult, kPainBoxId } from './morvek-constants.js';
import { musicHead, mp3Trim } from './morvek-music-trim.js';
import { morvekSettings } from './morvek-settings.js';
import { morvekPage } from './morvek-state.js';
import { morvekVideoStore } from './morvek-video-store.js';
import { RateConverter, kSampleRate, mixToStereo, mixWeights, withinFullScale } from './morvek-video-sound.js';

// The choices of the controls, as morvek-capture's --size would take them; the vertical and the square video are
// made with fill always (morvek-capture --fill), the others when "fill the screen" is ticked.
const kSizes = { '1024x768': [1024, 768], '720p': [1280, 720], '1080p': [1920, 1080],
                 '1080x1920': [1080, 1920, true], '1080x1080': [1080, 1080, true] };
const { kFrameMade, kNoMoreFrames, kSoundNeeded } = MorvekFramesNextResult;  // morvekFramesNext's answers
// H.264 High, which plays everywhere and which video sites take; VP9 in WebM where there is no H.264 encoder.
const kContainers = [
  { codec: 'avc', fullCodecString: 'avc1.640028', format: 'mp4', extension: 'mp4' },
  { codec: 'vp9', fullCodecString: undefined, format: 'webm', extension: 'webm' },
];
const kAudioBitRate = 192000;
// The show's band is noise, which an encoder cannot predict: every pixel costs bits, so the rate that keeps its grain
// grows with the pixels a second. Where the browser offers it, a constant quantizer (as morvek-capture's x264 keeps
// a constant rate factor, 23 by default) lets each frame take what it needs; otherwise this many bits a pixel of
// every frame keeps the band's spread of greys within a tenth of the capture's (tests/web/video-quality.test.mjs).
const kQuantizer = { avc: 23, vp9: 31 };
const kBitsPerPixel = 0.5;

/// The encoder's rate control for frames of `width` x `height` at `fps`: a quantizer, with a bitrate for a browser
/// that has no quantizer mode for the codec.
function videoQuality(mediabunny, codec, width, height, fps) {
  return new mediabunny.Quality({ quantizer: kQuantizer[codec], bitrate: videoBitrate(width, height, fps) });
}

/// The bitrate of the video at `width` x `height` and `fps`, in bits a second.
export function videoBitrate(width, height, fps) { return Math.round(kBitsPerPixel * width * height * fps); }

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

export const morvekVideo = {
  libraries: null,   // { mediabunny, frames } once loaded
  render: null,      // the render under way: { cancelled, ... }

  element(id) { return document.getElementById(id); },

  setState(state) { document.body.dataset.video = state; },

  setProgress(fraction) {
    document.body.dataset.videoProgress = String(fraction);
    this.element('video-progress').value = fraction;
  },

  say(text) { this.element('video-status').textContent = text; },

  watch() {
    // Once used, a button or the link gives the keyboard back to the settings window, so that Enter is OK again.
    this.element('make-video').addEventListener('click', () => {
      morvekSettings.returnFocus();
      this.make().catch(() => {});
    });
    this.element('video-cancel').addEventListener('click', () => {
      morvekSettings.returnFocus();
      this.cancel();
    });
    const link = this.element('video-download');
    link.addEventListener('click', (event) => {
      morvekVideoStore.follow(event);
      morvekSettings.returnFocus();
    });
    morvekVideoStore.onDownloaded = (stored) => {
      if (morvekVideoStore.offered?.stored !== stored) return;
      morvekVideoStore.withdraw();
      link.hidden = true;
      this.say(`${link.dataset.name} has been downloaded; the browser keeps no copy.`);
    };
    for (const id of ['video-size', 'video-fps']) this.element(id).addEventListener('change', () => this.sayRoom());
    this.sayRoom();
    morvekVideoStore.watch();
  },

  // The room a video takes in the browser's storage until it is downloaded, from the encoder's rate at the chosen
  // size and frames a second: a minute's worth before anything is chosen, the whole list's once its length is known.
  sayRoom(seconds = null) {
    const [width, height] = kSizes[this.element('video-size').value] ?? kSizes['1024x768'];
    const fps = Number(this.element('video-fps').value) || 30;
    const perSecond = (videoBitrate(width, height, fps) + kAudioBitRate) / 8;
    const megabytes = (bytes) => Math.max(1, Math.round(bytes / 1e6));
    let text = `about ${megabytes(60 * perSecond)} MB a minute of music`;
    if (seconds) {
      const whole = Math.round(seconds);
      text = `about ${megabytes(seconds * perSecond)} MB for ${Math.floor(whole / 60)}:`
        + `${String(whole % 60).padStart(2, '0')} of music (${text})`;
    }
    this.element('video-space').textContent = `${text}, kept in the browser until it is downloaded`;
  },

  // The list's length in seconds as mediabunny reads it from each file, within `millis`; what it could not tell in
  // that time counts as nothing.
  async listSeconds(mediabunny, tracks, millis = 3000) {
    const end = performance.now() + millis;
    let seconds = 0;
    for (const entry of tracks) {
      const left = end - performance.now();
      if (left <= 0) break;
      const input = new mediabunny.Input({
        formats: mediabunny.ALL_FORMATS,
        source: entry.file ? new mediabunny.BlobSource(entry.file) : new mediabunny.UrlSource(entry.path),
      });
      let timer = null;
      seconds += await Promise.race([input.computeDuration().catch(() => 0),
                                     new Promise((resolve) => { timer = setTimeout(() => resolve(0), left); })]);
      clearTimeout(timer);
      input.dispose();
    }
    return seconds;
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
        width, height, frameRate: fps, bitrate: videoBitrate(width, height, fps),
        fullCodecString: container.fullCodecString,
      });
      const sound = await mediabunny.canEncodeAudio('opus', { numberOfChannels: 2, sampleRate: 48000,
                                                             bitrate: kAudioBitRate });
      if (video && sound) return container;
    }
    throw new VideoFault('This browser has no encoder for the video: neither H.264 nor VP9 with Opus.');
  },

  // The music to make a video of, as the show plays it: the names chosen or dropped together last (several files, a
  // folder) as the core makes tracks of them, in their order; else the one file the show took, the default music.
  // Each track says what mediabunny reads and how much of the list it is (its size); `folder` names the download.
  musicList(frames) {
    const names = morvekChoices.lastGroup() ?? [];
    const list = frames._morvekTracksOpen();
    try {
      for (const name of names.length > 0 ? names : [morvekChoices.music].filter(Boolean)) {
        const text = this.cString(frames, name);
        frames._morvekTracksAdd(list, text);
        frames._free(text);
      }
      const count = frames._morvekTracksExpand(list);
      const problems = Array.from({ length: frames._morvekTracksProblemCount(list) },
                                  (_, index) => frames.UTF8ToString(frames._morvekTracksProblem(list, index)));
      const tracks = Array.from({ length: count }, (_, index) => {
        const path = frames.UTF8ToString(frames._morvekTracksPath(list, index));
        const file = morvekChoices.files.get(path)?.file ?? null;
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

  // The show's line for `path`, which cannot be played for `problem` (a MusicProblem).
  unplayable(frames, path, problem) {
    const folder = this.cString(frames, morvekAudio.folder());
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
    const { problems } = morvekAudio;
    const problem = entry.file ? (entry.file.size === 0 ? problems.empty : problems.none)
      : await morvekAudio.checkOnServer(entry.path);
    if (problem !== problems.none) throw new VideoFault(this.unplayable(frames, entry.path, problem));
    const notSound = () => new VideoFault(this.unplayable(frames, entry.path, problems.notSound));
    const head = await musicHead(entry.file, entry.path).catch(() => null);
    const input = new mediabunny.Input({
      formats: mediabunny.ALL_FORMATS,
      source: entry.file ? new mediabunny.BlobSource(entry.file) : new mediabunny.UrlSource(entry.path),
    });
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
      const seconds = await input.computeDuration().catch(() => 0);
      const format = await input.getFormat().catch(() => null);
      return {
        entry, name, input, seconds,
        samples: new mediabunny.AudioSampleSink(track).samples(),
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
      try {
        const track = await this.openTrack(mediabunny, frames, entry);
        // The encoder takes one rate throughout: the first track's, where it can, so that a single track's sound
        // is encoded as it was recorded; later tracks at other rates are converted to it.
        sound.encoderRate ??= (await this.encodes(mediabunny, track.rate)) ? track.rate : kSampleRate;
        track.toEncoder = new RateConverter(track.rate, sound.encoderRate);
        sound.track = track;
        return true;
      } catch (error) {
        if (tracks.length === 1 || !(error instanceof VideoFault)) throw error;
        this.skip(error.message);
      }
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

  skip(reason) {
    morvekPage.note(`skipped: ${reason}`);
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
    render.sound?.track?.input.dispose();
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
    const [width, height, alwaysFill = false] = kSizes[this.element('video-size').value] ?? kSizes['1024x768'];
    const fill = alwaysFill || morvekChoices.fillControl();
    const fps = Number(this.element('video-fps').value) || 30;
    const { mediabunny, frames } = await this.loadLibraries();
    this.checkCancelled(render);
    const container = await this.chooseContainer(mediabunny, width, height, fps);
    const list = this.musicList(frames);
    for (const problem of list.problems) morvekPage.note(problem);
    if (list.tracks.length === 0) throw new VideoFault(list.problems[0] ?? 'There is no music to make a video of.');
    // The first track is opened before the file is made, so that music that cannot be played leaves nothing behind.
    const sound = { list, next: 0, track: null, heard: 0, encoderRate: null, made: 0, weightDone: 0 };
    render.sound = sound;
    await this.openNextTrack(mediabunny, frames, sound);
    this.checkCancelled(render);

    this.sayRoom(list.tracks.length === 1 ? sound.track.seconds : await this.listSeconds(mediabunny, list.tracks));
    const downloadName = this.downloadName(list.folder ?? sound.track.entry.name, container.extension);
    this.element('video-download').hidden = true;
    const { folder, stored, handle } = await morvekVideoStore.create(downloadName);
    Object.assign(render, { folder, fileName: stored });
    const writable = await handle.createWritable();

    const format = container.format === 'mp4' ? new mediabunny.Mp4OutputFormat() : new mediabunny.WebMOutputFormat();
    const output = new mediabunny.Output({ format, target: new mediabunny.StreamTarget(writable, { chunked: true }) });
    render.output = output;
    const videoSource = new mediabunny.VideoSampleSource({
      codec: container.codec, fullCodecString: container.fullCodecString,
      quality: videoQuality(mediabunny, container.codec, width, height, fps),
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
    const maker = frames._morvekFramesOpen(width, height, fps, 1, painMode, flashLimit, fill ? 1 : 0, gainText);
    frames._free(gainText);
    if (!maker) throw new VideoFault(`The gain ${gain} cannot be used for a video.`);
    try {
      await this.renderFrames(render, { frames, maker, mediabunny, sound, videoSource, soundSource, width, height,
                                        fps });
    } finally {
      frames._morvekFramesClose(maker);
    }
    this.checkCancelled(render);
    await output.finalize();
    const { url } = await morvekVideoStore.offer(stored, downloadName, handle);
    const link = this.element('video-download');
    link.href = url;
    // A blob URL needs the name; the worker's answer carries it.
    if (url.startsWith('blob:')) link.download = downloadName; else link.removeAttribute('download');
    link.dataset.name = downloadName;
    link.textContent = `download ${downloadName}`;
    link.hidden = false;
    this.say(`${downloadName} is ready.`);
  },

  cString(frames, text) {
    const size = frames.lengthBytesUTF8(text) + 1;
    const pointer = frames._malloc(size);
    frames.stringToUTF8(text, pointer, size);
    return pointer;
  },

  async renderFrames(render, job) {
    const { frames, maker, mediabunny, sound, videoSource, width, height, fps } = job;
    let frame = 0;
    const started = performance.now();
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
        format: 'BGRX', codedWidth: width, codedHeight: height,
        timestamp: Math.round(frame * 1e6 / fps), duration: Math.round(1e6 / fps),
      });
      const sample = new mediabunny.VideoSample(videoFrame);
      await videoSource.add(sample);
      sample.close();
      frame += 1;
      this.showProgress(this.soundShare(sound), started);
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
  // frames' rate into the frames when `toFrames`, and to the encoder's rate to the encoder. A track that ends is followed by the next
  // one at once, opened only then. False once there is no more.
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
    const space = frames._morvekFramesSoundSpace(maker, frameCount);
    frames.HEAPF32.set(stereo, space >> 2);
    frames._morvekFramesSoundPushed(maker, frameCount);
  },

  showProgress(share, started) {
    const fraction = Math.max(Math.min(share, 0.999), 1e-6);
    this.setProgress(fraction);
    const elapsed = (performance.now() - started) / 1000;
    const left = Math.max(0, Math.round(elapsed / fraction - elapsed));
    this.say(`rendering: ${Math.floor(left / 60)}:${String(left % 60).padStart(2, '0')} left`);
  },
};
