// @file morvek-audio.js
// @brief Web Audio for the show: the music or the microphone through the tap worklet, and what reached the speakers.

import { morvekChoices } from './morvek-choices.js';
import { TrackProgress } from './morvek-constants.js';
import { checkOnServer, kMusicProblems } from './morvek-music-check.js';

// mediabunny reads the music's headers. Asked for as the page loads, beside the show's own
// WebAssembly, so that the check of the first file does not wait for it; without it the
// <audio> element alone decides.
const headerReader = import('./mediabunny.js').catch(() => null);

// Web Audio: music or microphone -> tap worklet -> mute gain -> speakers. The music
// streams through an <audio> element, so a long file plays as soon as its start is in.
export const morvekAudio = {
  context: null,
  tap: null,
  gain: null,
  music: null,        // { element, source } now feeding the tap, or null
  queued: null,       // { element, name } of a list, loaded to follow the music when it ends
  trackStates: TrackProgress,
  trackState: 0,      // what became of a list's music since the show last looked
  microphone: null,   // { stream, source } now feeding the tap, or null
  muted: false,
  playing: false,     // the show has started the music
  paused: false,      // a list is paused: the music holds where it is and the tap's blocks are not kept
  blocks: [],         // what the tap posted and the show has not taken yet
  maxBlocks: 256,     // about three seconds: older blocks are dropped while nobody takes them
  problems: kMusicProblems,

  supported() { return this.missing() === null; },

  // Why this browser cannot play the show, in the page's own words; null when it can.
  missing() {
    if (typeof AudioContext === 'undefined' || typeof AudioWorkletNode === 'undefined') {
      // Browsers offer AudioWorklet only to secure pages: over https, or from this machine.
      return isSecureContext
        ? 'This browser cannot play the show: its Web Audio has no AudioWorklet, through which the show hears '
          + 'the music. A current Firefox, Chromium or Safari has it.'
        : 'This browser cannot play the show here: it offers AudioWorklet, through which the show hears the music, '
          + 'only to a page served over https or from this machine.';
    }
    if (document.createElement('audio').canPlayType('audio/mpeg') === '') {
      return 'This browser cannot play the show: it plays no MP3, and the show\'s own music is one.';
    }
    return null;
  },

  async initialise(sampleRate, blockFrames) {
    try {
      this.context = new AudioContext({ sampleRate, latencyHint: 'interactive' });
      await this.context.audioWorklet.addModule('morvek-tap.js');
      this.tap = new AudioWorkletNode(this.context, 'morvek-tap', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
        channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'speakers',
        processorOptions: { blockFrames },
      });
      this.tap.port.onmessage = (message) => {
        // What a paused element passes on is silence that nobody hears: the analysis goes on after it.
        if (this.paused) return;
        this.blocks.push(message.data);
        if (this.blocks.length > this.maxBlocks) this.blocks.shift();
      };
      this.gain = new GainNode(this.context);
      this.tap.connect(this.gain).connect(this.context.destination);
      return true;
    } catch (error) {
      this.context = null;
      return false;
    }
  },

  // The folder a name is looked for in, for people: the page's own address without its file.
  folder() { return new URL('.', location.href).href; },

  // A file on the server: is it there, and is there anything in it?
  checkOnServer(url) { return checkOnServer(url); },

  // A new element on `url`, ready to play, or why not.
  loadElement(url) {
    return new Promise((resolve) => {
      const element = new Audio();
      element.loop = true;
      element.preload = 'auto';
      const done = (problem) => {
        element.oncanplay = null;
        element.onerror = null;
        if (problem !== this.problems.none) element.removeAttribute('src');
        resolve({ element, problem });
      };
      element.oncanplay = () => done(this.problems.none);
      element.onerror = () => done(this.problems.notSound);
      element.src = url;
      element.load();
    });
  },

  // What the header of the file inspected last says of its sound; 0 where it cannot be told.
  inspected: { sampleRate: 0, channels: 0, tags: {} },
  inspectBytes: 1 << 16,    // of a file on the server: the start is enough for every header we read
  inspectMillis: 3000,      // a reader that has not answered by then is not waited for

  // Whether `name` can be tried at all (there, and not empty), and what its header says of its
  // sound into this.inspected, for the show to hold to its rule before the <audio> element gets it.
  // A chosen or dropped file by its name, anything else from the page's folder.
  async inspect(name) {
    this.inspected = { sampleRate: 0, channels: 0, tags: {} };
    if (!this.context) return this.problems.refused;
    const chosen = morvekChoices.files.get(name);
    let problem = this.problems.none;
    if (chosen && chosen.size === 0) problem = this.problems.empty;
    else if (!chosen) problem = await this.checkOnServer(name);
    if (problem !== this.problems.none) return problem;
    this.inspected = await this.readHeader(chosen ? chosen.file : name);
    return problem;
  },

  // The sample rate and channels that `source` (a File, or a URL of the page's folder) says it
  // has, as mediabunny reads them from its start; zeros for what mediabunny does not know (an
  // MP3 behind junk, a module), which is left to the <audio> element. Only the start is read,
  // so a huge file costs no more than a small one.
  async readHeader(source) {
    const unknown = { sampleRate: 0, channels: 0, tags: {} };
    let input = null;
    let timer = null;
    try {
      const mediabunny = await headerReader;
      if (!mediabunny) return unknown;
      const blob = source instanceof Blob ? source : await this.fetchStart(source);
      if (!blob) return unknown;
      input = new mediabunny.Input({ source: new mediabunny.BlobSource(blob), formats: mediabunny.ALL_FORMATS });
      const track = await Promise.race([
        input.getPrimaryAudioTrack(),
        new Promise((resolve) => { timer = setTimeout(() => resolve(null), this.inspectMillis); }),
      ]);
      if (!track) return unknown;
      return {
        sampleRate: track.sampleRate || 0, channels: track.numberOfChannels || 0, tags: await this.readTags(input),
      };
    } catch (error) {
      return unknown;
    } finally {
      clearTimeout(timer);
      input?.dispose?.();
    }
  },

  // The title, artist, album and picture the file's tags give; what is missing is left out. Of a
  // file on the server only its start was read, which holds the tags of the formats that put them first.
  async readTags(input) {
    let tags;
    try {
      tags = await input.getMetadataTags();
    } catch (error) {
      return {};
    }
    const text = (value) => (typeof value === 'string' ? value : '');
    const images = tags.images ?? [];
    const image = images.find((candidate) => candidate.kind === 'coverFront') ?? images[0];
    return { title: text(tags.title), artist: text(tags.artist), album: text(tags.album), image };
  },

  // The tag `name` of the music playing ('title', 'artist' or 'album'), or ''.
  tag(name) { return this.music?.tags?.[name] ?? ''; },

  // The music's length in seconds, or -1 when the element cannot tell.
  length() {
    const duration = this.music?.element.duration;
    return Number.isFinite(duration) ? duration : -1;
  },

  // The first inspectBytes of `url`, asked for as a range; a server that sends the whole file
  // is stopped once that much is in.
  async fetchStart(url) {
    const response = await fetch(url, { headers: { Range: `bytes=0-${this.inspectBytes - 1}` }, cache: 'no-store' });
    if (!response.ok || !response.body) return null;
    const reader = response.body.getReader();
    const parts = [];
    for (let length = 0; length < this.inspectBytes;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
    }
    reader.cancel().catch(() => {});
    return new Blob(parts).slice(0, this.inspectBytes);
  },

  // A new element for `name` (inspected before), loaded and ready to play, or why not.
  load(name) {
    if (!this.context) return Promise.resolve({ problem: this.problems.refused });
    const chosen = morvekChoices.files.get(name);
    return this.loadElement(chosen ? chosen.url : name);
  },

  // Web Audio mixes 5.1 into stereo as L + 0.7071 (C + SL), which passes full scale; the mix of
  // six channels is scaled by its largest sum, so that it keeps within full scale as the desktop's
  // mixer and the capture keep theirs. Quad and every other count are mixed within it already.
  mixGain(channels) { return channels === 6 ? 1 / (1 + Math.SQRT2) : 1; },

  // `element` feeds the tap from now on, in place of what did; `channels` as its header said.
  feed(element, name, channels, tags = {}) {
    this.stopMicrophone();
    this.dropMusic();
    const source = new MediaElementAudioSourceNode(this.context, { mediaElement: element });
    const mix = new GainNode(this.context, { gain: this.mixGain(channels) });
    source.connect(mix).connect(this.tap);
    this.music = { element, source, mix, tags };
    morvekChoices.showInput('file', name);
  },

  // Makes `name` (inspected before) the music when it can be played, and says why not otherwise; the
  // music that was there goes on untouched then. Looped, or with `once` a list's track
  // played to its end; during the show it starts at once.
  async open(name, once = false) {
    const loaded = await this.load(name);
    if (loaded.problem !== this.problems.none) return loaded.problem;
    this.forgetQueued();
    this.trackState = this.trackStates.playing;
    this.feed(loaded.element, name, this.inspected.channels, this.inspected.tags);
    if (this.playing) {
      if (once) this.playOnce(); else this.playLooped();
    }
    return this.problems.none;
  },

  // Loads `name` (inspected before) to follow the music the moment it ends, in place of what was queued.
  async queue(name) {
    const loaded = await this.load(name);
    if (loaded.problem !== this.problems.none) return loaded.problem;
    this.forgetQueued();
    this.queued = { element: loaded.element, name, channels: this.inspected.channels, tags: this.inspected.tags };
    return this.problems.none;
  },

  forgetQueued() {
    if (!this.queued) return;
    this.queued.element.removeAttribute('src');
    this.queued.element.load();
    this.queued = null;
  },

  // The music has played to its end: the queued track follows at once, or the list is over.
  musicEnded() {
    if (!this.queued) {
      this.trackState = this.trackStates.ended;
      return;
    }
    const next = this.queued;
    this.queued = null;
    this.feed(next.element, next.name, next.channels, next.tags);
    this.playOnce();
    this.trackState = this.trackStates.nextStarted;
  },

  // What became of a list's music since the show last looked, as a TrackProgress.
  takeTrackState() {
    const state = this.trackState;
    if (state === this.trackStates.nextStarted) this.trackState = this.trackStates.playing;
    return state;
  },

  dropMusic() {
    if (!this.music) return;
    this.music.element.onended = null;
    this.music.element.pause();
    this.music.source.disconnect();
    this.music.mix.disconnect();
    this.music.element.removeAttribute('src');
    this.music.element.load();
    this.music = null;
  },

  // The microphone instead of the music; nothing of it reaches the speakers.
  // Returns a problem number: 0, or 5 refused, 1 no microphone.
  async listen() {
    if (!this.context) return this.problems.refused;
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      });
    } catch (error) {
      return error?.name === 'NotFoundError' || error?.name === 'OverconstrainedError'
        ? this.problems.missing : this.problems.refused;
    }
    this.dropMusic();
    this.stopMicrophone();
    this.microphone = { stream, source: new MediaStreamAudioSourceNode(this.context, { mediaStream: stream }) };
    this.microphone.source.connect(this.tap);
    this.applyMute();
    morvekChoices.showInput('microphone');
    return this.problems.none;
  },

  stopMicrophone() {
    if (!this.microphone) return;
    this.microphone.source.disconnect();
    for (const track of this.microphone.stream.getTracks()) track.stop();
    this.microphone = null;
    this.applyMute();
  },

  // The tap still needs a path to the speakers to be run, so silence is a gain of 0.
  applyMute() {
    if (this.gain) this.gain.gain.value = this.muted || this.microphone ? 0 : 1;
  },

  mute() {
    this.muted = true;
    this.applyMute();
  },

  // Called on the click or key that closed the settings window: the gesture browsers
  // want before they let a page make a sound.
  start() { this.context.resume().catch(() => {}); },

  playLooped() {
    this.playing = true;
    if (!this.music) return;
    this.music.element.loop = true;
    this.music.element.onended = null;
    this.music.element.currentTime = 0;
    if (!this.paused) this.music.element.play().catch(() => {});
  },

  // From the start, once: a list's track, which says when it has ended.
  playOnce() {
    this.playing = true;
    if (!this.music) return;
    this.music.element.loop = false;
    this.music.element.onended = () => this.musicEnded();
    this.music.element.currentTime = 0;
    // A track chosen during a pause waits at its start for the pause to end.
    if (!this.paused) this.music.element.play().catch(() => {});
  },

  // A list's pause: the element holds where it is, and a track opened meanwhile waits at its start.
  pause() {
    this.paused = true;
    this.music?.element.pause();
  },

  resume() {
    this.paused = false;
    this.music?.element.play().catch(() => {});
  },

  takeBlock(samples) {
    const block = this.blocks.shift();
    if (!block) return -1;
    samples.set(block.samples.subarray(0, samples.length));
    return block.frame;
  },

  // The browser's own figure for the sample that leaves the speaker now; older
  // browsers only know the latency.
  audibleSeconds() {
    const context = this.context;
    if (!context) return 0;
    if (context.getOutputTimestamp) {
      const stamp = context.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
        return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      }
    }
    return Math.max(0, context.currentTime - (context.outputLatency || 0) - context.baseLatency);
  },

  stop() {
    this.playing = false;
    this.music?.element.pause();
  },

  close() {
    if (!this.context) return;
    this.forgetQueued();
    this.dropMusic();
    this.stopMicrophone();
    this.context.close().catch(() => {});
    this.context = null;
    this.blocks = [];
  },
};
