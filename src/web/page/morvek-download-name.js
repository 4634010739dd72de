// @file morvek-download-name.js
// @brief The Content-Disposition that names a video's download after the music: RFC 6266's filename* in RFC 5987's
// UTF-8 form, which every browser reads, and a plain ASCII filename for one that reads only that.
//
// Shared by the download worker, which sends the header, and the page's tests.

// RFC 5987's attr-char: what may stand in an ext-value as it is. Everything else, an apostrophe, parentheses and
// an asterisk included (which encodeURIComponent leaves), is written as %XX of its UTF-8 bytes.
const kAttrChar = /^[A-Za-z0-9!#$&+\-.^_`|~]$/;

/// `name` as an RFC 5987 ext-value's value-chars (after "UTF-8''").
export function extValue(name) {
  let text = '';
  for (const byte of new TextEncoder().encode(name)) {
    const char = String.fromCharCode(byte);
    text += byte < 0x80 && kAttrChar.test(char) ? char : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return text;
}

/// `name` for the plain filename parameter, a quoted-string: ASCII that prints, without the quote and backslash that
/// a quoted-string escapes, nor the percent and semicolon that careless readers of the header misread; anything else
/// becomes "_".
export function asciiFallback(name) {
  return name.replace(/[^\x20-\x7e]|["\\%;]/gu, '_');
}

/// The header's value that offers a download named `name`.
export function contentDisposition(name) {
  return `attachment; filename="${asciiFallback(name)}"; filename*=UTF-8''${extValue(name)}`;
}
