// The worker that holds one session of the engine (web/session/web_session.h),
// so that a long statement never freezes the page. dbms.js is its only
// client: it sends one request at a time and ends the worker to stop a
// statement, then builds the session again in a new one.
//
// The session's files are the runtime's in-memory files under /session, its
// working folder. After every request that may write one the worker reports
// the files that changed, so that the page can keep them in the browser's
// storage: after a line, the scripts its SAVEs wrote, as the session says.
//
// The session hands its texts over as views onto the engine's memory
// (web/session/bindings.cpp): the small parts of an answer as one JSON
// text, what a line printed and logged as bytes, which are copied out once
// and moved to the page (transferred, not copied again); the page decodes
// only what it shows. An output longer than the page shows stays in the
// engine but for its beginning and end, until the page asks for it.
import createEngine from 'dbms-engine';

const HOME = '/session';

let engine = null;
let session = null;
// path -> what the file was when last reported: "inode/mtime/size"
let known = new Map();
let generation = 0;
let written = []; // the scripts the line just run wrote, as its SAVEs named them
const decoder = new TextDecoder();
const encoder = new TextEncoder();

const parsed = (view) => (view === null ? null : JSON.parse(decoder.decode(view)));

// A result whose buffers move to the page with it.
class Moved {
  constructor(value, buffers) {
    this.value = value;
    this.buffers = buffers;
  }
}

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

// Of the scripts a line's SAVEs wrote, those below the working folder that
// changed since the last report (a SAVE may name a file elsewhere, which the
// page does not keep, or the same file twice).
function writtenFiles(names) {
  const FS = engine.FS;
  const changed = [];
  for (const name of names) {
    let path;
    try {
      path = FS.lookupPath(name.startsWith('/') ? name : `${HOME}/${name}`, { follow: true }).path;
    } catch {
      continue;
    }
    if (!path.startsWith(`${HOME}/`)) continue;
    const stat = FS.stat(path);
    const relative = path.slice(HOME.length + 1);
    if (!FS.isFile(stat.mode) || known.get(relative) === stamp(stat)) continue;
    known.set(relative, stamp(stat));
    changed.push({ path: relative, text: decoder.decode(FS.readFile(path)) });
  }
  return { changed, removed: [] };
}

// The files that changed since the last report, and those that went.
function changedFiles() {
  const now = scan();
  const changed = [];
  for (const [path, mark] of now) {
    if (known.get(path) !== mark) {
      changed.push({ path, text: decoder.decode(engine.FS.readFile(`${HOME}/${path}`)) });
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
  FS.writeFile(`${HOME}/${path}`, encoder.encode(text));
}

// Rebuilds the session from a command log: the UTF-8 bytes of its lines,
// each followed by a line break, written straight into the engine's memory.
function rebuild(log) {
  if (!log || log.length === 0) return null;
  const at = session.inputRoom(log.length);
  engine.HEAPU8.set(log, at);
  return parsed(session.rebuild());
}

async function init({ module, files, log, generation: given }) {
  generation = given;
  engine = await createEngine({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
      return {};
    },
    print: (text) => console.log(text),
    // Nothing the page shows goes to standard error: an import hands its
    // messages back as a value.
    printErr: () => {},
  });
  engine.FS.mkdir(HOME);
  engine.FS.chdir(HOME);
  for (const { path, text } of files) writeFile(path, text);
  known = scan();
  session = new engine.Session();
  const startup = session.start();
  const rebuilt = rebuild(log);
  return { startup, rebuilt, relations: parsed(session.relations()) };
}

// dbms-csv's import of an uploaded file into the script TABLE.txt; its
// messages name the file as the person named it.
function importCsv({ name, text }) {
  const FS = engine.FS;
  const base = name.replace(/^.*\//, '');
  const table = base.replace(/\.[^.]*$/, '') || base;
  const folder = '/upload';
  if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  FS.writeFile(`${folder}/${base}`, encoder.encode(text));
  FS.chdir(folder);
  let imported;
  try {
    imported = engine.importCsv(base, '', `${HOME}/${table}.txt`);
  } finally {
    FS.chdir(HOME);
    FS.unlink(`${folder}/${base}`);
  }
  return { status: imported.status, table, message: imported.message };
}

// Copies views onto the engine's memory into one buffer of its own; null
// when they hold nothing.
function joined(views) {
  let size = 0;
  for (const view of views) size += view.length;
  if (size === 0) return null;
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const view of views) {
    bytes.set(view, at);
    at += view.length;
  }
  return bytes;
}

// A line: { answer, printed, tail, logged, engineTime, workerTime }, the
// answer's JSON text (which the page parses: a string crosses faster than
// the values it holds), what the line printed (or, when the answer's
// "output" is not 0, only its first shown/2 bytes), then its last shown/2
// bytes, and the lines it logged, as bytes or null for none. The times, in
// milliseconds: of the session's call alone, and of all the worker did for
// the line (the answer made into JavaScript values included).
function run({ line, shown }) {
  const started = performance.now();
  const views = session.run(line, shown || 0);
  const ran = performance.now();
  const result = {
    answer: decoder.decode(views.answer),
    printed: joined([views.printed]),
    tail: joined([views.tail]),
    logged: joined(views.logged),
    engineTime: ran - started,
  };
  written = views.written;
  result.workerTime = performance.now() - started;
  const buffers = [result.printed, result.tail, result.logged].filter((b) => b).map((b) => b.buffer);
  return new Moved(result, buffers);
}

// The whole of an output that run cut, or null when it is no longer kept
// (or was kept by an earlier worker).
function output({ output: id, generation: of }) {
  const view = of === generation ? session.output(id) : null;
  if (view === null) return null;
  const bytes = view.slice();
  return new Moved(bytes, [bytes.buffer]);
}

// Each request's handler, and whether it may change the session's files
// (a line, only the scripts it wrote).
const handlers = {
  init: [init, true],
  run: [run, true],
  output: [output, false],
  complete: [({ line, cursor }) => parsed(session.complete(line, cursor)), false],
  explain: [({ line }) => decoder.decode(session.explain(line)), false],
  relations: [() => parsed(session.relations()), false],
  saveText: [() => decoder.decode(session.saveText()), false],
  table: [({ name, rows }) => parsed(session.table(name, rows)), false],
  writeFile: [({ path, text }) => writeFile(path, text), true],
  removeFile: [({ path }) => engine.FS.unlink(`${HOME}/${path}`), true],
  importCsv: [importCsv, true],
};

const unchanged = { changed: [], removed: [] };

self.onmessage = async ({ data: { id, type, ...request } }) => {
  try {
    const [handler, writes] = handlers[type];
    written = [];
    const result = await handler(request);
    let files = unchanged;
    if (engine && writes) {
      files = type === 'run' ? writtenFiles(written) : changedFiles();
    }
    if (result instanceof Moved) {
      self.postMessage({ id, result: result.value, files }, result.buffers);
    } else {
      self.postMessage({ id, result, files });
    }
  } catch (error) {
    // The runtime's file errors carry only a number.
    const errno = error && error.errno !== undefined ? ` (errno ${error.errno})` : '';
    self.postMessage({ id, error: `${error && error.stack ? error.stack : error}${errno}` });
  }
};
