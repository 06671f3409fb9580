// SPDX-License-Identifier: Zlib
// The browser's processor time for each page, per second of rain: the
// renderer and GPU processes' time (Chromium's own count, through the DevTools
// protocol) while one page runs alone, at 1280 x 720 and a device pixel ratio
// of 1 and of 2, the saver's page beside the window program's in the same run,
// in turns, and beside the least any page drawing the whole window once a tick
// costs. Figures only, no verdict: docs/performance.md has them.
import { address, launch, serve } from "./browser.mjs";

const warmUp = 3000;
const span = Number(process.env.TEVRIN_COST_SPAN || 10000);
const rounds = Number(process.env.TEVRIN_COST_ROUNDS || 3);
// The saver shows each frame with one draw of its canvas.
const countFrames = () => {
  window.tevrinFrames = 0;
  const draw = WebGL2RenderingContext.prototype.drawArrays;
  WebGL2RenderingContext.prototype.drawArrays = function (...args) {
    window.tevrinFrames++;
    return draw.apply(this, args);
  };
};

// Seconds of processor time each renderer and GPU process has used so far.
async function processTimes(session) {
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  const times = {};
  for (const p of processInfo) {
    if (p.type === "renderer" || p.type === "GPU") times[`${p.type}:${p.id}`] = p.cpuTime;
  }
  return times;
}

function used(before, after, type) {
  let sum = 0;
  for (const [key, time] of Object.entries(after)) {
    if (key.startsWith(type)) sum += time - (before[key] || 0);
  }
  return sum;
}

async function cost(browser, session, file, dpr) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: dpr });
  await page.evaluateOnNewDocument(countFrames);
  await page.goto(file.startsWith("data:") ? file : address + file);
  await new Promise((r) => setTimeout(r, warmUp));
  const before = await processTimes(session);
  const frames0 = await page.evaluate(() => window.tevrinFrames);
  const t0 = performance.now();
  await new Promise((r) => setTimeout(r, span));
  const after = await processTimes(session);
  const seconds = (performance.now() - t0) / 1000;
  const frames = (await page.evaluate(() => window.tevrinFrames)) - frames0;
  await page.close();
  return {
    renderer: used(before, after, "renderer") / seconds,
    gpu: used(before, after, "GPU") / seconds,
    frames: frames / seconds,
  };
}

// The least a page that shows a new picture over the whole window 30 times a
// second costs here: a WebGL canvas cleared, and Chromium compositing it.
const floor = "data:text/html," + encodeURIComponent(
  "<style>html,body{margin:0;height:100%;overflow:hidden}canvas{position:fixed;width:100%;" +
  "height:100%}</style><canvas></canvas><script>const c = document.querySelector('canvas');" +
  "c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;" +
  "const gl = c.getContext('webgl2'); let k = 0; setInterval(() => {" +
  "gl.clearColor(0, (k++ % 2) / 2, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); }, 1000 / 30);</script>");

const percent = (x) => `${(100 * x).toFixed(1)}%`;
const server = await serve();
const browser = await launch();
try {
  const session = await browser.target().createCDPSession();
  for (let round = 1; round <= rounds; round++) {
    for (const dpr of [1, 2]) {
      const page = await cost(browser, session, "", dpr);
      const saver = await cost(browser, session, "saver.html", dpr);
      const least = await cost(browser, session, floor, dpr);
      const total = (c) => c.renderer + c.gpu;
      console.log(`round ${round}, 1280x720 at ${dpr}, % of a core: index.html renderer ` +
        `${percent(page.renderer)} GPU ${percent(page.gpu)}; saver.html renderer ` +
        `${percent(saver.renderer)} GPU ${percent(saver.gpu)} (${saver.frames.toFixed(1)} ` +
        `frames/s); a cleared canvas renderer ${percent(least.renderer)} GPU ` +
        `${percent(least.gpu)}; saver/index ${(total(saver) / total(page)).toFixed(2)}`);
    }
  }
} finally {
  await browser.close();
  server.kill();
}
