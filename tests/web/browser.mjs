// SPDX-License-Identifier: Zlib
// The browser the web tests run the pages in, chosen by TEVRIN_BROWSER: the
// system's Chromium, headless, through puppeteer-core (the default); Firefox
// ESR through puppeteer-core over WebDriver BiDi; or WebKitGTK's MiniBrowser
// over plain WebDriver (WebKitWebDriver). Firefox and the MiniBrowser need an
// X server (the tests run under xvfb-run): without one Firefox has no WebGL
// and the MiniBrowser does not start. None of them reaches the network; the
// web build is served here.
//
// Each engine's page has the same small interface (Page below); a browser
// shows one page at a time.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { PNG } from "pngjs";
import puppeteer from "puppeteer-core";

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
const blank = "tevrin-test-blank.html";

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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const source = (setup) => (typeof setup === "function" ? `(${setup})();` : setup || "");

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
class Page {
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

// Chromium and Firefox, through puppeteer-core.
class PuppeteerPage extends Page {
  static async open(browser, server, url, { width = 1024, height = 768, ratio = 1, setup } = {}) {
    const page = new PuppeteerPage(server);
    page.browser = browser;
    page.ratio = ratio;
    page.log = [];
    page.page = await browser.newPage();
    page.page.on("console", (m) => page.log.push({ type: m.type(), text: m.text() }));
    page.page.on("pageerror", (e) => page.log.push({ type: "pageerror", text: String(e) }));
    await page.page.setViewport({ width, height, deviceScaleFactor: ratio });
    if (setup) await page.page.evaluateOnNewDocument(source(setup));
    await page.page.goto(url);
    return page;
  }
  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }
  picture() {
    return this.page.screenshot();
  }
  resize(width, height) {
    return this.page.setViewport({ width, height, deviceScaleFactor: this.ratio });
  }
  async hide() {
    if (this.browser.engine === "chromium") {
      await this.windowState("minimized");
    } else {
      // Firefox's headless window does not minimise: another tab in front
      // hides this one.
      this.cover = await this.browser.newPage();
      await this.cover.bringToFront();
    }
  }
  async show() {
    if (this.browser.engine === "chromium") {
      await this.windowState("normal");
    } else {
      await this.page.bringToFront();
      await this.cover?.close();
      this.cover = null;
    }
  }
  async windowState(state) {
    const session = await this.page.createCDPSession();
    const { windowId } = await session.send("Browser.getWindowForTarget");
    await session.send("Browser.setWindowBounds", { windowId, bounds: { windowState: state } });
    await session.detach();
  }
  // A key by its name ("Escape", "f", "S"), or keys held together ("Shift+Tab").
  async key(name) {
    const keys = name.length > 1 ? name.split("+") : [name];
    for (const k of keys.slice(0, -1)) await this.page.keyboard.down(k);
    await this.page.keyboard.press(keys.at(-1));
    for (const k of keys.slice(0, -1).reverse()) await this.page.keyboard.up(k);
  }
  type(text) {
    return this.page.keyboard.type(text);
  }
  move(x, y) {
    return this.page.mouse.move(x, y);
  }
  click(x, y) {
    return this.page.mouse.click(x, y);
  }
  doubleClick(x, y) {
    return this.page.mouse.click(x, y, { count: 2 });
  }
  async reload() {
    await this.page.reload();
  }
  async messages() {
    return [...this.log];
  }
  // Chromium's word on installing the page: what stops it (none when it
  // can), and the manifest it read.
  async manifest() {
    const session = await this.page.createCDPSession();
    const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
    const { errors, data } = await session.send("Page.getAppManifest");
    await session.detach();
    return { errors: [...installabilityErrors, ...errors], manifest: data ? JSON.parse(data) : null };
  }
  async close() {
    await this.cover?.close();
    await this.page.close();
  }
}

async function launchPuppeteer(name) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `tevrin-${name}-`));
  const options =
    name === "chromium"
      ? {
          executablePath: "/usr/bin/chromium",
          headless: false, // the new headless mode is asked for below
          args: [
            "--headless=new",
            "--no-sandbox",
            "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--no-first-run",
            "--disable-quic",
          ],
        }
      : {
          browser: "firefox",
          executablePath: "/usr/bin/firefox-esr",
          headless: true,
          extraPrefsFirefox: {
            "network.captive-portal-service.enabled": false,
            "network.connectivity-service.enabled": false,
            "browser.safebrowsing.update.enabled": false,
            "app.update.enabled": false,
          },
        };
  const browser = await puppeteer.launch({
    ...options,
    userDataDir: profile,
    defaultViewport: { width: 1024, height: 768 },
  });
  browser.process().once("exit", () => fs.rmSync(profile, { recursive: true, force: true }));
  browser.engine = name;
  return {
    engine: name,
    pid: browser.process().pid,
    open: (server, url, options) => PuppeteerPage.open(browser, server, url, options),
    close: () => browser.close(),
  };
}

// WebKitGTK's MiniBrowser through WebKitWebDriver's plain WebDriver.
const miniBrowser = () => {
  for (const dir of fs.readdirSync("/usr/lib")) {
    const file = path.join("/usr/lib", dir, "webkit2gtk-4.1/MiniBrowser");
    if (fs.existsSync(file)) return file;
  }
  throw new Error("No WebKitGTK MiniBrowser: install webkit2gtk-driver");
};
// WebDriver's names of the keys that are not characters.
const webdriverKeys = {
  Escape: "\uE00C", Enter: "\uE007", Tab: "\uE004", Backspace: "\uE003", Shift: "\uE008",
  Control: "\uE009", Alt: "\uE00A", Space: " ", ArrowLeft: "\uE012", ArrowUp: "\uE013",
  ArrowRight: "\uE014", ArrowDown: "\uE015", Home: "\uE011", End: "\uE010", Delete: "\uE017",
  PageUp: "\uE00E", PageDown: "\uE00F",
};
// The page's console as WebKit's driver cannot give it: kept for the tab
// across its documents.
function keepConsole() {
  const put = (type, args) => {
    try {
      const kept = JSON.parse(sessionStorage.getItem("tevrin-test-console") || "[]");
      kept.push({ type, text: Array.prototype.map.call(args, String).join(" ") });
      sessionStorage.setItem("tevrin-test-console", JSON.stringify(kept));
    } catch {
      // nowhere to keep it
    }
  };
  for (const type of ["log", "info", "warn", "error", "debug"]) {
    const original = console[type];
    console[type] = function (...args) {
      put(type, args);
      return original.apply(console, args);
    };
  }
  addEventListener("error", (e) => put("pageerror", [e.message]));
  addEventListener("unhandledrejection", (e) => put("pageerror", [String(e.reason)]));
}

async function freePort() {
  const s = net.createServer();
  await new Promise((r) => s.listen(0, "127.0.0.1", r));
  const { port: free } = s.address();
  await new Promise((r) => s.close(r));
  return free;
}

class WebDriver {
  // A driver and its session whose MiniBrowser draws `ratio` device pixels
  // to a CSS pixel (GTK's scale, fixed when it starts).
  static async start(ratio) {
    const driver = new WebDriver();
    driver.ratio = ratio;
    const driverPort = await freePort();
    driver.url = `http://127.0.0.1:${driverPort}`;
    driver.process = spawn("WebKitWebDriver", [`--port=${driverPort}`], {
      env: { ...process.env, GDK_SCALE: String(ratio) },
      stdio: ["ignore", "ignore", "pipe"],
    });
    driver.process.stderr.on("data", () => {});
    for (let tries = 0; ; tries++) {
      try {
        await driver.send("GET", "/status");
        break;
      } catch (e) {
        if (tries > 100) throw e;
        await sleep(100);
      }
    }
    const { sessionId } = await driver.send("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: miniBrowser(), args: ["--automation"] },
          timeouts: { script: 120000, pageLoad: 120000 },
        },
      },
    });
    driver.session = `/session/${sessionId}`;
    return driver;
  }
  async send(method, where, body) {
    const res = await fetch(this.url + where, {
      method,
      headers: body ? { "Content-Type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const { value } = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${where}: ${value.error}: ${value.message}`);
    return value;
  }
  command(method, where, body) {
    return this.send(method, this.session + where, body ?? (method === "POST" ? {} : undefined));
  }
  async stop() {
    try {
      await this.send("DELETE", this.session);
    } finally {
      this.process.kill();
    }
  }
}

class WebKitPage extends Page {
  static async open(browser, server, url, { width = 1024, height = 768, ratio = 1, setup } = {}) {
    if (!browser.driver || browser.driver.ratio !== ratio) {
      await browser.driver?.stop();
      browser.driver = await WebDriver.start(ratio);
    }
    const page = new WebKitPage(server);
    page.driver = browser.driver;
    page.log = [];
    // What runs before the page's scripts is kept where the page's own
    // script (the server's loader) finds it.
    await page.driver.command("POST", "/url", { url: address + blank });
    await page.evaluate(
      (s) => {
        localStorage.setItem("tevrin-test-setup", s);
        sessionStorage.removeItem("tevrin-test-console");
      },
      `(${keepConsole})();` + source(setup),
    );
    await page.resize(width, height);
    await page.driver.command("POST", "/url", { url });
    return page;
  }
  async evaluate(fn, ...args) {
    const script =
      "var done = arguments[arguments.length - 1];" +
      "var args = Array.prototype.slice.call(arguments, 0, -1);" +
      `Promise.resolve().then(function () { return (${fn}).apply(null, args); }).then(` +
      "function (v) { done({ value: v === undefined ? null : v }); }," +
      "function (e) { done({ error: String(e && e.stack || e) }); });";
    const out = await this.driver.command("POST", "/execute/async", { script, args });
    if (out && out.error) throw new Error(out.error);
    return out ? out.value : null;
  }
  async picture() {
    return Buffer.from(await this.driver.command("GET", "/screenshot"), "base64");
  }
  // The window is the viewport and the browser's bar: a page sees one
  // resize, to the size asked for.
  async resize(width, height) {
    this.size = [width, height];
    this.driver.bar ||= await this.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
    const [barWidth, barHeight] = this.driver.bar;
    let rect = { width: width + barWidth, height: height + barHeight };
    for (let tries = 0; tries < 3; tries++) {
      await this.driver.command("POST", "/window/rect", rect);
      // The page learns its new size a moment later, on a busy machine later
      // still.
      let inner;
      try {
        inner = await this.waitFor((w, h) => innerWidth === w && innerHeight === h && [w, h],
          { timeout: 3000 }, width, height);
      } catch {
        inner = await this.evaluate(() => [innerWidth, innerHeight]);
      }
      if (inner[0] === width && inner[1] === height) {
        this.driver.bar = [rect.width - width, rect.height - height];
        return;
      }
      rect = { width: rect.width + width - inner[0], height: rect.height + height - inner[1] };
      await sleep(100);
    }
    throw new Error(`the MiniBrowser's viewport is not ${width} x ${height}`);
  }
  hide() {
    return this.driver.command("POST", "/window/minimize");
  }
  async show() {
    await this.resize(...this.size);
  }
  actions(actions) {
    return this.driver.command("POST", "/actions", { actions });
  }
  key(name) {
    const keys = (name.length > 1 ? name.split("+") : [name]).map((k) => webdriverKeys[k] || k);
    return this.actions([{
      type: "key",
      id: "keyboard",
      actions: [
        ...keys.map((value) => ({ type: "keyDown", value })),
        ...keys.reverse().map((value) => ({ type: "keyUp", value })),
      ],
    }]);
  }
  type(text) {
    return this.actions([{
      type: "key",
      id: "keyboard",
      actions: [...text].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]),
    }]);
  }
  pointer(x, y, clicks) {
    const press = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
    return this.actions([{
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pointerMove", x: Math.round(x), y: Math.round(y), duration: 0, origin: "viewport" },
        ...Array.from({ length: clicks }, () => press).flat(),
      ],
    }]);
  }
  move(x, y) {
    return this.pointer(x, y, 0);
  }
  click(x, y) {
    return this.pointer(x, y, 1);
  }
  doubleClick(x, y) {
    return this.pointer(x, y, 2);
  }
  async reload() {
    await this.driver.command("POST", "/refresh");
  }
  async messages() {
    if (!this.closed) {
      try {
        this.log = await this.evaluate(() => JSON.parse(sessionStorage.getItem("tevrin-test-console") || "[]"));
      } catch {
        // a page that has no document now keeps the lines it had
      }
    }
    return [...this.log];
  }
  async close() {
    await this.messages();
    this.closed = true;
    await this.driver.command("POST", "/url", { url: "about:blank" });
  }
}

async function launchWebKit() {
  const browser = { engine: "webkit", driver: null };
  return {
    engine: "webkit",
    get pid() {
      return browser.driver?.process.pid;
    },
    open: (server, url, options) => WebKitPage.open(browser, server, url, options),
    close: async () => browser.driver?.stop(),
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
