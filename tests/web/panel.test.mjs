// SPDX-License-Identifier: Zlib
// The settings panel of both pages, in the browser engine browser.mjs
// starts, used as a person uses it: opened with S, the colour and the speed
// changed with the keyboard, the rain the reference drawing with them and
// the address saying so, the same rain after a reload, "Defaults", Escape;
// every control in Tab order, labelled, its focus seen; the button only
// while the pointer moves; a value the program refuses told beside its
// control in the address's own words; none with ?panel=0; laid out within a
// phone's width and at 200 % zoom.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";
import { address, artifacts, engine, useBrowser } from "./browser.mjs";
import { countFrames, errors, frames, framesPast, matchedTick } from "./judge.mjs";

const browser = useBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each control in Tab order from the first, with its label. WebKit puts no
// colour picker in the Tab order; the #rrggbb field beside it sets the same.
const controls = [
  ["set-color", "Colour"],
  ["set-color-own", "Own colour"],
  ["set-color-text", "Own colour as #rrggbb"],
  ["set-speed", "Speed"],
  ["set-density", "Density"],
  ["set-size", "Size"],
  ["set-glow", "Glow"],
  ["set-charset", "Characters"],
  ["set-chars", "Own characters (in place of those above)"],
  ["set-seed", "Seed (none: a rain of its own)"],
  ["set-defaults", "Defaults"],
  ["set-close", "Close"],
].filter((c) => engine !== "webkit" || c[0] !== "set-color-own");
const tabsTo = (id) => controls.findIndex((c) => c[0] === id);

// Under Xvfb no window manager gives the MiniBrowser's window the X focus
// (a window of the matcher's takes it), and WebKit matches no :focus in a
// window without it: it is given, as a person's click on the window would.
async function focusWindow(page) {
  if (engine === "webkit" && !(await page.evaluate(() => document.hasFocus()))) {
    execFileSync("xdotool", ["search", "--onlyvisible", "--class", "MiniBrowser", "windowfocus", "--sync"]);
    await page.waitFor(() => document.hasFocus());
  }
}

const panelOpen = (page) => page.evaluate(() => !document.getElementById("panel").hidden);
const focused = (page) => page.evaluate(() => document.activeElement.id);

async function pressTimes(page, key, times) {
  for (let i = 0; i < times; i++) await page.key(key);
}

test("the panel's controls come in Tab order, labelled, their focus seen; its button shows only while the pointer moves", async () => {
  const page = await browser().open(address + "saver.html", { width: 960, height: 640 });
  await page.waitFor(() => window.Tevrin && Tevrin.running, { timeout: 60000 });
  const shown = () => page.evaluate(() => getComputedStyle(document.getElementById("settings-button")).opacity);
  assert.equal(await shown(), "0", "the button shows before the pointer moved");
  await page.move(400, 300);
  await page.move(420, 310);
  assert.equal(await shown(), "1", "the button hides while the pointer moves");
  await page.waitFor(() => getComputedStyle(document.getElementById("settings-button")).opacity === "0",
    { timeout: 10000 });

  // The button opens it, where the pointer finds it.
  const at = await page.evaluate(() => {
    const r = document.getElementById("settings-button").getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  });
  await page.move(at[0] - 50, at[1] + 50);
  await page.click(...at);
  await page.waitFor(() => !document.getElementById("panel").hidden);
  await focusWindow(page);
  const seen = [];
  for (let i = 0; i < controls.length; i++) {
    if (i > 0) await page.key("Tab");
    seen.push(await page.evaluate(() => {
      const e = document.activeElement;
      const label = e.labels && e.labels.length ? e.labels[0].textContent : e.getAttribute("aria-label") || e.textContent;
      const style = getComputedStyle(e);
      return [e.id, label, style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2];
    }));
  }
  assert.deepEqual(seen, controls.map((c) => [...c, true]));
  // Close, from the keyboard, gives the focus back to the button.
  await page.key("Enter");
  await page.waitFor(() => document.getElementById("panel").hidden);
  assert.equal(await focused(page), "settings-button");
  await page.close();
  assert.deepEqual(await errors(page), []);
});

// Both pages: the saver's over the whole window, one frame a tick, whose
// frames are counted; the window program's 800 x 600 canvas with its
// frame-rate text, whose frames are not WebGL 2's and are waited for. The
// reload and Defaults on the saver's: the address is read as one.
const pages = [
  { name: "saver.html", corner: false, clip: false, all: true },
  { name: "index.html", corner: true, clip: true, all: false },
];

async function rainInSight(page, counted) {
  // Forty frames: the rain has been in sight for thirty ticks and more; at
  // 120 ticks a second, well within a second and a half.
  if (counted) await framesPast(page, await frames(page), 40);
  else await sleep(1500);
}

async function shoot(page, name, clip) {
  const box = clip &&
    (await page.evaluate(() => {
      const r = document.querySelector("canvas").getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }));
  return page.screenshot(path.join(artifacts, name), box || undefined);
}

for (const { name, corner, clip, all } of pages) {
  const base = path.basename(name, ".html");
  test(`${name}: S opens the panel, the colour and the speed change the rain and the address at once${all ? ", a reload keeps them, Defaults puts back the rain" : ""}`, async () => {
    const counted = !corner;
    const page = await browser().open(address + name, { width: 960, height: 640, setup: counted ? countFrames : null });
    await page.waitFor(() => window.Tevrin && Tevrin.running, { timeout: 60000 });
    assert.equal(await panelOpen(page), false, "open before S");

    await page.key("S");
    await page.waitFor(() => !document.getElementById("panel").hidden);
    assert.equal(await focused(page), "set-color");
    await page.screenshot(path.join(artifacts, `panel-open-${base}.png`));
    // The arrow takes the select's next option, Amber; End is a slider's
    // highest place.
    await page.key("ArrowDown");
    await pressTimes(page, "Tab", tabsTo("set-speed"));
    assert.equal(await focused(page), "set-speed");
    await page.key("End");
    assert.deepEqual(await page.evaluate(() => [document.getElementById("set-color").value,
      document.getElementById("shown-speed").textContent]), ["amber", "120 ticks a second"]);
    await page.waitFor(() => location.search === "?color=amber&speed=120");
    await page.key("Escape");
    await page.waitFor(() => document.getElementById("panel").hidden);
    // Nothing of the panel is left over the rain: the whole picture is the
    // reference's.
    await rainInSight(page, counted);
    matchedTick(await shoot(page, `panel-${base}-amber.png`, clip), ["--color=amber", "--speed=120"], { corner });
    if (!all) {
      await page.close();
      assert.deepEqual(await errors(page), []);
      return;
    }

    await page.reload();
    await page.waitFor(() => window.Tevrin && Tevrin.running, { timeout: 60000 });
    assert.equal(await page.evaluate(() => location.search), "?color=amber&speed=120");
    await rainInSight(page, counted);
    matchedTick(await shoot(page, `panel-${base}-reloaded.png`, clip), ["--color=amber", "--speed=120"], { corner });

    await page.key("S");
    await page.waitFor(() => !document.getElementById("panel").hidden);
    assert.deepEqual(await page.evaluate(() => [document.getElementById("set-color").value,
      document.getElementById("set-speed").value]), ["amber", "120"], "the panel does not show the address's settings");
    await pressTimes(page, "Tab", tabsTo("set-defaults"));
    await page.key("Enter");
    await page.waitFor(() => location.search === "" && document.getElementById("set-speed").value === "30");
    assert.equal(await page.evaluate(() => document.getElementById("set-color").value), "green");
    await page.key("Escape");
    await rainInSight(page, counted);
    matchedTick(await shoot(page, `panel-${base}-defaults.png`, clip), [], { corner });
    await page.close();
    assert.deepEqual(await errors(page), []);
  });
}

// Typed into a field, what the address refuses with a line: its line beside
// the field, the address and the rain as they were.
const refusals = [
  { id: "set-seed", typed: "abc", query: "?seed=abc" },
  { id: "set-chars", typed: "\u2603", query: "?chars=%E2%98%83" },
];

test("a value the program refuses shows the address's line beside its control, and changes nothing", async () => {
  const lines = [];
  for (const { query } of refusals) {
    const page = await browser().open(address + "saver.html" + query, { width: 640, height: 480 });
    lines.push(await page.waitFor(() => document.querySelector("pre#message")?.textContent, { timeout: 60000 }));
    await page.close();
  }
  const page = await browser().open(address + "saver.html?color=cyan", { width: 640, height: 480 });
  await page.waitFor(() => window.Tevrin && Tevrin.running, { timeout: 60000 });
  for (const [i, { id, typed }] of refusals.entries()) {
    await page.key("S");
    await page.waitFor(() => !document.getElementById("panel").hidden);
    await pressTimes(page, "Tab", tabsTo(id));
    assert.equal(await focused(page), id);
    await page.type(typed);
    const beside = await page.waitFor((c) => {
      const line = document.getElementById(document.getElementById(c).getAttribute("aria-describedby"));
      return line.textContent && [line.textContent, line.getBoundingClientRect().height > 0];
    }, {}, id);
    assert.deepEqual(beside, [lines[i], true]);
    await sleep(500); // the address would follow a change within a quarter of a second
    assert.equal(await page.evaluate(() => location.search), "?color=cyan");
    await page.key("Escape");
  }
  await page.close();
  // The console has the lines too, as it has the address's; typed a
  // character at a time, the first characters' lines come before them.
  const logged = (await errors(page)).map((m) => m.text);
  for (const line of lines) assert.ok(logged.includes(line), `${line} not in ${JSON.stringify(logged)}`);
});

test("?panel=0 has no panel: no button, and S opens nothing", async () => {
  const page = await browser().open(address + "saver.html?panel=0&color=red", { width: 640, height: 480 });
  await page.waitFor(() => window.Tevrin && Tevrin.running, { timeout: 60000 });
  await page.move(100, 100);
  await page.key("S");
  await sleep(300);
  assert.deepEqual(await page.evaluate(() => [document.getElementById("panel"), document.getElementById("settings-button")]),
    [null, null]);
  await page.close();
  assert.deepEqual(await errors(page), []);
});

// A 360 px wide phone, and a 1280 x 720 window at 200 % zoom.
const screens = [
  { width: 360, height: 640, ratio: 2, shot: "panel-phone.png",
    skip: engine === "webkit" && "the MiniBrowser's window is no narrower than 447 pixels" },
  { width: 640, height: 360, ratio: 2, shot: "panel-zoom.png", skip: false },
];

for (const { width, height, ratio, shot, skip } of screens) {
  test(`the open panel fits ${width} x ${height} CSS pixels`, { skip }, async () => {
    const page = await browser().open(address + "saver.html", { width, height, ratio });
    await page.waitFor(() => window.Tevrin && Tevrin.running, { timeout: 60000 });
    await page.key("S");
    await page.waitFor(() => !document.getElementById("panel").hidden);
    await page.screenshot(path.join(artifacts, shot));
    const layout = await page.evaluate(() => {
      const panel = document.getElementById("panel");
      const outside = Array.from(panel.querySelectorAll("input, select, button, output, label, .refused"))
        .filter((e) => {
          const r = e.getBoundingClientRect();
          return r.left < 0 || r.right > innerWidth + 0.5;
        }).map((e) => e.id || e.textContent);
      // Over the rain, not under it: what the pointer finds at each control.
      const under = Array.from(panel.querySelectorAll("input, select, button")).filter((e) => {
        const r = e.getBoundingClientRect();
        return r.bottom <= innerHeight && !panel.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
      }).map((e) => e.id);
      return {
        outside,
        under,
        sideways: panel.scrollWidth > panel.clientWidth,
        // The last control can be scrolled to.
        scrolls: panel.scrollHeight <= panel.clientHeight || getComputedStyle(panel).overflowY === "auto",
        text: parseFloat(getComputedStyle(panel).fontSize),
      };
    });
    assert.deepEqual(layout, { outside: [], under: [], sideways: false, scrolls: true, text: 16 });
    await page.close();
    assert.deepEqual(await errors(page), []);
  });
}
