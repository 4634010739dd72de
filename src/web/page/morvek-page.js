// @file morvek-page.js
// @brief The page's side of the browser adapters: Web Audio, the show's canvas, the settings window, state.
//
// The wasm side calls these from the main thread and never the other way round:
// events wait here in queues until the show asks for them, so nothing calls into
// wasm while it waits for a frame or a click.
'use strict';

// The page's state for people and scripts: document.body.dataset.state.
const morvekPage = {
  exitLines: {
    0: 'The show has ended.',
    1: 'The settings window was cancelled.',
    2: 'The show could not run.',
  },
  exitStates: { 0: 'ended', 1: 'cancelled', 2: 'failed' },

  setState(state) { document.body.dataset.state = state; },

  showMessage(text, caption) {
    const box = document.getElementById('message');
    box.querySelector('.caption').textContent = caption;
    box.querySelector('.text').textContent = text;
    box.hidden = false;
  },

  // A line that does not interrupt the show, such as a file that could not be played.
  note(text) {
    const line = document.getElementById('notice');
    line.textContent = text;
    line.hidden = false;
  },

  finish(exitCode) {
    const line = document.getElementById('status');
    line.textContent = this.exitLines[exitCode] ?? this.exitLines[2];
    line.hidden = false;
    this.setState(this.exitStates[exitCode] ?? 'failed');
  },
};

// Web Audio: looping source -> tap worklet -> mute gain -> speakers.
const morvekAudio = {
  context: null,
  tap: null,
  gain: null,
  buffer: null,
  source: null,
  blocks: [],       // what the tap posted and the show has not taken yet
  maxBlocks: 256,   // about three seconds: older blocks are dropped while nobody takes them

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

  async open(fileName) {
    try {
      const response = await fetch(fileName);
      if (!response.ok) return false;
      this.buffer = await this.context.decodeAudioData(await response.arrayBuffer());
      return true;
    } catch (error) {
      return false;
    }
  },

  mute() { this.gain.gain.value = 0; },

  // Called on the click or key that closed the settings window: the gesture browsers
  // want before they let a page make a sound.
  start() { this.context.resume().catch(() => {}); },

  playLooped() {
    this.source = new AudioBufferSourceNode(this.context, { buffer: this.buffer, loop: true });
    this.source.connect(this.tap);
    this.source.start();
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
    if (this.source) this.source.stop();
    this.source = null;
  },

  close() {
    if (!this.context) return;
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
    stage.replaceChildren(this.canvas);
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
  events: { key: 0, mouseDown: 1, click: 2 },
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
    this.window.hidden = false;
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
  },
};
