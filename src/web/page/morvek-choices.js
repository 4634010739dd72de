// @file morvek-choices.js
// @brief What the visitor chose beside the settings window: music files (chosen or dropped), the microphone, the gain, the flash limit, fill.

import { morvekPage } from './morvek-state.js';
import { morvekSettings } from './morvek-settings.js';

// What the page hands the show besides keys: files the visitor chose or dropped, the
// gain and the microphone, all waiting here until the show asks.
export const morvekChoices = {
  files: new Map(),   // name -> { url, size, file }: the visitor's files, by the name the show is told
  music: null,        // what a video is made of: the file chosen or dropped last, else the music the show took
  groups: [],         // names chosen or dropped together, one array a choice, not yet taken by the show
  gainSteps: ['0.25', '0.5', '1', '2', '4', '8', '16', '32', '64', 'auto'],

  // The URL's gain as the visitor wrote it, or null; the show decides what it means.
  gainParameter() { return new URLSearchParams(location.search).get('gain'); },

  // Whether the URL asks for the list in a random order (?shuffle).
  shuffleParameter() { return new URLSearchParams(location.search).has('shuffle'); },

  // The gain control starts at the URL's value when the show took it, otherwise at 1.
  setGainControl(text) {
    const control = document.getElementById('gain');
    const steps = this.gainSteps.includes(text) ? this.gainSteps : [...this.gainSteps, text];
    control.replaceChildren(...steps.map((step) => new Option(step === '1' ? '1 (as recorded)' : step, step)));
    control.value = text;
  },

  gainControl() { return document.getElementById('gain').value; },

  // The URL's flashes parameter as the visitor wrote it, or null; the show decides what it means.
  flashParameter() { return new URLSearchParams(location.search).get('flashes'); },
  setFlashControl(on) { document.getElementById('flashes').checked = on; },
  flashControl() { return document.getElementById('flashes').checked; },

  // Whether the URL asks for the show to fill the screen (?fill), and the box that says so.
  fillParameter() { return new URLSearchParams(location.search).has('fill'); },
  setFillControl(on) { document.getElementById('fill').checked = on; },
  fillControl() { return document.getElementById('fill').checked; },

  // `file` under `name`, replacing a file of that name from before.
  register(file, name) {
    const old = this.files.get(name);
    if (old) URL.revokeObjectURL(old.url);
    this.files.set(name, { url: URL.createObjectURL(file), size: file.size, file });
  },

  // Names that came together: one file, several, or a folder ("Album/", its files under that
  // name). The show decides what they stand for and in which order.
  addGroup(names) {
    if (names.length === 0) return;
    this.chosenLast = names;
    this.groups.push(names);
    this.music = names.find((name) => !name.endsWith('/')) ?? this.music;
    // The settings window takes it at once; the show takes it with its next frame.
    if (morvekPage.state() === 'loading' || morvekPage.state() === 'settings') {
      morvekSettings.post({ kind: morvekSettings.events.music, id: 0 });
    }
  },

  // The names chosen or dropped together last, as the show takes them as its list; null before any.
  lastGroup() { return this.chosenLast ?? null; },

  // Hands the oldest group to the show through morvekPage.outgoingList; returns its size, 0 when none.
  takeGroup() {
    morvekPage.outgoingList = this.groups.shift() ?? [];
    return morvekPage.outgoingList.length;
  },

  // The names of the files of the dropped folder `folder` ("Album/"), in no particular order,
  // through morvekPage.outgoingList; returns how many.
  listFolder(folder) {
    morvekPage.outgoingList = [...this.files.keys()].filter((name) => name.startsWith(folder));
    return morvekPage.outgoingList.length;
  },

  // Every file in a dropped folder and its subfolders, with its path from the folder that was
  // dropped ("Album/Disc 2/01 Intro.mp3"). A reader gives its entries a batch at a time.
  async readFolder(folder) {
    const found = [];
    const reader = folder.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) return found;
      for (const entry of batch) {
        if (entry.isDirectory) {
          found.push(...await this.readFolder(entry));
        } else if (entry.isFile) {
          const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
          found.push({ file, path: entry.fullPath.replace(/^\/+/, '') });
        }
      }
    }
  },

  // What was dropped together becomes one group: files by their names, folders read through.
  async takeDrop(dropped) {
    const names = [];
    for (const { entry, file } of dropped) {
      if (entry?.isDirectory) {
        const folder = `${entry.fullPath.replace(/^\/+/, '')}/`;
        try {
          const found = await this.readFolder(entry);
          for (const name of [...this.files.keys()]) {
            // A folder dropped again is read anew.
            if (name.startsWith(folder)) {
              URL.revokeObjectURL(this.files.get(name).url);
              this.files.delete(name);
            }
          }
          for (const { file: inside, path } of found) this.register(inside, path);
          names.push(folder);
        } catch (error) {
          morvekPage.note(`cannot read the folder ${entry.name}: ${error?.message ?? error}`);
        }
      } else if (file) {
        this.register(file, file.name);
        names.push(file.name);
      }
    }
    this.addGroup(names);
  },

  // The file input beside the settings window, and a drop anywhere on the page at any time.
  watch() {
    const input = document.getElementById('music-file');
    input.addEventListener('change', () => {
      const names = [];
      for (const file of input.files) {
        this.register(file, file.name);
        names.push(file.name);
      }
      this.addGroup(names);
      input.value = '';
      if (names.length > 0) morvekSettings.focusOk();
    });
    // Once used, the button gives the keyboard back to the settings window, so that Enter is OK again.
    const listen = document.getElementById('listen');
    listen.addEventListener('click', () => {
      morvekSettings.returnFocus();
      morvekSettings.post({ kind: morvekSettings.events.listen, id: 0 });
    });
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      // The entries can be had only while the event is handled; what is in them comes later.
      const items = [...(event.dataTransfer?.items ?? [])].filter((item) => item.kind === 'file');
      const dropped = items.map((item) => ({ entry: item.webkitGetAsEntry?.() ?? null, file: item.getAsFile() }));
      if (dropped.length === 0) {
        for (const file of event.dataTransfer?.files ?? []) dropped.push({ entry: null, file });
      }
      this.takeDrop(dropped);
    });
  },

  showInput(kind, name) {
    if (kind === 'file' && !this.files.has(this.music)) this.music = name;
    document.body.dataset.input = kind;
    document.getElementById('input-in-use').textContent =
      kind === 'microphone' ? 'listening to a microphone' : `music: ${name}`;
  },

  // Which track of a list plays ("track 2 of 10: name.mp3"): beside the settings window, and
  // in the status line under the show.
  showTrack(line) {
    document.getElementById('input-in-use').textContent = line;
    morvekPage.setStatus(line);
  },
};
