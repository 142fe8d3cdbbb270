// Browser tests of the roads as the map data drew them on the report page (`qxrun report
// --shapes`): a real extract's collection points imported with their roads, the page with and
// without them opened from disk in headless Chromium, and printed. The roads lie dim beneath
// the network on their own lines, at any zoom; a step leaves the network's picture alone.
//
//   QXRUN=build/release/qxrun node web/tests/report-shapes.test.mjs

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "./browser.mjs";
import { pagePicture, printToPdf } from "./pdf.mjs";

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const qxrun = resolve(process.env.QXRUN ?? join(sourceDir, "build/release/qxrun"));
const osm = join(sourceDir, "tests/fixtures/osm");
const work = mkdtempSync(join(tmpdir(), "qxrun-report-shapes-test-"));
const shapeColour = [0x55, 0x55, 0x55];

const run = (args) =>
  execFileSync(qxrun, args, {
    cwd: work,
    encoding: "utf8",
    timeout: 60000,
    stdio: ["ignore", "pipe", "pipe"],
  });

let browser;
let closeBrowser;
const pages = {}; // "plain" and "shapes" -> url
const problems = [];

before(async () => {
  run([
    "import",
    join(osm, "andorra.osm.pbf"),
    "--points",
    join(osm, "andorra-points.csv"),
    "--factory",
    "Encamp",
    "--out",
    "ANDORRA.NET",
    "--shapes",
    "andorra.geojson",
  ]);
  writeFileSync(join(work, "leaf.csv"), "node,amount\n1,300\n2,200\n3,250\n4,100\n5,150\n");
  run(["plan", "ANDORRA.NET", "leaf.csv", "--capacity", "500", "--out", "ANDORRA.TRA"]);
  for (const [name, extra] of [
    ["plain", []],
    ["shapes", ["--shapes", "andorra.geojson"]],
  ]) {
    const file = join(work, `${name}.html`);
    run(["report", "ANDORRA.NET", "ANDORRA.TRA", "--out", file, ...extra]);
    pages[name] = pathToFileURL(file).href;
  }
  ({ browser, close: closeBrowser } = await launchBrowser());
});

after(async () => {
  await closeBrowser?.();
  rmSync(work, { recursive: true, force: true });
  assert.deepEqual(problems, []);
});

async function open(url) {
  const page = await browser.newPage();
  page.setDefaultTimeout(20000);
  await page.setViewport({ width: 1280, height: 800 });
  page.on("console", (message) => {
    if (["error", "warn"].includes(message.type())) problems.push(`${url}: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`${url}: ${error.message}`));
  await page.goto(`${url}#t=20`);
  await page.waitForSelector("body[data-ready]");
  return page;
}

// After the next two frames: what the page asked to draw is drawn.
const settled = (page) =>
  page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );

// The network's picture as it stands: its size and its pixels as "#rrggbb" numbers, and
// (with the page's roads) a mask of the pixels within one of a road's line, worked out here
// from the page's data and mapping on its own.
function networkPicture(page) {
  return page.evaluate(() => {
    /* global qxReport */
    const canvas = document.getElementById("network");
    const { width, height } = canvas;
    const data = canvas.getContext("2d").getImageData(0, 0, width, height).data;
    const pixels = [];
    for (let i = 0; i < data.length; i += 4) {
      pixels.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    }
    const view = qxReport.map.currentView();
    const m = qxReport.map.screenMapping();
    const ratio = window.devicePixelRatio || 1;
    const sx = (x) => ((x - view.x) * m.scale + m.left) * ratio;
    const sy = (y) => ((-y - view.y) * m.scale + m.top) * ratio;
    const near = new Uint8Array(width * height);
    const inside = (x, y) => x >= 0 && x < width && y >= 0 && y < height;
    // The nodes' discs, which hide what lies beneath them in the ground's colour.
    const disc = new Uint8Array(width * height);
    const { nodeCount, nodeX, nodeY, nodeRadius } = qxReport.region;
    for (let i = 0; i < nodeCount; i += 1) {
      const [cx, cy] = [sx(nodeX[i]), sy(nodeY[i])];
      const r = Math.max(nodeRadius(i) * m.scale * ratio, 1.5) + 2;
      for (let y = Math.floor(cy - r); y <= cy + r; y += 1) {
        for (let x = Math.floor(cx - r); x <= cx + r; x += 1) {
          if (inside(x, y) && Math.hypot(x - cx, y - cy) <= r) disc[y * width + x] = 1;
        }
      }
    }
    const middles = []; // the pixel at the middle of each line of a road, off the discs
    for (const points of qxReport.region.shapes) {
      for (let j = 2; j + 1 < points.length; j += 2) {
        const [xa, ya, xb, yb] = [
          sx(points[j - 2]),
          sy(points[j - 1]),
          sx(points[j]),
          sy(points[j + 1]),
        ];
        const middle = [Math.round((xa + xb) / 2), Math.round((ya + yb) / 2)];
        if (inside(...middle) && !disc[middle[1] * width + middle[0]]) middles.push(middle);
        const steps = Math.ceil(Math.hypot(xb - xa, yb - ya) * 4) + 1;
        for (let s = 0; s <= steps; s += 1) {
          const x = Math.round(xa + ((xb - xa) * s) / steps);
          const y = Math.round(ya + ((yb - ya) * s) / steps);
          for (let dy = -1; dy <= 1; dy += 1) {
            for (let dx = -1; dx <= 1; dx += 1) {
              if (inside(x + dx, y + dy)) near[(y + dy) * width + x + dx] = 1;
            }
          }
        }
      }
    }
    return { width, height, pixels, near: Array.from(near), middles };
  });
}

describe("the roads' shapes on the page", () => {
  test("dim on their own lines beneath the network, at the whole map and zoomed in", async () => {
    const shapeNumber = (shapeColour[0] << 16) | (shapeColour[1] << 8) | shapeColour[2];
    // (One page at a time: a page in the background draws no frames.)
    const seen = async (name, zoom) => {
      const page = await open(pages[name]);
      for (let i = 0; i < zoom; i += 1) await page.click("#zoom-in");
      await settled(page);
      const picture = await networkPicture(page);
      picture.markers = await page.$$eval("[data-truck]", (all) =>
        all.map((m) => [m.dataset.truck, m.dataset.x, m.dataset.y]),
      );
      await page.close();
      return picture;
    };
    for (const zoom of [0, 2]) {
      const before = await seen("plain", zoom);
      const after = await seen("shapes", zoom);
      assert.deepEqual([after.width, after.height], [before.width, before.height]);
      let dim = 0;
      for (let i = 0; i < after.pixels.length; i += 1) {
        if (after.pixels[i] === before.pixels[i]) continue;
        const at = `${i % after.width},${Math.floor(i / after.width)}`;
        assert.equal(after.pixels[i], shapeNumber, `pixel ${at}`);
        assert.equal(after.near[i], 1, `off the roads: ${at}`);
        dim += 1;
      }
      assert.ok(dim > 1000, `zoom ${zoom}: ${dim} dim pixels`);
      // Where the network leaves the middle of a road's line as ground, the road is there.
      const around = (picture, [x, y], wanted) => {
        for (let dy = -1; dy <= 1; dy += 1) {
          for (let dx = -1; dx <= 1; dx += 1) {
            const i = (y + dy) * picture.width + x + dx;
            if (x + dx >= 0 && x + dx < picture.width && wanted(picture.pixels[i])) return true;
          }
        }
        return false;
      };
      const bare = after.middles.filter((point) => !around(before, point, (p) => p !== 0));
      const drawn = bare.filter((point) => around(after, point, (p) => p === shapeNumber));
      assert.ok(bare.length > 500, `zoom ${zoom}: ${bare.length} bare middles`);
      assert.equal(drawn.length, bare.length, `zoom ${zoom}`);
      // The markers and their places are the schedule's, as without the roads.
      assert.deepEqual(after.markers, before.markers);
    }
  });

  test("a step moves the markers and leaves the network's picture as it is", async () => {
    const page = await open(pages.shapes);
    await settled(page);
    await page.evaluate(() => {
      const g = document.getElementById("network").getContext("2d");
      const put = g.putImageData.bind(g);
      window.networkPuts = 0;
      g.putImageData = (...args) => {
        window.networkPuts += 1;
        put(...args);
      };
    });
    for (let i = 0; i < 5; i += 1) await page.keyboard.press("ArrowRight");
    await settled(page);
    assert.equal(await page.$eval("#time-point", (e) => e.textContent), "25 / 100");
    assert.equal(await page.evaluate(() => window.networkPuts), 0);
    await page.close();
  });

  test("printed, the map keeps them", async () => {
    // Dark grey, or a blend of it with the black ground.
    const isShape = ([r, g, b]) => Math.max(r, g, b) - Math.min(r, g, b) < 12 && r > 30 && r < 120;
    const counts = {};
    for (const name of ["plain", "shapes"]) {
      const page = await open(pages[name]);
      const pdf = join(work, `${name}.pdf`);
      await printToPdf(page, pdf);
      await page.close();
      const picture = pagePicture(pdf, 1, 100, join(work, name));
      counts[name] = 0;
      for (let y = 0; y < picture.height; y += 1) {
        for (let x = 0; x < picture.width; x += 1)
          counts[name] += isShape(picture.rgb(x, y)) ? 1 : 0;
      }
    }
    assert.ok(counts.shapes > counts.plain + 1000, JSON.stringify(counts));
  });
});
