// Bundles the web page into one static folder:
//
//   node web/build.mjs ENGINE_DIR OUT_DIR
//
// ENGINE_DIR holds dbms-engine.js and dbms-engine.wasm (web/CMakeLists.txt);
// OUT_DIR receives index.html, app.js (the page), dbms.js (the API the page
// is built on, for embedding too), dbms-worker.js (the engine's worker with
// the emscripten runtime), dbms-engine.wasm, style.css, help/ (the guide, its
// answers and the catalogue of messages, from docs/*.md), sw.js (the service
// worker that keeps all of them for a reload without the network), the
// licence notices of what is bundled, and dbms.html: the whole page in one
// file, which works opened from disk or sent by mail. Nothing is fetched
// from another host at run time. The example databases of examples/ are
// bundled into dbms.js.
import * as esbuild from 'esbuild';
import { createHash } from 'node:crypto';
import { copyFile, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildHelp } from './help.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [engineDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!engineDir || !outDir) {
  console.error('usage: node web/build.mjs ENGINE_DIR OUT_DIR');
  process.exit(2);
}

// The example databases: { university: text, ... }.
const exampleFolder = path.join(here, '..', 'examples');
const examples = {};
for (const name of (await readdir(exampleFolder)).filter((n) => n.endsWith('.txt')).sort()) {
  examples[name.slice(0, -4)] = await readFile(path.join(exampleFolder, name), 'utf8');
}
const help = await buildHelp(path.join(here, '..', 'docs'), Object.keys(examples));

// A module of the build's own: `import { NAME } from 'dbms-MODULE'`.
function virtualModule(module, name, value) {
  const filter = new RegExp(`^dbms-${module}$`);
  return {
    name: `dbms-${module}`,
    setup(build) {
      build.onResolve({ filter }, () => ({ path: module, namespace: `dbms-${module}` }));
      build.onLoad({ filter: /.*/, namespace: `dbms-${module}` }, () => ({
        contents: `export const ${name} = ${JSON.stringify(value)};`,
        loader: 'js',
      }));
    },
  };
}
const plugins = [virtualModule('examples', 'examples', examples), virtualModule('help-index', 'help', help.index)];

const target = ['chrome111', 'firefox114', 'safari16.4'];
const common = {
  bundle: true,
  format: 'esm',
  minify: true,
  target,
  legalComments: 'linked',
  outdir: outDir,
  logLevel: 'warning',
  plugins,
};
const engineAlias = { 'dbms-engine': path.join(engineDir, 'dbms-engine.js') };

await mkdir(path.join(outDir, 'help'), { recursive: true });
await esbuild.build({
  ...common,
  entryPoints: { 'dbms-worker': path.join(here, 'src', 'engine-worker.js') },
  alias: engineAlias,
});
await esbuild.build({
  ...common,
  entryPoints: { dbms: path.join(here, 'src', 'dbms.js') },
});
await esbuild.build({
  ...common,
  entryPoints: { app: path.join(here, 'src', 'page.js'), style: path.join(here, 'src', 'style.css') },
  external: ['./dbms.js'],
});
await copyFile(path.join(engineDir, 'dbms-engine.wasm'), path.join(outDir, 'dbms-engine.wasm'));
const html = await readFile(path.join(here, 'src', 'index.html'), 'utf8');
await writeFile(path.join(outDir, 'index.html'), html);
for (const [name, text] of Object.entries(help.pages)) {
  await writeFile(path.join(outDir, 'help', `${name}.html`), text);
  // .help names the Markdown, as at a terminal.
  await copyFile(path.join(here, '..', 'docs', `${name}.md`), path.join(outDir, 'help', `${name}.md`));
}
// libcsv is compiled into the engine: its licence goes with the page.
await copyFile(path.join(engineDir, 'libcsv', 'COPYING.LESSER'), path.join(outDir, 'libcsv.LICENSE.txt'));

// The whole page in one file: the same page, with its script (the page and
// the API together), its style, the worker's source, the engine's bytes
// and the help pages inside it. Opened from disk, a browser fetches nothing
// beside it, and starts no module worker: the worker is a classic one
// made from its source.
async function bundled(entry, extra = {}) {
  const result = await esbuild.build({
    ...common, ...extra, entryPoints: [entry], format: 'iife', write: false, outdir: undefined, legalComments: 'none',
  });
  return result.outputFiles[0].text;
}
const inScript = (text) => text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');
const workerSource = await bundled(path.join(here, 'src', 'engine-worker.js'), {
  alias: engineAlias,
  // The runtime names the engine's file from where it is; it never fetches
  // it (the page hands it the engine compiled), and a blob's address is no
  // base for a name.
  define: { 'import.meta.url': '"file:///dbms-worker.js"' },
  logOverride: { 'empty-import-meta': 'silent' },
});
const appSource = await bundled(path.join(here, 'src', 'page.js'), { define: { 'import.meta.url': 'location.href' } });
const css = await readFile(path.join(outDir, 'style.css'), 'utf8');
const wasm = (await readFile(path.join(engineDir, 'dbms-engine.wasm'))).toString('base64');
const helpTexts = Object.entries(help.bodies)
  .map(([name, body]) => `<template id="help-${name}-text">${body}</template>`).join('\n');
const single = html
  .replace('<html lang="en">', '<html lang="en" data-single-file="1">')
  .replace(/<link rel="stylesheet" href="style.css">\n/, () => `<style>\n${css}</style>\n`)
  .replace('</body>', () => `${helpTexts}\n<script>window.dbmsEmbedded = ${inScript(JSON.stringify({ wasm, worker: workerSource }))};</script>\n<script>${inScript(appSource)}</script>\n</body>`);
await writeFile(path.join(outDir, 'dbms.html'), single);

// The service worker, named after what it keeps: a new build is a new
// worker, which keeps the new files. The single-file page keeps itself.
const kept = ['index.html', 'app.js', 'dbms.js', 'dbms-worker.js', 'dbms-engine.wasm', 'style.css',
  ...Object.keys(help.pages).map((name) => `help/${name}.html`)];
const digest = createHash('sha256');
for (const file of kept) digest.update(await readFile(path.join(outDir, file)));
const sw = (await readFile(path.join(here, 'src', 'sw.js'), 'utf8'))
  .replace('__VERSION__', () => digest.digest('hex').slice(0, 16))
  .replace("['__FILES__']", () => JSON.stringify(['./', ...kept]));
await writeFile(path.join(outDir, 'sw.js'), sw);
