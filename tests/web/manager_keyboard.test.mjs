// The manager by keyboard alone, as a screen-reader user meets it: every flow from the first Tab, dialogs that
// hold and give back the focus, the folder list box, the status announcements, and the window at 300 % zoom.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, closePage, until } from './harness.mjs';
import { STATE, ready, texts, linesOf, sentAfter, focused, tabTo } from './manager_states.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const key = (page, k) => page.keyboard.press(k);
const stateWith = (fields) => JSON.stringify(Object.assign({ ok: true }, STATE, fields));

describe('keyboard flows', () => {
  it('creates, opens, edits, deletes and undoes a note', async () => {
    const page = await ready(browser);
    try {
      await tabTo(page, '#bNew');
      await key(page, 'Enter');
      assert.equal(await focused(page), 'eBody');
      await page.keyboard.type('键盘');
      assert.match((await linesOf(page, () => key(page, 'Control+Enter')))[0], /^--ui create --body "键盘" /);
      await until(page, () => document.activeElement && document.activeElement.id === 'bNew');

      // The grid is one Tab stop, on its first card.
      await tabTo(page, '#grid .card');
      assert.equal(await focused(page), '20241201093000-001');
      assert.equal(await page.$eval('#grid .card >> nth=0', (c) => getComputedStyle(c.querySelector('.acts')).display), 'flex', 'actions show on focus');
      await key(page, 'Tab');
      assert.equal(await focused(page), '打开');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter')), ['--ui open --id 20241201093000-001']);
      await key(page, 'Shift+Tab');
      await key(page, 'ArrowRight');
      assert.equal(await focused(page), '20241202101500-002');
      await key(page, 'Enter');
      assert.equal(await page.textContent('#editorTitle'), '编辑便笺');
      assert.equal(await page.inputValue('#eBody'), 'Quarterly REPORT draft');
      await key(page, 'Escape');
      assert.equal(await focused(page), '20241202101500-002', 'the focus goes back to the card');

      await page.evaluate(() => { window.__host.state = Object.assign({}, window.__host.state, { notes: window.__host.state.notes.filter((n) => n.id !== '20241202101500-002') }); });
      assert.deepEqual(await linesOf(page, () => key(page, 'Delete'), 2), ['--ui delete --id 20241202101500-002', '--ui state']);
      await until(page, () => document.activeElement && document.activeElement.classList.contains('removed'));
      assert.equal(await focused(page), '20241202101500-002');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter'), 2), ['--ui restore --id 20241202101500-002', '--ui state']);
    } finally { await closePage(page); }
  });

  it('moves by arrows through the grid and the folder list box', async () => {
    const page = await ready(browser, { viewport: { width: 1100, height: 720 } });
    try {
      await tabTo(page, '#folders .frow');
      assert.deepEqual(await page.$$eval('#folders .frow', (rows) => rows.map((r) => r.tabIndex)), [0, -1, -1, -1, -1, -1]);
      const cases = [['ArrowDown', '未分类'], ['ArrowDown', '工作'], ['ArrowUp', '未分类'], ['End', '回收站'], ['Home', '全部便笺'], ['ArrowUp', '全部便笺']];
      for (const [k, label] of cases) {
        await key(page, k);
        assert.deepEqual(await page.evaluate(() => [document.activeElement.querySelector('.label').textContent, document.activeElement.getAttribute('aria-selected'), document.getElementById('viewChip').textContent]), [label, 'true', label], k);
      }
      await tabTo(page, '#grid .card');
      const columns = await page.$eval('#grid', (g) => getComputedStyle(g).gridTemplateColumns.split(' ').length);
      assert.ok(columns >= 2 && columns < 4, String(columns));
      const ids = STATE.notes.map((n) => n.id);
      for (const [k, at] of [['ArrowDown', columns], ['ArrowUp', 0], ['End', 3], ['ArrowRight', 3], ['Home', 0], ['ArrowLeft', 0]]) {
        await key(page, k);
        assert.equal(await focused(page), ids[at], k);
      }
      assert.deepEqual(await page.$$eval('#grid .card', (cs) => cs.map((c) => c.tabIndex)), [0, -1, -1, -1]);
    } finally { await closePage(page); }
  });

  it('restores, purges and empties the trash', async () => {
    const page = await ready(browser);
    try {
      await tabTo(page, '#folders .frow');
      await key(page, 'End');
      await tabTo(page, '#grid .card');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter'), 2), ['--ui restore --id 20241130080000-009', '--ui state']);
      await until(page, () => document.activeElement && document.activeElement.classList.contains('card'));
      await key(page, 'Delete');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.equal(await focused(page), '取消');
      await key(page, 'Tab');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter'), 2), ['--ui delete --id 20241130080000-009 --permanent 1', '--ui state']);
      await tabTo(page, '#bEmptyTrash');
      await key(page, 'Enter');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.deepEqual(await texts(page, '.tk-dialog-title, .tk-dialog-text'), ['清空回收站', '回收站里的 2 条便笺将被彻底删除，无法恢复。']);
      assert.deepEqual(await sentAfter(page, () => key(page, 'Escape')), []);
      await key(page, 'Enter');
      await page.waitForSelector('.tk-dialog-mask.open');
      await key(page, 'Tab');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter'), 2), ['--ui emptyTrash', '--ui state']);
    } finally { await closePage(page); }
  });

  it('creates, renames and deletes a folder', async () => {
    const page = await ready(browser, { overrides: [
      { prefix: '--ui folders-add', reply: { code: 0, out: stateWith({ folders: ['工作', 'Home', '空的', '新的'] }) } },
      { prefix: '--ui folders-rename', reply: { code: 0, out: stateWith({ folders: ['项目', 'Home', '空的'], notes: STATE.notes.map((n) => Object.assign({}, n, n.folder === '工作' ? { folder: '项目' } : {})) }) } },
      { prefix: '--ui folders-delete', reply: { code: 0, out: stateWith({ folders: ['Home', '空的'], notes: STATE.notes.map((n) => Object.assign({}, n, n.folder === '项目' ? { folder: '' } : {})) }) } },
    ] });
    try {
      await tabTo(page, '#bAddFolder');
      await key(page, 'Enter');
      await page.keyboard.type('新的');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter')), ['--ui folders-add --name "新的"']);
      await until(page, () => document.getElementById('status').textContent === '文件夹已创建');
      assert.equal(await focused(page), 'bAddFolder');

      await tabTo(page, '#folders .frow');
      await key(page, 'ArrowDown');
      await key(page, 'ArrowDown');
      assert.equal(await page.textContent('#viewChip'), '工作');
      await key(page, 'F2');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.equal(await page.inputValue('.tk-dialog-input'), '工作');
      await page.keyboard.type('项目');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter')), ['--ui folders-rename --name "工作" --to "项目"']);
      await until(page, () => document.getElementById('viewChip').textContent === '项目');
      assert.deepEqual(await texts(page, '#grid .card .tag'), ['项目', '项目']);

      await tabTo(page, '#folders .frow.on');
      await key(page, 'Delete');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.deepEqual(await texts(page, '.tk-dialog-title, .tk-dialog-text'), ['删除文件夹“项目”', '其中的 2 条便笺将移到“未分类”。']);
      assert.equal(await focused(page), '取消');
      await key(page, 'Tab');
      assert.deepEqual(await linesOf(page, () => key(page, 'Enter')), ['--ui folders-delete --name "项目"']);
      await until(page, () => document.getElementById('status').textContent === '文件夹已删除');
      assert.equal(await page.textContent('#viewChip'), '全部便笺');
    } finally { await closePage(page); }
  });
});

describe('dialogs by keyboard', () => {
  // Where Tab and Shift+Tab lead from the last and the first stop of each dialog, and what Escape gives back.
  const DIALOGS = [
    ['the editor', '#bNew', '#editorOverlay .sheet', 'bNew'],
    ['the new-folder prompt', '#bAddFolder', '.tk-dialog', 'bAddFolder'],
    ['the settings layer', '.tb [data-act="settings"]', '#settingsMask .tk-sheet', '界面设置'],
    ['the about layer', '.tb [data-act="about"]', '#aboutMask .tk-sheet', '关于'],
  ];
  for (const [name, opener, box, back] of DIALOGS) {
    it(`${name} is named, takes the focus, keeps it and gives it back on Escape`, async () => {
      const page = await ready(browser);
      try {
        await tabTo(page, opener);
        await key(page, 'Enter');
        await page.waitForSelector(box);
        const named = await page.$eval(box, (b) => {
          const by = b.getAttribute('aria-labelledby');
          return [b.getAttribute('aria-modal'), by ? document.getElementById(by).textContent : b.getAttribute('aria-label'), b.contains(document.activeElement)];
        });
        assert.equal(named[0], 'true');
        assert.ok(named[1], 'a name');
        assert.equal(named[2], true, 'the focus is inside');
        for (let i = 0; i < 30; i++) {
          await key(page, i % 3 ? 'Tab' : 'Shift+Tab');
          assert.equal(await page.$eval(box, (b) => b.contains(document.activeElement)), true, `after ${i + 1} presses`);
        }
        await key(page, 'Escape');
        assert.equal(await page.$eval(box, (b) => b.contains(document.activeElement) || !!b.offsetParent), false);
        assert.equal(await page.evaluate(() => document.activeElement.id || document.activeElement.getAttribute('aria-label')), back);
      } finally { await closePage(page); }
    });
  }

  it('the × of a layer is named 关闭, the status line is a polite live region', async () => {
    const page = await ready(browser);
    try {
      await page.click('.tb [data-act="settings"]');
      assert.deepEqual(await page.$$eval('.tk-x', (xs) => xs.map((x) => [x.textContent, x.getAttribute('aria-label')])), [['×', '关闭']]);
      assert.deepEqual(await page.$eval('#status', (s) => [s.getAttribute('role'), s.getAttribute('aria-live')]), ['status', 'polite']);
    } finally { await closePage(page); }
  });
});

describe('300 % zoom', () => {
  it('keeps the window buttons in the window and the folder list usable', async () => {
    // The default 820 × 560 window at three times the text size.
    const page = await ready(browser, { viewport: { width: 273, height: 186 } });
    try {
      const outside = await page.$$eval('.tb button', (bs) => bs.filter((b) => { const r = b.getBoundingClientRect(); return r.right > window.innerWidth || r.left < 0 || r.width < 20; }).map((b) => b.getAttribute('aria-label')));
      assert.deepEqual(outside, []);
      for (const label of ['全部便笺', '工作', '回收站']) {
        const row = page.locator(`#folders .frow:has-text("${label}")`);
        await row.scrollIntoViewIfNeeded();
        const box = await row.boundingBox();
        assert.ok(box && box.height >= 24 && box.y >= 0 && box.y + box.height <= 186, label + ' ' + JSON.stringify(box));
        await row.click();
        assert.equal(await page.textContent('#viewChip'), label);
      }
    } finally { await closePage(page); }
  });
});
