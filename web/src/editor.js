// The input line: a CodeMirror editor that behaves as the prompt does at a
// terminal. Enter runs what is typed (each line of a paste in turn), Up and
// Down walk the history (kept in this browser, 1,000 lines at most, as the
// terminal keeps its history file), Tab completes with the program's own
// completion, and the language is highlighted with its parentheses matched.
// Escape then Tab moves the focus on, as in every CodeMirror editor (the
// hint under the input says so), and Shift+Tab moves it back.
import { EditorState } from '@codemirror/state';
import { EditorView, keymap, drawSelection } from '@codemirror/view';
import { defaultKeymap, historyKeymap, history as undoHistory } from '@codemirror/commands';
import { StreamLanguage, bracketMatching, syntaxHighlighting, HighlightStyle } from '@codemirror/language';
import { tags } from '@lezer/highlight';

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
// quote runs through the next one, as the program reads them.
const language = StreamLanguage.define({
  name: 'dbms',
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.peek() === '"') {
      stream.next();
      if (stream.skipTo('"')) stream.next();
      else stream.skipToEnd();
      stream.match(/^[^\s]*/);
      return 'string';
    }
    if (stream.eat('(') || stream.eat(')')) return 'paren';
    const word = stream.match(/^[^\s()]+/);
    if (!word) {
      stream.next();
      return null;
    }
    const text = word[0];
    if (KEYWORDS.has(text) || /^VARCHAR\(?/.test(text)) return 'keyword';
    if (OPERATORS.has(text)) return 'operator';
    if (/^-?\d+$/.test(text)) return 'number';
    return null;
  },
});

const highlight = HighlightStyle.define([
  { tag: tags.keyword, class: 'tok-keyword' },
  { tag: tags.string, class: 'tok-string' },
  { tag: tags.number, class: 'tok-number' },
  { tag: tags.operator, class: 'tok-operator' },
]);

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
        language,
        syntaxHighlighting(highlight),
        bracketMatching(),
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
          ...defaultKeymap,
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
