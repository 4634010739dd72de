// @file morvek-picture.js
// @brief The picture behind the band, as the visitor chooses it beside the settings window: none, a picture file
// (JPEG, PNG or WebP) or each track's own cover; morvek-capture's --background FILE and --background cover. The
// video's worker reads the choice with the job; the show asks for it as it opens (WebBackdrop.cpp) and decodes the
// bytes prepared here itself.
import { coverFileBeside, coverInTags } from './morvek-cover.js';
import { morvekChoices } from './morvek-choices.js';
import { PagePictureChoice } from './morvek-constants.js';
import { morvekPage } from './morvek-state.js';

export const morvekPicture = {
  file: null,            // the picture file chosen last, kept while another choice is made
  prepared: null,        // the bytes prepareForShow read last, for the show to copy
  preparedInTags: false, // whether they came from a track's tags

  element(id) { return document.getElementById(id); },

  watch() {
    const input = this.element('picture-file');
    input.addEventListener('change', () => {
      const [file] = input.files;
      if (!file) return;
      this.file = file;
      const option = this.element('picture-behind').querySelector('option[value="file"]');
      option.disabled = false;
      option.textContent = `the picture ${file.name}`;
      this.element('picture-behind').value = 'file';
      input.value = '';
    });
  },

  /// { kind: 'none' | 'file' | 'cover', file }: what the control says now.
  choice() {
    const kind = this.element('picture-behind').value;
    if (kind === 'file' && this.file) return { kind, file: this.file };
    return { kind: kind === 'cover' ? 'cover' : 'none', file: null };
  },

  /// The choice as the show takes it, a PagePictureChoice.
  choiceForShow() { return PagePictureChoice[this.choice().kind]; },

  /// Reads what goes behind the band for the track `path` ("" for the chosen picture file): the cover in its tags,
  /// else a cover file chosen with it in its folder. Its size in bytes (0: none, black); the name of the file it
  /// came from waits in morvekPage.outgoing.
  async prepareForShow(path) {
    this.prepared = null;
    this.preparedInTags = false;
    morvekPage.outgoing = '';
    let bytes = null;
    try {
      if (path === '') {
        if (!this.file) return 0;
        morvekPage.outgoing = this.file.name;
        bytes = new Uint8Array(await this.file.arrayBuffer());
      } else {
        const files = new Map([...morvekChoices.files].map(([name, { file }]) => [name, file]));
        const music = files.get(path) ?? await fetch(new URL(path, location.href).href).then((response) => response.blob());
        bytes = await coverInTags(music);
        if (bytes) {
          morvekPage.outgoing = path;
          this.preparedInTags = true;
        } else {
          const beside = coverFileBeside(path, files);
          if (beside) {
            morvekPage.outgoing = beside.name;
            bytes = new Uint8Array(await beside.file.arrayBuffer());
          }
        }
      }
    } catch {
      // What cannot be read is no picture: the band goes on over black.
      bytes = null;
    }
    this.prepared = bytes;
    return bytes?.length ?? 0;
  },
};
