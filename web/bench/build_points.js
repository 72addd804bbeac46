// Times one LmkBuild run through the web module under node (the worker's
// handler, as the page uses it) against the native LmkBuild on one core.
//   node web/bench/build_points.js WEB_BUILD NATIVE_LMKBUILD POINTS.asc
// POINTS.asc: for instance bench/gen_points uniform 1000000 points.asc -
"use strict";
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [webBuild, lmkBuild, input] = process.argv.slice(2);
const { createHandler } = require(path.join(webBuild, "web/lmk_worker.js"));
const handle = createHandler(require(path.join(webBuild, "web/lmk.js")), {
  wasmBinary: fs.readFileSync(path.join(webBuild, "web/lmk.wasm")),
});
const bytes = fs.readFileSync(input);
const name = path.basename(input);

(async () => {
  // A first call loads and compiles the module; it is timed apart.
  let t = process.hrtime.bigint();
  await handle({ id: 0, op: "box", file: { name: "none.lmk", bytes: new Uint8Array(0) }, box: [0, 0, 0, 0] });
  const load = Number(process.hrtime.bigint() - t) / 1e6;
  const web = [];
  for (let i = 0; i < 3; ++i) {
    t = process.hrtime.bigint();
    const [reply] = await handle({ id: 1, op: "build", files: [{ name, bytes }], options: {} });
    web.push(Number(process.hrtime.bigint() - t) / 1e6);
    if (!reply.ok || reply.status !== 0) throw new Error(reply.error || reply.messages);
    if (i === 0) console.log(`web: ${reply.points.count} points, overlay ${reply.overlay.bytes.length} bytes`);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lmk-web-bench."));
  fs.copyFileSync(input, path.join(dir, name));
  const nativeTimes = [];
  for (let i = 0; i < 3; ++i) {
    for (const f of fs.readdirSync(dir)) if (f !== name) fs.unlinkSync(path.join(dir, f));
    t = process.hrtime.bigint();
    const r = childProcess.spawnSync("taskset", ["-c", "0", lmkBuild, "-o", "out.lmk", "--", name], { cwd: dir });
    nativeTimes.push(Number(process.hrtime.bigint() - t) / 1e6);
    if (r.status !== 0) throw new Error(String(r.stdout));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  const best = (a) => Math.min(...a).toFixed(0);
  console.log(`module load ${load.toFixed(0)} ms`);
  console.log(`web module (node ${process.version}): best ${best(web)} ms of ${web.map((v) => v.toFixed(0)).join(", ")}`);
  console.log(`native LmkBuild, one core: best ${best(nativeTimes)} ms of ${nativeTimes.map((v) => v.toFixed(0)).join(", ")}`);
})();
