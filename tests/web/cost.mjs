// SPDX-License-Identifier: Zlib
// The processor time each page costs in each browser engine, per second of
// rain: every process of the browser (counted from /proc, the same way for
// all three) and the X server it draws through (Firefox and the MiniBrowser
// draw in a window; headless Chromium in none), while one page runs alone at
// 1280 x 720 and a device pixel ratio of 1 and of 2. The window program's
// page, the saver's and the least any page drawing the whole window once a
// tick costs, in Chromium, Firefox and WebKit in turns in the same run.
// Figures only, no verdict: docs/performance.md has them. Run under an X
// server (xvfb-run), as the tests are.
import fs from "node:fs";
import { address, engines, launch, serve, site } from "./browser.mjs";

// Until the columns have fallen the height of the window some ticks change
// nothing in sight and draw no frame: at 1440 pixels that takes 4 s.
const warmUp = 5000;
const span = Number(process.env.TEVRIN_COST_SPAN || 10000);
const rounds = Number(process.env.TEVRIN_COST_ROUNDS || 3);
const which = (process.env.TEVRIN_COST_ENGINES || engines.join(",")).split(",");
// The saver shows each frame with one draw of its canvas.
const countFrames = () => {
  window.tevrinFrames = 0;
  const draw = WebGL2RenderingContext.prototype.drawArrays;
  WebGL2RenderingContext.prototype.drawArrays = function (...args) {
    window.tevrinFrames++;
    return draw.apply(this, args);
  };
};

// The least a page that shows a new picture over the whole window 30 times a
// second costs: a WebGL canvas cleared, and the browser showing it.
const floor =
  "<!DOCTYPE html><style>html,body{margin:0;height:100%;overflow:hidden}canvas{position:fixed;" +
  "width:100%;height:100%}</style><canvas></canvas><script>const c = document.querySelector" +
  "('canvas'); c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;" +
  "const gl = c.getContext('webgl2'); let k = 0; setInterval(() => {" +
  "gl.clearColor(0, (k++ % 2) / 2, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); }, 1000 / 30);</script>";
const pages = { "index.html": "", "saver.html": "saver.html", "a cleared canvas": "cleared.html" };

// Seconds of processor time that process `pid` and all below it have used.
const tick = 100; // Linux's USER_HZ
function treeTime(pid) {
  const parents = new Map();
  const times = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    parents.set(Number(name), Number(fields[1]));
    times.set(Number(name), (Number(fields[11]) + Number(fields[12])) / tick);
  }
  let sum = 0;
  for (const [p, time] of times) {
    for (let q = p; q > 1; q = parents.get(q)) {
      if (q === pid) {
        sum += time;
        break;
      }
    }
  }
  return sum;
}

// The X server of this display, started by xvfb-run.
function xServer() {
  const display = (process.env.DISPLAY || "").replace(/\.\d+$/, "");
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const args = fs.readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0");
      if (/Xvfb$/.test(args[0]) && args.includes(display)) return Number(name);
    } catch {
      // ended meanwhile
    }
  }
  return 0;
}

async function cost(browser, server, file, ratio) {
  const page = await browser.open(server, address + file,
    { width: 1280, height: 720, ratio, setup: countFrames });
  await new Promise((r) => setTimeout(r, warmUp));
  const x = xServer();
  const before = [treeTime(browser.pid), x ? treeTime(x) : 0];
  const frames0 = await page.evaluate(() => window.tevrinFrames);
  const t0 = performance.now();
  await new Promise((r) => setTimeout(r, span));
  const after = [treeTime(browser.pid), x ? treeTime(x) : 0];
  const seconds = (performance.now() - t0) / 1000;
  const frames = (await page.evaluate(() => window.tevrinFrames)) - frames0;
  await page.close();
  return { browser: (after[0] - before[0]) / seconds, x: (after[1] - before[1]) / seconds,
    frames: frames / seconds };
}

const percent = (x) => `${(100 * x).toFixed(0)}%`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const server = await serve(site, { "cleared.html": floor });
const browsers = [];
const seen = {}; // engine, ratio, page: costs
try {
  for (const name of which) browsers.push(await launch(name));
  for (let round = 1; round <= rounds; round++) {
    for (const ratio of [1, 2]) {
      for (const browser of browsers) {
        const line = [];
        for (const [page, file] of Object.entries(pages)) {
          const c = await cost(browser, server, file, ratio);
          ((seen[`${browser.engine} ${ratio}`] ||= {})[page] ||= []).push(c);
          line.push(`${page} ${percent(c.browser)} + X ${percent(c.x)}` +
            (page === "saver.html" ? ` (${c.frames.toFixed(1)} frames/s)` : ""));
        }
        console.log(`round ${round}, 1280x720 at ${ratio}, ${browser.engine}, % of a core: ` +
          line.join("; "));
      }
    }
  }
} finally {
  for (const browser of browsers) await browser.close();
  server.close();
}

// The medians, as docs/performance.md shows them.
console.log(`\nMedians of ${rounds} rounds of ${span / 1000} s, % of one core (browser + X server):\n`);
console.log(`| engine | ratio | ${Object.keys(pages).join(" | ")} | saver frames/s |`);
console.log(`| --- | --- |${" --- |".repeat(Object.keys(pages).length + 1)}`);
for (const [key, byPage] of Object.entries(seen)) {
  const cells = Object.values(byPage).map((cs) =>
    `${percent(median(cs.map((c) => c.browser)))} + ${percent(median(cs.map((c) => c.x)))}`);
  const fps = median(byPage["saver.html"].map((c) => c.frames)).toFixed(1);
  console.log(`| ${key.replace(" ", " | ")} | ${cells.join(" | ")} | ${fps} |`);
}
