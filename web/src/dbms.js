// dbms in a page: the program's own engine, compiled to WebAssembly, behind
// a small API. The web page is built on it, and a course page can embed a
// console of its own with it:
//
//   import { createDbms } from './dbms.js';
//   const db = await createDbms({ files: { 'course.txt': script } });
//   await db.open('course');
//   const { text, outcome } = await db.run('SHOW students ;');
//
// Every line runs exactly as the program runs a line typed at a terminal:
// `text` is byte for byte what it prints, and a fatal error abandons just
// its line. The engine runs in a worker; `stop()` abandons a running
// statement and keeps everything before it, as Ctrl-C does at a terminal.
//
// createDbms(options), every option optional:
//   storage   name of an IndexedDB database that keeps the scripts SAVE
//             writes across visits (the page uses 'dbms'); without it, or
//             when the browser gives none (`storageFailure` says why), they
//             live as long as the object
//   files     { 'NAME.txt': text, ... }: scripts to start with
//   examples  false leaves out the example databases (examples/NAME.txt)
//   restore   a command log (from `log()`) to build the session from, quietly
//   baseUrl   where dbms-worker.js and dbms-engine.wasm are (default: beside
//             this module)
//   outputLimit  an output longer than this many bytes stays in the worker
//             but for its first and last outputLimit/2 bytes (see run); a
//             page that shows no more of it need not wait for the rest
//             (default: no limit)
//
// The object:
//   startup                 the start-up display (the sample relations)
//   run(line)               -> { text, printed, cut, whole, outcome,
//                           explanation, notes, shown }
//                           text: what the line printed; printed: the same as
//                           UTF-8 bytes (a Uint8Array), as the engine wrote
//                           them: text is decoded from them when first read.
//                           An output longer than outputLimit comes as
//                           cut: { size, head, tail } (its byte count, its
//                           first and last bytes), text and printed null;
//                           whole() -> a promise of all its bytes (null once
//                           the worker no longer keeps it: it keeps the
//                           newest 8 MiB of them, and none after stop())
//                           outcome: { end, endsRun, status, logged, message,
//                           place, reported, fileFailure }; end is one of
//                           'ran' 'refused' 'fatal' 'session-ended'
//                           'interrupted' 'out-of-memory' 'work-limit'
//                           'failed' (the engine itself failed; the session
//                           is built again from its log, as after stop())
//   relations()             -> [{ name, attributes: [{ name, type, key }], tuples }]
//   table(name, rows)       -> the relation with its first `rows` tuples as
//                           `rows: [[cell, ...], ...]`, or null
//   explain(line)           -> the explainer's tree and notes for `line`, on
//                           copies of the relations: nothing is changed
//   complete(line, cursor)  -> { from, to, candidates, common, blankAfter }
//   save(name), open(name)  run "SAVE name ;" and "OPEN name ;"
//   scripts()               -> [{ path, text }] the session's files
//   writeScript(path, text), removeScript(path)
//   importCsv(fileName, text) -> { status, table, message }: dbms-csv's
//                           import into TABLE.txt (0: written; 1: refused,
//                           with its message)
//   log()                   the command log, a list of lines; logBytes() the
//                           same as UTF-8 bytes, each line followed by a line
//                           break; logLines() how many; logChanges() ->
//                           { from, pieces, lines }: what changed of it since
//                           the last call, the pieces (bytes of whole lines)
//                           from `from` on replacing those reported before;
//                           saveText() -> what SAVE would write
//   restore(log)            runs another session's command log (either form)
//                           after this one's
//   exampleNames()          the bundled examples
//   stop()                  abandons the running statement
//   ended                   true after EXIT; restart() starts a new session
//   close()                 ends the worker
import { examples as bundledExamples } from 'dbms-examples';
import { openStorage, visitStorage } from './storage.js';

const compiled = new Map();

// The engine compiled from its bytes as they arrive when the server says
// they are WebAssembly, else (a host that sends another type) once they
// are all there.
async function compileFrom(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  const type = response.headers.get('Content-Type') || '';
  if (WebAssembly.compileStreaming && /^application\/wasm\b/i.test(type)) {
    return WebAssembly.compileStreaming(response);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

// The compiled engine and the worker's script: beside this module, or,
// in the page that holds everything in one file, from that page
// (`globalThis.dbmsEmbedded`: the engine's bytes in base64 and the
// worker's source).
// `base()`: the folder they are in.
function engineParts(base) {
  const embedded = globalThis.dbmsEmbedded;
  const key = embedded ? 'embedded' : new URL('dbms-engine.wasm', base()).href;
  if (!compiled.has(key)) {
    if (embedded) {
      const bytes = Uint8Array.from(atob(embedded.wasm), (c) => c.charCodeAt(0));
      const workerUrl = URL.createObjectURL(new Blob([embedded.worker], { type: 'text/javascript' }));
      compiled.set(key, WebAssembly.compile(bytes).then((module) => ({ module, workerUrl, classic: true })));
    } else {
      const workerUrl = new URL('dbms-worker.js', base()).href;
      compiled.set(key, compileFrom(key).then((module) => ({ module, workerUrl, classic: false })));
    }
    compiled.get(key).catch(() => compiled.delete(key));
  }
  return compiled.get(key);
}

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

// What run() returns: `fields` with the line's output: `printed`, and
// `text` decoded from it when first read; or, cut, its beginning and end,
// with `whole` fetching all of it.
function answer(fields, printed, cut = null, whole = null) {
  let text = null;
  return {
    ...fields,
    printed: cut ? null : printed,
    cut,
    get text() {
      if (cut) return null;
      if (text === null) text = fromUtf8.decode(printed);
      return text;
    },
    whole: () => (cut ? whole() : Promise.resolve(printed)),
  };
}

function interrupted() {
  return answer({
    outcome: { end: 'interrupted', endsRun: false, status: 0, logged: false, message: '' },
    explanation: '',
    notes: '',
    shown: null,
    notFromLink: false,
    shellCommand: '',
    asked: null,
    opened: null,
    settings: null,
    kept: [],
    downloads: [],
  }, new Uint8Array(0));
}

// The session's command log as the worker reported it: the UTF-8 bytes of
// its lines, each followed by a line break, kept in the pieces they came
// in (an OPEN of a long script adds one piece of all its lines).
class LogText {
  #pieces = []; // { bytes, lines }
  #lines = 0;
  #kept = 0; // the pieces changes() reported and that are as they were then

  constructor(log = []) {
    this.append(log);
  }

  get lines() {
    return this.#lines;
  }

  // Adds `log`: a list of lines, or bytes holding `lines` lines.
  append(log, lines) {
    let bytes = log;
    if (Array.isArray(log)) {
      bytes = utf8.encode(log.map((line) => `${line}\n`).join(''));
      lines = log.length;
    } else if (lines === undefined) {
      lines = 0;
      for (let at = bytes.indexOf(10); at >= 0; at = bytes.indexOf(10, at + 1)) lines += 1;
    }
    if (lines === 0) return;
    this.#pieces.push({ bytes, lines });
    this.#lines += lines;
  }

  // Keeps the first `lines` lines.
  truncate(lines) {
    while (this.#lines > lines) {
      const last = this.#pieces[this.#pieces.length - 1];
      const keep = lines - (this.#lines - last.lines);
      if (keep <= 0) {
        this.#pieces.pop();
        this.#lines -= last.lines;
      } else {
        let end = 0;
        for (let i = 0; i < keep; i += 1) end = last.bytes.indexOf(10, end) + 1;
        this.#pieces[this.#pieces.length - 1] = { bytes: last.bytes.slice(0, end), lines: keep };
        this.#lines = lines;
      }
      // The last piece is gone or changed.
      this.#kept = Math.min(this.#kept, this.#pieces.length - (keep <= 0 ? 0 : 1));
    }
  }

  // What changed since the last call: the pieces from `from` on replace
  // those reported before; `lines` in all.
  changes() {
    const from = this.#kept;
    this.#kept = this.#pieces.length;
    return { from, pieces: this.#pieces.slice(from).map(({ bytes }) => bytes), lines: this.#lines };
  }

  // Takes out the lines numbered `numbers` (from 1, ascending).
  drop(numbers) {
    if (numbers.length === 0) return;
    const gone = new Set(numbers);
    const kept = this.list().filter((line, i) => !gone.has(i + 1));
    this.#pieces = [];
    this.#lines = 0;
    this.#kept = 0;
    this.append(kept);
  }

  // All of it, in one buffer of its own.
  bytes() {
    const all = new Uint8Array(this.#pieces.reduce((n, { bytes }) => n + bytes.length, 0));
    let at = 0;
    for (const { bytes } of this.#pieces) {
      all.set(bytes, at);
      at += bytes.length;
    }
    return all;
  }

  list() {
    const lines = fromUtf8.decode(this.bytes()).split('\n');
    lines.pop();
    return lines;
  }
}

// A request the page no longer waits for: the worker that held it was
// ended (stop, restart, restore, close).
function abandoned(why) {
  const error = new Error(why);
  error.interrupted = true;
  return error;
}

class Dbms {
  #module;
  #workerUrl;
  #worker = null;
  #storage;
  #files = new Map(); // path -> text or bytes: the worker's files, as last reported
  #examples = new Map();
  #log = new LogText();
  #queue = [];
  #current = null;
  #nextId = 1;
  #relations = [];
  #outputLimit;
  #generation = 0; // of the worker, which names the outputs it keeps
  #closed = false;
  #spawning = null; // the promise of the worker being started
  #onFiles = null;
  #beforeReplacing = null;
  #written = new Set(); // the scripts this session wrote, which it replaces without asking
  #settings = []; // the setting lines in force (".traces off"), which every new worker takes

  #workerType;

  constructor({ module, workerUrl, classic }, storage, outputLimit, beforeReplacing, settings) {
    this.#settings = settings;
    this.#beforeReplacing = beforeReplacing || null;
    this.#module = module;
    this.#workerUrl = workerUrl;
    this.#workerType = classic ? 'classic' : 'module';
    this.#storage = storage;
    this.#outputLimit = outputLimit;
    this.startup = '';
    this.ended = false;
    this.running = false;
    this.skipped = [];
  }

  async start(files, examples, restore) {
    for (const [path, text] of examples) this.#examples.set(path, text);
    for (const [path, text] of files) this.#files.set(path, text);
    this.#log = new LogText(restore || []);
    const ready = await this.#replaceWorker();
    this.startup = ready.startup;
    return ready.rebuilt;
  }

  // Ends the worker (the request it runs is abandoned, those queued wait)
  // and starts a new one holding the files and the session built from the
  // page's command log. Resolves when it is ready, with what its init
  // answered; a worker that cannot start rejects it.
  #replaceWorker(why = 'interrupted') {
    if (this.#worker) this.#worker.terminate();
    this.#worker = null;
    const job = this.#current;
    this.#current = null;
    this.running = false;
    if (job) job.reject(abandoned(why));
    this.#generation += 1;
    const worker = new Worker(this.#workerUrl, { type: this.#workerType });
    this.#worker = worker;
    worker.onmessage = ({ data }) => this.#answered(worker, data);
    worker.onerror = (event) => {
      event.preventDefault();
      this.#failed(worker, event.message || 'the engine stopped');
    };
    // Files the browser's storage gave that the worker cannot hold are
    // left out once, and said (`skipped`); the examples come first and no
    // file of the same name replaces one.
    const files = [...this.#files]
      .filter(([path]) => !this.#examples.has(path))
      .map(([path, text]) => ({ path, text }));
    files.unshift(...[...this.#examples].map(([path, text]) => ({ path, text, readOnly: true })));
    const spawning = this.#request('init', {
      module: this.#module, files, log: this.#log.bytes(), settings: this.#settings, generation: this.#generation,
    }, true).then((ready) => {
      this.#relations = ready.relations;
      // The lines that could not run again left the engine's log.
      this.#log.drop(ready.rebuilt.filter((line) => !line.logged).map((line) => line.number));
      for (const { path } of ready.skipped) {
        this.#files.delete(path);
        this.skipped.push({ path, key: path, reason: ready.skipped.find((s) => s.path === path).reason });
      }
      return ready;
    });
    this.#spawning = spawning;
    return spawning;
  }

  // Of the files a request wrote, those that replaced a script this
  // session did not write itself and that `beforeReplacing` would not have
  // replaced: they are put back as they were, in the worker too, before
  // its next request. The paths put back.
  async #keepOrReplace(changed) {
    const replacing = changed.filter(({ path, text }) => this.#files.has(path)
      && !this.#written.has(path) && !sameContent(this.#files.get(path), text));
    for (const { path } of changed) this.#written.add(path);
    if (replacing.length === 0 || !this.#beforeReplacing) return [];
    const paths = replacing.map(({ path }) => path);
    let replace = false;
    try {
      replace = await this.#beforeReplacing(paths);
    } catch {
      replace = false;
    }
    if (replace) return [];
    for (const path of paths) this.#written.delete(path);
    const old = paths.map((path) => ({ path, text: this.#files.get(path) }));
    this.#request('takeFiles', { changed: old, removed: [] }, true).catch(() => {});
    return paths;
  }

  #request(type, payload = {}, first = false) {
    if (this.#closed) return Promise.reject(new Error('the session is closed'));
    return new Promise((resolve, reject) => {
      const job = { id: this.#nextId++, type, payload, resolve, reject };
      if (first) {
        this.#queue.unshift(job);
      } else {
        this.#queue.push(job);
      }
      this.#pump();
    });
  }

  #pump() {
    if (this.#current || this.#queue.length === 0 || !this.#worker) return;
    this.#current = this.#queue.shift();
    this.running = this.#current.type === 'run';
    const { id, type, payload } = this.#current;
    this.#worker.postMessage({ id, type, ...payload });
  }

  async #answered(worker, { id, result, error, files }) {
    const job = this.#current;
    if (worker !== this.#worker || !job || job.id !== id) return;
    let kept = [];
    // Most lines write nothing: those go on without waiting for anything.
    if (files && (files.changed.length > 0 || files.removed.length > 0)) {
      let changed = files.changed.filter(({ path }) => !this.#examples.has(path));
      kept = await this.#keepOrReplace(changed);
      changed = changed.filter(({ path }) => !kept.includes(path));
      for (const { path, text } of changed) this.#files.set(path, text);
      for (const path of files.removed) this.#files.delete(path);
      if (this.#storage && (changed.length > 0 || files.removed.length > 0)) {
        await this.#storage.writeFiles(changed, files.removed);
      }
      if (this.#onFiles && (changed.length > 0 || files.removed.length > 0)) {
        this.#onFiles({ changed: changed.map(({ path }) => path), removed: files.removed });
      }
    }
    if (result && typeof result === 'object' && job.type === 'run') {
      result.kept = kept;
      result.downloads = files ? files.downloads : [];
    }
    if (worker !== this.#worker || this.#current !== job) return;
    this.#current = null;
    this.running = false;
    if (error) {
      job.reject(new Error(error));
      // What failed may have left the engine's memory half changed: the
      // session is built again from the page's log, which holds every
      // line that ran before it and nothing of the one that failed.
      if (job.type === 'init') {
        this.#worker.terminate();
        this.#worker = null;
      } else {
        this.#replaceWorker().catch(() => {});
      }
      return;
    }
    job.resolve(result);
    this.#pump();
  }

  // The worker died under a request: the session is built again from its
  // log in a new one, and the request fails. A worker that dies as it
  // starts is not started again.
  #failed(worker, message) {
    if (worker !== this.#worker) return;
    const job = this.#current;
    this.#current = null;
    this.running = false;
    if (job && job.type === 'init') {
      this.#worker.terminate();
      this.#worker = null;
      job.reject(new Error(message));
      return;
    }
    if (job) job.reject(new Error(message));
    this.#replaceWorker().catch(() => {});
  }

  // `options.fromLink`: the line comes from a link (or another source its
  // reader has not read): it is not run when it would SAVE, OPEN or EXIT
  // (`notFromLink` in the answer). `options.answer`: true or false, to the
  // question a shell command asks (.new when work is unsaved); without it
  // the question is answered no, and `asked` in the answer holds it.
  async run(line, options = {}) {
    if (this.#closed) throw new Error('the session is closed');
    if (this.ended) throw new Error('the session has ended; restart() starts a new one');
    let result;
    try {
      result = await this.#request('run', {
        line, shown: this.#outputLimit, fromLink: !!options.fromLink, answer: options.answer,
      });
    } catch (error) {
      if (error.interrupted) return interrupted();
      const failed = interrupted();
      failed.outcome.end = 'failed';
      failed.outcome.message = error.message;
      return failed;
    }
    const ran = JSON.parse(result.answer);
    this.#log.truncate(ran.logFrom);
    if (result.logged) this.#log.append(result.logged, ran.loggedLines);
    // The relations from `from` on changed; those before it are as they were.
    if (ran.relations) this.#relations = this.#relations.slice(0, ran.relations.from).concat(ran.relations.list);
    if (ran.endsRun) this.ended = true;
    const { explanation, notes, shown, notFromLink, shellCommand } = ran;
    if (ran.settings) this.#settings = ran.settings;
    const outcome = {
      end: ran.end,
      endsRun: ran.endsRun,
      status: ran.status,
      logged: ran.logged,
      message: ran.message,
      place: ran.place,
      reported: ran.reported,
      fileFailure: ran.fileFailure,
    };
    const { engineTime, workerTime } = result;
    const fields = {
      outcome,
      explanation,
      notes,
      shown,
      notFromLink,
      shellCommand,
      asked: ran.asked,
      settings: ran.settings,
      kept: result.kept || [],
      downloads: result.downloads || [],
      loggedLines: ran.loggedLines,
      opened: ran.opened,
      engineTime,
      workerTime,
    };
    const printed = result.printed || new Uint8Array(0);
    if (!ran.output) return answer(fields, printed);
    const cut = { size: ran.printedSize, head: printed, tail: result.tail || new Uint8Array(0) };
    const id = ran.output;
    const generation = this.#generation;
    return answer(fields, null, cut, () => this.#request('output', { output: id, generation }));
  }

  // Abandons the running statement: its worker ends, and a new one is built
  // from the command log as it stood before that statement. Requests
  // queued behind it run in the new one.
  async stop() {
    const job = this.#current;
    if (!job || job.type !== 'run') return;
    await this.#replaceWorker();
  }

  // A new session; pending lines are abandoned (their run() gives an
  // interrupted outcome).
  async restart() {
    this.#dropQueued('interrupted');
    this.#log = new LogText();
    this.ended = false;
    const ready = await this.#replaceWorker();
    this.startup = ready.startup;
    return ready;
  }

  // Replaces this session by the one another session's command log (from
  // `log()` or `logBytes()`) builds, quietly: what this one held is gone,
  // and pending lines are abandoned. The lines of the log that could not
  // run again, each { line, number, end, message } (number from 1), or
  // an empty list.
  async restore(log) {
    this.#dropQueued('interrupted');
    this.#log = new LogText();
    this.#log.append(log);
    this.ended = false;
    const ready = await this.#replaceWorker();
    return ready.rebuilt;
  }

  #dropQueued(why) {
    for (const job of this.#queue.splice(0)) job.reject(abandoned(why));
  }

  // The settings in force, as the lines that give them (".traces off").
  settings() {
    return [...this.#settings];
  }

  // The names of the bundled examples: OPEN examples/NAME ; loads one.
  exampleNames() {
    return [...this.#examples.keys()].map((path) => path.replace(/^examples\//, '').replace(/\.txt$/, ''));
  }

  relations() {
    return this.#relations;
  }

  table(name, rows = 500) {
    return this.#request('table', { name, rows });
  }

  explain(line) {
    return this.#request('explain', { line });
  }

  async complete(line, cursor) {
    const bytes = utf8.encode(line);
    const at = utf8.encode(line.slice(0, cursor)).length;
    const found = await this.#request('complete', { line, cursor: at });
    const from = fromUtf8.decode(bytes.slice(0, found.start)).length;
    return {
      from,
      to: cursor,
      candidates: found.candidates,
      common: found.common,
      blankAfter: found.blankAfter,
    };
  }

  save(name) {
    return this.run(`SAVE ${name} ;`);
  }

  open(name) {
    return this.run(`OPEN ${name} ;`);
  }

  // The session's own files: the scripts it saved or was given (the
  // bundled examples are the worker's too, and cannot be replaced). A
  // file's `text` is decoded from its bytes; a file whose bytes are not
  // all UTF-8 also has them as `bytes`.
  scripts() {
    return [...this.#files]
      .filter(([path]) => !this.#examples.has(path))
      .map(([path, content]) => (typeof content === 'string'
        ? { path, text: content }
        : { path, text: fromUtf8.decode(content), bytes: content }))
      .sort((a, b) => a.path.localeCompare(b.path));
  }

  // Writes a script: `text` a string, or bytes kept as they are; it
  // replaces one of that name without asking.
  async writeScript(path, text) {
    this.#written.add(path);
    await this.#request('writeFile', { path, text });
  }

  async removeScript(path) {
    await this.#request('removeFile', { path });
  }

  // dbms-csv's import of a file (its bytes, or a string) into the script
  // TABLE.txt. `options`: { tidyNames: true, replaceQuote: 'c' }, as the
  // importer's --tidy-names and --replace-quote take them.
  // The script it writes replaces one of that name without asking.
  // -> { status, table, message, hint }: status 0 written, 1 refused with
  // its message; hint names the option that would have the file taken
  // ('tidy-names', 'replace-quote') or is ''.
  importCsv(fileName, content, options = {}) {
    const base = fileName.replace(/^.*[\\/]/, '');
    const table = oneToken(base.replace(/\.[^.]*$/, '') || base);
    this.#written.add(`${table}.txt`);
    return this.#request('importCsv', { name: base, table, text: content, options });
  }

  // `listener({ changed, removed })` hears of every script this session
  // wrote or removed (their paths), after the browser's storage has it.
  onFilesChanged(listener) {
    this.#onFiles = listener;
  }

  // Takes in scripts another page of the same storage wrote or removed
  // (the files of { path, text } and the paths), without writing them back.
  async takeFiles(changed, removed) {
    const own = changed.filter(({ path }) => !this.#examples.has(path));
    for (const { path, text } of own) this.#files.set(path, text);
    for (const path of removed) this.#files.delete(path);
    await this.#request('takeFiles', { changed: own, removed });
  }

  log() {
    return this.#log.list();
  }

  logBytes() {
    return this.#log.bytes();
  }

  logLines() {
    return this.#log.lines;
  }

  logChanges() {
    return this.#log.changes();
  }

  saveText() {
    return this.#request('saveText');
  }

  // Ends the worker; every request still pending settles (a line as
  // interrupted), and the object takes no more.
  close() {
    if (this.#closed) return;
    this.#dropQueued('closed');
    const job = this.#current;
    this.#current = null;
    this.running = false;
    if (job) job.reject(abandoned('closed'));
    this.#closed = true;
    if (this.#worker) this.#worker.terminate();
    this.#worker = null;
  }
}

// `name` as one token of a line (what OPEN NAME ; can name): each run of
// white space, control characters or double quotes becomes "_".
export function oneToken(name) {
  return name.replace(/[\s"\u0000-\u001f\u007f]+/g, '_');
}

function sameContent(a, b) {
  if (typeof a === 'string' || typeof b === 'string') return a === b;
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// A path the worker can hold a file at: relative, of names that are not
// empty, "." or "..".
function usablePath(path) {
  return typeof path === 'string' && path.length > 0 && path.length <= 4096
    && path.split('/').every((part) => part !== '' && part !== '.' && part !== '..' && !part.includes('\0'));
}

export async function createDbms(options = {}) {
  const parts = await engineParts(() => (options.baseUrl ? new URL(options.baseUrl, location.href) : new URL('.', import.meta.url)));
  let storage = null;
  let storageFailure = null;
  if (options.storage) {
    try {
      storage = await openStorage(options.storage);
    } catch (error) {
      storageFailure = error.message || String(error);
      storage = visitStorage();
    }
  }
  const files = new Map();
  const skipped = [];
  const take = (path, text, from) => {
    if (!usablePath(path) || (typeof text !== 'string' && !(text instanceof Uint8Array))) {
      skipped.push({ path: String(path), key: path, reason: `it is not a script's name and text (${from})` });
    } else {
      files.set(path, text);
    }
  };
  for (const [path, text] of Object.entries(options.files || {})) take(path, text, 'files');
  if (storage) {
    for (const record of await storage.files()) take(record && record.path, record && record.text, 'storage');
  }
  const examples = new Map();
  if (options.examples !== false) {
    for (const [name, text] of Object.entries(bundledExamples)) {
      examples.set(`examples/${name}.txt`, text);
    }
  }
  for (const path of [...files.keys()]) {
    if (examples.has(path)) {
      skipped.push({ path, key: path, reason: 'the bundled example keeps that name' });
      files.delete(path);
    }
  }
  const limit = options.outputLimit > 0 && Number.isFinite(options.outputLimit) ? options.outputLimit : 0;
  const settings = Array.isArray(options.settings) ? options.settings.filter((line) => typeof line === 'string' && !line.includes('\n')) : [];
  const db = new Dbms(parts, storage, limit, options.beforeReplacing, settings);
  db.skipped.push(...skipped);
  db.storageFailure = storageFailure;
  db.rebuilt = await db.start(files, examples, options.restore);
  return db;
}
