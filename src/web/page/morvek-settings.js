// @file morvek-settings.js
// @brief The settings window drawn in HTML from the controls the show lays out, and its events in a queue.
//
// The controls are the browser's own (a <button>, check boxes in <label>s), styled as the desktop draws them, so that
// Tab reaches them in turn with the rest of the page, screen readers know them and a tap works as a click. The
// show's dialog model still decides: every click and focus is handed to it, and it says what is ticked.

import { ControlKind, DialogEventKind, DialogKey, kOkButtonId, kPainBoxId } from './morvek-constants.js';
import { morvekPage } from './morvek-state.js';

// The settings window.
export const morvekSettings = {
  kinds: ControlKind,
  // The browser's keys that the window's dialog model acts on, as its DialogKey.
  keys: {
    ArrowLeft: DialogKey.left, ArrowRight: DialogKey.right, ArrowUp: DialogKey.up, ArrowDown: DialogKey.down,
    Enter: DialogKey.enter, Escape: DialogKey.escape,
  },
  events: DialogEventKind,
  ids: { ok: kOkButtonId, pain: kPainBoxId },
  // What a screen reader says for a box whose short text does not say what it does.
  spokenNames: { [kPainBoxId]: 'PAiN, picture mode' },
  window: null,
  client: null,
  controls: new Map(),  // id -> the control's element (the <button>, or the check box's <label>)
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

  // Whether Enter on `target` is its own: a button or a link acts, the file chooser comes up. Anywhere
  // else Enter is OK, as in the desktop's window.
  ownsEnter(target) {
    return target instanceof Element && target !== document.body
      && target.matches('button, a[href], input[type=file]')
      && !this.client.contains(target);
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
    // Tab and Space are the browser's: Tab goes through the whole page, Space ticks the box that has the focus when it
    // comes up, once however long it is held. Enter, Escape and the arrows are the window's.
    this.onKey = (event) => {
      if (event.ctrlKey || event.altKey || event.metaKey || !(event.key in this.keys)) return;
      if (event.key === 'Enter' && this.ownsEnter(event.target)) return;
      if (event.key.startsWith('Arrow') && !this.client.contains(event.target)) return;
      event.preventDefault();
      this.post({ kind: this.events.key, id: this.keys[event.key] });
    };
    document.addEventListener('keydown', this.onKey);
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
    const element = document.createElement(kind === this.kinds.pushButton ? 'button'
      : kind === this.kinds.checkBox ? 'label' : 'div');
    element.className = ['push-button', 'check-box', 'static-text'][kind];
    Object.assign(element.style, { left: `${x}px`, top: `${y}px`, width: `${width}px`, height: `${height}px` });
    const label = document.createElement('span');
    label.className = 'label';
    label.textContent = text;
    element.append(label);
    if (kind === this.kinds.pushButton) element.type = 'button';
    if (kind === this.kinds.checkBox) {
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.className = 'box';
      if (this.spokenNames[id]) box.setAttribute('aria-label', this.spokenNames[id]);
      element.append(box);
    }
    if (kind !== this.kinds.staticText) {
      element.dataset.id = String(id);
      const input = kind === this.kinds.checkBox ? element.querySelector('input') : element;
      // The model decides what a click did and which control has the focus. A focus on the control the model has it
      // on already is no news to it, and is not told: the page gives such a focus on the model's word, and told back
      // while a newer focus of the visitor's waits in the queue, the two would hand it to and fro without end and
      // never let the page answer again.
      input.addEventListener('focus', () => {
        if (!element.classList.contains('focused')) this.post({ kind: this.events.mouseDown, id });
      });
      input.addEventListener('click', () => this.post({ kind: this.events.click, id }));
      this.controls.set(id, element);
    }
    if (kind === this.kinds.pushButton) this.okButton = element;
    // In the page the controls stand in the order they are seen, row by row and left to right, so that Tab goes
    // through them as the eye does (the arrows keep the template's order, the model's): OK, under the boxes, comes
    // after them and before what is beside the window.
    const box = { x, y, height };
    const after = [...this.client.children].find((other) => this.readsBefore(box, other.style));
    this.client.insertBefore(element, after ?? null);
  },

  // Whether a control at `box` (numbers) is read before one placed by `style` (px texts): a row above it, or
  // the same row (their heights overlap) and further left.
  readsBefore(box, style) {
    const [x, y, height] = [style.left, style.top, style.height].map((text) => parseFloat(text));
    const sameRow = box.y < y + height && y < box.y + box.height;
    return sameRow ? box.x < x : box.y < y;
  },

  focusable(element) { return element.matches('button') ? element : element.querySelector('input'); },

  showControl(id, checked, focused) {
    const element = this.controls.get(id);
    element.classList.toggle('checked', checked);
    element.classList.toggle('focused', focused);
    const input = this.focusable(element);
    if (input.type === 'checkbox') input.checked = checked;
    // The arrows move the focus within the window; the page's focus follows where it is in the window or nowhere.
    const active = document.activeElement;
    if (focused && active !== input && (active === null || active === document.body || this.client.contains(active))) {
      input.focus({ preventScroll: true });
    }
  },

  // The keyboard at OK, once music was chosen beside the window: the next Enter starts the show with it.
  focusOk() {
    if (this.window?.hidden === false && this.okButton) this.okButton.focus({ preventScroll: true });
  },

  // The keyboard's place back in the window, where a control beside it was used (Enter is OK again). Over the
  // show and after it the focus stays where it is.
  returnFocus() {
    if (this.window?.hidden !== false) return;
    const element = this.client.querySelector('.focused') ?? this.controls.get(this.ids.ok);
    if (element) this.focusable(element).focus({ preventScroll: true });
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
    this.queue = [];
    this.window.hidden = true;
    document.getElementById('choices').hidden = true;
    // The video being made, or made, stays offered in the page: over the show while it runs, under it after.
    document.getElementById('status').after(document.getElementById('video'));
  },
};
