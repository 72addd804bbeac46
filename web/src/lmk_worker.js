// The worker between the page and the WebAssembly module: it runs LmkBuild,
// LmkText and LmkInfo as the console programs run, on files the page hands
// over, and answers each message with one reply (see the message forms in
// handleMessage). Every call works in a fresh folder of the module's
// in-memory file system, which it removes afterwards.
//
// In a browser it is started as new Worker("lmk_worker.js") and loads the
// module from self.LMK_MODULE_URL or "lmk.js" beside it, unless the module's
// code came first in the same script. Under node it is a
// CommonJS module: require("lmk_worker.js").createHandler(factory, options)
// gives the same handler for tests.
"use strict";

const kNoMemory = "The input is too large for this browser's memory (at most 2 GB): use LmkBuild.";
const kPrograms = { LmkBuild: 0, LmkText: 1, LmkInfo: 2 };

// CP1252's characters for 0x80..0x9F; its five undefined bytes are the
// control characters of the same value, as the library reads them.
const kCp1252High = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

// Bytes the programs printed, as text by the readers' rule: valid UTF-8 as
// UTF-8, anything else as CP1252 (every byte a character, none lost).
function decodeOutput(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch (e) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) {
      const part = Array.from(bytes.subarray(i, i + 8192), (b) => (b >= 0x80 && b < 0xa0 ? kCp1252High[b - 0x80] : b));
      text += String.fromCharCode.apply(null, part);
    }
    return text;
  }
}

// The last component of a name the page gives, so that every file stays in
// the call's folder.
function baseName(name) {
  const base = String(name).split(/[\\/]/).pop();
  if (base === "" || base === "." || base === "..") throw new UserError("unusable file name: " + JSON.stringify(name));
  return base;
}

function withoutExtension(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

// A failure the reply reports as it is, in one line.
class UserError extends Error {}

// Why the module could not start, in one line of the user's terms: what
// Emscripten reports ("Aborted(CompileError: WebAssembly.instantiate(): ...)",
// "both async and sync fetching of the wasm failed") says nothing to them.
function loadFailure(e) {
  const text = String((e && e.message) || e);
  const compile = typeof WebAssembly !== "undefined" && (e instanceof WebAssembly.CompileError || e instanceof WebAssembly.LinkError);
  if (compile || /CompileError|LinkError|magic|expected|invalid|section|wasm validation/i.test(text)) {
    return "the WebAssembly module could not be loaded: lmk.wasm is damaged or not WebAssembly";
  }
  if (/fetch|NetworkError|404|not found|could not load/i.test(text)) {
    return "the WebAssembly module could not be loaded: lmk.wasm could not be fetched";
  }
  if (e instanceof RangeError || /memory|OOM/i.test(text)) {
    return "the WebAssembly module could not be loaded: not enough memory for it";
  }
  return "the WebAssembly module could not be loaded: " + plainReason(text);
}

// The first line of a runtime's message without Emscripten's "Aborted(...)".
function plainReason(text) {
  let line = String(text).split("\n")[0].trim();
  for (let m; (m = /^(?:RuntimeError: )?Aborted\((.*)\)\.?(?:\s*Build with .*)?$/.exec(line)); ) line = m[1].trim();
  line = line.replace(/Aborted\(|\)?\s*Build with -s ASSERTIONS=1 for more info\.?/g, "").trim();
  return line || "the program stopped";
}

function isMemoryFailure(e) {
  const text = String((e && e.message) || e);
  return (
    e instanceof RangeError ||
    /Aborted|OOM|out of memory|Cannot enlarge memory|Array buffer allocation failed/i.test(text) ||
    (typeof WebAssembly !== "undefined" && e instanceof WebAssembly.RuntimeError)
  );
}

// `factory` is the module's createLmkModule; `moduleOptions` go to it
// (wasmBinary, locateFile). Returns handle(message, post) -> Promise of
// [reply, transfer list].
function createHandler(factory, moduleOptions) {
  let instance = null; // a promise of the module
  let calls = 0;

  function module() {
    if (!instance) {
      // The programs' output is captured into files; what else the runtime
      // says is no reply's business.
      const options = Object.assign({ print: () => {}, printErr: () => {} }, moduleOptions || {});
      instance = factory(options);
    }
    return instance;
  }

  function cString(M, text) {
    const size = M.lengthBytesUTF8(text) + 1;
    const p = M._malloc(size);
    if (!p) throw new RangeError("no memory");
    M.stringToUTF8(text, p, size);
    return p;
  }

  // Runs a program with `args` in the current folder; returns its status
  // and everything it printed, as bytes.
  function run(M, program, args, outputPath) {
    const sizes = args.map((a) => M.lengthBytesUTF8(a) + 1);
    const total = sizes.reduce((a, b) => a + b, 0);
    const packed = M._malloc(Math.max(total, 1));
    const output = cString(M, outputPath);
    if (!packed) throw new RangeError("no memory");
    try {
      let at = packed;
      args.forEach((a, i) => {
        M.stringToUTF8(a, at, sizes[i]);
        at += sizes[i];
      });
      const status = M._lmk_web_run(kPrograms[program], packed, args.length, output);
      if (status === -1000) throw new UserError("could not capture the output of " + program);
      const bytes = M.FS.readFile(outputPath);
      M.FS.unlink(outputPath);
      return { status, bytes };
    } finally {
      M._free(packed);
      M._free(output);
    }
  }

  function exists(M, path) {
    try {
      M.FS.stat(path);
      return true;
    } catch (e) {
      return false;
    }
  }

  function removeTree(M, path) {
    if (!exists(M, path)) return;
    if (M.FS.isDir(M.FS.stat(path).mode)) {
      for (const entry of M.FS.readdir(path)) {
        if (entry !== "." && entry !== "..") removeTree(M, path + "/" + entry);
      }
      M.FS.rmdir(path);
    } else {
      M.FS.unlink(path);
    }
  }

  // The point table of the overlay at `path`, in its reading order.
  function points(M, path, encoding) {
    const p = cString(M, path);
    const e = cString(M, encoding || "");
    let count;
    try {
      count = M._lmk_web_points(p, e);
    } finally {
      M._free(p);
      M._free(e);
    }
    if (count === -2) throw new RangeError("no memory for the point table");
    if (count < 0) throw new UserError(M.UTF8ToString(M._lmk_web_error()));
    const lon = new Float64Array(count);
    const lat = new Float64Array(count);
    if (count > 0) {
      lon.set(M.HEAPF64.subarray(M._lmk_web_points_lon() / 8, M._lmk_web_points_lon() / 8 + count));
      lat.set(M.HEAPF64.subarray(M._lmk_web_points_lat() / 8, M._lmk_web_points_lat() / 8 + count));
    }
    // The strings stay UTF-8 bytes, each ended by a zero byte, with where
    // each starts (three a point, then the end): the page decodes only what
    // it shows, so no string per point is made here or there.
    const at = M._lmk_web_points_strings();
    const size = M._lmk_web_points_strings_size();
    const strings = M.HEAPU8.slice(at, at + size);
    const first = M._lmk_web_points_offsets() / 4;
    const offsets = M.HEAPU32.slice(first, first + 3 * count + 1);
    M._lmk_web_points_clear();
    return { count, lon, lat, strings, offsets };
  }

  function box(M, path, b) {
    if (!Array.isArray(b) || b.length !== 4 || !b.every((v) => typeof v === "number" && !Number.isNaN(v))) {
      throw new UserError("the box needs four numbers: west, south, east, north");
    }
    const p = cString(M, path);
    let count;
    try {
      count = M._lmk_web_box(p, b[0], b[1], b[2], b[3]);
    } finally {
      M._free(p);
    }
    if (count < 0) throw new UserError(M.UTF8ToString(M._lmk_web_error()));
    const at = M._lmk_web_box_indices() / 4;
    return count > 0 ? new Uint32Array(M.HEAPU32.subarray(at, at + count)) : new Uint32Array(0);
  }

  function exportPoints(M, path, format, encoding, outputPath) {
    const p = cString(M, path), e = cString(M, encoding || ""), o = cString(M, outputPath);
    let count;
    try {
      count = M._lmk_web_export(p, format === "csv" ? 0 : 1, e, o);
    } finally {
      M._free(p);
      M._free(e);
      M._free(o);
    }
    if (count < 0) throw new UserError(M.UTF8ToString(M._lmk_web_export_error()));
  }

  function writeFile(M, folder, file) {
    if (!file || !file.bytes) throw new UserError("a file without bytes");
    const name = baseName(file.name);
    // The file system keeps the bytes it is given instead of copying them:
    // they came with the message (transferred, or copied here when they
    // were a view), and no program writes into its inputs.
    M.FS.writeFile(folder + "/" + name, new Uint8Array(file.bytes), { canOwn: true });
    return name;
  }

  function pointsTransfer(table) {
    return [table.lon.buffer, table.lat.buffer, table.strings.buffer, table.offsets.buffer];
  }

  const ops = {
    build(M, folder, message, post) {
      const files = message.files || [];
      if (files.length === 0) throw new UserError("no input files");
      const names = files.map((f) => writeFile(M, folder, f));
      const options = message.options || {};
      const args = ["-o", withoutExtension(names[0]) + ".lmk"].concat((options.args || []).map(String));
      let iconName = null;
      if (options.icon) {
        iconName = writeFile(M, folder, options.icon);
        args.push("--icon=" + iconName);
      }
      // After "--" every argument is a file name, also one that starts with "-".
      args.push("--");
      args.push(...names);
      post({ id: message.id, progress: 0, stage: "building" });
      const { status, bytes } = run(M, "LmkBuild", args, folder + ".out");
      const overlayName = withoutExtension(names[0]) + ".lmk";
      const iconOut = withoutExtension(names[0]) + ".bmp";
      const reply = { id: message.id, ok: true, status, messages: decodeOutput(bytes), messageBytes: bytes };
      const transfer = [bytes.buffer];
      reply.overlay = null;
      reply.icon = null;
      reply.points = null;
      if (status === 0 && exists(M, folder + "/" + overlayName) && !names.includes(overlayName)) {
        post({ id: message.id, progress: 0.9, stage: "reading" });
        const overlay = M.FS.readFile(folder + "/" + overlayName);
        reply.overlay = { name: overlayName, bytes: overlay };
        transfer.push(overlay.buffer);
        reply.points = points(M, folder + "/" + overlayName, "");
        transfer.push(...pointsTransfer(reply.points));
        if (exists(M, folder + "/" + iconOut) && !names.includes(iconOut) && iconOut !== iconName) {
          const icon = M.FS.readFile(folder + "/" + iconOut);
          reply.icon = { name: iconOut, bytes: icon };
          transfer.push(icon.buffer);
        }
      }
      return [reply, transfer];
    },

    inspect(M, folder, message) {
      const name = writeFile(M, folder, message.file);
      const encoding = message.encoding ? ["--overlay-encoding=" + message.encoding] : [];
      const summary = run(M, "LmkInfo", encoding.concat(["--", name]), folder + ".out");
      const check = run(M, "LmkInfo", ["--check", "--", name], folder + ".out");
      const table = points(M, folder + "/" + name, message.encoding || "");
      const reply = {
        id: message.id,
        ok: true,
        status: summary.status,
        summary: decodeOutput(summary.bytes),
        check: { status: check.status, text: decodeOutput(check.bytes) },
        points: table,
        codepage: message.encoding || "AUTO",
      };
      return [reply, pointsTransfer(table)];
    },

    export(M, folder, message) {
      const name = writeFile(M, folder, message.file);
      const format = message.format || "text";
      const stem = withoutExtension(name);
      let output, messages = "";
      if (format === "text" || format === "text-utf8") {
        const before = new Set(M.FS.readdir(folder));
        const args = format === "text-utf8" ? ["--encoding=UTF-8"] : [];
        if (message.encoding) args.push("--overlay-encoding=" + message.encoding);
        const { status, bytes } = run(M, "LmkText", args.concat(["--", name]), folder + ".out");
        messages = decodeOutput(bytes);
        const made = M.FS.readdir(folder).filter((f) => !before.has(f));
        if (made.length !== 1) {
          const last = messages.trim().split("\n").pop() || "LmkText wrote no text (status " + status + ")";
          throw new UserError(last.trim());
        }
        output = { name: made[0], bytes: M.FS.readFile(folder + "/" + made[0]) };
      } else if (format === "csv" || format === "geojson") {
        const outName = stem + (format === "csv" ? ".csv" : ".geojson");
        exportPoints(M, folder + "/" + name, format, message.encoding || "", folder + "/" + outName);
        output = { name: outName, bytes: M.FS.readFile(folder + "/" + outName) };
      } else {
        throw new UserError("unknown export format " + JSON.stringify(format));
      }
      return [{ id: message.id, ok: true, output, messages }, [output.bytes.buffer]];
    },

    box(M, folder, message) {
      const name = writeFile(M, folder, message.file);
      const indices = box(M, folder + "/" + name, message.box);
      return [{ id: message.id, ok: true, indices }, [indices.buffer]];
    },
  };

  async function handle(message, post) {
    post = post || (() => {});
    const id = message && message.id;
    const op = message && ops[message.op];
    if (!op) return [{ id, ok: false, error: "unknown operation " + JSON.stringify(message && message.op) }, []];
    let M;
    try {
      M = await module();
    } catch (e) {
      instance = null;
      return [{ id, ok: false, error: loadFailure(e) }, []];
    }
    const folder = "/call" + ++calls;
    let spent = false;
    try {
      M.FS.mkdir(folder);
      M.FS.chdir(folder);
      const result = op(M, folder, message, post);
      // A module's memory never shrinks, and after a shortage what is left
      // of it may be too cut up for the next call: a new module takes over.
      spent = /not enough memory/.test(result[0].messages || "");
      return result;
    } catch (e) {
      if (e instanceof UserError) return [{ id, ok: false, error: e.message }, []];
      if (isMemoryFailure(e)) {
        // An aborted module cannot run again: the next call makes a new one.
        instance = null;
        return [{ id, ok: false, error: kNoMemory }, []];
      }
      return [{ id, ok: false, error: plainReason((e && e.message) || e) }, []];
    } finally {
      if (instance) {
        try {
          M.FS.chdir("/");
          removeTree(M, folder);
          if (exists(M, folder + ".out")) M.FS.unlink(folder + ".out");
        } catch (e) {
          instance = null; // a module that cannot even tidy up is not reused
        }
      }
      if (spent) instance = null;
    }
  }

  return handle;
}

if (typeof module === "object" && module.exports) {
  module.exports = { createHandler, decodeOutput, kNoMemory, loadFailure, plainReason };
} else if (typeof importScripts === "function") {
  // A one-file page may put the module's code ahead of this one.
  if (typeof self.createLmkModule !== "function") importScripts(self.LMK_MODULE_URL || "lmk.js");
  const options = self.LMK_WASM_URL ? { locateFile: (path) => (path.endsWith(".wasm") ? self.LMK_WASM_URL : path) } : {};
  const handle = createHandler(self.createLmkModule, options);
  // One call at a time, in the order they came.
  let queue = Promise.resolve();
  self.onmessage = (event) => {
    const message = event.data;
    queue = queue.then(async () => {
      let reply, transfer;
      try {
        [reply, transfer] = await handle(message, (progress) => self.postMessage(progress));
      } catch (e) {
        [reply, transfer] = [{ id: message && message.id, ok: false, error: plainReason((e && e.message) || e) }, []];
      }
      self.postMessage(reply, transfer);
    });
  };
}
