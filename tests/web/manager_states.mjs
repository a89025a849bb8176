// The recorded engine state that the manager's page tests start from, and the helpers they share.
import { openPage, until, note, uiState } from './harness.mjs';

export const NOTES = [
  note({ id: '20241201093000-001', body: 'Buy milk\nand bread', folder: '', modified: '2024-12-01T09:30:15', color: 'FFF2A8' }),
  note({ id: '20241202101500-002', body: 'Quarterly REPORT draft', folder: '工作', modified: '2024-12-02T10:15:59', alarm: '2024-12-24T08:00:00', color: 'C9E7FF' }),
  note({ id: '20241203120000-003', body: '', folder: '工作', modified: '2024-12-03T12:00:00', color: 'FFD6DE' }),
  note({ id: '20241204140000-004', body: '家里的事 milk', folder: 'Home', modified: '2024-12-04T14:00:00' }),
];
export const TRASH = [
  note({ id: '20241130080000-009', body: 'old milk note', folder: '工作', modified: '2024-11-30T08:00:00' }),
  note({ id: '20241129080000-008', body: 'older draft\nsecond line', folder: '', modified: '2024-11-29T08:00:00' }),
];
export const STATE = uiState({ notes: NOTES, trash: TRASH, folders: ['工作', 'Home', '空的'] });

// The manager page after its first state has rendered.
export async function ready(browser, config = {}) {
  const page = await openPage(browser, Object.assign({ state: STATE }, config));
  await until(page, () => document.getElementById('countText').textContent !== '');
  return page;
}

export const texts = (page, selector) => page.$$eval(selector, (els) => els.map((e) => e.textContent));

export const statusOf = (page) => page.evaluate(() => ({
  text: document.getElementById('status').textContent, err: document.getElementById('status').classList.contains('err'),
}));

// Runs action and gives back the command lines it sent, once at least count of them have gone out.
export async function linesOf(page, action, count = 1) {
  const before = await page.evaluate(() => window.__host.runs.length);
  await action();
  await until(page, ([n, c]) => window.__host.runs.length >= n + c, [before, count]);
  return page.evaluate((n) => window.__host.runs.slice(n), before);
}

// Lets what an action might send go out, then gives back what it sent.
export async function sentAfter(page, action, settleMs = 250) {
  const before = await page.evaluate(() => window.__host.runs.length);
  await action();
  await page.waitForTimeout(settleMs);
  return page.evaluate((n) => window.__host.runs.slice(n), before);
}

export const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a ? (a.id || a.getAttribute('data-id') || a.textContent.trim().slice(0, 20)) : '';
});

// Presses Tab until the focus is on an element that matches selector, as a keyboard user would.
export async function tabTo(page, selector, limit = 60) {
  for (let i = 0; i < limit; i++) {
    if (await page.evaluate((s) => !!document.activeElement && document.activeElement.matches(s), selector)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error('Tab never reached ' + selector);
}
