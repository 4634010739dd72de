// @file morvek-video-store.js
// @brief Where the page's videos are kept while they are made and until they are downloaded: one folder of the
// origin's private file system, each video under a name of its own, and the link that offers it.
//
// The link is served by morvek-download-worker.js, which removes the file once the browser has taken all of it.
// Without a service worker (a page served over plain http from another machine) the link is a blob URL of the file,
// whose end the page cannot see: that file stays until another video is made, or until the next visit when its link
// was used, so that a download under way is never cut off.

const kFolder = 'morvek-videos';
const kWorker = 'morvek-download-worker.js';
const kWorkerWait = 3000;  // ms: a worker that is not active by then is not used for this video

export const morvekVideoStore = {
  inUse: new Set(),   // stored names whose download may be under way
  offered: null,      // { stored, name, url } of the video the link offers
  onDownloaded: null, // called with the stored name once its download is complete
  frame: null,        // the hidden frame that fetches the worker's link

  async folder() {
    return (await navigator.storage.getDirectory()).getDirectoryHandle(kFolder, { create: true });
  },

  // The download worker, and what is left from a page closed mid-render or never downloaded.
  watch() {
    this.worker = navigator.serviceWorker?.register(kWorker).catch(() => null) ?? Promise.resolve(null);
    navigator.serviceWorker?.addEventListener('message', (event) => this.heard(event.data?.morvekDownload));
    this.clear().catch(() => {});
  },

  heard(message) {
    if (!message) return;
    if (message.state === 'downloading') this.inUse.add(message.stored);
    else this.inUse.delete(message.stored);
    if (message.state === 'downloaded') this.onDownloaded?.(message.stored);
    if (message.state !== 'downloading') this.frame?.remove();
  },

  // Every stored video but those whose download may be under way.
  async clear() {
    if (!navigator.storage?.getDirectory) return;
    const folder = await this.folder();
    for await (const name of folder.keys()) {
      if (!this.inUse.has(name)) await folder.removeEntry(name).catch(() => {});
    }
  },

  // A new file for a video to be downloaded as `name`, after the video offered before goes: { folder, stored, handle }.
  async create(name) {
    this.withdraw();
    await this.clear();
    const folder = await this.folder();
    const stored = `${Date.now()}-${name}`;
    return { folder, stored, handle: await folder.getFileHandle(stored, { create: true }) };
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

  // The link was used: a blob URL's file is kept from now on, as its download cannot be seen to end. The worker's
  // link is fetched in a frame of its own, so that the page stays whatever the answer.
  follow(event) {
    if (!this.offered) return;
    if (this.offered.url.startsWith('blob:')) {
      this.inUse.add(this.offered.stored);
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
