// The web page against the native program, in the same run (make bench-web):
//
//   node bench/web_bench.mjs [--build build] [--tuples 100000]
//
// Measures, in headless Chromium on the page served from 127.0.0.1 (cross-
// origin isolated, for timers of microseconds):
//   - ready: from the start of navigation to the prompt being usable (the
//     page's ready mark), median of five fresh visits;
//   - the load and operator workloads of `make bench` (bench/generate.py) at
//     N tuples: "OPEN db ;" (median of three fresh sessions) and each
//     operator stored as r (after untimed runs, the mean of the faster half
//     of the timed ones), timed around the page's db.run() (the round trip through the
//     worker, the output included), with the worker's part and the
//     engine's call alone, and its work: each timed run less the empty line
//     run just before it;
//   - the same lines natively, in process, by bench/line_times.cpp
//     (dbms_line_times, built in build-bench/), a load in a fresh process;
//   - the fixed cost of a line: an empty line, both ways;
//   - SHOW's whole output crossing to the page, as an API session without
//     an output limit gets it;
//   - the page's files, gzipped (level 9).
// Goals: ready within 1 s, every line's work within 2 times the native time, the
// gzipped page within 1 MB. Writes the section "## The web page" of
// docs/bench.md and prints it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { findChromium, openPage, root, start } from '../web/test/harness.mjs';

const options = { build: 'build', tuples: 100000 };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const N = Number(options.tuples);
const page = path.resolve(root, options.build, 'web');
process.env.DBMS_WEB_PAGE = page;

const LOAD = 'OPEN db ;';
const EMPTY = '';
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
// The mean of the faster half: what a line takes when the machine lets it,
// to a fraction of the browser's timer's step (5 µs); the machine only
// ever holds a run up, and a run it held up counts for nothing.
const fasterHalf = (xs) => {
  const kept = [...xs].sort((a, b) => a - b).slice(0, Math.ceil(xs.length / 2));
  return kept.reduce((sum, x) => sum + x, 0) / kept.length;
};
// Untimed runs of a line before it is timed, and its timed runs.
const WARM_UP = 30;
const RUNS = 51;

function nativeTimes(work) {
  const bench = path.join(root, 'build-bench');
  execFileSync('cmake', ['-S', root, '-B', bench, '-DCMAKE_BUILD_TYPE=Release', '-DDBMS_BENCH=ON', '-DDBMS_TESTS=OFF'], { stdio: 'ignore' });
  execFileSync('cmake', ['--build', bench, '-j', '6', '--target', 'dbms_line_times'], { stdio: 'ignore' });
  const tool = path.join(bench, 'bench', 'dbms_line_times');
  const times = (repeats, lines) => JSON.parse(execFileSync(tool, [work, String(repeats), ...lines], { encoding: 'utf8', maxBuffer: 1 << 26 }));
  // A fresh session of the program is a fresh process, as the page's is a
  // fresh worker: three processes, one load each.
  const load = [0, 1, 2].map(() => times(1, [LOAD])[LOAD][0]);
  // Three sessions one after another in one process, whose later loads
  // reuse the memory the earlier ones freed.
  const loadInOneProcess = times(3, [LOAD])[LOAD];
  const ops = times(RUNS, OPERATORS.map(([, line]) => line));
  return {
    load: median(load),
    loadInOneProcess: median(loadInOneProcess),
    empty: median(times(25, [EMPTY])[EMPTY]),
    ops: Object.fromEntries(OPERATORS.map(([name, line]) => [name, fasterHalf(ops[line])])),
  };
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
  // One line's runs, all in the page: the first untimed ones let the
  // browser's optimising compiler take over the functions the line keeps
  // busy (Chromium compiles a function with its quick compiler first, and
  // again with its optimising one only once it has run a while); then each
  // timed run follows an empty line, whose time is the fixed cost of a line
  // at that moment. The seconds of the first run, and of each timed one:
  // through the page, in the worker, the engine's call, the empty line's.
  const timed = (line, warmUp, runs) => p.evaluate(async ({ l, warmUp: w, runs: n }) => {
    const db = window.dbmsPage.state.db;
    const once = async (text) => {
      const t0 = performance.now();
      const result = await db.run(text);
      const took = performance.now() - t0;
      return { took: took / 1000, worker: result.workerTime / 1000, engine: result.engineTime / 1000, result };
    };
    const ran = (run) => {
      if (run.result.outcome.end !== 'ran') throw new Error(`${l}: ${run.result.outcome.end} ${run.result.outcome.message}`);
      return run;
    };
    const got = { first: null, web: [], worker: [], engine: [], empty: [] };
    for (let i = 0; i < w; i += 1) {
      const run = ran(await once(l));
      if (i === 0) got.first = { took: run.took, engine: run.engine };
      await db.run('CLOSE r ;');
    }
    for (let i = 0; i < n; i += 1) {
      const empty = await once('');
      const run = ran(await once(l));
      got.web.push(run.took);
      got.worker.push(run.worker);
      got.engine.push(run.engine);
      got.empty.push(empty.took);
      await db.run('CLOSE r ;');
    }
    return got;
  }, { l: line, warmUp, runs });
  const load = [];
  for (let i = 0; i < 3; i += 1) {
    await p.evaluate(() => window.dbmsPage.state.db.restart());
    const { web, worker, engine } = await timed(LOAD, 0, 1);
    load.push([web[0], worker[0], engine[0]]);
  }
  const ops = {};
  const worker = {};
  const engine = {};
  const work = {};
  const first = {};
  for (const [name, line] of OPERATORS) {
    const got = await timed(line, WARM_UP, RUNS);
    ops[name] = fasterHalf(got.web);
    worker[name] = fasterHalf(got.worker);
    engine[name] = fasterHalf(got.engine);
    work[name] = Math.max(0, ops[name] - fasterHalf(got.empty));
    first[name] = got.first;
  }
  // An empty line: what every line costs beyond the engine's work.
  const empty = await p.evaluate(async (n) => {
    const db = window.dbmsPage.state.db;
    const took = [];
    const inWorker = [];
    const inEngine = [];
    for (let i = 0; i < n; i += 1) {
      const t0 = performance.now();
      const result = await db.run('');
      took.push(performance.now() - t0);
      inWorker.push(result.workerTime);
      inEngine.push(result.engineTime);
    }
    const middle = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)] / 1000;
    // A message to a worker that only answers, and the answer back.
    const echo = new Worker(URL.createObjectURL(new Blob(['onmessage = (e) => postMessage(e.data);'], { type: 'text/javascript' })));
    const trips = [];
    for (let i = 0; i < n; i += 1) {
      const t0 = performance.now();
      await new Promise((resolve) => { echo.onmessage = resolve; echo.postMessage({ id: i, type: 'run', line: '' }); });
      trips.push(performance.now() - t0);
    }
    echo.terminate();
    return [middle(took), middle(inWorker), middle(inEngine), middle(trips)];
  }, 51);
  // SHOW's whole output to the page: a session of the API without an
  // output limit, as an embedding page gets it by default; the bytes, and
  // the text decoded from them.
  const whole = await p.evaluate(async ({ show, repeats }) => {
    const { createDbms } = await import('./dbms.js');
    const files = Object.fromEntries(window.dbmsPage.state.db.scripts().map(({ path: name, text }) => [name, text]));
    const db = await createDbms({ files, examples: false });
    await db.run('OPEN db ;');
    let bytes = Infinity;
    let text = Infinity;
    let size = 0;
    for (let i = 0; i < repeats; i += 1) {
      const t0 = performance.now();
      const result = await db.run(show);
      const t1 = performance.now();
      size = result.text.length;
      const t2 = performance.now();
      bytes = Math.min(bytes, t1 - t0);
      text = Math.min(text, t2 - t0);
    }
    db.close();
    return { bytes: bytes / 1000, text: text / 1000, size };
  }, { show: OPERATORS.find(([name]) => name === 'show')[1], repeats: 7 });
  await p.context().close();
  return {
    ready: median(ready),
    load: median(load.map(([t]) => t)),
    loadWorker: median(load.map(([, w]) => w)),
    loadEngine: median(load.map(([, , e]) => e)),
    ops,
    worker,
    engine,
    work,
    first,
    empty: empty[0],
    emptyWorker: empty[1],
    emptyEngine: empty[2],
    echo: empty[3],
    whole,
  };
}

// The files a visit loads (the help pages only when asked for, and the
// page in one file, dbms.html, are apart).
function pageSize() {
  let raw = 0;
  let gzipped = 0;
  for (const name of readdirSync(page, { withFileTypes: true })) {
    if (!name.isFile() || name.name === 'dbms.html' || name.name.endsWith('.txt')) continue;
    const data = readFileSync(path.join(page, name.name));
    raw += data.length;
    gzipped += gzipSync(data, { level: 9 }).length;
  }
  const single = readFileSync(path.join(page, 'dbms.html'));
  return { raw, gzipped, single: single.length, singleGzipped: gzipSync(single, { level: 9 }).length };
}

const ms = (s) => `${(s * 1000).toFixed(1)} ms`;
// Seconds as the table shows them: to a tenth of a millisecond from 10 ms
// up, to a hundredth below, in microseconds below a tenth.
const fine = (s) => {
  if (s >= 0.01) return ms(s);
  if (s >= 0.0001) return `${(s * 1000).toFixed(2)} ms`;
  return `${(s * 1e6).toFixed(0)} µs`;
};
const ratioText = (r) => (Number.isFinite(r) ? r.toFixed(2) : '—');

function report(native, web, size) {
  const label = (name, line) => `${name} (\`${line.replace(/^r <- /, '').replace(/ ;$/, '')}\`)`;
  const rows = [['load (`OPEN db ;`)', native.load, web.load, web.loadWorker, web.loadEngine, Math.max(0, web.load - web.empty)],
    ...OPERATORS.map(([name, line]) => [label(name, line), native.ops[name], web.ops[name], web.worker[name], web.engine[name], web.work[name]])];
  const missed = [];
  if (web.ready > READY_GOAL_MS) missed.push(`ready after ${web.ready.toFixed(0)} ms (goal ${READY_GOAL_MS} ms)`);
  if (size.gzipped > SIZE_GOAL) missed.push(`the page is ${(size.gzipped / 1024).toFixed(0)} KiB gzipped (goal 1024 KiB)`);
  const lines = [
    '## The web page',
    '',
    `\`make bench-web\` (bench/web_bench.mjs), in headless ${execFileSync(env.chromium, ['--version'], { encoding: 'utf8' }).trim()} on the page served from 127.0.0.1 (cross-origin isolated, for timers of microseconds), beside the native program in the same run; ${N.toLocaleString('en')} tuples (bench/generate.py). Load average ${os.loadavg().map((l) => l.toFixed(1)).join(', ')}.`,
    '',
    `Ready (navigation to a usable prompt, median of five visits): ${web.ready.toFixed(0)} ms. The page: ${(size.raw / 1024).toFixed(0)} KiB, ${(size.gzipped / 1024).toFixed(0)} KiB gzipped (the files a visit loads); the page in one file (dbms.html): ${(size.single / 1024).toFixed(0)} KiB, ${(size.singleGzipped / 1024).toFixed(0)} KiB gzipped.`,
    '',
    'What each column measures:',
    '',
    '- native: the line run in process (bench/line_times.cpp), in a session at a terminal whose output is captured into memory, as the page\'s worker captures it; the load in a fresh process each time, as the page\'s load is in a fresh worker;',
    '- web: around the page\'s `db.run()`: the line sent to the worker, run there, and its answer back in the page: the outcome, what the line printed and logged, the relations, a SHOW\'s first 100 rows for its table; an output longer than the console shows (32 KiB) crosses as its first and last 16 KiB, the rest when the page asks for it;',
    '- in the worker: the worker\'s part of that, the engine\'s call and the answer made into JavaScript values (the rest is the two messages);',
    '- engine call: the engine\'s call alone (the line, its explanation, the answer\'s JSON text).',
    '',
    `Load: median of three fresh sessions. The other lines: in one session, ${WARM_UP} runs first that are not timed (see below), then ${RUNS} timed ones, of which each figure is the mean of the faster half (the machine only ever holds a run up; the mean measures a line shorter than the browser's timer's step of 5 µs); natively, the mean of the faster half of ${RUNS}.`,
    '',
    `- work: what the line itself costs the page beyond the fixed cost of a line, which the goal compares with the native time: each timed run follows an empty line (a line that does nothing), and the work is the web time less the empty lines' (the mean of the faster half of each); for the load, its time less the median of an empty line's.`,
    '',
    '| measure | native | web | web / native | work | work / native | in the worker | engine call | engine / native |',
    '|---|---:|---:|---:|---:|---:|---:|---:|---:|',
  ];
  const floor = web.empty;
  for (const [text, n, w, k, e, work] of rows) {
    const ratio = work / n;
    lines.push(`| ${text} | ${fine(n)} | ${fine(w)} | ${ratioText(w / n)} | ${fine(work)} | ${ratioText(ratio)} | ${fine(k)} | ${fine(e)} | ${ratioText(e / n)} |`);
    if (!(ratio <= RATIO_GOAL)) {
      missed.push(`${text}: its work is ${ratioText(ratio)} times the native time (goal ${RATIO_GOAL}); the engine's call alone is ${ratioText(e / n)} times`);
    }
  }
  lines.push('',
    `The fixed cost of a line: a line that does nothing (an empty line) takes ${fine(floor)} through the page, ${fine(web.emptyWorker)} of it in the worker (the engine's call, ${fine(web.emptyEngine)}, and the answer read out of the engine's memory); natively it takes ${fine(native.empty)}. What remains of it is the two messages between the page and its worker, each a task of the other thread's (a message to a worker that only answers, and its answer, take ${fine(web.echo)} together), and the page's own part: the answer parsed, the command log kept, the promise of \`run()\` settled. The worker is what keeps a long statement from freezing the page; a page that shares memory with it (which a static host cannot give without cross-origin isolation) could do without the messages.`,
    '',
    `The first run of each line, before the untimed ones: ${OPERATORS.map(([name]) => `${name} ${fine(web.first[name].took)} (its engine call ${fine(web.first[name].engine)})`).join(', ')}. Chromium compiles the engine as it first calls each function, with a compiler that compiles quickly, and compiles a function again with its optimising compiler once it has run a while (about 13 MB of its code executed); until then a loop of the engine over 100,000 tuples takes up to twice as long, which the untimed runs leave behind.`,
    '',
    `SHOW's whole output crossing to the page (an API session without an output limit, as \`createDbms\` starts one by default): \`${OPERATORS.find(([name]) => name === 'show')[1].replace(/ ;$/, '')}\`, ${(web.whole.size / 1048576).toFixed(1)} MiB of text, takes ${ms(web.whole.bytes)} as bytes, ${ms(web.whole.text)} with the text decoded from them (fastest of seven).`,
    '',
    `Natively, three loads one after another in one process (the later ones reuse the memory the earlier ones freed) take ${ms(native.loadInOneProcess)} (median).`,
    '',
    `Goals: ready within ${READY_GOAL_MS} ms, every line's work within ${RATIO_GOAL} times the native time, the page within 1 MiB gzipped.`,
    '',
    missed.length === 0 ? 'All met.' : `Missed:\n${missed.map((m) => `- ${m}`).join('\n')}`);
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
const env = await start({ isolated: true });
env.chromium = findChromium();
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
