// Bundles the web page into one static folder:
//
//   node web/build.mjs ENGINE_DIR OUT_DIR
//
// ENGINE_DIR holds dbms-engine.js and dbms-engine.wasm (web/CMakeLists.txt);
// OUT_DIR receives index.html, app.js (the page), dbms.js (the API the page
// is built on, for embedding too), dbms-worker.js (the engine's worker with
// the emscripten runtime), dbms-engine.wasm, style.css and the licence
// notices of what is bundled. Nothing is fetched from another host at run
// time. The example databases of examples/ are bundled into dbms.js.
import * as esbuild from 'esbuild';
import { copyFile, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [engineDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!engineDir || !outDir) {
  console.error('usage: node web/build.mjs ENGINE_DIR OUT_DIR');
  process.exit(2);
}

// The example databases, as a module: { university: text, ... }.
const examplesPlugin = {
  name: 'dbms-examples',
  setup(build) {
    build.onResolve({ filter: /^dbms-examples$/ }, () => ({ path: 'examples', namespace: 'dbms-examples' }));
    build.onLoad({ filter: /.*/, namespace: 'dbms-examples' }, async () => {
      const folder = path.join(here, '..', 'examples');
      const examples = {};
      for (const name of (await readdir(folder)).filter((n) => n.endsWith('.txt')).sort()) {
        examples[name.slice(0, -4)] = await readFile(path.join(folder, name), 'utf8');
      }
      return { contents: `export const examples = ${JSON.stringify(examples)};`, loader: 'js' };
    });
  },
};

const common = {
  bundle: true,
  format: 'esm',
  minify: true,
  target: ['chrome111', 'firefox114', 'safari16.4'],
  legalComments: 'linked',
  outdir: outDir,
  logLevel: 'warning',
};

await mkdir(outDir, { recursive: true });
await esbuild.build({
  ...common,
  entryPoints: { 'dbms-worker': path.join(here, 'src', 'engine-worker.js') },
  alias: { 'dbms-engine': path.join(engineDir, 'dbms-engine.js') },
});
await esbuild.build({
  ...common,
  entryPoints: { dbms: path.join(here, 'src', 'dbms.js') },
  plugins: [examplesPlugin],
});
await esbuild.build({
  ...common,
  entryPoints: { app: path.join(here, 'src', 'page.js'), style: path.join(here, 'src', 'style.css') },
  external: ['./dbms.js'],
});
await copyFile(path.join(engineDir, 'dbms-engine.wasm'), path.join(outDir, 'dbms-engine.wasm'));
const html = await readFile(path.join(here, 'src', 'index.html'), 'utf8');
await writeFile(path.join(outDir, 'index.html'), html);
// libcsv is compiled into the engine: its licence goes with the page.
await copyFile(path.join(engineDir, 'libcsv', 'COPYING.LESSER'), path.join(outDir, 'libcsv.LICENSE.txt'));
