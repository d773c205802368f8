// The audition page as a listener uses it, in a real browser: a small batch is rendered with --report,
// interrupted and resumed, and its page is loaded in headless chromium and played, filtered, picked,
// reloaded and exported; the exported picks are rendered again and must match the files byte for byte.
//   node page-test.mjs --render KESTRION_RENDER --scratch DIR --browser CHROMIUM [--screenshot FILE.png]
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { strict as assert } from "node:assert";
import { withBrowser } from "./browser.mjs";

const argument = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const render = argument("--render"), scratch = argument("--scratch"), chromium = argument("--browser");
const screenshot = argument("--screenshot");
assert.ok(render && scratch && chromium, "usage: --render FILE --scratch DIR --browser FILE [--screenshot FILE]");

// Names a page must carry through untouched: markup that would run if it were pasted into HTML, and the
// characters that change what a URL points to.
const lines = {
  "hello.wav": "Hello there, traveller.",
  "\"><img src=x onerror=alert(1)>.wav": "The gate is closed.",
  "line #2 50% ?.wav": "Who goes there?",
};
rmSync(scratch, { recursive: true, force: true });
const linesFolder = join(scratch, "lines"), out = join(scratch, "out");
mkdirSync(linesFolder, { recursive: true });
for (const [name, text] of Object.entries(lines))
  execFileSync("espeak-ng", ["-w", join(linesFolder, name), text]);

const batch = ["-o", out, "--presets", "Giant Insectoid,3", "--variations", "2", "--seed", "4", "--jobs", "2"];
// A first run that stops after two of the lines and writes no page, then a resumed run that must show all.
execFileSync(render, [join(linesFolder, "hello.wav"), join(linesFolder, "line #2 50% ?.wav"), ...batch], { stdio: "pipe" });
// A sidecar edited by hand so its text would close the page's script if it were pasted in unescaped.
const crafted = "hello-kestrion-Speed-Infant-From-Mars-001";
const craftedSidecar = JSON.parse(readFileSync(join(out, crafted + ".kestrion.json"), "utf8"));
craftedSidecar.preset = "</script><script>alert(2)</script>";
writeFileSync(join(out, "crafted.kestrion.json"), JSON.stringify(craftedSidecar));
writeFileSync(join(out, "crafted.wav"), readFileSync(join(out, crafted + ".wav")));
execFileSync(render, [linesFolder, ...batch, "--skip-existing", "--report", join(out, "index.html")], { stdio: "pipe" });

const sidecars = readdirSync(out).filter((name) => name.endsWith(".kestrion.json")).sort();
assert.equal(sidecars.length, 13, "three lines through two presets and two variations, and the crafted one");

// A WAV's length in seconds, from its header.
const wavSeconds = (file) => {
  const bytes = readFileSync(file);
  let at = 12, format = null;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString("ascii", at, at + 4), size = bytes.readUInt32LE(at + 4);
    if (id === "fmt ") format = { channels: bytes.readUInt16LE(at + 10), rate: bytes.readUInt32LE(at + 12),
                                  bits: bytes.readUInt16LE(at + 22) };
    if (id === "data") return size / (format.channels * format.bits / 8) / format.rate;
    at += 8 + size + (size & 1);
  }
  throw new Error("no data chunk in " + file);
};

const pageUrl = pathToFileURL(join(out, "index.html")).href;
const downloads = join(scratch, "downloads");
mkdirSync(downloads);

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  const problems = [];
  page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  // A reload cancels the players' loads (ERR_ABORTED); any other failure is a broken link.
  page.on("requestfailed", (request) => {
    if (request.failure()?.errorText !== "net::ERR_ABORTED") problems.push("failed to load " + request.url());
  });
  page.on("dialog", async (dialog) => { problems.push("a dialog opened: " + dialog.message()); await dialog.dismiss(); });
  await page.goto(pageUrl, { waitUntil: "load" });

  // Every output once, and the file names shown as text, never as markup.
  const shown = await page.$$eval(".row", (rows) => rows.map((row) => row.dataset.sidecar).sort());
  assert.deepEqual(shown, sidecars);
  const headings = await page.$$eval(".input h2", (titles) => titles.map((title) => title.textContent).sort());
  assert.deepEqual(headings, Object.keys(lines).sort());
  assert.equal(await page.$$eval("img", (images) => images.filter((image) => image.getAttribute("src") === "x").length), 0);
  assert.equal(await page.$eval('.row[data-sidecar="crafted.kestrion.json"] .preset', (preset) => preset.textContent),
               "</script><script>alert(2)</script> · variation 1");

  // Every player's audio loads and is as long as its WAV (the inputs' players and the renders'); players
  // are made as their group nears the screen, so the page is scrolled through first.
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForFunction(() => document.querySelectorAll("audio").length === 16);
  await page.evaluate(() => window.scrollTo(0, 0));
  const durations = await page.$$eval("audio", (players) => Promise.all(players.map((audio) => new Promise((done) => {
    audio.addEventListener("loadedmetadata", () => done([decodeURIComponent(audio.getAttribute("src")), audio.duration]), { once: true });
    audio.addEventListener("error", () => done([audio.getAttribute("src"), -1]), { once: true });
    setTimeout(() => done([audio.getAttribute("src"), -1]), 20000);
    audio.preload = "auto";
    audio.load();
  }))));
  assert.equal(durations.length, 16);
  for (const [source, seconds] of durations)
    assert.ok(Math.abs(seconds - wavSeconds(join(out, source))) < 0.002, `${source}: ${seconds} s`);
  // The pictures load too, once scrolled to.
  const pictures = await page.$$eval("img.spec", (images) => Promise.all(images.map((image) => {
    image.loading = "eager";
    return image.decode().then(() => image.naturalWidth, () => 0);
  })));
  assert.equal(pictures.length, 16);
  assert.ok(pictures.every((width) => width > 0), "every spectrogram loads");

  // Keyboard: down focuses the first render, space plays it; down and space again play the next and stop the first.
  const state = () => page.evaluate(() => ({
    focused: [...document.querySelectorAll(".row")].indexOf(document.activeElement),
    playing: [...document.querySelectorAll("audio")].filter((audio) => !audio.paused).map((audio) => audio.closest(".row")
      ? [...document.querySelectorAll(".row")].indexOf(audio.closest(".row")) : "input"),
  }));
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Space");
  // The page's play handler marks the row that plays after stopping the others: wait for it, then look.
  await page.waitForFunction(() => document.querySelectorAll(".row")[0].classList.contains("playing"));
  assert.deepEqual(await state(), { focused: 0, playing: [0] });
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.querySelectorAll(".row")[1].classList.contains("playing"));
  assert.deepEqual(await state(), { focused: 1, playing: [1] });
  await page.keyboard.press("ArrowUp");
  assert.equal((await state()).focused, 0);
  // Starting an input's own player stops the render that played.
  await page.$eval(".input audio", (audio) => audio.play());
  await page.waitForFunction(() => document.querySelectorAll(".row audio")[1].paused);
  assert.deepEqual((await state()).playing, ["input"]);

  // A/B: the row's player switches to the input and back at the same moment, still playing.
  const abRow = 1;
  await page.evaluate((index) => {
    const audio = document.querySelectorAll(".row audio")[index];
    audio.currentTime = 0.6;
    return audio.play();
  }, abRow);
  const side = async (expectInput) => {
    const before = await page.evaluate((index) => document.querySelectorAll(".row audio")[index].currentTime, abRow);
    await page.click(`.row:nth-of-type(${abRow + 2}) .ab`); // the group's first child is its input's header
    await page.waitForFunction((index, input) => {
      const row = document.querySelectorAll(".row")[index], audio = row.querySelector("audio");
      const src = decodeURIComponent(audio.getAttribute("src"));
      return src.includes("/lines/") === input && audio.readyState >= 1 && !audio.paused;
    }, {}, abRow, expectInput);
    const after = await page.evaluate((index) => document.querySelectorAll(".row audio")[index].currentTime, abRow);
    assert.ok(Math.abs(after - before) < 0.35, `A/B moved from ${before} s to ${after} s`);
  };
  await side(true);
  await side(false);
  assert.equal((await state()).playing.length, 1, "one player at a time after A/B");

  // Filters and order.
  await page.type("#filter-input", "HELLO");
  assert.equal(await page.$$eval(".row", (rows) => rows.filter((row) => row.offsetParent !== null).length), 5);
  await page.select("#filter-preset", "Type / Giant Insectoid");
  assert.equal(await page.$$eval(".row", (rows) => rows.filter((row) => row.offsetParent !== null).length), 2);
  await page.$eval("#filter-input", (input) => { input.value = ""; input.dispatchEvent(new Event("input")); });
  await page.select("#filter-preset", "*");
  await page.select("#sort", "loud");
  const loudness = await page.$$eval("section.group", (groups) => groups.map((group) =>
    [...group.querySelectorAll(".row .num:nth-last-child(2)")].map((cell) => parseFloat(cell.textContent))));
  for (const values of loudness)
    assert.deepEqual(values, [...values].sort((a, b) => b - a), "loudest first");
  await page.select("#sort", "rendered");

  // Picks survive a reload of the page.
  const picked = [sidecars[0], sidecars[7]];
  for (const sidecar of picked) await page.click(`.row[data-sidecar="${CSS_escape(sidecar)}"] .pick`);
  await page.reload({ waitUntil: "load" });
  const kept = await page.$$eval(".row", (rows) => rows.filter((row) => row.querySelector(".pick").checked).map((row) => row.dataset.sidecar));
  assert.deepEqual(kept.sort(), [...picked].sort());

  if (screenshot) {
    await page.waitForFunction(() => document.querySelectorAll(".row audio").length >= 2);
    await page.evaluate(() => document.querySelectorAll(".row")[1].focus());
    await page.evaluate(() => document.querySelectorAll(".row audio")[1].play());
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.$$eval("img.spec", (images) => Promise.all(images.map((image) => image.decode().catch(() => {}))));
    await page.screenshot({ path: screenshot });
  }

  // Export picks: a picks.txt download with one sidecar path per line, relative to the page.
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.click("#export");
  const pickList = join(downloads, "picks.txt");
  for (let waited = 0; !existsSync(pickList) && waited < 100; ++waited) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(readFileSync(pickList, "utf8").split("\n").filter(Boolean).sort(), [...picked].sort());
  assert.deepEqual(problems, []);
});

// The list renders again, with the README's command, into files identical to the picked renders.
const again = join(out, "picked");
writeFileSync(join(out, "picks.txt"), readFileSync(join(downloads, "picks.txt")));
execFileSync("sh", ["-c", `cd "$1" && mkdir -p picked && xargs -d '\\n' -n 1 sh -c 'kestrion-render --from-sidecar "$1" -o "picked/$(basename "$1" .kestrion.json).wav"' sh < picks.txt`,
                    "sh", out], { stdio: "pipe", env: { ...process.env, PATH: dirname(render) + ":" + process.env.PATH } });
const remade = readdirSync(again).sort();
assert.equal(remade.length, 2);
for (const name of remade)
  assert.ok(readFileSync(join(again, name)).equals(readFileSync(join(out, name))), name + " renders again byte for byte");

console.log("audition page ok");

function CSS_escape(text) {
  return text.replace(/["\\]/g, "\\$&");
}
