// The page's browser tests, as `make test` runs them (tests/CMakeLists.txt):
//
//   node web/test/run.mjs
//
// Runs every web/test/*.test.mjs with node's test runner against the built
// page (DBMS_WEB_PAGE, default build/web). Exits 77, which CTest counts as
// skipped, with a note when the page was not built or no Chromium is there.
// With --check it only says whether the tests can run here (exit 0) or why
// not (exit 77), and runs nothing.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missingPrerequisite } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const missing = missingPrerequisite();
if (missing) {
  console.log(`note: the web page's tests are skipped: ${missing}`);
  process.exit(77);
}
if (process.argv.includes('--check')) {
  console.log("the web page's tests can run here");
  process.exit(0);
}
const files = readdirSync(here).filter((name) => name.endsWith('.test.mjs')).sort()
  .map((name) => path.join(here, name));
const run = spawnSync(process.execPath, ['--test', '--test-reporter=spec', ...files], { stdio: 'inherit' });
process.exit(run.status ?? 1);
