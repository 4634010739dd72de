// @file morvek-show.js
// @brief The show's canvas, in the page or full screen, the keys it is given, and the taps and buttons that stand
// for them.

import { kEscapeKey } from './morvek-constants.js';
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
    // The page's lines, the buttons over the show and the video being made go with the show, so that they are seen
    // in full screen too.
    this.controls = document.getElementById('show-controls');
    this.controls.hidden = true;
    this.controls.append(document.getElementById('video'));
    stage.replaceChildren(this.canvas, this.controls, document.getElementById('notes'));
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
      // Tab brings up the buttons over the show, and then goes through them and the video's; Enter and Space are
      // theirs while one of them has the focus, and the arrows a list's.
      const onControls = event.target instanceof Element && this.controls.contains(event.target);
      // Escape takes the buttons away first, as it closes what is over a page; once they are gone it is the show's.
      if (event.key === 'Escape' && !this.controls.hidden) {
        event.preventDefault();
        this.showControls(false);
        return;
      }
      if (event.key === 'Tab') {
        if (this.controls.hidden) {
          event.preventDefault();
          this.showControls(true);
        }
        return;
      }
      if (onControls && [' ', 'Enter'].includes(event.key)) return;
      if (onControls && event.target.matches('select') && event.key.startsWith('Arrow')) return;
      event.preventDefault();
      this.pushKey(event.key === 'Escape' ? kEscapeKey : event.keyCode);
    };
    this.onTap = (event) => this.tap(event);
    this.canvas.addEventListener('pointerup', this.onTap);
    // The browser takes Escape to leave full screen and may not pass it on: leaving
    // full screen during the show ends it, as Escape would.
    this.onFullscreenChange = () => {
      if (!document.fullscreenElement && this.fullscreen) this.pushKey(kEscapeKey);
    };
    document.addEventListener('keydown', this.onKey);
    document.addEventListener('fullscreenchange', this.onFullscreenChange);
    morvekPage.setState('running');
    return true;
  },

  // A touch on the show's right third is the next track (Right), on its left third back (Left), in its middle the
  // buttons over the show; a click with a mouse brings up the buttons or takes them away.
  tap(event) {
    if (!event.isPrimary) return;
    const box = this.canvas.getBoundingClientRect();
    const across = (event.clientX - box.left) / box.width;
    if (event.pointerType === 'touch' && across < 1 / 3) this.pushKey(37);
    else if (event.pointerType === 'touch' && across > 2 / 3) this.pushKey(39);
    else this.showControls(this.controls.hidden);
  },

  showControls(shown) {
    this.controls.hidden = !shown;
    if (shown) this.controls.querySelector('button')?.focus({ preventScroll: true });
    else document.activeElement?.blur();
  },

  watchControls() {
    for (const button of document.querySelectorAll('#show-controls > button[data-key]')) {
      button.addEventListener('click', () => this.pushKey(Number(button.dataset.key)));
    }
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
    this.canvas.removeEventListener('pointerup', this.onTap);
    this.controls.hidden = true;
    const main = document.querySelector('main');
    main.append(this.controls);
    // After the show the video being made, or made, stays offered in the page.
    document.getElementById('status').after(document.getElementById('video'));
    main.append(document.getElementById('notes'));
    stage.replaceChildren();
    this.canvas = null;
    this.context2d = null;
  },
};
