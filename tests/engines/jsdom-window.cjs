// A jsdom window in which browser bundles of the engines run headless, their loaders reading
// our files as a page opened from the disk would. jsdom neither decodes images nor draws on
// canvases; the engines need neither to cut frames and play animations, so an image "loads" with
// the size its PNG header gives (and remembers the file it came from), and a canvas hands out a
// 2D context that accepts every call. fetch, which jsdom lacks, reads file: URLs.
'use strict';
const fs = require('fs');
const { fileURLToPath, pathToFileURL } = require('url');
const { JSDOM, VirtualConsole } = require('jsdom');

function pngSize(bytes) {
  return bytes.length > 24 && bytes.readUInt32BE(12) === 0x49484452 ? [bytes.readUInt32BE(16), bytes.readUInt32BE(20)] : [1, 1];
}

// The bytes of an image's src: a data URL's, or a file's (a URL relative to the page included).
function imageBytes(window, value) {
  if (value.startsWith('data:'))
    return { bytes: Buffer.from(value.slice(value.indexOf(',') + 1), value.includes(';base64,') ? 'base64' : 'utf8') };
  const file = fileURLToPath(new window.URL(value, window.location.href));
  return { bytes: fs.readFileSync(file), file };
}

// Folder: where relative URLs lead (the page's folder); the engines load our files from there.
function makeWindow(folder = '/') {
  const console_ = new VirtualConsole();
  console_.sendTo(console, { omitJSDOMErrors: true });
  const { window } = new JSDOM('<!DOCTYPE html><body></body>', {
    pretendToBeVisual: true, runScripts: 'outside-only', url: pathToFileURL(folder + '/').href, virtualConsole: console_,
  });
  window.fetch = async (url) => {
    try {
      return new Response(fs.readFileSync(fileURLToPath(new window.URL(String(url), window.location.href))));
    } catch (error) {
      return new Response(String(error), { status: 404 });
    }
  };
  const context = new Proxy({}, {
    get: (target, key) => key in target ? target[key]
      : key === 'getImageData' || key === 'createImageData' ? () => ({ data: new Uint8ClampedArray(4) })
      : key === 'canvas' ? undefined : () => ({}),
    set: (target, key, value) => { target[key] = value; return true; },
  });
  window.HTMLCanvasElement.prototype.getContext = () => context;
  const image = window.HTMLImageElement.prototype;
  Object.defineProperty(image, 'src', {
    configurable: true,
    get() { return this._src || ''; },
    set(value) {
      this._src = value;
      let image;
      try {
        image = imageBytes(window, value);
      } catch (error) {
        setTimeout(() => this.dispatchEvent(new window.Event('error')), 0);
        return;
      }
      this.file = image.file;
      [this._width, this._height] = pngSize(image.bytes);
      setTimeout(() => { this._complete = true; this.dispatchEvent(new window.Event('load')); }, 0);
    },
  });
  for (const [key, read] of [['naturalWidth', (i) => i._width], ['naturalHeight', (i) => i._height], ['complete', (i) => !!i._complete]])
    Object.defineProperty(image, key, { configurable: true, get() { return read(this) || 0; } });
  for (const [key, field] of [['width', '_width'], ['height', '_height']])
    Object.defineProperty(image, key, { configurable: true, get() { return this[field] || 0; }, set(v) { this[field] = v; } });
  return window;
}

// Runs a browser bundle (a file) inside the window, as a script tag would.
function runScript(window, file) {
  window.eval(fs.readFileSync(file, 'utf8'));
}

// An image element holding the PNG file, once it has "loaded".
function loadImage(window, file) {
  return new Promise((resolve) => {
    const element = window.document.createElement('img');
    element.onload = () => resolve(element);
    element.src = 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
  });
}

module.exports = { makeWindow, runScript, loadImage };
