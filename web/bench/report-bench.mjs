// How quickly the report page of a 10,000-link region opens and steps in headless Chromium.
// A benchmark, not a test: it reports the times and fails only when the page does not work.
//
//   node web/bench/report-bench.mjs QXRUN GENREGION

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/browser.mjs";

const [qxrun, genregion] = process.argv.slice(2).map((path) => resolve(path));
if (!qxrun || !genregion) {
  console.error("usage: node web/bench/report-bench.mjs QXRUN GENREGION");
  process.exit(2);
}

const links = 10000;
const trucks = 60;
const opens = 5;
const steps = 40;
const work = mkdtempSync(join(tmpdir(), "qxrun-report-bench-"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { browser, close } = await launchBrowser();
try {
  const run = (program, args) => execFileSync(program, args, { cwd: work, timeout: 120000 });
  run(genregion, ["--seed", "1", "--links", String(links), "--trucks", String(trucks)]);
  const page = join(work, "big.html");
  run(qxrun, ["report", "GEN.NET", "GEN.TRA", "--out", page]);
  const url = pathToFileURL(page).href;

  const openTimes = [];
  let stepTimes = [];
  for (let i = 0; i < opens; i += 1) {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1280, height: 800 });
    const started = performance.now();
    await tab.goto(`${url}#t=1`);
    await tab.waitForSelector("body[data-ready]", { timeout: 60000 });
    // Opened: the first picture with the map and the markers is on the screen.
    await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    openTimes.push(performance.now() - started);
    if (i === opens - 1) {
      // One step: the key, the markers and the table moved, and the next picture drawn.
      stepTimes = await tab.evaluate(async (count) => {
        const times = [];
        for (let k = 0; k < count; k += 1) {
          const started = performance.now();
          document.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" }));
          await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
          times.push(performance.now() - started);
        }
        return times;
      }, steps);
      const reached = await tab.$eval("#timeline", (slider) => slider.value);
      if (reached !== String(1 + steps)) throw new Error(`stepping reached ${reached}`);
    }
    await tab.close();
  }
  const kilobytes = Math.round(statSync(page).size / 1024);
  const format = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`report page, ${links} links, ${trucks} trucks, ${kilobytes} KB`);
  console.log(
    `  open: median ${format(median(openTimes))}, slowest ${format(Math.max(...openTimes))} (${opens} opens; aim: under 2 s)`,
  );
  console.log(
    `  step: median ${format(median(stepTimes))}, slowest ${format(Math.max(...stepTimes))} (${steps} steps; aim: under 50 ms)`,
  );
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}
