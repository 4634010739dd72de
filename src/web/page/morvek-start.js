// @file morvek-start.js
// @brief The page's modules put together: what the show calls by name, the watch on the controls, and the show loaded.
//
// The wasm side calls the page from the main thread and never the other way round:
// events wait in queues until the show asks for them, so nothing calls into wasm while
// it waits for a frame or a click. It finds the page's objects by their global names.
import { morvekAudio } from './morvek-audio.js';
import { morvekChoices } from './morvek-choices.js';
import { morvekMediaSession } from './morvek-media-session.js';
import { morvekPicture } from './morvek-picture.js';
import { morvekSettings } from './morvek-settings.js';
import { morvekShow } from './morvek-show.js';
import { morvekPage } from './morvek-state.js';
import { morvekVideo } from './morvek-video.js';
import { morvekVideoStore } from './morvek-video-store.js';

Object.assign(globalThis, {
  morvekPage, morvekChoices, morvekAudio, morvekShow, morvekSettings, morvekVideo, morvekVideoStore,
  morvekMediaSession, morvekPicture,
});

// Emscripten's runtime reads this object when morvek.js starts.
globalThis.Module = {
  onAbort() { morvekPage.fail('The show could not be loaded: morvek.wasm could not be fetched or started.'); },
};

morvekChoices.watch();
morvekVideo.watch();
morvekPicture.watch();
morvekShow.watchControls();
// Without what the show listens through, the page says so in its own words before any of the show is loaded.
const missing = morvekAudio.missing();
if (missing) morvekPage.fail(missing); else morvekPage.loadShow();
