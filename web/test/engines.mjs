// The page's main path in the other two browser engines, as CI runs it
// (.ci/run), with Debian's own packages and nothing downloaded: Firefox ESR
// through its own remote protocol (Marionette), WebKitGTK's MiniBrowser
// through WebKitWebDriver, in an Xvfb of its own.
//
//   node web/test/engines.mjs [--browsers firefox,webkit] [--native build/dbms]
//
// In each: the page comes up; its start-up display and the output of typed
// lines (SHOW, a query, a line the program refuses, SAVE) equal the native
// program's, piped; the saved script is there after a reload and OPEN reads
// it; a share link this browser made opens the session in a new load; a
// statement nested too deep for the browser's stack is refused; the ES
// module runs a line; the page opened from disk (index.html) runs a line;
// and, in Firefox, the page works on plain HTTP from a host name that is not
// this machine's (no secure context). Prints a line per check; exits 0 when
// every check holds, 77 (skipped) when neither browser is installed.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { pageFolder, root, PROMPT } from './harness.mjs';
import { serve } from '../serve.mjs';

const options = { browsers: 'firefox,webkit', native: path.join(root, 'build', 'dbms') };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const FIREFOX = '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
const WAIT_MS = 60000;
const LINES = ['SHOW Food ;', 'Pizzas <- select ( Lunch == "Pizza" ) Food ;', 'SHOW Pizzas ;',
  'select ( Lunch == "Pizza" ) ( Food ) ;', 'SAVE lunch ;'];
const REFUSED = 3;
const AFTER_RELOAD = ['OPEN lunch ;', 'SHOW Pizzas ;'];
const children = [];
let failed = 0;

function check(name, ok, detail = '') {
  if (!ok) failed += 1;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${!ok && detail ? `: ${detail}` : ''}`);
  return ok;
}

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The start-up display and each line's output as the native program prints
// them, piped (a refused line ends a piped run, so it runs alone).
function nativeOutputs() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'dbms-engines-'));
  const run = (lines) => spawnSync(options.native, { cwd: folder, input: lines.map((l) => `${l}\n`).join('') }).stdout.toString().split(PROMPT);
  const good = LINES.filter((l, i) => i !== REFUSED);
  const parts = run(good);
  const outputs = Object.fromEntries(good.map((line, i) => [line, parts[i + 1]]));
  outputs[LINES[REFUSED]] = run([LINES[REFUSED]])[1];
  const reload = run(AFTER_RELOAD);
  rmSync(folder, { recursive: true, force: true });
  return { startup: parts[0], lines: LINES.map((l) => outputs[l]), reload: reload.slice(1, 1 + AFTER_RELOAD.length) };
}

// Firefox through Marionette: length-prefixed JSON over a socket.
class Firefox {
  static async start(prefs = {}) {
    const port = await freePort();
    const profile = mkdtempSync(path.join(os.tmpdir(), 'dbms-firefox-'));
    const all = {
      'marionette.port': port, 'browser.shell.checkDefaultBrowser': false, 'browser.startup.homepage_override.mstone': 'ignore',
      'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.reportingpolicy.firstRun': false,
      'app.update.disabledForTesting': true, 'browser.safebrowsing.update.enabled': false, 'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false, 'extensions.update.enabled': false, 'app.normandy.enabled': false,
      'browser.region.network.url': '', 'remote.prefs.recommended': true, ...prefs,
    };
    writeFileSync(path.join(profile, 'user.js'), Object.entries(all).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    const child = spawn(FIREFOX, ['--headless', '--marionette', '--no-remote', '--profile', profile, 'about:blank'], { stdio: 'ignore' });
    children.push(child);
    const deadline = Date.now() + WAIT_MS;
    let socket;
    for (;;) {
      try {
        socket = await new Promise((resolve, reject) => {
          const s = net.connect(port, '127.0.0.1', () => resolve(s));
          s.on('error', reject);
        });
        break;
      } catch {
        if (Date.now() > deadline || child.exitCode !== null) throw new Error('Firefox\'s Marionette did not answer');
        await sleep(200);
      }
    }
    const browser = new Firefox(socket, child, profile);
    await browser.message();
    await browser.command('WebDriver:NewSession', { capabilities: { alwaysMatch: { timeouts: { script: WAIT_MS } } } });
    return browser;
  }

  constructor(socket, child, profile) {
    this.socket = socket;
    this.child = child;
    this.profile = profile;
    this.buffer = Buffer.alloc(0);
    this.waiting = [];
    this.id = 0;
    socket.on('data', (data) => {
      this.buffer = Buffer.concat([this.buffer, data]);
      this.drain();
    });
  }

  drain() {
    for (;;) {
      const colon = this.buffer.indexOf(58);
      if (colon < 0) return;
      const length = Number(this.buffer.subarray(0, colon).toString());
      if (this.buffer.length < colon + 1 + length) return;
      const message = JSON.parse(this.buffer.subarray(colon + 1, colon + 1 + length).toString());
      this.buffer = this.buffer.subarray(colon + 1 + length);
      const next = this.waiting.shift();
      if (next) next(message);
    }
  }

  message() {
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  async command(name, params = {}) {
    this.id += 1;
    const text = JSON.stringify([0, this.id, name, params]);
    this.socket.write(`${Buffer.byteLength(text)}:${text}`);
    const [, , error, result] = await this.message();
    if (error) throw new Error(`${name}: ${error.error}: ${error.message}`);
    return result;
  }

  get(url) {
    return this.command('WebDriver:Navigate', { url });
  }

  async js(script, ...args) {
    return (await this.command('WebDriver:ExecuteScript', { script, args })).value;
  }

  async quit() {
    try {
      await this.command('Marionette:Quit', { flags: ['eForceQuit'] });
    } catch {
      // gone already
    }
    this.socket.destroy();
    await Promise.race([new Promise((resolve) => this.child.once('exit', resolve)), sleep(10000)]);
    if (this.child.exitCode === null) this.child.kill();
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// WebKitGTK's MiniBrowser through WebKitWebDriver (the W3C protocol, HTTP
// and JSON), in an Xvfb of its own when there is no display.
class WebKit {
  static async start() {
    const env = { ...process.env };
    let xvfb = null;
    if (!env.DISPLAY) {
      xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
      children.push(xvfb);
      env.DISPLAY = `:${await new Promise((resolve) => { xvfb.stdio[3].once('data', (d) => resolve(d.toString().trim())); })}`;
    }
    const port = await freePort();
    const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`], { env, stdio: 'ignore' });
    children.push(driver);
    const browser = new WebKit(port, driver, xvfb);
    const deadline = Date.now() + WAIT_MS;
    const binaries = readdirSync('/usr/lib').flatMap((arch) => {
      try {
        return readdirSync(path.join('/usr/lib', arch)).filter((d) => d.startsWith('webkit2gtk-4.')).map((d) => path.join('/usr/lib', arch, d, 'MiniBrowser'));
      } catch {
        return [];
      }
    }).filter((file) => existsSync(file)).sort();
    for (;;) {
      try {
        const { value } = await browser.request('POST', '/session', {
          capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { ...(binaries.length ? { binary: binaries.at(-1) } : {}), args: ['--automation'] } } },
        });
        browser.session = value.sessionId;
        break;
      } catch (error) {
        if (Date.now() > deadline || driver.exitCode !== null) throw error;
        await sleep(200);
      }
    }
    await browser.request('POST', `/session/${browser.session}/timeouts`, { script: WAIT_MS });
    return browser;
  }

  constructor(port, driver, xvfb) {
    this.port = port;
    this.driver = driver;
    this.xvfb = xvfb;
  }

  request(method, where, body) {
    return new Promise((resolve, reject) => {
      const data = body === undefined ? '' : JSON.stringify(body);
      const req = http.request({ host: '127.0.0.1', port: this.port, method, path: where, headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data) } }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const answer = JSON.parse(Buffer.concat(chunks).toString() || '{}');
          if (res.statusCode >= 400) reject(new Error(`${where}: ${answer.value && answer.value.message}`));
          else resolve(answer);
        });
      });
      req.on('error', reject);
      req.end(data);
    });
  }

  get(url) {
    return this.request('POST', `/session/${this.session}/url`, { url });
  }

  async js(script, ...args) {
    return (await this.request('POST', `/session/${this.session}/execute/sync`, { script, args })).value;
  }

  async quit() {
    try {
      await this.request('DELETE', `/session/${this.session}`);
    } catch {
      // gone already
    }
    this.driver.kill();
    if (this.xvfb) this.xvfb.kill();
  }
}

async function until(browser, script, ms = WAIT_MS, ...args) {
  const deadline = Date.now() + ms;
  for (;;) {
    let value = null;
    try {
      value = await browser.js(script, ...args);
    } catch {
      // a page being navigated
    }
    if (value || Date.now() > deadline) return value;
    await sleep(100);
  }
}

const READY = "return document.body && document.body.dataset.ready === '1' && document.body.dataset.busy === '0'";

// Runs `line` as typed (the input holds it, Run runs it); what it printed.
async function typeLine(browser, line) {
  const before = await browser.js("return document.querySelectorAll('#console .entry').length");
  await browser.js("window.dbmsPage.setInput(arguments[0]); document.getElementById('run').click();", line);
  await until(browser, "return document.querySelectorAll('#console .entry').length > arguments[0] && document.body.dataset.busy === '0'", WAIT_MS, before);
  return browser.js("const e = [...document.querySelectorAll('#console .entry')].at(-1); const o = e && e.querySelector('pre.out'); return o ? o.textContent : null");
}

async function mainPath(name, browser, url, want) {
  await browser.get(url);
  if (!check(`${name}: the page comes up`, await until(browser, READY))) return;
  const startup = await browser.js("return document.querySelector('#console pre.startup').textContent");
  check(`${name}: the start-up display equals the native program's`, startup === want.startup);
  for (const [i, line] of LINES.entries()) {
    const out = await typeLine(browser, line);
    check(`${name}: ${i === REFUSED ? 'the refused line' : line} prints what the native program prints`, out === want.lines[i], JSON.stringify(out).slice(0, 200));
  }
  await browser.get('about:blank');
  await browser.get(url);
  await until(browser, READY);
  const listed = await browser.js("return [...document.querySelectorAll('#scripts li > span')].map((s) => s.textContent)");
  check(`${name}: lunch.txt is kept across a reload`, listed.includes('lunch.txt'), JSON.stringify(listed));
  for (const [i, line] of AFTER_RELOAD.entries()) {
    const out = await typeLine(browser, line);
    check(`${name}: after the reload, ${line} prints what the native program prints`, out === want.reload[i], JSON.stringify(out).slice(0, 200));
  }
  await browser.js("document.getElementById('share').click()");
  const link = await until(browser, "return location.hash.startsWith('#s=') ? location.href : null", 10000);
  if (check(`${name}: Share link puts the link in the address bar`, !!link)) {
    await browser.get('about:blank');
    await browser.get(link);
    const opened = await until(browser, "return document.body && document.body.dataset.ready === '1' && [...document.querySelectorAll('#relations button')].some((b) => b.textContent.startsWith('Pizzas'))");
    check(`${name}: the link opens the session in a new load`, !!opened);
  }
  // The nesting limit holds on this engine's stack too.
  const deep = await typeLine(browser, `x <- Food + ${'( Food + '.repeat(5000)}Food${' )'.repeat(5000)} ;`);
  check(`${name}: a statement nested deeper than the engine's stack holds is refused`, /nests more than \d+ levels of parentheses/.test(deep || ''), String(deep).slice(-200));
  await browser.js("window.__module = null; import(new URL('dbms.js', location.href).href).then(async ({ createDbms }) => { const db = await createDbms({ examples: false }); window.__module = (await db.run('SHOW Food ;')).text; db.close(); }, (e) => { window.__module = String(e); })");
  const text = await until(browser, 'return window.__module');
  check(`${name}: the ES module runs a line as the program does`, text === want.lines[0], String(text).slice(0, 200));
}

async function comesUp(name, browser, url, want) {
  await browser.get(url);
  const up = await until(browser, READY, 30000);
  const out = up ? await typeLine(browser, LINES[0]) : null;
  check(name, out === want.lines[0], up ? JSON.stringify(out).slice(0, 200) : JSON.stringify(await browser.js("return (document.getElementById('console') || {}).innerText || document.title")));
}

const makers = {
  firefox: existsSync(FIREFOX) && Firefox,
  webkit: existsSync(WEBKIT_DRIVER) && WebKit,
};
const wanted = options.browsers.split(',').filter((b) => makers[b]);
if (wanted.length === 0) {
  console.log(`note: the page's other engines are not tested: neither ${FIREFOX} nor ${WEBKIT_DRIVER} is installed`);
  process.exit(77);
}
if (!existsSync(path.join(pageFolder(), 'index.html')) || !existsSync(options.native)) {
  console.log(`note: the page's other engines are not tested: no page in ${pageFolder()} or no ${options.native}`);
  process.exit(77);
}
const want = nativeOutputs();
const server = await serve(pageFolder(), 0);
const { port } = server.address();
const stopAll = () => { for (const child of children) if (child.exitCode === null) child.kill('SIGKILL'); };
const overtime = setTimeout(() => {
  console.log('FAIL the engines took longer than 10 minutes');
  stopAll();
  process.exit(1);
}, 600000);
try {
  for (const name of wanted) {
    let browser = await makers[name].start();
    try {
      await mainPath(name, browser, `http://127.0.0.1:${port}/`, want);
      await comesUp(`${name}: opened from disk (index.html), the page runs a line`, browser, pathToFileURL(path.join(pageFolder(), 'index.html')).href, want);
    } finally {
      await browser.quit();
    }
    if (name === 'firefox') {
      browser = await Firefox.start({ 'network.dns.localDomains': 'dbms-course.test' });
      try {
        const url = `http://dbms-course.test:${port}/`;
        await browser.get(url);
        check('firefox: a host name that is not this machine\'s is no secure context', (await browser.js('return window.isSecureContext')) === false);
        await comesUp('firefox: on plain HTTP from that host name, the page runs a line', browser, url, want);
      } finally {
        await browser.quit();
      }
    }
  }
} finally {
  clearTimeout(overtime);
  server.close();
  stopAll();
}
console.log(`engines: ${failed === 0 ? 'PASS' : 'FAIL'} (${wanted.join(', ')})`);
process.exit(failed === 0 ? 0 : 1);
