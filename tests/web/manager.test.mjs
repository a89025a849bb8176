// The notes manager page in Chromium against a fake host that answers with recorded engine states: rendering,
// search, views, the editor and the exact command lines it sends, failures, events and hostile note texts.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launchBrowser, openPage, closePage, until, runs, note, uiState, fixturesDir, readWeb } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const NOTES = [
  note({ id: '20241201093000-001', body: 'Buy milk\nand bread', folder: '', modified: '2024-12-01T09:30:15', color: 'FFF2A8' }),
  note({ id: '20241202101500-002', body: 'Quarterly REPORT draft', folder: '工作', modified: '2024-12-02T10:15:59', alarm: '2024-12-24T08:00:00', color: 'C9E7FF' }),
  note({ id: '20241203120000-003', body: '', folder: '工作', modified: '2024-12-03T12:00:00', color: 'FFD6DE' }),
  note({ id: '20241204140000-004', body: '家里的事 milk', folder: 'Home', modified: '2024-12-04T14:00:00' }),
];
const TRASH = [note({ id: '20241130080000-009', body: 'old milk note', folder: '工作', modified: '2024-11-30T08:00:00' })];
const STATE = uiState({ notes: NOTES, trash: TRASH, folders: ['工作', 'Home', '空的'] });

async function manager(config = {}) {
  const page = await openPage(browser, Object.assign({ state: STATE }, config));
  await until(page, () => window.__host.runs.length >= 1);
  return page;
}

async function ready(config = {}) {
  const page = await manager(config);
  await until(page, () => document.getElementById('countText').textContent !== '');
  return page;
}

const texts = (page, selector) => page.$$eval(selector, (els) => els.map((e) => e.textContent));
const status = (page) => page.evaluate(() => ({ text: document.getElementById('status').textContent, err: document.getElementById('status').classList.contains('err'), color: getComputedStyle(document.getElementById('status')).color }));

async function folderRows(page) {
  return page.$$eval('#folders .frow', (rows) => rows.map((r) => [r.querySelector('.label').textContent, r.querySelector('.count').textContent, r.classList.contains('on')]));
}

async function nextRun(page, action) {
  const before = (await runs(page)).length;
  await action();
  await until(page, (n) => window.__host.runs.length > n, before);
  return (await runs(page))[before];
}

describe('the page document', () => {
  it('is UTF-8 with a byte order mark, zh-CN, with its title and the two meta tags', async () => {
    const bytes = readWeb('index.html');
    assert.deepEqual([...bytes.subarray(0, 3)], [0xEF, 0xBB, 0xBF]);
    const html = bytes.toString('utf8');
    assert.match(html, /<html lang="zh-CN">/);
    // The host reads the first <title> and the tool-cli meta by plain text search.
    assert.equal(html.slice(html.indexOf('<title>') + 7, html.indexOf('</title>')), 'Deskjotter · 便笺管理器');
    assert.match(html, /<meta name="tool-cli" content="Deskjotter.exe">/);
    assert.match(html, /<meta name="tool-desc" content="桌面便笺，多窗口、贴边与自动保存。">/);
    assert.equal(html.split('{{APP_ICON}}').length, 2);
    assert.equal(html.split('</head>').length, 2, 'one </head> for the inlined style sheet');
    const page = await ready();
    try {
      assert.equal(await page.title(), 'Deskjotter · 便笺管理器');
      const r = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        hot: document.getElementById('hotchip') && document.getElementById('hotchip').className.includes('chip'),
        buttons: Array.from(document.querySelectorAll('.wb'), (b) => [b.dataset.act, b.title]),
        sidebar: getComputedStyle(document.querySelector('.side')).width,
        grid: getComputedStyle(document.getElementById('grid')).columnGap,
        search: [document.getElementById('search').type, document.getElementById('search').placeholder],
        labels: ['bNew', 'bShowAll', 'bRefresh', 'bAddFolder', 'bCancelEdit', 'bSaveEdit'].map((id) => document.getElementById(id).textContent),
        logoHidden: getComputedStyle(document.querySelector('.tb img')).display,
      }));
      assert.deepEqual(r, {
        lang: 'zh-CN', hot: true, buttons: [['min', '最小化'], ['max', '最大化'], ['close', '关闭']], sidebar: '186px', grid: '11px',
        search: ['search', '搜索便笺正文 / 文件夹'], labels: ['新建便笺', '全部显示', '刷新', '新建文件夹', '取消', '保存'], logoHidden: 'none',
      });
      assert.deepEqual(page.errors, []);
    } finally { await closePage(page); }
  });

  it('shows its initial texts before the first answer', async () => {
    const page = await manager({ hold: true });
    try {
      assert.deepEqual(await runs(page), ['--ui init']);
      const r = await page.evaluate(() => ['hotchip', 'status', 'viewChip'].map((id) => document.getElementById(id).textContent));
      assert.deepEqual(r, ['热键 未就绪', '就绪', '全部便笺']);
      assert.equal(await page.evaluate(() => document.getElementById('hotchip').classList.contains('off')), true);
    } finally { await closePage(page); }
  });
});

describe('rendering a state', () => {
  it('lists folders with counts, cards with their texts, and the footer', async () => {
    const page = await ready();
    try {
      assert.deepEqual(await folderRows(page), [['全部便笺', '4', true], ['未分类', '1', false], ['工作', '2', false], ['Home', '1', false], ['空的', '0', false], ['回收站', '1', false]]);
      assert.deepEqual(await texts(page, '#grid .card .text'), ['Buy milk\nand bread', 'Quarterly REPORT draft', '（空便笺）', '家里的事 milk']);
      assert.deepEqual(await texts(page, '#grid .card .time'), ['2024-12-01 09:30', '2024-12-02 10:15', '2024-12-03 12:00', '2024-12-04 14:00']);
      assert.deepEqual(await texts(page, '#grid .card .tag'), ['工作', '工作', 'Home']);
      assert.deepEqual(await texts(page, '#grid .card .alarm'), ['⏰ 2024-12-24 08:00']);
      assert.equal(await page.$eval('#grid .card .alarm', (e) => getComputedStyle(e).color), 'rgb(255, 209, 102)');
      assert.deepEqual(await page.$$eval('#grid .card .bar', (bars) => bars.map((b) => getComputedStyle(b).backgroundColor)),
        ['rgb(255, 242, 168)', 'rgb(201, 231, 255)', 'rgb(255, 214, 222)', 'rgb(255, 242, 168)']);
      const r = await page.evaluate(() => ({
        count: document.getElementById('countText').textContent, view: document.getElementById('viewChip').textContent,
        status: document.getElementById('status').textContent, empty: document.getElementById('empty').classList.contains('show'),
        suggestions: Array.from(document.querySelectorAll('#folderList option'), (o) => o.value),
        acts: Array.from(document.querySelectorAll('#grid .card')[0].querySelectorAll('.acts button'), (b) => b.textContent),
        hidden: getComputedStyle(document.querySelector('#grid .card .acts')).display,
        minHeight: getComputedStyle(document.querySelector('#grid .card')).minHeight,
      }));
      assert.deepEqual(r, { count: '便笺 4 · 回收站 1', view: '全部便笺', status: '就绪', empty: false, suggestions: ['工作', 'Home', '空的'],
        acts: ['打开', '编辑', '删除'], hidden: 'none', minHeight: '150px' });
      await page.hover('#grid .card >> nth=0');
      assert.equal(await page.$eval('#grid .card .acts', (e) => getComputedStyle(e).display), 'flex');
    } finally { await closePage(page); }
  });

  it('changes the view from the kept state without asking the engine', async () => {
    const page = await ready();
    try {
      const asked = (await runs(page)).length;
      await page.click('#folders .frow:has-text("工作")');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['Quarterly REPORT draft', '（空便笺）']);
      assert.equal(await page.textContent('#viewChip'), '工作');
      await page.click('#folders .frow:has-text("未分类")');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['Buy milk\nand bread']);
      assert.equal(await page.textContent('#viewChip'), '未分类');
      await page.click('#folders .frow:has-text("空的")');
      assert.equal(await page.locator('#grid .card').count(), 0);
      assert.deepEqual(await texts(page, '#empty > *'), ['没有便笺', '点击“新建便笺”创建第一条。']);
      assert.equal(await page.isVisible('#empty'), true);
      await page.click('#folders .frow:has-text("回收站")');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['old milk note']);
      assert.deepEqual(await texts(page, '#grid .card .acts button'), ['恢复', '彻底删除']);
      assert.equal(await page.textContent('#viewChip'), '回收站');
      assert.equal(await page.evaluate(() => document.getElementById('viewChip').classList.contains('off')), true);
      assert.deepEqual((await folderRows(page)).map((r) => r[2]), [false, false, false, false, false, true]);
      assert.equal((await runs(page)).length, asked);
    } finally { await closePage(page); }
  });

  it('searches body and folder in any letter case, in the trash too; counts stay', async () => {
    const page = await ready();
    try {
      await page.fill('#search', '  MILK ');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['Buy milk\nand bread', '家里的事 milk']);
      await page.fill('#search', 'report');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['Quarterly REPORT draft']);
      await page.fill('#search', 'HOME');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['家里的事 milk'], 'the folder name matches too');
      await page.fill('#search', '工作');
      await page.click('#folders .frow:has-text("未分类")');
      assert.equal(await page.locator('#grid .card').count(), 0);
      await page.click('#folders .frow:has-text("回收站")');
      await page.fill('#search', 'MILK');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['old milk note']);
      await page.fill('#search', 'nothing like this');
      assert.deepEqual(await texts(page, '#grid .card .text'), []);
      assert.deepEqual(await texts(page, '#empty > *'), ['没有匹配的便笺', '没有便笺含有“nothing like this”，换个词或清空搜索框。']);
      assert.deepEqual((await folderRows(page)).map((r) => r[1]), ['4', '1', '2', '1', '0', '1']);
    } finally { await closePage(page); }
  });

  it('shows the empty states of the notes and of the trash', async () => {
    const page = await ready({ state: uiState({}) });
    try {
      assert.deepEqual(await texts(page, '#empty > *'), ['没有便笺', '点击“新建便笺”创建第一条。']);
      assert.equal(await page.$eval('#empty b', (b) => getComputedStyle(b).fontWeight), '700');
      await page.click('#folders .frow:has-text("回收站")');
      assert.deepEqual(await texts(page, '#empty > *'), ['回收站是空的', '删除的便笺会先进入这里。']);
      assert.equal(await page.textContent('#countText'), '便笺 0 · 回收站 0');
    } finally { await closePage(page); }
  });

  it('shows the hotkey chip three ways', async () => {
    const cases = [
      [{ hotkeyNew: true, hotkeyManager: true, hotkeyPaste: true }, 'N/M/V 可用', false],
      [{ hotkeyNew: true, hotkeyManager: false, hotkeyPaste: true }, 'N/M/V 部分冲突', false],
      [{ hotkeyNew: false, hotkeyManager: false, hotkeyPaste: false }, 'N/M/V 部分冲突', true],
    ];
    for (const [flags, text, dimmed] of cases) {
      const page = await ready({ state: uiState(flags) });
      try {
        assert.equal(await page.textContent('#hotchip'), text);
        assert.equal(await page.evaluate(() => document.getElementById('hotchip').classList.contains('off')), dimmed, text);
      } finally { await closePage(page); }
    }
  });

  it('tells when the manager window is hidden at start', async () => {
    const page = await ready({ state: uiState({ managerVisible: false }) });
    try {
      assert.equal(await page.textContent('#status'), '就绪 · 管理器已隐藏，可用 Ctrl+Alt+M 打开');
    } finally { await closePage(page); }
  });
});

describe('commands', () => {
  it('sends the card and toolbar commands and reports their outcome', async () => {
    const page = await ready();
    try {
      assert.equal(await nextRun(page, () => page.click('#bRefresh')), '--ui state');
      await page.hover('#grid .card >> nth=1');
      assert.equal(await nextRun(page, () => page.click('#grid .card >> nth=1 >> text=打开')), '--ui open --id 20241202101500-002');
      await until(page, () => document.getElementById('status').textContent === '已打开便笺');
      assert.equal(await nextRun(page, () => page.dblclick('#grid .card >> nth=2 >> .text')), '--ui open --id 20241203120000-003');
      await page.hover('#grid .card >> nth=0');
      const before = (await runs(page)).length;
      await page.click('#grid .card >> nth=0 >> text=删除');
      await until(page, (n) => window.__host.runs.length >= n + 2, before);
      assert.deepEqual((await runs(page)).slice(before), ['--ui delete --id 20241201093000-001', '--ui state']);
      assert.equal(await nextRun(page, () => page.click('#bShowAll')), '--ui showall');
      await until(page, () => document.getElementById('toast').classList.contains('show') && document.getElementById('toast').textContent === '已显示全部便笺');
      await until(page, () => !document.getElementById('toast').classList.contains('show'), undefined, 5000);
      // Actions of a card never reach the card itself: a double click on 编辑 opens the editor only.
      await page.hover('#grid .card >> nth=0');
      const n = (await runs(page)).length;
      await page.dblclick('#grid .card >> nth=0 >> text=编辑');
      await page.waitForSelector('#editorOverlay.open');
      assert.equal((await runs(page)).length, n);
    } finally { await closePage(page); }
  });

  it('restores and deletes for good from the trash, asking first', async () => {
    const page = await ready();
    try {
      await page.click('#folders .frow:has-text("回收站")');
      await page.hover('#grid .card');
      let before = (await runs(page)).length;
      await page.click('#grid .card >> text=恢复');
      await until(page, (n) => window.__host.runs.length >= n + 2, before);
      assert.deepEqual((await runs(page)).slice(before), ['--ui restore --id 20241130080000-009', '--ui state']);
      // Declined: nothing is sent.
      await page.hover('#grid .card');
      await page.click('#grid .card >> text=彻底删除');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.equal(await page.textContent('.tk-dialog-text'), '彻底删除后无法恢复，继续？');
      before = (await runs(page)).length;
      await page.keyboard.press('Escape');
      await page.waitForTimeout(200);
      assert.equal((await runs(page)).length, before);
      await page.hover('#grid .card');
      await page.click('#grid .card >> text=彻底删除');
      await page.waitForSelector('.tk-dialog-mask.open');
      await page.click('.tk-dialog [data-dialog="ok"]');
      await until(page, (n) => window.__host.runs.length >= n + 2, before);
      assert.deepEqual((await runs(page)).slice(before), ['--ui delete --id 20241130080000-009 --permanent 1', '--ui state']);
      // A double click in the trash opens nothing.
      before = (await runs(page)).length;
      await page.dblclick('#grid .card .text');
      await page.waitForTimeout(200);
      assert.equal((await runs(page)).length, before);
    } finally { await closePage(page); }
  });

  it('adds a folder with its exact name, and stops on a blank one', async () => {
    const page = await ready();
    try {
      await page.click('#bAddFolder');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.equal(await page.textContent('.tk-dialog-text'), '新文件夹名称');
      await page.keyboard.type('   ');
      let before = (await runs(page)).length;
      await page.keyboard.press('Enter');
      await page.waitForTimeout(200);
      assert.equal((await runs(page)).length, before);
      await page.evaluate(() => {
        window.__host.overrides.push({ prefix: '--ui folders-add', reply: { code: 0, out: JSON.stringify(Object.assign({ ok: true }, window.__host.state, { folders: ['工作', 'Home', '空的', '季度 "Q4" C:\\'] })) } });
      });
      await page.click('#bAddFolder');
      await page.waitForSelector('.tk-dialog-mask.open');
      await page.keyboard.type('  季度 "Q4" C:\\ ');
      assert.equal(await nextRun(page, () => page.keyboard.press('Enter')), '--ui folders-add --name "季度 \\"Q4\\" C:\\\\"');
      await until(page, () => document.getElementById('status').textContent === '文件夹已创建');
      assert.deepEqual((await folderRows(page)).map((r) => r[0]), ['全部便笺', '未分类', '工作', 'Home', '空的', '季度 "Q4" C:\\', '回收站']);
      // A duplicate is refused by the engine; its message shows and the list stays.
      await page.evaluate(() => { window.__host.overrides = [{ prefix: '--ui folders-add', reply: { code: 2, out: '{"ok":false,"errorCode":"duplicate","message":"文件夹已存在或名称为空"}' } }]; });
      await page.click('#bAddFolder');
      await page.waitForSelector('.tk-dialog-mask.open');
      await page.keyboard.type('工作');
      before = (await runs(page)).length;
      await page.keyboard.press('Enter');
      await until(page, () => document.getElementById('status').textContent === '文件夹已存在或名称为空');
      assert.deepEqual(await status(page), { text: '文件夹已存在或名称为空', err: true, color: 'rgb(255, 138, 128)' });
      assert.equal((await folderRows(page)).length, 7);
    } finally { await closePage(page); }
  });

  it('refreshes on changed and show events only', async () => {
    const page = await ready();
    try {
      const cases = [
        [{ type: 'deskjotter', event: 'changed' }, true],
        [{ type: 'deskjotter', event: 'show' }, true],
        [{ type: 'deskjotter', event: 'other' }, false],
        [{ type: 'other', event: 'changed' }, false],
      ];
      for (const [event, refreshes] of cases) {
        const before = (await runs(page)).length;
        await page.evaluate((e) => window.__host.send(e), event);
        await page.waitForTimeout(150);
        const after = (await runs(page)).slice(before);
        assert.deepEqual(after, refreshes ? ['--ui state'] : [], JSON.stringify(event));
      }
      // A note changed elsewhere shows without a click.
      await page.evaluate(() => {
        window.__host.state = Object.assign({}, window.__host.state, { notes: [Object.assign({}, window.__host.state.notes[0], { body: '改过的正文' })], noteCount: 1 });
        window.__host.send({ type: 'deskjotter', event: 'changed' });
      });
      await until(page, () => document.querySelector('#grid .card .text').textContent === '改过的正文');
      assert.equal(await page.textContent('#countText'), '便笺 1 · 回收站 1');
    } finally { await closePage(page); }
  });

  it('folds a burst of events into at most one more refresh', async () => {
    const page = await ready({ delayMs: 150 });
    try {
      const before = (await runs(page)).length;
      await page.evaluate(() => { for (let i = 0; i < 20; i++) window.__host.send({ type: 'deskjotter', event: 'changed' }); });
      await page.waitForTimeout(800);
      assert.deepEqual((await runs(page)).slice(before), ['--ui state', '--ui state']);
    } finally { await closePage(page); }
  });
});

describe('failures', () => {
  it('shows failure texts in red and keeps the last good state', async () => {
    const page = await ready();
    try {
      const cards = await texts(page, '#grid .card .text');
      const cases = [
        [{ code: 2, out: '{"ok":false,"errorCode":"not_ready","message":"便笺数据目录初始化失败"}' }, '便笺数据目录初始化失败'],
        [{ code: 2, out: '{"ok":false,"error":"坏了"}' }, '坏了'],
        [{ code: 2, out: '{"ok":false}' }, '操作失败'],
        [{ code: 0, out: '{"ok":"yes"}' }, '操作失败'],
        [{ code: -1, out: '宿主正在关闭' }, '宿主正在关闭'],
        [{ code: -2, out: '已取消', canceled: true }, '已取消'],
        [{ code: -3, out: '执行超时', timeout: true }, '执行超时'],
        [{ code: 0, out: '' }, '操作失败'],
        [{ code: 0, out: '[1,2]' }, '[1,2]'],
        [{ code: 2, out: '{"ok":false,"message":"原生引擎无响应"}' }, '原生引擎无响应'],
        // An answer cut at the host's output limit is no JSON; the line shows its beginning.
        [{ code: 0, out: '{"ok":true,"app":"Deskjotter","notes":[' + 'x'.repeat(5000) }, '{"ok":true,"app":"Deskjotter","notes":[' + 'x'.repeat(261) + '…'],
      ];
      for (const [reply, text] of cases) {
        await page.evaluate((r) => { window.__host.overrides = [{ prefix: '--ui state', reply: r }]; }, reply);
        await nextRun(page, () => page.click('#bRefresh'));
        await until(page, (t) => document.getElementById('status').textContent === t, text);
        assert.deepEqual(await status(page), { text, err: true, color: 'rgb(255, 138, 128)' }, text);
        assert.deepEqual(await texts(page, '#grid .card .text'), cards);
        assert.equal(await page.textContent('#countText'), '便笺 4 · 回收站 1');
      }
      // An open that fails says so.
      await page.evaluate(() => { window.__host.overrides = [{ prefix: '--ui open', reply: { code: 2, out: '{"ok":false,"errorCode":"not_found","message":"note not found"}' } }]; });
      await page.hover('#grid .card >> nth=0');
      await page.click('#grid .card >> nth=0 >> text=打开');
      await until(page, () => document.getElementById('status').textContent === 'note not found');
    } finally { await closePage(page); }
  });

  it('says that the start failed when the bridge is missing', async () => {
    const page = await openPage(browser, { noHost: true });
    try {
      await until(page, () => document.getElementById('status').textContent.startsWith('初始化失败：'));
      assert.equal((await status(page)).err, true);
    } finally { await closePage(page); }
  });

  it('asks again after a start the engine did not answer, and shows the notes once it does', async () => {
    const page = await manager({ overrides: [{ prefix: '--ui init', reply: { code: 2, out: '{"ok":false,"message":"原生引擎无响应"}' } }] });
    try {
      await until(page, () => document.getElementById('status').textContent === '原生引擎无响应');
      await until(page, () => window.__host.runs.length >= 2);
      assert.equal(await page.locator('#grid .card').count(), 0);
      await page.evaluate(() => { window.__host.overrides = []; });
      await until(page, () => document.querySelectorAll('#grid .card').length === 4);
      assert.equal((await status(page)).err, false);
      assert.deepEqual([...new Set(await runs(page))], ['--ui init'], 'nothing but the start was asked');
    } finally { await closePage(page); }
  });

  it('keeps the state of a failed start empty and renders the next good answer', async () => {
    const page = await manager({ overrides: [{ prefix: '--ui init', reply: { code: 2, out: '{"ok":false,"message":"原生引擎启动失败"}' } }] });
    try {
      await until(page, () => document.getElementById('status').textContent === '原生引擎启动失败');
      assert.equal(await page.locator('#grid .card').count(), 0);
      await nextRun(page, () => page.click('#bRefresh'));
      await until(page, () => document.querySelectorAll('#grid .card').length === 4);
    } finally { await closePage(page); }
  });
});

async function openEditorFor(page, index) {
  await page.hover(`#grid .card >> nth=${index}`);
  await page.click(`#grid .card >> nth=${index} >> text=编辑`);
  await page.waitForSelector('#editorOverlay.open');
}

const selectedSwatches = (page) => page.$$eval('#swatches .swatch.sel', (s) => s.map((e) => e.dataset.color));

describe('editor', () => {
  it('opens for a new note with the defaults and creates it', async () => {
    const page = await ready();
    try {
      await page.click('#bNew');
      await page.waitForSelector('#editorOverlay.open');
      const r = await page.evaluate(() => ({
        title: document.getElementById('editorTitle').textContent,
        values: ['eBody', 'eFolder', 'eAlarm', 'eAlpha', 'eX', 'eY', 'eW', 'eH'].map((id) => document.getElementById(id).value),
        top: document.getElementById('eTop').checked, rollup: document.getElementById('eRollup').checked,
        color: document.getElementById('eColor').value, focus: document.activeElement.id,
        swatches: Array.from(document.querySelectorAll('#swatches .swatch'), (s) => s.dataset.color),
      }));
      assert.deepEqual(r, { title: '新建便笺', values: ['', '', '', '235', '180', '140', '320', '240'], top: true, rollup: false, color: '#fff2a8',
        focus: 'eBody', swatches: ['FFF2A8', 'FFD6A5', 'FFC9D6', 'E3D0FF', 'C9E7FF', 'CFF5D8', 'FFFFFF', 'D9D9D9'] });
      assert.deepEqual(await selectedSwatches(page), ['FFF2A8']);
      await page.keyboard.type('第一行\n第二行 "引号"');
      await page.fill('#eFolder', '  工作  ');
      await page.click('#swatches .swatch[data-color="CFF5D8"]');
      assert.deepEqual(await selectedSwatches(page), ['CFF5D8']);
      await page.fill('#eAlarm', '2025-01-02T07:45');
      await page.check('#eRollup');
      await page.uncheck('#eTop');
      const before = (await runs(page)).length;
      await page.click('#bSaveEdit');
      await until(page, (n) => window.__host.runs.length >= n + 2, before);
      assert.deepEqual((await runs(page)).slice(before), [
        '--ui create --body "第一行\n第二行 \\"引号\\"" --folder "工作" --color CFF5D8 --x 180 --y 140 --w 320 --h 240 --alpha 235 --top 0 --rollup 1 --alarm 2025-01-02T07:45:00',
        '--ui state']);
      await until(page, () => document.getElementById('status').textContent === '便笺已创建');
      assert.equal(await page.isVisible('#editorOverlay'), false);
    } finally { await closePage(page); }
  });

  it('fills the form from a note and saves it with its exact options', async () => {
    const page = await ready();
    try {
      await openEditorFor(page, 1);
      const r = await page.evaluate(() => ({
        title: document.getElementById('editorTitle').textContent,
        values: ['eBody', 'eFolder', 'eAlarm', 'eAlpha', 'eX', 'eY', 'eW', 'eH'].map((id) => document.getElementById(id).value),
        color: document.getElementById('eColor').value,
      }));
      assert.deepEqual(r, { title: '编辑便笺', values: ['Quarterly REPORT draft', '工作', '2024-12-24T08:00', '235', '180', '140', '320', '240'], color: '#c9e7ff' });
      assert.deepEqual(await selectedSwatches(page), ['C9E7FF']);
      // Empty number fields and an emptied alarm send no option at all.
      for (const id of ['#eX', '#eH', '#eAlpha', '#eAlarm']) await page.fill(id, '');
      await page.fill('#eW', '-12');
      const line = await nextRun(page, () => page.click('#bSaveEdit'));
      assert.equal(line, '--ui update --id 20241202101500-002 --body "Quarterly REPORT draft" --folder "工作" --color C9E7FF --y 140 --w -12 --top 1 --rollup 0');
      await until(page, () => document.getElementById('status').textContent === '便笺已保存');
    } finally { await closePage(page); }
  });

  it('keeps a colour that is no swatch, and the picker deselects the swatches', async () => {
    const page = await ready();
    try {
      await openEditorFor(page, 2);
      assert.deepEqual(await selectedSwatches(page), []);
      assert.equal(await page.inputValue('#eColor'), '#ffd6de');
      let line = await nextRun(page, () => page.click('#bSaveEdit'));
      assert.match(line, / --color FFD6DE /);
      await openEditorFor(page, 2);
      await page.click('#swatches .swatch[data-color="E3D0FF"]');
      await page.click('#swatches .swatch[data-color="FFC9D6"]');
      assert.deepEqual(await selectedSwatches(page), ['FFC9D6']);
      await page.$eval('#eColor', (e) => { e.value = '#12ab9f'; e.dispatchEvent(new Event('input', { bubbles: true })); });
      assert.deepEqual(await selectedSwatches(page), []);
      line = await nextRun(page, () => page.click('#bSaveEdit'));
      assert.match(line, / --color 12AB9F /);
    } finally { await closePage(page); }
  });

  it('closes without saving on cancel, on the dimmed layer and on Escape', async () => {
    const page = await ready();
    try {
      const before = (await runs(page)).length;
      for (const close of [() => page.click('#bCancelEdit'), () => page.mouse.click(8, 300), () => page.keyboard.press('Escape')]) {
        await page.click('#bNew');
        await page.waitForSelector('#editorOverlay.open');
        await page.keyboard.type('不保存');
        await close();
        await until(page, () => !document.getElementById('editorOverlay').classList.contains('open'));
      }
      // A press inside the sheet keeps it open.
      await page.click('#bNew');
      await page.click('#editorTitle');
      assert.equal(await page.isVisible('#editorOverlay'), true);
      assert.equal((await runs(page)).length, before);
    } finally { await closePage(page); }
  });

  it('saves with Ctrl+Enter from any field', async () => {
    const page = await ready();
    try {
      await page.click('#bNew');
      await page.keyboard.type('快捷 \\ "保存"');
      await page.keyboard.press('Enter');
      await page.keyboard.type('x');
      assert.equal(await page.inputValue('#eBody'), '快捷 \\ "保存"\nx', 'a plain Enter is a line break');
      await page.focus('#eFolder');
      const line = await nextRun(page, () => page.keyboard.press('Control+Enter'));
      assert.equal(line, '--ui create --body "快捷 \\ \\"保存\\"\nx" --folder "" --color FFF2A8 --x 180 --y 140 --w 320 --h 240 --alpha 235 --top 1 --rollup 0');
      await until(page, () => !document.getElementById('editorOverlay').classList.contains('open'));
    } finally { await closePage(page); }
  });

  it('keeps the editor open with the failure text when the save fails, and saves once on a double click', async () => {
    const page = await ready({ delayMs: 200 });
    try {
      await page.evaluate(() => { window.__host.overrides = [{ prefix: '--ui create', reply: { code: 2, out: '{"ok":false,"errorCode":"bad_request","message":"alpha out of range"}' } }]; });
      await page.click('#bNew');
      await page.fill('#eBody', 'x');
      const before = (await runs(page)).length;
      await page.dblclick('#bSaveEdit');
      await until(page, () => document.getElementById('status').textContent === 'alpha out of range');
      assert.deepEqual((await runs(page)).slice(before).filter((l) => l.startsWith('--ui create')).length, 1);
      assert.equal(await page.isVisible('#editorOverlay'), true);
      assert.equal(await page.inputValue('#eBody'), 'x');
      assert.equal((await status(page)).err, true);
    } finally { await closePage(page); }
  });

  it('sends every typed text so that the hook gets it back whole (the quoting table)', async () => {
    const rows = readFileSync(path.join(fixturesDir, 'editor_quoting.tsv'), 'utf8').split('\n').filter((l) => l && !l.startsWith('#'));
    assert.ok(rows.length >= 10);
    const page = await ready({ state: uiState({}) });
    try {
      for (const row of rows) {
        const [name, body, folder, line] = row.split('\t').map((cell, i) => (i === 0 ? cell : Buffer.from(cell, 'hex').toString('utf8')));
        await page.click('#bNew');
        await page.waitForSelector('#editorOverlay.open');
        await page.evaluate(([b, f]) => { document.getElementById('eBody').value = b; document.getElementById('eFolder').value = f; }, [body, folder]);
        assert.equal(await nextRun(page, () => page.click('#bSaveEdit')), line, name);
        await until(page, () => !document.getElementById('editorOverlay').classList.contains('open'));
      }
    } finally { await closePage(page); }
  });
});

describe('hostile note texts', () => {
  it('shows bodies, folders, alarms, ids and messages as text', async () => {
    const payloads = ['<img src=x onerror="window.__xss=1">', '<script>window.__xss=2</script>', '"><svg onload="window.__xss=3">', '&lt;b&gt;'];
    const notes = payloads.map((p, i) => note({ id: `id-${i}"><img src=x onerror=window.__xss=4>`, body: p, folder: p, alarm: p, modified: p, color: 'red;background:url(x)' }));
    const state = uiState({ notes, trash: [note({ body: payloads[0], folder: payloads[1] })], folders: payloads });
    const page = await ready({ state });
    try {
      assert.deepEqual(await texts(page, '#grid .card .text'), payloads);
      assert.deepEqual(await texts(page, '#grid .card .tag'), payloads);
      assert.deepEqual((await folderRows(page)).slice(2, 6).map((r) => r[0]), payloads);
      assert.deepEqual(await page.$$eval('#folderList option', (o) => o.map((e) => e.value)), payloads);
      const r = await page.evaluate(() => ({ imgs: document.querySelectorAll('main img, #folders img, footer img, main svg').length, scripts: document.querySelectorAll('main script').length }));
      assert.deepEqual(r, { imgs: 0, scripts: 0 });
      await openEditorFor(page, 0);
      assert.equal(await page.inputValue('#eBody'), payloads[0]);
      await page.keyboard.press('Escape');
      await page.evaluate(() => { window.__host.overrides = [{ prefix: '--ui state', reply: { code: 2, out: '{"ok":false,"message":"<img src=x onerror=\\"window.__xss=5\\">"}' } }]; });
      await nextRun(page, () => page.click('#bRefresh'));
      await until(page, () => document.getElementById('status').textContent.startsWith('<img'));
      await page.evaluate(() => { window.__host.overrides = [{ prefix: '--ui state', reply: { code: -1, out: '<b onmouseover="window.__xss=6">closing</b>' } }]; });
      await nextRun(page, () => page.click('#bRefresh'));
      await until(page, () => document.getElementById('status').textContent.startsWith('<b'));
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.__xss), undefined);
      assert.equal(await page.evaluate(() => document.querySelectorAll('footer b, footer img').length), 0);
      assert.deepEqual(page.errors, []);
    } finally { await closePage(page); }
  });
});
