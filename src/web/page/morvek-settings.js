// @file morvek-settings.js
// @brief The settings window drawn in HTML from the controls the show lays out, and its events in a queue.

import { morvekPage } from './morvek-state.js';

// The settings window. Kinds and keys are numbered as in SettingsDialogTemplate.h
// (ControlKind) and SettingsDialogLogic.h (DialogKey).
export const morvekSettings = {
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
