// The page wherever a teacher puts it: under a folder of a course's web
// space, on plain HTTP from a host that is not this machine (no secure
// context), opened from disk (index.html, and the page in one file,
// dbms.html), from a host that sends the engine with another type, and
// reloaded without the network once it has been loaded.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { lastEntry, pageFolder, ready, start, typeLine } from './harness.mjs';

// Loads `url` in a context of its own and runs SHOW Food there.
async function showsFood(env, url, contextOptions = {}) {
  const context = await env.browser.newContext(contextOptions);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // What the browser says in its console as an error: a file it was asked
  // for and refused, among others.
  const complaints = [];
  page.on('console', (message) => { if (message.type() === 'error') complaints.push(message.text()); });
  await page.goto(url);
  await ready(page);
  await typeLine(page, 'SHOW Food ;');
  const out = await lastEntry(page, 'pre.out');
  const startup = await page.evaluate(() => document.querySelector('#console pre.startup').textContent);
  return { context, page, out, startup, errors, complaints };
}

describe('where the page is served from', () => {
  const log = [];
  let env;
  let plain;
  before(async () => {
    env = await start({ under: '/course/db/', log });
    // A host of its own: a second loopback address, with a name.
    plain = await start({ host: '127.0.0.2', browserArgs: ['--host-resolver-rules=MAP dbms-course.test 127.0.0.2'], wasmType: 'application/octet-stream' });
  });
  after(async () => {
    await env.stop();
    await plain.stop();
  });

  it('works under a folder of a web space, asking nothing outside it', async () => {
    const { context, out, errors, complaints } = await showsFood(env, env.url);
    assert.match(out, /Turkey Sandwich/);
    assert.deepEqual(errors, []);
    assert.deepEqual(complaints, []);
    assert.deepEqual(log.filter((url) => !url.startsWith('/course/db/')), []);
    await context.close();
  });

  it('works on plain HTTP from another host, whose engine comes with another type', async () => {
    const url = `http://dbms-course.test:${plain.port}/`;
    const { context, page, out, errors } = await showsFood(plain, url);
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    assert.match(out, /Turkey Sandwich/);
    // Its storage works there too.
    await typeLine(page, 'SAVE food ;');
    await page.reload();
    await ready(page);
    assert.deepEqual(await page.$$eval('#scripts li span', (s) => s.map((e) => e.textContent)), ['food.txt']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('works opened from disk, index.html and the page in one file alike, quietly, and keeps its scripts there', async () => {
    const folder = pageFolder();
    const served = await showsFood(plain, plain.url);
    for (const file of ['index.html', 'dbms.html']) {
      const { context, page, out, startup, complaints } = await showsFood(plain, pathToFileURL(path.join(folder, file)).href);
      // index.html asks for nothing a page from disk may not have before it opens dbms.html.
      assert.deepEqual(complaints, [], file);
      assert.equal(out, served.out);
      assert.equal(startup, served.startup);
      assert.match(page.url(), /\/dbms\.html$/);
      await typeLine(page, 'SAVE food ;');
      assert.deepEqual(await page.evaluate(() => window.dbmsPage.state.db.scripts().map((s) => s.path)), ['food.txt']);
      // The help is inside it too.
      await page.click('#help');
      await page.waitForSelector('dialog.help-dialog[open] h1:has-text("A guide to the language")');
      await context.close();
    }
    await served.context.close();
    // It names no file beside it but the help, which it holds and shows itself.
    const single = readFileSync(path.join(folder, 'dbms.html'), 'utf8');
    const named = [...single.matchAll(/\b(?:src|href)="([^"#][^"]*)"/g)].map((m) => m[1]).filter((ref) => !ref.startsWith('data:'));
    assert.deepEqual([...new Set(named)].filter((ref) => !/^(help\/)?(guide|answers|messages)\.html(#|$)/.test(ref)), []);
  });

  it('comes back on a reload without the network, once loaded', async () => {
    const context = await env.browser.newContext();
    const page = await context.newPage();
    await page.goto(env.url);
    await ready(page);
    assert.ok(await page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active)));
    await typeLine(page, 'SAVE food ;');
    await context.setOffline(true);
    assert.equal(await page.evaluate(() => fetch(`index.html?probe=${Date.now()}`).then(() => 'answered', () => 'refused')), 'refused');
    await page.reload();
    await ready(page);
    await typeLine(page, 'OPEN food ;');
    await typeLine(page, 'SHOW Food ;');
    assert.match(await lastEntry(page, 'pre.out'), /Turkey Sandwich/);
    await page.click('#new-session');
    await page.waitForFunction(() => document.querySelectorAll('#console .entry').length === 0 && document.body.dataset.busy === '0');
    await typeLine(page, 'SHOW Food ;');
    assert.match(await lastEntry(page, 'pre.out'), /Turkey Sandwich/);
    const guide = await page.evaluate(() => fetch('help/guide.html').then((r) => r.text()));
    assert.match(guide, /A guide to the language/);
    await context.close();
  });
});
