// @file morvek-choices.js
// @brief What the visitor chose beside the settings window: music files (chosen or dropped), the microphone, the gain.

import { morvekPage } from './morvek-state.js';
import { morvekSettings } from './morvek-settings.js';

// What the page hands the show besides keys: files the visitor chose or dropped, the
// gain and the microphone, all waiting here until the show asks.
export const morvekChoices = {
  files: new Map(),   // name -> { url, folder, size, file }: the visitor's files, by the name the show is told
  music: null,        // what a video is made of: the file chosen or dropped last, else the music the show took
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
    this.files.set(file.name, { url: URL.createObjectURL(file), folder, size: file.size, file });
    this.pending.push(file.name);
    if (!folder) this.music = file.name;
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
    if (kind === 'file' && !this.files.has(this.music)) this.music = name;
    document.body.dataset.input = kind;
    document.getElementById('input-in-use').textContent =
      kind === 'microphone' ? 'listening to a microphone' : `music: ${name}`;
  },
};
