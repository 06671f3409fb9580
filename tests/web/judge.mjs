// SPDX-License-Identifier: Zlib
// What the panel's and the wallpaper hosts' tests judge a page by: the tick
// whose reference drawing its picture shows, the frames it draws, and the
// errors it logs.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { engine, matcher } from "./browser.mjs";

// The engines' rasterisers and Mesa round a few half-way blends a level
// apart (page.test.mjs); a wrong tick, or other settings, differ by whole
// glyphs.
export const tolerance = 1;

// The tick whose reference drawing, at the picture's size with `settings`
// (the program's options), the picture shows: a failure with the matcher's
// figures if none. `corner` leaves the window program's frame-rate text out.
export function matchedTick(file, settings, { corner = false, lastTick = 3000 } = {}) {
  let out;
  try {
    out = execFileSync(matcher, [file, String(lastTick), String(tolerance), corner ? "1" : "0", ...settings], {
      encoding: "utf8",
      env: { ...process.env, SDL_RENDER_DRIVER: "opengles2" },
    });
  } catch (e) {
    assert.fail(`${file} with ${settings.join(" ") || "no setting"}: ${e.stdout || e.message}`);
  }
  console.log(`${engine} ${path.basename(file)}: ${out.trim()}`);
  const tick = Number(/^tick (\d+)/m.exec(out)[1]);
  // Before any column comes into sight every field is the same black.
  assert.ok(tick >= 30, `${file}: tick ${tick}, too early to tell one field from another`);
  return tick;
}

// Counts the frames the page draws from now on: the saver shows each with
// one draw of its canvas (WebGL's methods are looked up on the prototype,
// so a context made before counts too).
export function countFrames() {
  if (window.tevrinFrames !== undefined) return;
  window.tevrinFrames = 0;
  const draw = WebGL2RenderingContext.prototype.drawArrays;
  WebGL2RenderingContext.prototype.drawArrays = function (...args) {
    window.tevrinFrames++;
    return draw.apply(this, args);
  };
}

export const frames = (page) => page.evaluate(() => window.tevrinFrames);

// Waits until the page has drawn `count` frames past `since`.
export function framesPast(page, since, count) {
  return page.waitFor((n) => window.tevrinFrames >= n, { timeout: 60000 }, since + count);
}

export const errors = async (page) =>
  (await page.messages()).filter((m) => m.type === "error" || m.type === "pageerror");
