// The input line: a CodeMirror editor that behaves as the prompt does at a
// terminal. Enter runs what is typed (each line of a paste in turn), Up and
// Down walk the history (kept in this browser, 1,000 lines at most, as the
// terminal keeps its history file), Tab completes with the program's own
// completion, and the language is highlighted with its parentheses matched.
// Escape then Tab moves the focus on, as in every CodeMirror editor (the
// hint under the input says so), and Shift+Tab moves it back.
import { EditorState } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, keymap, drawSelection } from '@codemirror/view';
import { historyKeymap, standardKeymap, toggleTabFocusMode, history as undoHistory } from '@codemirror/commands';

const HISTORY_KEY = 'dbms.history';
const HISTORY_LIMIT = 1000;

// Words of the language, for colour only: the engine reads every line itself.
const KEYWORDS = new Set([
  'CREATE', 'TABLE', 'INSERT', 'INTO', 'VALUES', 'FROM', 'RELATION', 'UPDATE', 'SET', 'WHERE',
  'DELETE', 'SHOW', 'SAVE', 'OPEN', 'CLOSE', 'EXIT', 'PRIMARY', 'KEY', 'INTEGER',
  'select', 'project', 'rename',
]);
const OPERATORS = new Set(['<-', '+', '-', '*', '==', '!=', '>=', '<=', '>', '<', ';', ',']);

// Tokens are separated by white space; a token that begins with a double
// quote runs through the next one, as the program reads them. Each token of
// `line` with its kind (keyword, string, number, operator, paren, or none),
// its offsets in the line.
function tokensOf(line) {
  const tokens = [];
  let at = 0;
  while (at < line.length) {
    const blank = /^\s+/.exec(line.slice(at));
    if (blank) {
      at += blank[0].length;
      continue;
    }
    const from = at;
    let kind = null;
    if (line[at] === '"') {
      const close = line.indexOf('"', at + 1);
      at = close < 0 ? line.length : close + 1;
      at += /^\S*/.exec(line.slice(at))[0].length;
      kind = 'string';
    } else if (line[at] === '(' || line[at] === ')') {
      at += 1;
      kind = 'paren';
    } else {
      const text = /^[^\s()]+/.exec(line.slice(at))[0];
      at += text.length;
      if (KEYWORDS.has(text) || /^VARCHAR\(?/.test(text)) kind = 'keyword';
      else if (OPERATORS.has(text)) kind = 'operator';
      else if (/^-?\d+$/.test(text)) kind = 'number';
    }
    tokens.push({ from, to: at, kind });
  }
  return tokens;
}

const TOKEN_MARKS = {
  keyword: Decoration.mark({ class: 'tok-keyword' }),
  string: Decoration.mark({ class: 'tok-string' }),
  number: Decoration.mark({ class: 'tok-number' }),
  operator: Decoration.mark({ class: 'tok-operator' }),
};
const MATCHING = Decoration.mark({ class: 'cm-matchingBracket' });
const NOT_MATCHING = Decoration.mark({ class: 'cm-nonmatchingBracket' });

// The parenthesis at the cursor (the one before it, else the one after it)
// and the one that matches it, counting only parentheses that stand as
// tokens (not those inside a quoted value): indexes into `parens`, the
// second -1 when none matches.
function bracketPair(parens, head) {
  let at = parens.findIndex((p) => p.to === head);
  if (at < 0) at = parens.findIndex((p) => p.from === head);
  if (at < 0) return null;
  const step = parens[at].open ? 1 : -1;
  let depth = 0;
  for (let i = at; i >= 0 && i < parens.length; i += step) {
    depth += parens[i].open === parens[at].open ? 1 : -1;
    if (depth === 0) return [at, i];
  }
  return [at, -1];
}

function decorationsOf(state) {
  const marks = [];
  const parens = [];
  for (let n = 1; n <= state.doc.lines; n += 1) {
    const line = state.doc.line(n);
    for (const token of tokensOf(line.text)) {
      const from = line.from + token.from;
      const to = line.from + token.to;
      if (token.kind === 'paren') parens.push({ from, to, open: line.text[token.from] === '(' });
      else if (token.kind) marks.push(TOKEN_MARKS[token.kind].range(from, to));
    }
  }
  const pair = bracketPair(parens, state.selection.main.head);
  if (pair) {
    const [at, other] = pair;
    const mark = other < 0 ? NOT_MATCHING : MATCHING;
    marks.push(mark.range(parens[at].from, parens[at].to));
    if (other >= 0) marks.push(mark.range(parens[other].from, parens[other].to));
  }
  return Decoration.set(marks, true);
}

// The colours of the language and its matched parentheses, worked out
// again whenever the text or the cursor moves: an input holds a line or a
// paste, which one pass over its tokens covers.
const highlighting = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.decorations = decorationsOf(view.state);
    }

    update(update) {
      if (update.docChanged || update.selectionSet) this.decorations = decorationsOf(update.state);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

function loadHistory() {
  try {
    const list = JSON.parse(localStorage.getItem(HISTORY_KEY) || '[]');
    return Array.isArray(list) ? list.slice(-HISTORY_LIMIT) : [];
  } catch {
    return [];
  }
}

// `onRun(lines)`: the lines typed; `onComplete(text, cursor)` resolves to
// the completion (dbms.js); `onCandidates(list)` shows candidates (an empty
// list: none to show).
export function createEditor(parent, { onRun, onComplete, onCandidates }) {
  const lines = loadHistory();
  let position = lines.length; // lines.length: the line being typed
  let typed = '';

  function setText(view, text) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: { anchor: text.length } });
  }

  function remember(text) {
    if (text.trim() === '' || lines[lines.length - 1] === text) return;
    lines.push(text);
    if (lines.length > HISTORY_LIMIT) lines.splice(0, lines.length - HISTORY_LIMIT);
    try {
      localStorage.setItem(HISTORY_KEY, JSON.stringify(lines));
    } catch {
      // a full or closed storage keeps the history of this visit only
    }
  }

  function run(view) {
    const text = view.state.doc.toString();
    const entered = text.split(/\r\n|\n|\r/);
    if (entered.length > 1 && entered[entered.length - 1] === '') entered.pop();
    for (const line of entered) remember(line);
    position = lines.length;
    typed = '';
    setText(view, '');
    onCandidates([]);
    onRun(entered);
    return true;
  }

  function walk(view, step) {
    const { state } = view;
    const line = state.doc.lineAt(state.selection.main.head);
    if (step < 0 && line.number > 1) return false;
    if (step > 0 && line.number < state.doc.lines) return false;
    const next = position + step;
    if (next < 0 || next > lines.length) return true;
    if (position === lines.length) typed = state.doc.toString();
    position = next;
    setText(view, position === lines.length ? typed : lines[position]);
    return true;
  }

  async function complete(view) {
    const text = view.state.doc.toString();
    const cursor = view.state.selection.main.head;
    const found = await onComplete(text, cursor);
    if (view.state.doc.toString() !== text || found.candidates.length === 0) {
      onCandidates([]);
      return;
    }
    const typedPart = text.slice(found.from, cursor);
    let insert = null;
    if (found.candidates.length === 1) {
      const [only] = found.candidates;
      insert = only + (found.blankAfter[0] ? ' ' : '');
      onCandidates([]);
    } else if (found.common.length > typedPart.length) {
      insert = found.common;
      onCandidates([]);
    } else {
      onCandidates(found.candidates);
    }
    if (insert !== null) {
      view.dispatch({ changes: { from: found.from, to: cursor, insert }, selection: { anchor: found.from + insert.length } });
    }
  }

  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        undoHistory(),
        drawSelection(),
        highlighting,
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({
          'aria-label': 'Statement (Enter runs it, Tab completes, Up and Down walk the history)',
          // The hint under the input says how to leave it, since Tab completes.
          'aria-describedby': 'input-hint',
          autocapitalize: 'off',
          autocorrect: 'off',
          spellcheck: 'false',
        }),
        keymap.of([
          { key: 'Enter', run },
          { key: 'ArrowUp', run: (v) => walk(v, -1) },
          { key: 'ArrowDown', run: (v) => walk(v, 1) },
          { key: 'Tab', run: (v) => { complete(v); return true; } },
          ...historyKeymap,
          // The keys of a line of text (moving, selecting, deleting), and
          // Ctrl-m to keep Tab for moving the focus; none of a code editor's
          // keys for lines, blocks, indentation or comments, which a line of
          // one statement has no use for.
          ...standardKeymap,
          { key: 'Ctrl-m', mac: 'Shift-Alt-m', run: toggleTabFocusMode },
        ]),
      ],
    }),
  });

  return {
    view,
    focus: () => view.focus(),
    text: () => view.state.doc.toString(),
    setText: (text) => setText(view, text),
    // Puts `text` in place of the selection, and the cursor after it.
    insert: (text) => {
      const { from, to } = view.state.selection.main;
      view.dispatch({ changes: { from, to, insert: text }, selection: { anchor: from + text.length } });
      view.focus();
    },
  };
}
