// The program's worker, started from Blob URLs of sources held in memory:
// once loaded, the page needs nothing more from its folder (a server that
// stops, or a worker that must start again after running out of memory,
// changes nothing), and the single-file build works the same way from
// file://, where a worker cannot be started from a file.

// The sources: inline in the single-file build (window.LMK_INLINE), else
// fetched from the page's own folder once at load.
async function loadSources() {
  const inline = globalThis.LMK_INLINE;
  if (inline) {
    return { worker: inline.worker, module: inline.module, wasm: inline.wasm ? decodeBase64(inline.wasm) : null };
  }
  const text = async (name) => {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`could not load ${name} (${response.status})`);
    return response.text();
  };
  const [worker, module, wasm] = await Promise.all([
    text("lmk_worker.js"),
    text("lmk.js"),
    // A module built with its wasm embedded has no lmk.wasm beside it.
    fetch("lmk.wasm").then((r) => (r.ok ? r.arrayBuffer() : null), () => null),
  ]);
  return { worker, module, wasm };
}

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

function blobUrl(parts, type) {
  return URL.createObjectURL(new Blob(parts, { type }));
}

// The module text, its wasm handed over from a Blob URL instead of a file
// beside a script that has no folder.
function moduleUrl(sources) {
  if (!sources.wasm) return blobUrl([sources.module], "text/javascript");
  const wasmUrl = blobUrl([sources.wasm], "application/wasm");
  const wrap =
    "\n;createLmkModule = ((factory) => (options = {}) => factory(Object.assign({" +
    `locateFile: (path, prefix) => (path.endsWith(".wasm") ? ${JSON.stringify(wasmUrl)} : prefix + path)` +
    "}, options)))(createLmkModule);\n";
  return blobUrl([sources.module, wrap], "text/javascript");
}

export class LmkWorker {
  constructor() {
    this.nextId = 1;
    this.pending = new Map();
    this.ready = loadSources().then((sources) => {
      this.workerUrl = blobUrl(
        [`self.LMK_MODULE_URL = ${JSON.stringify(moduleUrl(sources))};\n`, sources.worker],
        "text/javascript",
      );
      this.start();
    });
  }

  start() {
    this.worker = new Worker(this.workerUrl);
    let answered = false;
    this.worker.onmessage = (event) => { answered = true; this.receive(event.data); };
    // A worker that dies (a script error, memory) fails what it had and is
    // started again for the next request; one that never answered would
    // only die again, and the page says so once.
    this.worker.onerror = (event) => {
      event.preventDefault();
      const reason = event.message ? `the program stopped: ${event.message}` : "the program stopped";
      this.failAll(reason);
      this.worker.terminate();
      if (answered) this.start();
      else this.onFailure?.(new Error(`The program could not start (${reason}).`));
    };
  }

  failAll(reason) {
    for (const { reject } of this.pending.values()) reject(new Error(reason));
    this.pending.clear();
  }

  receive(message) {
    const request = this.pending.get(message.id);
    if (!request) return;
    if ("progress" in message && !("ok" in message)) {
      request.onProgress?.(message.progress, message.stage);
      return;
    }
    this.pending.delete(message.id);
    if (message.ok) request.resolve(message);
    else request.reject(new Error(message.error || "the program failed"));
  }

  // Sends one request; the ArrayBuffers in `transfer` move to the worker.
  async call(request, transfer = [], onProgress = null) {
    await this.ready;
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      this.worker.postMessage({ id, ...request }, transfer);
    });
  }
}
