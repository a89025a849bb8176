// Page benchmark: the manager page in a bare Chromium with a fake host that answers at once from a state of N
// notes held in the page (200-character bodies). Prints the first painted frame after navigation, and the time
// from a character typed in the search box, a click on "刷新" and an engine event ("changed", after a note was
// added to or taken from the state) to the painted change (medians, the three actions in turn).
//
//   node tools/page-bench/page_bench.mjs [notes] [rounds] [--json]
//   node tools/page-bench/page_bench.mjs --layout WIDTH HEIGHT     the boxes of the search box, "刷新" and the
//                                                                  grid in a page of that size (JSON)
//
// "Painted" is the second animation frame after the last change of the page's document that the action
// caused (a page quiet for 400 ms is done), so the figure does not depend on how the page builds its grid.
import { launchBrowser, openPage, closePage, until, note, uiState } from '../../tests/web/harness.mjs';

const numbers = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const count = Number(numbers[0] || 1000);
const rounds = Number(numbers[1] || 7);
const asJson = process.argv.includes('--json');
const QUIET_MS = 400;

function body(i) {
  const head = `第 ${i} 条便笺 `;
  return (head + 'line two of note ' + i + ' with some words to wrap in the card, '.repeat(5)).slice(0, 200);
}

function recordedNote(i) {
  const day = String(1 + (i % 28)).padStart(2, '0');
  return note({
    id: `202412${day}0930${String(i % 60).padStart(2, '0')}-${String(i).padStart(5, '0')}`,
    folder: ['', '工作', 'Home', '读书'][i % 4],
    body: body(i),
    color: ['FFF2A8', 'FFD6A5', 'C9E7FF', 'CFF5D8'][i % 4],
    alarm: i % 10 === 0 ? `2025-01-${day}T08:00:00` : '',
    modified: `2024-12-${day}T10:${String(i % 60).padStart(2, '0')}:00`,
  });
}

function recordedState(n) {
  const notes = [];
  for (let i = 0; i < n; i++) notes.push(recordedNote(i));
  return uiState({ notes, folders: ['工作', 'Home', '读书'] });
}

// Inside the page: every batch of changes to the document asks for the frame that paints it; the last such
// frame after an action is its painted change.
// The kit's motion is off: the ripple of a click on 刷新 leaves the document 600 ms later, inside the next
// action's round, and would be counted as that action's change.
const PROBE = `(() => {
  localStorage.setItem('toolUi:deskjotter.exe', JSON.stringify({ motion: false }));
  window.__bench = { lastPaint: 0, lastChange: 0, firstPaint: 0, action: 0 };
  const paint = () => {
    const asked = performance.now();
    window.__bench.lastChange = asked;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const now = performance.now();
      window.__bench.lastPaint = now;
      const grid = document.getElementById('grid');
      if (!window.__bench.firstPaint && grid && grid.children.length) window.__bench.firstPaint = now;
    }));
  };
  new MutationObserver(paint).observe(document, { childList: true, subtree: true, characterData: true });
  window.addEventListener('keydown', (e) => { if (e.target.id === 'search') window.__bench.action = e.timeStamp; }, true);
  window.addEventListener('mousedown', (e) => { if (e.target.id === 'bRefresh') window.__bench.action = e.timeStamp; }, true);
})();`;

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };

async function settled(page) {
  // Every action changes the document; a page that has not changed since it is not done but not started.
  await until(page, (quiet) => window.__bench.lastChange > window.__bench.action && performance.now() - window.__bench.lastChange > quiet &&
    performance.now() - window.__bench.lastPaint > quiet, QUIET_MS, 120000);
  return page.evaluate(() => window.__bench.lastPaint - window.__bench.action);
}

// One of the page's own notes changes in the state the fake host answers from, so that a refresh has
// something to paint: a note added, then taken away again.
async function changeState(page, k) {
  await page.evaluate(([extra, add]) => {
    const notes = window.__host.state.notes;
    if (add) notes.unshift(extra); else notes.shift();
    window.__host.state.noteCount = notes.length;
  }, [recordedNote(count + k), k % 2 === 0]);
}

async function layout(width, height) {
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, { state: recordedState(100), viewport: { width, height } });
    await until(page, () => document.getElementById('grid').children.length > 0, undefined, 60000);
    const box = (id) => page.$eval('#' + id, (el) => { const r = el.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].map(Math.round); });
    console.log(JSON.stringify({ search: await box('search'), refresh: await box('bRefresh'), grid: await box('grid') }));
  } finally {
    await browser.close();
  }
}

if (process.argv[2] === '--layout') {
  await layout(Number(process.argv[3]), Number(process.argv[4]));
  process.exit(0);
}

const browser = await launchBrowser();
const state = recordedState(count);
const firstFrames = [];
const typed = [];
const refreshes = [];
const events = [];
try {
  for (let r = 0; r < rounds; r++) {
    const page = await openPage(browser, { state, before: PROBE });
    await until(page, () => window.__bench.firstPaint > 0, undefined, 120000);
    await settled(page);
    firstFrames.push(await page.evaluate(() => window.__bench.firstPaint));
    for (let k = 0; k < 2; k++) {
      // A digit narrows the cards to those holding it; the backspace widens them again.
      await page.focus('#search');
      await page.keyboard.press(k % 2 === 0 ? '7' : 'Backspace');
      typed.push(await settled(page));

      await changeState(page, 2 * k);
      await page.click('#bRefresh');
      refreshes.push(await settled(page));

      await changeState(page, 2 * k + 1);
      await page.evaluate(() => {
        window.__bench.action = performance.now();
        window.__host.send({ type: 'deskjotter', event: 'changed' });
      });
      events.push(await settled(page));
    }
    await closePage(page);
  }
} finally {
  await browser.close();
}
const result = {
  notes: count, rounds, firstFrameMs: median(firstFrames), typedMs: median(typed), refreshMs: median(refreshes),
  eventMs: median(events), samples: { typed, refreshes, events },
};
if (asJson) {
  console.log(JSON.stringify(result));
} else {
  const span = (xs) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;
  console.log(`notes: ${count}, rounds: ${rounds}, fake host answering at once`);
  console.log(`first painted frame with cards after navigation start: ${span(firstFrames)}`);
  console.log(`typed character in the search box to painted change: ${span(typed)}`);
  console.log(`click on 刷新 to painted change: ${span(refreshes)}`);
  console.log(`engine event to painted change: ${span(events)}`);
}
