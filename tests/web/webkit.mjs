// SPDX-License-Identifier: Zlib
// WebKitGTK's MiniBrowser for the web tests, driven by WebKitWebDriver over
// plain WebDriver HTTP. It has no headless mode: it runs on an X server.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { blank, Page, sleep, source } from "./driver.mjs";

// Where webkit2gtk-driver puts the MiniBrowser.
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
    // script (the server's loader) finds it. A page opened from a file, as
    // the wallpaper hosts open theirs, has no loader and gets none.
    if (url.startsWith("file:")) {
      if (setup) throw new Error("a script before the page's own needs the test server's loader");
      await page.resize(width, height);
      await page.driver.command("POST", "/url", { url });
      return page;
    }
    await page.driver.command("POST", "/url", { url: new URL(`/${blank}`, url).href });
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

export async function launchWebKit() {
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

