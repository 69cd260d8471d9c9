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
//             writes across visits (the page uses 'dbms'); without it they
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
import { openStorage } from './storage.js';

const compiled = new Map();

function compileEngine(url) {
  if (!compiled.has(url)) {
    compiled.set(url, WebAssembly.compileStreaming(fetch(url)));
  }
  return compiled.get(url);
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

class Dbms {
  #module;
  #workerUrl;
  #worker = null;
  #storage;
  #files = new Map(); // path -> text: the worker's files, as last reported
  #examples = new Map();
  #log = new LogText();
  #queue = [];
  #current = null;
  #nextId = 1;
  #relations = [];
  #outputLimit;
  #generation = 0; // of the worker, which names the outputs it keeps
  #course = false; // the course algebra in force (the page's switch)

  constructor(module, workerUrl, storage, outputLimit) {
    this.#module = module;
    this.#workerUrl = workerUrl;
    this.#storage = storage;
    this.#outputLimit = outputLimit;
    this.startup = '';
    this.ended = false;
    this.running = false;
  }

  // `course`: the session starts in the course algebra.
  async start(files, examples, restore, course = false) {
    this.#course = course;
    for (const [path, text] of examples) this.#examples.set(path, text);
    for (const [path, text] of files) this.#files.set(path, text);
    this.#log = new LogText(restore || []);
    const ready = await this.#spawn(this.#log);
    this.startup = ready.startup;
    return ready.rebuilt;
  }

  // A new worker holding the files and, built from `log`, the session.
  async #spawn(log) {
    this.#worker = new Worker(this.#workerUrl, { type: 'module' });
    this.#generation += 1;
    const worker = this.#worker;
    worker.onmessage = ({ data }) => this.#answered(worker, data);
    worker.onerror = (event) => {
      event.preventDefault();
      this.#failed(worker, event.message || 'the engine stopped');
    };
    const files = [...this.#examples, ...this.#files].map(([path, text]) => ({ path, text }));
    const ready = await this.#request('init', {
      module: this.#module, files, log: log.bytes(), generation: this.#generation,
      course: this.#course,
    }, true);
    this.#relations = ready.relations;
    return ready;
  }

  #request(type, payload = {}, first = false) {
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
    if (files) {
      for (const { path, text } of files.changed) this.#files.set(path, text);
      for (const path of files.removed) this.#files.delete(path);
      if (this.#storage) {
        const kept = files.changed.filter(({ path, text }) => this.#examples.get(path) !== text);
        await this.#storage.writeFiles(kept, files.removed);
      }
    }
    this.#current = null;
    this.running = false;
    if (error) {
      job.reject(new Error(error));
    } else {
      job.resolve(result);
    }
    this.#pump();
  }

  // The worker died under a request: the session is built again from its
  // log in a new one, and the request fails.
  #failed(worker, message) {
    if (worker !== this.#worker) return;
    const job = this.#current;
    this.#current = null;
    this.running = false;
    this.#restartFromLog();
    if (job) job.reject(new Error(message));
  }

  #restartFromLog() {
    this.#worker.terminate();
    this.#worker = null;
    return this.#spawn(this.#log);
  }

  async run(line) {
    if (this.ended) throw new Error('the session has ended; restart() starts a new one');
    let result;
    try {
      result = await this.#request('run', { line, shown: this.#outputLimit });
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
    if (ran.relations) this.#relations = ran.relations;
    if (ran.endsRun) this.ended = true;
    const { explanation, notes, shown } = ran;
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
    const fields = { outcome, explanation, notes, shown, engineTime, workerTime };
    const printed = result.printed || new Uint8Array(0);
    if (!ran.output) return answer(fields, printed);
    const cut = { size: ran.printedSize, head: printed, tail: result.tail || new Uint8Array(0) };
    const id = ran.output;
    const generation = this.#generation;
    return answer(fields, null, cut, () => this.#request('output', { output: id, generation }));
  }

  // Abandons the running statement: its worker ends, and a new one is built
  // from the command log as it stood before that statement.
  // Puts the course algebra in force (true) or the language's own; resolves
  // to the line that says which. A worker built again keeps it.
  async setAlgebra(course) {
    this.#course = course;
    return this.#request('algebra', { course });
  }

  get course() {
    return this.#course;
  }

  async stop() {
    const job = this.#current;
    if (!job || job.type !== 'run') return;
    this.#current = null;
    this.running = false;
    const waiting = this.#queue.splice(0);
    const restarted = this.#restartFromLog();
    const error = new Error('interrupted');
    error.interrupted = true;
    job.reject(error);
    await restarted;
    this.#queue.push(...waiting);
    this.#pump();
  }

  async restart() {
    this.#worker.terminate();
    this.#worker = null;
    this.#current = null;
    this.#log = new LogText();
    this.ended = false;
    const ready = await this.#spawn(this.#log);
    this.startup = ready.startup;
    return ready;
  }

  // Runs the lines of another session's command log after this one's, as
  // OPEN of that session's recovery script would at a terminal; the outcome
  // of a line that stopped it, or null.
  async restore(log) {
    if (this.running) await this.stop();
    this.#worker.terminate();
    this.#worker = null;
    this.#log.append(log);
    this.ended = false;
    const ready = await this.#spawn(this.#log);
    return ready.rebuilt;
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

  // The session's own files: the scripts it saved or was given, and an
  // example only when it was changed.
  scripts() {
    return [...this.#files]
      .filter(([path, text]) => this.#examples.get(path) !== text)
      .map(([path, text]) => ({ path, text }))
      .sort((a, b) => a.path.localeCompare(b.path));
  }

  async writeScript(path, text) {
    await this.#request('writeFile', { path, text });
  }

  async removeScript(path) {
    await this.#request('removeFile', { path });
  }

  importCsv(fileName, text) {
    return this.#request('importCsv', { name: fileName, text });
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

  close() {
    if (this.#worker) this.#worker.terminate();
    this.#worker = null;
  }
}

export async function createDbms(options = {}) {
  const base = options.baseUrl ? new URL(options.baseUrl, location.href) : new URL('.', import.meta.url);
  const module = await compileEngine(new URL('dbms-engine.wasm', base).href);
  const storage = options.storage ? await openStorage(options.storage) : null;
  const files = new Map(Object.entries(options.files || {}));
  if (storage) {
    for (const { path, text } of await storage.files()) files.set(path, text);
  }
  const examples = new Map();
  if (options.examples !== false) {
    for (const [name, text] of Object.entries(bundledExamples)) {
      examples.set(`examples/${name}.txt`, text);
    }
  }
  const limit = options.outputLimit > 0 && Number.isFinite(options.outputLimit) ? options.outputLimit : 0;
  const db = new Dbms(module, new URL('dbms-worker.js', base).href, storage, limit);
  db.rebuilt = await db.start(files, examples, options.restore, options.course === true);
  return db;
}
