// SPDX-License-Identifier: Zlib
// The browser the web tests run the pages in, chosen by TEVRIN_BROWSER: the
// system's Chromium, headless, through puppeteer-core (the default); Firefox
// ESR through puppeteer-core over WebDriver BiDi; or WebKitGTK's MiniBrowser
// over plain WebDriver (WebKitWebDriver). Firefox and the MiniBrowser need an
// X server (the tests run under xvfb-run): without one Firefox has no WebGL
// and the MiniBrowser does not start. None of them reaches the network; the
// web build is served here.
//
// Each engine's page has the same small interface (Page in driver.mjs; one
// file for each way of driving an engine); a browser shows one page at a
// time.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before } from "node:test";
import { blank } from "./driver.mjs";
import { launchPuppeteer } from "./puppeteer.mjs";
import { launchWebKit } from "./webkit.mjs";

export const root = path.resolve(import.meta.dirname, "../..");
export const site = path.join(root, "build-web");
const port = Number(process.env.TEVRIN_WEB_PORT || 8140);
export const address = `http://127.0.0.1:${port}/`;
export const engines = ["chromium", "firefox", "webkit"];
export const engine = process.env.TEVRIN_BROWSER || "chromium";
if (!engines.includes(engine)) throw new Error(`TEVRIN_BROWSER=${engine}: not one of ${engines}`);

// What an engine cannot do that a test asks for, and why: a test of it is
// skipped there with this reason.
const lacking = {
  chromium: {},
  firefox: {
    install: "Firefox on the desktop installs no web app and tells no test about a manifest",
  },
  webkit: {
    install: "WebKitGTK's driver cannot ask whether a page is installable",
  },
};
export const lacks = (what, name = engine) => lacking[name][what] || false;

// The native tool that judges a picture (tests/web/match.cpp), and where the
// tests leave their pictures.
export const matcher =
  process.env.TEVRIN_WEB_MATCH || path.join(root, "build/tests/web/tevrin_web_match");
export const artifacts = path.join(site, "test", engine);

const types = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".txt": "text/plain; charset=utf-8",
  ".zip": "application/zip",
};

// Every page served runs first what the test set up for it: WebDriver has no
// way to run a script before the page's own.
const loader =
  "<script>(function () { var s = localStorage.getItem('tevrin-test-setup');" +
  " if (s) (0, eval)(s); })();</script>";

// Serves `directory` over HTTP as any static web server does, and pages of
// the tests' own (`pages`, name to HTML). setOffline(true) drops every
// connection, as a machine without a network does; setOffline(false) returns
// the paths asked for in between.
export async function serve(directory = site, pages = {}) {
  let offline = false;
  let asked = [];
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    if (offline) {
      asked.push(new URL(req.url, address).pathname);
      req.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(req.url, address).pathname).replace(/\/$/, "/index.html");
    const own = name === `/${blank}` ? "<!DOCTYPE html><title></title>" : pages[name.slice(1)];
    const file = path.join(directory, path.normalize(name));
    const send = (data) => {
      const type = types[path.extname(name)] || "application/octet-stream";
      if (type.startsWith("text/html")) {
        const text = data.toString("utf8");
        const at = /<head>/i.exec(text);
        const where = at ? at.index + at[0].length : 0;
        data = text.slice(0, where) + loader + text.slice(where);
      }
      res.writeHead(200, { "Content-Type": type, "Cache-Control": "no-cache" });
      res.end(data);
    };
    if (own !== undefined) {
      send(Buffer.from(own));
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err || !file.startsWith(directory + path.sep)) {
        res.writeHead(404, { "Content-Type": "text/plain" });
        res.end("Not found");
        return;
      }
      send(data);
    });
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  return {
    setOffline(on) {
      offline = on;
      if (on) for (const s of sockets) s.destroy();
      const was = asked;
      asked = [];
      return was;
    },
    close() {
      for (const s of sockets) s.destroy();
      server.close();
    },
  };
}

// A setup for open(): the page gets no WebGL, as in a browser where it is
// switched off or that has no display to draw on.
export function noWebGL() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
  };
}

// Starts the engine `name` (TEVRIN_BROWSER's by default). Its open(server,
// url, {width, height, ratio, setup}) shows the page at `url` in a viewport
// of width x height CSS pixels at a device pixel ratio of `ratio`, with
// `setup` (a function or script) run before the page's own scripts, and
// resolves with it once it has loaded.
export function launch(name = engine) {
  return name === "webkit" ? launchWebKit() : launchPuppeteer(name);
}

// Serves the site and starts the browser before a file's tests, and stops
// both after them. Returns how to reach the browser, whose open(url, options)
// here needs no server.
export function useBrowser(pages) {
  let server;
  let browser;
  before(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    server = await serve(site, pages);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });
  return () => ({
    engine,
    open: (url, options) => browser.open(server, url, options),
  });
}
