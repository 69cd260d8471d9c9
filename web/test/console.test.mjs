// The console as the whole shell: the shell's own commands, the settings
// (the page's console starts without the insertion traces; the ES module
// keeps them), long replays folded with their text one click away, the view
// at a tall output's start, the help (pages from docs/*.md, links from the
// console's messages and from the examples), the keyboard (the Examples
// menu, the way out of the input), axe-core, deep nesting and the requests
// of the API, which always settle.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { entries, lastEntry, openPage, ready, root, start, transcript, typeLine, typeLines } from './harness.mjs';

const AXE = path.join(root, 'web', 'node_modules', 'axe-core', 'axe.min.js');

async function axe(page) {
  await page.addScriptTag({ content: readFileSync(AXE, 'utf8') });
  return page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
}

describe('the console', () => {
  let env;
  before(async () => { env = await start(); });
  after(() => env.stop());

  it('runs the shell\'s own commands, keeps its settings in this browser, and starts without the traces', async () => {
    const page = await openPage(env);
    const insert = 'INSERT INTO Food VALUES FROM ( "a" , "b" , "c" ) ;';
    const traced = 'Food 3\n3\n';
    await typeLines(page, ['.tables', insert]);
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('#console .entry pre.out')][0].textContent),
      'Food (Breakfast VARCHAR(20), Lunch VARCHAR(20), Dinner VARCHAR(20)): 3 tuples\nMoarFood (Dessert VARCHAR(20), Midnight Snack VARCHAR(20)): 2 tuples\n');
    assert.ok(!(await lastEntry(page, 'pre.out')).includes(traced));
    await typeLines(page, ['.traces on', insert]);
    assert.ok((await lastEntry(page, 'pre.out')).endsWith(traced));
    await typeLines(page, ['.notes off', 'x <- Food ;']);
    assert.equal(await lastEntry(page, '.notes'), null);
    await page.reload();
    await ready(page);
    await typeLines(page, ['.traces', '.notes', '.mode']);
    assert.ok((await transcript(page)).endsWith('.traces\n.traces on\nEnter DBMS Commands: .notes\n.notes off\nEnter DBMS Commands: .mode\n.mode columns\nEnter DBMS Commands: '));
    // .help, with the page's own keys and links; a command it does not know.
    await typeLine(page, '.help');
    const help = await lastEntry(page, 'pre.out');
    assert.match(help, /\n\.help WORD tells more of one/);
    assert.match(help, /\nShell commands, typed in the console/);
    assert.match(help, /Stop abandons a running statement; Escape, then Tab,\nleaves the input\./);
    assert.doesNotMatch(help, /terminal|Ctrl-/);
    await typeLine(page, '.help .mode');
    assert.match(await lastEntry(page, 'pre.out'), /Kept in this browser\.\n$/);
    const links = await page.evaluate(() => [...[...document.querySelectorAll('#console .entry')].at(-1).querySelectorAll('a')].map((a) => a.getAttribute('href')));
    assert.deepEqual(links, ['help/guide.html', 'help/answers.html', 'help/messages.html']);
    for (const file of ['help/guide.md', 'help/messages.md', ...links]) {
      assert.equal(await page.evaluate((f) => fetch(f).then((r) => r.status), file), 200, file);
    }
    await typeLine(page, '.nothing');
    assert.equal(await lastEntry(page, 'pre.out'), 'Not a shell command: .nothing; type .help\n');
    // None of them is part of the session: not logged, not saved.
    assert.deepEqual(await page.evaluate(() => window.dbmsPage.state.db.log().filter((l) => l.startsWith('.'))), []);
    await page.context().close();
  });

  it('hands what .export writes to the visitor as a download, keeping nothing of it', async () => {
    const page = await openPage(env);
    const [download] = await Promise.all([page.waitForEvent('download'), typeLine(page, '.export select ( Lunch == "Pizza" ) Food pizza.csv')]);
    assert.equal(download.suggestedFilename(), 'pizza.csv');
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    assert.equal(Buffer.concat(chunks).toString(), 'Breakfast,Lunch,Dinner\nBiscuits,Pizza,Ribs\n');
    assert.equal(await lastEntry(page, 'pre.out'), 'Exported 1 tuple to pizza.csv.\n');
    assert.deepEqual(await page.evaluate(() => window.dbmsPage.state.db.scripts()), []);
    await page.context().close();
  });

  it('starts afresh at .new, asking first when work is unsaved, and keeps the work when told', async () => {
    const page = await openPage(env);
    await typeLines(page, ['CREATE TABLE t ( a INTEGER ) ;', 'INSERT INTO t VALUES FROM ( 1 ) ;']);
    for (const [choice, output, relations] of [
      ['no', 'Nothing changed: SAVE name ; keeps the work, and .new then starts afresh.\n', ['Food', 'MoarFood', 't']],
      ['yes', 'A new session: the sample relations Food and MoarFood only, and nothing typed before.\n', ['Food', 'MoarFood']],
    ]) {
      const typed = typeLine(page, '.new');
      await page.waitForSelector('dialog.ask[open]');
      assert.equal(await page.textContent('dialog.ask .question'), '2 lines typed since the last SAVE are not saved; drop them?');
      await page.click(`dialog.ask button[value="${choice}"]`);
      await typed;
      assert.equal(await lastEntry(page, 'pre.out'), output);
      assert.deepEqual(await page.evaluate(() => window.dbmsPage.state.db.relations().map((r) => r.name)), relations);
    }
    assert.deepEqual(await page.evaluate(() => window.dbmsPage.state.db.log()), []);
    // Nothing unsaved: no question.
    await typeLine(page, '.new');
    assert.equal(await page.locator('dialog.ask').count(), 0);
    await page.context().close();
  });

  it('ends the session at .quit, as at EXIT', async () => {
    const page = await openPage(env);
    await typeLine(page, '.quit');
    assert.equal(await page.evaluate(() => window.dbmsPage.state.db.ended), true);
    assert.match(await page.textContent('#status'), /The session has ended/);
    await page.context().close();
  });

  it('keeps every output as the program prints it in the ES module, traces included, unless told', async () => {
    const page = await openPage(env);
    const got = await page.evaluate(async () => {
      const { createDbms } = await import('./dbms.js');
      const db = await createDbms({ examples: false });
      const traced = (await db.run('INSERT INTO Food VALUES FROM ( "a" , "b" , "c" ) ;')).text;
      await db.run('.traces off');
      const quiet = (await db.run('INSERT INTO Food VALUES FROM ( "d" , "e" , "f" ) ;')).text;
      const settings = db.settings();
      db.close();
      return { traced, quiet, settings };
    });
    assert.ok(got.traced.endsWith('Food 3\n3\n'));
    assert.ok(!got.quiet.includes('Food 4'));
    assert.deepEqual(got.settings, ['.notes on', '.mode columns', '.traces off', '.algebra spec']);
    await page.context().close();
  });

  it('folds the start-up display and an OPEN\'s replay to a line each, the exact text one click away', async () => {
    const page = await openPage(env);
    const startup = await page.evaluate(() => {
      const fold = document.querySelector('#console details.fold');
      return { open: fold.open, summary: fold.querySelector('summary').textContent, text: fold.querySelector('pre.startup').textContent, db: window.dbmsPage.state.db.startup };
    });
    assert.deepEqual({ open: startup.open, summary: startup.summary }, { open: false, summary: 'Start-up: the relations Food and MoarFood' });
    assert.equal(startup.text, startup.db);
    await typeLine(page, 'OPEN examples/university ;');
    const lines = readFileSync(path.join(root, 'examples', 'university.txt'), 'utf8').split('\n').filter((l) => l !== '').length;
    const opened = await page.evaluate(() => {
      const entry = [...document.querySelectorAll('#console .entry')].at(-1);
      const fold = entry.querySelector('details.fold');
      return { open: fold.open, summary: fold.querySelector('summary').textContent, height: entry.getBoundingClientRect().height };
    });
    assert.deepEqual({ open: opened.open, summary: opened.summary }, { open: false, summary: `OPEN examples/university: ${lines} statements` });
    assert.ok(opened.height < 80, `the folded replay stands ${opened.height} px tall`);
    await page.click('#console .entry details.fold summary');
    assert.match(await lastEntry(page, 'pre.out'), /Command: INSERT/);
    await page.context().close();
  });

  it('shows the start of a tall output, SHOW\'s table header in view', async () => {
    const page = await openPage(env, { viewport: { width: 1000, height: 600 } });
    let text = 'CREATE TABLE t ( n INTEGER ) PRIMARY KEY ( n ) ;\n';
    for (let i = 0; i < 300; i += 1) text += `INSERT INTO t VALUES FROM ( ${i} ) ;\n`;
    await page.evaluate((t) => window.dbmsPage.state.db.writeScript('t.txt', t), text);
    await typeLines(page, ['OPEN t ;', 'SHOW Food ;', 'SHOW t ;']);
    const place = await page.evaluate(() => {
      const view = document.getElementById('console').getBoundingClientRect();
      const entry = [...document.querySelectorAll('#console .entry')].at(-1);
      const header = entry.querySelector('.shown thead').getBoundingClientRect();
      return { view: [view.top, view.bottom], entryTop: entry.getBoundingClientRect().top, header: [header.top, header.bottom] };
    });
    assert.ok(Math.abs(place.entryTop - place.view[0]) < 2, JSON.stringify(place));
    assert.ok(place.header[0] >= place.view[0] && place.header[1] <= place.view[1], JSON.stringify(place));
    // A short output leaves the view at the bottom, as a terminal does.
    await typeLine(page, 'y <- Food + Food ;');
    await page.waitForFunction(() => { const c = document.getElementById('console'); return c.scrollHeight - c.scrollTop - c.clientHeight < 2; }, null, { timeout: 3000 });
    await page.context().close();
  });

  it('links each message to its entry in the catalogue, and each example to its chapter of the guide', async () => {
    const page = await openPage(env);
    const catalogue = await page.evaluate(() => fetch('help/messages.html').then((r) => r.text()));
    const guide = await page.evaluate(() => fetch('help/guide.html').then((r) => r.text()));
    const about = async () => page.evaluate(() => [...document.querySelectorAll('#console .entry')].at(-1).querySelector('.about a')?.getAttribute('href') ?? null);
    for (const [line, id] of [
      ['select ( Lunch == "Pizza" ) ( Food ) ;', 'not-a-valid-command-or-query'],
      ['SHOW Food', 'error-missing-semicolon'],
      ['x <- select ( Nothing == "a" ) Food ;', 'failure-to-return-the-requested-attribute-does-not-exist'],
      ['SHOW Food ;', null],
    ]) {
      await typeLine(page, line);
      const href = await about();
      assert.equal(href, id && `help/messages.html#${id}`, line);
      if (id) assert.ok(catalogue.includes(`id="${id}"`), id);
    }
    await page.focus('#examples');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await entries(page), 4, 'moving through the menu opens nothing');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('#console .page-note a')].some((a) => a.href.includes('guide.html#')));
    assert.match(await lastEntry(page, 'pre.echo'), /OPEN examples\/\w+ ;/);
    const chapter = await page.evaluate(() => [...document.querySelectorAll('#console .page-note a')].at(-1).getAttribute('href'));
    assert.ok(guide.includes(`id="${chapter.split('#')[1]}"`), chapter);
    // Every link between the help pages leads to an entry that is there.
    const pages = { guide, catalogue, answers: await page.evaluate(() => fetch('help/answers.html').then((r) => r.text())) };
    const ids = (html) => new Set([...html.matchAll(/\bid="([^"]+)"/g)].map((m) => m[1]));
    const byName = { 'guide.html': ids(guide), 'messages.html': ids(catalogue), 'answers.html': ids(pages.answers) };
    for (const [name, html] of [['guide.html', guide], ['messages.html', catalogue], ['answers.html', pages.answers]]) {
      for (const [, file, anchor] of html.matchAll(/href="([a-z]*\.html)?#([^"]+)"/g)) {
        assert.ok(byName[file || name].has(decodeURIComponent(anchor)), `${name}: ${file || ''}#${anchor}`);
      }
    }
    await page.context().close();
  });

  it('tells how to leave the input, and finds nothing serious for axe-core, light and dark, before and after a SHOW', async () => {
    for (const colorScheme of ['light', 'dark']) {
      const page = await openPage(env, { colorScheme });
      const hint = await page.evaluate(() => document.getElementById(document.querySelector('#input .cm-content').getAttribute('aria-describedby')).textContent);
      assert.match(hint, /Escape then Tab leaves the input/);
      assert.deepEqual(await axe(page), []);
      await typeLines(page, ['SHOW Food ;', 'SAVE food ;', 'Pizzas <- select ( Lunch == Pizza ) Food ;']);
      assert.deepEqual(await axe(page), []);
      await page.context().close();
    }
  });

  it('drops the lines of a paste still waiting when Stop is pressed', async () => {
    const page = await openPage(env);
    await page.evaluate(() => {
      window.dbmsPage.state.editor.setText(Array.from({ length: 5000 }, () => 'SHOW Food ;').join('\n'));
      document.getElementById('run').click();
    });
    await page.waitForFunction(() => document.querySelectorAll('#console .entry').length > 20);
    await page.click('#stop');
    await page.waitForFunction(() => document.body.dataset.busy === '0', null, { timeout: 10000 });
    const ran = await entries(page);
    assert.ok(ran < 5000, `${ran} lines ran`);
    await typeLine(page, 'SHOW MoarFood ;');
    assert.equal(await entries(page), ran + 1);
    await page.context().close();
  });

  it('refuses nesting deeper than the browser\'s stack holds, as the program does beyond its own, and stays whole', async () => {
    const page = await openPage(env);
    const got = await page.evaluate(async () => {
      const db = window.dbmsPage.state.db;
      const deep = (n) => `x <- Food + ${'( Food + '.repeat(n)}Food${' )'.repeat(n)} ;`;
      const ends = [];
      for (const n of [200, 5000, 999, 20000, 5000]) ends.push((await db.run(deep(n))).outcome);
      await db.run('SAVE deep ;');
      const opened = await db.run('OPEN deep ;');
      return { ends: ends.map((o) => o.end), messages: ends.map((o) => o.message), opened: opened.outcome.end };
    });
    assert.equal(got.ends[0], 'ran');
    assert.deepEqual(got.ends.slice(1), ['refused', 'refused', 'refused', 'refused']);
    for (const message of got.messages.slice(1)) assert.match(message, /^Failure to evaluate: the expression nests more than \d+ levels of parentheses\.$/);
    assert.equal(got.opened, 'ran');
    await page.context().close();
  });

  it('keeps the relations as the engine lists them through every kind of change', async () => {
    const page = await openPage(env);
    const got = await page.evaluate(async () => {
      const { createDbms } = await import('./dbms.js');
      const db = await createDbms({ examples: false });
      // Each line changes the list at another place: at its end, an older
      // relation's count or attributes, the middle, nothing (refused, SHOW).
      const lines = [
        'CREATE TABLE a ( n INTEGER ) PRIMARY KEY ( n ) ;',
        'INSERT INTO a VALUES FROM ( 1 ) ;',
        'r <- Food * a ;',
        'INSERT INTO Food VALUES FROM ( "x" , "y" , "z" ) ;',
        'a <- rename ( m ) a ;',
        'CLOSE MoarFood ;',
        'r <- select ( n == "1" ) r ;',
        'CLOSE nothing ;',
        'SHOW a ;',
        'CLOSE r ;',
        'CLOSE Food ;',
        'CLOSE a ;',
        'CREATE TABLE b ( s VARCHAR(8) ) PRIMARY KEY ( s ) ;',
      ];
      const seen = [];
      for (const line of lines) {
        await db.run(line);
        seen.push(JSON.stringify(db.relations()));
      }
      // A session built afresh from the same lines lists its relations whole.
      const fresh = await createDbms({ examples: false });
      const whole = [];
      for (const line of lines) {
        await fresh.restore(lines.slice(0, lines.indexOf(line) + 1));
        whole.push(JSON.stringify(fresh.relations()));
      }
      db.close();
      fresh.close();
      return { seen, whole };
    });
    assert.deepEqual(got.seen, got.whole);
    assert.match(got.seen[4], /"name":"a","attributes":\[\{"name":"n"/);
    assert.match(got.seen[4], /"name":"a","attributes":\[\{"name":"m"/);
    assert.equal(got.seen.at(-1), JSON.stringify([{ name: 'b', attributes: [{ name: 's', type: 'VARCHAR(8)', key: true }], tuples: 0 }]));
    await page.context().close();
  });

  it('settles every request of the API: a restore while lines run and wait, a restart, a close', async () => {
    const page = await openPage(env);
    const got = await page.evaluate(async () => {
      const { createDbms } = await import('./dbms.js');
      const db = await createDbms({ examples: false });
      let rows = 'CREATE TABLE b ( n INTEGER ) ;\n';
      for (let i = 0; i < 300; i += 1) rows += `INSERT INTO b VALUES FROM ( ${i} ) ;\n`;
      await db.writeScript('b.txt', rows);
      await db.run('OPEN b ;');
      await db.run('m <- rename ( m ) b ;');
      await db.run('k <- rename ( k ) b ;');
      await db.run('c <- b * m ;');
      const ends = {};
      const slow = db.run('x <- c * k ;').then((r) => { ends.slow = r.outcome.end; });
      const next = db.run('y <- Food + Food ;').then((r) => { ends.next = r.outcome.end; });
      await new Promise((r) => { setTimeout(r, 200); });
      const unbuilt = await db.restore(['CREATE TABLE restored ( a INTEGER ) ;']);
      await Promise.all([slow, next]);
      const after = (await db.run('SHOW restored ;')).outcome.end;
      const names = db.relations().map((r) => r.name);
      const again = db.run('x <- c * k ;').then((r) => r.outcome.end);
      const queued = db.run('SHOW Food ;').then((r) => r.outcome.end);
      await db.restart();
      ends.restarted = [await again, await queued];
      const closing = db.run('SHOW Food ;').then((r) => r.outcome.end);
      db.close();
      ends.closed = await closing;
      ends.afterClose = await db.run('SHOW Food ;').then(() => 'ran', (e) => e.message);
      // A request that fails in the worker builds the session again from
      // the page's log: what ran before it is all there.
      const other = await createDbms({ examples: false });
      await other.run('CREATE TABLE kept ( a INTEGER ) ;');
      ends.failedRequest = await other.writeScript('', 'x').then(() => 'written', () => 'failed');
      ends.afterFailure = [(await other.run('SHOW kept ;')).outcome.end, other.relations().map((r) => r.name).join(' '), other.log().join('|')];
      other.close();
      return { ends, unbuilt, after, names };
    });
    assert.deepEqual(got, {
      ends: {
        slow: 'interrupted',
        next: 'interrupted',
        restarted: ['interrupted', 'interrupted'],
        closed: 'interrupted',
        afterClose: 'the session is closed',
        failedRequest: 'failed',
        afterFailure: ['ran', 'Food MoarFood kept', 'CREATE TABLE kept ( a INTEGER ) ;|SHOW kept ;'],
      },
      unbuilt: [],
      after: 'ran',
      names: ['Food', 'MoarFood', 'restored'],
    });
    await page.context().close();
  });
});
