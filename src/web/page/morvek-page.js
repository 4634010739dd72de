// @file morvek-page.js
// @brief The page's side of the browser adapters: Web Audio, the show's canvas, the settings window and the
// controls beside it, state.
//
// The wasm side calls these from the main thread and never the other way round:
// events wait here in queues until the show asks for them, so nothing calls into
// wasm while it waits for a frame or a click.
'use strict';

// The page's state for people and scripts: document.body.dataset.state, from "loading"
// in the HTML through "settings" and "running" to one of the exit states.
const morvekPage = {
  exitLines: {
    0: 'The show has ended.',
    1: 'The settings window was cancelled.',
    2: 'The show could not run.',
  },
  exitStates: { 0: 'ended', 1: 'cancelled', 2: 'failed' },
  cancelledWhileLoading: false,
  outgoing: '',   // a string on its way to the show, which takes it with takePageText()

  state() { return document.body.dataset.state; },
  setState(state) { document.body.dataset.state = state; },

  setStatus(text) {
    const line = document.getElementById('status');
    line.textContent = text;
    line.hidden = text === '';
  },

  showMessage(text, caption) {
    const box = document.getElementById('message');
    box.querySelector('.caption').textContent = caption;
    box.querySelector('.text').textContent = text;
    box.hidden = false;
  },

  // One line that stays in the page and interrupts nothing.
  note(text) {
    const line = document.createElement('li');
    line.textContent = text;
    document.getElementById('notes').append(line);
  },

  finish(exitCode) {
    this.setStatus(this.exitLines[exitCode] ?? this.exitLines[2]);
    this.setState(this.exitStates[exitCode] ?? 'failed');
  },

  // The page cannot go on: a line that says why, and the state "failed".
  fail(text) {
    this.setStatus(text);
    this.setState('failed');
  },

  // Escape while the page loads is the visitor's answer to the settings window that
  // has not come up yet: said at once, and given to the window when it opens.
  watchLoading() {
    this.onLoadingKey = (event) => {
      if (event.key !== 'Escape' || this.state() !== 'loading') return;
      event.preventDefault();
      this.cancelledWhileLoading = true;
      this.finish(1);
    };
    document.addEventListener('keydown', this.onLoadingKey);
  },

  // Browsers refuse a page from disk the .wasm and the music, so say what to do
  // instead of waiting for a load that cannot come.
  loadShow() {
    if (location.protocol === 'file:') {
      this.fail('This page must be served over http: run "make web-run" in the source folder, '
                + 'or serve this folder with any web server, and open it from there.');
      return;
    }
    this.watchLoading();
    const script = document.createElement('script');
    script.src = 'morvek.js';
    script.onerror = () => this.fail('The show could not be loaded: morvek.js is missing from the server.');
    document.body.append(script);
  },
};

// What the page hands the show besides keys: files the visitor chose or dropped, the
// gain and the microphone, all waiting here until the show asks.
const morvekChoices = {
  files: new Map(),   // name -> { url, folder, size }: the visitor's files, by the name the show is told
  pending: [],        // names chosen or dropped and not yet taken by the show
  gainSteps: ['0.25', '0.5', '1', '2', '4', '8', '16', '32', '64', 'auto'],

  // The URL's gain as the visitor wrote it, or null; the show decides what it means.
  gainParameter() { return new URLSearchParams(location.search).get('gain'); },

  // The gain control starts at the URL's value when the show took it, otherwise at 1.
  setGainControl(text) {
    const control = document.getElementById('gain');
    const steps = this.gainSteps.includes(text) ? this.gainSteps : [...this.gainSteps, text];
    control.replaceChildren(...steps.map((step) => new Option(step === '1' ? '1 (as recorded)' : step, step)));
    control.value = text;
  },

  gainControl() { return document.getElementById('gain').value; },

  add(file, folder) {
    const old = this.files.get(file.name);
    if (old) URL.revokeObjectURL(old.url);
    this.files.set(file.name, { url: URL.createObjectURL(file), folder, size: file.size });
    this.pending.push(file.name);
    // The settings window takes it at once; the show takes it with its next frame.
    if (morvekPage.state() === 'loading' || morvekPage.state() === 'settings') {
      morvekSettings.post({ kind: morvekSettings.events.music, id: 0 });
    }
  },

  take() { return this.pending.shift() ?? null; },

  // The file input beside the settings window, and a drop anywhere on the page at any time.
  watch() {
    const input = document.getElementById('music-file');
    input.addEventListener('change', () => {
      for (const file of input.files) this.add(file, false);
      input.value = '';
    });
    // Once used, a control gives the keys back to the settings window, so Enter is OK again.
    const listen = document.getElementById('listen');
    listen.addEventListener('click', () => {
      listen.blur();
      morvekSettings.post({ kind: morvekSettings.events.listen, id: 0 });
    });
    const gain = document.getElementById('gain');
    gain.addEventListener('change', () => gain.blur());
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      const items = [...(event.dataTransfer?.items ?? [])].filter((item) => item.kind === 'file');
      const item = items[0];
      const file = item?.getAsFile() ?? event.dataTransfer?.files[0];
      if (file) this.add(file, item?.webkitGetAsEntry?.()?.isDirectory ?? false);
    });
  },

  showInput(kind, name) {
    document.body.dataset.input = kind;
    document.getElementById('input-in-use').textContent =
      kind === 'microphone' ? 'listening to a microphone' : `music: ${name}`;
  },
};

// Web Audio: music or microphone -> tap worklet -> mute gain -> speakers. The music
// streams through an <audio> element, so a long file plays as soon as its start is in.
const morvekAudio = {
  context: null,
  tap: null,
  gain: null,
  music: null,        // { element, source } now feeding the tap, or null
  microphone: null,   // { stream, source } now feeding the tap, or null
  muted: false,
  playing: false,     // the show has started the music
  blocks: [],         // what the tap posted and the show has not taken yet
  maxBlocks: 256,     // about three seconds: older blocks are dropped while nobody takes them
  // Why a file cannot be played, numbered as MusicProblem in WebAudioPlayer.cpp.
  problems: { none: 0, missing: 1, folder: 2, empty: 3, notSound: 4, refused: 5 },

  supported() {
    if (typeof AudioContext === 'undefined' || typeof AudioWorkletNode === 'undefined') return false;
    return document.createElement('audio').canPlayType('audio/mpeg') !== '';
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

  // A file on the server: is it there, and is there anything in it? Asks for its headers
  // only, so that nothing is sent twice. A server that will not answer that leaves it to
  // the <audio> element to find out.
  async checkOnServer(url) {
    try {
      const response = await fetch(url, { method: 'HEAD', cache: 'no-store' });
      if (response.status === 404) return this.problems.missing;
      if (response.status === 405 || response.status === 501) return this.problems.none;
      if (!response.ok) return this.problems.refused;
      return response.headers.get('Content-Length') === '0' ? this.problems.empty : this.problems.none;
    } catch (error) {
      return this.problems.refused;
    }
  },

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

  // Makes `name` the music when it can be played, and says why not otherwise; the
  // music that was there goes on untouched then. A chosen or dropped file by its
  // name, anything else from the page's folder.
  async open(name) {
    if (!this.context) return this.problems.refused;
    const chosen = morvekChoices.files.get(name);
    let problem = this.problems.none;
    if (chosen?.folder) problem = this.problems.folder;
    else if (chosen && chosen.size === 0) problem = this.problems.empty;
    else if (!chosen) problem = await this.checkOnServer(name);
    if (problem !== this.problems.none) return problem;
    const loaded = await this.loadElement(chosen ? chosen.url : name);
    if (loaded.problem !== this.problems.none) return loaded.problem;
    this.stopMicrophone();
    this.dropMusic();
    this.music = { element: loaded.element, source: new MediaElementAudioSourceNode(this.context, {
      mediaElement: loaded.element }) };
    this.music.source.connect(this.tap);
    morvekChoices.showInput('file', name);
    if (this.playing) this.playLooped();
    return this.problems.none;
  },

  dropMusic() {
    if (!this.music) return;
    this.music.element.pause();
    this.music.source.disconnect();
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
    this.music.element.currentTime = 0;
    this.music.element.play().catch(() => {});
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
    this.dropMusic();
    this.stopMicrophone();
    this.context.close().catch(() => {});
    this.context = null;
    this.blocks = [];
  },
};

// The show: a canvas centred in the page, or the whole screen, letterboxed.
const morvekShow = {
  canvas: null,
  context2d: null,
  keys: [],
  keyWaiters: [],
  fullscreen: false,

  open(title, width, height, fullscreen, hideCursor) {
    const stage = document.getElementById('show');
    this.canvas = document.createElement('canvas');
    this.canvas.width = width;
    this.canvas.height = height;
    this.context2d = this.canvas.getContext('2d', { alpha: false });
    if (!this.context2d) return false;
    this.context2d.fillStyle = '#000';
    this.context2d.fillRect(0, 0, width, height);
    if (hideCursor) stage.classList.add('no-cursor');
    // The page's lines go with the show, so that they are seen in full screen too.
    stage.replaceChildren(this.canvas, document.getElementById('notes'));
    stage.hidden = false;
    document.title = title;
    this.fullscreen = fullscreen;
    if (fullscreen && stage.requestFullscreen) {
      stage.classList.add('fullscreen');
      stage.requestFullscreen().catch(() => stage.classList.remove('fullscreen'));
    }
    this.onKey = (event) => {
      // The browser keeps its own shortcuts (with Ctrl, Alt or Meta); the show takes the rest.
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      this.pushKey(event.key === 'Escape' ? 27 : event.keyCode);
    };
    // The browser takes Escape to leave full screen and may not pass it on: leaving
    // full screen during the show ends it, as Escape would.
    this.onFullscreenChange = () => {
      if (!document.fullscreenElement && this.fullscreen) this.pushKey(27);
    };
    document.addEventListener('keydown', this.onKey);
    document.addEventListener('fullscreenchange', this.onFullscreenChange);
    morvekPage.setState('running');
    return true;
  },

  pushKey(code) {
    const waiter = this.keyWaiters.shift();
    if (waiter) waiter(code); else this.keys.push(code);
  },

  showFrame(rgba, width, height) {
    const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
    this.context2d.putImageData(pixels, 0, 0);
  },

  nextAnimationFrame() { return new Promise((resolve) => requestAnimationFrame(resolve)); },

  keyWaiting() { return this.keys.length > 0; },

  readKey() {
    if (this.keys.length > 0) return Promise.resolve(this.keys.shift());
    return new Promise((resolve) => this.keyWaiters.push(resolve));
  },

  close() {
    document.removeEventListener('keydown', this.onKey);
    document.removeEventListener('fullscreenchange', this.onFullscreenChange);
    this.fullscreen = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    const stage = document.getElementById('show');
    stage.hidden = true;
    document.body.append(document.getElementById('notes'));
    stage.replaceChildren();
    this.canvas = null;
    this.context2d = null;
  },
};

// The settings window. Kinds and keys are numbered as in SettingsDialogTemplate.h
// (ControlKind) and SettingsDialogLogic.h (DialogKey).
const morvekSettings = {
  kinds: { pushButton: 0, checkBox: 1, staticText: 2 },
  keys: { Tab: 0, ShiftTab: 1, ArrowLeft: 2, ArrowRight: 3, ArrowUp: 4, ArrowDown: 5, ' ': 6, Enter: 7, Escape: 8 },
  events: { key: 0, mouseDown: 1, click: 2, music: 3, listen: 4 },
  window: null,
  client: null,
  controls: new Map(),
  queue: [],
  waiter: null,

  measure(family, pixelSize, sample) {
    const context = document.createElement('canvas').getContext('2d');
    if (!context) return null;
    this.font = `${pixelSize}px ${family}`;
    context.font = this.font;
    const metrics = context.measureText(sample);
    const height = Math.ceil(metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) || pixelSize + 2;
    return { sampleWidth: Math.round(metrics.width), height };
  },

  begin(caption, width, height) {
    this.window = document.getElementById('settings');
    this.window.querySelector('.caption').textContent = caption;
    this.client = this.window.querySelector('.client');
    this.client.style.width = `${width}px`;
    this.client.style.height = `${height}px`;
    this.client.style.font = this.font;
    this.client.replaceChildren();
    this.controls.clear();
    this.onKey = (event) => {
      // The controls beside the window keep their own keys.
      if (event.target instanceof Element && event.target.closest('#choices')) return;
      const name = event.key === 'Tab' && event.shiftKey ? 'ShiftTab' : event.key;
      if (!(name in this.keys)) return;
      event.preventDefault();
      // Like a real button, the control acts when Space comes up, once however long it is held.
      if (name === ' ') {
        this.spaceHeld = true;
        this.client.querySelector('.focused')?.classList.add('pushed');
        return;
      }
      this.post({ kind: this.events.key, id: this.keys[name] });
    };
    this.onKeyUp = (event) => {
      if (event.key !== ' ' || !this.spaceHeld) return;
      event.preventDefault();
      this.spaceHeld = false;
      this.client.querySelector('.pushed')?.classList.remove('pushed');
      this.post({ kind: this.events.key, id: this.keys[' '] });
    };
    this.spaceHeld = false;
    document.addEventListener('keydown', this.onKey);
    document.addEventListener('keyup', this.onKeyUp);
    document.removeEventListener('keydown', morvekPage.onLoadingKey);
    if (morvekPage.cancelledWhileLoading) {
      this.post({ kind: this.events.key, id: this.keys.Escape });
      return;
    }
    morvekPage.setStatus('');
    this.window.hidden = false;
    document.getElementById('choices').hidden = false;
    morvekPage.setState('settings');
  },

  addControl(id, kind, text, x, y, width, height) {
    const element = document.createElement('div');
    element.className = ['push-button', 'check-box', 'static-text'][kind];
    element.style.left = `${x}px`;
    element.style.top = `${y}px`;
    element.style.width = `${width}px`;
    element.style.height = `${height}px`;
    const label = document.createElement('span');
    label.className = 'label';
    label.textContent = text;
    element.append(label);
    if (kind === this.kinds.checkBox) {
      const box = document.createElement('span');
      box.className = 'box';
      element.append(box);
    }
    if (kind !== this.kinds.staticText) {
      element.dataset.id = String(id);
      element.addEventListener('mousedown', (event) => {
        event.preventDefault();
        this.post({ kind: this.events.mouseDown, id });
      });
      element.addEventListener('click', () => this.post({ kind: this.events.click, id }));
      this.controls.set(id, element);
    }
    this.client.append(element);
  },

  showControl(id, checked, focused) {
    const element = this.controls.get(id);
    element.classList.toggle('checked', checked);
    element.classList.toggle('focused', focused);
  },

  post(event) {
    if (this.waiter) {
      const waiter = this.waiter;
      this.waiter = null;
      waiter(event);
    } else {
      this.queue.push(event);
    }
  },

  nextEvent() {
    if (this.queue.length > 0) return Promise.resolve(this.queue.shift());
    return new Promise((resolve) => { this.waiter = resolve; });
  },

  end() {
    document.removeEventListener('keydown', this.onKey);
    document.removeEventListener('keyup', this.onKeyUp);
    this.queue = [];
    this.window.hidden = true;
    document.getElementById('choices').hidden = true;
  },
};

// Emscripten's runtime reads this object when morvek.js starts.
var Module = {
  onAbort() { morvekPage.fail('The show could not be loaded: morvek.wasm could not be fetched or started.'); },
};

morvekChoices.watch();
morvekPage.loadShow();
