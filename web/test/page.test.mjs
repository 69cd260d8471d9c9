// What the page adds around the console: completion, the tables, the
// explainer, scripts in the browser's storage across a reload, share links,
// upload and download, CSV files dropped on the page, Stop, the offer to
// restore a lost session, and its use with the keyboard and at 360 px.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, ready, start, transcript, typeLine, typeLines, lastEntry, entries } from './harness.mjs';

const TABLE = [
  'CREATE TABLE pets ( name VARCHAR(20) , age INTEGER ) PRIMARY KEY ( name ) ;',
  'INSERT INTO pets VALUES FROM ( "Mister Whiskers" , 7 ) ;',
  'INSERT INTO pets VALUES FROM ( "Rex" , 3 ) ;',
];

// A script of `rows` INSERT lines into t ( n INTEGER , label VARCHAR(40) ).
function script(rows, label = (i) => `row ${i}`) {
  let text = 'CREATE TABLE t ( n INTEGER , label VARCHAR(40) ) PRIMARY KEY ( n ) ;\n';
  for (let i = 0; i < rows; i += 1) text += `INSERT INTO t VALUES FROM ( ${i} , "${label(i)}" ) ;\n`;
  return text;
}

function input(page) {
  return page.evaluate(() => window.dbmsPage.state.editor.text());
}

async function pressTab(page, text) {
  await page.evaluate((t) => window.dbmsPage.setInput(t), text);
  await page.focus('#input .cm-content');
  await page.keyboard.press('Tab');
}

// Each relation of the side panel: its button's text, then its attributes.
function relations(page) {
  return page.evaluate(() => [...document.querySelectorAll('#relations li')].map((li) => li.textContent));
}

// Drops `files` ([{ name, text }]) on the page as a person drops them.
function drop(page, files) {
  return page.evaluate((list) => {
    const data = new DataTransfer();
    for (const { name, text } of list) data.items.add(new File([text], name, { type: 'text/csv' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files);
}

describe('the page', () => {
  let env;
  before(async () => { env = await start(); });
  after(() => env.stop());

  it('completes with the program\'s completion: command words, attributes, scripts, a list of several', async () => {
    const page = await openPage(env);
    await pressTab(page, 'CRE');
    await page.waitForFunction(() => window.dbmsPage.state.editor.text() === 'CREATE TABLE ');
    await pressTab(page, 'x <- project ( Lu');
    await page.waitForFunction(() => window.dbmsPage.state.editor.text() === 'x <- project ( Lunch ');
    await typeLine(page, 'SAVE mine ;');
    await pressTab(page, 'OPEN mi');
    await page.waitForFunction(() => window.dbmsPage.state.editor.text() === 'OPEN mine ');
    await pressTab(page, 'SHOW ');
    await page.waitForFunction(() => document.getElementById('candidates').textContent.includes('MoarFood'));
    assert.match(await page.textContent('#candidates'), /\bFood\b/);
    assert.equal(await input(page), 'SHOW ');
    await page.context().close();
  });

  it('colours the language as the program reads its tokens, and matches the parenthesis at the cursor', async () => {
    const page = await openPage(env);
    const marks = () => page.evaluate(() => [...document.querySelectorAll('#input .cm-content span[class]')]
      .map((span) => `${span.className}:${span.textContent}`));
    // A quoted value runs to its closing quote and on to the blank, parentheses
    // and all; elsewhere a parenthesis stands alone (VARCHAR(8) is three
    // tokens); a bare integer is a number.
    await page.evaluate(() => window.dbmsPage.setInput('x <- select ( a == "b ( c"d ) VARCHAR(8) -12 t ;'));
    assert.deepEqual(await marks(), ['tok-operator:<-', 'tok-keyword:select', 'tok-operator:==',
      'tok-string:"b ( c"d', 'tok-keyword:VARCHAR', 'tok-number:8', 'tok-number:-12', 'tok-operator:;']);
    // The cursor after the closing parenthesis of the condition: the pair is
    // marked; the one inside the quoted value takes no part.
    await page.evaluate(() => window.dbmsPage.setInput('SHOW ( select ( a == "(" ) t ) ;'));
    const at = (offset) => page.evaluate((n) => window.dbmsPage.state.editor.view.dispatch({ selection: { anchor: n } }), offset);
    const brackets = () => page.evaluate(() => [...document.querySelectorAll('#input .cm-matchingBracket, #input .cm-nonmatchingBracket')]
      .map((span) => `${span.className}@${window.dbmsPage.state.editor.view.posAtDOM(span)}`));
    await at(26);
    assert.deepEqual(await brackets(), ['cm-matchingBracket@14', 'cm-matchingBracket@25']);
    await at(6);
    assert.deepEqual(await brackets(), ['cm-matchingBracket@5', 'cm-matchingBracket@29']);
    await page.evaluate(() => window.dbmsPage.setInput('SHOW ( Food ;'));
    await at(6);
    assert.deepEqual(await brackets(), ['cm-nonmatchingBracket@5']);
    await page.context().close();
  });

  it('lists the relations, shows one as a table, and shows the result of SHOW beside the transcript', async () => {
    const page = await openPage(env);
    await typeLines(page, TABLE);
    const listed = await relations(page);
    assert.ok(listed.some((text) => text.startsWith('pets — 2 tuples') && text.includes('name VARCHAR(20), age INTEGER')), listed.join('\n'));
    await page.click('#relations button:has-text("pets")');
    await page.waitForSelector('#table-view table');
    const header = await page.$$eval('#table-view th', (cells) => cells.map((c) => c.textContent));
    assert.deepEqual(header, ['nameVARCHAR(20)', 'ageINTEGER']);
    const rows = await page.$$eval('#table-view tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    assert.deepEqual(rows, [['Mister Whiskers', '7'], ['Rex', '3']]);
    // Cells reach the table as the program holds them.
    const odd = ['back\\slash', 'tab\there', 'café ∑'];
    await typeLines(page, ['CREATE TABLE odd ( s VARCHAR(20) ) PRIMARY KEY ( s ) ;',
      ...odd.map((cell) => `INSERT INTO odd VALUES FROM ( "${cell}" ) ;`)]);
    await page.click('#relations button:has-text("odd")');
    await page.waitForSelector('#table-view caption:has-text("odd")');
    const cells = await page.$$eval('#table-view tbody td', (tds) => tds.map((c) => c.textContent));
    assert.deepEqual(cells, odd);

    await typeLine(page, 'SHOW ( pets * MoarFood ) ;');
    const shown = await page.evaluate(() => {
      const entry = [...document.querySelectorAll('#console .entry')].pop();
      return {
        transcript: entry.querySelector('.shown pre.tx').textContent,
        header: [...entry.querySelectorAll('.shown th')].map((c) => c.firstChild.textContent),
        rows: entry.querySelectorAll('.shown tbody tr').length,
      };
    });
    assert.match(shown.transcript, /^\nPassing the following arguments to dbEngine: \nCommand: SHOW\n/);
    assert.deepEqual(shown.header, ['name', 'age', 'Dessert', 'Midnight Snack']);
    assert.equal(shown.rows, 4);
    await page.context().close();
  });

  it('shows a long output as its beginning and end, downloads all of it, and lets go of old ones', async () => {
    const page = await openPage(env);
    const text = script(4000, (i) => `row ${i} of a long output, all of it kept`);
    await page.evaluate((t) => window.dbmsPage.state.db.writeScript('long.txt', t), text);
    await typeLines(page, ['OPEN long ;', 'SHOW t ;']);
    // All of it, as a session of the API without a limit prints it.
    const whole = await page.evaluate(async (t) => {
      const { createDbms } = await import('./dbms.js');
      const db = await createDbms({ files: { 'long.txt': t }, examples: false });
      await db.run('OPEN long ;');
      const shown = (await db.run('SHOW t ;')).text;
      db.close();
      return shown;
    }, text);
    assert.ok(whole.length > 32768 && whole.includes('row 3999 of a long output'));
    const entry = await page.evaluate(() => {
      const pre = [...document.querySelectorAll('#console .entry')].pop().querySelector('pre.out');
      return { full: pre.dataset.full, head: pre.firstChild.textContent, tail: pre.lastChild.textContent };
    });
    assert.equal(entry.full, 'no');
    assert.ok(whole.startsWith(entry.head) && whole.endsWith(entry.tail));
    assert.ok(entry.head.length + entry.tail.length <= 32768);
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#console .entry').last().locator('button:has-text("download all of it")').click(),
    ]);
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    assert.equal(Buffer.concat(chunks).toString(), whole);
    // The worker keeps the newest long outputs, up to 8 MiB; older ones and
    // those of a stopped session are let go.
    const kept = await page.evaluate(async () => {
      const db = window.dbmsPage.state.db;
      const first = await db.run('SHOW t ;');
      let last = first;
      for (let i = 0; i < 50; i += 1) last = await db.run('SHOW t ;');
      const result = { first: await first.whole(), last: (await last.whole()).length, size: last.cut.size };
      await db.run('CLOSE t ;');
      await db.restore([]);
      result.afterRestart = await last.whole();
      return result;
    });
    assert.deepEqual(kept, { first: null, last: kept.size, size: Buffer.byteLength(whole), afterRestart: null });
    await page.context().close();
  });

  it('explains a query: the tree with its counts, and the note with its caret under the statement', async () => {
    const page = await openPage(env);
    await typeLine(page, 'Pizzas <- select ( Lunch == Pizza ) Food ;');
    const notes = await lastEntry(page, '.notes');
    assert.equal(notes, [
      '  Pizzas <- select ( Lunch == Pizza ) Food ;',
      '                              ^',
      '  note: `Pizza` names no attribute and is not quoted, so it is compared as the empty text; write "Pizza"',
      '',
    ].join('\n'));
    const why = await lastEntry(page, 'details.why pre');
    assert.match(why, /^ {2}select \( Lunch == Pizza \): 0 tuples of \(Breakfast, Lunch, Dinner\)\n {4}relation Food: 3 tuples of \(Breakfast, Lunch, Dinner\)\n/);
    // explain() runs on copies: the relation it would change stays as it was.
    const text = await page.evaluate(() => window.dbmsPage.state.db.explain('INSERT INTO Food VALUES FROM RELATION ( Food + Food ) ;'));
    assert.match(text, /union \+: 3 tuples/);
    assert.ok((await relations(page)).some((t) => t.startsWith('Food — 3 tuples')));
    await typeLine(page, 'SHOW Food ;');
    assert.equal((await lastEntry(page, 'pre.out')).match(/Pancakes/g).length, 1);
    await page.context().close();
  });

  it('switches to the course algebra, keeps the switch across a reload, and types its symbols', async () => {
    const page = await openPage(env);
    await page.click('#course');
    await page.waitForFunction(() => window.dbmsPage.transcript().includes('Algebra: course.'));
    await page.waitForFunction(() => !document.getElementById('symbols').hidden);
    await page.evaluate(() => window.dbmsPage.setInput('x <- Food'));
    await page.click('#symbols button[title="join"]');
    assert.equal(await input(page), 'x <- Food \u22c8 ');
    await typeLines(page, ['SHOW project ( Lunch ) Food \u22c8 MoarFood ;', '.sql Food join MoarFood ;']);
    assert.match(await lastEntry(page, 'pre.out'), /^SELECT DISTINCT \* FROM Food, MoarFood;/);
    // The run of lines is rebuilt in the same algebra after a reload.
    await page.reload();
    await ready(page);
    assert.equal(await page.isChecked('#course'), true);
    await typeLine(page, 'SHOW Food join Food ;');
    assert.match(await lastEntry(page, 'pre.out'), /Pancakes/);
    await page.click('#course');
    await page.waitForFunction(() => document.getElementById('symbols').hidden);
    // The language's own: a name alone is the empty relation.
    await typeLines(page, ['x <- Food ;', 'SHOW x ;']);
    assert.equal(await lastEntry(page, 'pre.out'),
      '\nPassing the following arguments to dbEngine: \nCommand: SHOW\n--------------------------\nx\n--------------------------\n');
    // A script saved in the course algebra switches to it when opened, and
    // the switch says so.
    await page.click('#course');
    await page.waitForFunction(() => !document.getElementById('symbols').hidden);
    await typeLine(page, 'SAVE sets ;');
    await page.click('#course');
    await page.waitForFunction(() => document.getElementById('symbols').hidden);
    await typeLine(page, 'OPEN sets ;');
    assert.match(await lastEntry(page, 'pre.out'), /Algebra: course, as sets\.txt asks/);
    assert.equal(await page.isChecked('#course'), true);
    assert.equal(await page.isHidden('#symbols'), false);
    assert.ok((await page.evaluate(() => window.dbmsPage.state.db.settings())).includes('.algebra course'));
    await page.context().close();
  });

  it('keeps a saved script across a reload, lists it, and OPEN reads it back', async () => {
    const page = await openPage(env);
    await typeLines(page, [...TABLE, 'SAVE pets ;']);
    await page.reload();
    await ready(page);
    assert.deepEqual(await page.$$eval('#scripts li span', (s) => s.map((e) => e.textContent)), ['pets.txt']);
    await typeLines(page, ['OPEN pets ;', 'SHOW pets ;']);
    assert.match(await lastEntry(page, 'pre.out'), /Mister Whiskers\nRex\n/);
    await page.context().close();
  });

  it('offers to restore a session lost in a reload, and not one that ended with EXIT', async () => {
    const page = await openPage(env);
    await typeLines(page, [...TABLE, 'CLOSE MoarFood ;']);
    await page.reload();
    await ready(page);
    await page.waitForSelector('#banner:not([hidden])');
    assert.match(await page.textContent('#banner'), /\(4 lines\) was not ended/);
    await page.click('#banner button:has-text("Restore it")');
    await page.waitForFunction(() => [...document.querySelectorAll('#relations button')].some((b) => b.textContent.startsWith('pets — 2 tuples')));
    assert.ok(!(await relations(page)).some((t) => t.startsWith('MoarFood')), 'the CLOSE is restored too');
    await typeLine(page, 'EXIT ;');
    await page.reload();
    await ready(page);
    assert.equal(await page.isHidden('#banner'), true);
    await page.context().close();
  });

  it('shares a session by a link that keeps long scripts and line breaks, and refuses one too long', async () => {
    const page = await openPage(env);
    await page.evaluate((text) => window.dbmsPage.state.db.writeScript('long.txt', text), script(150));
    await typeLine(page, 'OPEN long ;');
    await page.evaluate(() => window.dbmsPage.setInput('SHOW t ;\nSHOW Food ;'));
    await page.click('#share');
    await page.waitForFunction(() => location.hash.startsWith('#s='));
    const link = await page.evaluate(() => location.href);
    await page.context().close();

    // Another browser's link is shown before it runs.
    const opened = await openPage(env, { url: link });
    await opened.click('dialog.ask button[value="run"]');
    await opened.waitForFunction(() => [...document.querySelectorAll('#relations button')].some((b) => b.textContent.startsWith('t — 150 tuples')));
    assert.equal(await input(opened), 'SHOW t ;\nSHOW Food ;');
    assert.equal(await entries(opened), 151);
    assert.equal(await opened.evaluate(() => location.hash), '');
    await opened.context().close();

    const big = await openPage(env);
    const noise = (i) => Math.abs(Math.sin(i + 1) * 1e9).toString(36).slice(0, 12);
    await big.evaluate((text) => window.dbmsPage.state.db.writeScript('big.txt', text), script(1500, noise));
    await typeLine(big, 'OPEN big ;');
    await big.click('#share');
    await big.waitForSelector('#console .failure:has-text("too long for a link")');
    assert.equal(await big.evaluate(() => location.hash), '');
    assert.ok(await big.isVisible('#console .failure button:has-text("Download session.txt")'));
    await big.context().close();
  });

  it('uploads a script and downloads a saved one as NAME.txt', async () => {
    const page = await openPage(env);
    const text = TABLE.join('\n') + '\n';
    await page.setInputFiles('#upload', { name: 'up.txt', mimeType: 'text/plain', buffer: Buffer.from(text) });
    await page.waitForSelector('#scripts li span:has-text("up.txt")');
    await typeLines(page, ['OPEN up ;', 'SAVE copy ;']);
    assert.ok((await relations(page)).some((t) => t.startsWith('pets — 2 tuples')));
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.click('#scripts button[aria-label="Download copy.txt"]'),
    ]);
    assert.equal(download.suggestedFilename(), 'copy.txt');
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    assert.equal(Buffer.concat(chunks).toString(), text);
    await page.context().close();
  });

  it('makes a dropped CSV file a relation through the CSV import, and shows its refusal', async () => {
    const page = await openPage(env);
    await drop(page, [{ name: 'courses.csv', text: 'code,title,credits\n101,"Databases, first part",4\n102,Logic,3\n' }]);
    await page.waitForFunction(() => [...document.querySelectorAll('#relations button')].some((b) => b.textContent.startsWith('courses — 2 tuples')));
    assert.match(await transcript(page), /Enter DBMS Commands: OPEN courses ;\n/);
    const listed = await relations(page);
    assert.ok(listed.some((t) => t.includes('code INTEGER, title VARCHAR(21), credits INTEGER')), listed.join('\n'));

    // The types it chose are said.
    await page.waitForSelector('#console .page-note:has-text("Imported courses.csv")');
    assert.match(await page.textContent('#console .page-note:has-text("Imported courses.csv")'), /into the script courses\.txt: code INTEGER, title VARCHAR\(21\), credits INTEGER\./);

    // A file refused for want of an option of the importer: the option is
    // offered, and taken.
    for (const [name, text, button, relation, attributes] of [
      ['broken.csv', 'a,b\n1,"say ""hi"""\n', "Write ' for each double quote", 'broken — 1 tuple', 'a INTEGER, b VARCHAR(8)'],
      ['my names.csv', 'first name,last name\nAda,Lovelace\n', 'Tidy the names', 'my_names — 1 tuple', 'first_name VARCHAR(3), last_name VARCHAR(8)'],
    ]) {
      await drop(page, [{ name, text }]);
      const refusal = page.locator('#console .failure', { hasText: `${name} was not imported` });
      await refusal.waitFor();
      await refusal.locator('button', { hasText: button }).click();
      await page.waitForFunction((r) => [...document.querySelectorAll('#relations button')].some((b) => b.textContent === r), relation);
      assert.ok((await relations(page)).some((t) => t === `${relation}${attributes}`), (await relations(page)).join('\n'));
    }
    assert.match(await page.textContent('#console .failure'), /dbms-csv: broken.csv: row 2, column "b": the value holds a double quote/);
    const quoted = await page.evaluate(() => window.dbmsPage.state.db.scripts().find((f) => f.path === 'broken.txt').text);
    assert.match(quoted, /\( 1 , "say 'hi'" \)/);
    await page.context().close();
  });

  it('keeps the bytes of uploads and CSV files that are not UTF-8, and makes their names one token', async () => {
    const page = await openPage(env);
    // As a spreadsheet on Windows writes it: Latin-1.
    const latin = Buffer.from('name,city\nJos\xe9,M\xfcnchen\nAna,Z\xfcrich\n', 'latin1');
    await page.setInputFiles('#csv', { name: 'latin.csv', mimeType: 'text/csv', buffer: latin });
    await page.waitForFunction(() => [...document.querySelectorAll('#relations button')].some((b) => b.textContent.startsWith('latin — 2 tuples')));
    const script = await page.evaluate(() => [...window.dbmsPage.state.db.scripts().find((f) => f.path === 'latin.txt').bytes]);
    const kept = Buffer.from(script).toString('latin1');
    assert.match(kept, /name VARCHAR\(4\) , city VARCHAR\(7\)/);
    assert.ok(kept.includes('( "Jos\xe9" , "M\xfcnchen" )'), kept);
    const upload = Buffer.concat([Buffer.from('CREATE TABLE t ( s VARCHAR(10) ) ;\nINSERT INTO t VALUES FROM ( "caf'), Buffer.from([0xe9]), Buffer.from('" ) ;\n')]);
    await page.setInputFiles('#upload', { name: 'my work.txt', mimeType: 'text/plain', buffer: upload });
    await page.waitForSelector('#console .page-note:has-text("Uploaded my work.txt (as my_work.txt, a name OPEN reads): OPEN my_work ; loads it.")');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#scripts button[aria-label="Download my_work.txt"]')]);
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    assert.deepEqual(Buffer.concat(chunks), upload);
    await typeLines(page, ['OPEN my_work ;', 'x <- select ( s == "caf" ) t ;']);
    assert.ok((await relations(page)).some((t) => t.startsWith('t — 1 tuple')));
    // The bytes stay through a reload (the browser's storage).
    await page.reload();
    await ready(page);
    assert.deepEqual(await page.evaluate(() => [...window.dbmsPage.state.db.scripts().find((f) => f.path === 'my_work.txt').bytes]), [...upload]);
    await page.context().close();
  });

  it('stops a long product and keeps everything before it', async () => {
    const page = await openPage(env);
    let rows = 'CREATE TABLE a ( n INTEGER ) PRIMARY KEY ( n ) ;\n';
    for (let i = 0; i < 6000; i += 1) rows += `INSERT INTO a VALUES FROM ( ${i} ) ;\n`;
    await page.evaluate((text) => window.dbmsPage.state.db.writeScript('a.txt', text), rows);
    await typeLines(page, ['OPEN a ;', 'b <- rename ( m ) a ;']);
    const before = await entries(page);
    await page.evaluate(() => window.dbmsPage.setInput('p <- a * b ;'));
    await page.focus('#input .cm-content');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#stop:not([disabled])');
    await page.click('#stop');
    await page.waitForFunction((n) => document.querySelectorAll('#console .entry').length > n
      && document.body.dataset.busy === '0', before);
    assert.match(await lastEntry(page, '.page-note'), /^Stopped: the statement was abandoned/);
    const listed = await relations(page);
    assert.ok(listed.some((t) => t.startsWith('a — 6000 tuples')) && listed.some((t) => t.startsWith('b — 6000 tuples')));
    assert.ok(!listed.some((t) => t.startsWith('p ')), 'the stopped product left nothing');
    await typeLine(page, 'SAVE after ;');
    const saved = await page.evaluate(() => window.dbmsPage.state.db.scripts().find((s) => s.path === 'after.txt').text);
    assert.ok(saved.endsWith('b <- rename ( m ) a ;\n'), 'the stopped line is not in the log');
    await page.context().close();
  });

  it('refuses a product too large for the page\'s memory as the program does, and goes on', async () => {
    const page = await openPage(env);
    const long = 'x'.repeat(1000);
    await page.evaluate((text) => window.dbmsPage.state.db.writeScript('wide.txt', text), script(2000, (i) => `${long}${i}`).replace('VARCHAR(40)', 'VARCHAR(1010)'));
    await typeLines(page, ['OPEN wide ;', 'p <- t * t ;', 'SHOW Food ;']);
    const shown = await transcript(page);
    assert.ok(shown.includes('Enter DBMS Commands: p <- t * t ;\nPassing query to dbEngine.\nFailure to evaluate: not enough memory.\nEnter DBMS Commands: SHOW Food ;\n'), shown.slice(-400));
    assert.ok(!(await relations(page)).some((t) => t.startsWith('p ')));
    await page.context().close();
  });

  it('names every control, follows the dark scheme, and fits 360 px', async () => {
    const page = await openPage(env, { colorScheme: 'dark', viewport: { width: 360, height: 740 } });
    const unnamed = await page.evaluate(() => [...document.querySelectorAll('button, select, input, [contenteditable]')]
      .filter((e) => !(e.getAttribute('aria-label') || e.textContent.trim() || e.closest('label')?.textContent.trim()))
      .map((e) => e.outerHTML.slice(0, 80)));
    assert.deepEqual(unnamed, []);
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, 'rgb(21, 23, 26)');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360), 'no sideways scrolling at 360 px');
    // The keyboard alone: the input line has the focus, Enter runs.
    await page.keyboard.type('SHOW Food ;');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('#console .entry').length === 1 && document.body.dataset.busy === '0');
    assert.match(await lastEntry(page, 'pre.out'), /Turkey Sandwich/);
    // Tab completes in the input line; Escape then Tab moves the focus on.
    await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'run');
    await page.context().close();
  });
});
