// @file morvek-video-store.js
// @brief Where the page's videos are kept while they are made and until they are downloaded: one folder of the
// origin's private file system, each video under a name of the page's own, held by the page that made it, and the
// link that offers it.
//
// The folder is the origin's, shared by every tab of the page. A tab holds a Web Lock named after each video it
// keeps, for as long as it keeps it; a file whose lock nobody holds is left over from a tab that has gone, and any
// tab may remove it. So a video goes only when its own page replaces it or its download is done, never because
// another tab was opened.
//
// The link is served by morvek-download-worker.js, which removes the file once the browser has taken all of it.
// Without a service worker (a page served over plain http from another machine) the link is a blob URL of the file,
// whose end the page cannot see: that file stays until another video is made, or until its page is closed, so that
// a download under way is never cut off.

const kFolder = 'morvek-videos';
const kWorker = 'morvek-download-worker.js';
const kWorkerWait = 3000;  // ms: a worker that is not active by then is not used for this video
const kLockPrefix = 'morvek-video:';

export const morvekVideoStore = {
  inUse: new Set(),   // stored names whose download may be under way
  held: new Map(),    // stored name -> the function that lets go of its lock
  offered: null,      // { stored, name, url } of the video the link offers
  onDownloaded: null, // called with the stored name once its download is complete
  onMissing: null,    // called with the stored name when its link was used and the file was gone
  frame: null,        // the hidden frame that fetches the worker's link
  cleared: null,      // the clearing of what closed tabs left, started when the page loads

  async folder() {
    return (await navigator.storage.getDirectory()).getDirectoryHandle(kFolder, { create: true });
  },

  // The download worker, and what is left from a page closed mid-render or never downloaded.
  watch() {
    this.worker = navigator.serviceWorker?.register(kWorker, { type: 'module' }).catch(() => null)
      ?? Promise.resolve(null);
    navigator.serviceWorker?.addEventListener('message', (event) => this.heard(event.data?.morvekDownload));
    this.cleared = this.clear().catch(() => {});
  },

  heard(message) {
    if (!message) return;
    if (message.state === 'downloading') this.inUse.add(message.stored);
    else this.inUse.delete(message.stored);
    if (message.state === 'downloaded') this.onDownloaded?.(message.stored);
    if (message.state === 'missing') this.onMissing?.(message.stored);
    if (message.state !== 'downloading') this.frame?.remove();
  },

  // Takes the lock of `stored` for this page, resolved once it is held; kept until release(stored) or the page goes.
  hold(stored) {
    if (!navigator.locks) return Promise.resolve();
    return new Promise((granted) => {
      navigator.locks.request(kLockPrefix + stored, () => {
        granted();
        return new Promise((release) => this.held.set(stored, release));
      });
    });
  },

  release(stored) {
    this.held.get(stored)?.();
    this.held.delete(stored);
  },

  // Removes `name` from `folder` when no page holds it: under its lock, so that no page takes it meanwhile.
  // Without Web Locks a page cannot tell, and removes nothing but its own.
  async removeUnheld(folder, name) {
    if (!navigator.locks) return;
    await navigator.locks.request(kLockPrefix + name, { ifAvailable: true }, async (lock) => {
      if (lock) await folder.removeEntry(name).catch(() => {});
    });
  },

  // Every stored video that no open page keeps, and this page's own but those whose download may be under way.
  async clear() {
    if (!navigator.storage?.getDirectory) return;
    const folder = await this.folder();
    const names = [];
    for await (const name of folder.keys()) names.push(name);
    for (const name of names) {
      if (this.inUse.has(name)) continue;
      if (this.held.has(name)) {
        this.release(name);
        await folder.removeEntry(name).catch(() => {});
      } else {
        await this.removeUnheld(folder, name);
      }
    }
  },

  // A new file for a video, after the video this page offered before goes: { folder, stored, handle }. Its name is
  // the page's own, never the music's, so that no name a file system refuses can reach it.
  async create() {
    this.withdraw();
    await this.clear();
    const folder = await this.folder();
    const stored = `video-${crypto.randomUUID()}`;
    await this.hold(stored);
    return { folder, stored, handle: await folder.getFileHandle(stored, { create: true }) };
  },

  // An unfinished video's file goes, with its lock.
  async remove(folder, stored) {
    await folder.removeEntry(stored).catch(() => {});
    this.release(stored);
  },

  withdraw() {
    if (this.offered?.url.startsWith('blob:')) URL.revokeObjectURL(this.offered.url);
    this.offered = null;
  },

  // The address that downloads `stored` as `name`: the worker's when it is active, else a blob URL of the file.
  async offer(stored, name, handle) {
    const registration = await Promise.race([
      this.worker.then((registered) => (registered ? navigator.serviceWorker.ready : null)),
      new Promise((resolve) => { setTimeout(() => resolve(null), kWorkerWait); }),
    ]).catch(() => null);
    const url = registration?.active
      ? `morvek-download/${encodeURIComponent(stored)}?name=${encodeURIComponent(name)}`
      : URL.createObjectURL(await handle.getFile());
    this.offered = { stored, name, url };
    return this.offered;
  },

  // Whether the offered video's file is still in the folder.
  async stillKept(stored) {
    try {
      await (await this.folder()).getFileHandle(stored);
      return true;
    } catch (error) {
      return false;
    }
  },

  // The link was used: a blob URL's file is kept from now on, as its download cannot be seen to end. The worker's
  // link is fetched in a frame of its own, so that the page stays whatever the answer; the worker says when the
  // file was gone, and for a blob URL the page looks itself.
  follow(event) {
    if (!this.offered) return;
    const { stored } = this.offered;
    if (this.offered.url.startsWith('blob:')) {
      this.inUse.add(stored);
      this.stillKept(stored).then((kept) => { if (!kept) this.onMissing?.(stored); });
      return;
    }
    event.preventDefault();
    this.frame?.remove();
    this.frame = document.createElement('iframe');
    this.frame.hidden = true;
    this.frame.title = 'download';
    this.frame.src = this.offered.url;
    document.body.append(this.frame);
  },
};
