// Lint of the page code: the kit, the manager page's own script (inside index.html) and the page tests.
import js from '@eslint/js';
import globals from 'globals';

// index.html carries the page's script inline: everything outside its inline <script> blocks becomes blank
// lines, so the lines and columns reported are those of the HTML file.
const inlineScripts = {
  preprocess(text) {
    const lines = text.split('\n');
    let inside = false;
    const kept = lines.map((line) => {
      if (inside && /^\s*<\/script>/.test(line)) { inside = false; return ''; }
      if (!inside && /^\s*<script>\s*$/.test(line)) { inside = true; return ''; }
      return inside ? line : '';
    });
    return [{ text: kept.join('\n'), filename: 'inline.js' }];
  },
  postprocess(messages) { return messages.flat(); },
  supportsAutofix: false,
};

// What the kit and the host give every page.
const pageGlobals = {
  toolHost: 'readonly', uiAlert: 'readonly', uiConfirm: 'readonly', uiPrompt: 'readonly', __bindToolWindow: 'readonly',
};
const rules = { 'no-unused-vars': ['error', { caughtErrors: 'none' }] };

export default [
  { files: ['src/web/**/*.js', 'src/web/**/*.html'], ...js.configs.recommended },
  { files: ['src/web/**/*.html'], processor: inlineScripts },
  {
    files: ['src/web/**/*.js', 'src/web/**/*.html'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...globals.browser, ...pageGlobals } },
    rules,
  },
  {
    files: ['tests/web/**/*.mjs'],
    ...js.configs.recommended,
  },
  {
    // Callbacks of page.evaluate run in the page: its globals are theirs.
    files: ['tests/web/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser, ...pageGlobals, chrome: 'readonly' },
    },
    rules,
  },
];
