// Starts Debian's Chromium headless for the report page's tests and benchmark: the binary on
// PATH (or $QXRUN_CHROMIUM), a fresh profile, nothing fetched in the background.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { existsSync } from "node:fs";
import puppeteer from "puppeteer-core";

export function findChromium() {
  if (process.env.QXRUN_CHROMIUM) return process.env.QXRUN_CHROMIUM;
  for (const directory of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = join(directory, name);
      if (directory && existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH (install Debian's chromium or set QXRUN_CHROMIUM)");
}

// `extraArgs`: further Chromium switches (the benchmark's frames unbound to the display's).
export async function launchBrowser(extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), "qxrun-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    ignoreDefaultArgs: ["--headless=new"],
    protocolTimeout: 60000,
    timeout: 60000,
  });
  const close = async () => {
    try {
      await browser.close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  };
  return { browser, close };
}
