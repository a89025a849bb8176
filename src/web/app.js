/* Page kit: the bridge to the host window, the title bar, the theme, the dialogs and the settings layers.
   The host injects this script into every document before the page's own scripts; a page may also link it,
   so a second run must leave the first bridge alone. */
(function () {
  'use strict';

  var w = window;
  var doc = document;
  var channel = w.chrome && w.chrome.webview;
  if (!channel || w.toolHost) return;

  var exeName = String(w.__toolExeName || '').toLowerCase();
  var programKey = exeName || 'default';
  var themeKey = 'toolTheme:' + programKey;
  var settingsKey = 'toolUi:' + programKey;
  if (typeof w.__toolLaunchArgs !== 'string') w.__toolLaunchArgs = '';

  // ---- posting -----------------------------------------------------------------------------------------

  function post(message) {
    try { channel.postMessage(message); } catch (e) { /* a closing host must not break the page */ }
  }

  // ---- requests and answers ----------------------------------------------------------------------------

  var sequence = 0;
  var pending = new Map();
  var ANSWER_TYPES = { result: 1, pick: 1, clipboard: 1, action: 1 };

  // fields: [name, value] pairs in the order the host documents; the id goes where '$id' stands.
  function request(prefix, fields, timeoutMs) {
    var id = prefix + (++sequence);
    var body = {};
    for (var i = 0; i < fields.length; i++) {
      var name = fields[i][0];
      body[name] = name === 'id' ? id : fields[i][1];
    }
    return new Promise(function (resolve) {
      var entry = { resolve: resolve, timer: 0 };
      pending.set(id, entry);
      if (timeoutMs > 0) {
        entry.timer = setTimeout(function () {
          if (pending.get(id) !== entry) return;
          pending.delete(id);
          resolve({ code: -3, out: '执行超时', timeout: true });
        }, timeoutMs);
      }
      post(JSON.stringify(body));
    });
  }

  function settle(message) {
    var entry = pending.get(message.id);
    if (!entry) return;  // answered already, or given up by its time-out
    pending.delete(message.id);
    if (entry.timer) clearTimeout(entry.timer);
    entry.resolve(message);
  }

  function fire(target, name, detail) {
    var event;
    try { event = new CustomEvent(name, { detail: detail }); } catch (e) { return; }
    target.dispatchEvent(event);
  }

  function onHostMessage(e) {
    var m = e && e.data;
    if (!m || typeof m !== 'object') return;  // the plain "__hostShown" text needs nothing here
    var type = m.type;
    if (typeof type === 'string' && ANSWER_TYPES[type] && m.id != null) { settle(m); return; }
    if (type === 'drop') { fire(w, 'toolhost:drop', Array.isArray(m.paths) ? m.paths : []); return; }
    if (type === 'launch') {
      var args = typeof m.args === 'string' ? m.args : '';
      w.__toolLaunchArgs = args;
      fire(doc, 'toolhost:launch', args);
      fire(w, 'toolhost:launch', args);
      return;
    }
    if (type === 'event' || type === 'native' || (type != null && type !== '' && m.id == null)) {
      fire(w, 'toolhost:event', m);
    }
  }

  try { channel.addEventListener('message', onHostMessage); } catch (e) { /* no channel events: no answers */ }

  // ---- dropped files -----------------------------------------------------------------------------------

  function carriesFiles(e) {
    var types = e.dataTransfer && e.dataTransfer.types;
    if (!types) return false;
    for (var i = 0; i < types.length; i++) if (types[i] === 'Files') return true;
    return false;
  }

  w.addEventListener('dragover', function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    try { e.dataTransfer.dropEffect = 'copy'; } catch (x) { /* read-only in some drags */ }
  }, true);

  w.addEventListener('drop', function (e) {
    var files = e.dataTransfer && e.dataTransfer.files;
    if (!files || !files.length) return;
    e.preventDefault();
    e.stopPropagation();
    try {
      channel.postMessageWithAdditionalObjects({ type: 'dropFiles' }, files);
    } catch (x) { /* an older channel cannot carry files */ }
  }, true);

  // ---- the bridge object -------------------------------------------------------------------------------

  function text(v) { return v == null ? '' : String(v); }

  function run(args, options) {
    options = options || {};
    var timeoutMs = Number(options.timeoutMs) > 0 ? Math.floor(Number(options.timeoutMs)) : 0;
    return request('h', [['type', 'run'], ['id'], ['args', text(args)],
      ['lane', options.lane ? String(options.lane) : 'control'], ['timeoutMs', timeoutMs]], timeoutMs);
  }

  function pick(options) {
    options = options || {};
    return request('p', [['type', 'pick'], ['id'], ['mode', options.mode ? String(options.mode) : 'open'],
      ['filter', text(options.filter)], ['title', text(options.title)],
      ['defaultName', text(options.defaultName)]], 0);
  }

  function withMode(options, mode) {
    var copy = {};
    if (options) for (var k in options) if (Object.prototype.hasOwnProperty.call(options, k)) copy[k] = options[k];
    copy.mode = mode;
    return copy;
  }

  function listen(target, name, callback) {
    if (typeof callback !== 'function') return;
    target.addEventListener(name, function (e) { callback(e.detail); });
  }

  var toolHost = {
    run: run,
    call: run,
    pick: pick,
    open: function () { return pick({ mode: 'open' }); },
    save: function (options) { return pick(withMode(options, 'save')); },
    pickFolder: function (options) { return pick(withMode(options, 'folder')); },
    pickMulti: function (options) { return pick(withMode(options, 'multi')); },
    openPath: function (path) { return request('x', [['path', text(path)], ['type', 'openPath'], ['id']], 0); },
    openUrl: function (url) { return request('x', [['url', text(url)], ['type', 'openUrl'], ['id']], 0); },
    mapFolder: function (path) { return request('x', [['path', text(path)], ['type', 'mapFolder'], ['id']], 0); },
    clipboardRead: function () { return request('x', [['op', 'read'], ['type', 'clipboard'], ['id']], 0); },
    clipboardWrite: function (value) {
      return request('x', [['op', 'write'], ['text', text(value)], ['type', 'clipboard'], ['id']], 0);
    },
    getWinPrefs: function () { return request('x', [['op', 'get'], ['type', 'winpref'], ['id']], 2000); },
    setWinPrefs: function (size, pos) {
      return request('x', [['op', 'set'], ['saveSize', !!size], ['savePos', !!pos], ['type', 'winpref'], ['id']], 2000);
    },
    relaunchAdmin: function (args) {
      var fields = [];
      if (args != null) fields.push(['args', String(args)]);
      fields.push(['type', 'relaunchAdmin'], ['id']);
      return request('x', fields, 0);
    },
    cancel: function (id) { post(JSON.stringify({ type: 'cancel', id: text(id), policy: 'always' })); },
    onDrop: function (callback) { listen(w, 'toolhost:drop', callback); },
    onLaunch: function (callback) { listen(w, 'toolhost:launch', callback); },
    onEvent: function (callback) { listen(w, 'toolhost:event', callback); },
    drag: function () { post('drag'); },
    minimize: function () { post('min'); },
    maximize: function () { post('max'); },
    close: function () { post('close'); },
  };
  try {
    Object.defineProperty(w, 'toolHost', { value: toolHost, writable: false, configurable: false, enumerable: true });
  } catch (e) {
    w.toolHost = toolHost;
  }

  // ---- small DOM helpers -------------------------------------------------------------------------------

  var SVG = 'http://www.w3.org/2000/svg';

  function el(tag, className, content) {
    var node = doc.createElement(tag);
    if (className) node.className = className;
    if (content != null) node.textContent = content;
    return node;
  }

  // Icons are fixed line drawings built as SVG nodes; no markup text is ever parsed.
  function icon(paths, size) {
    var svg = doc.createElementNS(SVG, 'svg');
    svg.setAttribute('viewBox', '0 0 16 16');
    svg.setAttribute('width', String(size));
    svg.setAttribute('height', String(size));
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('fill', 'none');
    svg.setAttribute('stroke', 'currentColor');
    svg.setAttribute('stroke-width', '1.4');
    svg.setAttribute('stroke-linecap', 'round');
    svg.setAttribute('stroke-linejoin', 'round');
    for (var i = 0; i < paths.length; i++) {
      var p = doc.createElementNS(SVG, 'path');
      p.setAttribute('d', paths[i]);
      svg.appendChild(p);
    }
    return svg;
  }

  var ICONS = {
    sun: ['M8 5.2a2.8 2.8 0 1 0 0 5.6a2.8 2.8 0 1 0 0-5.6z', 'M8 1.5v1.6M8 12.9v1.6M1.5 8h1.6M12.9 8h1.6',
      'M3.4 3.4l1.1 1.1M11.5 11.5l1.1 1.1M3.4 12.6l1.1-1.1M11.5 4.5l1.1-1.1'],
    moon: ['M13.5 9.6A5.6 5.6 0 0 1 6.4 2.5a5.6 5.6 0 1 0 7.1 7.1z'],
    sliders: ['M2.5 4.5h11M2.5 11.5h11', 'M5.5 3v3M10.5 10v3'],
    info: ['M8 1.8a6.2 6.2 0 1 0 0 12.4a6.2 6.2 0 1 0 0-12.4z', 'M8 7.2v4', 'M8 4.9v.1'],
  };

  var EXCLUDED_PRESS = 'button,a,input,select,textarea,[data-act]';
  var EXCLUDED_DOUBLE = 'button,a,input,select,textarea,label,[data-act],[role="button"]';

  function titleBar() { return doc.querySelector('.tb'); }

  function onExcluded(target, selector) {
    return !!(target && target.closest && target.closest(selector));
  }

  // ---- theme -------------------------------------------------------------------------------------------

  var theme = 'dark';

  function postTheme() { post('__theme:' + theme); }

  // The kit may run before the html element exists; the attribute then goes on it as soon as it appears.
  function markRoot() {
    var root = doc.documentElement;
    if (root) { root.setAttribute('data-theme', theme); return; }
    try {
      var watch = new MutationObserver(function () {
        if (!doc.documentElement) return;
        watch.disconnect();
        doc.documentElement.setAttribute('data-theme', theme);
        applySettings();
      });
      watch.observe(doc, { childList: true });
    } catch (e) { /* set again when the document is ready */ }
  }

  function applyTheme(name) {
    theme = name === 'light' ? 'light' : 'dark';
    markRoot();
    applySettings();
    updateThemeButton();
    postTheme();
  }

  function restoreTheme() {
    var saved;
    try { saved = w.localStorage.getItem(themeKey); } catch (e) { return; }
    applyTheme(saved === 'light' ? 'light' : 'dark');
  }

  function switchTheme() {
    applyTheme(theme === 'light' ? 'dark' : 'light');
    try { w.localStorage.setItem(themeKey, theme); } catch (e) { /* kept for this page only */ }
  }

  function updateThemeButton() {
    var button = doc.querySelector('.tb [data-act="theme"]');
    if (!button) return;
    var label = theme === 'light' ? '切换深色模式' : '切换浅色模式';
    button.title = label;
    button.setAttribute('aria-label', label);
    while (button.firstChild) button.removeChild(button.firstChild);
    button.appendChild(icon(theme === 'light' ? ICONS.moon : ICONS.sun, 14));
  }

  function ensureThemeButton() {
    var bar = titleBar();
    if (!bar || bar.querySelector('[data-act="theme"]')) return;
    var button = el('button', 'tbtn');
    button.type = 'button';
    button.setAttribute('data-act', 'theme');
    button.addEventListener('click', switchTheme);
    var min = bar.querySelector('[data-act="min"]');
    if (min && min.parentNode) min.parentNode.insertBefore(button, min);
    else bar.appendChild(button);
    updateThemeButton();
  }

  // ---- settings ----------------------------------------------------------------------------------------

  var SIZES = [['small', '小', 0.92], ['normal', '标准', 1], ['large', '大', 1.08], ['larger', '更大', 1.16],
    ['largest', '最大', 1.24]];
  var settings = { size: 'normal', textDark: '', textLight: '', motion: true };

  function loadSettings() {
    var raw;
    try { raw = w.localStorage.getItem(settingsKey); } catch (e) { return; }
    if (!raw) return;
    try {
      var saved = JSON.parse(raw);
      if (!saved || typeof saved !== 'object') return;
      if (typeof saved.size === 'string') settings.size = saved.size;
      if (typeof saved.textDark === 'string') settings.textDark = saved.textDark;
      if (typeof saved.textLight === 'string') settings.textLight = saved.textLight;
      if (typeof saved.motion === 'boolean') settings.motion = saved.motion;
    } catch (e) { /* a damaged entry falls back to the defaults */ }
  }

  // The page may keep choices of its own in the same record: they are carried over, not dropped.
  function saveSettings() {
    try {
      var saved = null;
      try { saved = JSON.parse(w.localStorage.getItem(settingsKey) || 'null'); } catch (e) { saved = null; }
      if (!saved || typeof saved !== 'object' || Array.isArray(saved)) saved = {};
      for (var k in settings) if (Object.prototype.hasOwnProperty.call(settings, k)) saved[k] = settings[k];
      w.localStorage.setItem(settingsKey, JSON.stringify(saved));
    } catch (e) { /* session only */ }
  }

  function sizeFactor() {
    for (var i = 0; i < SIZES.length; i++) if (SIZES[i][0] === settings.size) return SIZES[i][2];
    return 1;
  }

  function isColour(v) { return /^#[0-9a-fA-F]{6}$/.test(v); }

  function reducedMotion() {
    try { return w.matchMedia('(prefers-reduced-motion: reduce)').matches; } catch (e) { return false; }
  }

  function applySettings() {
    var root = doc.documentElement;
    if (!root) return;
    var colour = theme === 'light' ? settings.textLight : settings.textDark;
    if (isColour(colour)) root.style.setProperty('--text', colour);
    else root.style.removeProperty('--text');
    root.classList.toggle('fx', settings.motion && !reducedMotion());
    var factor = sizeFactor();
    var zoomed = doc.querySelectorAll('main, .main, footer, .footer');
    for (var i = 0; i < zoomed.length; i++) {
      if (zoomed[i].closest('.tb')) continue;  // the title bar keeps its size
      zoomed[i].style.zoom = factor === 1 ? '' : String(factor);
    }
  }

  // ---- border notices ----------------------------------------------------------------------------------

  function parseRgb(value) {
    var m = /rgba?\(\s*(\d+)[,\s]+(\d+)[,\s]+(\d+)/.exec(value || '');
    return m ? [+m[1], +m[2], +m[3]] : null;
  }

  function hex2(n) { var s = Math.max(0, Math.min(255, Math.round(n))).toString(16).toUpperCase(); return s.length < 2 ? '0' + s : s; }

  // The host's window margin takes the colour of the dimmed page while a layer covers it.
  function postBorder(mask) {
    var page = parseRgb(w.getComputedStyle(doc.body).backgroundColor) ||
      (theme === 'light' ? [243, 245, 249] : [20, 21, 24]);
    var m = /rgba\(\s*(\d+)[,\s]+(\d+)[,\s]+(\d+)[,\s/]+([\d.]+)/.exec(w.getComputedStyle(mask).backgroundColor);
    var over = m ? [+m[1], +m[2], +m[3]] : [0, 0, 0];
    var a = m ? +m[4] : 0.48;
    var out = '';
    for (var i = 0; i < 3; i++) out += hex2(over[i] * a + page[i] * (1 - a));
    post('__border:' + out);
  }

  var openLayers = 0;

  // Escape closes the top layer wherever the focus is, unless a dialog above it takes the key.
  doc.addEventListener('keydown', function (e) {
    if (e.key !== 'Escape' || dialogOpen || e.defaultPrevented) return;
    var open = doc.querySelectorAll('.tk-mask.open');
    if (open.length) hideLayer(open[open.length - 1]);
  });

  function showLayer(mask) {
    if (mask.classList.contains('open')) return;
    mask.__opener = doc.activeElement;
    mask.classList.add('open');
    openLayers++;
    postBorder(mask);
    var first = mask.querySelector('.tk-x');
    if (first) first.focus();
  }

  function hideLayer(mask) {
    if (!mask.classList.contains('open')) return;
    mask.classList.remove('open');
    openLayers = Math.max(0, openLayers - 1);
    if (!openLayers) post('__border:reset');
    giveFocusBack(mask.__opener);
    mask.__opener = null;
  }

  function giveFocusBack(target) {
    if (target && target.focus && target !== doc.body && target.isConnected) {
      try { target.focus(); } catch (e) { /* gone */ }
    }
  }

  // ---- modal focus ---------------------------------------------------------------------------------------

  var FOCUSABLE = 'button,input,select,textarea,a[href],[tabindex]';

  function shown(node) { return !!(node.offsetWidth || node.offsetHeight || node.getClientRects().length); }

  function layerOf(node) {
    var z = 0;
    for (var n = node; n && n.nodeType === 1; n = n.parentElement) {
      var v = parseInt(w.getComputedStyle(n).zIndex, 10);
      if (!isNaN(v) && v > z) z = v;
    }
    return z;
  }

  // The topmost open modal dialog of the document, the kit's own or the page's.
  function topModal() {
    var best = null;
    var bestZ = -1;
    var all = doc.querySelectorAll('[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"]');
    for (var i = 0; i < all.length; i++) {
      if (!shown(all[i])) continue;
      var z = layerOf(all[i]);
      if (z >= bestZ) { best = all[i]; bestZ = z; }
    }
    return best;
  }

  function focusables(box) {
    return Array.prototype.filter.call(box.querySelectorAll(FOCUSABLE), function (n) {
      return !n.disabled && n.tabIndex >= 0 && shown(n);
    });
  }

  // Tab and Shift+Tab go round inside an open modal dialog instead of reaching the page behind it.
  doc.addEventListener('keydown', function (e) {
    if (e.key !== 'Tab' || e.defaultPrevented) return;
    var box = topModal();
    if (!box) return;
    var list = focusables(box);
    if (!list.length) { e.preventDefault(); return; }
    var at = list.indexOf(doc.activeElement);
    var next = null;
    if (at < 0) next = e.shiftKey ? list[list.length - 1] : list[0];
    else if (e.shiftKey && at === 0) next = list[list.length - 1];
    else if (!e.shiftKey && at === list.length - 1) next = list[0];
    if (!next) return;
    e.preventDefault();
    next.focus();
  }, true);

  // ---- settings and about layers -----------------------------------------------------------------------

  function layer(id, titleText) {
    var mask = el('div', 'tk-mask');
    mask.id = id;
    var sheet = el('div', 'tk-sheet');
    sheet.setAttribute('role', 'dialog');
    sheet.setAttribute('aria-modal', 'true');
    sheet.setAttribute('aria-labelledby', id + 'Title');
    var head = el('div', 'tk-head');
    var title = el('div', 'tk-title', titleText);
    title.id = id + 'Title';
    head.appendChild(title);
    var close = el('button', 'tk-x', '×');
    close.type = 'button';
    close.setAttribute('aria-label', '关闭');
    close.title = '关闭';
    close.addEventListener('click', function () { hideLayer(mask); });
    head.appendChild(close);
    sheet.appendChild(head);
    mask.appendChild(sheet);
    mask.addEventListener('mousedown', function (e) { if (e.target === mask) hideLayer(mask); });
    doc.body.appendChild(mask);
    return { mask: mask, sheet: sheet };
  }

  function row(parent, labelText) {
    var r = el('div', 'tk-row');
    r.appendChild(el('div', 'tk-label', labelText));
    var body = el('div', 'tk-ctl');
    r.appendChild(body);
    parent.appendChild(r);
    return body;
  }

  function toggle(parent, labelText, onChange) {
    var wrap = el('label', 'tk-switch');
    var box = el('input');
    box.type = 'checkbox';
    box.addEventListener('change', function () { onChange(box.checked); });
    wrap.appendChild(box);
    wrap.appendChild(el('span', 'tk-knob'));
    wrap.appendChild(el('span', 'tk-switch-text', labelText));
    parent.appendChild(wrap);
    return box;
  }

  var settingsLayer = null;
  var aboutLayer = null;
  var winBoxes = null;

  function buildSettings() {
    var l = layer('settingsMask', '界面设置');
    var body = el('div', 'tk-body');
    l.sheet.appendChild(body);

    var sizeRow = row(body, '文字大小');
    var sizeButtons = [];
    SIZES.forEach(function (s) {
      var b = el('button', 'tk-chip', s[1]);
      b.type = 'button';
      b.setAttribute('data-size', s[0]);
      b.addEventListener('click', function () {
        settings.size = s[0];
        saveSettings();
        applySettings();
        sizeButtons.forEach(function (o) { o.classList.toggle('on', o === b); });
      });
      sizeButtons.push(b);
      sizeRow.appendChild(b);
    });

    var colourRow = row(body, '文字颜色');
    var picker = el('input', 'tk-color');
    picker.type = 'color';
    picker.setAttribute('aria-label', '文字颜色');
    picker.addEventListener('input', function () {
      if (theme === 'light') settings.textLight = picker.value; else settings.textDark = picker.value;
      saveSettings();
      applySettings();
    });
    var reset = el('button', 'btn tk-small', '恢复主题色');
    reset.type = 'button';
    reset.addEventListener('click', function () {
      if (theme === 'light') settings.textLight = ''; else settings.textDark = '';
      saveSettings();
      applySettings();
      picker.value = currentTextColour();
    });
    colourRow.appendChild(picker);
    colourRow.appendChild(reset);

    var motionRow = row(body, '效果');
    var motion = toggle(motionRow, '界面动效', function (on) { settings.motion = on; saveSettings(); applySettings(); });

    var winRow = row(body, '窗口');
    var size = toggle(winRow, '保存窗口大小', function () { toolHost.setWinPrefs(size.checked, pos.checked).then(showWinPrefs); });
    var pos = toggle(winRow, '保存窗口位置', function () { toolHost.setWinPrefs(size.checked, pos.checked).then(showWinPrefs); });
    winBoxes = { size: size, pos: pos };

    l.refresh = function () {
      sizeButtons.forEach(function (o) { o.classList.toggle('on', o.getAttribute('data-size') === settings.size); });
      picker.value = currentTextColour();
      motion.checked = settings.motion;
      size.disabled = pos.disabled = true;
      toolHost.getWinPrefs().then(showWinPrefs);
    };
    return l;
  }

  // The switches mirror the host's registry values; without an answer they stay unusable.
  function showWinPrefs(answer) {
    if (!winBoxes) return;
    var ok = answer && answer.ok === true;
    winBoxes.size.disabled = winBoxes.pos.disabled = !ok;
    if (ok) {
      winBoxes.size.checked = answer.saveSize === true;
      winBoxes.pos.checked = answer.savePos === true;
    }
  }

  function currentTextColour() {
    var rgb = parseRgb(w.getComputedStyle(doc.body).color);
    return rgb ? '#' + hex2(rgb[0]) + hex2(rgb[1]) + hex2(rgb[2]) : '#F5F7FB';
  }

  function meta(name) {
    var m = doc.querySelector('meta[name="' + name + '"]');
    return m ? String(m.getAttribute('content') || '') : '';
  }

  function version() {
    var found = 'v1.0';
    var nodes = doc.querySelectorAll('footer *, .footer *, footer, .footer');
    for (var i = 0; i < nodes.length; i++) {
      if (nodes[i].children.length) continue;
      var t = (nodes[i].textContent || '').trim();
      if (/^v\d+(\.\d+){0,2}$/.test(t)) found = t;
    }
    return found;
  }

  function buildAbout() {
    var l = layer('aboutMask', '关于');
    var body = el('div', 'tk-body tk-about');
    l.sheet.appendChild(body);
    l.refresh = function () {
      while (body.firstChild) body.removeChild(body.firstChild);
      var logo = doc.querySelector('.tb img');
      if (logo && logo.getAttribute('src')) {
        var img = el('img', 'tk-about-icon');
        img.src = logo.src;
        img.alt = '';
        img.addEventListener('error', function () { img.style.display = 'none'; });
        body.appendChild(img);
      }
      body.appendChild(el('div', 'tk-about-name', doc.title));
      body.appendChild(el('div', 'tk-about-id', meta('tool-cli').replace(/\.exe$/i, '')));
      body.appendChild(el('div', 'tk-about-desc', meta('tool-desc')));
      body.appendChild(el('div', 'tk-about-ver', version()));
      var maker = el('div', 'tk-about-maker');
      maker.appendChild(el('div', null, 'Brindle'));
      maker.appendChild(el('div', null, '本地运行，数据只保存在本机。'));
      body.appendChild(maker);
    };
    return l;
  }

  function openSettings() {
    if (!settingsLayer) settingsLayer = buildSettings();
    settingsLayer.refresh();
    showLayer(settingsLayer.mask);
  }

  function openAbout() {
    if (!aboutLayer) aboutLayer = buildAbout();
    aboutLayer.refresh();
    showLayer(aboutLayer.mask);
  }

  function addLayerButtons(bar) {
    if (bar.querySelector('[data-act="settings"]')) return;
    if (doc.getElementById('settingsMask') && doc.getElementById('aboutMask')) return;
    var title = bar.querySelector('.title, .tb-title');
    var brand = el('span', 'title-brand', 'Brindle');
    if (title && title.parentNode) title.parentNode.insertBefore(brand, title.nextSibling);
    var anchor = bar.querySelector('[data-act="theme"]');
    [['settings', '界面设置', ICONS.sliders, openSettings], ['about', '关于', ICONS.info, openAbout]].forEach(function (d) {
      var b = el('button', 'tbtn');
      b.type = 'button';
      b.setAttribute('data-act', d[0]);
      b.title = d[1];
      b.setAttribute('aria-label', d[1]);
      b.appendChild(icon(d[2], 14));
      b.addEventListener('click', d[3]);
      if (anchor && anchor.parentNode) anchor.parentNode.insertBefore(b, anchor);
      else bar.appendChild(b);
    });
  }

  // ---- binding the title bar ---------------------------------------------------------------------------

  var WINDOW_ACTS = { min: 'min', max: 'max', close: 'close' };

  w.__bindToolWindow = function (options) {
    options = options || {};
    ensureThemeButton();
    var bar = titleBar();
    if (!bar) return;
    addLayerButtons(bar);
    applySettings();
    if (!bar.__toolDragBound) {
      bar.__toolDragBound = true;
      bar.addEventListener('mousedown', function (e) {
        if (e.button !== 0 || onExcluded(e.target, EXCLUDED_PRESS)) return;
        e.preventDefault();
        post('drag');
      });
    }
    if (options.buttons) {
      var buttons = doc.querySelectorAll('.wb[data-act]');
      for (var i = 0; i < buttons.length; i++) {
        var b = buttons[i];
        var act = WINDOW_ACTS[b.getAttribute('data-act')];
        if (!act || b.__toolActBound) continue;
        b.__toolActBound = true;
        b.addEventListener('click', (function (word) { return function () { post(word); }; })(act));
      }
    }
  };

  // A second press close in time and place toggles maximised; it is caught before the page's drag handler.
  var lastPress = null;
  w.addEventListener('mousedown', function (e) {
    var bar = titleBar();
    var counted = e.button === 0 && bar && bar.contains(e.target) && !onExcluded(e.target, EXCLUDED_DOUBLE);
    if (!counted) { lastPress = null; return; }
    var now = e.timeStamp || performance.now();  // when the press happened, not when it was handled
    if (lastPress && now - lastPress.t <= 500 && Math.abs(e.clientX - lastPress.x) <= 5 &&
        Math.abs(e.clientY - lastPress.y) <= 5) {
      lastPress = null;
      e.preventDefault();
      e.stopImmediatePropagation();
      post('max');
      return;
    }
    lastPress = { t: now, x: e.clientX, y: e.clientY };
  }, true);

  // ---- dialogs -----------------------------------------------------------------------------------------

  var dialogQueue = [];
  var dialogOpen = false;
  var dialogParts = null;

  function buildDialog() {
    var mask = el('div', 'tk-dialog-mask');
    var box = el('div', 'tk-dialog');
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    var title = el('div', 'tk-dialog-title');
    title.id = 'tkDialogTitle';
    var body = el('div', 'tk-dialog-text');
    body.id = 'tkDialogText';
    box.setAttribute('aria-describedby', body.id);
    var input = el('input', 'tk-dialog-input');
    input.type = 'text';
    input.setAttribute('aria-labelledby', body.id);
    var row = el('div', 'tk-dialog-buttons');
    var cancel = el('button', 'btn', '取消');
    cancel.type = 'button';
    cancel.setAttribute('data-dialog', 'cancel');
    var ok = el('button', 'btn primary', '确定');
    ok.type = 'button';
    ok.setAttribute('data-dialog', 'ok');
    row.appendChild(cancel);
    row.appendChild(ok);
    box.appendChild(title);
    box.appendChild(body);
    box.appendChild(input);
    box.appendChild(row);
    mask.appendChild(box);
    doc.body.appendChild(mask);
    return { mask: mask, box: box, title: title, text: body, input: input, cancel: cancel, ok: ok };
  }

  function whenBody(fn) {
    if (doc.body) fn();
    else doc.addEventListener('DOMContentLoaded', fn, { once: true });
  }

  function nextDialog() {
    if (dialogOpen || !dialogQueue.length) return;
    dialogOpen = true;
    var d = dialogQueue.shift();
    if (!dialogParts || !dialogParts.mask.isConnected) dialogParts = buildDialog();
    var p = dialogParts;
    p.title.textContent = d.title;
    p.title.style.display = d.title ? '' : 'none';
    // Without a title the question itself names the dialog.
    p.box.setAttribute('aria-labelledby', d.title ? p.title.id : p.text.id);
    p.box.setAttribute('role', d.kind === 'prompt' ? 'dialog' : 'alertdialog');
    p.text.textContent = d.text;
    p.input.style.display = d.kind === 'prompt' ? '' : 'none';
    p.input.value = d.kind === 'prompt' ? d.value : '';
    p.cancel.style.display = d.kind === 'alert' ? 'none' : '';
    p.ok.textContent = d.okText || '确定';
    var previous = doc.activeElement;

    function finish(confirmed) {
      p.mask.removeEventListener('mousedown', onMask);
      p.mask.removeEventListener('keydown', onKey, true);
      p.ok.removeEventListener('click', onOk);
      p.cancel.removeEventListener('click', onCancel);
      p.mask.classList.remove('open');
      dialogOpen = false;
      var result;
      if (d.kind === 'alert') result = true;
      else if (d.kind === 'confirm') result = confirmed;
      else result = confirmed ? p.input.value : null;
      giveFocusBack(previous);
      d.resolve(result);
      nextDialog();
    }
    function onOk() { finish(true); }
    function onCancel() { finish(false); }
    function onMask(e) { if (e.target === p.mask) { e.preventDefault(); finish(false); } }
    function onKey(e) {
      if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); finish(false); return; }
      if (e.key === 'Enter') {
        if (d.kind === 'prompt' && e.target !== p.input) return;
        if (d.kind !== 'prompt' && e.target === p.cancel) return;
        e.preventDefault();
        e.stopPropagation();
        finish(true);
      }
    }
    p.mask.addEventListener('mousedown', onMask);
    p.mask.addEventListener('keydown', onKey, true);
    p.ok.addEventListener('click', onOk);
    p.cancel.addEventListener('click', onCancel);
    p.mask.classList.add('open');
    // A question whose OK destroys something starts on 取消, so a hasty Enter keeps everything.
    if (d.kind === 'prompt') { p.input.focus(); p.input.select(); } else if (d.safe) p.cancel.focus(); else p.ok.focus();
  }

  function dialog(kind, textValue, title, extra) {
    return new Promise(function (resolve) {
      dialogQueue.push({ kind: kind, text: text(textValue), title: text(title), value: text(extra && extra.value),
        okText: extra && extra.okText ? String(extra.okText) : '', safe: !!(extra && extra.safe), resolve: resolve });
      whenBody(nextDialog);
    });
  }

  w.uiAlert = function (message, title) { return dialog('alert', message, title); };
  // options.destructive: the focus starts on 取消 instead of OK.
  w.uiConfirm = function (message, title, okText, options) {
    return dialog('confirm', message, title, { okText: okText, safe: !!(options && options.destructive) });
  };
  w.uiPrompt = function (message, value, title) { return dialog('prompt', message, title, { value: value }); };

  // ---- button ripples (decoration, only with motion on) -----------------------------------------------

  w.addEventListener('pointerdown', function (e) {
    if (!doc.documentElement.classList.contains('fx')) return;
    var b = e.target && e.target.closest && e.target.closest('.btn');
    if (!b) return;
    var r = b.getBoundingClientRect();
    var dot = el('span', 'tk-ripple');
    dot.style.left = (e.clientX - r.left) + 'px';
    dot.style.top = (e.clientY - r.top) + 'px';
    b.appendChild(dot);
    setTimeout(function () { if (dot.parentNode) dot.parentNode.removeChild(dot); }, 600);
  }, true);

  // ---- start -------------------------------------------------------------------------------------------

  loadSettings();
  restoreTheme();
  // The first theme notice can arrive before the host listens: repeat it when the document is ready and loaded.
  doc.addEventListener('DOMContentLoaded', function () { markRoot(); ensureThemeButton(); applySettings(); postTheme(); });
  w.addEventListener('load', postTheme);
  if (doc.readyState !== 'loading') ensureThemeButton();
  fire(doc, 'toolhost:ready', null);
})();
