// @file morvek-download-worker.js
// @brief Service worker: hands a finished video from the origin's private file system to the browser's download as
// a stream, and removes the file once the browser has taken its last byte; says so to the page.
//
// A download from a blob URL gives the page no word of its end, so the page could only guess when its file may go.
// Streamed from here, the end of the stream is the end of the download: the file goes then, and never before.
// A module worker, registered as one by morvek-video-store.js.
import { contentDisposition } from './morvek-download-name.js';

const kFolder = 'morvek-videos';
const kPath = '/morvek-download/';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  const at = url.pathname.lastIndexOf(kPath);
  if (url.origin !== self.location.origin || at < 0) return;
  event.respondWith(serve(decodeURIComponent(url.pathname.slice(at + kPath.length)),
                          url.searchParams.get('name') || 'morvek.mp4'));
});

async function tell(message) {
  for (const client of await self.clients.matchAll({ includeUncontrolled: true, type: 'window' })) {
    client.postMessage({ morvekDownload: message });
  }
}

async function serve(stored, name) {
  let folder;
  let file;
  try {
    folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(kFolder);
    file = await (await folder.getFileHandle(stored)).getFile();
  } catch (error) {
    tell({ stored, state: 'missing' });
    return new Response('This video is no longer kept in the browser.', { status: 404 });
  }
  tell({ stored, state: 'downloading' });
  const reader = file.stream().getReader();
  const body = new ReadableStream({
    async pull(controller) {
      const { done, value } = await reader.read();
      if (!done) {
        controller.enqueue(value);
        return;
      }
      controller.close();
      await folder.removeEntry(stored).catch(() => {});
      tell({ stored, state: 'downloaded' });
    },
    // The visitor stopped the download: the file stays, and its link with it.
    cancel() {
      reader.cancel().catch(() => {});
      tell({ stored, state: 'kept' });
    },
  });
  return new Response(body, {
    headers: {
      'Content-Type': name.endsWith('.webm') ? 'video/webm' : 'video/mp4',
      'Content-Length': String(file.size),
      'Content-Disposition': contentDisposition(name),
      'Cache-Control': 'no-store',
    },
  });
}
