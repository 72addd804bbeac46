// The page: makes an overlay from lists of points and inspects overlays, by
// LmkBuild, LmkInfo and LmkText compiled to WebAssembly in a worker.
import { LmkWorker } from "./worker_client.js";
import { MapView } from "./map_view.js";
import { PointsTable } from "./points_table.js";

const $ = (id) => document.getElementById(id);
const alertBox = $("alert"), status = $("status"), progress = $("progress");

// Every failure ends here, as one line on the page.
function fail(error) {
  const reason = String(error?.message ?? error).split("\n")[0] || "something went wrong";
  alertBox.textContent = reason;
  alertBox.hidden = false;
  status.textContent = "Failed.";
  progress.hidden = true;
}
window.addEventListener("error", (e) => fail(e.error ?? e.message));
window.addEventListener("unhandledrejection", (e) => fail(e.reason));

function clearAlert() {
  alertBox.hidden = true;
  alertBox.textContent = "";
}

function busy(text) {
  clearAlert();
  status.textContent = text;
  progress.hidden = false;
  progress.removeAttribute("value");
}

// When each stage the worker reports began, for the benchmark.
let stageTimes = {};
function onProgress(fraction, stage) {
  if (typeof fraction === "number") progress.value = fraction;
  if (stage && !(stage in stageTimes)) stageTimes[stage] = performance.now();
}

function done(text) {
  status.textContent = text;
  progress.hidden = true;
}

function download(name, bytes, type = "application/octet-stream") {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function readFile(file) {
  return { name: file.name, bytes: await file.arrayBuffer() };
}

// --- The views ----------------------------------------------------------------

const views = { make: { tab: $("tab-make"), panel: $("view-make"), points: null },
                inspect: { tab: $("tab-inspect"), panel: $("view-inspect"), points: null } };
let current = "make";

const worker = new LmkWorker();
worker.onFailure = fail;
const mapView = new MapView($("map"));
const table = new PointsTable({ body: $("points-table").tBodies[0], info: $("table-info"), pageInfo: $("page-info"),
                                prev: $("page-prev"), next: $("page-next") });

function select(name) {
  current = name;
  for (const [key, view] of Object.entries(views)) {
    const on = key === name;
    view.tab.setAttribute("aria-selected", String(on));
    view.tab.tabIndex = on ? 0 : -1;
    view.panel.hidden = !on;
  }
  mapView.setPoints(views[name].points);
  mapView.showBox(name === "inspect" ? inspected?.box ?? null : null);
}
for (const [key, view] of Object.entries(views)) view.tab.addEventListener("click", () => select(key));
// Arrow keys move between the tabs, as screen readers expect of a tab list.
document.querySelector("[role=tablist]").addEventListener("keydown", (e) => {
  if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
  const next = current === "make" ? "inspect" : "make";
  select(next);
  views[next].tab.focus();
});

$("show-points").addEventListener("change", (e) => mapView.setVisible(e.target.checked));

function dropTarget(element, onFiles) {
  element.addEventListener("dragover", (e) => { e.preventDefault(); element.classList.add("over"); });
  element.addEventListener("dragleave", () => element.classList.remove("over"));
  element.addEventListener("drop", (e) => {
    e.preventDefault();
    element.classList.remove("over");
    if (e.dataTransfer.files.length) onFiles(Array.from(e.dataTransfer.files));
  });
}

// --- Make an overlay ------------------------------------------------------------

let made = null;

function buildArgs() {
  const args = [];
  const overlayEncoding = $("opt-overlay-encoding").value, encoding = $("opt-encoding").value;
  if (overlayEncoding) args.push(`--overlay-encoding=${overlayEncoding}`);
  if (encoding) args.push(`--encoding=${encoding}`);
  for (const column of ["lon", "lat", "name"]) {
    const value = $(`opt-${column}`).value.trim();
    if (value) args.push(`--${column}=${value}`);
  }
  return args;
}

// The lines in which the program reports an input line or row it left out.
function skippedLines(messages) {
  return messages.split("\n").filter((line) => /\b(line|row) \d+/.test(line) && !/^\s/.test(line));
}

async function make(files) {
  if (!files.length) return fail("Pick one or more files of points first.");
  busy(`Making an overlay of ${files.map((f) => f.name).join(", ")}…`);
  $("make-result").hidden = true;
  made = null;
  const started = performance.now();
  try {
    const inputs = await Promise.all(files.map(readFile));
    const read = performance.now();
    stageTimes = {};
    const iconFile = $("opt-icon").files[0];
    const icon = iconFile ? await readFile(iconFile) : null;
    const transfer = inputs.map((f) => f.bytes).concat(icon ? [icon.bytes] : []);
    const reply = await worker.call({ op: "build", files: inputs, options: { args: buildArgs(), icon } }, transfer, onProgress);
    made = reply;
    const built = performance.now();
    $("make-messages").textContent = reply.messages;
    const skipped = skippedLines(reply.messages);
    $("make-skipped").replaceChildren(...(skipped.length ? skipped : ["none"]).map((line) => {
      const li = document.createElement("li");
      li.textContent = line;
      return li;
    }));
    $("download-lmk").disabled = !reply.overlay;
    $("download-bmp").disabled = !reply.icon;
    $("download-lmk").textContent = reply.overlay ? `Download ${reply.overlay.name}` : "No overlay made";
    $("download-bmp").textContent = reply.icon ? `Download ${reply.icon.name}` : "No icon made";
    $("make-result").hidden = false;
    views.make.points = reply.points ?? null;
    if (current === "make") mapView.setPoints(views.make.points);
    // Where the time went, for the benchmark: reading the files, the
    // worker's run, and the page's drawing of the result.
    window.lmkPage.timings = { read: read - started, worker: built - read, show: performance.now() - built,
                               stages: Object.fromEntries(Object.entries(stageTimes).map(([k, t]) => [k, t - read])) };
    if (reply.overlay) {
      done(`Made ${reply.overlay.name} with ${(reply.points?.count ?? 0).toLocaleString("en")} points.`);
    } else {
      // The program said why in its messages; its last line is the reason.
      const last = reply.messages.trim().split("\n").filter((l) => l.trim()).pop();
      fail(last || `the program ended with status ${reply.status}`);
    }
  } catch (error) {
    fail(error);
  }
}

$("make-form").addEventListener("submit", (e) => {
  e.preventDefault();
  make(Array.from($("make-files").files));
});
$("make-files").addEventListener("change", (e) => { if (e.target.files.length) make(Array.from(e.target.files)); });
dropTarget($("make-drop"), make);
$("download-lmk").addEventListener("click", () => made?.overlay && download(made.overlay.name, made.overlay.bytes));
$("download-bmp").addEventListener("click", () => made?.icon && download(made.icon.name, made.icon.bytes, "image/bmp"));

// --- Inspect an overlay -----------------------------------------------------------

let inspected = null;  // {file, points, box}

// The worker takes its own copy of the file for each request.
function fileCopy() {
  return { name: inspected.file.name, bytes: inspected.file.bytes.slice(0) };
}

async function inspect(file) {
  busy(`Reading ${file.name}…`);
  $("inspect-result").hidden = true;
  inspected = null;
  views.inspect.points = null;
  if (current === "inspect") mapView.setPoints(null);
  try {
    const input = await readFile(file);
    inspected = { file: input, points: null, box: null };
    const reply = await worker.call({ op: "inspect", file: fileCopy() }, [], onProgress);
    inspected.points = reply.points;
    $("inspect-summary").textContent = reply.summary;
    const sound = reply.check.status === 0;
    $("inspect-verdict").textContent = sound ? "Sound: the check found no fault." : "The check found faults:";
    $("inspect-verdict").className = sound ? "verdict sound" : "verdict faulty";
    $("inspect-check").textContent = reply.check.text;
    $("inspect-result").hidden = false;
    table.setPoints(reply.points);
    views.inspect.points = reply.points;
    if (current === "inspect") { mapView.setPoints(reply.points); mapView.showBox(null); }
    done(`${file.name}: ${reply.points.count.toLocaleString("en")} points, ${sound ? "sound" : "with faults"}.`);
  } catch (error) {
    const reason = String(error.message ?? error);
    fail(reason.startsWith(file.name) ? reason : `${file.name}: ${reason}`);
  }
}

$("inspect-file").addEventListener("change", (e) => { if (e.target.files.length) inspect(e.target.files[0]); });
dropTarget($("inspect-drop"), (files) => inspect(files[0]));

$("filter-search").addEventListener("input", (e) => table.setSearch(e.target.value));

function parseBox() {
  const values = ["west", "south", "east", "north"].map((side) => {
    const text = $(`box-${side}`).value.trim().replace(",", ".");
    const value = Number(text);
    if (text === "" || !Number.isFinite(value)) throw new Error(`The box's ${side} edge is not a number: "${text}"`);
    return value;
  });
  const [west, south, east, north] = values;
  if (west < -180 || east > 180 || south < -90 || north > 90) throw new Error("The box must lie within -180..180, -90..90.");
  if (west > east || south > north) throw new Error("The box's west edge must not lie east of its east edge, nor its south north of its north.");
  return values;
}

async function applyBox(box, zoom) {
  if (!inspected?.points) return fail("Open an overlay first.");
  busy("Querying the box…");
  try {
    const reply = await worker.call({ op: "box", file: fileCopy(), box });
    inspected.box = box;
    mapView.showBox(box, zoom);
    table.setBox(reply.indices);
    done(`${reply.indices.length.toLocaleString("en")} points in the box.`);
  } catch (error) {
    fail(error);
  }
}

$("filter-form").addEventListener("submit", (e) => {
  e.preventDefault();
  // A typed box is shown whole; a drawn one is already in view.
  try { applyBox(parseBox(), true); } catch (error) { fail(error); }
});
$("box-draw").addEventListener("click", (e) => {
  if (!inspected?.points) return fail("Open an overlay first.");
  e.target.setAttribute("aria-pressed", "true");
  status.textContent = "Drag a box on the map.";
  mapView.drawBox((box) => {
    e.target.setAttribute("aria-pressed", "false");
    const clamp = (v, limit) => Math.max(-limit, Math.min(limit, v));
    const edges = [clamp(box[0], 180), clamp(box[1], 90), clamp(box[2], 180), clamp(box[3], 90)];
    ["west", "south", "east", "north"].forEach((side, i) => { $(`box-${side}`).value = edges[i].toFixed(5); });
    applyBox(edges);
  });
});
$("box-clear").addEventListener("click", () => {
  if (!inspected) return;
  inspected.box = null;
  mapView.showBox(null);
  for (const side of ["west", "south", "east", "north"]) $(`box-${side}`).value = "";
  table.setBox(null);
  clearAlert();
});

for (const button of document.querySelectorAll("[data-export]")) {
  button.addEventListener("click", async () => {
    if (!inspected) return;
    const format = button.dataset.export;
    busy(`Exporting ${inspected.file.name}…`);
    try {
      const reply = await worker.call({ op: "export", file: fileCopy(), format }, [], onProgress);
      const type = { csv: "text/csv", geojson: "application/geo+json" }[format] ?? "text/plain";
      download(reply.output.name, reply.output.bytes, type);
      done(`Exported ${reply.output.name}.`);
    } catch (error) {
      fail(error);
    }
  });
}

// --- Start ----------------------------------------------------------------------

worker.ready.then(() => done("Ready."), fail);
// For checks of what is drawn: the screen pixel of a place on the map.
window.lmkPage = { pixelOf: (lon, lat) => mapView.pixelOf(lon, lat) };
