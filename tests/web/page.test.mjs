// SPDX-License-Identifier: Zlib
// The web build in the engine browser.mjs starts: its title and canvas,
// pixels matching the reference drawing (judged by tevrin_web_match from the
// native build), moving rain, the frame-rate counter, the console, the
// settings the page's address gives, and a browser without WebGL.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { PNG } from "pngjs";
import { address, artifacts, engine, matcher, noWebGL, useBrowser } from "./browser.mjs";

const W = 800;
const H = 600;
// The frame-rate text stays inside this top-left box; "FPS:" alone has about
// 100 white pixels, the number starts right of it.
const corner = { w: 100, h: 21, numberX: 50 };
// The matcher draws with OpenGL ES 2 under Mesa (WebGL is OpenGL ES 2), so
// that blending rounds as the page's does; SDL's software renderer rounds some
// blended edges a level or more apart. Each engine (SwiftShader in Chromium,
// Mesa in Firefox and WebKit) still rounds a few half-way blends apart: up to
// a few dozen pixels of a frame, by one level (0 to 26 seen). A wrong tick
// differs by whole glyphs, far beyond this.
const tolerance = 1;

const browser = useBrowser();

// Opens the page at `query`, with `setup` run before its own scripts.
function open(setup, query = "") {
  return browser().open(address + query, { setup });
}

const errors = async (page) =>
  (await page.messages()).filter((m) => m.type === "error" || m.type === "pageerror");

async function canvasBox(page) {
  return page.evaluate(() => {
    const c = document.querySelector("canvas");
    const r = c.getBoundingClientRect();
    return { width: c.width, height: c.height, x: r.x, y: r.y, w: r.width, h: r.height,
      innerWidth, innerHeight };
  });
}

// The canvas as the page shows it, saved as `name`.
async function shoot(page, name) {
  const b = await canvasBox(page);
  return page.screenshot(path.join(artifacts, name), { x: b.x, y: b.y, width: b.w, height: b.h });
}

function whiteInCorner(file, fromX) {
  const png = PNG.sync.read(fs.readFileSync(file));
  let white = 0;
  for (let y = 0; y < corner.h; y++) {
    for (let x = fromX; x < corner.w; x++) {
      const i = (y * png.width + x) * 4;
      white += png.data[i] === 255 && png.data[i + 1] === 255 && png.data[i + 2] === 255;
    }
  }
  return white;
}

// The tick whose reference drawing with `settings` (the program's options)
// the picture shows, or a failure with the matcher's figures.
function matchedTick(file, settings = []) {
  let out;
  try {
    out = execFileSync(matcher, [file, "5000", String(tolerance), ...settings], {
      encoding: "utf8",
      env: { ...process.env, SDL_RENDER_DRIVER: "opengles2" },
    });
  } catch (e) {
    assert.fail(`${file}: ${e.stdout || e.message}`);
  }
  console.log(`${engine} ${path.basename(file)}: ${out.trim()}`);
  return Number(/^tick (\d+)/m.exec(out)[1]);
}

test("the page shows the reference drawing of the rain, tick after tick", async () => {
  const page = await open();
  await page.waitFor(() => document.title !== "", { timeout: 60000 });
  assert.equal(await page.title(), "Tevrin");

  const b = await canvasBox(page);
  assert.deepEqual([b.width, b.height, b.w, b.h], [W, H, W, H]);
  assert.deepEqual([b.x, b.y], [(b.innerWidth - W) / 2, (b.innerHeight - H) / 2], "not centred");

  // The columns fall in from above over the first seconds.
  await new Promise((r) => setTimeout(r, 4000));
  const first = await shoot(page, "page-1.png");
  await new Promise((r) => setTimeout(r, 500));
  const second = await shoot(page, "page-2.png");
  const ticks = [matchedTick(first), matchedTick(second)];
  assert.ok(ticks[1] > ticks[0], `the rain did not move: ticks ${ticks}`);

  for (const file of [first, second]) {
    assert.ok(whiteInCorner(file, 0) >= 60, `${file}: no "FPS:" in the corner`);
    assert.ok(whiteInCorner(file, corner.numberX) > 0, `${file}: no number after "FPS:"`);
  }
  await page.close();
  assert.deepEqual(await errors(page), []);
});

test("without an audio device the page logs the program's line and stays black", async () => {
  const page = await open(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  const line = "INFO: Unable to initialize SDL: No audio context available";
  let messages = [];
  for (let waited = 0; waited < 60000 && !messages.some((m) => m.text === line); waited += 250) {
    await new Promise((r) => setTimeout(r, 250));
    messages = await page.messages();
  }
  assert.deepEqual(messages.map((m) => m.text), [line]);
  assert.equal(await page.title(), "");
  const png = PNG.sync.read(fs.readFileSync(await shoot(page, "page-failed.png")));
  let lit = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    lit += (png.data[i] | png.data[i + 1] | png.data[i + 2]) !== 0;
  }
  assert.equal(lit, 0, "lit pixels on a page whose program did not start");
  await page.close();
});

// The options the page makes of its address: ?color=amber is --color=amber.
const options = (query) => Array.from(new URLSearchParams(query), ([k, v]) => `--${k}=${v}`);

// Not 24 points: there glyphs are scaled into their cells at exact texel
// boundaries, which GPUs round by position. The film set glows, its halos
// added around its mirrored glyphs.
const addresses = [
  { query: "?color=amber&charset=katakana&size=20&seed=7&density=70", shot: "page-settings.png" },
  { query: "?glow=60&charset=film&seed=7", shot: "page-film.png" },
];

for (const { query, shot } of addresses) {
  test(`the page takes ${query} from its address and draws it as the reference does`, async () => {
    const page = await open(null, query);
    await page.waitFor(() => document.title !== "", { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 4000));
    // The default field differs by whole glyphs in another colour: only these
    // settings, all of them, match.
    matchedTick(await shoot(page, shot), options(query));
    await page.close();
    assert.deepEqual(await errors(page), []);
  });
}

// Addresses the program refuses, a browser it cannot draw in, and what its
// one line must say.
const refused = [
  { query: "", what: "a browser with no WebGL", setup: noWebGL, says: ["no WebGL,"] },
  { query: "?speed=0", says: ["--speed", "1 to 120", '"0"'] },
  { query: "?glow=101", says: ["--glow", "0 to 100", '"101"'] },
  { query: "?colour=red", says: ['"--colour=red"', "--help"] },
  // UTF-8 from the address to the page and back.
  { query: "?chars=%E2%98%83", says: ["--chars", '"\u2603"', "U+2603"] },
];

for (const { query, what, setup, says } of refused) {
  test(`the page shows its one line for ${what || query} in place of the rain and in the console`, async () => {
    const page = await open(setup, query);
    const shown = await page.waitFor(() => document.querySelector("pre#message")?.textContent,
      { timeout: 60000 });
    for (const words of says) assert.ok(shown.includes(words), `${JSON.stringify(shown)}: no ${words}`);
    assert.ok(!shown.includes("\n"), `more than one line: ${JSON.stringify(shown)}`);
    assert.equal(await page.evaluate(() => document.querySelectorAll("canvas").length), 0,
      "a canvas beside the line");
    assert.equal(await page.title(), "");
    let messages = [];
    for (let waited = 0; waited < 10000 && messages.length === 0; waited += 250) {
      await new Promise((r) => setTimeout(r, 250));
      messages = await page.messages();
    }
    assert.deepEqual(messages, [{ type: "error", text: shown }]);
    await page.close();
  });
}
