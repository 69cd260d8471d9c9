// The browser's storage of the page (IndexedDB, through idb): the scripts
// that SAVE writes and OPEN reads, and the sessions' recovery records.
//
// A recovery record holds a session's command log as it stood after its
// last line, so that a session the page lost (a reload, a closed or crashed
// tab) can be built again; EXIT removes it, as a clean end at a terminal
// removes the recovery file. The log is kept in the pieces it grew by, each
// a record of its own, so that after a line only what it added is written
// (an OPEN of a long script adds megabytes once, not after every line). Each page holds a Web Lock named after its
// session while it lives, which tells the records of sessions still open in
// another tab from those left behind.
import { openDB } from 'idb';

const VERSION = 2;

// Pages of one storage tell each other of the scripts they wrote, so that
// every open page lists and opens what another saved.
function filesChannel(name) {
  return typeof BroadcastChannel === 'function' ? new BroadcastChannel(`${name}-files`) : null;
}

// The page's storage, or, when the browser gives it none (a private
// window, a page opened from disk, a database of that name made by
// something else), an error that says why.
export async function openStorage(name) {
  if (typeof indexedDB === 'undefined') throw new Error('this browser keeps nothing for the page');
  const db = await openDB(name, VERSION, {
    upgrade(db, oldVersion) {
      if (oldVersion < 1) {
        db.createObjectStore('files', { keyPath: 'path' });
        db.createObjectStore('sessions', { keyPath: 'id' });
      }
      if (oldVersion < 2) db.createObjectStore('logs', { keyPath: ['session', 'piece'] });
    },
  });
  for (const store of ['files', 'sessions', 'logs']) {
    if (!db.objectStoreNames.contains(store)) {
      db.close();
      throw new Error(`its database ${name} is not the page's`);
    }
  }
  return new Storage(db, name);
}

// Storage that keeps nothing past the visit, for a browser that gives the
// page none.
export function visitStorage() {
  const files = new Map();
  const sessions = new Map();
  return {
    files: async () => [...files.values()],
    writeFiles: async (changed, removed = []) => {
      for (const { path, text } of changed) files.set(path, { path, text });
      for (const path of removed) files.delete(path);
    },
    removeRecord: async (key) => { files.delete(key); },
    watchFiles: () => {},
    saveSession: async (record) => { sessions.set(record.id, record); },
    sessionLog: async () => new Uint8Array(0),
    removeSession: async (id) => { sessions.delete(id); },
    leftBehind: async () => [],
  };
}

// The pieces of one session's log.
function piecesOf(id, from = 0) {
  return IDBKeyRange.bound([id, from], [id, Infinity]);
}

class Storage {
  constructor(db, name) {
    this.db = db;
    this.channel = filesChannel(name);
  }

  // [{path, text, modified}], by path; `text` a string, or the bytes of a
  // file that is not UTF-8.
  async files() {
    return this.db.getAll('files');
  }

  async writeFiles(changed, removed = []) {
    if (changed.length === 0 && removed.length === 0) return;
    const tx = this.db.transaction('files', 'readwrite');
    const modified = Date.now();
    for (const { path, text } of changed) tx.store.put({ path, text, modified });
    for (const path of removed) tx.store.delete(path);
    await tx.done;
    if (this.channel) this.channel.postMessage({ changed: changed.map(({ path }) => path), removed });
  }

  // Removes the record of a file the page could not take (its key as the
  // record holds it), when the person asks.
  async removeRecord(key) {
    await this.db.delete('files', key);
  }

  // `listener(changed, removed)` hears of the scripts another page wrote
  // (records { path, text }) or removed (paths).
  watchFiles(listener) {
    if (!this.channel) return;
    this.channel.onmessage = async ({ data }) => {
      if (!data || !Array.isArray(data.changed) || !Array.isArray(data.removed)) return;
      const changed = [];
      for (const path of data.changed) {
        const record = await this.db.get('files', path);
        if (record) changed.push({ path: record.path, text: record.text });
      }
      listener(changed, data.removed.filter((path) => typeof path === 'string'));
    };
  }

  // Keeps `record` ({ id, started, updated, lines }) with its log: the
  // pieces kept before `from`, then `pieces` (UTF-8 bytes of whole lines).
  async saveSession(record, from, pieces) {
    const tx = this.db.transaction(['sessions', 'logs'], 'readwrite');
    const logs = tx.objectStore('logs');
    logs.delete(piecesOf(record.id, from));
    pieces.forEach((bytes, k) => logs.put({ session: record.id, piece: from + k, bytes }));
    tx.objectStore('sessions').put(record);
    await tx.done;
  }

  // A record's command log: its lines, or, as an earlier page kept it, a
  // list of lines in the record itself.
  async sessionLog(record) {
    if (Array.isArray(record.log)) return record.log.filter((line) => typeof line === 'string');
    const pieces = (await this.db.getAll('logs', piecesOf(record.id))).filter(({ bytes }) => bytes instanceof Uint8Array);
    const all = new Uint8Array(pieces.reduce((n, { bytes }) => n + bytes.length, 0));
    let at = 0;
    for (const { bytes } of pieces) {
      all.set(bytes, at);
      at += bytes.length;
    }
    return all;
  }

  async removeSession(id) {
    const tx = this.db.transaction(['sessions', 'logs'], 'readwrite');
    tx.objectStore('logs').delete(piecesOf(id));
    tx.objectStore('sessions').delete(id);
    await tx.done;
  }

  // The records of sessions no page holds any more, newest first, but for
  // those whose log is empty (they hold nothing). Nothing is changed:
  // records are removed only when the person says so, or when their page
  // ends them.
  async leftBehind() {
    const held = new Set();
    if (navigator.locks) {
      const { held: locks } = await navigator.locks.query();
      for (const lock of locks) held.add(lock.name);
    }
    const records = (await this.db.getAll('sessions')).filter(usableRecord);
    return records.filter((record) => !held.has(lockName(record.id)) && linesOf(record) > 0)
      .sort((a, b) => b.updated - a.updated);
  }
}

// A session's record as a page writes it (a record of another kind is left
// where it is, and alone).
function usableRecord(record) {
  return record && typeof record.id === 'string' && Number.isFinite(record.updated)
    && (Array.isArray(record.log) || Number.isInteger(record.lines));
}

// How many lines a record's log holds.
export function linesOf(record) {
  return Array.isArray(record.log) ? record.log.length : record.lines;
}

export function lockName(sessionId) {
  return `dbms-session-${sessionId}`;
}
