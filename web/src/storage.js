// The browser's storage of the page (IndexedDB, through idb): the scripts
// that SAVE writes and OPEN reads, and the sessions' recovery records.
//
// A recovery record holds a session's command log as it stood after its
// last line, so that a session the page lost (a reload, a closed or crashed
// tab) can be built again; EXIT removes it, as a clean end at a terminal
// removes the recovery file. Each page holds a Web Lock named after its
// session while it lives, which tells the records of sessions still open in
// another tab from those left behind.
import { openDB } from 'idb';

const VERSION = 1;

export async function openStorage(name) {
  const db = await openDB(name, VERSION, {
    upgrade(db) {
      db.createObjectStore('files', { keyPath: 'path' });
      db.createObjectStore('sessions', { keyPath: 'id' });
    },
  });
  return new Storage(db);
}

class Storage {
  constructor(db) {
    this.db = db;
  }

  // [{path, text, modified}], by path.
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
  }

  async saveSession(record) {
    await this.db.put('sessions', record);
  }

  async removeSession(id) {
    await this.db.delete('sessions', id);
  }

  // The records of sessions no page holds any more, newest first; those
  // whose log is empty are removed on the way (they hold nothing).
  async leftBehind() {
    const held = new Set();
    if (navigator.locks) {
      const { held: locks } = await navigator.locks.query();
      for (const lock of locks) held.add(lock.name);
    }
    const records = await this.db.getAll('sessions');
    const left = [];
    for (const record of records) {
      if (held.has(lockName(record.id))) continue;
      if (record.log.length === 0) {
        await this.removeSession(record.id);
      } else {
        left.push(record);
      }
    }
    return left.sort((a, b) => b.updated - a.updated);
  }
}

export function lockName(sessionId) {
  return `dbms-session-${sessionId}`;
}
