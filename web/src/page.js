// The page: a console over the API of dbms.js, with the tables of the
// session, its saved scripts, the examples, links that share a session and
// the offer to restore a session the page lost.
//
// The console shows what the program prints, byte for byte, each line after
// the prompt it was typed at; what the page adds of its own (the notes and
// "Why this result" of the explainer, a SHOW's table, the page's own
// messages) stands in elements of its own beside that transcript. Long
// replays (the start-up display, an OPEN) are folded to a line of their
// own, their text one click away.
import { createDbms, oneToken } from './dbms.js';
import { createEditor } from './editor.js';
import { openStorage, visitStorage, lockName, linesOf } from './storage.js';
import { shareLink, readLink, LINK_LIMIT } from './share.js';
import { ask } from './ask.js';
import { startOffline } from './offline.js';
import { helpLink, messageEntry, exampleChapter, watchHelpLinks } from './help.js';

const PROMPT = 'Enter DBMS Commands: ';
const STORAGE = 'dbms';
// Output longer than this many bytes is shown as its beginning and end
// (half of it each), and only those cross from the worker; all of it can
// be downloaded.
const SHOWN_OUTPUT = 32768;
const TABLE_ROWS = 500;
// A replay's output of more lines than this is folded.
const FOLDED_LINES = 4;
// The links this browser made, which open without asking: the newest.
const OWN_LINKS = 'dbms.links';
const OWN_LINKS_KEPT = 20;
// How many of a link's lines are shown before it runs.
const LINK_LINES_SHOWN = 200;

const $ = (id) => document.getElementById(id);
const consoleElement = $('console');

// An id for the session's recovery record. crypto.randomUUID exists only
// in secure contexts; getRandomValues everywhere.
function newId() {
  if (globalThis.crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  if (globalThis.crypto && typeof crypto.getRandomValues === 'function') {
    crypto.getRandomValues(bytes);
  } else {
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  }
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

const state = {
  db: null,
  storage: null,
  sessionId: newId(),
  started: Date.now(),
  transcript: [], // the exact texts shown, in order
  busy: false,
  queue: [], // { line, fromLink }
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

// After a statement the view shows its start when it is taller than the
// console (SHOW's table header, an error's first line), else the bottom.
// Entries that come into view are laid out only then, and may grow: the
// place is taken again once they have been.
function showEntry(entry, again = true) {
  const view = consoleElement.getBoundingClientRect();
  const box = entry.getBoundingClientRect();
  if (box.height > view.height) {
    consoleElement.scrollTop += box.top - view.top;
  } else {
    consoleElement.scrollTop = consoleElement.scrollHeight;
  }
  if (again) requestAnimationFrame(() => showEntry(entry, false));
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

function download(name, content, type = 'text/plain') {
  const url = URL.createObjectURL(new Blob([content], { type }));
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

// `piece` folded under a one-line summary; opened, it shows all of it.
function folded(summary, piece) {
  return element('details', { class: 'fold' }, element('summary', {}, summary), piece);
}

function lineCount(output) {
  if (typeof output !== 'string' && output.cut) return Infinity;
  const text = typeof output === 'string' ? output : output.text;
  let n = 0;
  for (let at = text.indexOf('\n'); at >= 0 && n <= FOLDED_LINES; at = text.indexOf('\n', at + 1)) n += 1;
  return n;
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

function lineCountText(n) {
  return n === 1 ? '1 line' : `${n.toLocaleString()} lines`;
}

// A relation's attributes as the side panel lists them.
function attributeList(relation) {
  return relation.attributes.map((a) => `${a.name} ${a.type}`).join(', ');
}

function showRelations() {
  const list = $('relations');
  list.replaceChildren(...state.db.relations().map((relation) => {
    const name = `${relation.name} — ${tupleCount(relation.tuples)}`;
    // The button's name holds what it shows, for those who say what they
    // see to a voice control.
    return element('li', {},
      element('button', { type: 'button', 'aria-label': `Show ${name}`, onclick: () => showTable(relation.name) }, name),
      element('span', { class: 'attributes' }, attributeList(relation) || 'no attributes'));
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
  list.replaceChildren(...scripts.map(({ path, text, bytes }) => {
    const name = path.replace(/\.txt$/, '');
    const file = path.replace(/^.*\//, '');
    return element('li', {},
      element('span', {}, path),
      element('button', { type: 'button', 'aria-label': `Open ${path}`, onclick: () => runLines([`OPEN ${name} ;`]) }, 'Open'),
      element('button', { type: 'button', 'aria-label': `Download ${file}`, onclick: () => download(file, bytes || text) }, 'Download'),
      element('button', { type: 'button', 'aria-label': `Remove ${path}`, onclick: () => removeScript(path) }, 'Remove'));
  }));
}

async function removeScript(path) {
  const sure = await ask(`Remove the saved script ${path} from this browser? It cannot be had back.`,
    [['remove', `Remove ${path}`], ['keep', 'Keep it']]);
  if (sure !== 'remove') return;
  await state.db.removeScript(path);
  showScripts();
  pageNote(`Removed ${path}.`);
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

// A link to the catalogue's entry for the message a line ended with or
// reported, or null.
function messageLink(outcome) {
  const text = outcome.end === 'ran' ? outcome.reported && outcome.reported.message : outcome.message;
  const entry = text ? messageEntry(text) : null;
  if (!entry) return null;
  return element('p', { class: 'about' }, helpLink(`messages#${entry}`, 'About this message'));
}

// The console's entries are kept in blocks of BLOCK_ENTRIES: a block out of
// view is not laid out, so a console of many thousands of statements costs
// a new one little more than an empty console.
const BLOCK_ENTRIES = 100;

// The newest entry is always laid out (the view is placed by its height);
// the one before it goes back to being laid out only in view.
let newest = null;

function addEntry(entry) {
  if (newest) newest.style.removeProperty('content-visibility');
  newest = entry;
  entry.style.contentVisibility = 'visible';
  let block = consoleElement.lastElementChild;
  if (!block || !block.classList.contains('block') || block.childElementCount >= BLOCK_ENTRIES) {
    block = element('div', { class: 'block' });
    consoleElement.append(block);
  }
  block.append(entry);
}

async function runOne({ line, fromLink }) {
  const entry = element('div', { class: 'entry' });
  addEntry(entry);
  const echo = element('pre', { class: 'tx echo' }, element('span', { class: 'prompt-text' }, PROMPT), `${line}\n`);
  state.transcript.push(PROMPT, `${line}\n`);
  entry.append(echo);
  let ran = await state.db.run(line, { fromLink });
  if (ran.asked) {
    // A shell command's question (.new with work unsaved): asked here, and
    // the line run again with the answer; the first run changed nothing.
    const choice = await ask(ran.asked.replace(/\s*\(y\/n\)\s*$/, ''), [['yes', 'Yes'], ['no', 'No']]);
    ran = await state.db.run(line, { fromLink, answer: choice === 'yes' });
  }
  const { outcome, explanation, notes, shown } = ran;
  let output = transcriptPiece(ran);
  // An OPEN's replay, folded to the script it opened and the statements it ran.
  if (ran.opened && ran.opened.lines > 0 && lineCount(ran) > FOLDED_LINES) {
    const { script, lines } = ran.opened;
    output = folded(`OPEN ${script}: ${lines === 1 ? '1 statement' : `${lines.toLocaleString()} statements`}`, output);
  }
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
  const about = messageLink(outcome);
  if (about) entry.append(about);
  if (ran.notFromLink) {
    entry.append(element('p', { class: 'page-note' }, ran.shellCommand
      ? 'Not run: the lines of a link are statements only.'
      : 'Not run: the lines of a link never SAVE, OPEN or EXIT.'));
  }
  if (ran.shellCommand === '.help') {
    entry.append(element('p', { class: 'about' }, 'On this page: ', helpLink('guide', 'the guide'), ', ',
      helpLink('answers', 'the answers'), ', ', helpLink('messages', 'the messages'), '.'));
  }
  for (const { name, bytes } of ran.downloads) {
    download(name, bytes, 'text/csv');
    entry.append(element('p', { class: 'page-note' }, `${name} is downloaded; this browser keeps no copy of it.`));
  }
  if (ran.settings) {
    keepSettings(ran.settings);
    showAlgebra(ran.settings);
  }
  for (const path of ran.kept) {
    entry.append(element('p', { class: 'page-note' }, `${path} is kept as it was: nothing was saved over it.`));
  }
  if (outcome.end === 'interrupted') {
    entry.append(element('p', { class: 'page-note' }, 'Stopped: the statement was abandoned; everything before it is kept.'));
  } else if (outcome.end === 'failed') {
    entry.append(element('p', { class: 'failure' }, `The engine failed (${outcome.message.split('\n')[0]}); the session was built again from its command log, without this line.`));
  }
  return { outcome, entry };
}

// Runs lines one after another, as typed at the prompt. Stop drops those
// still waiting, as Ctrl-C drops the rest of a paste at a terminal.
async function runLines(lines, { fromLink = false } = {}) {
  state.queue.push(...lines.map((line) => ({ line, fromLink })));
  if (state.busy) return;
  setBusy(true);
  let last = null;
  let shownAt = 0;
  try {
    while (state.queue.length > 0 && !state.db.ended) {
      const { outcome, entry } = await runOne(state.queue.shift());
      last = entry;
      // Many lines in a row are laid out a few times a second, not after each.
      const now = performance.now();
      if (state.queue.length === 0 || now - shownAt > 200) {
        showEntry(entry);
        shownAt = now;
      }
      if (outcome.endsRun) {
        state.queue.length = 0;
        await state.storage.removeSession(state.sessionId);
        sessionEnded();
      }
    }
    state.queue.length = 0;
    if (last) showEntry(last);
    showRelations();
    showScripts();
    if (!state.db.ended) await keepForRecovery();
  } finally {
    setBusy(false);
    state.editor.focus();
  }
}

async function stop() {
  state.queue.length = 0;
  await state.db.stop();
}

function startConsole() {
  consoleElement.replaceChildren();
  state.transcript = [];
  if (!state.startupNames) state.startupNames = state.db.relations().map((r) => r.name);
  const names = state.startupNames;
  const what = names.length > 0 ? `the relations ${names.join(' and ')}` : 'no relations';
  consoleElement.append(folded(`Start-up: ${what}`, transcriptPiece(state.db.startup, 'startup')));
}

// Whether the session holds work no saved script holds.
async function unsaved() {
  if (state.db.ended || state.db.logLines() === 0) return false;
  const text = await state.db.saveText();
  if (text === '') return false;
  return !state.db.scripts().some((script) => script.text === text);
}

async function newSession() {
  if (await unsaved()) {
    const choice = await ask('This session holds work that no saved script holds. Start a new one all the same?',
      [['new', 'Start a new session'], ['keep', 'Keep this one']]);
    if (choice !== 'new') return;
  }
  state.queue.length = 0;
  await state.db.restart();
  await state.storage.removeSession(state.sessionId);
  state.sessionId = newId();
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
  const close = () => { banner.hidden = true; banner.replaceChildren(); };
  banner.replaceChildren(
    element('span', {}, `A session of ${when} (${lineCountText(linesOf(newest))}) was not ended.`),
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

// The session a record holds, in place of this one.
async function restore(record) {
  if (await unsaved()) {
    const choice = await ask('Restoring replaces this session, which holds work that no saved script holds. Restore all the same?',
      [['restore', 'Restore it'], ['keep', 'Keep this one']]);
    if (choice !== 'restore') return;
  }
  state.queue.length = 0;
  setBusy(true);
  try {
    const unbuilt = await state.db.restore(await state.storage.sessionLog(record));
    startConsole();
    const lines = linesOf(record);
    pageNote(`Restored the session of ${new Date(record.updated).toLocaleString()} in place of this one: ${lineCountText(lines)} of its command log ran again, quietly${unbuilt.length > 0 ? `, but for ${unbuilt.length}` : ''}.`);
    for (const { number, line, message, end } of unbuilt) {
      pageNote(`Line ${number} did not run again (${message || end}): `, 'failure', element('code', {}, line));
    }
    await keepForRecovery();
    await state.storage.removeSession(record.id);
    showRelations();
  } finally {
    setBusy(false);
  }
}

function ownLinks() {
  try {
    const list = JSON.parse(localStorage.getItem(OWN_LINKS) || '[]');
    return Array.isArray(list) ? list.filter((x) => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

function rememberLink(fragment) {
  try {
    const list = ownLinks().filter((x) => x !== fragment);
    list.push(fragment);
    localStorage.setItem(OWN_LINKS, JSON.stringify(list.slice(-OWN_LINKS_KEPT)));
  } catch {
    // without storage a link of this page asks before it runs, as any other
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
  rememberLink(new URL(made.link).hash);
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

// The session of the link in the address bar, if it holds one: { lines,
// input, own } (own: this browser made it). The address bar no longer
// holds it once it is read.
async function linkInAddress() {
  const fragment = location.hash;
  const shared = await readLink(fragment);
  if (!shared) return null;
  history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  const lines = shared.script.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return { lines, input: shared.input, own: ownLinks().includes(fragment) };
}

// A link's session. A link this browser made runs at once; any other is
// shown first and runs when the visitor says so. Either way its lines
// never SAVE, OPEN or EXIT.
async function openLink({ lines, input, own }) {
  const count = lineCountText(lines.length);
  if (!own) {
    const shownLines = lines.slice(0, LINK_LINES_SHOWN).join('\n') + (lines.length > LINK_LINES_SHOWN ? `\n[… ${lines.length - LINK_LINES_SHOWN} more lines]` : '');
    const holds = element('div', { class: 'link-offer' },
      element('p', {}, `This link holds a session of ${count}${input ? ' and a line to type' : ''}. Nothing runs until you say so; a link's lines never SAVE, OPEN or EXIT.`),
      element('pre', { class: 'link-lines' }, shownLines),
      input ? element('pre', { class: 'link-lines' }, input) : null);
    const choice = await ask(holds, [['run', `Run the ${count}`], ['leave', 'Leave them']]);
    if (choice !== 'run') {
      pageNote(`The link's ${count} were not run.`);
      return;
    }
  }
  pageNote(`Opened a shared session: ${count}.`);
  state.editor.setText(input);
  await runLines(lines, { fromLink: true });
}

// A file's name as a script's: one token, ending in .txt.
function scriptName(fileName) {
  let path = oneToken(fileName.replace(/^.*[\\/]/, ''));
  if (!path.endsWith('.txt')) path += '.txt';
  return path;
}

async function replaceAllowed(path, what) {
  if (!state.db.scripts().some((script) => script.path === path)) return true;
  const choice = await ask(`${what} replaces the saved script ${path}. Go on?`, [['replace', `Replace ${path}`], ['keep', 'Keep the saved one']]);
  return choice === 'replace';
}

async function uploadScript(file) {
  const path = scriptName(file.name);
  if (!(await replaceAllowed(path, `Uploading ${file.name}`))) return;
  await state.db.writeScript(path, new Uint8Array(await file.arrayBuffer()));
  showScripts();
  const renamed = path !== file.name && `${path.slice(0, -4)}` !== file.name ? ` (as ${path}, a name OPEN reads)` : '';
  pageNote(`Uploaded ${file.name}${renamed}: OPEN ${path.slice(0, -4)} ; loads it.`);
}

// The importer's options a person can choose when a file is refused for
// want of one: [label, options to import with].
function offersFor(hint) {
  if (hint === 'tidy-names') return [['Tidy the names and import', { tidyNames: true }]];
  if (hint === 'replace-quote') {
    return ["'", '`', '_'].map((c) => [`Write ${c} for each double quote and import`, { replaceQuote: c }]);
  }
  return [];
}

async function importCsv(file, options = {}) {
  const table = oneToken(file.name.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, ''));
  if (Object.keys(options).length === 0 && !(await replaceAllowed(`${table}.txt`, `Importing ${file.name}`))) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const result = await state.db.importCsv(file.name, bytes, options);
  if (result.status !== 0) {
    const offers = offersFor(result.hint);
    const note = pageNote(`${file.name} was not imported: ${result.message}`, 'failure');
    if (offers.length > 0) {
      note.append(element('span', { class: 'offers' }, ...offers.map(([label, chosen]) =>
        element('button', { type: 'button', onclick: () => importCsv(file, { ...options, ...chosen }) }, label))));
    }
    return;
  }
  showScripts();
  await runLines([`OPEN ${result.table} ;`]);
  const made = state.db.relations().filter((r) => r.name === result.table).pop();
  const types = made ? `: ${attributeList(made)}` : '';
  pageNote(`Imported ${file.name} into the script ${result.table}.txt${types}.${result.message ? ` ${result.message}` : ''}`);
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

// The Examples menu opens an example on Enter or when one is picked with
// the pointer; moving through it with the keys only chooses.
function watchExamples() {
  const examples = $('examples');
  for (const name of state.db.exampleNames()) {
    examples.append(element('option', { value: name }, name));
  }
  let keyed = false;
  const openChosen = () => {
    const name = examples.value;
    examples.value = '';
    keyed = false;
    if (!name) return;
    runLines([`OPEN examples/${name} ;`]).then(() => {
      const chapter = exampleChapter(name);
      if (chapter) pageNote(`The ${name} example in the guide: `, 'page-note', helpLink(`guide#${chapter}`, chapter.replace(/-/g, ' ')));
    });
  };
  examples.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      openChosen();
    } else if (!['Tab', 'Shift', 'Escape'].includes(event.key)) {
      keyed = true;
    }
  });
  examples.addEventListener('change', () => {
    if (!keyed) openChosen();
  });
  examples.addEventListener('blur', () => { keyed = false; });
}

// Scripts another page of this storage wrote or removed.
function watchOtherPages() {
  state.storage.watchFiles(async (changed, removed) => {
    await state.db.takeFiles(changed, removed);
    showScripts();
  });
}

// Records of the browser's storage the session could not take.
function noteSkipped() {
  for (const { path, key, reason } of state.db.skipped) {
    const note = pageNote(`The saved script ${path} was left out: ${reason}. `, 'failure');
    note.append(element('button', {
      type: 'button',
      onclick: async () => {
        await state.storage.removeRecord(key);
        note.replaceWith(element('p', { class: 'page-note' }, `Removed ${path} from this browser's storage.`));
      },
    }, `Remove it from this browser`));
  }
}

// The settings of the shell (.notes, .mode, .traces, .algebra), kept in this browser
// as the lines that give them; the page's console starts without the
// insertion traces.
const SETTINGS = 'dbms.settings';
const PAGE_SETTINGS = ['.traces off'];

function keptSettings() {
  try {
    const lines = JSON.parse(localStorage.getItem(SETTINGS) || 'null');
    return Array.isArray(lines) ? lines.filter((line) => typeof line === 'string') : PAGE_SETTINGS;
  } catch {
    return PAGE_SETTINGS;
  }
}

function keepSettings(lines) {
  try {
    localStorage.setItem(SETTINGS, JSON.stringify(lines));
  } catch {
    // kept for this visit only
  }
}

// The switch of algebra: `.algebra course` or `.algebra spec` run as if
// typed, so that the setting is kept with the others; and the palette of the
// course algebra's symbols, shown while it is in force.
const SYMBOLS = [
  ['\u03c3', 'select'], ['\u03c0', 'project'], ['\u03c1', 'rename'], ['\u222a', 'union +'],
  ['\u2212', 'difference -'], ['\u00d7', 'product *'], ['\u22c8', 'join'],
  ['\u2229', 'intersect &'], ['\u00f7', 'divide /'],
];

function showAlgebra(lines) {
  const course = lines.includes('.algebra course');
  $('course').checked = course;
  $('symbols').hidden = !course;
}

function setUpAlgebra() {
  showAlgebra(keptSettings());
  for (const [symbol, word] of SYMBOLS) {
    const button = element('button', { type: 'button', title: word, 'aria-label': word }, symbol);
    button.addEventListener('click', () => state.editor.insert(` ${symbol} `));
    $('symbols').append(button);
  }
  $('course').addEventListener('change', () => {
    runLines([$('course').checked ? '.algebra course' : '.algebra spec']);
  });
}

async function main() {
  // index.html asks for this module from a script of its own, which may
  // run it before the rest of the page is read.
  if (document.readyState === 'loading') {
    await new Promise((resolve) => { document.addEventListener('DOMContentLoaded', resolve, { once: true }); });
  }
  setBusy(true);
  const offline = startOffline();
  let storageFailure = null;
  try {
    state.storage = await openStorage(STORAGE);
  } catch (error) {
    storageFailure = error.message || String(error);
    state.storage = visitStorage();
  }
  state.db = await createDbms({
    storage: STORAGE,
    outputLimit: SHOWN_OUTPUT,
    settings: keptSettings(),
    beforeReplacing: async (paths) => (await ask(`This replaces the saved script${paths.length > 1 ? 's' : ''} ${paths.join(', ')}, which this session did not write. Replace ${paths.length > 1 ? 'them' : 'it'}?`,
      [['replace', 'Replace'], ['keep', 'Keep the saved one']])) === 'replace',
  });

  holdSessionLock();
  state.editor = createEditor($('input'), {
    onRun: (lines) => runLines(lines),
    onComplete: (text, cursor) => state.db.complete(text, cursor),
    onCandidates: (candidates) => { $('candidates').textContent = candidates.join('  '); },
  });
  startConsole();
  if (storageFailure || state.db.storageFailure) {
    pageNote(`This browser's storage could not be had (${storageFailure || state.db.storageFailure}): saved scripts last as long as this visit.`, 'failure');
  }
  noteSkipped();
  setUpAlgebra();
  showRelations();
  showScripts();
  watchExamples();
  $('run').addEventListener('click', () => {
    const lines = state.editor.text().split('\n');
    state.editor.setText('');
    runLines(lines);
  });
  $('stop').addEventListener('click', stop);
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
  watchOtherPages();
  watchHelpLinks();
  await offerRestore();
  setBusy(false);
  const link = await linkInAddress();
  if (link && link.own) await openLink(link);
  await offline;
  window.dbmsPage.readyAt = performance.now();
  document.body.dataset.ready = '1';
  state.editor.focus();
  if (link && !link.own) await openLink(link);
  // A link put into the address bar of the open page.
  window.addEventListener('hashchange', async () => {
    const put = await linkInAddress();
    if (put) await openLink(put);
  });
}

// For tests and for a person curious at the browser's console.
window.dbmsPage = {
  state,
  readLink,
  share: { shareLink },
  setInput: (text) => state.editor.setText(text),
  transcript: () => state.transcript.join('') + (state.db && !state.db.ended ? PROMPT : ''),
};

main().catch((error) => {
  setStatus('The engine could not start');
  pageNote(`The engine could not start: ${error.message}`, 'failure');
  throw error;
});
