#pragma once
// The script the layer puts first into every document: the page's chrome.webview object (postMessage,
// postMessageWithAdditionalObjects, addEventListener / removeEventListener("message")) over a binding
// that only this script keeps, plus the hooks the layer calls to deliver messages and fetch objects.
#include <string>
#include <string_view>

namespace dj::webview {

// The binding the browser adds to every document; the shim takes it and removes the global name.
constexpr char kBindingName[] = "__deskjotterWebViewPost";

std::string_view PageShimScript();

// A script expression that delivers one message (a script value expression) to the page's listeners.
std::string DeliverMessageExpression(std::string_view valueExpression);
// A script expression whose value is the array of objects posted with the message of that sequence number.
std::string PostedObjectsExpression(long long sequence);

}  // namespace dj::webview
