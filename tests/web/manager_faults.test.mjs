// Faults a new user met in the manager: the editor's buttons out of reach, failure texts in the wrong place or
// left behind, a stale hint, misleading empty texts, a new note leaving its folder, a search the trash ignored,
// a delete without undo and a purge one Enter away, and the wrong version in the about layer.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, closePage, until, uiState } from './harness.mjs';
import { STATE, ready, texts, statusOf, linesOf, sentAfter } from './manager_states.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// Whether the element's middle is on screen and is the element itself (not covered, not scrolled away).
const reachable = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  const inside = r.top >= 0 && r.left >= 0 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
  return inside && e.contains(document.elementFromPoint(x, y));
});

describe('the manager at its default size and after failures', () => {
  it('keeps 保存 and 取消 in sight at 820 × 560, for a new note and for a long one', async () => {
    const long = Object.assign({}, STATE.notes[0], { body: 'line\n'.repeat(80) });
    const page = await ready(browser, { viewport: { width: 820, height: 560 }, state: uiState({ notes: [long] }) });
    try {
      for (const open of ['#bNew', '#grid .card >> text=编辑']) {
        if (open !== '#bNew') await page.hover('#grid .card');
        await page.click(open);
        await page.waitForSelector('#editorOverlay.open');
        assert.deepEqual([await reachable(page, '#bSaveEdit'), await reachable(page, '#bCancelEdit')], [true, true], open);
        await page.keyboard.press('Escape');
      }
    } finally { await closePage(page); }
  });

  it('shows a failed save inside the editor, and a red line gives way to the next view or success', async () => {
    const page = await ready(browser, { overrides: [{ prefix: '--ui create', reply: { code: 2, out: '{"ok":false,"message":"alpha out of range"}' } }] });
    try {
      await page.click('#bNew');
      await page.fill('#eBody', 'x');
      await page.click('#bSaveEdit');
      await until(page, () => document.getElementById('editorError').textContent === 'alpha out of range');
      assert.equal(await reachable(page, '#editorError'), true);
      await page.keyboard.press('Escape');
      assert.equal((await statusOf(page)).err, true);
      await page.click('#folders .frow:has-text("Home")');
      assert.deepEqual(await statusOf(page), { text: '就绪', err: false });
      // A failed refresh, then one that works.
      await page.evaluate(() => { window.__host.overrides = [{ prefix: '--ui state', reply: { code: -1, out: '宿主正在关闭' } }]; });
      await page.click('#bRefresh');
      await until(page, () => document.getElementById('status').classList.contains('err'));
      await page.evaluate(() => { window.__host.overrides = []; });
      await page.click('#bRefresh');
      await until(page, () => !document.getElementById('status').classList.contains('err'));
      // The editor opens without the old failure.
      await page.click('#bNew');
      assert.equal(await page.textContent('#editorError'), '');
    } finally { await closePage(page); }
  });

  it('drops the hidden-window hint once the manager is shown', async () => {
    const page = await ready(browser, { state: uiState({ managerVisible: false }) });
    try {
      assert.equal(await page.textContent('#status'), '就绪 · 管理器已隐藏，可用 Ctrl+Alt+M 打开');
      await page.evaluate(() => {
        window.__host.state = Object.assign({}, window.__host.state, { managerVisible: true });
        window.__host.send({ type: 'deskjotter', event: 'show' });
      });
      await until(page, () => document.getElementById('status').textContent === '就绪');
    } finally { await closePage(page); }
  });

  it('says that nothing matches a search, and keeps the first-note hint for an empty view', async () => {
    const page = await ready(browser);
    try {
      const cases = [
        ['全部便笺', 'zzz', ['没有匹配的便笺', '没有便笺含有“zzz”，换个词或清空搜索框。']],
        ['工作', 'milk', ['没有匹配的便笺', '没有便笺含有“milk”，换个词或清空搜索框。']],
        ['空的', 'milk', ['没有便笺', '点击“新建便笺”创建第一条。']],
        ['回收站', 'zzz', ['没有匹配的便笺', '没有便笺含有“zzz”，换个词或清空搜索框。']],
      ];
      for (const [row, search, empty] of cases) {
        await page.click(`#folders .frow:has-text("${row}")`);
        await page.fill('#search', search);
        assert.equal(await page.locator('#grid .card').count(), 0, row);
        assert.deepEqual(await texts(page, '#empty > *'), empty, row);
      }
    } finally { await closePage(page); }
  });

  it('makes a new note in the folder being viewed, so it stays in the view', async () => {
    const page = await ready(browser);
    try {
      const cases = [['工作', '工作'], ['未分类', ''], ['全部便笺', ''], ['Home', 'Home']];
      for (const [row, folder] of cases) {
        await page.click(`#folders .frow:has-text("${row}")`);
        await page.click('#bNew');
        assert.equal(await page.inputValue('#eFolder'), folder, row);
        const [line] = await linesOf(page, () => page.click('#bSaveEdit'));
        assert.match(line, new RegExp(`^--ui create --body "" --folder "${folder}" `), row);
        await until(page, () => !document.getElementById('editorOverlay').classList.contains('open'));
      }
    } finally { await closePage(page); }
  });

  it('filters the trash by the search as every other view', async () => {
    const page = await ready(browser);
    try {
      await page.click('#folders .frow:has-text("回收站")');
      await page.fill('#search', 'DRAFT');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['older draft\nsecond line']);
      await page.fill('#search', '');
      assert.deepEqual(await texts(page, '#grid .card .text'), ['old milk note', 'older draft\nsecond line']);
    } finally { await closePage(page); }
  });

  it('keeps a deleted card\'s place with an undo, and a purge asks by name with 取消 first', async () => {
    const page = await ready(browser);
    try {
      await page.hover('#grid .card >> nth=1');
      const box = await page.locator('#grid .card >> nth=1').boundingBox();
      // The engine's next state no longer has the note.
      await page.evaluate(() => { window.__host.state = Object.assign({}, window.__host.state, { notes: window.__host.state.notes.filter((n) => n.id !== '20241202101500-002') }); });
      assert.deepEqual(await linesOf(page, () => page.click('#grid .card >> nth=1 >> text=删除'), 2), ['--ui delete --id 20241202101500-002', '--ui state']);
      await until(page, () => document.querySelectorAll('#grid .card:not(.removed)').length === 3);
      assert.equal(await page.textContent('#status'), '已移到回收站');
      // Under the pointer: the deleted note's place, not the next note.
      const under = await page.evaluate(([x, y]) => { const c = document.elementFromPoint(x, y).closest('.card'); return [c.classList.contains('removed'), c.dataset.id]; }, [box.x + box.width / 2, box.y + box.height / 2]);
      assert.deepEqual(under, [true, '20241202101500-002']);
      assert.deepEqual(await texts(page, '#grid .card >> nth=1 >> button'), ['撤销']);
      assert.deepEqual(await linesOf(page, () => page.click('#grid .card >> nth=1 >> text=撤销'), 2), ['--ui restore --id 20241202101500-002', '--ui state']);
      await until(page, () => document.getElementById('status').textContent === '已撤销删除');

      await page.click('#folders .frow:has-text("回收站")');
      await page.hover('#grid .card >> nth=1');
      await page.click('#grid .card >> nth=1 >> text=彻底删除');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.deepEqual(await texts(page, '.tk-dialog-title, .tk-dialog-text'), ['彻底删除 “older draft”', '彻底删除后无法恢复，继续？']);
      assert.equal(await page.evaluate(() => document.activeElement.dataset.dialog), 'cancel');
      assert.deepEqual(await sentAfter(page, () => page.keyboard.press('Enter')), []);
      assert.equal(await page.isVisible('.tk-dialog-mask'), false);
    } finally { await closePage(page); }
  });

  it('shows the program\'s version in the about layer and the footer', async () => {
    for (const version of ['0.2.0', '0.3.1']) {
      const page = await ready(browser, { state: Object.assign(uiState({}), { version }) });
      try {
        assert.equal(await page.textContent('footer #version'), 'v' + version);
        await page.click('.tb [data-act="about"]');
        assert.equal(await page.textContent('.tk-about-ver'), 'v' + version);
      } finally { await closePage(page); }
    }
  });
});
