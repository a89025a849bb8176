// Page test harness: Debian's Chromium driven by playwright-core, the manager page and the kit served from
// src/web under the app host, and a small fake host inside the page that plays the bridge.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
export const webDir = path.resolve(here, '../../src/web');
export const fixturesDir = path.join(here, 'fixtures');

export const BROWSER = process.env.DJ_CHROMIUM || '/usr/bin/chromium';

export function readWeb(name) { return readFileSync(path.join(webDir, name)); }
export function kitScript() { return readWeb('app.js').toString('utf8'); }

export async function launchBrowser() {
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  // playwright-core starts the browser headless with a fresh profile folder of its own.
  return chromium.launch({
    executablePath: BROWSER,
    headless: true,
    chromiumSandbox: !root,
    timeout: 60000,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync'],
  });
}

// The fake host: records every posted message, answers runs from a state kept in the page, and lets a test
// send any message the real host could send. Runs before the kit, as the host's own scripts do.
function fakeHostSource(config) {
  return `(() => {
  const config = ${JSON.stringify(config)};
  const target = new EventTarget();
  const host = {
    sent: [],
    runs: [],
    state: config.state || null,
    overrides: config.overrides || [],
    hold: !!config.hold,
    delayMs: config.delayMs || 0,
    deliver(text) { target.dispatchEvent(new MessageEvent('message', { data: JSON.parse(text) })); },
    send(obj) { host.deliver(JSON.stringify(obj)); },
    sendString(text) { target.dispatchEvent(new MessageEvent('message', { data: text })); },
    answerOf(args) {
      for (const o of host.overrides) if (args.startsWith(o.prefix)) return o.reply;
      const state = () => JSON.stringify(Object.assign({ ok: true }, host.state));
      if (/^--ui (init|state|showall|folders|changed)$/.test(args)) return { code: host.state ? 0 : 2, out: host.state ? state() : '{"ok":false}' };
      return { code: 0, out: '{"ok":true}' };
    },
    reply(id, r) {
      const msg = { type: 'result', id, code: r.code ?? 0, out: r.out ?? '' };
      if (r.canceled) msg.canceled = true;
      if (r.timeout) msg.timeout = true;
      host.send(msg);
    },
  };
  window.__host = host;
  window.__toolExeName = config.exeName ?? 'Deskjotter.exe';
  window.__toolLaunchArgs = config.launchArgs ?? '';
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(m) {
      host.sent.push(m);
      if (typeof m !== 'string' || m[0] !== '{') return;
      const req = JSON.parse(m);
      if (req.type !== 'run') return;
      host.runs.push(req.args);
      if (host.hold) return;
      const r = host.answerOf(req.args);
      if (r === null) return;
      setTimeout(() => host.reply(req.id, r), host.delayMs);
    },
    postMessageWithAdditionalObjects(m, objects) {
      host.sent.push({ object: m, files: Array.from(objects, (f) => f.name) });
    },
    addEventListener(type, fn) { target.addEventListener(type, fn); },
    removeEventListener(type, fn) { target.removeEventListener(type, fn); },
  };
})();`;
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8' };

// Opens the manager page (or a given HTML text) with the fake host and the kit injected the way the host does.
// config: { state, overrides: [{prefix, reply}], hold, delayMs, exeName, html, before, noHost, noKit, viewport }
export async function openPage(browser, config = {}) {
  const context = await browser.newContext({ viewport: config.viewport || { width: 1100, height: 720 } });
  await context.route('https://app.local/**', async (route) => {
    const url = new URL(route.request().url());
    let name = url.pathname.replace(/^\//, '') || 'index.html';
    if (name === 'index.html' && config.html != null) {
      return route.fulfill({ status: 200, headers: { 'content-type': TYPES['.html'] }, body: config.html });
    }
    try {
      const body = readWeb(name);
      return route.fulfill({ status: 200, headers: { 'content-type': TYPES[path.extname(name)] || 'application/octet-stream' }, body });
    } catch {
      return route.fulfill({ status: 404, body: '' });
    }
  });
  if (!config.noHost) await context.addInitScript({ content: fakeHostSource(config) });
  if (config.before) await context.addInitScript({ content: config.before });
  if (!config.noKit) await context.addInitScript({ content: kitScript() });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('dialog', (d) => { errors.push('native dialog: ' + d.message()); d.dismiss().catch(() => {}); });
  await page.goto('https://app.local/index.html', { waitUntil: 'load', timeout: 30000 });
  page.errors = errors;
  page.context_ = context;
  return page;
}

export async function closePage(page) { await page.context_.close(); }

// Waits (bounded) until fn in the page gives a truthy value, and returns it.
export async function until(page, fn, arg, timeout = 10000) {
  const handle = await page.waitForFunction(fn, arg, { timeout, polling: 20 });
  return handle.jsonValue();
}

export const sent = (page) => page.evaluate(() => window.__host.sent.slice());
export const runs = (page) => page.evaluate(() => window.__host.runs.slice());

// A recorded state answer as the engine writes it (members in the engine's order).
export function note(fields) {
  return Object.assign({
    id: '20241201093000-001', folder: '', body: '', color: 'FFF2A8', x: 180, y: 140, w: 320, h: 240, alpha: 235,
    top: true, rollup: false, fontFace: 'Microsoft YaHei UI', fontSize: 11, alarm: '',
    created: '2024-12-01T09:30:00', modified: '2024-12-01T09:30:00',
  }, fields);
}

export function uiState(fields = {}) {
  const notes = fields.notes || [];
  const trash = fields.trash || [];
  return {
    app: 'Deskjotter', version: '0.2.0', noteCount: notes.length, trashCount: trash.length,
    managerVisible: fields.managerVisible ?? true, hotkeyNew: fields.hotkeyNew ?? true,
    hotkeyManager: fields.hotkeyManager ?? true, hotkeyPaste: fields.hotkeyPaste ?? true,
    folders: fields.folders || [], notes, trash,
  };
}
