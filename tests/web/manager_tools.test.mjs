// The tools people expect of a notes manager: folders renamed and deleted, a card dragged onto a folder,
// the trash emptied, an alarm cleared from the editor, and a sort order that the page remembers.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, closePage, until } from './harness.mjs';
import { STATE, ready, texts, linesOf, sentAfter } from './manager_states.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const answer = (fields) => ({ code: 0, out: JSON.stringify(Object.assign({ ok: true }, STATE, fields)) });

describe('folder tools', () => {
  it('renames and deletes the folder being viewed from the buttons below the list', async () => {
    const page = await ready(browser, { overrides: [
      { prefix: '--ui folders-rename', reply: answer({ folders: ['Work', 'Home', '空的'], notes: STATE.notes.map((n) => Object.assign({}, n, n.folder === '工作' ? { folder: 'Work' } : {})) }) },
      { prefix: '--ui folders-delete --name "Home"', reply: { code: 2, out: '{"ok":false,"errorCode":"not_found","message":"文件夹不存在"}' } },
    ] });
    try {
      // Only a folder of the user's own can be renamed or deleted.
      for (const [row, usable] of [['全部便笺', false], ['未分类', false], ['回收站', false], ['工作', true]]) {
        await page.click(`#folders .frow:has-text("${row}")`);
        assert.deepEqual(await page.evaluate(() => [document.getElementById('bRenameFolder').disabled, document.getElementById('bDeleteFolder').disabled]), [!usable, !usable], row);
      }
      await page.click('#bRenameFolder');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.deepEqual(await texts(page, '.tk-dialog-title, .tk-dialog-text'), ['重命名文件夹', '“工作”的新名称']);
      // The same name, or a blank one, sends nothing.
      for (const typed of ['工作', '   ']) {
        await page.fill('.tk-dialog-input', typed);
        assert.deepEqual(await sentAfter(page, () => page.keyboard.press('Enter')), [], typed);
        await page.click('#bRenameFolder');
      }
      await page.fill('.tk-dialog-input', ' Work ');
      assert.deepEqual(await linesOf(page, () => page.keyboard.press('Enter')), ['--ui folders-rename --name "工作" --to "Work"']);
      await until(page, () => document.getElementById('status').textContent === '文件夹已重命名');
      assert.deepEqual(await texts(page, '#grid .card .tag'), ['Work', 'Work']);
      assert.equal(await page.textContent('#viewChip'), 'Work');

      // A refused delete shows the engine's message and keeps the view.
      await page.click('#folders .frow:has-text("Home")');
      await page.click('#bDeleteFolder');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.deepEqual(await texts(page, '.tk-dialog-title, .tk-dialog-text'), ['删除文件夹“Home”', '其中的 1 条便笺将移到“未分类”。']);
      await page.click('.tk-dialog [data-dialog="ok"]');
      await until(page, () => document.getElementById('status').textContent === '文件夹不存在');
      assert.equal(await page.textContent('#viewChip'), 'Home');
      await page.click('#folders .frow:has-text("空的")');
      await page.click('#bDeleteFolder');
      assert.equal(await page.textContent('.tk-dialog-text'), '这个文件夹是空的。');
    } finally { await closePage(page); }
  });

  it('moves a note by dragging its card onto a folder row', async () => {
    const page = await ready(browser);
    try {
      const cases = [
        [0, 'Home', '--ui update --id 20241201093000-001 --folder "Home"', '已移到“Home”'],
        [1, '未分类', '--ui update --id 20241202101500-002 --folder ""', '已移到“未分类”'],
      ];
      for (const [card, row, line, status] of cases) {
        const lines = await linesOf(page, () => page.dragAndDrop(`#grid .card >> nth=${card}`, `#folders .frow:has-text("${row}")`), 2);
        assert.deepEqual(lines, [line, '--ui state']);
        await until(page, (t) => document.getElementById('status').textContent === t, status);
      }
      // Onto its own folder, onto 全部便笺 or the trash: nothing to do.
      for (const [card, row] of [[3, 'Home'], [0, '全部便笺'], [0, '回收站']]) {
        assert.deepEqual(await sentAfter(page, () => page.dragAndDrop(`#grid .card >> nth=${card}`, `#folders .frow:has-text("${row}")`)), [], row);
      }
    } finally { await closePage(page); }
  });
});

describe('trash, alarm and sort', () => {
  it('empties the trash after a confirm that names the count', async () => {
    const page = await ready(browser);
    try {
      assert.equal(await page.isVisible('#bEmptyTrash'), false);
      await page.click('#folders .frow:has-text("回收站")');
      await page.click('#bEmptyTrash');
      await page.waitForSelector('.tk-dialog-mask.open');
      assert.deepEqual(await texts(page, '.tk-dialog-title, .tk-dialog-text, .tk-dialog [data-dialog="ok"]'), ['清空回收站', '回收站里的 2 条便笺将被彻底删除，无法恢复。', '清空']);
      await page.click('.tk-dialog [data-dialog="cancel"]');
      await page.evaluate(() => {
        window.__host.state = Object.assign({}, window.__host.state, { trash: [], trashCount: 0 });
      });
      await page.click('#bEmptyTrash');
      assert.deepEqual(await linesOf(page, () => page.click('.tk-dialog [data-dialog="ok"]'), 2), ['--ui emptyTrash', '--ui state']);
      await until(page, () => document.getElementById('status').textContent === '回收站已清空');
      assert.equal(await page.isDisabled('#bEmptyTrash'), true);
    } finally { await closePage(page); }
  });

  it('clears an alarm only by its button', async () => {
    const page = await ready(browser);
    try {
      await page.hover('#grid .card >> nth=1');
      await page.click('#grid .card >> nth=1 >> text=编辑');
      await page.click('#bClearAlarm');
      assert.equal(await page.inputValue('#eAlarm'), '');
      const [line] = await linesOf(page, () => page.click('#bSaveEdit'));
      assert.equal(line, '--ui update --id 20241202101500-002 --body "Quarterly REPORT draft" --folder "工作" --color C9E7FF --x 180 --y 140 --w 320 --h 240 --alpha 235 --top 1 --rollup 0 --alarm ""');
      // Cleared, then set again: the new alarm goes.
      await until(page, () => !document.getElementById('editorOverlay').classList.contains('open'));
      await page.hover('#grid .card >> nth=1');
      await page.click('#grid .card >> nth=1 >> text=编辑');
      await page.click('#bClearAlarm');
      await page.fill('#eAlarm', '2025-03-01T09:30');
      assert.match((await linesOf(page, () => page.click('#bSaveEdit')))[0], / --alarm 2025-03-01T09:30:00$/);
      // A note without an alarm has nothing to clear.
      await until(page, () => !document.getElementById('editorOverlay').classList.contains('open'));
      await page.click('#bNew');
      assert.equal(await page.isDisabled('#bClearAlarm'), true);
    } finally { await closePage(page); }
  });

  it("sorts the cards and remembers the choice with the page's settings", async () => {
    const notes = [
      Object.assign({}, STATE.notes[0], { body: 'b', created: '2024-01-03T00:00:00', modified: '2024-01-01T00:00:00' }),
      Object.assign({}, STATE.notes[1], { body: 'c', created: '2024-01-01T00:00:00', modified: '2024-01-03T00:00:00' }),
      Object.assign({}, STATE.notes[3], { body: 'a', created: '2024-01-02T00:00:00', modified: '2024-01-02T00:00:00' }),
    ];
    const page = await ready(browser, { state: Object.assign({}, STATE, { notes, noteCount: 3 }) });
    try {
      const order = () => texts(page, '#grid .card .text');
      assert.deepEqual(await order(), ['b', 'c', 'a'], 'the store order at first');
      for (const [choice, expected] of [['modified', ['c', 'a', 'b']], ['created', ['b', 'a', 'c']], ['text', ['a', 'b', 'c']], ['store', ['b', 'c', 'a']]]) {
        await page.selectOption('#sort', choice);
        assert.deepEqual(await order(), expected, choice);
      }
      await page.selectOption('#sort', 'modified');
      // The kit's own settings, saved after the choice, keep it; and the choice keeps theirs.
      await page.click('.tb [data-act="settings"]');
      await page.click('.tk-chip[data-size="large"]');
      await page.reload();
      await until(page, () => document.getElementById('countText').textContent !== '');
      assert.equal(await page.inputValue('#sort'), 'modified');
      assert.deepEqual(await order(), ['c', 'a', 'b']);
      const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('toolUi:deskjotter.exe')));
      assert.deepEqual([saved.sort, saved.size], ['modified', 'large']);
    } finally { await closePage(page); }
  });
});
