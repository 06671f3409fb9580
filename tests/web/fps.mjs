// SPDX-License-Identifier: Zlib
// Frames per second of the page beside an empty page loop in the same
// browser. The program yields once a frame through setTimeout(0), so both are
// counted as calls of setTimeout over the same seconds.
import { address, launch, serve, site } from "./browser.mjs";

const warmUp = 3000;
const span = 5000;
const counter = () => {
  window.timeouts = 0;
  const original = window.setTimeout;
  window.setTimeout = function (...args) {
    window.timeouts++;
    return original.apply(this, args);
  };
};
const emptyLoop = "<script>(function next() { setTimeout(next, 0); })();</script>";

async function rate(browser, url) {
  const page = await browser.open(server, url, { setup: counter });
  await new Promise((r) => setTimeout(r, warmUp));
  const before = await page.evaluate(() => [window.timeouts, performance.now()]);
  await new Promise((r) => setTimeout(r, span));
  const after = await page.evaluate(() => [window.timeouts, performance.now()]);
  await page.close();
  return ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
}

const server = await serve(site, { "empty-loop.html": emptyLoop });
const browser = await launch();
try {
  for (let round = 1; round <= 3; round++) {
    const program = await rate(browser, address);
    const empty = await rate(browser, address + "empty-loop.html");
    console.log(`round ${round}: page ${program.toFixed(1)} frames/s, empty loop ` +
      `${empty.toFixed(1)} turns/s, ratio ${(program / empty).toFixed(3)}`);
  }
} finally {
  await browser.close();
  server.close();
}
