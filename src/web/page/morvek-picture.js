// @file morvek-picture.js
// @brief The picture behind the band, as the visitor chooses it beside the settings window: none, a picture file
// (JPEG, PNG or WebP) or each track's own cover; morvek-capture's --background FILE and --background cover.

export const morvekPicture = {
  file: null,  // the picture file chosen last, kept while another choice is made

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
};
