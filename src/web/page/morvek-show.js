// @file morvek-show.js
// @brief The show's canvas, in the page or full screen, and the keys it is given.

import { morvekPage } from './morvek-state.js';

// The show: a canvas centred in the page, or the whole screen, letterboxed.
export const morvekShow = {
  canvas: null,
  context2d: null,
  keys: [],
  keyWaiters: [],
  fullscreen: false,

  open(title, width, height, fullscreen, hideCursor, fill) {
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
    if (fill) this.watchArea(stage);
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

  // With fill the canvas covers the stage, and the frame is as wide as the stage's shape asks: the show reads the
  // stage's size in device pixels after each frame, as the observer last saw it.
  watchArea(stage) {
    stage.classList.add('fill');
    const box = stage.getBoundingClientRect();
    this.fillArea = { width: Math.round(box.width * devicePixelRatio), height: Math.round(box.height * devicePixelRatio) };
    this.areaObserver = new ResizeObserver(([entry]) => {
      const device = entry.devicePixelContentBoxSize?.[0];
      this.fillArea = device ? { width: device.inlineSize, height: device.blockSize }
        : { width: Math.round(entry.contentRect.width * devicePixelRatio),
            height: Math.round(entry.contentRect.height * devicePixelRatio) };
    });
    try {
      this.areaObserver.observe(stage, { box: 'device-pixel-content-box' });
    } catch {
      this.areaObserver.observe(stage);
    }
  },

  area() { return this.fillArea ?? { width: 0, height: 0 }; },

  showFrame(rgba, width, height) {
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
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
    this.areaObserver?.disconnect();
    this.areaObserver = null;
    this.fillArea = null;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    const stage = document.getElementById('show');
    stage.hidden = true;
    document.body.append(document.getElementById('notes'));
    stage.replaceChildren();
    this.canvas = null;
    this.context2d = null;
  },
};
