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
// The scripts the line just run wrote, as its SAVEs named them; null after
// one of the shell's own commands, which may write others (.export).
let written = [];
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

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

// A file's content as the page keeps it: its text when its bytes are
// UTF-8, else the bytes themselves.
function content(bytes) {
  try {
    return strictUtf8.decode(bytes);
  } catch {
    return bytes;
  }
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
    changed.push({ path: relative, text: content(FS.readFile(path)) });
  }
  return { changed, removed: [], downloads: [] };
}

// The files that changed since the last report, and those that went. The
// session's files are its scripts: a CSV file it writes (.export) is the
// person's to download, handed over and taken out of the session
// (`downloads`).
function changedFiles() {
  const now = scan();
  const changed = [];
  const downloads = [];
  for (const [path, mark] of now) {
    if (known.get(path) === mark) continue;
    const bytes = engine.FS.readFile(`${HOME}/${path}`);
    if (/\.csv$/i.test(path)) {
      downloads.push({ name: path.replace(/^.*\//, ''), bytes });
      engine.FS.unlink(`${HOME}/${path}`);
      now.delete(path);
    } else {
      changed.push({ path, text: content(bytes) });
    }
  }
  const removed = [...known.keys()].filter((path) => !now.has(path));
  known = now;
  return { changed, removed, downloads };
}

// Writes `text` (a string, or bytes kept as they are) at `path`, with the
// folders it needs.
function writeFile(path, text) {
  const FS = engine.FS;
  const parts = path.split('/');
  let folder = HOME;
  for (const part of parts.slice(0, -1)) {
    folder += `/${part}`;
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  }
  FS.writeFile(`${HOME}/${path}`, typeof text === 'string' ? encoder.encode(text) : text);
}

// Makes the file at `path` and its folders such that nothing can be
// written there, nor files added beside it (the bundled examples).
function readOnly(path) {
  const FS = engine.FS;
  const file = `${HOME}/${path}`;
  FS.chmod(file, 0o444);
  for (let up = file.slice(0, file.lastIndexOf('/')); up !== HOME; up = up.slice(0, up.lastIndexOf('/'))) {
    FS.chmod(up, 0o555);
  }
}

// Writes the files the page gives at the start; one the runtime cannot
// hold (a name that is also a folder, ...) is left out and said.
function writeFiles(files) {
  const skipped = [];
  for (const { path, text } of files) {
    try {
      writeFile(path, text);
    } catch (error) {
      skipped.push({ path, reason: fileError(error) });
    }
  }
  for (const file of files) {
    if (file.readOnly) readOnly(file.path);
  }
  return skipped;
}

function fileError(error) {
  const errno = error && error.errno !== undefined ? error.errno : null;
  const reasons = { 20: 'a folder has that name', 31: 'a folder has that name', 54: 'a file has the name of a folder it needs' };
  if (reasons[errno]) return reasons[errno];
  return errno !== null ? `it cannot be written (errno ${errno})` : String(error && error.message ? error.message : error);
}

// Rebuilds the session from a command log: the UTF-8 bytes of its lines,
// each followed by a line break, written straight into the engine's memory.
function rebuild(log) {
  if (!log || log.length === 0) return [];
  const at = session.inputRoom(log.length);
  engine.HEAPU8.set(log, at);
  return parsed(session.rebuild());
}

async function init({ module, files, log, settings, generation: given }) {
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
  const skipped = writeFiles(files);
  known = scan();
  session = new engine.Session();
  const startup = session.start();
  if (settings && settings.length > 0) session.applySettings(settings.map((line) => `${line}\n`).join(''));
  const rebuilt = rebuild(log);
  return { startup, rebuilt, relations: parsed(session.relations()), skipped };
}

// dbms-csv's import of an uploaded file (its bytes, or a string) into the
// script TABLE.txt; its messages name the file as the person named it.
// `options` as the importer's: tidyNames, replaceQuote (a character).
// { status, table, message, hint }: hint names the option that would have
// a refused file taken ('tidy-names', 'replace-quote'), or is ''.
function importCsv({ name: base, table, text, options = {} }) {
  const FS = engine.FS;
  const folder = '/upload';
  if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  FS.writeFile(`${folder}/${base}`, typeof text === 'string' ? encoder.encode(text) : text);
  FS.chdir(folder);
  let imported;
  try {
    imported = engine.importCsv(base, table, `${HOME}/${table}.txt`, !!options.tidyNames, options.replaceQuote || '');
  } finally {
    FS.chdir(HOME);
    FS.unlink(`${folder}/${base}`);
  }
  return { status: imported.status, table, message: imported.message, hint: imported.hint };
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
function run({ line, shown, fromLink, answer }) {
  const started = performance.now();
  // The session answers with the address of a table of words (bindings.cpp):
  // address and length of the answer, what was printed, its tail and the
  // scripts written; whether the line was a shell command; the count and
  // address of the runs of logged bytes.
  const at = session.run(line, shown || 0, !!fromLink, answer === undefined ? -1 : Number(answer)) >>> 2;
  const ran = performance.now();
  const words = engine.HEAPU32;
  const bytes = engine.HEAPU8;
  const view = (i) => bytes.subarray(words[at + i], words[at + i] + words[at + i + 1]);
  const runs = [];
  for (let k = 0, r = words[at + 10] >>> 2; k < words[at + 9]; k += 1, r += 2) runs.push(bytes.subarray(words[r], words[r] + words[r + 1]));
  const result = {
    answer: decoder.decode(view(0)),
    printed: joined([view(2)]),
    tail: joined([view(4)]),
    logged: joined(runs),
    engineTime: ran - started,
  };
  const scripts = decoder.decode(view(6));
  written = words[at + 8] ? null : (scripts ? scripts.slice(0, -1).split('\n') : []);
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
  // Files another page wrote: taken in without being reported back.
  takeFiles: [({ changed, removed }) => {
    for (const { path, text } of changed) {
      try {
        writeFile(path, text);
      } catch {
        // left as it is here; that page keeps it
      }
    }
    for (const path of removed) {
      if (engine.FS.analyzePath(`${HOME}/${path}`).exists) engine.FS.unlink(`${HOME}/${path}`);
    }
    known = scan();
  }, false],
  importCsv: [importCsv, true],
};

const unchanged = { changed: [], removed: [], downloads: [] };

self.onmessage = async ({ data: { id, type, ...request } }) => {
  try {
    const [handler, writes] = handlers[type];
    written = [];
    const result = await handler(request);
    let files = unchanged;
    if (engine && writes) {
      files = type === 'run' && written !== null ? writtenFiles(written) : changedFiles();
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
