#!/usr/bin/env bash
# Writes the playlist fuzz target's seeds into DIR: M3U texts as players write them.
# Usage: make-playlist-seeds.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
printf '#EXTM3U\n#EXTINF:123,Artist - Title\nmusic/one.mp3\n\n#EXTINF:-1,Two\n/abs/two.ogg\n' > "$out/extended.m3u"
printf '\xef\xbb\xbfone.flac\r\ntwo.wav\r\n' > "$out/bom-crlf.m3u8"
printf 'file:///home/me/My%%20Music/a.mp3\nfile://localhost/b.ogg\nfile://elsewhere/c.ogg\nhttp://radio.example/stream\n' > "$out/urls.m3u"
printf '  spaced.mp3  \n# a comment\nfile:///bad%%zz\nfile:///nul%%00\n' > "$out/odd.m3u"
