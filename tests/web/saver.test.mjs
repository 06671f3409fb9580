// SPDX-License-Identifier: Zlib
// The saver's page in the engine browser.mjs starts: the whole window in
// device pixels, equal to the reference drawing before and after a resize;
// one frame a tick and none while hidden, the rain keeping its clock; offline
// from its service worker and installable; full screen on a double click or
// F, out with Escape; the pointer hidden when still; a setting it cannot
// take, and a browser without WebGL 2, shown.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import {
  address, artifacts, engine, lacks, matcher, noWebGL, root, useBrowser,
} from "./browser.mjs";

const saver = address + "saver.html";
// Each engine rounds a few half-way blends a level apart from Mesa (see
// page.test.mjs); a wrong tick differs by whole glyphs.
const tolerance = 1;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = useBrowser();

// Counts the frames the page draws: the saver shows each with one draw of
// its canvas.
function countFrames() {
  window.tevrinFrames = 0;
  const draw = WebGL2RenderingContext.prototype.drawArrays;
  WebGL2RenderingContext.prototype.drawArrays = function (...args) {
    window.tevrinFrames++;
    return draw.apply(this, args);
  };
}

// Notes when the page last changed size.
function noteResizes() {
  window.tevrinResized = performance.now();
  addEventListener("resize", () => (window.tevrinResized = performance.now()));
}

async function open(query = "", viewport = large, setup = countFrames) {
  const page = await browser().open(saver + query, { ...viewport, setup });
  await page.waitFor(() => window.tevrinFrames > 0, { timeout: 60000 });
  return page;
}
const small = { width: 640, height: 360, ratio: 1 };
const large = { width: 1280, height: 720, ratio: 2 };

const frames = (page) => page.evaluate(() => [window.tevrinFrames, performance.now()]);

// A tick draws a frame only when it changes what is seen, and a new field is
// black until its columns fall into sight, which at 1440 pixels takes over a
// second: forty frames after `since`, the rain has been in sight for thirty
// ticks and more, past the black that every field starts with.
async function rainInSight(page, since = 0) {
  await page.waitFor((n) => window.tevrinFrames >= n, { timeout: 60000 }, since + 40);
}

const errors = async (page) =>
  (await page.messages()).filter((m) => m.type === "error" || m.type === "pageerror");

// The whole page as the display shows it, saved as `name`.
async function shoot(page, name) {
  return page.screenshot(path.join(artifacts, name));
}

// The tick whose reference drawing, at the picture's size with the page's
// settings, the picture shows; a failure with the matcher's figures if none.
function matchedTick(file, settings, lastTick = 3000) {
  let out;
  try {
    out = execFileSync(matcher, [file, String(lastTick), String(tolerance), "0", ...settings], {
      encoding: "utf8",
      env: { ...process.env, SDL_RENDER_DRIVER: "opengles2" },
    });
  } catch (e) {
    assert.fail(`${file}: ${e.stdout || e.message}`);
  }
  console.log(`${engine} ${path.basename(file)}: ${out.trim()}`);
  const tick = Number(/^tick (\d+)/m.exec(out)[1]);
  // Before any column comes into sight every field is the same black.
  assert.ok(tick >= 30, `${file}: tick ${tick}, too early to tell one field from another`);
  return tick;
}

async function pageSize(page) {
  return page.evaluate(() => ({
    canvas: [document.querySelector("canvas").width, document.querySelector("canvas").height],
    scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    inner: [innerWidth, innerHeight],
  }));
}

test("the saver fills the window in device pixels, as the reference draws it, and follows a resize", async () => {
  // A size that follows the display is 32 points at a ratio of 2.
  let page = await open();
  assert.equal(await page.title(), "Tevrin");
  assert.deepEqual(await pageSize(page), { canvas: [2560, 1440], scroll: [1280, 720], inner: [1280, 720] });
  await rainInSight(page);
  matchedTick(await shoot(page, "saver.png"), ["--size=32"]);
  await page.close();
  assert.deepEqual(await errors(page), []);

  // The rain after a resize is a new field: seeded, it starts as a fresh one
  // does.
  page = await open("?seed=7&speed=120");
  await page.resize(1024, 768);
  await page.waitFor(() => document.querySelector("canvas").width === 2048);
  await rainInSight(page, (await frames(page))[0]);
  assert.deepEqual(await pageSize(page), { canvas: [2048, 1536], scroll: [1024, 768], inner: [1024, 768] });
  matchedTick(await shoot(page, "saver-resized.png"), ["--size=32", "--seed=7"]);
  await page.close();
  assert.deepEqual(await errors(page), []);
});

test("the saver takes ?glow=60&charset=film and paints it as the reference draws it", async () => {
  const page = await open("?glow=60&charset=film&seed=7");
  await rainInSight(page);
  matchedTick(await shoot(page, "saver-film.png"), ["--size=32", "--glow=60", "--charset=film", "--seed=7"]);
  await page.close();
  assert.deepEqual(await errors(page), []);
});

// Frames over five seconds: one a tick, never one a refresh of the display.
// (Whether a frame of 2560 x 1440 fits in a tick depends on the machine's
// free cores: npm run cost counts those frames in each engine.)
const rates = [
  { query: "", expect: 150, within: 10 },
  { query: "?speed=60", expect: 300, within: 20 },
];

for (const { query, expect, within } of rates) {
  test(`the saver at ${query || "its default speed"} draws ${expect} ± ${within} frames in 5 s`, async () => {
    const page = await open(query, small);
    await sleep(1000);
    const [n0, t0] = await frames(page);
    await sleep(5000);
    const [n1, t1] = await frames(page);
    const drawn = ((n1 - n0) * 5000) / (t1 - t0);
    console.log(`${engine} ${query || "default"}: ${n1 - n0} frames in ${(t1 - t0).toFixed(0)} ms`);
    assert.ok(Math.abs(drawn - expect) <= within, `${drawn.toFixed(1)} frames in 5 s`);
    await page.close();
    assert.deepEqual(await errors(page), []);
  });
}

test("a hidden saver draws nothing and comes back at the tick its clock has reached", async () => {
  const page = await open("", small);
  await rainInSight(page);

  const shotFrom = Date.now();
  const before = await shoot(page, "saver-before-hidden.png");
  const shotAt = Date.now();
  await page.hide();
  await page.waitFor(() => document.hidden);
  const [hiddenFrames] = await frames(page);
  await sleep(3000);
  const [stillHiddenFrames] = await frames(page);
  assert.equal(stillHiddenFrames, hiddenFrames, "frames drawn while hidden");

  const shownAt = Date.now();
  await page.show();
  await page.waitFor((n) => !document.hidden && window.tevrinFrames > n, {}, stillHiddenFrames);
  const afterwards = await shoot(page, "saver-after-hidden.png");
  const backAt = Date.now();
  const shown = matchedTick(before, []);
  const back = matchedTick(afterwards, []);
  // Every tick of the hidden time ran: the first frame after shows at least
  // the ticks from the first picture to the page's return, and no more than
  // those from just before the first picture to the second (a frame may be
  // a tick old when its picture is taken).
  const low = Math.floor(((shownAt - shotAt) * 30) / 1000) - 1;
  const high = Math.ceil(((backAt - shotFrom) * 30) / 1000) + 2;
  assert.ok(back - shown >= low && back - shown <= high,
    `ticks ${shown} then ${back}: ${back - shown} between, not within ${low}..${high}`);
  await page.close();
  assert.deepEqual(await errors(page), []);
});

test("the saver is installable", { skip: lacks("install") }, async () => {
  const page = await open("?speed=20", small);
  const { errors: installErrors, manifest } = await page.manifest();
  assert.deepEqual(installErrors, []);
  assert.deepEqual([manifest.name, manifest.display, manifest.theme_color],
    ["Tevrin", "fullscreen", "#000000"]);
  await page.close();
  assert.deepEqual(await errors(page), []);
});

test("the saver draws from its cache with no network", { skip: lacks("offline") }, async () => {
  const page = await open("?speed=20", small);
  await page.waitFor(async () => (await navigator.serviceWorker.ready).active !== null);
  await page.waitFor(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  // One cache, named after the version in CMakeLists.txt.
  const version = /project\(tevrin VERSION ([0-9.]+)/.exec(
    fs.readFileSync(path.join(root, "CMakeLists.txt"), "utf8"))[1];
  assert.deepEqual(await page.evaluate(() => caches.keys()), [`tevrin-saver-${version}`]);

  // The server drops every connection: the page, the program and all they
  // load come from the worker's cache, or not at all.
  await page.offline(true);
  let asked;
  try {
    await page.reload();
    await page.waitFor(() => window.tevrinFrames > 0, { timeout: 60000 });
    assert.equal(await page.title(), "Tevrin");
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null),
      "no service worker controls the page");
  } finally {
    asked = await page.offline(false);
  }
  const kept = ["saver.html", "module.js", "tevrin-saver.js", "tevrin-saver.wasm"];
  assert.deepEqual(asked.filter((a) => kept.some((k) => a.endsWith("/" + k))), [],
    "asked the network for what the worker keeps");
  await page.close();
  assert.deepEqual(await errors(page), []);
});

test("a double click or F puts the saver in full screen, Escape takes it out", { skip: lacks("fullscreen") },
  async () => {
    const page = await open("", small, `(${countFrames})(); (${noteResizes})();`);
    // In full screen or out of it, and still for as long as a person takes
    // to see it: WebKit drops an Escape that comes while its window is still
    // on its way into full screen.
    const shown = (full) => page.waitFor(
      (full) => (document.fullscreenElement !== null) === full && performance.now() - window.tevrinResized > 300,
      { timeout: 5000 }, full);
    await page.doubleClick(320, 180);
    await shown(true);
    await page.key("Escape");
    await shown(false);
    await page.key("f");
    await shown(true);
    await page.key("Escape");
    await shown(false);
    await page.close();
    assert.deepEqual(await errors(page), []);
  });

test("the saver's pointer hides when it stops moving", async () => {
  const page = await open("", small);
  const cursor = () => page.evaluate(() => getComputedStyle(document.querySelector("canvas")).cursor);
  await page.move(100, 100);
  await page.move(110, 120);
  assert.notEqual(await cursor(), "none", "the pointer hid while it moved");
  await page.waitFor(() => getComputedStyle(document.querySelector("canvas")).cursor === "none",
    { timeout: 10000 });
  await page.close();
  assert.deepEqual(await errors(page), []);
});

// A setting it cannot take, a browser it cannot draw in.
const refused = [
  { query: "?speed=0", says: ["--speed", "1 to 120", '"0"'] },
  { query: "", what: "a browser with no WebGL", setup: noWebGL, says: ["no WebGL 2,"] },
];

for (const { query, what, setup, says } of refused) {
  test(`the saver shows its one line for ${what || query} in place of the rain`, async () => {
    const page = await browser().open(saver + query, { setup });
    const shown = await page.waitFor(() => document.querySelector("pre#message")?.textContent,
      { timeout: 60000 });
    for (const words of says) assert.ok(shown.includes(words), shown);
    assert.ok(!shown.includes("\n"), `more than one line: ${JSON.stringify(shown)}`);
    assert.equal(await page.evaluate(() => document.querySelectorAll("canvas").length), 0,
      "a canvas beside the line");
    await page.close();
    assert.ok((await page.messages()).some((m) => m.type === "error" && m.text === shown),
      "not in the console");
  });
}
