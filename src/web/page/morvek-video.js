// @file morvek-video.js
// @brief "make a video…": the chosen music rendered into one video file with morvek-capture's own frames, written
// into the origin's private file system as it is made and offered as an ordinary download.
//
// The render runs in a worker of its own (morvek-video-worker.js), so that the show keeps its frames while a video
// is made; the page starts it, gives it the file to write once it has checked the room the video needs, and shows
// what it says. The frames come from morvek-frames.wasm, the capture's C++ frame-making; only the encoder is the
// browser's. The worker loads mediabunny and the frames' module at each video, so the show never waits for them.
import { morvekChoices } from './morvek-choices.js';
import { morvekPicture } from './morvek-picture.js';
import { morvekSettings } from './morvek-settings.js';
import { morvekPage } from './morvek-state.js';
import { morvekVideoStore } from './morvek-video-store.js';
import { videoBytesPerSecond, videoSize } from './morvek-video-formats.js';

const kWorker = 'morvek-video-worker.js';
// A screen reader reads the status line out whenever it changes: while a video renders it changes at most this
// often, or at each tenth of the way.
const kStatusMillis = 5000;
const kStatusSteps = 10;
// A cancelled worker is given this long to close its file before it is stopped.
const kCancelMillis = 1000;

const megabytes = (bytes) => Math.max(1, Math.round(bytes / 1e6));

export const morvekVideo = {
  render: null,        // the render under way: { worker, cancelled, refusal, folder, stored, ... }
  workerMemory: 0,     // the wasm memory of the last render's frames, in bytes, as its worker last said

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
      morvekVideoStore.release(stored);
      link.hidden = true;
      this.say(`${link.dataset.quoted} has been downloaded; the browser keeps no copy.`);
    };
    morvekVideoStore.onMissing = (stored) => {
      if (morvekVideoStore.offered?.stored !== stored) return;
      morvekVideoStore.withdraw();
      morvekVideoStore.release(stored);
      link.hidden = true;
      this.say(`${link.dataset.quoted} is no longer kept in the browser (its storage was cleared): `
               + 'make the video again to download it.');
    };
    for (const id of ['video-size', 'video-fps']) this.element(id).addEventListener('change', () => this.sayRoom());
    this.sayRoom();
    morvekVideoStore.watch();
  },

  // The size, frames a second and fill the controls ask for now.
  chosenShape() {
    const { width, height, alwaysFill } = videoSize(this.element('video-size').value);
    const fps = Number(this.element('video-fps').value) || 30;
    return { width, height, fps, fill: alwaysFill || morvekChoices.fillControl() };
  },

  // The bytes a video of `seconds` of music takes at the chosen size and frames a second.
  roomFor(seconds) {
    const { width, height, fps } = this.chosenShape();
    return seconds * videoBytesPerSecond(width, height, fps);
  },

  // The room a video takes in the browser's storage until it is downloaded, from the encoder's rate at the chosen
  // size and frames a second: a minute's worth before anything is chosen, the whole list's once its length is known.
  sayRoom(seconds = null) {
    let text = `about ${megabytes(this.roomFor(60))} MB a minute of music`;
    if (seconds) {
      const whole = Math.round(seconds);
      text = `about ${megabytes(this.roomFor(seconds))} MB for ${Math.floor(whole / 60)}:`
        + `${String(whole % 60).padStart(2, '0')} of music (${text})`;
    }
    this.element('video-space').textContent = `${text}, kept in the browser until it is downloaded`;
  },

  // Why a video of `bytes` cannot be kept, when the browser says it has less room left for the page; null when it
  // fits or the browser does not say.
  async refusalFor(bytes) {
    const estimate = await navigator.storage.estimate?.().catch(() => null);
    if (!estimate?.quota) return null;
    const free = Math.max(0, estimate.quota - (estimate.usage ?? 0));
    if (bytes <= free) return null;
    return `The video needs about ${megabytes(bytes)} MB of the browser's storage, and the browser has room for `
      + `${megabytes(free)} MB: choose a smaller size, 30 frames a second or less music.`;
  },

  // What the worker needs: the video's shape and the show's choices now, and the music as the show plays it.
  job() {
    const names = morvekChoices.lastGroup() ?? [];
    const files = new Map([...morvekChoices.files].map(([name, { file }]) => [name, file]));
    return {
      ...this.chosenShape(),
      gain: morvekChoices.gainControl() || '1',
      // Picture mode as the settings window has it ticked now, the flash limit as the page's control has it.
      painMode: morvekSettings.controls.get(morvekSettings.ids.pain)?.classList.contains('checked') ? 1 : 0,
      flashLimit: morvekChoices.flashControl?.() ? 1 : 0,
      format: this.element('video-format').value,
      picture: morvekPicture.choice(),
      names: names.length > 0 ? names : [morvekChoices.music].filter(Boolean),
      files,
      preludes: globalThis.morvekVideoPreludes ?? [],
    };
  },

  async make() {
    if (this.render) return;
    this.setState('rendering');
    this.setProgress(0);
    this.element('make-video').disabled = true;
    this.element('video-cancel').hidden = false;
    this.element('video-download').hidden = true;
    this.say('starting…');
    let end;
    try {
      if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined'
          || typeof VideoFrame === 'undefined') {
        throw new Error('This browser cannot make videos: it has no WebCodecs.');
      }
      if (!navigator.storage?.getDirectory) {
        throw new Error('This browser cannot make videos: it has no private file system to write them into.');
      }
      end = await this.runWorker();
    } catch (error) {
      end = { type: 'failed', text: error?.message ?? String(error) };
    }
    const render = this.render;
    this.render = null;
    this.element('make-video').disabled = false;
    this.element('video-cancel').hidden = true;
    if (end.type === 'done') {
      await this.offer(render);
      this.setProgress(1);
      this.setState('done');
      return;
    }
    if (render?.folder) await morvekVideoStore.remove(render.folder, render.stored);
    if (render?.refusal) {
      this.say(render.refusal);
      this.setState('failed');
    } else if (end.type === 'cancelled') {
      this.say('The video was cancelled.');
      this.setState('cancelled');
    } else {
      this.say(end.text);
      this.setState('failed');
    }
  },

  // The worker's render from its start to its end: { type: 'done' | 'failed' | 'cancelled', text }.
  runWorker() {
    const worker = new Worker(kWorker, { type: 'module' });
    const render = { worker, cancelled: false, refusal: null, folder: null, stored: null, started: performance.now(),
                     said: { at: 0, step: -1 } };
    this.render = render;
    return new Promise((resolve) => {
      render.finish = (end) => {
        worker.terminate();
        resolve(end);
      };
      worker.addEventListener('error', (event) => {
        render.finish({ type: 'failed', text: `The video could not be made: ${event.message ?? 'its worker failed'}` });
      });
      worker.addEventListener('message', ({ data }) => this.heard(render, data));
      worker.postMessage({ type: 'start', job: this.job() });
    });
  },

  heard(render, message) {
    switch (message.type) {
      case 'note':
        morvekPage.note(message.text);
        break;
      case 'space':
        this.makeRoom(render, message).catch((error) => {
          render.refusal = `The video could not be made: ${error?.message ?? error}`;
          render.worker.postMessage({ type: 'room', handle: null });
        });
        break;
      case 'progress':
        this.workerMemory = message.memory;
        this.showProgress(render, message.share);
        break;
      case 'probe':
        Object.assign(globalThis, message.values);
        break;
      default:
        render.finish(message);
    }
  },

  // The worker knows the music's length and the download's name: the room is checked, and the file made for it.
  async makeRoom(render, { seconds, downloadName, quotedName }) {
    this.sayRoom(seconds);
    Object.assign(render, { downloadName, quotedName });
    render.refusal = await this.refusalFor(this.roomFor(seconds));
    if (render.refusal || render.cancelled) {
      render.worker.postMessage({ type: 'room', handle: null });
      return;
    }
    const { folder, stored, handle } = await morvekVideoStore.create();
    Object.assign(render, { folder, stored, handle });
    if (render.cancelled) {
      render.worker.postMessage({ type: 'room', handle: null });
      return;
    }
    render.worker.postMessage({ type: 'room', handle });
  },

  async offer(render) {
    const { downloadName, quotedName, stored, handle } = render;
    const { url } = await morvekVideoStore.offer(stored, downloadName, handle);
    const link = this.element('video-download');
    link.href = url;
    // A blob URL needs the name; the worker's answer carries it.
    if (url.startsWith('blob:')) link.download = downloadName; else link.removeAttribute('download');
    link.dataset.name = downloadName;
    link.dataset.quoted = quotedName;
    link.textContent = `download ${quotedName}`;
    link.hidden = false;
    this.say(`${quotedName} is ready.`);
  },

  cancel() {
    const render = this.render;
    if (!render || render.cancelled) return;
    render.cancelled = true;
    render.worker.postMessage({ type: 'cancel' });
    // A worker that does not answer in time is stopped all the same.
    setTimeout(() => render.finish({ type: 'cancelled' }), kCancelMillis);
  },

  // The progress bar follows the render; the status line, which is read out, changes only now and then.
  showProgress(render, share) {
    const fraction = Math.max(Math.min(share, 0.999), 1e-6);
    this.setProgress(fraction);
    const now = performance.now();
    const step = Math.floor(fraction * kStatusSteps);
    if (now - render.said.at < kStatusMillis && step === render.said.step) return;
    render.said = { at: now, step };
    const elapsed = (now - render.started) / 1000;
    const left = Math.max(0, Math.round(elapsed / fraction - elapsed));
    this.say(`rendering: ${Math.floor(left / 60)}:${String(left % 60).padStart(2, '0')} left`);
  },
};
