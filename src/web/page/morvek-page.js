// @file morvek-page.js
// @brief The page's first script, a classic one. Opened from disk, where browsers load no module, .wasm or
// music, it says what to do instead of waiting for a load that cannot come; otherwise it starts the page's
// modules, morvek-start.js and what that imports.
'use strict';

{
  const fail = (text) => {
    document.getElementById('status').textContent = text;
    document.body.dataset.state = 'failed';
  };
  if (location.protocol === 'file:') {
    fail('This page must be served over http: run "make web-run" in the source folder, '
         + 'or serve this folder with any web server, and open it from there.');
  } else {
    const script = document.createElement('script');
    script.type = 'module';
    script.src = 'morvek-start.js';
    script.onerror = () => fail('The show could not be loaded: a script of the page is missing from the server.');
    document.body.append(script);
  }
}
