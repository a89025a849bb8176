#include "webview/browser/page_shim.h"

#include <string>

namespace dj::webview {

std::string_view PageShimScript() {
    return R"JS((function () {
  'use strict';
  var post = window.__deskjotterWebViewPost;
  try { delete window.__deskjotterWebViewPost; } catch (e) {}
  if (typeof post !== 'function' || window !== window.top) return;
  var target = new EventTarget();
  var kept = new Map();
  var sequence = 0;
  function send(message, objects) {
    var item = { q: ++sequence, n: objects ? objects.length : 0 };
    if (typeof message === 'string') { item.k = 's'; item.d = message; }
    else { item.k = 'j'; item.d = JSON.stringify(message); if (item.d === undefined) throw new TypeError('message is not serializable'); }
    if (item.n) kept.set(item.q, Array.prototype.slice.call(objects));
    post(JSON.stringify(item));
  }
  var webview = {
    postMessage: function (message) { send(message, null); },
    postMessageWithAdditionalObjects: function (message, additionalObjects) {
      if (additionalObjects == null || typeof additionalObjects.length !== 'number') throw new TypeError('additionalObjects must be array-like');
      send(message, additionalObjects);
    },
    addEventListener: function (type, listener, options) { target.addEventListener(type, listener, options); },
    removeEventListener: function (type, listener, options) { target.removeEventListener(type, listener, options); }
  };
  Object.defineProperty(webview, Symbol.for('deskjotter.webview.deliver'), {
    value: function (data) { target.dispatchEvent(new MessageEvent('message', { data: data })); }
  });
  Object.defineProperty(webview, Symbol.for('deskjotter.webview.objects'), {
    value: function (q) { var objects = kept.get(q) || []; kept.delete(q); return objects; }
  });
  Object.freeze(webview);
  if (!window.chrome) Object.defineProperty(window, 'chrome', { value: {}, writable: true, configurable: true });
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
  // Files dropped where the page does not take them must not open in place of the page.
  function carriesFiles(e) { return e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types, 'Files') >= 0; }
  window.addEventListener('dragover', function (e) { if (carriesFiles(e)) e.preventDefault(); });
  window.addEventListener('drop', function (e) { if (carriesFiles(e)) e.preventDefault(); });
})();)JS";
}

std::string DeliverMessageExpression(std::string_view valueExpression) {
    std::string expression =
        "(function(){var w=window.chrome&&window.chrome.webview;"
        "var f=w&&w[Symbol.for('deskjotter.webview.deliver')];if(f)f(";
    expression += valueExpression;
    expression += ");})()";
    return expression;
}

std::string PostedObjectsExpression(long long sequence) {
    return "window.chrome.webview[Symbol.for('deskjotter.webview.objects')](" + std::to_string(sequence) +
           ")";
}

}  // namespace dj::webview
