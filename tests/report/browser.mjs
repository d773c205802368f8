// Starts Debian's chromium headless on a private profile and stops every process it started.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export async function withBrowser(executable, work) {
  const profile = mkdtempSync(join(tmpdir(), "kestrion-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: executable,
    headless: true,
    userDataDir: profile,
    args: [
      "--no-sandbox", // CI runs as root, where chromium's sandbox refuses to start
      "--autoplay-policy=no-user-gesture-required",
      "--mute-audio",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
    ],
  });
  const processId = browser.process()?.pid;
  try {
    return await work(browser);
  } finally {
    await browser.close().catch(() => {});
    // The browser's helpers live in its process group; anything left of it goes with it.
    if (processId) {
      try { process.kill(-processId, "SIGKILL"); } catch { /* already gone */ }
      try { process.kill(processId, "SIGKILL"); } catch { /* already gone */ }
    }
    rmSync(profile, { recursive: true, force: true });
  }
}
