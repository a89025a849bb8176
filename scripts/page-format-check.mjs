// The bytes of the page code that ESLint does not see or does not judge: the manager page must begin with the
// UTF-8 byte order mark (the host serves it as is and the browser reads its Chinese texts by it), no other file
// may; every file ends with exactly one newline and has no tabs, carriage returns or trailing spaces, the style
// sheet and the HTML around the inline script included.
//
//   node scripts/page-format-check.mjs              checks the tracked page files; lists each fault and fails
//                                                   when there is one
//   node scripts/page-format-check.mjs --self-test  plants a fault of each kind in copies of the files (in
//                                                   memory) and fails unless the files as they are pass and
//                                                   this check or ESLint reports every planted fault
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const top = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const BOM = '\uFEFF';

function pageFiles() {
  const listed = execFileSync('git', ['ls-files', 'src/web', 'tests/web'], { cwd: top, encoding: 'utf8' });
  return listed.split('\n').filter((file) => /\.(html|js|css|mjs)$/.test(file));
}

function read(file) {
  return readFileSync(path.join(top, file)).toString('utf8');
}

// One line for each fault of the text of file.
function faults(file, text) {
  const found = [];
  const page = file.endsWith('.html');
  if (page && !text.startsWith(BOM)) found.push(`${file}: does not begin with the UTF-8 byte order mark`);
  if (!page && text.startsWith(BOM)) found.push(`${file}: begins with a byte order mark; only the page has one`);
  if (!text.endsWith('\n')) found.push(`${file}: does not end with a newline`);
  else if (/\n\s*\n$/.test(text)) found.push(`${file}: ends with blank lines`);
  const lines = text.split('\n');
  lines.forEach((line, i) => {
    const at = `${file}:${i + 1}`;
    if (line.includes('\r')) found.push(`${at}: carriage return`);
    if (line.includes('\t')) found.push(`${at}: tab`);
    if (/ \r?$/.test(line)) found.push(`${at}: trailing spaces`);
  });
  return found;
}

function check() {
  const found = pageFiles().flatMap((file) => faults(file, read(file)));
  for (const line of found) console.log(`page format: ${line}`);
  if (found.length === 0) console.log('page format: every page file keeps its bytes in order');
  return found.length === 0;
}

// What is planted where, and the text the report must hold (an ESLint rule or a line of this check).
const plants = [
  { what: 'a line of app.js indented by three spaces', file: 'src/web/app.js',
    plant: (t) => t.replace('\n  var w = window;\n', '\n   var w = window;\n'), expect: '@stylistic/indent' },
  { what: 'a statement of the inline script indented by four spaces', file: 'src/web/index.html',
    plant: (t) => t.replace('\n  var state = null;\n', '\n    var state = null;\n'), expect: '@stylistic/indent' },
  { what: 'a trailing space in the inline script', file: 'src/web/index.html',
    plant: (t) => t.replace('\n  var state = null;\n', '\n  var state = null; \n'),
    expect: '@stylistic/no-trailing-spaces' },
  { what: 'a double-quoted import in a page test', file: 'tests/web/kit.test.mjs',
    plant: (t) => t.replace("from 'node:test';", 'from "node:test";'), expect: '@stylistic/quotes' },
  { what: 'a statement of the kit without its semicolon', file: 'src/web/app.js',
    plant: (t) => t.replace('\n  var w = window;\n', '\n  var w = window\n'), expect: '@stylistic/semi' },
  { what: 'a 127-column statement in the kit', file: 'src/web/app.js',
    plant: (t) => t.replace('\n  var w = window;\n', `\n  var w = window${' || window'.repeat(11)};\n`),
    expect: '@stylistic/max-len' },
  { what: 'a tab indent in a page test', file: 'tests/web/kit.test.mjs',
    plant: (t) => t.replace('\nimport assert from ', '\n\timport assert from '),
    expect: '@stylistic/no-tabs' },
  { what: 'the page without its byte order mark', file: 'src/web/index.html',
    plant: (t) => t.slice(BOM.length), expect: 'does not begin with the UTF-8 byte order mark' },
  { what: 'the kit with a byte order mark', file: 'src/web/app.js',
    plant: (t) => BOM + t, expect: 'begins with a byte order mark' },
  { what: 'a trailing space in the HTML outside the script', file: 'src/web/index.html',
    plant: (t) => t.replace('\n<style>\n', '\n<style> \n'), expect: 'trailing spaces' },
  { what: 'the page ending in a blank line', file: 'src/web/index.html',
    plant: (t) => `${t}\n`, expect: 'ends with blank lines' },
  { what: 'a trailing space in the style sheet', file: 'src/web/app.css',
    plant: (t) => t.replace('}\n', '} \n'), expect: 'trailing spaces' },
  { what: 'a tab in the style sheet', file: 'src/web/app.css',
    plant: (t) => t.replace('\n  ', '\n\t'), expect: 'tab' },
  { what: 'a carriage return in the style sheet', file: 'src/web/app.css',
    plant: (t) => t.replace('}\n', '}\r\n'), expect: 'carriage return' },
  { what: 'the style sheet without its last newline', file: 'src/web/app.css',
    plant: (t) => t.slice(0, -1), expect: 'does not end with a newline' },
];

async function selfTest() {
  const { ESLint } = await import('eslint');
  const eslint = new ESLint({ cwd: top });
  const report = async (file, text) => {
    const found = faults(file, text);
    if (!file.endsWith('.css')) {
      const [result] = await eslint.lintText(text, { filePath: path.join(top, file) });
      for (const m of result.messages) found.push(`${file}:${m.line}: ${m.ruleId ?? 'parse'}: ${m.message}`);
    }
    return found;
  };
  let failed = false;
  for (const file of new Set(plants.map((p) => p.file))) {
    const found = await report(file, read(file));
    if (found.length > 0) {
      console.log(`page format self-test: ${file} as it is should pass, but:\n${found.join('\n')}`);
      failed = true;
    }
  }
  for (const { what, file, plant, expect } of plants) {
    const text = read(file);
    const planted = plant(text);
    if (planted === text) {
      console.log(`page format self-test: ${what}: the plant found nothing to change`);
      failed = true;
      continue;
    }
    const found = await report(file, planted);
    const hit = found.find((line) => line.includes(expect));
    if (hit) {
      console.log(`page format self-test: ${what}, reported: ${hit}`);
    } else {
      console.log(`page format self-test: ${what} went unreported (expected "${expect}")`);
      failed = true;
    }
  }
  return !failed;
}

const passed = process.argv[2] === '--self-test' ? await selfTest() : check();
process.exitCode = passed ? 0 : 1;
