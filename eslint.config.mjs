// Lint and format of the page code: the kit, the manager page's own script (inside index.html) and the page
// tests. The format rules state the style the code is written in; scripts/page-format-check.mjs checks the
// bytes ESLint does not see (the page's BOM, the style sheet, the HTML around the inline script).
import js from '@eslint/js';
import stylistic from '@stylistic/eslint-plugin';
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

// Two-space indents, single quotes, semicolons, one-line blocks allowed, end-of-line comments set off by two
// spaces, 120 columns except where a long text or pattern would have to be cut.
const format = {
  '@stylistic/indent': ['error', 2, { SwitchCase: 1 }],
  '@stylistic/quotes': ['error', 'single', { avoidEscape: true }],
  '@stylistic/semi': ['error', 'always'],
  '@stylistic/semi-spacing': 'error',
  '@stylistic/no-trailing-spaces': 'error',
  '@stylistic/no-tabs': 'error',
  '@stylistic/eol-last': 'error',
  '@stylistic/no-multiple-empty-lines': ['error', { max: 1, maxBOF: 0, maxEOF: 0 }],
  '@stylistic/no-multi-spaces': ['error', { ignoreEOLComments: true }],
  '@stylistic/comma-spacing': 'error',
  '@stylistic/comma-dangle': ['error', 'always-multiline'],
  '@stylistic/key-spacing': 'error',
  '@stylistic/keyword-spacing': 'error',
  '@stylistic/space-before-blocks': 'error',
  '@stylistic/space-infix-ops': 'error',
  '@stylistic/space-in-parens': 'error',
  '@stylistic/arrow-spacing': 'error',
  '@stylistic/brace-style': ['error', '1tbs', { allowSingleLine: true }],
  '@stylistic/space-before-function-paren': ['error', { anonymous: 'always', named: 'never', asyncArrow: 'always' }],
  '@stylistic/max-len': ['error', {
    code: 120, ignoreStrings: true, ignoreTemplateLiterals: true, ignoreRegExpLiterals: true,
  }],
};

export default [
  { files: ['src/web/**/*.js', 'src/web/**/*.html'], ...js.configs.recommended },
  { files: ['src/web/**/*.html'], processor: inlineScripts },
  {
    files: ['src/web/**/*.js', 'src/web/**/*.html'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...globals.browser, ...pageGlobals } },
    rules,
  },
  {
    files: ['src/web/**/*.js', 'src/web/**/*.html', 'tests/web/**/*.mjs'],
    plugins: { '@stylistic': stylistic },
    rules: format,
  },
  {
    // The HTML around the inline script comes through as blank lines (the script is index.html/0_inline.js).
    files: ['src/web/**/*.html/*.js'],
    rules: { '@stylistic/no-multiple-empty-lines': ['error', { max: 1, maxBOF: 100000, maxEOF: 100000 }] },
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
