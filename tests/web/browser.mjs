// SPDX-License-Identifier: Zlib
// The system's Chromium, headless and kept off the network, and the web build
// served as the README says (python3 -m http.server in build-web/).
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import puppeteer from "puppeteer-core";

export const root = path.resolve(import.meta.dirname, "../..");
export const site = path.join(root, "build-web");
const port = Number(process.env.TEVRIN_WEB_PORT || 8140);
export const address = `http://127.0.0.1:${port}/`;

export async function serve(directory = site) {
  const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", String(port)], {
    cwd: directory,
    stdio: ["ignore", "ignore", "pipe"],
  });
  // It says where it serves once it listens.
  await new Promise((resolve, reject) => {
    let said = "";
    server.stderr.on("data", (chunk) => {
      said += chunk;
      if (said.includes("Serving HTTP")) resolve();
    });
    server.on("exit", (code) => reject(new Error(`http.server exited with ${code}: ${said}`)));
    setTimeout(resolve, 3000).unref();
  });
  return server;
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tevrin-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: false, // the new headless mode is asked for below
    userDataDir: profile,
    defaultViewport: { width: 1024, height: 768 },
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
  });
  browser.process().once("exit", () => fs.rmSync(profile, { recursive: true, force: true }));
  return browser;
}

// The native tool that judges a picture (tests/web/match.cpp), and where the
// tests leave their pictures.
export const matcher =
  process.env.TEVRIN_WEB_MATCH || path.join(root, "build/tests/web/tevrin_web_match");
export const artifacts = path.join(site, "test");

// Serves the site and starts Chromium before a file's tests, and stops both
// after them. Returns how to reach the browser.
export function useBrowser() {
  let server;
  let browser;
  before(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    server = await serve();
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    server?.kill();
  });
  return () => browser;
}
