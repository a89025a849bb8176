// Page benchmark: the manager page in Chromium with a fake host that answers at once from a recorded state of
// N notes. Prints the first painted frame with all cards after navigation, and the time from a click on "刷新"
// to the painted re-rendered grid (medians). Run: node tools/page-bench/page_bench.mjs [notes] [rounds]
import { launchBrowser, openPage, closePage, until, note, uiState } from '../../tests/web/harness.mjs';

const count = Number(process.argv[2] || 1000);
const rounds = Number(process.argv[3] || 7);

function recordedState(n) {
  const notes = [];
  for (let i = 0; i < n; i++) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    notes.push(note({
      id: `202412${day}0930${String(i % 60).padStart(2, '0')}-${String(i).padStart(3, '0')}`,
      folder: ['', '工作', 'Home', '读书'][i % 4],
      body: `第 ${i} 条便笺\nline two of note ${i} with some words to wrap in the card`,
      color: ['FFF2A8', 'FFD6A5', 'C9E7FF', 'CFF5D8'][i % 4],
      alarm: i % 10 === 0 ? `2025-01-${day}T08:00:00` : '',
      modified: `2024-12-${day}T10:${String(i % 60).padStart(2, '0')}:00`,
    }));
  }
  return uiState({ notes, folders: ['工作', 'Home', '读书'] });
}

// Marks, inside the page, the first frame painted after the grid holds every card.
const PROBE = `(() => {
  window.__bench = { painted: [], clicks: [] };
  const full = (grid) => {
    if (grid.children.length < ${count}) return;
    requestAnimationFrame(() => requestAnimationFrame(() => window.__bench.painted.push(performance.now())));
  };
  // The grid is watched from the moment the parser creates it, before the page's own script runs.
  new MutationObserver((list, self) => {
    const grid = document.getElementById('grid');
    if (!grid) return;
    self.disconnect();
    new MutationObserver(() => full(grid)).observe(grid, { childList: true });
    full(grid);
  }).observe(document, { childList: true, subtree: true });
  window.addEventListener('mousedown', (e) => { if (e.target.id === 'bRefresh') window.__bench.clicks.push(e.timeStamp); }, true);
})();`;

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

const browser = await launchBrowser();
const state = recordedState(count);
const firstFrames = [];
const refreshes = [];
try {
  for (let r = 0; r < rounds; r++) {
    const page = await openPage(browser, { state, before: PROBE });
    await until(page, () => window.__bench.painted.length >= 1, undefined, 60000);
    firstFrames.push(await page.evaluate(() => window.__bench.painted[0]));
    for (let k = 0; k < 3; k++) {
      const seen = await page.evaluate(() => window.__bench.painted.length);
      await page.click('#bRefresh');
      await until(page, (n) => window.__bench.painted.length > n, seen, 60000);
      refreshes.push(await page.evaluate(() => window.__bench.painted.at(-1) - window.__bench.clicks.at(-1)));
    }
    await closePage(page);
  }
} finally {
  await browser.close();
}
console.log(`notes: ${count}, rounds: ${rounds}, fake host answering from a recorded state`);
console.log(`first painted frame with every card after navigation start: median ${median(firstFrames).toFixed(1)} ms (min ${Math.min(...firstFrames).toFixed(1)}, max ${Math.max(...firstFrames).toFixed(1)})`);
console.log(`click on 刷新 to painted re-rendered grid: median ${median(refreshes).toFixed(1)} ms (min ${Math.min(...refreshes).toFixed(1)}, max ${Math.max(...refreshes).toFixed(1)})`);
