// @file download-name.test.mjs
// @brief The Content-Disposition that names a video's download, in node alone: RFC 5987's ext-value carries every
// name whole, in the characters the RFC allows, and the plain filename is quoted ASCII.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { contentDisposition } from '../../src/web/page/morvek-download-name.js';

// RFC 5987: ext-value = charset "'" [ language ] "'" value-chars; value-chars = *( pct-encoded / attr-char ).
const kExtValue = /^UTF-8''((?:%[0-9A-F]{2}|[A-Za-z0-9!#$&+\-.^_`|~])*)$/;
// RFC 6266's quoted-string as a plain filename, kept to printable ASCII.
const kQuotedAscii = /^"([\x20\x21\x23-\x5b\x5d-\x7e]*)"$/;

/// The parameters of an attachment header, by name.
function parameters(header) {
  const [kind, ...rest] = header.split(/;\s*/);
  assert.equal(kind, 'attachment');
  return Object.fromEntries(rest.map((part) => [part.slice(0, part.indexOf('=')), part.slice(part.indexOf('=') + 1)]));
}

for (const name of [
  "Don't Stop.mp4", 'say "hi".mp4', '(live).mp4', 'now!.mp4', 'a;b.mp4', 'a,b.mp4', 'rock & roll.mp4', 'a=b.mp4',
  '*.mp4', '100%.mp4', '%41.mp4', '#1.mp4', 'a\\b.mp4', 'Café Déjà Vu.mp4', 'Ñandú über.webm', '🎵 Song 🎶.mp4',
  '\u200fשלום\u200f.mp4', '\u202eevil\u202c.mp4', 'tab\there.mp4', "' \" ( ) ! ; , & = * % #.mp4",
]) {
  test(`the download of ${JSON.stringify(name)} is named exactly that`, () => {
    const { filename, 'filename*': extended } = parameters(contentDisposition(name));
    const [, valueChars] = extended.match(kExtValue) ?? [];
    assert.ok(valueChars !== undefined, `filename* is not an RFC 5987 ext-value: ${extended}`);
    assert.equal(decodeURIComponent(valueChars), name);
    const [, ascii] = filename.match(kQuotedAscii) ?? [];
    assert.ok(ascii !== undefined, `filename is not quoted printable ASCII: ${filename}`);
    assert.equal(ascii.length, [...name].length, 'one character of the fallback for each of the name');
  });
}
