// The web page against the native program, in the same run (make bench-web):
//
//   node bench/web_bench.mjs [--build build] [--tuples 100000]
//
// Measures, in headless Chromium on the page served from 127.0.0.1:
//   - ready: from the start of navigation to the prompt being usable (the
//     page's ready mark), median of five fresh visits;
//   - the load and operator workloads of `make bench` (bench/generate.py) at
//     N tuples: "OPEN db ;" (median of three fresh sessions) and each
//     operator stored as r (fastest of seven), timed around the page's
//     db.run() (the round trip through the worker, the output included);
//   - the same lines natively, in process, by bench/line_times.cpp
//     (dbms_line_times, built in build-bench/);
//   - the page's files, gzipped (level 9).
// Goals: ready within 1 s, every line within 2 times the native time, the
// gzipped page within 1 MB. Writes the section "## The web page" of
// docs/bench.md and prints it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { openPage, root, start } from '../web/test/harness.mjs';

const options = { build: 'build', tuples: 100000 };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const N = Number(options.tuples);
const page = path.resolve(root, options.build, 'web');
process.env.DBMS_WEB_PAGE = page;

const LOAD = 'OPEN db ;';
const OPERATORS = [
  ['union', 'r <- a + b ;'],
  ['difference', 'r <- a - b ;'],
  ['select_integer', `r <- select ( id >= "${N / 2}" ) a ;`],
  ['select_text', 'r <- select ( city == "city7" ) a ;'],
  ['project', 'r <- project ( id , city ) a ;'],
  ['product', 'r <- x * y ;'],
  ['show', 'SHOW a ;'],
];
const READY_GOAL_MS = 1000;
const RATIO_GOAL = 2;
const SIZE_GOAL = 1 << 20;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fastest = (xs) => Math.min(...xs);

function nativeTimes(work) {
  const bench = path.join(root, 'build-bench');
  execFileSync('cmake', ['-S', root, '-B', bench, '-DCMAKE_BUILD_TYPE=Release', '-DDBMS_BENCH=ON', '-DDBMS_TESTS=OFF'], { stdio: 'ignore' });
  execFileSync('cmake', ['--build', bench, '-j', String(os.cpus().length), '--target', 'dbms_line_times'], { stdio: 'ignore' });
  const tool = path.join(bench, 'bench', 'dbms_line_times');
  const load = JSON.parse(execFileSync(tool, [work, '3', LOAD], { encoding: 'utf8' }))[LOAD];
  const ops = JSON.parse(execFileSync(tool, [work, '7', ...OPERATORS.map(([, line]) => line)], { encoding: 'utf8', maxBuffer: 1 << 26 }));
  return { load: median(load), ops: Object.fromEntries(OPERATORS.map(([name, line]) => [name, fastest(ops[line])])) };
}

async function webTimes(env, script) {
  const ready = [];
  for (let i = 0; i < 5; i += 1) {
    const visit = await openPage(env);
    ready.push(await visit.evaluate(() => window.dbmsPage.readyAt));
    await visit.context().close();
  }
  const p = await openPage(env);
  await p.evaluate((text) => window.dbmsPage.state.db.writeScript('db.txt', text), script);
  const timed = (line) => p.evaluate(async (l) => {
    const t0 = performance.now();
    const result = await window.dbmsPage.state.db.run(l);
    const took = performance.now() - t0;
    if (result.outcome.end !== 'ran') throw new Error(`${l}: ${result.outcome.end} ${result.outcome.message}`);
    return [took / 1000, result.engineTime / 1000];
  }, line);
  const load = [];
  for (let i = 0; i < 3; i += 1) {
    await p.evaluate(() => window.dbmsPage.state.db.restart());
    load.push(await timed(LOAD));
  }
  const ops = {};
  const engine = {};
  for (const [name, line] of OPERATORS) {
    const times = [];
    for (let i = 0; i < 7; i += 1) {
      times.push(await timed(line));
      await p.evaluate(() => window.dbmsPage.state.db.run('CLOSE r ;'));
    }
    ops[name] = fastest(times.map(([t]) => t));
    engine[name] = fastest(times.map(([, e]) => e));
  }
  await p.context().close();
  return {
    ready: median(ready),
    load: median(load.map(([t]) => t)),
    loadEngine: median(load.map(([, e]) => e)),
    ops,
    engine,
  };
}

function pageSize() {
  let raw = 0;
  let gzipped = 0;
  for (const name of readdirSync(page)) {
    const data = readFileSync(path.join(page, name));
    raw += data.length;
    gzipped += gzipSync(data, { level: 9 }).length;
  }
  return { raw, gzipped };
}

const ms = (s) => `${(s * 1000).toFixed(1)} ms`;

function report(native, web, size) {
  const rows = [['load (`OPEN db ;`)', native.load, web.load, web.loadEngine],
    ...OPERATORS.map(([name, line]) => [`${name} (\`${line.replace(/^r <- /, '').replace(/ ;$/, '')}\`)`, native.ops[name], web.ops[name], web.engine[name]])];
  const missed = [];
  if (web.ready > READY_GOAL_MS) missed.push(`ready after ${web.ready.toFixed(0)} ms (goal ${READY_GOAL_MS} ms)`);
  if (size.gzipped > SIZE_GOAL) missed.push(`the page is ${(size.gzipped / 1024).toFixed(0)} KiB gzipped (goal 1024 KiB)`);
  const lines = [
    '## The web page',
    '',
    `\`make bench-web\` (bench/web_bench.mjs), in headless ${execFileSync(env.chromium, ['--version'], { encoding: 'utf8' }).trim()} on the page served from 127.0.0.1, beside the native program in the same run; ${N.toLocaleString('en')} tuples (bench/generate.py). Web: around the page's \`db.run()\`, the round trip through the worker with the output; native: in process (bench/line_times.cpp), output captured as the page captures it. Load: median of three fresh sessions; operators: fastest of seven. Load average ${os.loadavg().map((l) => l.toFixed(1)).join(', ')}.`,
    '',
    `Ready (navigation to a usable prompt, median of five visits): ${web.ready.toFixed(0)} ms. The page: ${(size.raw / 1024).toFixed(0)} KiB, ${(size.gzipped / 1024).toFixed(0)} KiB gzipped (all files).`,
    '',
    'Web is the time around `db.run()` in the page; in the worker, the time of the engine\'s call alone (the line run and its result made into JavaScript values), without the messages between the page and the worker.',
    '',
    '| measure | native | web | web / native | in the worker | worker / native |',
    '|---|---:|---:|---:|---:|---:|',
  ];
  const ratioText = (r) => (Number.isFinite(r) ? r.toFixed(2) : '—');
  for (const [label, n, w, e] of rows) {
    const ratio = w / n;
    lines.push(`| ${label} | ${ms(n)} | ${ms(w)} | ${ratioText(ratio)} | ${ms(e)} | ${ratioText(e / n)} |`);
    if (!(ratio <= RATIO_GOAL)) missed.push(`${label}: ${ratioText(ratio)} times the native time (goal ${RATIO_GOAL})`);
  }
  lines.push('', `Goals: ready within ${READY_GOAL_MS} ms, every line within ${RATIO_GOAL} times the native time, the page within 1 MiB gzipped.`);
  lines.push('', missed.length === 0 ? 'All met.' : `Missed:\n${missed.map((m) => `- ${m}`).join('\n')}`);
  return `${lines.join('\n')}\n`;
}

function writeSection(section) {
  const file = path.join(root, 'docs', 'bench.md');
  let text = readFileSync(file, 'utf8');
  const start = text.indexOf('## The web page');
  if (start >= 0) {
    const next = text.indexOf('\n## ', start + 1);
    text = text.slice(0, start) + (next >= 0 ? text.slice(next + 1) : '');
  }
  writeFileSync(file, `${text.replace(/\n*$/, '\n\n')}${section}`);
}

const work = mkdtempSync(path.join(os.tmpdir(), 'dbms-web-bench-'));
const env = await start();
env.chromium = (await import('../web/test/harness.mjs')).findChromium();
try {
  execFileSync('python3', [path.join(root, 'bench', 'generate.py'), String(N), work]);
  const script = readFileSync(path.join(work, 'db.txt'), 'utf8');
  const native = nativeTimes(work);
  const web = await webTimes(env, script);
  const section = report(native, web, pageSize());
  writeSection(section);
  process.stdout.write(section);
} finally {
  await env.stop();
  rmSync(work, { recursive: true, force: true });
}
