// Drives the page in Chromium and compares what it makes with the native
// programs' outputs, byte for byte:
//   node browser_test.mjs --build BUILD --native BIN --cities CITIES.asc [--artifacts DIR] [--bench]
// BUILD holds web/ and web-single/; BIN holds LmkBuild, LmkText, LmkInfo.
// The page is served by a static server of this script on 127.0.0.1; every
// case runs, the server stops, and every case runs again on the loaded page.
// --bench only times the cities and the 1M points from file pick to
// download ready, beside LmkBuild on one thread.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import puppeteer from "puppeteer-core";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i >= 0 && i + 1 < args.length) return args[i + 1];
  if (fallback !== undefined) return fallback;
  console.error(`usage: browser_test.mjs --build BUILD --native BIN --cities CITIES.asc (missing ${name})`);
  process.exit(2);
};
const build = path.resolve(option("--build"));
const native = path.resolve(option("--native"));
const citiesAsc = path.resolve(option("--cities"));
const artifacts = path.resolve(option("--artifacts", path.join(build, "artifacts")));
const bench = args.includes("--bench");
const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..", "..");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "lmk-web-test."));
fs.mkdirSync(artifacts, { recursive: true });

let failures = 0;
const check = (ok, what) => {
  if (!ok) {
    failures++;
    console.log(`FAILED: ${what}`);
  }
  return ok;
};
const log = (s) => console.log(`web: ${s}`);

// --- The inputs ---------------------------------------------------------------

const inputs = path.join(work, "inputs");
fs.mkdirSync(inputs);
fs.copyFileSync(path.join(repo, "examples", "pois.asc"), path.join(inputs, "pois.asc"));

// 1,000 points, one line in 25 bad in one of several ways.
{
  const lines = [];
  for (let i = 0; i < 1000; i++) {
    const lon = (-170 + ((i * 7.31) % 340)).toFixed(5), lat = (-80 + ((i * 3.17) % 160)).toFixed(5);
    switch (i % 25 === 7 ? (i / 25) % 4 | 0 : -1) {
      case 0: lines.push(`nothing here at all ${i}`); break;
      case 1: lines.push(`${lon}, 95.0, "beyond the pole ${i}"`); break;
      case 2: lines.push(`${lon}, ${lat}, "${"x".repeat(5000)}"`); break;
      case 3: lines.push(`abc, ${lat}, "no longitude"`); break;
      default: lines.push(`${lon}, ${lat}, "point ${i}", "second ${i}"`);
    }
  }
  fs.writeFileSync(path.join(inputs, "bad1000.asc"), lines.join("\r\n") + "\r\n");
}

// An LMQ file: points of both units, a deleted record, one point beyond the world.
{
  const records = [];
  const point = (type, x, y, name) => {
    const body = Buffer.alloc(9 + name.length);
    body.writeInt32LE(x, 0);
    body.writeInt32LE(y, 4);
    body.write(name, 8, "latin1");
    records.push(Buffer.from([type | ((body.length >> 8) << 4), body.length & 0xff]), body);
  };
  point(1, 48900, 523700, "AMSTERDAM CENTRAAL");
  point(11, 512345, 5209000, "HOTEL DE L'EUROPE");
  records.push(Buffer.from([0, 3, 0, 0, 0]));
  point(1, 1800000, 10000, "BEYOND");
  point(11, -12750, 5150722, "LONDON");
  fs.writeFileSync(path.join(inputs, "legacy.lmq"), Buffer.concat(records));
}
fs.copyFileSync(citiesAsc, path.join(inputs, "cities.asc"));
fs.writeFileSync(path.join(inputs, "empty.asc"), "; no point here\r\n");

// The native programs, run in a folder of their own as the console user
// would: `LmkBuild NAME` beside the input.
function runNative(program, argv, cwd) {
  const r = spawnSync(path.join(native, program), argv, { cwd, argv0: program, encoding: "latin1",
                                                           env: { ...process.env, LMK_THREADS: "1" },
                                                           maxBuffer: 1 << 28 });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

const expected = {};
function nativeBuild(name, options = []) {
  const dir = fs.mkdtempSync(path.join(work, "native-"));
  fs.copyFileSync(path.join(inputs, name), path.join(dir, name));
  // The page's command: one overlay named after the first input.
  // Standard output and standard error in order, as the page shows them.
  const base = name.replace(/\.[^.]*$/, "");
  const r = spawnSync("/bin/bash", ["-c", `exec -a LmkBuild "$0" "$@" 2>&1`, path.join(native, "LmkBuild"),
                                    "-o", `${base}.lmk`, ...options, "--", name],
                      { cwd: dir, encoding: "latin1", maxBuffer: 1 << 28 });
  // The benchmark's yardstick: the median of three runs, as for the page.
  const times = [];
  for (let run = 0; run < (bench ? 3 : 1); run++) {
    const started = performance.now();
    runNative("LmkBuild", ["-o", `${base}-timed.lmk`, ...options, "--", name], dir);
    times.push((performance.now() - started) / 1000);
  }
  const seconds = times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
  return { dir, messages: r.stdout, base, seconds,
           lmk: fs.readFileSync(path.join(dir, `${base}.lmk`)), bmp: fs.readFileSync(path.join(dir, `${base}.bmp`)) };
}

// --- The server -------------------------------------------------------------------

function serve(root) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png",
                  ".wasm": "application/wasm" };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// --- The page -----------------------------------------------------------------------

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--allow-file-access-from-files"],
  defaultViewport: { width: 1400, height: 900 },
  // The waits for a result run inside the page, for minutes at most.
  protocolTimeout: 900000,
});

async function openPage(url) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => log(`page error: ${e.message}`));
  page.on("console", (m) => { if (m.type() === "error") log(`console: ${m.text()}`); });
  page.downloads = async () => {
    const dir = fs.mkdtempSync(path.join(work, "downloads-"));
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir, eventsEnabled: true });
    return dir;
  };
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => /Ready|Failed/.test(document.getElementById("status").textContent), { timeout: 60000 });
  const alert = await page.$eval("#alert", (e) => (e.hidden ? "" : e.textContent));
  if (!check(alert === "", `${url}: the page did not start: ${alert}`)) throw new Error("no page");
  return { page, requests };
}

async function waitForFile(dir, name, timeout = 60000) {
  const file = path.join(dir, name);
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (fs.existsSync(file) && !fs.readdirSync(dir).some((f) => f.endsWith(".crdownload"))) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download ${name} in ${timeout / 1000} s`);
}

const tab = (page, name) => page.click(`#tab-${name}`);
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const alertText = (page) => page.$eval("#alert", (e) => (e.hidden ? "" : e.textContent));

// Picks the files and waits until the result or a failure shows; gives the
// seconds from the pick to the download buttons being ready.
async function pick(page, input, files, resultSelector, timeout = 600000) {
  // An input given the files it already holds would fire no change.
  await page.evaluate((r, i) => {
    document.querySelector(r).hidden = true;
    document.getElementById("alert").hidden = true;
    document.querySelector(i).value = "";
  }, resultSelector, input);
  const handle = await page.$(input);
  const started = performance.now();
  await handle.uploadFile(...files.map((f) => path.join(inputs, f)));
  await page.waitForFunction((r) => !document.querySelector(r).hidden || !document.getElementById("alert").hidden,
                             { timeout, polling: 20 }, resultSelector);
  return (performance.now() - started) / 1000;
}

async function makeCase(page, name, want) {
  await tab(page, "make");
  const seconds = await pick(page, "#make-files", [name], "#make-result");
  const alert = await alertText(page);
  if (!check(alert === "", `${name}: the page failed: ${alert}`)) return seconds;
  check((await text(page, "#make-messages")) === Buffer.from(want.messages, "latin1").toString("utf8"),
        `${name}: the messages differ from LmkBuild's:\n${await text(page, "#make-messages")}\n--- LmkBuild:\n${want.messages}`);
  const skipped = await page.$$eval("#make-skipped li", (items) => items.map((li) => li.textContent));
  const wantSkipped = want.messages.split("\n").filter((l) => /\b(line|row) \d+/.test(l) && !/^\s/.test(l));
  check(name !== "bad1000.asc" || wantSkipped.length === 40, `${name}: LmkBuild reports ${wantSkipped.length} lines, not 40`);
  check(JSON.stringify(skipped) === JSON.stringify(wantSkipped.length ? wantSkipped : ["none"]),
        `${name}: the skipped lines listed: ${JSON.stringify(skipped.slice(0, 5))}`);
  const dir = await page.downloads();
  await page.click("#download-lmk");
  await page.click("#download-bmp");
  const lmk = await waitForFile(dir, `${want.base}.lmk`), bmp = await waitForFile(dir, `${want.base}.bmp`);
  check(Buffer.compare(lmk, want.lmk) === 0, `${name}: the overlay differs from LmkBuild's (${lmk.length} bytes, ${want.lmk.length} expected)`);
  check(Buffer.compare(bmp, want.bmp) === 0, `${name}: the icon differs from LmkBuild's`);
  return seconds;
}

async function inspectCase(page, name, dir) {
  fs.copyFileSync(path.join(dir, name), path.join(inputs, name));
  await tab(page, "inspect");
  await pick(page, "#inspect-file", [name], "#inspect-result");
  const alert = await alertText(page);
  if (!check(alert === "", `inspect ${name}: the page failed: ${alert}`)) return;
  const summary = runNative("LmkInfo", [name], inputs);
  check((await text(page, "#inspect-summary")) === summary.stdout, `inspect ${name}: the summary differs from LmkInfo's`);
  const verdict = runNative("LmkInfo", ["--check", name], inputs);
  check(verdict.status === 0 && (await text(page, "#inspect-verdict")).startsWith("Sound"),
        `inspect ${name}: the verdict`);
  // The text export is LmkText's file, byte for byte.
  const downloads = await page.downloads();
  await page.click('[data-export="text"]');
  // LmkText as the page runs it: the overlay alone, the output named by it.
  const out = fs.mkdtempSync(path.join(work, "text-"));
  fs.copyFileSync(path.join(inputs, name), path.join(out, name));
  runNative("LmkText", ["--", name], out);
  const dumps = fs.readdirSync(out).filter((f) => f !== name);
  check(dumps.length === 1, `LmkText on ${name} wrote ${dumps}`);
  const files = await (async () => {
    const end = Date.now() + 60000;
    while (Date.now() < end) {
      const found = fs.readdirSync(downloads).filter((f) => !f.endsWith(".crdownload"));
      if (found.length && !fs.readdirSync(downloads).some((f) => f.endsWith(".crdownload"))) return found;
      await new Promise((r) => setTimeout(r, 50));
    }
    return [];
  })();
  if (check(files.length === 1 && files[0] === dumps[0], `inspect ${name}: the export's name: ${files}, LmkText's ${dumps}`)) {
    check(Buffer.compare(fs.readFileSync(path.join(downloads, files[0])), fs.readFileSync(path.join(out, dumps[0]))) === 0,
          `inspect ${name}: the POI text export differs from LmkText's`);
  }
}

// The options of the form reach LmkBuild: the overlay's code page and the
// CSV columns by name.
async function optionsCase(page) {
  const csv = "ort;breite;laenge\r\nZürich;47,37690;8,54170\r\nŁódź;51,75920;19,45600\r\n";
  fs.writeFileSync(path.join(inputs, "orte.csv"), csv);
  const want = nativeBuild("orte.csv", ["--overlay-encoding=CP1250", "--lon=laenge", "--lat=breite", "--name=ort"]);
  await tab(page, "make");
  await page.select("#opt-overlay-encoding", "CP1250");
  for (const [id, value] of [["lon", "laenge"], ["lat", "breite"], ["name", "ort"]]) await page.type(`#opt-${id}`, value);
  await makeCase(page, "orte.csv", want);
  await page.select("#opt-overlay-encoding", "");
  for (const id of ["lon", "lat", "name"]) await page.$eval(`#opt-${id}`, (e) => { e.value = ""; });
}

// A click on a point shows its strings; a box dragged on the map filters
// the table as the typed box does.
async function mapCase(page) {
  const at = (lon, lat) => page.evaluate((lon, lat) => window.lmkPage.pixelOf(lon, lat), lon, lat);
  // A typed box shows the old town whole, its points apart.
  for (const [side, value] of [["west", "5.09"], ["south", "52.08"], ["east", "5.13"], ["north", "52.10"]]) {
    await page.$eval(`#box-${side}`, (e, v) => { e.value = v; }, value);
  }
  await page.click("#box-apply");
  await page.waitForFunction(() => /points in the box|Failed/.test(document.getElementById("status").textContent));
  await page.evaluate(() => window.scrollTo(0, 0));
  const dom = await at(5.11032, 52.08897);
  await page.mouse.click(dom.x, dom.y);
  const popup = await page.waitForSelector(".point-popup", { timeout: 5000 }).then((e) => e.evaluate((x) => x.textContent), () => "");
  check(popup.startsWith("Dom Tower"), `a click on the Dom Tower shows ${JSON.stringify(popup)}`);
  await page.click("#box-draw");
  // The mouse goes by the viewport, the places by the document: one at the top.
  await page.evaluate(() => window.scrollTo(0, 0));
  const a = await at(5.105, 52.095), b = await at(5.115, 52.087);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2);
  await page.mouse.move(b.x, b.y);
  await page.mouse.up();
  await page.waitForFunction(() => /points in the box|Failed/.test(document.getElementById("status").textContent));
  const box = await page.evaluate(() => ["west", "south", "east", "north"].map((s) => document.getElementById(`box-${s}`).value));
  const want = runNative("LmkInfo", ["--points", box.join(","), "pois.lmk"], inputs).stdout.split("\n").filter((l) => l.trim()).length;
  const rows = await page.$$eval("#points-table tbody tr", (r) => r.length);
  check(rows === want && want > 1 && want < 19, `the drawn box ${box}: ${rows} rows, LmkInfo --points ${want}`);
  await page.click("#box-clear");
}

// A build that makes no overlay: its last line is the page's alert.
async function noOverlayCase(page) {
  await tab(page, "make");
  await pick(page, "#make-files", ["empty.asc"], "#make-result");
  const dir = fs.mkdtempSync(path.join(work, "native-"));
  fs.copyFileSync(path.join(inputs, "empty.asc"), path.join(dir, "empty.asc"));
  const want = runNative("LmkBuild", ["-o", "empty.lmk", "--", "empty.asc"], dir);
  const last = (want.stdout + want.stderr).trim().split("\n").pop();
  check(want.status === 1 && (await alertText(page)) === last, `empty.asc: the alert ${JSON.stringify(await alertText(page))}, LmkBuild's ${JSON.stringify(last)}`);
  check(await page.$eval("#download-lmk", (b) => b.disabled), "empty.asc: a download of no overlay");
}

// The typed box, through the worker's box query, leaves the points LmkInfo
// prints for it in the table; a search narrows them.
async function boxCase(page) {
  const box = [4, 51, 5.2, 52.2];
  const want = runNative("LmkInfo", ["--points", box.join(","), "pois.lmk"], inputs).stdout.split("\n").filter((l) => l.trim()).length;
  for (const [i, side] of ["west", "south", "east", "north"].entries()) {
    await page.$eval(`#box-${side}`, (e, v) => { e.value = v; }, String(box[i]));
  }
  await page.click("#box-apply");
  await page.waitForFunction(() => /points in the box|Failed/.test(document.getElementById("status").textContent));
  const rows = await page.$$eval("#points-table tbody tr", (r) => r.length);
  check(rows === want && want > 0, `pois.lmk box ${box}: ${rows} rows, LmkInfo --points ${want}`);
  await page.type("#filter-search", "station");
  const found = await page.$$eval("#points-table tbody tr", (r) => r.map((tr) => tr.cells[3].textContent));
  check(found.length > 0 && found.length < rows && found.every((n) => /station/i.test(n)), `search "station": ${found}`);
  await page.$eval("#filter-search", (e) => { e.value = ""; e.dispatchEvent(new Event("input")); });
  await page.click("#box-clear");
}

// The CSV and GeoJSON exports build back into the overlay that LmkText's
// dump builds into: the same points in the same order.
async function exportRoundTrip(page, name, dir) {
  const reference = fs.mkdtempSync(path.join(work, "reference-"));
  fs.copyFileSync(path.join(dir, name), path.join(reference, name));
  runNative("LmkText", [name, "dump.asc"], reference);
  runNative("LmkBuild", ["-o", "dump.lmk", "--", "dump.asc"], reference);
  for (const format of ["csv", "geojson"]) {
    const downloads = await page.downloads();
    await page.click(`[data-export="${format}"]`);
    const file = `${name.replace(/\.[^.]*$/, "")}.${format}`;
    const bytes = await waitForFile(downloads, file);
    const again = fs.mkdtempSync(path.join(work, "again-"));
    fs.writeFileSync(path.join(again, file), bytes);
    const r = runNative("LmkBuild", ["-o", "again.lmk", "--", file], again);
    const built = r.status === 0 ? fs.readFileSync(path.join(again, "again.lmk")) : Buffer.alloc(0);
    if (!check(Buffer.compare(built, fs.readFileSync(path.join(reference, "dump.lmk"))) === 0,
               `${name}: the ${format} export does not build back into the overlay:\n${r.stdout}${r.stderr}`)) {
      fs.copyFileSync(path.join(again, file), path.join(artifacts, file));
    }
  }
}

async function damagedCase(page, dir) {
  const bytes = fs.readFileSync(path.join(dir, "pois.lmk"));
  const damaged = Buffer.from(bytes);
  damaged.fill(0xff, 12, 40);
  fs.writeFileSync(path.join(inputs, "damaged.lmk"), damaged);
  await tab(page, "inspect");
  await pick(page, "#inspect-file", ["damaged.lmk"], "#inspect-result");
  const alert = await alertText(page);
  const shown = alert || (await text(page, "#inspect-check"));
  const want = runNative("LmkInfo", ["--check", "damaged.lmk"], inputs);
  check(want.status !== 0, "damaged.lmk: LmkInfo finds it sound");
  // The reason the native check gives is on the page, as a failure or as
  // the check's faults.
  const reason = (want.stdout + want.stderr).split("\n").find((l) => /damaged\.lmk: offset \d+/.test(l)) ?? "";
  const offset = /offset \d+/.exec(reason)?.[0];
  check(offset !== undefined && shown.includes(offset) && shown.includes("damaged.lmk"),
        `damaged.lmk: the page shows ${JSON.stringify(shown.slice(0, 300))}, LmkInfo ${JSON.stringify(reason)}`);
  if (!alert) {
    check((await text(page, "#inspect-verdict")).startsWith("The check found faults"), "damaged.lmk: the verdict");
  }
}

async function screenshots(page, view) {
  // Three cities and a place in the South Pacific with no city.
  const places = [[139.69, 35.69], [2.35, 48.86], [-99.13, 19.43], [-140, -40]];
  const clip = async (lon, lat) => {
    const p = await page.evaluate((lon, lat) => window.lmkPage.pixelOf(lon, lat), lon, lat);
    return page.screenshot({ clip: { x: p.x - 1, y: p.y - 1, width: 3, height: 3 } });
  };
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(artifacts, `${view}-cities.png`) });
  const shown = [];
  for (const [lon, lat] of places) shown.push(await clip(lon, lat));
  await page.click("#show-points");
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(artifacts, `${view}-cities-hidden.png`) });
  const hidden = [];
  for (const [lon, lat] of places) hidden.push(await clip(lon, lat));
  await page.click("#show-points");
  for (let i = 0; i < 3; i++) {
    check(Buffer.compare(shown[i], hidden[i]) !== 0, `${view}: no point drawn at ${places[i]}`);
  }
  check(Buffer.compare(shown[3], hidden[3]) === 0, `${view}: something drawn at 140 W, 40 S`);
}

const server = await serve(path.join(build, "web"));
const origin = `http://127.0.0.1:${server.address().port}`;

if (bench) {
  const { page } = await openPage(`${origin}/index.html`);
  for (const name of ["cities.asc", "points-1M.asc"]) {
    if (!fs.existsSync(path.join(inputs, name))) {
      if (name === "points-1M.asc") {
        const lines = [];
        let seed = 7;
        const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
        for (let i = 0; i < 1000000; i++) {
          lines.push(`${(next() * 359 - 179.5).toFixed(5)}, ${(next() * 179 - 89.5).toFixed(5)}, "point ${i}", "street ${i % 977}"\r\n`);
        }
        fs.writeFileSync(path.join(inputs, name), lines.join(""));
      }
    }
    const want = nativeBuild(name);
    const times = [];
    for (let run = 0; run < 3; run++) {
      await makeCase(page, name, want).then((s) => times.push(s));
      const t = await page.evaluate(() => window.lmkPage.timings);
      log(`${name}: ${times[run].toFixed(2)} s: reading ${(t.read / 1000).toFixed(2)} s, worker ${(t.worker / 1000).toFixed(2)} s, ` +
          `showing ${(t.show / 1000).toFixed(2)} s; the worker's stages began at ` +
          Object.entries(t.stages).map(([k, v]) => `${k} ${(v / 1000).toFixed(2)} s`).join(", "));
    }
    times.sort((a, b) => a - b);
    console.log(`bench: ${name}: page ${times[1].toFixed(2)} s (median of 3, pick to download ready), ` +
                `LmkBuild one thread ${want.seconds.toFixed(2)} s (median of 3), ratio ${(times[1] / want.seconds).toFixed(2)}`);
  }
} else {
  const cases = ["pois.asc", "bad1000.asc", "legacy.lmq", "cities.asc"];
  const want = Object.fromEntries(cases.map((c) => [c, nativeBuild(c)]));
  const { page, requests } = await openPage(`${origin}/index.html`);
  const all = async (round) => {
    for (const name of cases) {
      const seconds = await makeCase(page, name, want[name]);
      log(`${round}: made ${name} in ${seconds.toFixed(2)} s`);
    }
    await optionsCase(page);
    await noOverlayCase(page);
    await inspectCase(page, "pois.lmk", want["pois.asc"].dir);
    await boxCase(page);
    await exportRoundTrip(page, "pois.lmk", want["pois.asc"].dir);
    await mapCase(page);
    await inspectCase(page, "cities.lmk", want["cities.asc"].dir);
    await damagedCase(page, want["pois.asc"].dir);
    log(`${round}: an input without points; inspected pois.lmk (a box, a search), cities.lmk and a damaged overlay`);
  };
  await all("served");
  // The views on the cities.
  await inspectCase(page, "cities.lmk", want["cities.asc"].dir);
  await screenshots(page, "inspect");
  await tab(page, "make");
  await makeCase(page, "cities.asc", want["cities.asc"]);
  await screenshots(page, "make");
  const foreign = requests.filter((u) => !u.startsWith(`${origin}/`) && !u.startsWith("blob:") && !u.startsWith("data:"));
  check(foreign.length === 0, `requests to elsewhere: ${foreign.slice(0, 5).join(", ")}`);
  log(`${requests.length} requests, all to ${origin}`);
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
  await all("server stopped");
  await page.close();

  // A page whose module is damaged says so in one line, and stays.
  const broken = path.join(work, "broken");
  fs.cpSync(path.join(build, "web"), broken, { recursive: true, dereference: true });
  fs.writeFileSync(path.join(broken, "lmk.wasm"), Buffer.from("not a WebAssembly module"));
  const brokenServer = await serve(broken);
  {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${brokenServer.address().port}/index.html`);
    await page.waitForFunction(() => /Ready|Failed/.test(document.getElementById("status").textContent));
    const handle = await page.$("#make-files");
    await handle.uploadFile(path.join(inputs, "pois.asc"));
    await page.waitForFunction(() => !document.getElementById("alert").hidden, { timeout: 60000 }).catch(() => {});
    const alert = await alertText(page);
    check(alert !== "" && !alert.includes("\n") && !alert.includes("Aborted(") && /damaged/.test(alert),
          `a damaged module: the alert ${JSON.stringify(alert)}`);
    log(`a damaged module: "${alert}"`);
    await page.close();
  }
  brokenServer.close();

  // The single file from file://: the example's overlay.
  const single = await openPage(`file://${path.join(build, "web-single", "index.html")}`);
  await makeCase(single.page, "pois.asc", want["pois.asc"]);
  const fetched = single.requests.filter((u) => !u.startsWith("file://") && !u.startsWith("blob:") && !u.startsWith("data:"));
  check(fetched.length === 0, `the single file fetched ${fetched.join(", ")}`);
  log("the single file made the example's overlay from file://");
}

server.close();
await browser.close();
fs.rmSync(work, { recursive: true, force: true });
if (failures) {
  console.log(`web: ${failures} checks failed`);
  process.exit(1);
}
log("all checks passed");
