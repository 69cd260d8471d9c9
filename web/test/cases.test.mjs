// Every end-to-end case that needs no file but its own SAVE and OPEN, run
// through the page's console: the transcript must be the case's, byte for
// byte, and the scripts it saves the case's. The page behaves as a
// terminal, so a fatal line is abandoned and the next prompt follows it
// where the piped run of the case ended; its console shows the insertion
// traces here, as a visitor who typed .traces on sees them.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { PROMPT, openPage, root, start, transcript, typeLines } from './harness.mjs';

const cases = JSON.parse(execFileSync('python3', [
  path.join(root, 'web', 'test', 'cases.py'), path.join(root, 'tests', 'e2e', 'cases'),
], { encoding: 'utf8' }));

describe('the end-to-end cases in the console', { concurrency: 4 }, () => {
  let env;
  before(async () => { env = await start(); });
  after(() => env.stop());

  it('finds cases to run', () => assert.ok(cases.length > 40, `only ${cases.length} cases qualify`));

  for (const c of cases) {
    it(c.name, async () => {
      const context = await env.browser.newContext();
      await context.addInitScript(() => localStorage.setItem('dbms.settings', JSON.stringify(['.traces on'])));
      const page = await openPage(env, { context });
      try {
        await typeLines(page, c.lines);
        const ended = await page.evaluate(() => window.dbmsPage.state.db.ended);
        assert.equal(ended, c.endsSession, 'the session ends with EXIT and only then');
        const want = c.transcript.endsWith(PROMPT) || ended ? c.transcript : c.transcript + PROMPT;
        assert.equal(await transcript(page), want);
        const scripts = await page.evaluate(() => window.dbmsPage.state.db.scripts());
        for (const [file, text] of Object.entries(c.after)) {
          const saved = scripts.find(({ path: p }) => p === file);
          assert.ok(saved, `${file} was not saved`);
          assert.equal(saved.text, text, `${file} differs`);
        }
        assert.deepEqual(page.errors, []);
      } finally {
        await page.context().close();
      }
    });
  }
});
