// The page kit (app.js, app.css) in Chromium against a fake host: the bridge's messages and answers, time-outs,
// incoming message rules, loading twice, themes per program, dialogs, the title bar and the settings layers.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, closePage, until, sent, kitScript } from './harness.mjs';

const KIT_PAGE = `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>Kit Page · 测试</title>
<meta name="tool-cli" content="KitPage.exe"><meta name="tool-desc" content="测试用的页面。">
<link rel="stylesheet" href="app.css"></head><body>
<div class="tb"><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" alt=""><span class="title">Kit Page</span><span class="spacer" id="free"></span>
<button class="wb" data-act="min">_</button><button class="wb" data-act="max">□</button><button class="wb" data-act="close">×</button></div>
<main id="main"><p>main</p><input id="field"></main><footer id="foot"><span>左</span><span id="ver">v2.3.4</span></footer>
</body></html>`;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function kitPage(config = {}) {
  const page = await openPage(browser, Object.assign({ html: KIT_PAGE, hold: true }, config));
  return page;
}

// Calls a toolHost method in the page, keeps its promise, and gives back the text it posted.
async function callAndCapture(page, expr) {
  return page.evaluate((code) => {
    const before = window.__host.sent.length;
    window.__results = window.__results || {};
    const value = (0, eval)(code);
    const posted = window.__host.sent.slice(before);
    if (value && typeof value.then === 'function') {
      const slot = String(Object.keys(window.__results).length);
      window.__results[slot] = { done: false };
      value.then((r) => { window.__results[slot] = { done: true, value: r }; });
      return { posted, slot };
    }
    return { posted, slot: null, value: value === undefined ? 'undefined' : value };
  }, expr);
}

const settled = (page, slot) => page.evaluate((s) => window.__results[s], slot);

describe('toolHost requests', () => {
  it('posts every request in the documented field order with one sequence across kinds', async () => {
    const page = await kitPage();
    try {
      const cases = [
        ['toolHost.run("--ui state")', '{"type":"run","id":"h1","args":"--ui state","lane":"control","timeoutMs":0}'],
        ['toolHost.run(null)', '{"type":"run","id":"h2","args":"","lane":"control","timeoutMs":0}'],
        ['toolHost.run(undefined, {lane:"query", timeoutMs: 1500})', '{"type":"run","id":"h3","args":"","lane":"query","timeoutMs":1500}'],
        ['toolHost.call("--ui init")', '{"type":"run","id":"h4","args":"--ui init","lane":"control","timeoutMs":0}'],
        ['toolHost.pick()', '{"type":"pick","id":"p5","mode":"open","filter":"","title":"","defaultName":""}'],
        ['toolHost.pick({mode:"save", filter:"文本|*.txt", title:"存为", defaultName:"a.txt"})',
          '{"type":"pick","id":"p6","mode":"save","filter":"文本|*.txt","title":"存为","defaultName":"a.txt"}'],
        ['toolHost.open()', '{"type":"pick","id":"p7","mode":"open","filter":"","title":"","defaultName":""}'],
        ['toolHost.save({defaultName:"n.md", mode:"open"})', '{"type":"pick","id":"p8","mode":"save","filter":"","title":"","defaultName":"n.md"}'],
        ['toolHost.pickFolder({title:"选"})', '{"type":"pick","id":"p9","mode":"folder","filter":"","title":"选","defaultName":""}'],
        ['toolHost.pickMulti()', '{"type":"pick","id":"p10","mode":"multi","filter":"","title":"","defaultName":""}'],
        ['toolHost.openPath("C:\\\\a b\\\\x.txt")', '{"path":"C:\\\\a b\\\\x.txt","type":"openPath","id":"x11"}'],
        ['toolHost.openUrl("https://example.test/?q=\\"1\\"")', '{"url":"https://example.test/?q=\\"1\\"","type":"openUrl","id":"x12"}'],
        ['toolHost.mapFolder("D:\\\\media")', '{"path":"D:\\\\media","type":"mapFolder","id":"x13"}'],
        ['toolHost.clipboardRead()', '{"op":"read","type":"clipboard","id":"x14"}'],
        ['toolHost.clipboardWrite("第一行\\n\\t二")', '{"op":"write","text":"第一行\\n\\t二","type":"clipboard","id":"x15"}'],
        ['toolHost.getWinPrefs()', '{"op":"get","type":"winpref","id":"x16"}'],
        ['toolHost.setWinPrefs(1, 0)', '{"op":"set","saveSize":true,"savePos":false,"type":"winpref","id":"x17"}'],
        ['toolHost.relaunchAdmin()', '{"type":"relaunchAdmin","id":"x18"}'],
        ['toolHost.relaunchAdmin("--gui x")', '{"args":"--gui x","type":"relaunchAdmin","id":"x19"}'],
      ];
      for (const [expr, expected] of cases) {
        const { posted, slot } = await callAndCapture(page, expr);
        assert.deepEqual(posted, [expected], expr);
        assert.ok(slot !== null, expr + ' returns a promise');
      }
      const plain = [['toolHost.cancel("h3")', '{"type":"cancel","id":"h3","policy":"always"}'],
        ['toolHost.drag()', 'drag'], ['toolHost.minimize()', 'min'], ['toolHost.maximize()', 'max'], ['toolHost.close()', 'close']];
      for (const [expr, expected] of plain) {
        const { posted, slot, value } = await callAndCapture(page, expr);
        assert.deepEqual(posted, [expected], expr);
        assert.equal(slot, null, expr + ' returns no promise');
        assert.equal(value, 'undefined');
      }
      assert.equal(await page.evaluate(() => toolHost.call === toolHost.run), true);
      assert.deepEqual(page.errors, []);
    } finally { await closePage(page); }
  });

  it('resolves each request with the whole answer message of its id', async () => {
    const page = await kitPage();
    try {
      const run = await callAndCapture(page, 'toolHost.run("--ui state")');
      const pick = await callAndCapture(page, 'toolHost.pickMulti()');
      const clip = await callAndCapture(page, 'toolHost.clipboardRead()');
      const act = await callAndCapture(page, 'toolHost.openUrl("https://a.test/")');
      const map = await callAndCapture(page, 'toolHost.mapFolder("D:\\\\m")');
      const answers = [
        '{"type":"pick","id":"p2","cancel":false,"path":"C:\\\\a.txt","paths":["C:\\\\a.txt","C:\\\\b.txt"]}',
        '{"type":"result","id":"h1","code":2,"out":"{\\"ok\\":false}","timeout":true}',
        '{"type":"clipboard","id":"x3","ok":true,"text":"剪贴板\\t文本"}',
        '{"type":"action","id":"x4","ok":false}',
        '{"type":"result","id":"x5","ok":true,"host":"media.local","baseUrl":"https://media.local/1/"}',
      ];
      for (const a of answers) await page.evaluate((t) => window.__host.deliver(t), a);
      const want = [[run, answers[1]], [pick, answers[0]], [clip, answers[2]], [act, answers[3]], [map, answers[4]]];
      for (const [call, text] of want) {
        const r = await settled(page, call.slot);
        assert.equal(r.done, true, text);
        assert.deepEqual(r.value, JSON.parse(text));
      }
    } finally { await closePage(page); }
  });

  it('gives a run with timeoutMs 3000 up after 3 s with code -3 and ignores its late answer', async () => {
    const page = await kitPage();
    try {
      await page.evaluate(() => {
        window.__events = [];
        toolHost.onEvent((e) => window.__events.push(e));
        const started = performance.now();
        window.__timed = toolHost.run('--ui state', { timeoutMs: 3000 }).then((r) => ({ r, ms: performance.now() - started }));
      });
      const posted = await sent(page);
      assert.equal(posted.at(-1), '{"type":"run","id":"h1","args":"--ui state","lane":"control","timeoutMs":3000}');
      const { r, ms } = await page.evaluate(() => window.__timed);
      assert.deepEqual(r, { code: -3, out: '执行超时', timeout: true });
      assert.ok(ms >= 2990 && ms < 8000, 'gave up after ' + ms + ' ms');
      // The late answer settles nothing and is no event either.
      await page.evaluate(() => window.__host.send({ type: 'result', id: 'h1', code: 0, out: '{"ok":true}' }));
      await page.evaluate(() => window.__host.send({ type: 'deskjotter', event: 'changed' }));
      await until(page, () => window.__events.length >= 1);
      assert.deepEqual(await page.evaluate(() => window.__events), [{ type: 'deskjotter', event: 'changed' }]);
      assert.deepEqual(await page.evaluate(() => window.__timed.then((x) => x.r)), { code: -3, out: '执行超时', timeout: true });
    } finally { await closePage(page); }
  });

  it('keeps an answer that comes before the time-out and stops the timer', async () => {
    const page = await kitPage();
    try {
      await page.evaluate(() => { window.__early = toolHost.run('x', { timeoutMs: 400 }); });
      await page.evaluate(() => window.__host.send({ type: 'result', id: 'h1', code: 0, out: 'done' }));
      await page.waitForTimeout(700);
      assert.deepEqual(await page.evaluate(() => window.__early), { type: 'result', id: 'h1', code: 0, out: 'done' });
      // getWinPrefs carries its own 2000 ms time-out.
      const prefs = await page.evaluate(() => {
        const t = performance.now();
        return toolHost.getWinPrefs().then((r) => ({ r, ms: performance.now() - t }));
      });
      assert.deepEqual(prefs.r, { code: -3, out: '执行超时', timeout: true });
      assert.ok(prefs.ms >= 1990 && prefs.ms < 7000, String(prefs.ms));
    } finally { await closePage(page); }
  });

  it('never rejects, even when posting throws', async () => {
    const page = await kitPage({ before: 'window.__throwOnPost = true;' });
    try {
      const r = await page.evaluate(() => {
        chrome.webview.postMessage = () => { throw new Error('channel closed'); };
        return toolHost.run('x', { timeoutMs: 300 });
      });
      assert.equal(r.code, -3);
      await page.evaluate(() => { toolHost.drag(); toolHost.cancel('h1'); });
      assert.deepEqual(page.errors, []);
    } finally { await closePage(page); }
  });
});

describe('incoming messages', () => {
  it('hands events without id to every onEvent callback and drops answers nobody waits for', async () => {
    const page = await kitPage();
    try {
      await page.evaluate(() => {
        window.__a = []; window.__b = []; window.__raw = [];
        toolHost.onEvent((e) => window.__a.push(e));
        toolHost.onEvent((e) => window.__b.push(e));
        window.addEventListener('toolhost:event', (e) => window.__raw.push(e.detail));
      });
      const messages = [
        '{"type":"deskjotter","event":"changed"}',
        '{"type":"event","name":"x","id":"x1"}',
        '{"type":"native","what":1}',
        '{"type":"result","id":"h99","code":0,"out":""}',
        '{"type":"pick","id":"p5","cancel":true,"path":"","paths":[]}',
        '{"type":"other","id":"q1"}',
        '{"noType":true}',
        '{"type":"deskjotter","event":"show"}',
      ];
      for (const m of messages) await page.evaluate((t) => window.__host.deliver(t), m);
      await page.evaluate(() => window.__host.sendString('__hostShown'));
      const expected = [messages[0], messages[1], messages[2], messages[7]].map((m) => JSON.parse(m));
      assert.deepEqual(await page.evaluate(() => window.__a), expected);
      assert.deepEqual(await page.evaluate(() => window.__b), expected);
      assert.deepEqual(await page.evaluate(() => window.__raw), expected);
      assert.deepEqual(page.errors, []);
    } finally { await closePage(page); }
  });

  it('dispatches drops and launch arguments', async () => {
    const page = await kitPage({ launchArgs: '' });
    try {
      await page.evaluate(() => {
        window.__drops = []; window.__launch = [];
        toolHost.onDrop((p) => window.__drops.push(p));
        toolHost.onLaunch((a) => window.__launch.push('cb:' + a));
        document.addEventListener('toolhost:launch', (e) => window.__launch.push('doc:' + e.detail));
        window.addEventListener('toolhost:launch', (e) => window.__launch.push('win:' + e.detail));
      });
      await page.evaluate(() => window.__host.deliver('{"type":"drop","paths":["C:\\\\a b.txt","D:\\\\图.png"]}'));
      await page.evaluate(() => window.__host.deliver('{"type":"drop"}'));
      await page.evaluate(() => window.__host.deliver('{"type":"launch","args":"--gui \\"x y\\""}'));
      assert.deepEqual(await page.evaluate(() => window.__drops), [['C:\\a b.txt', 'D:\\图.png'], []]);
      assert.equal(await page.evaluate(() => window.__toolLaunchArgs), '--gui "x y"');
      assert.deepEqual(await page.evaluate(() => window.__launch), ['doc:--gui "x y"', 'cb:--gui "x y"', 'win:--gui "x y"']);
      await page.evaluate(() => window.__host.deliver('{"type":"launch"}'));
      assert.equal(await page.evaluate(() => window.__toolLaunchArgs), '');
    } finally { await closePage(page); }
  });

  it('bridges dropped files as an object with the files attached', async () => {
    const page = await kitPage();
    try {
      const r = await page.evaluate(() => {
        const dt = new DataTransfer();
        dt.items.add(new File(['x'], 'a.txt'));
        dt.items.add(new File(['y'], '图.png'));
        const over = new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true });
        document.getElementById('main').dispatchEvent(over);
        let reached = false;
        document.getElementById('main').addEventListener('drop', () => { reached = true; });
        const drop = new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true });
        document.getElementById('main').dispatchEvent(drop);
        const plain = new DragEvent('dragover', { dataTransfer: new DataTransfer(), bubbles: true, cancelable: true });
        document.getElementById('main').dispatchEvent(plain);
        return { over: over.defaultPrevented, drop: drop.defaultPrevented, reached, plain: plain.defaultPrevented };
      });
      assert.deepEqual(r, { over: true, drop: true, reached: false, plain: false });
      const posted = await sent(page);
      assert.deepEqual(posted.at(-1), { object: { type: 'dropFiles' }, files: ['a.txt', '图.png'] });
    } finally { await closePage(page); }
  });
});

describe('loading', () => {
  it('leaves the first bridge in place when the kit runs twice', async () => {
    const page = await kitPage();
    try {
      const first = await page.evaluate(() => { window.__first = window.toolHost; return window.__host.sent.length; });
      await page.evaluate((src) => (0, eval)(src), kitScript());
      const r = await page.evaluate(() => ({
        same: window.toolHost === window.__first,
        posted: window.__host.sent.length,
        themeButtons: document.querySelectorAll('[data-act="theme"]').length,
      }));
      assert.equal(r.same, true);
      assert.equal(r.posted, first, 'the second run posts nothing');
      assert.equal(r.themeButtons, 1);
      // One listener only: an answer settles once and an event reaches a callback once.
      await page.evaluate(() => { window.__n = 0; toolHost.onEvent(() => window.__n++); });
      await page.evaluate(() => window.__host.send({ type: 'deskjotter', event: 'changed' }));
      assert.equal(await page.evaluate(() => window.__n), 1);
    } finally { await closePage(page); }
  });

  it('does nothing when the host already provides toolHost or there is no channel', async () => {
    const own = await kitPage({ before: 'window.toolHost = { mine: true };' });
    try {
      const r = await own.evaluate(() => ({
        mine: window.toolHost.mine === true, bind: typeof window.__bindToolWindow, sent: window.__host.sent.slice(),
      }));
      assert.deepEqual(r, { mine: true, bind: 'undefined', sent: [] });
    } finally { await closePage(own); }
    const bare = await openPage(browser, { html: KIT_PAGE, noHost: true });
    try {
      assert.equal(await bare.evaluate(() => typeof window.toolHost), 'undefined');
      assert.deepEqual(bare.errors, []);
    } finally { await closePage(bare); }
  });
});

describe('theme', () => {
  it('reads and writes the theme under the key of its own program', async () => {
    const page = await kitPage({ exeName: 'Deskjotter.exe', before: "localStorage.setItem('toolTheme:other.exe', 'light');" });
    try {
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
      const posted = await sent(page);
      assert.ok(posted.includes('__theme:dark'));
      assert.ok(!posted.includes('__theme:light'));
      const button = page.locator('.tb [data-act="theme"]');
      assert.equal(await button.getAttribute('title'), '切换浅色模式');
      // The theme button stands right before the minimise button.
      assert.equal(await page.evaluate(() => document.querySelector('[data-act="theme"]').nextElementSibling.dataset.act), 'min');
      await button.click();
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
      assert.equal(await page.evaluate(() => localStorage.getItem('toolTheme:deskjotter.exe')), 'light');
      assert.equal(await page.evaluate(() => localStorage.getItem('toolTheme:other.exe')), 'light');
      assert.equal(await button.getAttribute('title'), '切换深色模式');
      assert.equal((await sent(page)).at(-1), '__theme:light');
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(243, 245, 249)');
    } finally { await closePage(page); }

    const light = await kitPage({ exeName: 'Deskjotter.exe', before: "localStorage.setItem('toolTheme:deskjotter.exe', 'light');" });
    try {
      assert.equal(await light.evaluate(() => document.documentElement.dataset.theme), 'light');
      const posted = await sent(light);
      assert.equal(posted[0], '__theme:light', 'the theme is posted at once');
      assert.ok(posted.filter((m) => m === '__theme:light').length >= 3, 'and again when ready and loaded');
    } finally { await closePage(light); }

    const nameless = await kitPage({ exeName: '', before: "localStorage.setItem('toolTheme:default', 'light');" });
    try {
      assert.equal(await nameless.evaluate(() => document.documentElement.dataset.theme), 'light');
    } finally { await closePage(nameless); }
  });

  it('paints the dark theme colours by default', async () => {
    const page = await kitPage();
    try {
      const r = await page.evaluate(() => {
        const s = getComputedStyle(document.documentElement);
        return { bg: getComputedStyle(document.body).backgroundColor, accent: s.getPropertyValue('--accent').trim(),
          line: s.getPropertyValue('--line').trim(), tb: getComputedStyle(document.querySelector('.tb')).height };
      });
      assert.deepEqual(r, { bg: 'rgb(20, 21, 24)', accent: '#4C8DFF', line: '#2C3038', tb: '46px' });
    } finally { await closePage(page); }
  });
});

// Opens a dialog in the page and returns a handle to its promise's outcome.
async function openDialog(page, expr) {
  await page.evaluate((code) => {
    window.__dlg = { done: false };
    (0, eval)(code).then((v) => { window.__dlg = { done: true, v }; });
  }, expr);
  await page.waitForSelector('.tk-dialog-mask.open', { timeout: 5000 });
}
const dialogResult = async (page) => until(page, () => window.__dlg.done && window.__dlg);

describe('dialogs', () => {
  it('answer the keyboard and the mouse', async () => {
    const page = await kitPage();
    try {
      const cases = [
        ['uiAlert("完成了")', async () => page.keyboard.press('Enter'), true],
        ['uiAlert("完成了")', async () => page.keyboard.press('Escape'), true],
        ['uiConfirm("继续？")', async () => page.keyboard.press('Enter'), true],
        ['uiConfirm("继续？")', async () => page.keyboard.press('Escape'), false],
        ['uiConfirm("继续？")', async () => page.click('.tk-dialog [data-dialog="ok"]'), true],
        ['uiConfirm("继续？")', async () => page.click('.tk-dialog [data-dialog="cancel"]'), false],
        ['uiConfirm("继续？")', async () => page.mouse.click(5, 5), false],
        ['uiPrompt("名称", "旧名")', async () => { await page.keyboard.type('新名'); await page.keyboard.press('Enter'); }, '新名'],
        ['uiPrompt("名称", "旧名")', async () => page.keyboard.press('Escape'), null],
        ['uiPrompt("名称", "旧名")', async () => { await page.keyboard.press('End'); await page.keyboard.type('2'); await page.click('.tk-dialog [data-dialog="ok"]'); }, '旧名2'],
        ['uiPrompt("名称", "旧名")', async () => page.mouse.click(5, 5), null],
        ['uiPrompt("名称")', async () => page.keyboard.press('Enter'), ''],
      ];
      for (const [expr, act, expected] of cases) {
        await openDialog(page, expr);
        await act();
        const r = await dialogResult(page);
        assert.deepEqual(r.v, expected, expr);
        assert.equal(await page.locator('.tk-dialog-mask.open').count(), 0, expr + ' closes');
      }
      // Enter on a prompt counts only while the input has the focus.
      await openDialog(page, 'uiPrompt("名称", "x")');
      await page.focus('.tk-dialog [data-dialog="cancel"]');
      await page.keyboard.press('Enter');
      assert.equal((await dialogResult(page)).v, null);
    } finally { await closePage(page); }
  });

  it('show their texts as text, hide an empty title and replace the OK text', async () => {
    const page = await kitPage();
    try {
      await openDialog(page, 'uiConfirm("<img src=x onerror=\\"window.__xss=1\\">\\n第二行", "", "删除")');
      const r = await page.evaluate(() => {
        const box = document.querySelector('.tk-dialog');
        return {
          text: box.querySelector('.tk-dialog-text').textContent,
          imgs: box.querySelectorAll('img').length,
          title: getComputedStyle(box.querySelector('.tk-dialog-title')).display,
          ok: box.querySelector('[data-dialog="ok"]').textContent,
          cancel: getComputedStyle(box.querySelector('[data-dialog="cancel"]')).display,
          z: getComputedStyle(document.querySelector('.tk-dialog-mask')).zIndex,
          focus: document.activeElement.dataset.dialog,
          pre: getComputedStyle(box.querySelector('.tk-dialog-text')).whiteSpace,
        };
      });
      assert.deepEqual(r, { text: '<img src=x onerror="window.__xss=1">\n第二行', imgs: 0, title: 'none', ok: '删除', cancel: 'flex', z: '2147483647', focus: 'ok', pre: 'pre-wrap' });
      await page.keyboard.press('Escape');
      await dialogResult(page);
      await openDialog(page, 'uiPrompt("名称", "预设", "标题")');
      const p = await page.evaluate(() => ({
        title: document.querySelector('.tk-dialog-title').textContent,
        focused: document.activeElement === document.querySelector('.tk-dialog-input'),
        selected: document.activeElement.selectionStart === 0 && document.activeElement.selectionEnd === 2,
        cancel: getComputedStyle(document.querySelector('[data-dialog="cancel"]')).display,
      }));
      assert.deepEqual(p, { title: '标题', focused: true, selected: true, cancel: 'flex' });
      await page.keyboard.press('Escape');
      await dialogResult(page);
      await openDialog(page, 'uiAlert("只有确定")');
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('[data-dialog="cancel"]')).display), 'none');
      await page.keyboard.press('Enter');
      await dialogResult(page);
      assert.equal(await page.evaluate(() => window.__xss), undefined);
    } finally { await closePage(page); }
  });

  it('wait for the body when called before it exists, and queue one after another', async () => {
    const page = await kitPage({ before: "window.__early = null; document.addEventListener('toolhost:ready', () => { uiAlert('早').then((v) => { window.__early = v; }); });" });
    try {
      await page.waitForSelector('.tk-dialog-mask.open', { timeout: 5000 });
      assert.equal(await page.locator('.tk-dialog-text').textContent(), '早');
      await page.keyboard.press('Enter');
      await until(page, () => window.__early === true);
      await page.evaluate(() => { window.__seq = []; uiConfirm('一').then((v) => window.__seq.push(['一', v])); uiPrompt('二', 'z').then((v) => window.__seq.push(['二', v])); });
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.equal(await page.locator('.tk-dialog-text').textContent(), '一');
      await page.keyboard.press('Enter');
      await until(page, () => document.querySelector('.tk-dialog-text').textContent === '二');
      await page.keyboard.press('Enter');
      assert.deepEqual(await until(page, () => window.__seq.length === 2 && window.__seq), [['一', true], ['二', 'z']]);
    } finally { await closePage(page); }
  });
});

// Presses the free area of the title bar twice, waiting between; gives what was posted and the real interval.
async function pressTwice(page, waitMs, dx) {
  await page.evaluate(() => { window.__host.sent.length = 0; });
  const box = await page.locator('#free').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down(); await page.mouse.up();
  await page.waitForTimeout(waitMs);
  await page.mouse.move(x + dx, y + dx);
  await page.mouse.down(); await page.mouse.up();
  await page.waitForTimeout(50);
  const presses = await page.evaluate(() => window.__presses.slice(-2));
  return { posted: (await sent(page)).filter((m) => m === 'drag' || m === 'max'), interval: presses[1] - presses[0] };
}

describe('title bar', () => {
  it('binds the window buttons, drags from free areas only and adds the layer buttons', async () => {
    const page = await kitPage();
    try {
      await page.evaluate(() => __bindToolWindow({ buttons: true }));
      await page.evaluate(() => { window.__host.sent.length = 0; });
      for (const act of ['min', 'max', 'close']) await page.click(`.wb[data-act="${act}"]`);
      await page.click('.tb .title');
      await page.waitForTimeout(600);
      await page.click('#field');
      await page.click('.tb img', { button: 'right' });
      assert.deepEqual((await sent(page)).filter((m) => typeof m === 'string' && !m.startsWith('__')), ['min', 'max', 'close', 'drag']);
      const r = await page.evaluate(() => ({
        acts: Array.from(document.querySelectorAll('.tb [data-act]'), (b) => b.dataset.act),
        brand: !!document.querySelector('.tb .title-brand'),
        labels: Array.from(document.querySelectorAll('.tb .tbtn'), (b) => b.title),
      }));
      assert.deepEqual(r.acts, ['settings', 'about', 'theme', 'min', 'max', 'close']);
      assert.equal(r.brand, true);
      assert.deepEqual(r.labels, ['界面设置', '关于', '切换浅色模式']);
      // Binding again adds nothing twice.
      await page.evaluate(() => { __bindToolWindow({ buttons: true }); window.__host.sent.length = 0; });
      await page.click('.wb[data-act="min"]');
      assert.deepEqual((await sent(page)).filter((m) => m === 'min'), ['min']);
      assert.equal(await page.locator('.tb [data-act="settings"]').count(), 1);
    } finally { await closePage(page); }
  });

  it('keeps a page\'s own settings and about layers', async () => {
    const html = KIT_PAGE.replace('<main', '<div id="settingsMask"></div><div id="aboutMask"></div><main');
    const page = await kitPage({ html });
    try {
      await page.evaluate(() => __bindToolWindow({}));
      assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.tb [data-act]'), (b) => b.dataset.act)),
        ['theme', 'min', 'max', 'close']);
      assert.equal(await page.locator('.title-brand').count(), 0);
    } finally { await closePage(page); }
  });

  it('maximises on two presses 400 ms and 3 px apart, and starts two drags 600 ms apart', async () => {
    // The recorder listens before the kit does, so it sees the press that the kit then stops.
    const page = await kitPage({ before: "window.__presses = []; window.addEventListener('mousedown', (e) => window.__presses.push(e.timeStamp), true);" });
    try {
      await page.evaluate(() => __bindToolWindow({ buttons: true }));
      // Under a loaded machine the real interval can stretch past 500 ms; such a try says nothing and is repeated.
      let quick = null;
      for (let attempt = 0; attempt < 8 && !quick; attempt++) {
        await page.waitForTimeout(700);
        const r = await pressTwice(page, 400, 3);
        if (r.interval <= 480) quick = r;
      }
      assert.ok(quick, 'no try came within 480 ms');
      assert.deepEqual(quick.posted, ['drag', 'max']);
      await page.waitForTimeout(700);
      const slow = await pressTwice(page, 600, 3);
      assert.ok(slow.interval > 500);
      assert.deepEqual(slow.posted, ['drag', 'drag']);
      await page.waitForTimeout(700);
      let far = null;
      for (let attempt = 0; attempt < 4 && !far; attempt++) {
        await page.waitForTimeout(700);
        const r = await pressTwice(page, 100, 8);
        if (r.interval <= 480) far = r;
      }
      assert.deepEqual(far.posted, ['drag', 'drag'], 'too far apart for a double click');
    } finally { await closePage(page); }
  });
});

describe('settings and about layers', () => {
  it('switch the window preferences through winpref and report the border colour', async () => {
    const page = await kitPage();
    try {
      await page.evaluate(() => __bindToolWindow({ buttons: true }));
      await page.evaluate(() => { window.__host.sent.length = 0; });
      await page.click('.tb [data-act="settings"]');
      await page.waitForSelector('#settingsMask.open');
      let posted = await sent(page);
      assert.ok(posted.includes('{"op":"get","type":"winpref","id":"x1"}'), JSON.stringify(posted));
      // 48 % black over the dark page background #141518.
      assert.ok(posted.includes('__border:0A0B0C'), JSON.stringify(posted));
      await page.evaluate(() => window.__host.send({ type: 'action', id: 'x1', ok: true, saveSize: true, savePos: false }));
      const size = page.locator('#settingsMask input[type="checkbox"]').nth(1);
      const pos = page.locator('#settingsMask input[type="checkbox"]').nth(2);
      await until(page, () => !document.querySelectorAll('#settingsMask input[type="checkbox"]')[1].disabled);
      assert.equal(await size.isChecked(), true);
      assert.equal(await pos.isChecked(), false);
      await page.click('#settingsMask .tk-switch:has-text("保存窗口位置")');
      posted = await sent(page);
      assert.equal(posted.at(-1), '{"op":"set","saveSize":true,"savePos":true,"type":"winpref","id":"x2"}');
      await page.evaluate(() => window.__host.send({ type: 'action', id: 'x2', ok: true, saveSize: true, savePos: true }));
      // Text size zooms main and footer, never the title bar, and is kept for the program.
      await page.click('#settingsMask [data-size="larger"]');
      const zoom = await page.evaluate(() => ({ main: document.getElementById('main').style.zoom, foot: document.getElementById('foot').style.zoom,
        tb: document.querySelector('.tb').style.zoom, saved: JSON.parse(localStorage.getItem('toolUi:deskjotter.exe')).size }));
      assert.deepEqual(zoom, { main: '1.16', foot: '1.16', tb: '', saved: 'larger' });
      await page.keyboard.press('Escape');
      await until(page, () => !document.querySelector('#settingsMask.open'));
      assert.equal((await sent(page)).at(-1), '__border:reset');
    } finally { await closePage(page); }
  });

  it('about names the program from the page', async () => {
    const page = await kitPage();
    try {
      await page.evaluate(() => __bindToolWindow({ buttons: true }));
      await page.click('.tb [data-act="about"]');
      await page.waitForSelector('#aboutMask.open');
      const r = await page.evaluate(() => ({
        name: document.querySelector('.tk-about-name').textContent,
        id: document.querySelector('.tk-about-id').textContent,
        desc: document.querySelector('.tk-about-desc').textContent,
        ver: document.querySelector('.tk-about-ver').textContent,
        icon: !!document.querySelector('.tk-about-icon'),
      }));
      assert.deepEqual(r, { name: 'Kit Page · 测试', id: 'KitPage', desc: '测试用的页面。', ver: 'v2.3.4', icon: true });
      await page.mouse.click(3, 200);
      await until(page, () => !document.querySelector('#aboutMask.open'));
    } finally { await closePage(page); }
  });
});
