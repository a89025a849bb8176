// axe-core over every view of the manager, in both themes: any violation of any rule fails.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launchBrowser, closePage, uiState } from './harness.mjs';
import { ready } from './manager_states.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const row = (label) => async (page) => { await page.click(`#folders .frow:has-text("${label}")`); };
const hoverCard = async (page) => { await page.hover('#grid .card >> nth=0'); };

// Each view: its name, how to reach it from the first state, and the state to start from (default: the usual).
const VIEWS = [
  ['all notes', hoverCard],
  ['a folder', row('工作')],
  ['uncategorised', row('未分类')],
  ['an empty folder', row('空的')],
  ['a search without match', async (page) => { await page.fill('#search', 'zzz'); }],
  ['the trash', async (page) => { await row('回收站')(page); await hoverCard(page); }],
  ['an empty trash and no notes', row('回收站'), uiState({})],
  ['a deleted card', async (page) => {
    await page.evaluate(() => {
      window.__host.state = Object.assign({}, window.__host.state, { notes: window.__host.state.notes.slice(1) });
    });
    await hoverCard(page);
    await page.click('#grid .card >> nth=0 >> text=删除');
    await page.waitForSelector('#grid .card.removed');
  }],
  ['the editor for a new note', async (page) => { await page.click('#bNew'); await page.waitForSelector('#editorOverlay.open'); }],
  ['the editor with a failure', async (page) => {
    await page.evaluate(() => { window.__host.overrides = [{ prefix: '--ui update', reply: { code: 2, out: '{"ok":false,"message":"alpha out of range"}' } }]; });
    await hoverCard(page);
    await page.click('#grid .card >> nth=0 >> text=编辑');
    await page.click('#bSaveEdit');
    await page.waitForFunction(() => document.getElementById('editorError').textContent !== '');
  }],
  ['the new-folder prompt', async (page) => { await page.click('#bAddFolder'); await page.waitForSelector('.tk-dialog-mask.open'); }],
  ['the purge confirm', async (page) => {
    await row('回收站')(page);
    await hoverCard(page);
    await page.click('#grid .card >> text=彻底删除');
    await page.waitForSelector('.tk-dialog-mask.open');
  }],
  ['the settings layer', async (page) => { await page.click('.tb [data-act="settings"]'); await page.waitForSelector('#settingsMask.open'); }],
  ['the about layer', async (page) => { await page.click('.tb [data-act="about"]'); await page.waitForSelector('#aboutMask.open'); }],
];

async function violations(page) {
  await page.addScriptTag({ content: axeSource });
  // Motion off: an animation caught half way would measure a colour that never stays on screen.
  const result = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v) => ({ id: v.id, nodes: v.nodes.map((n) => n.target.join(' ') + ' ' + n.failureSummary.split('\n').slice(1).join(' ')) }));
  });
  return result;
}

describe('accessibility of every view', () => {
  for (const theme of ['dark', 'light']) {
    for (const [name, reach, state] of VIEWS) {
      it(`${name}, ${theme} theme: no axe violation`, async () => {
        const page = await ready(browser, Object.assign({
          before: `localStorage.setItem('toolTheme:deskjotter.exe', '${theme}');
                   localStorage.setItem('toolUi:deskjotter.exe', '{"motion":false}');`,
        }, state ? { state } : {}));
        try {
          assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
          await reach(page);
          assert.deepEqual(await violations(page), []);
        } finally { await closePage(page); }
      });
    }
  }
});
