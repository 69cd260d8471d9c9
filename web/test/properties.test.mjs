// Properties of what reaches the page from outside, tried on inputs made
// from a fixed seed (DBMS_PROPERTY_SEED) and as many of them as
// DBMS_PROPERTY_RUNS asks (a few hundred by default; the fuzzing stage of
// CI asks for more):
//
//   - a share link's decoder: whatever the fragment (a link mangled byte by
//     byte, base64 of anything, a deflated bomb), it settles to no session
//     or to texts, and a link the page makes gives back what it holds;
//   - the page's stored records: whatever the browser's storage holds for
//     the page (scripts, sessions and their logs, of any shape), the page
//     starts, runs a line, and changes nothing that is stored before the
//     visitor does something.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deflateRawSync } from 'node:zlib';
import { lastEntry, openPage, ready, start, typeLine } from './harness.mjs';

const SEED = Number(process.env.DBMS_PROPERTY_SEED || 20240531);
const RUNS = Number(process.env.DBMS_PROPERTY_RUNS || 300);

// A small generator of numbers from a seed (mulberry32).
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  return { next, int, pick };
}

const PIECES = ['CREATE TABLE t ( a INTEGER ) ;', 'INSERT INTO t VALUES FROM ( 1 ) ;', 'SAVE mine ;', 'OPEN mine ;', 'EXIT ;',
  '.export t t.csv', 'SHOW t ;', 'x <- t * t ;', '"', '\\', '\n', '\r\n', '\u0000', 'é', '∑', '😀', '\ud800', ' ', ';', '#s=', '%'];

function text(g, parts = 6) {
  let made = '';
  for (let i = g.int(parts); i >= 0; i -= 1) made += g.next() < 0.7 ? g.pick(PIECES) : String.fromCharCode(g.int(0x3000));
  return made;
}

// A value of any shape IndexedDB keeps.
function anything(g, depth = 0) {
  switch (g.int(depth > 1 ? 7 : 9)) {
    case 0: return text(g);
    case 1: return g.int(1000) - 500;
    case 2: return null;
    case 3: return undefined;
    case 4: return Uint8Array.from({ length: g.int(40) }, () => g.int(256));
    case 5: return g.next() < 0.5;
    case 6: return g.next() * 1e12;
    case 7: return Array.from({ length: g.int(4) }, () => anything(g, depth + 1));
    default: return Object.fromEntries(Array.from({ length: g.int(4) }, () => [g.pick(['path', 'text', 'id', 'log', 'lines', 'updated', 'bytes', 'x']), anything(g, depth + 1)]));
  }
}

// A key IndexedDB takes.
function key(g) {
  return g.pick([() => text(g, 3), () => `${text(g, 2)}.txt`, () => `examples/${g.pick(['university', 'company', 'x'])}.txt`,
    () => g.int(100), () => `a/${g.pick(['b', '..', '.', ''])}/c.txt`, () => [g.int(3), text(g, 1)], () => ''])();
}

function storeContents(g) {
  const files = Array.from({ length: g.int(5) }, () => ({ ...(g.next() < 0.3 ? anything(g) || {} : {}), path: key(g), text: g.next() < 0.6 ? text(g) : anything(g) }));
  const sessions = Array.from({ length: g.int(3) }, () => {
    const record = { id: g.next() < 0.8 ? `s${g.int(5)}` : key(g), updated: g.next() < 0.8 ? Date.now() - g.int(1e6) : anything(g) };
    if (g.next() < 0.5) record.log = g.next() < 0.8 ? Array.from({ length: g.int(4) }, () => (g.next() < 0.8 ? g.pick(PIECES) : anything(g))) : anything(g);
    else record.lines = g.next() < 0.8 ? g.int(5) : anything(g);
    return record;
  });
  const logs = Array.from({ length: g.int(4) }, () => ({
    session: g.next() < 0.8 ? `s${g.int(5)}` : key(g),
    piece: g.int(3),
    bytes: g.next() < 0.8 ? new TextEncoder().encode(Array.from({ length: g.int(4) }, () => `${g.pick(PIECES)}\n`).join('')) : anything(g),
  }));
  return { files, sessions, logs };
}

// Everything the page's database holds, as one comparable text.
function snapshot(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('dbms');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const names = [...db.objectStoreNames];
      const tx = db.transaction(names);
      const all = {};
      for (const name of names) {
        const request = tx.objectStore(name).getAll();
        request.onsuccess = () => { all[name] = request.result; };
      }
      tx.oncomplete = () => {
        db.close();
        resolve(JSON.stringify(all, (k, v) => (v instanceof Uint8Array ? { bytes: [...v] } : v === undefined ? '(undefined)' : v)));
      };
    };
  }));
}

function fill(page, contents) {
  return page.evaluate((c) => new Promise((resolve, reject) => {
    const open = indexedDB.open('dbms');
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['files', 'sessions', 'logs'], 'readwrite');
      const revive = (v) => (v && typeof v === 'object' && Array.isArray(v.__bytes) ? Uint8Array.from(v.__bytes) : v);
      for (const name of ['files', 'sessions', 'logs']) {
        for (const record of c[name]) {
          const value = Object.fromEntries(Object.entries(record).map(([k, v]) => [k, revive(v)]));
          try {
            tx.objectStore(name).put(value);
          } catch {
            // a key IndexedDB refuses: not stored, as no page could store it
          }
        }
      }
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = (e) => { e.preventDefault(); };
      tx.onabort = () => { db.close(); reject(tx.error); };
    };
  }), JSON.parse(JSON.stringify(contents, (k, v) => (v instanceof Uint8Array ? { __bytes: [...v] } : v))));
}

describe('properties of what reaches the page from outside', () => {
  let env;
  before(async () => { env = await start(); });
  after(() => env.stop());

  it(`decodes any link to no session or to texts, and a link it made to what it holds (seed ${SEED}, ${RUNS} runs)`, async () => {
    const g = generator(SEED);
    const page = await openPage(env);
    const made = [];
    for (let i = 0; i < Math.max(1, RUNS / 10); i += 1) made.push({ script: text(g, 30), input: text(g, 4) });
    const back = await page.evaluate(async (sessions) => {
      const { shareLink } = window.dbmsPage.share;
      const out = [];
      for (const s of sessions) {
        const link = await shareLink('http://x/', s);
        out.push(link.tooLong ? null : await window.dbmsPage.readLink(new URL(link.link).hash));
      }
      return out;
    }, made);
    made.forEach((s, i) => {
      assert.ok(back[i] !== null, `session ${i} came back`);
      assert.deepEqual(back[i], s);
    });
    // Links mangled, and fragments of anything.
    const fragments = [];
    const valid = deflateRawSync(Buffer.from(JSON.stringify({ script: 'CREATE TABLE t ( a INTEGER ) ;\n', input: 'SHOW t ;' })));
    for (let i = 0; i < RUNS; i += 1) {
      const bytes = Buffer.from(valid);
      for (let k = g.int(4); k >= 0; k -= 1) bytes[g.int(bytes.length)] = g.int(256);
      fragments.push(g.pick([
        () => `#s=${bytes.toString('base64url')}`,
        () => `#s=${bytes.toString('base64url').slice(0, g.int(bytes.length))}`,
        () => `#s=${deflateRawSync(Buffer.from(JSON.stringify(anything(g)) || 'null')).toString('base64url')}`,
        () => `#s=${Buffer.from(text(g, 8)).toString('base64url')}`,
        () => `#${text(g, 3)}`,
        () => `#s=${text(g, 5)}`,
      ])());
    }
    // A bomb: far more inflated than a link may hold.
    fragments.push(`#s=${deflateRawSync(Buffer.from(JSON.stringify({ script: 'x'.repeat(64 << 20) })), { level: 9 }).toString('base64url')}`);
    const read = await page.evaluate(async (list) => Promise.all(list.map(async (f) => {
      try {
        const got = await window.dbmsPage.readLink(f);
        return got === null || (typeof got.script === 'string' && typeof got.input === 'string' && Object.keys(got).length === 2) ? 'ok' : JSON.stringify(got);
      } catch (error) {
        return `threw ${error}`;
      }
    })), fragments);
    assert.deepEqual(read.filter((r) => r !== 'ok'), []);
    assert.equal(await page.evaluate((f) => window.dbmsPage.readLink(f), fragments.at(-1)), null);
    await page.context().close();
  });

  it(`starts over any stored records and changes none of them (seed ${SEED})`, async () => {
    const g = generator(SEED + 1);
    const sets = Math.max(3, Math.round(RUNS / 12));
    const context = await env.browser.newContext();
    for (let i = 0; i < sets; i += 1) {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(env.url);
      await ready(page);
      // Clear what the last set left, then put this one's records in.
      await page.evaluate(() => new Promise((resolve) => {
        const open = indexedDB.open('dbms');
        open.onsuccess = () => {
          const tx = open.result.transaction(['files', 'sessions', 'logs'], 'readwrite');
          for (const name of ['files', 'sessions', 'logs']) tx.objectStore(name).clear();
          tx.oncomplete = () => { open.result.close(); resolve(); };
        };
      }));
      const contents = storeContents(g);
      await fill(page, contents);
      const stored = await snapshot(page);
      await page.reload();
      await ready(page);
      assert.equal(await snapshot(page), stored, `set ${i}: ${JSON.stringify(contents).slice(0, 400)}`);
      await typeLine(page, 'SHOW MoarFood ;');
      assert.match(await lastEntry(page, 'pre.out'), /Hummus and Carrots/);
      assert.deepEqual(errors, [], `set ${i}`);
      await page.close();
    }
    await context.close();
  });
});
