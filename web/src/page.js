// The page: a console over the API of dbms.js, with the tables of the
// session, its saved scripts, the examples, links that share a session and
// the offer to restore a session the page lost.
//
// The console shows what the program prints, byte for byte, each line after
// the prompt it was typed at; what the page adds of its own (the notes and
// "Why this result" of the explainer, a SHOW's table, the page's own
// messages) stands in elements of its own beside that transcript.
import { createDbms } from './dbms.js';
import { createEditor } from './editor.js';
import { openStorage, lockName, linesOf } from './storage.js';
import { shareLink, readLink, LINK_LIMIT } from './share.js';

const PROMPT = 'Enter DBMS Commands: ';
const STORAGE = 'dbms';
// Output longer than this many bytes is shown as its beginning and end
// (half of it each), and only those cross from the worker; all of it can
// be downloaded.
const SHOWN_OUTPUT = 32768;
const TABLE_ROWS = 500;

const $ = (id) => document.getElementById(id);
const consoleElement = $('console');

const state = {
  db: null,
  storage: null,
  sessionId: crypto.randomUUID(),
  started: Date.now(),
  transcript: [], // the exact texts shown, in order
  busy: false,
  queue: [],
};

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'class') node.className = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value);
  }
  for (const child of children) {
    if (child !== null && child !== undefined) node.append(child);
  }
  return node;
}

function setStatus(text) {
  $('status').textContent = text;
}

function scrollDown() {
  consoleElement.scrollTop = consoleElement.scrollHeight;
}

const fromUtf8 = new TextDecoder();

// The text of the first bytes of an output, without a character its end cuts.
function headText(bytes) {
  return new TextDecoder().decode(bytes, { stream: true });
}

// The text of the last bytes of an output, without a character its start cuts.
function tailText(bytes) {
  let from = 0;
  while (from < 3 && from < bytes.length && (bytes[from] & 0xc0) === 0x80) from += 1;
  return fromUtf8.decode(bytes.subarray(from));
}

function download(name, text) {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  const link = element('a', { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Downloads all of what a line printed, which the worker may have let go.
async function downloadOutput(ran, button) {
  const bytes = await ran.whole();
  if (bytes) {
    download('output.txt', bytes);
  } else {
    button.replaceWith('no longer kept; run the statement again to see it');
  }
}

// A piece of the program's transcript: a text, or what a line printed (a
// result of run()), of which only what is shown is decoded.
function transcriptPiece(output, className = 'out') {
  const pre = element('pre', { class: `tx ${className}` });
  if (typeof output !== 'string' && output.cut) {
    const { size, head, tail } = output.cut;
    const shown = [headText(head), `\n[… ${(size - head.length - tail.length).toLocaleString()} more bytes, not shown: `, ' …]\n', tailText(tail)];
    state.transcript.push(shown.join(''));
    const button = element('button', { type: 'button', onclick: () => downloadOutput(output, button) }, 'download all of it');
    pre.append(shown[0], element('span', { class: 'hidden-part' }, shown[1], button, shown[2]), shown[3]);
    pre.dataset.full = 'no';
  } else {
    const text = typeof output === 'string' ? output : output.text;
    state.transcript.push(text);
    pre.textContent = text;
  }
  return pre;
}

function pageNote(text, className = 'page-note', ...more) {
  const note = element('p', { class: className }, text, ...more);
  consoleElement.append(note);
  scrollDown();
  return note;
}

function relationTable(relation, caption) {
  const head = element('tr', {}, ...relation.attributes.map((a) =>
    element('th', { scope: 'col' }, a.name, element('small', {}, a.type))));
  const rows = (relation.rows || []).map((row) => element('tr', {}, ...row.map((cell) => element('td', {}, cell))));
  const table = element('table', { class: 'relation' },
    element('caption', {}, caption),
    element('thead', {}, head),
    element('tbody', {}, ...rows));
  const wrap = element('div', { class: 'grid' }, table);
  if (relation.tuples > rows.length) {
    wrap.append(element('p', { class: 'hint' }, `The first ${rows.length} of ${relation.tuples} tuples.`));
  }
  return wrap;
}

function tupleCount(n) {
  return n === 1 ? '1 tuple' : `${n} tuples`;
}

function showRelations() {
  const list = $('relations');
  list.replaceChildren(...state.db.relations().map((relation) => {
    const attributes = relation.attributes.map((a) => `${a.name} ${a.type}`).join(', ');
    return element('li', {}, element('button', {
      type: 'button',
      'aria-label': `Show ${relation.name}, ${tupleCount(relation.tuples)}`,
      onclick: () => showTable(relation.name),
    }, `${relation.name} — ${tupleCount(relation.tuples)}`, element('span', { class: 'attributes' }, attributes || 'no attributes')));
  }));
}

async function showTable(name) {
  const relation = await state.db.table(name, TABLE_ROWS);
  const view = $('table-view');
  view.replaceChildren(relation ? relationTable(relation, relation.name) : element('p', {}, `${name} is gone.`));
}

function showScripts() {
  const list = $('scripts');
  const scripts = state.db.scripts();
  if (scripts.length === 0) {
    list.replaceChildren(element('li', { class: 'hint' }, 'None yet: SAVE NAME ; saves the session.'));
    return;
  }
  list.replaceChildren(...scripts.map(({ path, text }) => {
    const name = path.replace(/\.txt$/, '');
    const file = path.replace(/^.*\//, '');
    return element('li', {},
      element('span', {}, path),
      element('button', { type: 'button', 'aria-label': `Open ${path}`, onclick: () => runLines([`OPEN ${name} ;`]) }, 'Open'),
      element('button', { type: 'button', 'aria-label': `Download ${file}`, onclick: () => download(file, text) }, 'Download'));
  }));
}

// Keeps the command log where a later visit finds it when this one is lost:
// what changed of it since the last time.
async function keepForRecovery() {
  const { from, pieces, lines } = state.db.logChanges();
  await state.storage.saveSession({
    id: state.sessionId,
    started: state.started,
    updated: Date.now(),
    lines,
  }, from, pieces);
}

function setBusy(busy) {
  state.busy = busy;
  document.body.dataset.busy = busy ? '1' : '0';
  $('stop').disabled = !busy;
  $('run').disabled = busy;
  setStatus(busy ? 'Running…' : state.db.ended ? 'The session has ended' : 'Ready');
}

function sessionEnded() {
  pageNote('The session has ended. ', 'page-note',
    element('button', { type: 'button', onclick: () => newSession() }, 'Start a new session'));
}

async function runOne(line) {
  const entry = element('div', { class: 'entry' });
  consoleElement.append(entry);
  const echo = element('pre', { class: 'tx echo' }, element('span', { class: 'prompt-text' }, PROMPT), `${line}\n`);
  state.transcript.push(PROMPT, `${line}\n`);
  entry.append(echo);
  scrollDown();
  const ran = await state.db.run(line);
  const { outcome, explanation, notes, shown } = ran;
  const output = transcriptPiece(ran);
  if (shown) {
    entry.append(element('div', { class: 'shown' }, output, relationTable(shown, `SHOW: ${shown.name}`)));
  } else {
    entry.append(output);
  }
  if (notes) entry.append(element('pre', { class: 'notes' }, notes));
  if (explanation) {
    entry.append(element('details', { class: 'why' },
      element('summary', {}, 'Why this result'),
      element('pre', {}, explanation)));
  }
  if (outcome.end === 'interrupted') {
    entry.append(element('p', { class: 'page-note' }, 'Stopped: the statement was abandoned; everything before it is kept.'));
  } else if (outcome.end === 'failed') {
    entry.append(element('p', { class: 'failure' }, `The engine failed (${outcome.message}); the session was built again from its command log.`));
  }
  scrollDown();
  return outcome;
}

// Runs lines one after another, as typed at the prompt.
async function runLines(lines) {
  state.queue.push(...lines);
  if (state.busy) return;
  setBusy(true);
  try {
    while (state.queue.length > 0 && !state.db.ended) {
      const outcome = await runOne(state.queue.shift());
      if (outcome.endsRun) {
        state.queue.length = 0;
        await state.storage.removeSession(state.sessionId);
        sessionEnded();
      }
    }
    state.queue.length = 0;
    showRelations();
    showScripts();
    if (!state.db.ended) await keepForRecovery();
  } finally {
    setBusy(false);
    state.editor.focus();
  }
}

function startConsole() {
  consoleElement.replaceChildren();
  state.transcript = [];
  consoleElement.append(transcriptPiece(state.db.startup, 'startup'));
}

async function newSession() {
  if (state.busy) await state.db.stop();
  await state.db.restart();
  await state.storage.removeSession(state.sessionId);
  state.sessionId = crypto.randomUUID();
  state.started = Date.now();
  holdSessionLock();
  startConsole();
  showRelations();
  setBusy(false);
  state.editor.focus();
}

function holdSessionLock() {
  if (navigator.locks) {
    navigator.locks.request(lockName(state.sessionId), () => new Promise(() => {}));
  }
}

async function offerRestore() {
  const left = await state.storage.leftBehind();
  if (left.length === 0) return;
  const [newest] = left;
  const banner = $('banner');
  const when = new Date(newest.updated).toLocaleString();
  const lines = linesOf(newest);
  const close = () => { banner.hidden = true; banner.replaceChildren(); };
  banner.replaceChildren(
    element('span', {}, `A session of ${when} (${lines === 1 ? '1 line' : `${lines} lines`}) was not ended.`),
    element('button', {
      type: 'button',
      onclick: async () => {
        close();
        await restore(newest);
      },
    }, 'Restore it'),
    element('button', {
      type: 'button',
      onclick: async () => {
        close();
        await state.storage.removeSession(newest.id);
      },
    }, 'Discard it'));
  banner.hidden = false;
}

async function restore(record) {
  setBusy(true);
  try {
    const stopped = await state.db.restore(await state.storage.sessionLog(record));
    pageNote(`Restored the session of ${new Date(record.updated).toLocaleString()}: ${linesOf(record)} lines of its command log ran again, quietly.`);
    if (stopped) pageNote(`It stopped at a line that ended with: ${stopped.message || stopped.end}`, 'failure');
    await keepForRecovery();
    await state.storage.removeSession(record.id);
    showRelations();
  } finally {
    setBusy(false);
  }
}

async function share() {
  const script = await state.db.saveText();
  const base = location.href.replace(/#.*$/, '');
  const made = await shareLink(base, { script, input: state.editor.text() });
  if (made.tooLong) {
    pageNote(`This session is too long for a link (${made.tooLong.toLocaleString()} characters; a link stays under ${LINK_LIMIT.toLocaleString()}). Download it as a script instead: `, 'failure',
      element('button', { type: 'button', onclick: () => download('session.txt', script) }, 'Download session.txt'));
    return;
  }
  history.replaceState(null, '', made.link);
  let copied = false;
  try {
    await navigator.clipboard.writeText(made.link);
    copied = true;
  } catch {
    // the address bar holds the link all the same
  }
  pageNote(copied ? 'The link to this session is in the address bar and on the clipboard.' : 'The link to this session is in the address bar.');
}

async function openLink() {
  const shared = await readLink(location.hash);
  if (!shared) return;
  history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  const lines = shared.script.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  pageNote(`Opened a shared session: ${lines.length === 1 ? '1 line' : `${lines.length} lines`}.`);
  await runLines(lines);
  state.editor.setText(shared.input);
}

async function uploadScript(file) {
  let path = file.name.replace(/^.*[\\/]/, '');
  if (!path.endsWith('.txt')) path += '.txt';
  await state.db.writeScript(path, await file.text());
  showScripts();
  pageNote(`Uploaded ${path}: OPEN ${path.slice(0, -4)} ; loads it.`);
}

async function importCsv(file) {
  const table = file.name.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '');
  const existing = state.db.scripts().some(({ path }) => path === `${table}.txt`);
  if (existing && !confirm(`Importing ${file.name} replaces the script ${table}.txt. Go on?`)) return;
  const result = await state.db.importCsv(file.name, await file.text());
  if (result.status !== 0) {
    pageNote(`${file.name} was not imported: ${result.message}`, 'failure');
    return;
  }
  showScripts();
  pageNote(`Imported ${file.name} into the script ${result.table}.txt.`);
  await runLines([`OPEN ${result.table} ;`]);
}

function watchDrops() {
  const drop = $('drop');
  let depth = 0;
  const hasFiles = (event) => [...event.dataTransfer.types].includes('Files');
  window.addEventListener('dragenter', (event) => {
    if (!hasFiles(event)) return;
    depth += 1;
    drop.hidden = false;
  });
  window.addEventListener('dragleave', () => {
    depth = Math.max(0, depth - 1);
    if (depth === 0) drop.hidden = true;
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', async (event) => {
    event.preventDefault();
    depth = 0;
    drop.hidden = true;
    for (const file of event.dataTransfer.files) {
      if (/\.csv$/i.test(file.name)) await importCsv(file);
      else await uploadScript(file);
    }
  });
}

// The page's switch of algebra, kept with the page's settings in the
// browser's storage, and the palette of the course algebra's symbols.
const ALGEBRA_KEY = 'dbms.algebra';
const SYMBOLS = [
  ['\u03c3', 'select'], ['\u03c0', 'project'], ['\u03c1', 'rename'], ['\u222a', 'union +'],
  ['\u2212', 'difference -'], ['\u00d7', 'product *'], ['\u22c8', 'join'],
  ['\u2229', 'intersect &'], ['\u00f7', 'divide /'],
];

function keptAlgebra() {
  try {
    return localStorage.getItem(ALGEBRA_KEY) === 'course';
  } catch {
    return false;
  }
}

function showSymbols(course) {
  $('symbols').hidden = !course;
}

function setUpAlgebra() {
  const box = $('course');
  box.checked = state.db.course;
  showSymbols(box.checked);
  for (const [symbol, word] of SYMBOLS) {
    const button = element('button', { type: 'button', title: word, 'aria-label': word }, symbol);
    button.addEventListener('click', () => state.editor.insert(` ${symbol} `));
    $('symbols').append(button);
  }
  box.addEventListener('change', async () => {
    const said = await state.db.setAlgebra(box.checked);
    try {
      localStorage.setItem(ALGEBRA_KEY, box.checked ? 'course' : 'spec');
    } catch {
      // a full or closed storage keeps the switch for this visit only
    }
    showSymbols(box.checked);
    pageNote(said);
    state.editor.focus();
  });
}

async function main() {
  setBusy(true);
  state.storage = await openStorage(STORAGE);
  state.db = await createDbms({ storage: STORAGE, outputLimit: SHOWN_OUTPUT, course: keptAlgebra() });
  holdSessionLock();
  state.editor = createEditor($('input'), {
    onRun: (lines) => runLines(lines),
    onComplete: (text, cursor) => state.db.complete(text, cursor),
    onCandidates: (candidates) => { $('candidates').textContent = candidates.join('  '); },
  });
  startConsole();
  setUpAlgebra();
  showRelations();
  showScripts();
  const examples = $('examples');
  for (const name of state.db.exampleNames()) {
    examples.append(element('option', { value: name }, name));
  }
  examples.addEventListener('change', () => {
    const name = examples.value;
    examples.value = '';
    if (name) runLines([`OPEN examples/${name} ;`]);
  });
  $('run').addEventListener('click', () => {
    const lines = state.editor.text().split('\n');
    state.editor.setText('');
    runLines(lines);
  });
  $('stop').addEventListener('click', () => state.db.stop());
  $('share').addEventListener('click', share);
  $('new-session').addEventListener('click', newSession);
  $('upload').addEventListener('change', async (event) => {
    for (const file of event.target.files) await uploadScript(file);
    event.target.value = '';
  });
  $('csv').addEventListener('change', async (event) => {
    for (const file of event.target.files) await importCsv(file);
    event.target.value = '';
  });
  watchDrops();
  await offerRestore();
  setBusy(false);
  await openLink();
  window.dbmsPage.readyAt = performance.now();
  document.body.dataset.ready = '1';
  state.editor.focus();
}

// For tests and for a person curious at the browser's console.
window.dbmsPage = {
  state,
  setInput: (text) => state.editor.setText(text),
  transcript: () => state.transcript.join('') + (state.db && !state.db.ended ? PROMPT : ''),
};

main().catch((error) => {
  setStatus('The engine could not start');
  pageNote(`The engine could not start: ${error.message}`, 'failure');
  throw error;
});
