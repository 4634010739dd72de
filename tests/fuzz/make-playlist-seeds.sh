#!/usr/bin/env bash
# Writes the playlist fuzz targets' seeds into DIR/m3u, DIR/pls and DIR/xspf: texts as players write them.
# Usage: make-playlist-seeds.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out/m3u" "$out/pls" "$out/xspf"
printf '#EXTM3U\n#EXTINF:123,Artist - Title\nmusic/one.mp3\n\n#EXTINF:-1,Two\n/abs/two.ogg\n' > "$out/m3u/extended.m3u"
printf '\xef\xbb\xbfone.flac\r\ntwo.wav\r\n' > "$out/m3u/bom-crlf.m3u8"
printf 'file:///home/me/My%%20Music/a.mp3\nfile://localhost/b.ogg\nfile://elsewhere/c.ogg\nhttp://radio.example/stream\n' > "$out/m3u/urls.m3u"
printf '  spaced.mp3  \n# a comment\nfile:///bad%%zz\nfile:///nul%%00\n' > "$out/m3u/odd.m3u"
printf 'caf\xe9.mp3\n\xc5ngstr\xf6m.ogg\n' > "$out/m3u/latin1.m3u"
printf '[playlist]\r\nFile1=music/one.mp3\r\nTitle1=Artist - One\r\nLength1=123\r\nTitle2=Two\r\nfile2=/abs/two.ogg\r\nFile3=http://radio.example/live\r\nNumberOfEntries=3\r\nVersion=2\r\n' > "$out/pls/winamp.pls"
printf '[playlist]\nFile1=file:///home/me/caf%%C3%%A9.mp3\nFile2=caf\xe9.ogg\n' > "$out/pls/odd.pls"
cat > "$out/xspf/vlc.xspf" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<playlist xmlns="http://xspf.org/ns/0/" xmlns:vlc="http://www.videolan.org/vlc/playlist/ns/0/" version="1">
	<title>Playlist</title>
	<trackList>
		<track>
			<location>file:///home/me/Music/01%20One.mp3</location>
			<title>One &amp; Two</title>
			<duration>123000</duration>
			<extension application="http://www.videolan.org/vlc/playlist/0"><vlc:id>0</vlc:id></extension>
		</track>
		<track><location>relative/two.ogg</location><location>alternative.ogg</location></track>
		<track><location>https://example.org/three.mp3</location></track>
	</trackList>
	<extension application="http://www.videolan.org/vlc/playlist/0"><vlc:item tid="0"/></extension>
</playlist>
XML
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<playlist><trackList><track><location>caf\xe9.mp3</location></track></trackList></playlist>\n' > "$out/xspf/latin1.xspf"
printf '<!DOCTYPE playlist [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><playlist><trackList><track><location>&b;</location></track></trackList></playlist>' > "$out/xspf/entities.xspf"
