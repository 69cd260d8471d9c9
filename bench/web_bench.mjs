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
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { findChromium, openPage, root, start } from '../web/test/harness.mjs';
import { serve } from '../web/serve.mjs';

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
// The page's console: the output it shows of a line, and its settings.
const PAGE_OUTPUT_LIMIT = 32768;
const PAGE_SETTINGS = ['.traces off'];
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

// What runs in the browser: the lines timed around db.run() of a session
// made as the page makes its own (its console's output limit, its
// settings), given the benchmark's script. Serialised into the page that
// linesInABrowser serves; returns seconds.
async function measureLines(createDbms, { load, operators, warmUp, runs, outputLimit, settings, show }) {
  const files = { 'db.txt': await (await fetch('db.txt')).text() };
  const db = await createDbms({ files, outputLimit, settings });
  const once = async (text) => {
    const t0 = performance.now();
    const result = await db.run(text);
    const took = performance.now() - t0;
    return { took: took / 1000, worker: result.workerTime / 1000, engine: result.engineTime / 1000, result };
  };
  const ran = (line, run) => {
    if (run.result.outcome.end !== 'ran') throw new Error(`${line}: ${run.result.outcome.end} ${run.result.outcome.message}`);
    return run;
  };
  // One line's runs: the first untimed ones let the browser's optimising
  // compiler take over the functions the line keeps busy (Chromium compiles
  // a function with its quick compiler first, and again with its optimising
  // one only once it has run a while); then each timed run follows an
  // empty line, whose time is the fixed cost of a line at that moment.
  // Short lines get more timed runs, up to a second's worth, since their
  // work is the difference of two times much longer than it.
  const timed = async (line, w, least) => {
    const got = { first: null, web: [], worker: [], engine: [], empty: [] };
    let last = Infinity;
    for (let i = 0; i < w; i += 1) {
      const run = ran(line, await once(line));
      if (i === 0) got.first = { took: run.took, engine: run.engine };
      last = run.took;
      await db.run('CLOSE r ;');
    }
    const n = Math.max(least, Math.min(20 * least, Math.floor(1 / (2 * last))));
    for (let i = 0; i < n; i += 1) {
      const empty = await once('');
      const run = ran(line, await once(line));
      got.web.push(run.took);
      got.worker.push(run.worker);
      got.engine.push(run.engine);
      got.empty.push(empty.took);
      await db.run('CLOSE r ;');
    }
    return got;
  };
  const loads = [];
  for (let i = 0; i < 3; i += 1) {
    await db.restart();
    const got = await timed(load, 0, 1);
    loads.push([got.web[0], got.worker[0], got.engine[0]]);
  }
  const lines = {};
  for (const [name, line] of operators) lines[name] = await timed(line, warmUp, runs);
  // An empty line: what every line costs beyond the engine's work; and a
  // message to a worker that only answers, and the answer back.
  const empty = { took: [], worker: [], engine: [], echo: [] };
  for (let i = 0; i < runs; i += 1) {
    const run = await once('');
    empty.took.push(run.took);
    empty.worker.push(run.worker);
    empty.engine.push(run.engine);
  }
  const echo = new Worker(URL.createObjectURL(new Blob(['onmessage = (e) => postMessage(e.data);'], { type: 'text/javascript' })));
  for (let i = 0; i < runs; i += 1) {
    const t0 = performance.now();
    await new Promise((resolve) => { echo.onmessage = resolve; echo.postMessage({ id: i, type: 'run', line: '' }); });
    empty.echo.push((performance.now() - t0) / 1000);
  }
  echo.terminate();
  db.close();
  // SHOW's whole output to the page: a session of the API without an
  // output limit, as an embedding page gets it by default; the bytes, and
  // the text decoded from them.
  const all = await createDbms({ files, examples: false });
  await all.run(load);
  const whole = { bytes: Infinity, text: Infinity, size: 0 };
  for (let i = 0; i < 7; i += 1) {
    const t0 = performance.now();
    const result = await all.run(show);
    const t1 = performance.now();
    whole.size = result.text.length;
    const t2 = performance.now();
    whole.bytes = Math.min(whole.bytes, (t1 - t0) / 1000);
    whole.text = Math.min(whole.text, (t2 - t0) / 1000);
  }
  all.close();
  return { loads, lines, empty, whole };
}

// The lines timed in a browser that no driver is connected to: a driver
// (as the page's tests use) attaches to the browser's inspector, under
// which every exception the engine throws, as a refused line does, costs
// several times as much. A copy of the page's folder, with the script and a
// page that runs measureLines and hands back what it measured, served
// cross-origin isolated to headless Chromium started by itself.
async function linesInABrowser(script) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'dbms-web-bench-page-'));
  const profile = mkdtempSync(path.join(os.tmpdir(), 'dbms-web-bench-browser-'));
  cpSync(page, folder, { recursive: true });
  writeFileSync(path.join(folder, 'db.txt'), script);
  const config = {
    load: LOAD,
    operators: OPERATORS,
    warmUp: WARM_UP,
    runs: RUNS,
    outputLimit: PAGE_OUTPUT_LIMIT,
    settings: PAGE_SETTINGS,
    show: OPERATORS.find(([name]) => name === 'show')[1],
  };
  writeFileSync(path.join(folder, 'bench.html'), `<!doctype html>
<meta charset="utf-8">
<script type="module">
import { createDbms } from './dbms.js';
const measure = ${measureLines.toString()};
let report;
try {
  report = { measured: await measure(createDbms, ${JSON.stringify(config)}) };
} catch (error) {
  report = { error: String(error && error.stack ? error.stack : error) };
}
await fetch('report', { method: 'POST', body: JSON.stringify(report) });
</script>
`);
  let answer;
  const answered = new Promise((resolve) => { answer = resolve; });
  const server = await serve(folder, 0, {
    isolated: true,
    handle(request, response) {
      if (request.method !== 'POST' || request.url !== '/report') return false;
      let body = '';
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => { response.end(); answer(JSON.parse(body)); });
      return true;
    },
  });
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const browser = spawn(findChromium(), [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
    ...(asRoot ? ['--no-sandbox'] : []), `--user-data-dir=${profile}`,
    `http://127.0.0.1:${server.address().port}/bench.html`,
  ], { stdio: 'ignore' });
  const exited = new Promise((resolve) => { browser.on('exit', resolve); });
  let timer;
  try {
    const report = await Promise.race([answered, new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error('the browser measured nothing in 10 minutes')), 600000);
      exited.then((code) => reject(new Error(`the browser ended (${code}) before it measured the lines`)));
    })]);
    if (report.error) throw new Error(`in the browser: ${report.error}`);
    return report.measured;
  } finally {
    clearTimeout(timer);
    if (browser.exitCode === null && browser.signalCode === null) {
      browser.kill();
      await exited;
    }
    await new Promise((resolve) => { server.close(resolve); });
    rmSync(folder, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

async function webTimes(env, script) {
  const ready = [];
  for (let i = 0; i < 5; i += 1) {
    const visit = await openPage(env);
    ready.push(await visit.evaluate(() => window.dbmsPage.readyAt));
    await visit.context().close();
  }
  const { loads, lines, empty, whole } = await linesInABrowser(script);
  const ops = {};
  const worker = {};
  const engine = {};
  const work = {};
  const first = {};
  for (const [name] of OPERATORS) {
    const got = lines[name];
    ops[name] = fasterHalf(got.web);
    worker[name] = fasterHalf(got.worker);
    engine[name] = fasterHalf(got.engine);
    work[name] = Math.max(0, ops[name] - fasterHalf(got.empty));
    first[name] = got.first;
  }
  return {
    ready: median(ready),
    load: median(loads.map(([t]) => t)),
    loadWorker: median(loads.map(([, w]) => w)),
    loadEngine: median(loads.map(([, , e]) => e)),
    ops,
    worker,
    engine,
    work,
    first,
    empty: median(empty.took),
    emptyWorker: median(empty.worker),
    emptyEngine: median(empty.engine),
    echo: median(empty.echo),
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
  const engine = readFileSync(path.join(page, 'dbms-engine.wasm'));
  return {
    raw,
    gzipped,
    single: single.length,
    singleGzipped: gzipSync(single, { level: 9 }).length,
    engine: engine.length,
    engineGzipped: gzipSync(engine, { level: 9 }).length,
  };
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
    `Ready (navigation to a usable prompt, median of five visits): ${web.ready.toFixed(0)} ms. The page: ${(size.raw / 1024).toFixed(0)} KiB, ${(size.gzipped / 1024).toFixed(0)} KiB gzipped (the files a visit loads), of which the engine (dbms-engine.wasm) ${(size.engine / 1024).toFixed(0)} KiB, ${(size.engineGzipped / 1024).toFixed(0)} KiB gzipped; the page in one file (dbms.html): ${(size.single / 1024).toFixed(0)} KiB, ${(size.singleGzipped / 1024).toFixed(0)} KiB gzipped.`,
    '',
    'What each column measures:',
    '',
    '- native: the line run in process (bench/line_times.cpp), in a session at a terminal whose output is captured into memory, as the page\'s worker captures it; the load in a fresh process each time, as the page\'s load is in a fresh worker;',
    '- web: around the page\'s `db.run()`: the line sent to the worker, run there, and its answer back in the page: the outcome, what the line printed and logged, the relations, a SHOW\'s first 100 rows for its table; an output longer than the console shows (32 KiB) crosses as its first and last 16 KiB, the rest when the page asks for it;',
    '- in the worker: the worker\'s part of that, the engine\'s call and the answer made into JavaScript values (the rest is the two messages);',
    '- engine call: the engine\'s call alone (the line, its explanation, the answer\'s JSON text).',
    '',
    `Load: median of three fresh sessions. The other lines: in one session, ${WARM_UP} runs first that are not timed (see below), then ${RUNS} timed ones or, for a short line, as many as take half a second (up to ${20 * RUNS}), of which each figure is the mean of the faster half (the machine only ever holds a run up; the mean measures a line shorter than the browser's timer's step of 5 µs); natively, the mean of the faster half of ${RUNS}.`,
    '',
    `- work: what the line itself costs the page beyond the fixed cost of a line, which the goal compares with the native time: each timed run follows an empty line (a line that runs no statement: the shell refuses it, printing \`ERROR! missing semicolon\`), and the work is the web time less the empty lines' (the mean of the faster half of each); for the load, its time less the median of an empty line's.`,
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
    `The fixed cost of a line: an empty line, which runs no statement, takes ${fine(floor)} through the page, ${fine(web.emptyWorker)} of it in the worker (the engine's call, ${fine(web.emptyEngine)}, and the answer read out of the engine's memory); natively it takes ${fine(native.empty)}. What remains of it is the two messages between the page and its worker, each a task of the other thread's (a message to a worker that only answers, and its answer, take ${fine(web.echo)} together), and the page's own part: the answer parsed, the command log kept, the promise of \`run()\` settled. The worker is what keeps a long statement from freezing the page; a page that shares memory with it (which a static host cannot give without cross-origin isolation) could do without the messages. Beyond that cost, a line's first call into the engine in a task of the worker runs several times slower than the same call again in that task (see "A short line on the page, taken apart" above): a line of a few microseconds natively, such as the projection, pays that as work.`,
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
