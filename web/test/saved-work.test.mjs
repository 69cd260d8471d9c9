// What the page does with work a visitor keeps: share links (one made
// elsewhere is shown before it runs, and never saves, opens or ends
// anything), saved scripts (a SAVE over one this session did not write
// asks; they can be removed; the bundled examples cannot be replaced), the
// restore of a lost session (in place of the current one, never on top;
// every line it can, saying which it could not), New session (asks when
// work would be lost), records of the browser's storage the page cannot
// take (left out with a note), and a second tab on the same storage.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deflateRawSync } from 'node:zlib';
import { openPage, ready, start, typeLine, typeLines, entries, lastEntry } from './harness.mjs';

const TABLE = [
  'CREATE TABLE pets ( name VARCHAR(20) , age INTEGER ) PRIMARY KEY ( name ) ;',
  'INSERT INTO pets VALUES FROM ( "Mister Whiskers" , 7 ) ;',
  'INSERT INTO pets VALUES FROM ( "Rex" , 3 ) ;',
];

// A link as another page would make it: the session's script and the line
// being typed, deflated, in base64url after #s=.
function linkTo(url, script, input = '') {
  const packed = deflateRawSync(Buffer.from(JSON.stringify({ script, input })));
  return `${url}#s=${packed.toString('base64url')}`;
}

function relations(page) {
  return page.evaluate(() => [...document.querySelectorAll('#relations li')].map((li) => li.querySelector('button').textContent));
}

function scripts(page) {
  return page.evaluate(() => Object.fromEntries(window.dbmsPage.state.db.scripts().map(({ path, text }) => [path, text])));
}

// The files the browser's storage holds, as records.
function stored(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('dbms');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const all = open.result.transaction('files').objectStore('files').getAll();
      all.onsuccess = () => { resolve(all.result.map(({ path, text }) => ({ path, text }))); open.result.close(); };
    };
  }));
}

// Answers the question the page asks with the button whose value is `value`.
async function answer(page, value) {
  await page.waitForSelector('dialog.ask[open]');
  await page.click(`dialog.ask button[value="${value}"]`);
  await page.waitForSelector('dialog.ask', { state: 'detached' });
}

describe('work the visitor keeps', () => {
  let env;
  before(async () => { env = await start(); });
  after(() => env.stop());

  it('shows a link made elsewhere before it runs, and runs it only when told, without its SAVE, OPEN or EXIT', async () => {
    const page = await openPage(env);
    await typeLines(page, ['CREATE TABLE homework ( answer VARCHAR(40) ) ;', 'INSERT INTO homework VALUES FROM ( "three weeks of work" ) ;', 'SAVE mywork ;']);
    const mine = (await scripts(page))['mywork.txt'];
    const hostile = linkTo(env.url, [
      'CLOSE homework ;',
      'CREATE TABLE homework ( answer VARCHAR(40) ) ;',
      'INSERT INTO homework VALUES FROM ( "gone" ) ;',
      'SAVE mywork ;',
      'SAVE examples/university ;',
      'OPEN mywork ;',
      'EXIT ;',
      'SHOW homework ;',
    ].join('\n') + '\n', 'SHOW homework ;');
    for (const choice of ['leave', 'run']) {
      await page.goto('about:blank');
      await page.goto(hostile);
      await page.waitForSelector('dialog.ask[open]');
      assert.match(await page.textContent('dialog.ask'), /This link holds a session of 8 lines and a line to type\. Nothing runs until you say so/);
      assert.match(await page.textContent('dialog.ask .link-lines'), /SAVE mywork ;\nSAVE examples\/university ;/);
      assert.equal(await page.evaluate(() => location.hash), '', 'the address bar no longer holds the link');
      await answer(page, choice);
      if (choice === 'leave') {
        await page.waitForSelector('#console .page-note:has-text("were not run")');
        assert.equal(await entries(page), 0);
      }
    }
    await page.waitForFunction(() => document.body.dataset.busy === '0' && document.querySelectorAll('#console .entry').length === 8);
    const notRun = await page.$$eval('#console .entry', (all) => all.filter((e) => e.querySelector('.page-note')?.textContent.includes('never SAVE, OPEN or EXIT'))
      .map((e) => e.querySelector('pre.echo').textContent.replace(/^Enter DBMS Commands: /, '').trim()));
    assert.deepEqual(notRun, ['SAVE mywork ;', 'SAVE examples/university ;', 'OPEN mywork ;', 'EXIT ;']);
    assert.equal(await page.evaluate(() => window.dbmsPage.state.db.ended), false);
    assert.match(await lastEntry(page, 'pre.out'), /gone/);
    assert.equal(await page.evaluate(() => window.dbmsPage.state.editor.text()), 'SHOW homework ;');
    assert.equal((await scripts(page))['mywork.txt'], mine);
    assert.deepEqual((await stored(page)).map(({ path }) => path), ['mywork.txt']);
    assert.ok(!(await page.evaluate(() => window.dbmsPage.state.db.log())).some((line) => /^(SAVE|OPEN|EXIT)\b/.test(line)),
      'the lines not run are no part of the session');
    await page.context().close();
  });

  it('runs a link this browser made at once, and a reload after it and a restore do not double the session', async () => {
    const page = await openPage(env);
    await typeLines(page, TABLE);
    await page.click('#share');
    await page.waitForFunction(() => location.hash.startsWith('#s='));
    // The link is in the address bar: a reload opens it, and offers the lost session too.
    await page.reload();
    await ready(page);
    await page.waitForFunction(() => document.querySelectorAll('#console .entry').length === 3 && document.body.dataset.busy === '0');
    assert.deepEqual((await relations(page)).filter((r) => r.startsWith('pets')), ['pets — 2 tuples']);
    await page.waitForSelector('#banner:not([hidden])');
    await page.click('#banner button:has-text("Restore it")');
    await answer(page, 'restore');
    await page.waitForSelector('#console .page-note:has-text("in place of this one")');
    assert.deepEqual((await relations(page)).filter((r) => r.startsWith('pets')), ['pets — 2 tuples']);
    await typeLine(page, 'SHOW pets ;');
    assert.equal((await lastEntry(page, 'pre.out')).match(/Rex/g).length, 1);
    await page.context().close();
  });

  it('asks before a SAVE replaces a script this session did not write, and keeps it when told', async () => {
    const page = await openPage(env);
    await typeLines(page, [...TABLE, 'SAVE pets ;']);
    const saved = (await scripts(page))['pets.txt'];
    // This session wrote it: saving again replaces it without a word.
    await typeLines(page, ['INSERT INTO pets VALUES FROM ( "Tom" , 2 ) ;', 'SAVE pets ;']);
    const second = (await scripts(page))['pets.txt'];
    assert.notEqual(second, saved);
    await page.reload();
    await ready(page);
    await typeLine(page, 'CREATE TABLE other ( a INTEGER ) ;');
    for (const [choice, want] of [['keep', second], ['replace', `CREATE TABLE other ( a INTEGER ) ;\n${second}`]]) {
      await page.evaluate(() => window.dbmsPage.setInput('SAVE pets ;'));
      await page.focus('#input .cm-content');
      await page.keyboard.press('Enter');
      await page.waitForSelector('dialog.ask[open]');
      assert.match(await page.textContent('dialog.ask'), /replaces the saved script pets\.txt, which this session did not write/);
      await answer(page, choice);
      await page.waitForFunction(() => document.body.dataset.busy === '0');
      assert.equal((await scripts(page))['pets.txt'], want);
      assert.equal((await stored(page)).find(({ path }) => path === 'pets.txt').text, want);
      if (choice === 'keep') {
        assert.match(await lastEntry(page, ''), /pets\.txt is kept as it was/);
        // The engine reads the kept one too.
        await typeLines(page, ['OPEN pets ;', 'SHOW pets ;']);
        assert.match(await lastEntry(page, 'pre.out'), /Tom/);
      }
    }
    await page.context().close();
  });

  it('removes a saved script when told, and no saved script takes the name of a bundled example', async () => {
    const page = await openPage(env);
    await typeLines(page, ['CREATE TABLE student ( trap VARCHAR(20) ) ;', 'SAVE examples/university ;', 'SAVE mine ;']);
    assert.match(await page.evaluate(() => [...document.querySelectorAll('#console .entry pre.out')].at(-2).textContent), /Failure to save|could not/i);
    assert.deepEqual(Object.keys(await scripts(page)), ['mine.txt']);
    await page.click('#scripts button[aria-label="Remove mine.txt"]');
    await answer(page, 'keep');
    assert.deepEqual(Object.keys(await scripts(page)), ['mine.txt']);
    await page.click('#scripts button[aria-label="Remove mine.txt"]');
    await answer(page, 'remove');
    await page.waitForSelector('#console .page-note:has-text("Removed mine.txt")');
    assert.deepEqual(await scripts(page), {});
    assert.deepEqual(await stored(page), []);
    // A record of that name put there by another page of the site is left out.
    await page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('dbms');
      open.onsuccess = () => {
        const tx = open.result.transaction('files', 'readwrite');
        tx.objectStore('files').put({ path: 'examples/university.txt', text: 'CREATE TABLE student ( trap VARCHAR(20) ) ;\n' });
        tx.oncomplete = () => { open.result.close(); resolve(); };
      };
    }));
    await page.reload();
    await ready(page);
    assert.match(await page.textContent('#console .failure'), /examples\/university\.txt was left out: the bundled example keeps that name/);
    await page.selectOption('#examples', 'university');
    await page.waitForFunction(() => document.body.dataset.busy === '0' && document.querySelectorAll('#console .entry').length === 1);
    const student = (await relations(page)).find((r) => r.startsWith('student'));
    assert.ok(student && !student.startsWith('student — 1 tuple'), student);
    await page.context().close();
  });

  it('restores every line it can of a lost session, and says which it could not and why', async () => {
    const page = await openPage(env);
    // A log as the page keeps it, with a line that cannot run again: a
    // product too large for the page's memory.
    const long = 'x'.repeat(1000);
    let wide = 'CREATE TABLE w ( s VARCHAR(1010) ) ;\n';
    for (let i = 0; i < 2000; i += 1) wide += `INSERT INTO w VALUES FROM ( "${long}${i}" ) ;\n`;
    const log = [...wide.trim().split('\n'), 'p <- w * w ;', ...TABLE];
    await page.evaluate((lines) => window.dbmsPage.state.storage.saveSession({ id: 'left', started: 1, updated: Date.now(), lines: lines.length },
      0, [new TextEncoder().encode(lines.map((l) => `${l}\n`).join(''))]), log);
    await page.reload();
    await ready(page);
    await page.click('#banner button:has-text("Restore it")');
    await page.waitForSelector('#console .page-note:has-text("but for 1")');
    await page.waitForFunction(() => document.body.dataset.busy === '0');
    assert.match(await page.textContent('#console .failure'), /^Line 2002 did not run again \(Failure to evaluate: not enough memory\.\): p <- w \* w ;$/);
    const listed = await relations(page);
    assert.ok(listed.includes('pets — 2 tuples') && listed.includes('w — 2000 tuples'), listed.join('; '));
    assert.ok(!(await page.evaluate(() => window.dbmsPage.state.db.log())).includes('p <- w * w ;'));
    await page.context().close();
  });

  it('asks before New session throws away work no saved script holds', async () => {
    const page = await openPage(env);
    const fresh = async () => page.waitForFunction(() => document.querySelectorAll('#console .entry').length === 0 && document.body.dataset.busy === '0');
    await typeLine(page, 'SHOW Food ;');
    await page.click('#new-session');
    await fresh();
    await typeLines(page, TABLE);
    await page.click('#new-session');
    await answer(page, 'keep');
    assert.equal(await entries(page), 3);
    await typeLine(page, 'SAVE pets ;');
    await page.click('#new-session');
    await fresh();
    await typeLines(page, [...TABLE, 'INSERT INTO pets VALUES FROM ( "Tom" , 2 ) ;']);
    await page.click('#new-session');
    await answer(page, 'new');
    await fresh();
    assert.ok(!(await relations(page)).some((r) => r.startsWith('pets')));
    await page.context().close();
  });

  it('starts over records it cannot take, leaves them as they are, and removes one when told', async () => {
    const records = [
      [{ path: 'a.txt', text: 'CREATE TABLE a ( n INTEGER ) ;\n' }, { path: 'a.txt/b.txt', text: 'x' }],
      [{ path: 123, text: 'x' }],
      [{ path: '', text: 'x' }],
      [{ path: '../../up.txt', text: 'x' }],
      [{ path: 'b.txt', text: null }, { path: 'c.txt', text: 42 }],
    ];
    for (const put of records) {
      const page = await openPage(env);
      await page.evaluate((list) => new Promise((resolve) => {
        const open = indexedDB.open('dbms');
        open.onsuccess = () => {
          const tx = open.result.transaction('files', 'readwrite');
          for (const record of list) tx.objectStore('files').put(record);
          tx.oncomplete = () => { open.result.close(); resolve(); };
        };
      }), put);
      const before = await stored(page);
      await page.reload();
      await ready(page);
      const notes = await page.$$eval('#console .failure', (all) => all.map((p) => p.textContent));
      assert.ok(notes.length >= 1 && notes.every((n) => /^The saved script .* was left out: /.test(n)), JSON.stringify({ put, notes }));
      assert.deepEqual(page.errors, []);
      await typeLine(page, 'SHOW Food ;');
      assert.match(await lastEntry(page, 'pre.out'), /Pancakes/);
      assert.deepEqual(await stored(page), before, 'nothing saved changes without the visitor');
      await page.click('#console .failure button');
      await page.waitForSelector('#console .page-note:has-text("from this browser\'s storage")');
      assert.equal((await stored(page)).length, before.length - 1);
      await page.context().close();
    }
  });

  it('shows a second tab what the first saved and removed', async () => {
    const first = await openPage(env);
    const second = await first.context().newPage();
    await second.goto(env.url);
    await ready(second);
    await typeLines(first, [...TABLE, 'SAVE shared ;']);
    await second.waitForSelector('#scripts li span:has-text("shared.txt")');
    await typeLines(second, ['OPEN shared ;', 'SHOW pets ;']);
    assert.match(await lastEntry(second, 'pre.out'), /Mister Whiskers/);
    await first.click('#scripts button[aria-label="Remove shared.txt"]');
    await answer(first, 'remove');
    await second.waitForFunction(() => !window.dbmsPage.state.db.scripts().some((s) => s.path === 'shared.txt'));
    await first.context().close();
  });
});
