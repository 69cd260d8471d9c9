// The worker that holds one session of the engine (web/session/web_session.h),
// so that a long statement never freezes the page. dbms.js is its only
// client: it sends one request at a time and ends the worker to stop a
// statement, then builds the session again in a new one.
//
// The session's files are the runtime's in-memory files under /session, its
// working folder. After every request the worker reports the files that
// changed, so that the page can keep them in the browser's storage.
import createEngine from 'dbms-engine';

const HOME = '/session';

let engine = null;
let session = null;
// path -> what the file was when last reported: "inode/mtime/size"
let known = new Map();
let errors = [];

function stamp(stat) {
  return `${stat.ino}/${stat.mtime.getTime()}/${stat.size}`;
}

// Every regular file below the working folder, with its stamp.
function scan(folder = HOME, found = new Map()) {
  const FS = engine.FS;
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = `${folder}/${name}`;
    const stat = FS.lstat(path);
    if (FS.isDir(stat.mode)) {
      scan(path, found);
    } else if (FS.isFile(stat.mode)) {
      found.set(path.slice(HOME.length + 1), stamp(stat));
    }
  }
  return found;
}

// The files that changed since the last report, and those that went.
function changedFiles() {
  const now = scan();
  const changed = [];
  for (const [path, mark] of now) {
    if (known.get(path) !== mark) {
      changed.push({ path, text: engine.FS.readFile(`${HOME}/${path}`, { encoding: 'utf8' }) });
    }
  }
  const removed = [...known.keys()].filter((path) => !now.has(path));
  known = now;
  return { changed, removed };
}

function writeFile(path, text) {
  const FS = engine.FS;
  const parts = path.split('/');
  let folder = HOME;
  for (const part of parts.slice(0, -1)) {
    folder += `/${part}`;
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  }
  FS.writeFile(`${HOME}/${path}`, text);
}

async function init({ module, files, rebuild }) {
  engine = await createEngine({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => errors.push(text),
  });
  engine.FS.mkdir(HOME);
  engine.FS.chdir(HOME);
  for (const { path, text } of files) writeFile(path, text);
  known = scan();
  session = new engine.Session();
  const startup = session.start();
  const rebuilt = rebuild && rebuild.length > 0 ? session.rebuild(rebuild) : null;
  return { startup, rebuilt, relations: session.relations() };
}

// dbms-csv's import of an uploaded file into the script TABLE.txt; its
// messages name the file as the person named it.
function importCsv({ name, text }) {
  const FS = engine.FS;
  const base = name.replace(/^.*\//, '');
  const table = base.replace(/\.[^.]*$/, '') || base;
  const folder = '/upload';
  if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  FS.writeFile(`${folder}/${base}`, text);
  errors = [];
  FS.chdir(folder);
  let status;
  try {
    status = engine.importCsv(base, '', `${HOME}/${table}.txt`);
  } finally {
    FS.chdir(HOME);
    FS.unlink(`${folder}/${base}`);
  }
  return { status, table, message: errors.join('\n') };
}

const handlers = {
  init,
  run: ({ line }) => {
    const started = performance.now();
    const ran = session.run(line);
    const engineTime = performance.now() - started;
    return { ...ran, relations: session.relations(), engineTime };
  },
  complete: ({ line, cursor }) => session.complete(line, cursor),
  explain: ({ line }) => session.explain(line),
  relations: () => session.relations(),
  saveText: () => session.saveText(),
  table: ({ name, rows }) => session.table(name, rows),
  writeFile: ({ path, text }) => writeFile(path, text),
  removeFile: ({ path }) => engine.FS.unlink(`${HOME}/${path}`),
  importCsv,
};

self.onmessage = async ({ data: { id, type, ...request } }) => {
  try {
    const result = await handlers[type](request);
    const files = engine ? changedFiles() : { changed: [], removed: [] };
    self.postMessage({ id, result, files });
  } catch (error) {
    // The runtime's file errors carry only a number.
    const errno = error && error.errno !== undefined ? ` (errno ${error.errno})` : '';
    self.postMessage({ id, error: `${error && error.stack ? error.stack : error}${errno}` });
  }
};
