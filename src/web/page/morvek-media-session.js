// @file morvek-media-session.js
// @brief The page as a media player: the listener's actions (play, pause, next, previous, stop) for the
// Media Session and the page's own controls alike, and what plays shown to the browser's media controls.
//
// An action only waits in a queue here; the show takes it once a frame and its core rule decides what it
// does, as it does for a key. Touch controls call the same functions.
import { morvekAudio } from './morvek-audio.js';
import { Playback, PlayerAction as actions } from './morvek-constants.js';

// Each Playback's name, by its value.
const playbackNames = Object.fromEntries(Object.entries(Playback).map(([name, value]) => [value, name]));

export const morvekMediaSession = {
  queue: [],
  handlersSet: false,
  shown: null,       // { playback, serial } shown last
  artworkUrl: null,  // the object URL of the picture the track carries, while it is shown

  play() { this.queue.push(actions.play); },
  pause() { this.queue.push(actions.pause); },
  playPause() { this.queue.push(actions.playPause); },
  next() { this.queue.push(actions.next); },
  previous() { this.queue.push(actions.previous); },
  stop() { this.queue.push(actions.stop); },

  // The oldest action waiting, as its number, or -1.
  takeAction() { return this.queue.length > 0 ? this.queue.shift() : -1; },

  setHandlers() {
    if (this.handlersSet || !('mediaSession' in navigator)) return;
    this.handlersSet = true;
    for (const [name, act] of [['play', () => this.play()], ['pause', () => this.pause()],
      ['nexttrack', () => this.next()], ['previoustrack', () => this.previous()], ['stop', () => this.stop()]]) {
      // A browser that does not know an action throws; the others still work.
      try { navigator.mediaSession.setActionHandler(name, act); } catch (error) { /* not offered */ }
    }
  },

  // What plays now: `playback` as Playback, `serial` new for every track started.
  show(playback, serial, title, artist, album) {
    if (this.shown?.playback === playback && this.shown?.serial === serial) return;
    const newTrack = this.shown?.serial !== serial;
    this.shown = { playback, serial };
    document.body.dataset.player = playbackNames[playback];
    // The pause button is pressed while the list holds, so that a screen reader says which it is.
    document.querySelector('#show-controls [data-key="32"]')
      ?.setAttribute('aria-pressed', String(playback === Playback.paused));
    if (!('mediaSession' in navigator)) return;
    this.setHandlers();
    navigator.mediaSession.playbackState = playback === Playback.playing ? 'playing'
      : playback === Playback.paused ? 'paused' : 'none';
    if (!newTrack) return;
    navigator.mediaSession.metadata = new MediaMetadata({
      title, artist, album, artwork: this.artwork(morvekAudio.music?.tags?.image),
    });
  },

  // The track's own picture as artwork, when it carries one.
  artwork(image) {
    if (this.artworkUrl) URL.revokeObjectURL(this.artworkUrl);
    this.artworkUrl = null;
    if (!image) return [];
    this.artworkUrl = URL.createObjectURL(new Blob([image.data], { type: image.mimeType }));
    return [{ src: this.artworkUrl, type: image.mimeType }];
  },

  // The show is over: the browser's controls let go of the page.
  end() {
    this.queue = [];
    this.shown = null;
    delete document.body.dataset.player;
    document.querySelector('#show-controls [data-key="32"]')?.setAttribute('aria-pressed', 'false');
    if (!('mediaSession' in navigator)) return;
    if (this.handlersSet) {
      for (const name of ['play', 'pause', 'nexttrack', 'previoustrack', 'stop']) {
        try { navigator.mediaSession.setActionHandler(name, null); } catch (error) { /* not offered */ }
      }
      this.handlersSet = false;
    }
    navigator.mediaSession.metadata = null;
    navigator.mediaSession.playbackState = 'none';
    this.artwork(null);
  },
};
