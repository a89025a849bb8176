// The manager with 10,000 notes: the grid builds only the cards in sight, and searching, the folder views,
// the editor, deleting, scrolling to the last card and moving there by keyboard all still work on every note.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, closePage, note, uiState } from './harness.mjs';
import { ready, texts, linesOf, focused, tabTo } from './manager_states.mjs';

const COUNT = 10000;
const FOLDERS = ['工作', 'Home', '读书'];
const WAIT = 60000;

function body(i) {
  return (`第 ${i} 条便笺 ` + `line two of note ${i} with some words to wrap in the card, `.repeat(5)).slice(0, 200);
}

const NOTES = Array.from({ length: COUNT }, (_, i) => note({
  id: `20240101${String(100000 + i).slice(1)}-${String(i % 1000).padStart(3, '0')}`,
  folder: ['', ...FOLDERS][i % 4],
  body: body(i),
  color: ['FFF2A8', 'FFD6A5', 'C9E7FF', 'CFF5D8'][i % 4],
  alarm: i % 10 === 0 ? '2025-01-02T08:00:00' : '',
}));
const STATE = uiState({ notes: NOTES, trash: NOTES.slice(0, 3).map((n) => Object.assign({}, n, { id: 'trash-' + n.id })), folders: FOLDERS });
const LAST = NOTES[COUNT - 1];

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const large = (config = {}) => ready(browser, Object.assign({ state: STATE }, config));
const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: WAIT, polling: 20 });

// What the grid holds and says: the cards in the document, the first one's text, and the size of the list.
const grid = (page) => page.evaluate(() => {
  const cards = Array.from(document.querySelectorAll('#grid .card'));
  return { built: cards.length, first: cards.length ? cards[0].querySelector('.text, .gone').textContent : '',
    size: cards.length ? Number(cards[0].getAttribute('aria-setsize')) : 0 };
});

// Scrolls the notes to their end as a wheel or a scroll-bar drag would, and waits for the last card.
async function scrollToEnd(page, id) {
  await page.evaluate(() => { const m = document.querySelector('main'); m.scrollTop = m.scrollHeight; });
  await until(page, (i) => !!document.querySelector(`#grid .card[data-id="${i}"]:not(.pinned)`), id);
}

// Whether the card lies wholly inside the scrolled area of the page.
const inSight = (page, id) => page.evaluate((i) => {
  const c = document.querySelector(`#grid .card[data-id="${i}"]:not(.pinned)`);
  if (!c) return false;
  const r = c.getBoundingClientRect();
  const m = document.querySelector('main').getBoundingClientRect();
  return r.top >= m.top - 1 && r.bottom <= m.bottom + 1 && r.height > 100;
}, id);

describe('10,000 notes', () => {
  it('builds far fewer cards than notes, and counts every note in the folder list', async () => {
    const page = await large();
    try {
      const g = await grid(page);
      assert.ok(g.built > 0 && g.built < 200, `${g.built} cards in the document`);
      assert.deepEqual([g.first, g.size], [body(0), COUNT]);
      assert.deepEqual(await page.$$eval('#folders .frow', (rows) => rows.map((r) => r.querySelector('.count').textContent)),
        ['10000', '2500', '2500', '2500', '2500', '3']);
      assert.equal(await page.textContent('#countText'), '便笺 10000 · 回收站 3');
      // The list is as tall as all its rows: the scroll bar tells where the user is in ten thousand.
      const tall = await page.evaluate(() => document.querySelector('main').scrollHeight);
      assert.ok(tall > (COUNT / 4) * 150, String(tall));
      assert.deepEqual(page.errors, []);
    } finally { await closePage(page); }
  });

  it('searches every note and shows each folder with its own notes', async () => {
    const page = await large();
    try {
      // "第 12" is in notes 12, 120–129 and 1200–1299; each search and view starts at its first card.
      const cases = [
        ['第 9876 条', null, 1, body(9876)],
        ['第 12', null, 111, body(12)],
        ['', '读书', 2500, body(3)],
        ['第 12', '读书', 27, body(123)],
        ['', '未分类', 2500, body(0)],
        ['HOME', '全部便笺', 2500, body(2)],
      ];
      for (const [search, row, size, first] of cases) {
        await page.fill('#search', search);
        if (row) await page.click(`#folders .frow:has-text("${row}")`);
        const g = await grid(page);
        assert.deepEqual([g.size, g.first], [size, first], `${search} in ${row}`);
        assert.ok(g.built <= Math.min(size, 200), `${g.built} built`);
      }
      // The last match of a search is reached by scrolling, like any other card.
      await page.fill('#search', '第 12');
      await page.click('#folders .frow:has-text("全部便笺")');
      await scrollToEnd(page, NOTES[1299].id);
      assert.equal(await inSight(page, NOTES[1299].id), true);
      assert.deepEqual((await texts(page, '#grid .card .text')).slice(-1), [body(1299)]);
      await page.click('#folders .frow:has-text("Home")');
      assert.deepEqual(await page.$$eval('#grid .card .tag', (tags) => [...new Set(tags.map((t) => t.textContent))]), ['Home']);
      assert.deepEqual(await page.$$eval('#folders .frow', (rows) => rows.map((r) => r.querySelector('.count').textContent)),
        ['10000', '2500', '2500', '2500', '2500', '3'], 'the counts are not filtered');
    } finally { await closePage(page); }
  });

  it('opens the editor on a card and deletes one', async () => {
    const page = await large();
    try {
      await page.hover('#grid .card >> nth=1');
      await page.click('#grid .card >> nth=1 >> text=编辑');
      await page.waitForSelector('#editorOverlay.open');
      assert.deepEqual([await page.inputValue('#eBody'), await page.inputValue('#eFolder')], [body(1), '工作']);
      await page.keyboard.press('Escape');
      await page.hover('#grid .card >> nth=2');
      assert.deepEqual(await linesOf(page, () => page.click('#grid .card >> nth=2 >> text=删除'), 2),
        [`--ui delete --id ${NOTES[2].id}`, '--ui state']);
    } finally { await closePage(page); }
  });

  it('scrolls to the last card and opens it, edits it and deletes it', async () => {
    // The page's text size zooms the grid: the rows in sight must be found at every size.
    for (const size of ['normal', 'largest']) {
      const page = await large({ before: `localStorage.setItem('toolUi:deskjotter.exe', '{"size":"${size}","motion":false}');` });
      try {
        await scrollToEnd(page, LAST.id);
        assert.equal(await inSight(page, LAST.id), true, size);
        assert.ok((await grid(page)).built < 200, size);
        const last = `#grid .card[data-id="${LAST.id}"]`;
        await page.hover(last);
        assert.deepEqual(await linesOf(page, () => page.click(`${last} >> text=打开`)), [`--ui open --id ${LAST.id}`], size);
        await page.click(`${last} >> text=编辑`);
        assert.equal(await page.inputValue('#eBody'), body(COUNT - 1), size);
        await page.keyboard.press('Escape');
        await page.evaluate(() => { window.__host.state.notes.pop(); window.__host.state.noteCount--; });
        await page.hover(last);
        assert.deepEqual(await linesOf(page, () => page.click(`${last} >> text=删除`), 2), [`--ui delete --id ${LAST.id}`, '--ui state'], size);
        // Its place shows the undo, still at the end of the list.
        await until(page, (i) => !!document.querySelector(`#grid .card.removed[data-id="${i}"]`), LAST.id);
        assert.equal(await page.textContent('#countText'), '便笺 9999 · 回收站 3');
        assert.equal(await page.$eval(`${last}.removed`, (c) => c.getAttribute('aria-posinset')), String(COUNT), size);
      } finally { await closePage(page); }
    }
  });

  it('moves to the end and back by keyboard, the active card in sight and the one Tab stop', async () => {
    const page = await large();
    try {
      await tabTo(page, '#grid .card');
      assert.equal(await focused(page), NOTES[0].id);
      const cols = await page.$eval('#grid', (g) => getComputedStyle(g).gridTemplateColumns.split(' ').length);
      const rows = await page.evaluate(() => Math.floor(document.querySelector('main').clientHeight / 161));
      const moves = [
        ['End', COUNT - 1], ['ArrowUp', COUNT - 1 - cols], ['ArrowLeft', COUNT - 2 - cols], ['Home', 0],
        ['Control+End', COUNT - 1], ['ArrowRight', COUNT - 1], ['Control+Home', 0], ['ArrowDown', cols],
        ['PageDown', cols + cols * rows], ['PageUp', cols],
      ];
      for (const [key, at] of moves) {
        await page.keyboard.press(key);
        assert.equal(await focused(page), NOTES[at].id, key);
        assert.equal(await inSight(page, NOTES[at].id), true, key + ' in sight');
        assert.deepEqual(await page.$$eval('#grid .card[tabindex="0"]', (els) => els.map((e) => e.getAttribute('data-id'))), [NOTES[at].id], key);
      }
      await page.keyboard.press('End');
      await page.keyboard.press('Enter');
      assert.equal(await page.inputValue('#eBody'), body(COUNT - 1));
      await page.keyboard.press('Escape');
      assert.equal(await focused(page), LAST.id, 'the focus is back on the card');
      assert.deepEqual(await linesOf(page, () => page.keyboard.press('Delete'), 2), [`--ui delete --id ${LAST.id}`, '--ui state']);
    } finally { await closePage(page); }
  });

  it('keeps the focused card through a scroll away and a refresh', async () => {
    const page = await large();
    try {
      await tabTo(page, '#grid .card');
      await page.keyboard.press('ArrowRight');
      await page.evaluate(() => { document.querySelector('main').scrollTop = 600000; });
      await until(page, () => !!document.querySelector('#grid .card.pinned'));
      assert.equal(await focused(page), NOTES[1].id, 'scrolled away, the card keeps the focus');
      await page.click('#bRefresh');
      await page.focus(`#grid .card[data-id="${NOTES[1].id}"]`);
      await page.evaluate(() => window.__host.send({ type: 'deskjotter', event: 'changed' }));
      await page.waitForTimeout(300);
      assert.equal(await focused(page), NOTES[1].id, 'and through a refresh');
      // The next arrow brings the grid back to it.
      await page.keyboard.press('ArrowRight');
      assert.equal(await focused(page), NOTES[2].id);
      assert.equal(await inSight(page, NOTES[2].id), true);
    } finally { await closePage(page); }
  });

  it('keeps the cards that a refresh did not change, and rebuilds the one that changed', async () => {
    const page = await large();
    try {
      const marked = await page.$$eval('#grid .card', (cards) => cards.map((c, i) => { c.__mark = i; return c.dataset.id; }));
      await page.evaluate((id) => {
        const notes = window.__host.state.notes;
        notes[notes.findIndex((n) => n.id === id)] = Object.assign({}, notes[1], { body: '改过的正文' });
      }, NOTES[1].id);
      await linesOf(page, () => page.click('#bRefresh'));
      await until(page, () => document.querySelectorAll('#grid .card .text')[1].textContent === '改过的正文');
      const kept = await page.$$eval('#grid .card', (cards) => cards.filter((c) => c.__mark !== undefined).map((c) => c.dataset.id));
      assert.deepEqual(kept, marked.filter((id) => id !== NOTES[1].id));
    } finally { await closePage(page); }
  });
});
