// Opens an audition page in headless chromium several times and prints the median time to first paint
// and to first contentful paint, the page's main-thread work up to its load event (which a busy machine
// stretches less than the wall-clock times), and the page's size.
//   node first-paint.mjs PAGE.html CHROMIUM [LOADS]
import { statSync } from "node:fs";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { withBrowser } from "../../tests/report/browser.mjs";

const [pagePath, chromium, loadsText = "5"] = process.argv.slice(2);
const url = pathToFileURL(resolve(pagePath)).href;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await withBrowser(chromium, async (browser) => {
  const paints = [], contentful = [], ready = [], work = [];
  for (let i = 0; i < Number(loadsText); ++i) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1440, height: 900 });
    const session = await page.createCDPSession();
    await session.send("Performance.enable");
    await page.goto(url, { waitUntil: "load" });
    const metrics = Object.fromEntries((await session.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    work.push(metrics.TaskDuration * 1000);
    const times = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(() => {
      const paint = Object.fromEntries(performance.getEntriesByType("paint").map((entry) => [entry.name, entry.startTime]));
      done({ first: paint["first-paint"], contentful: paint["first-contentful-paint"],
             load: performance.getEntriesByType("navigation")[0].loadEventEnd,
             rows: document.querySelectorAll(".row").length });
    }, 100))));
    paints.push(times.first);
    contentful.push(times.contentful);
    ready.push(times.load);
    if (i === 0) console.log(`rows on the page: ${times.rows}`);
    await page.close();
  }
  console.log(`first paint: ${median(paints).toFixed(0)} ms (median of ${paints.length} loads; all: ${paints.map((t) => t.toFixed(0)).join(", ")})`);
  console.log(`first contentful paint: ${median(contentful).toFixed(0)} ms; load event: ${median(ready).toFixed(0)} ms`);
  console.log(`main-thread work until loaded: ${median(work).toFixed(0)} ms (all: ${work.map((t) => t.toFixed(0)).join(", ")})`);
  console.log(`page size: ${(statSync(pagePath).size / 1024).toFixed(0)} KiB (${statSync(pagePath).size} bytes)`);
});
