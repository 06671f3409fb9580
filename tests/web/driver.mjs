// SPDX-License-Identifier: Zlib
// What a page of every engine does for the web tests (browser.mjs picks the
// engine): puppeteer.mjs for Chromium and Firefox, webkit.mjs for WebKitGTK.
import fs from "node:fs";
import { PNG } from "pngjs";

// A page of the tests' own server, where WebKit's pages are set up.
export const blank = "tevrin-test-blank.html";
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const source = (setup) => (typeof setup === "function" ? `(${setup})();` : setup || "");

// The picture of the page's viewport as PNG data, cut to `clip` (in CSS
// pixels, scaled to the picture's) where one is given.
function cut(data, clip, innerWidth) {
  if (!clip) return data;
  const png = PNG.sync.read(data);
  const scale = png.width / innerWidth;
  const [x, y] = [Math.round(clip.x * scale), Math.round(clip.y * scale)];
  const [w, h] = [Math.round(clip.width * scale), Math.round(clip.height * scale)];
  const out = new PNG({ width: w, height: h });
  PNG.bitblt(png, out, x, y, w, h, 0, 0);
  return PNG.sync.write(out);
}

// What every engine's page does. Coordinates are CSS pixels of the viewport.
export class Page {
  constructor(server) {
    this.server = server;
  }
  title() {
    return this.evaluate(() => document.title);
  }
  // Waits until fn(...args) in the page gives something true, and returns it.
  async waitFor(fn, { timeout = 30000 } = {}, ...args) {
    const until = Date.now() + timeout;
    for (;;) {
      let value;
      try {
        value = await this.evaluate(fn, ...args);
      } catch (e) {
        // A page between two documents has none to ask.
        if (Date.now() > until) throw e;
      }
      if (value) return value;
      if (Date.now() > until) throw new Error(`waited ${timeout} ms for ${fn}`);
      await sleep(100);
    }
  }
  // Saves the viewport, or the `clip` of it, as a PNG file; returns its name.
  async screenshot(file, clip) {
    const data = await this.picture();
    const innerWidth = clip ? await this.evaluate(() => innerWidth) : 0;
    fs.writeFileSync(file, cut(data, clip, innerWidth));
    return file;
  }
  // The server answers nothing, or again, as the network goes and comes;
  // back online, what the page asked it for in between.
  async offline(on) {
    return this.server.setOffline(on);
  }
}

