// Bundles the page: node bundle.mjs --out BUILD [--module DIR]
//   BUILD  writes BUILD/web/ (the page, Leaflet's CSS and images, beside
//          the module and the worker) and BUILD/web-single/index.html (all
//          of it in one file: scripts and styles inline, images as data
//          URLs, the worker and the module as text that the page turns
//          into Blob URLs).
//   DIR    the module build's folder, BUILD/web by default: lmk.js and
//          lmk.wasm, and lmk_worker.js (else src/'s is taken). The one-file
//          page takes BUILD/web-single/lmk_single.js, the module with its
//          wasm inside, where it is; else lmk.wasm in base64.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) {
    if (fallback) return fallback;
    console.error(`usage: node bundle.mjs --out BUILD [--module DIR] (missing ${name})`);
    process.exit(2);
  }
  return path.resolve(args[i + 1]);
};
const out = option("--out");
const web = path.join(out, "web"), single = path.join(out, "web-single");
const moduleDir = option("--module", web);
const leaflet = path.join(here, "node_modules", "leaflet", "dist");
const need = (file) => {
  if (!fs.existsSync(file)) {
    console.error(`bundle: ${file} is missing`);
    process.exit(1);
  }
  return file;
};

fs.mkdirSync(path.join(web, "images"), { recursive: true });
fs.mkdirSync(single, { recursive: true });

const result = await esbuild.build({
  entryPoints: [path.join(here, "src", "main.js")],
  bundle: true,
  format: "iife",
  target: "es2020",
  minify: true,
  legalComments: "eof",
  loader: { ".json": "json" },
  write: false,
  logLevel: "warning",
});
const mainJs = result.outputFiles[0].text;
fs.writeFileSync(path.join(web, "main.js"), mainJs);

const html = fs.readFileSync(path.join(here, "src", "index.html"), "utf8");
const style = fs.readFileSync(path.join(here, "src", "style.css"), "utf8");
const leafletCss = fs.readFileSync(need(path.join(leaflet, "leaflet.css")), "utf8");
fs.writeFileSync(path.join(web, "index.html"), html);
fs.writeFileSync(path.join(web, "style.css"), style);
fs.writeFileSync(path.join(web, "leaflet.css"), leafletCss);
for (const image of fs.readdirSync(path.join(leaflet, "images"))) {
  fs.copyFileSync(path.join(leaflet, "images", image), path.join(web, "images", image));
}

const workerSource = fs.existsSync(path.join(moduleDir, "lmk_worker.js"))
  ? path.join(moduleDir, "lmk_worker.js") : need(path.join(here, "src", "lmk_worker.js"));
const copy = (from, to) => { if (path.resolve(from) !== path.resolve(to)) fs.copyFileSync(from, to); };
copy(workerSource, path.join(web, "lmk_worker.js"));
copy(need(path.join(moduleDir, "lmk.js")), path.join(web, "lmk.js"));
const wasmFile = path.join(moduleDir, "lmk.wasm");
if (fs.existsSync(wasmFile)) copy(wasmFile, path.join(web, "lmk.wasm"));
const singleModule = path.join(single, "lmk_single.js");

// The single file. Text inside <script> must not close it early.
const scriptText = (s) => s.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
const inlineImages = (css) => css.replace(/url\((['"]?)images\/([^'")]+)\1\)/g, (_, q, name) => {
  const data = fs.readFileSync(path.join(leaflet, "images", name)).toString("base64");
  return `url(data:image/png;base64,${data})`;
});
const inline = fs.existsSync(singleModule)
  ? { worker: fs.readFileSync(workerSource, "utf8"), module: fs.readFileSync(singleModule, "utf8"), wasm: null }
  : { worker: fs.readFileSync(workerSource, "utf8"), module: fs.readFileSync(path.join(web, "lmk.js"), "utf8"),
      wasm: fs.existsSync(wasmFile) ? fs.readFileSync(wasmFile).toString("base64") : null };
const singleHtml = html
  .replace('<link rel="stylesheet" href="leaflet.css">', () => `<style>${inlineImages(leafletCss)}</style>`)
  .replace('<link rel="stylesheet" href="style.css">', () => `<style>${style}</style>`)
  .replace('<script src="main.js"></script>',
           () => `<script>window.LMK_INLINE = ${scriptText(JSON.stringify(inline))};</script>\n` +
                 `<script>${scriptText(mainJs)}</script>`);
if (singleHtml.includes('src="main.js"') || singleHtml.includes('href="style.css"')) {
  console.error("bundle: index.html does not have the links the single file replaces");
  process.exit(1);
}
fs.writeFileSync(path.join(single, "index.html"), singleHtml);
const size = (f) => `${(fs.statSync(f).size / 1024).toFixed(0)} KB`;
console.log(`bundle: ${web} (main.js ${size(path.join(web, "main.js"))}), ` +
            `${path.join(single, "index.html")} (${size(path.join(single, "index.html"))})`);
