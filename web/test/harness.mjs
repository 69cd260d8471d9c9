// What the page's tests and benchmark share: the built page served on
// 127.0.0.1, a headless Chromium driven by playwright-core, and the console
// driven as a person drives it (the statement put in the input line, Enter
// pressed), waiting for conditions the page shows, never for a time.
//
// playwright-core is pinned in web/package-lock.json to a version that runs on
// the oldest Node the page supports (package.json's engines: Debian 12's
// Node 18), and drives the system's Chromium: it downloads no browser. It is
// loaded by start(), so that missingPrerequisite() can say that the packages
// are not installed instead of failing to load them.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const PROMPT = 'Enter DBMS Commands: ';

// The built page: DBMS_WEB_PAGE, or build/web.
export function pageFolder() {
  return path.resolve(process.env.DBMS_WEB_PAGE || path.join(root, 'build', 'web'));
}

// Chromium: DBMS_CHROMIUM, or the first chromium on PATH.
export function findChromium() {
  if (process.env.DBMS_CHROMIUM) return process.env.DBMS_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// The oldest Node the page's packages run on (package.json's engines, ">=N").
export function oldestNode() {
  const manifest = JSON.parse(readFileSync(path.join(root, 'web', 'package.json'), 'utf8'));
  return Number(/^>=\s*(\d+)/.exec(manifest.engines?.node ?? '')?.[1] ?? 0);
}

// Why the page's tests cannot run here, or null when they can.
export function missingPrerequisite() {
  const major = Number(process.versions.node.split('.')[0]);
  if (major < oldestNode()) return `node ${process.versions.node} is older than the page's packages need (${oldestNode()})`;
  if (!existsSync(path.join(pageFolder(), 'index.html'))) return `no page in ${pageFolder()} (make web builds it)`;
  if (!existsSync(path.join(root, 'web', 'node_modules', 'playwright-core', 'package.json'))) {
    return "the page's npm packages are not installed (make web installs them from web/package-lock.json)";
  }
  if (!findChromium()) return 'no chromium on PATH (tools/install-deps.sh web installs it)';
  return null;
}

// The server and the browser, for one test file (`options` go to serve;
// `options.browserArgs`, to the browser).
export async function start(options = {}) {
  const { chromium } = await import('playwright-core');
  const server = await serve(pageFolder(), 0, options);
  const url = `http://${options.host || '127.0.0.1'}:${server.address().port}${options.under || '/'}`;
  // Chromium's own sandbox cannot run as root; a user keeps it.
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: !root,
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...(options.browserArgs || []),
    ],
  });
  return {
    url,
    port: server.address().port,
    browser,
    async stop() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// A page in a context of its own (its own storage), once the console is ready.
export async function openPage(env, { context = null, url = env.url, colorScheme = 'light', viewport } = {}) {
  const ctx = context || (await env.browser.newContext({ colorScheme, viewport, acceptDownloads: true }));
  const page = await ctx.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await ready(page);
  return page;
}

export async function ready(page) {
  await page.waitForFunction(() => document.body.dataset.ready === '1' && document.body.dataset.busy === '0');
}

// How many statements the console shows.
export function entries(page) {
  return page.evaluate(() => document.querySelectorAll('#console .entry').length);
}

// Types `line` into the input line, presses Enter, and waits until the
// console shows its output and the page is idle again.
export async function typeLine(page, line) {
  const before = await entries(page);
  await page.evaluate((text) => window.dbmsPage.setInput(text), line);
  await page.focus('#input .cm-content');
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => document.querySelectorAll('#console .entry').length > n
    && document.body.dataset.busy === '0', before);
}

export async function typeLines(page, lines) {
  for (const line of lines) await typeLine(page, line);
}

// The console's transcript: the program's own output with each statement
// after its prompt, and the prompt of the input line unless the session ended.
export function transcript(page) {
  return page.evaluate((prompt) => {
    const shown = [...document.querySelectorAll('#console .tx')].map((e) => e.textContent).join('');
    return shown + (window.dbmsPage.state.db.ended ? '' : prompt);
  }, PROMPT);
}

// The text of the last entry's part `selector` ('.out', '.notes', ...; ''
// for all of it).
export function lastEntry(page, selector) {
  return page.evaluate((sel) => {
    const all = document.querySelectorAll('#console .entry');
    const last = all[all.length - 1];
    const node = sel ? last?.querySelector(sel) : last;
    return node ? node.textContent : null;
  }, selector);
}
