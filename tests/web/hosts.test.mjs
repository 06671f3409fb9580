// SPDX-License-Identifier: Zlib
// The Windows wallpaper hosts' packages (tevrin-lively.zip,
// tevrin-wallpaper-engine.zip), in the browser engine browser.mjs starts:
// each unpacked, its description checked against the hosts' documented
// fields, a control for every setting with a value the page takes; its page
// opened from its file path, as the hosts open it, and driven as each host
// drives it: every control's saved value handed over, the picture then the
// reference drawing with the settings they stand for; a bad value shows the
// page's one line, the address's; a pause stops the frames.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";
import { artifacts, engine, site, useBrowser } from "./browser.mjs";
import { countFrames, errors, frames, framesPast, matchedTick } from "./judge.mjs";

const browser = useBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const settings = ["color", "speed", "density", "size", "charset", "chars", "seed", "glow"].sort();

// A small schema language: a type's name, a pattern for a string, a list of
// the values allowed, a record's fields ({fields, optional}), a list's items
// ({items}). Returns what does not fit, as lines naming where.
function misfits(value, schema, where) {
  if (typeof schema === "string") {
    const fits = schema === "integer" ? Number.isInteger(value) : schema === "array" ? Array.isArray(value)
      : typeof value === schema;
    return fits ? [] : [`${where}: ${JSON.stringify(value)} is no ${schema}`];
  }
  if (schema instanceof RegExp) {
    return typeof value === "string" && schema.test(value) ? [] : [`${where}: ${JSON.stringify(value)} is not ${schema}`];
  }
  if (Array.isArray(schema)) {
    return schema.includes(value) ? [] : [`${where}: ${JSON.stringify(value)} is none of ${JSON.stringify(schema)}`];
  }
  if (schema.items) {
    if (!Array.isArray(value) || value.length === 0) return [`${where}: not a list of one or more`];
    return value.flatMap((v, i) => misfits(v, schema.items, `${where}[${i}]`));
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return [`${where}: not a record`];
  const optional = schema.optional || {};
  const unknown = Object.keys(value).filter((k) => !(k in schema.fields) && !(k in optional))
    .map((k) => `${where}.${k}: no such field`);
  return [
    ...unknown,
    ...Object.entries(schema.fields).flatMap(([k, s]) =>
      k in value ? misfits(value[k], s, `${where}.${k}`) : [`${where}.${k}: missing`]),
    ...Object.entries(optional).flatMap(([k, s]) => (k in value ? misfits(value[k], s, `${where}.${k}`) : [])),
  ];
}

// Lively Wallpaper: LivelyInfo.json, and LivelyProperties.json's controls by
// their type. Lively restores a slider's value as a whole number.
const livelyInfo = {
  fields: { AppVersion: /^\d+(\.\d+){0,3}$/, Title: "string", Desc: "string", Author: "string",
    License: "string", Contact: "string", Type: [1], FileName: /\.html$/, Arguments: "string",
    Preview: "string", Thumbnail: "string" },
};
const livelyControls = {
  slider: { type: ["slider"], text: "string", min: "integer", max: "integer", step: "integer", value: "integer" },
  dropdown: { type: ["dropdown"], text: "string", value: "integer", items: { items: "string" } },
  color: { type: ["color"], text: "string", value: /^#[0-9A-Fa-f]{6}$/ },
  checkbox: { type: ["checkbox"], text: "string", value: "boolean" },
  textbox: { type: ["textbox"], text: "string", value: "string" },
};
// Wallpaper Engine: project.json with its user properties by their type; a
// colour is "r g b", each from 0 to 1.
const channel = "(0|1|0?\\.\\d+|1\\.0+)";
const engineProject = {
  fields: { file: /\.html$/, title: "string", type: ["web"], general: { fields: { properties: "object" } } },
  optional: { description: "string", preview: /\.(png|jpg|gif)$/ },
};
const engineControls = {
  slider: { order: "integer", text: "string", type: ["slider"], min: "number", max: "number", step: "number", value: "number" },
  combo: { order: "integer", text: "string", type: ["combo"], value: "string",
    options: { items: { fields: { label: "string", value: "string" } } } },
  color: { order: "integer", text: "string", type: ["color"], value: new RegExp(`^${channel} ${channel} ${channel}$`) },
  bool: { order: "integer", text: "string", type: ["bool"], value: "boolean" },
  textinput: { order: "integer", text: "string", type: ["textinput"], value: "string" },
};

// What each control's value must also be, beyond its type.
function rangeMisfits(name, c) {
  if (c.type === "slider" && !(c.min <= c.value && c.value <= c.max && c.step > 0)) return [`${name}: ${c.value} outside ${c.min}..${c.max}`];
  if (c.type === "dropdown" && !(c.value >= 0 && c.value < c.items.length)) return [`${name}: no item ${c.value}`];
  if (c.type === "combo" && !c.options.some((o) => o.value === c.value)) return [`${name}: no option ${c.value}`];
  return [];
}

function controlsMisfits(controls, types) {
  return Object.entries(controls).flatMap(([name, c]) =>
    types[c?.type] ? [...misfits(c, { fields: types[c.type] }, name), ...rangeMisfits(name, c)]
      : [`${name}: no control of type ${c?.type}`]);
}

function unpack(zip) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tevrin-host-"));
  execFileSync("python3", ["-m", "zipfile", "-e", path.join(site, zip), dir]);
  return dir;
}
const read = (dir, name) => JSON.parse(fs.readFileSync(path.join(dir, name), "utf8"));

// What a user chose and saved, as the host hands it to the page, and the
// settings it stands for.
const chosen = ["--color=#ffb000", "--speed=120", "--density=70", "--size=20", "--charset=katakana", "--seed=7"];

const hosts = [
  {
    zip: "tevrin-lively.zip",
    describe(dir) {
      const info = read(dir, "LivelyInfo.json");
      const controls = read(dir, "LivelyProperties.json");
      const wrong = [...misfits(info, livelyInfo, "LivelyInfo"), ...controlsMisfits(controls, livelyControls)];
      if (!/(^| )--pause-event( |$)/.test(info.Arguments)) wrong.push("LivelyInfo.Arguments: no --pause-event");
      return { wrong, page: info.FileName, controls, extra: [info.Thumbnail] };
    },
    // Lively calls the listener for every control's saved value once the
    // page has loaded: here the defaults, then a user's choices.
    hand: (controls) => ({
      fn: (cs) => Object.entries(cs).forEach(([name, c]) => window.livelyPropertyListener(name, c.value)),
      arg: controls,
    }),
    choose: {
      fn: (chosen) => Object.entries(chosen).forEach(([name, v]) => window.livelyPropertyListener(name, v)),
      arg: { color: "#FFB000", speed: 120, density: 70, size: 20, charset: 1, chars: "", seed: "7", glow: 0 },
    },
    bad: { fn: () => window.livelyPropertyListener("seed", "abc"), query: "?seed=abc",
      undo: () => window.livelyPropertyListener("seed", "7") },
    pause: (on) => window.livelyWallpaperPlaybackChanged(JSON.stringify({ IsPaused: on })),
  },
  {
    zip: "tevrin-wallpaper-engine.zip",
    describe(dir) {
      const project = read(dir, "project.json");
      const wrong = misfits(project, engineProject, "project");
      const controls = project.general?.properties || {};
      wrong.push(...controlsMisfits(controls, engineControls));
      return { wrong, page: project.file, controls, extra: [project.preview] };
    },
    // Every property at first, then only those that changed.
    hand: (controls) => ({ fn: (cs) => window.wallpaperPropertyListener.applyUserProperties(cs), arg: controls }),
    choose: {
      fn: (chosen) => window.wallpaperPropertyListener.applyUserProperties(chosen),
      arg: { color: { value: "1 0.6901961 0" }, speed: { value: 120 }, density: { value: 70 }, size: { value: 20 },
        charset: { value: "katakana" }, seed: { value: "7" } },
    },
    bad: { fn: () => window.wallpaperPropertyListener.applyUserProperties({ color: { value: "2 0 0" } }),
      query: "?color=2%200%200",
      undo: () => window.wallpaperPropertyListener.applyUserProperties({ color: { value: "1 0.6901961 0" } }) },
    pause: (on) => window.wallpaperPropertyListener.setPaused(on),
  },
];

const message = (page) => page.evaluate(() => document.querySelector("pre#message")?.textContent ?? null);

for (const host of hosts) {
  test(`${host.zip}: a control for every setting, valid; its page from a file, driven as the host drives it`, async () => {
    const dir = unpack(host.zip);
    const { wrong, page: file, controls, extra } = host.describe(dir);
    assert.deepEqual(wrong, []);
    assert.deepEqual(Object.keys(controls).sort(), settings);
    for (const name of [file, ...extra]) assert.ok(fs.existsSync(path.join(dir, name)), `no ${name} in ${host.zip}`);
    const url = pathToFileURL(path.join(dir, file)).href;

    // The line the page gives its address for the bad value.
    let page = await browser().open(url + host.bad.query, { width: 640, height: 480 });
    const line = await page.waitFor(() => document.querySelector("pre#message")?.textContent, { timeout: 60000 });
    await page.close();

    page = await browser().open(url, { width: 640, height: 480 });
    await page.waitFor(() => window.Tevrin && Tevrin.running, { timeout: 60000 });
    await page.evaluate(countFrames);
    assert.equal(await page.evaluate(() => document.getElementById("settings-button")), null, "a panel");
    const defaults = host.hand(controls);
    await page.evaluate(defaults.fn, defaults.arg);
    await page.evaluate(host.choose.fn, host.choose.arg);
    await framesPast(page, await frames(page), 40);
    assert.equal(await message(page), null, "a line about a value the host hands");
    matchedTick(await page.screenshot(path.join(artifacts, `host-${path.basename(host.zip, ".zip")}.png`)), chosen);

    // A bad value: its line on the page until the setting is taken.
    await page.evaluate(host.bad.fn);
    assert.equal(await page.waitFor(() => document.querySelector("pre#message")?.textContent), line);
    await page.evaluate(host.bad.undo);
    await page.waitFor(() => document.querySelector("pre#message") === null);

    // Paused, nothing is drawn; the frames come again after.
    await page.evaluate(host.pause, true);
    await sleep(300);
    const paused = await frames(page);
    await sleep(2000);
    assert.equal(await frames(page), paused, "frames drawn while paused");
    await page.evaluate(host.pause, false);
    await framesPast(page, paused, 10);
    await page.close();
    // WebKit's driver keeps no console of a page from a file.
    if (engine !== "webkit") {
      assert.deepEqual((await errors(page)).map((m) => m.text), [line]);
    }
    fs.rmSync(dir, { recursive: true, force: true });
  });
}
