// @file morvek-state.js
// @brief The page's state for people and scripts, its status line, message box and notes, and the show's loading.

import { kExitCancelled, kExitFailed, kExitShowEnded } from './morvek-constants.js';

// The page's state for people and scripts: document.body.dataset.state, from "loading"
// in the HTML through "settings" and "running" to one of the exit states.
export const morvekPage = {
  exitLines: {
    [kExitShowEnded]: 'The show has ended.',
    [kExitCancelled]: 'The settings window was cancelled.',
    [kExitFailed]: 'The show could not run.',
  },
  exitStates: { [kExitShowEnded]: 'ended', [kExitCancelled]: 'cancelled', [kExitFailed]: 'failed' },
  cancelledWhileLoading: false,
  outgoing: '',   // a string on its way to the show, which takes it with takePageText()
  outgoingList: [],  // strings on their way to the show, taken one by one through outgoing

  state() { return document.body.dataset.state; },
  setState(state) { document.body.dataset.state = state; },

  setStatus(text) {
    const line = document.getElementById('status');
    line.textContent = text;
    line.hidden = text === '';
  },

  showMessage(text, caption) {
    const box = document.getElementById('message');
    box.querySelector('.caption').textContent = caption;
    box.querySelector('.text').textContent = text;
    box.hidden = false;
  },

  // One line that stays in the page and interrupts nothing.
  note(text) {
    const line = document.createElement('p');
    line.textContent = text;
    document.getElementById('notes').append(line);
  },

  finish(exitCode) {
    this.setStatus(this.exitLines[exitCode] ?? this.exitLines[kExitFailed]);
    this.setState(this.exitStates[exitCode] ?? 'failed');
  },

  // The page cannot go on: a line that says why, and the state "failed".
  fail(text) {
    this.setStatus(text);
    this.setState('failed');
  },

  // Escape while the page loads is the visitor's answer to the settings window that
  // has not come up yet: said at once, and given to the window when it opens.
  watchLoading() {
    this.onLoadingKey = (event) => {
      if (event.key !== 'Escape' || this.state() !== 'loading') return;
      event.preventDefault();
      this.cancelledWhileLoading = true;
      this.finish(1);
    };
    document.addEventListener('keydown', this.onLoadingKey);
  },

  // Opened from disk the page never gets this far: morvek-page.js says what to do then.
  loadShow() {
    this.watchLoading();
    const script = document.createElement('script');
    script.src = 'morvek.js';
    script.onerror = () => this.fail('The show could not be loaded: morvek.js is missing from the server.');
    document.body.append(script);
  },
};
