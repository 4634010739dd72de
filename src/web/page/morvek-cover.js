// @file morvek-cover.js
// @brief A track's own cover as its tags carry it, for the page's video: the picture of an MP3's ID3v2 tag (APIC,
// and v2.2's PIC), of a FLAC file (its PICTURE blocks, then its Vorbis comment's METADATA_BLOCK_PICTURE) and of an
// MP4's covr, chosen as the desktop's tag reader over TagLib chooses (src/taglib/TagReader.cpp): the first front
// cover, else the first picture; a link ("-->"), an empty picture or one over 16 MB counts as none.
//
// The page reads only these few boxes and frames, a tag's worth of bytes from the file's start (and the MP4's moov
// wherever it lies), where TagLib compiled to WebAssembly would weigh more than the rest of the frames' module.
// What the bytes are is the picture decoder's business (decodePictureFile): the page hands it on as it is.

const kFrontCover = 3;  // the picture type ID3v2's APIC names, which FLAC and Vorbis comments take
const kLargestCoverBytes = 16 << 20;
const kLargestTagBytes = 64 << 20;  // no tag or moov worth reading is larger; more is not read

const latin1 = new TextDecoder('latin1');
const text = (bytes, from, length) => latin1.decode(bytes.subarray(from, from + length));
const uint32 = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
const syncsafe = (bytes, at) => ((bytes[at] & 0x7f) << 21) | ((bytes[at + 1] & 0x7f) << 14)
  | ((bytes[at + 2] & 0x7f) << 7) | (bytes[at + 3] & 0x7f);

/// ID3v2's unsynchronisation undone: each 0xFF 0x00 loses its 0x00.
function resynchronised(bytes) {
  const out = new Uint8Array(bytes.length);
  let length = 0;
  for (let i = 0; i < bytes.length; i += 1) {
    out[length] = bytes[i];
    length += 1;
    if (bytes[i] === 0xff && bytes[i + 1] === 0x00) i += 1;
  }
  return out.subarray(0, length);
}

/// Where the text that starts at `from` in `encoding` (ID3v2's 0..3) ends, past its terminator.
function pastText(bytes, from, encoding) {
  if (encoding === 1 || encoding === 2) {
    for (let i = from; i + 1 < bytes.length; i += 2) if (bytes[i] === 0 && bytes[i + 1] === 0) return i + 2;
    return bytes.length;
  }
  const end = bytes.indexOf(0, from);
  return end < 0 ? bytes.length : end + 1;
}

/// An APIC (or v2.2's PIC) frame's body as { front, mime, bytes }, or null.
function attachedPicture(body, version) {
  if (body.length < 4) return null;
  const encoding = body[0];
  let at;
  let mime;
  if (version === 2) {
    mime = text(body, 1, 3);
    at = 4;
  } else {
    const end = body.indexOf(0, 1);
    if (end < 0) return null;
    mime = text(body, 1, end - 1);
    at = end + 1;
  }
  const type = body[at];
  at = pastText(body, at + 1, encoding);
  return { front: type === kFrontCover, mime, bytes: body.subarray(at) };
}

/// The pictures of the ID3v2 tag `tag` (its whole bytes, header first).
function id3v2Pictures(tag) {
  const version = tag[3];
  const flags = tag[5];
  if (version < 2 || version > 4) return [];
  let body = tag.subarray(10);
  // Before v2.4 the whole tag is unsynchronised at once; v2.4 says so frame by frame.
  if (version < 4 && (flags & 0x80)) body = resynchronised(body);
  let at = 0;
  if (version >= 3 && (flags & 0x40) && body.length >= 4) {
    at = version === 3 ? uint32(body, 0) + 4 : syncsafe(body, 0);
  }
  const found = [];
  const headerSize = version === 2 ? 6 : 10;
  while (at + headerSize <= body.length && body[at] !== 0) {
    const id = text(body, at, version === 2 ? 3 : 4);
    let size;
    let frameFlags = 0;
    if (version === 2) size = (body[at + 3] << 16) | (body[at + 4] << 8) | body[at + 5];
    else {
      size = version === 4 ? syncsafe(body, at + 4) : uint32(body, at + 4);
      frameFlags = body[at + 9];
    }
    const start = at + headerSize;
    at = start + size;
    if (size <= 0 || at > body.length) break;
    if (id !== (version === 2 ? 'PIC' : 'APIC')) continue;
    let frame = body.subarray(start, at);
    if (version === 4) {
      // Compressed or encrypted pictures are left out; a group byte or the data length go before the body.
      if (frameFlags & 0x0c) continue;
      let skip = 0;
      if (frameFlags & 0x40) skip += 1;
      if (frameFlags & 0x01) skip += 4;
      frame = frame.subarray(skip);
      if ((frameFlags & 0x02) || (flags & 0x80)) frame = resynchronised(frame);
    } else if (version === 3) {
      if (frameFlags & 0xc0) continue;
      if (frameFlags & 0x20) frame = frame.subarray(1);
    }
    const picture = attachedPicture(frame, version);
    if (picture) found.push(picture);
  }
  return found;
}

/// A FLAC PICTURE block's body (as in FLAC files and, base64, in Vorbis comments) as { front, mime, bytes }, or null.
function flacPicture(block) {
  if (block.length < 32) return null;
  const type = uint32(block, 0);
  const mimeLength = uint32(block, 4);
  let at = 8 + mimeLength;
  if (at + 4 > block.length) return null;
  const mime = text(block, 8, mimeLength);
  at += 4 + uint32(block, at) + 16;
  if (at + 4 > block.length) return null;
  const length = uint32(block, at);
  at += 4;
  if (at + length > block.length) return null;
  return { front: type === kFrontCover, mime, bytes: block.subarray(at, at + length) };
}

/// The METADATA_BLOCK_PICTURE fields of a Vorbis comment block's body.
function vorbisCommentPictures(block) {
  const found = [];
  const little = (at) => (block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) | (block[at + 3] << 24)) >>> 0;
  let at = 4 + little(0);
  if (at + 4 > block.length) return found;
  const count = little(at);
  at += 4;
  const key = 'METADATA_BLOCK_PICTURE=';
  for (let i = 0; i < count && at + 4 <= block.length; i += 1) {
    const length = little(at);
    at += 4;
    if (at + length > block.length) break;
    const field = block.subarray(at, at + length);
    at += length;
    if (field.length <= key.length || text(field, 0, key.length).toUpperCase() !== key) continue;
    try {
      const decoded = Uint8Array.from(atob(text(field, key.length, field.length - key.length).trim()),
                                      (character) => character.charCodeAt(0));
      const picture = flacPicture(decoded);
      if (picture) found.push(picture);
    } catch {
      // Not base64: no picture.
    }
  }
  return found;
}

/// The pictures of a FLAC file's metadata, read through `read(from, length)`, from `start` (past any ID3v2 tag).
async function flacPictures(read, start) {
  const native = [];
  const comment = [];
  let at = start + 4;
  for (;;) {
    const header = await read(at, 4);
    if (header.length < 4) break;
    const length = (header[1] << 16) | (header[2] << 8) | header[3];
    const type = header[0] & 0x7f;
    if (type === 6 || type === 4) {
      const block = await read(at + 4, length);
      if (type === 6) {
        const picture = flacPicture(block);
        if (picture) native.push(picture);
      } else {
        comment.push(...vorbisCommentPictures(block));
      }
    }
    at += 4 + length;
    if (header[0] & 0x80) break;
  }
  return [...native, ...comment];
}

/// The boxes of an MP4 from `from` to `to`, read through `read`: [{ type, start (of the body), end }].
async function boxes(read, from, to) {
  const found = [];
  let at = from;
  while (at + 8 <= to) {
    const header = await read(at, 16);
    if (header.length < 8) break;
    let size = uint32(header, 0);
    let body = at + 8;
    if (size === 1 && header.length >= 16) {
      size = uint32(header, 8) * 2 ** 32 + uint32(header, 12);
      body = at + 16;
    } else if (size === 0) {
      size = to - at;
    }
    if (size < body - at || at + size > to) break;
    found.push({ type: text(header, 4, 4), start: body, end: at + size });
    at += size;
  }
  return found;
}

/// The covr pictures of an MP4 of `length` bytes: moov, udta, meta (a full box), ilst, covr, then each data box.
async function mp4Pictures(read, length) {
  let inside = { start: 0, end: length };
  for (const [type, skip] of [['moov', 0], ['udta', 0], ['meta', 0], ['ilst', 4], ['covr', 0]]) {
    const found = (await boxes(read, inside.start + skip, inside.end)).find((box) => box.type === type);
    if (!found) return [];
    if (found.end - found.start > kLargestTagBytes) return [];
    inside = found;
  }
  const pictures = [];
  for (const box of await boxes(read, inside.start, inside.end)) {
    if (box.type !== 'data' || box.end - box.start < 8) continue;
    // The first is the front cover, as iTunes writes it.
    pictures.push({ front: pictures.length === 0, mime: '', bytes: await read(box.start + 8, box.end - box.start - 8) });
  }
  return pictures;
}

/// The first front cover of `pictures`, else the first: a link, an empty one or one too large is none.
function chosen(pictures) {
  let choice = null;
  for (const picture of pictures) {
    if (picture.mime === '-->' || picture.bytes.length === 0 || picture.bytes.length > kLargestCoverBytes) continue;
    if (!choice || (picture.front && !choice.front)) choice = picture;
  }
  return choice?.bytes ?? null;
}

/// The cover in the tags of `blob` (a File or the fetched music), its bytes as the file holds them; null for none.
export async function coverInTags(blob) {
  const read = async (from, length) => new Uint8Array(
    await blob.slice(from, Math.min(blob.size, from + Math.min(length, kLargestTagBytes))).arrayBuffer());
  const head = await read(0, 12);
  let start = 0;
  let pictures = [];
  if (text(head, 0, 3) === 'ID3' && head.length >= 10) {
    const size = 10 + syncsafe(head, 6) + ((head[5] & 0x10) ? 10 : 0);
    pictures = id3v2Pictures(await read(0, size));
    start = size;
  }
  // A FLAC file may carry an ID3v2 tag before it, which TagLib passes over.
  const marker = start === 0 ? head.subarray(0, 4) : await read(start, 4);
  if (text(marker, 0, 4) === 'fLaC') return chosen(await flacPictures(read, start));
  if (start === 0 && text(head, 4, 4) === 'ftyp') return chosen(await mp4Pictures(read, blob.size));
  return chosen(pictures);
}

// The names a folder's cover goes by, in the order they are looked for, in any case (kCoverFileNames in
// src/backdrop/TrackCover.h).
const kCoverFileNames = ['cover.jpg', 'cover.png', 'folder.jpg', 'front.jpg'];

/// The cover file chosen or dropped with the track `path` in its folder: { name, file } from `files` (name -> File),
/// the first of kCoverFileNames, among names of any case in their sorted order; null for none.
export function coverFileBeside(path, files) {
  const folder = path.includes('/') ? path.slice(0, path.lastIndexOf('/') + 1) : '';
  const beside = [...files.keys()].filter((name) => name.startsWith(folder) && !name.slice(folder.length).includes('/'))
    .sort();
  for (const wanted of kCoverFileNames) {
    const name = beside.find((candidate) => candidate.slice(folder.length).toLowerCase() === wanted);
    if (name) return { name, file: files.get(name) };
  }
  return null;
}
