// SPDX-License-Identifier: Zlib
// Chromium and Firefox for the web tests, through puppeteer-core: Chromium
// headless on SwiftShader, Firefox ESR over WebDriver BiDi.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { Page, source } from "./driver.mjs";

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

export async function launchPuppeteer(name) {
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

