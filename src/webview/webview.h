#pragma once
// The web view layer: what the web host calls where a WebView2 host would call the runtime. An environment
// (one browser for a user data folder) creates controllers; a controller owns the web view's child window
// (bounds, visibility, zoom, background colour, keys) and its web view (settings, document scripts,
// navigation, scripts, web messages, resource requests, virtual host folders).
//
// Every object is used on the thread that created the environment (the UI thread), and every handler is
// called there, later, from its message loop: never from inside the call that caused it. Handlers are a
// function pointer with a context value.
#include <windows.h>

#include <objidl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "webview/com_ref.h"

namespace dj::webview {

class Controller;
class Environment;
class WebView;

using EventToken = std::uint64_t;  // 0 is never a registration

struct Color {
    std::uint8_t a = 255, r = 255, g = 255, b = 255;
};

enum class KeyEventKind { KeyDown, KeyUp, SystemKeyDown, SystemKeyUp };

struct AcceleratorKeyPressedArgs {
    KeyEventKind kind = KeyEventKind::KeyDown;
    UINT virtualKey = 0;
    LPARAM keyEventLParam = 0;  // the key message's lParam: repeat count, scan code, flags
    bool handled = false;       // a handler sets it: the key then does not reach the page
};

struct NavigationCompletedArgs {
    std::uint64_t navigationId = 0;
    bool isSuccess = false;
    int httpStatusCode = 0;  // 0 when the document did not come with a status
};

// One of the objects posted with a message (postMessageWithAdditionalObjects); only files carry a path.
struct WebMessageObject {
    bool isFile = false;
    std::wstring path;
};

struct WebMessageReceivedArgs {
    std::wstring source;  // URL of the document that posted the message
    std::wstring json;    // the message as JSON text (a string message as a JSON string literal)
    bool isString = false;
    std::wstring text;  // the message itself when it was posted as a string
    std::vector<WebMessageObject> additionalObjects;
};
// The message as a string; E_INVALIDARG when the page posted something else.
HRESULT TryGetWebMessageAsString(const WebMessageReceivedArgs& args, std::wstring* text);

// Why a web view's page stopped: its browser ended (the environment, its controllers and web views are
// dead; a host makes new ones), or only the process that rendered the page ended (a reload brings it back).
enum class ProcessFailedKind { BrowserProcessExited, RenderProcessExited };

struct ProcessFailedArgs {
    ProcessFailedKind kind = ProcessFailedKind::BrowserProcessExited;
    std::wstring reason;  // what the layer knows of the end, for a diagnostic; may be empty
};

enum class WebResourceContext {
    All,
    Document,
    Stylesheet,
    Image,
    Media,
    Font,
    Script,
    XmlHttpRequest,
    Fetch,
    TextTrack,
    EventSource,
    WebSocket,
    Manifest,
    SignedExchange,
    Ping,
    CspViolationReport,
    Other
};

struct HttpHeader {
    std::wstring name;
    std::wstring value;
};

struct WebResourceRequest {
    std::wstring uri;
    std::wstring method;
    std::vector<HttpHeader> headers;
};
// The first header of that name (ASCII case ignored); false when absent.
bool GetHeader(const WebResourceRequest& request, const wchar_t* name, std::wstring* value);

struct WebResourceResponse {
    // May be empty: no body. Read from its current position later, a piece at a time as the body is sent and
    // possibly off the UI thread, so it must be a stream any thread may read (memory and file streams are).
    ComRef<IStream> content;
    int statusCode = 200;
    std::wstring reasonPhrase;
    std::wstring headers;  // "Name: value" lines separated by CRLF
};

struct WebResourceRequestedArgs {
    WebResourceRequest request;
    WebResourceContext resourceContext = WebResourceContext::Other;
    std::shared_ptr<WebResourceResponse> response;  // a handler sets it to answer the request
};

enum class HostResourceAccessKind { Deny, Allow, DenyCors };

// What a web view lets its page do; read when it matters (scripts at the next navigation).
struct Settings {
    bool isScriptEnabled = true;
    bool isWebMessageEnabled = true;
    bool areDefaultScriptDialogsEnabled = true;
    bool areDefaultContextMenusEnabled = true;
    bool isStatusBarEnabled = true;
    bool areDevToolsEnabled = true;
    bool isZoomControlEnabled = true;  // Ctrl+wheel, Ctrl+plus, Ctrl+minus, Ctrl+0
};

using EnvironmentCreatedHandler = void (*)(void* context, HRESULT result,
                                           const std::shared_ptr<Environment>& environment);
using ControllerCreatedHandler = void (*)(void* context, HRESULT result,
                                          const std::shared_ptr<Controller>& controller);
using ZoomFactorChangedHandler = void (*)(void* context, Controller& controller);
using AcceleratorKeyPressedHandler = void (*)(void* context, Controller& controller,
                                              AcceleratorKeyPressedArgs& args);
using NavigationCompletedHandler = void (*)(void* context, WebView& webview,
                                            const NavigationCompletedArgs& args);
using WebMessageReceivedHandler = void (*)(void* context, WebView& webview,
                                           const WebMessageReceivedArgs& args);
using WebResourceRequestedHandler = void (*)(void* context, WebView& webview, WebResourceRequestedArgs& args);
using ProcessFailedHandler = void (*)(void* context, WebView& webview, const ProcessFailedArgs& args);
using ScriptAddedHandler = void (*)(void* context, HRESULT result, const wchar_t* id);
using ExecuteScriptHandler = void (*)(void* context, HRESULT result, const wchar_t* resultJson);

// Starts the environment for a user data folder (created when missing; null means a folder beside the
// executable). browserFolder names the folder of the browser to use; null means the one found by itself.
// A failing result means no browser was found (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) or the start could
// not begin, and the handler is never called. Otherwise the handler runs later with the outcome of the start.
// DESKJOTTER_WEBVIEW selects the backend: "browser" (the default) or "scripted" (tests).
HRESULT CreateEnvironment(const wchar_t* browserFolder, const wchar_t* userDataFolder,
                          EnvironmentCreatedHandler handler, void* context);

class Environment {
  public:
    virtual ~Environment() = default;
    // A controller whose window is a child of parent; the handler runs later with it or a failure.
    virtual HRESULT CreateController(HWND parent, ControllerCreatedHandler handler, void* context) = 0;
    // A response for a web resource request. The content stream is shared, not copied (null: no body).
    HRESULT CreateWebResourceResponse(IStream* content, int statusCode, const wchar_t* reasonPhrase,
                                      const wchar_t* headers, std::shared_ptr<WebResourceResponse>* response);
    virtual std::wstring BrowserVersion() const = 0;
};

class Controller {
  public:
    virtual ~Controller() = default;
    virtual HRESULT SetBounds(const RECT& bounds) = 0;  // in the parent's client coordinates
    virtual HRESULT GetBounds(RECT* bounds) const = 0;
    virtual HRESULT SetIsVisible(bool visible) = 0;
    virtual HRESULT GetIsVisible(bool* visible) const = 0;
    virtual HRESULT SetZoomFactor(double zoom) = 0;  // kept in [0.25, 5]
    virtual HRESULT GetZoomFactor(double* zoom) const = 0;
    virtual HRESULT SetDefaultBackgroundColor(Color color) = 0;
    virtual HRESULT GetDefaultBackgroundColor(Color* color) const = 0;
    virtual EventToken AddZoomFactorChanged(ZoomFactorChangedHandler handler, void* context) = 0;
    virtual void RemoveZoomFactorChanged(EventToken token) = 0;
    virtual EventToken AddAcceleratorKeyPressed(AcceleratorKeyPressedHandler handler, void* context) = 0;
    virtual void RemoveAcceleratorKeyPressed(EventToken token) = 0;
    // Null once the controller is closed.
    virtual std::shared_ptr<WebView> CoreWebView() = 0;
    virtual HWND ParentWindow() const = 0;
    virtual HWND ChildWindow() const = 0;  // the window that shows the page and takes its input
    // Ends the page and destroys the child window; later calls fail. Releasing the last reference closes too.
    virtual HRESULT Close() = 0;
};

class WebView {
  public:
    virtual ~WebView() = default;
    virtual Settings& GetSettings() = 0;
    // Runs the script in every new document before its own scripts, in the order added.
    virtual HRESULT AddScriptToExecuteOnDocumentCreated(const wchar_t* script, ScriptAddedHandler handler,
                                                        void* context) = 0;
    virtual HRESULT RemoveScriptToExecuteOnDocumentCreated(const wchar_t* id) = 0;
    virtual HRESULT Navigate(const wchar_t* uri) = 0;
    // The document is served from an internal address, so document scripts and messages work as for a URL.
    virtual HRESULT NavigateToString(const wchar_t* html) = 0;
    // The handler (may be null) gets the script's value as JSON ("null" for undefined or a thrown error).
    virtual HRESULT ExecuteScript(const wchar_t* script, ExecuteScriptHandler handler, void* context) = 0;
    virtual HRESULT PostWebMessageAsJson(const wchar_t* json) = 0;
    virtual HRESULT PostWebMessageAsString(const wchar_t* text) = 0;
    virtual HRESULT AddWebResourceRequestedFilter(const wchar_t* uri, WebResourceContext context) = 0;
    virtual HRESULT RemoveWebResourceRequestedFilter(const wchar_t* uri, WebResourceContext context) = 0;
    // Requests to that host name are answered from the folder. The host's own filters come first.
    virtual HRESULT SetVirtualHostNameToFolderMapping(const wchar_t* hostName, const wchar_t* folder,
                                                      HostResourceAccessKind accessKind) = 0;
    virtual HRESULT ClearVirtualHostNameToFolderMapping(const wchar_t* hostName) = 0;
    virtual EventToken AddNavigationCompleted(NavigationCompletedHandler handler, void* context) = 0;
    virtual void RemoveNavigationCompleted(EventToken token) = 0;
    virtual EventToken AddWebMessageReceived(WebMessageReceivedHandler handler, void* context) = 0;
    virtual void RemoveWebMessageReceived(EventToken token) = 0;
    virtual EventToken AddWebResourceRequested(WebResourceRequestedHandler handler, void* context) = 0;
    virtual void RemoveWebResourceRequested(EventToken token) = 0;
    // Raised once when the browser behind the page ends, and whenever the page's renderer ends.
    virtual EventToken AddProcessFailed(ProcessFailedHandler handler, void* context) = 0;
    virtual void RemoveProcessFailed(EventToken token) = 0;
    virtual std::wstring Source() const = 0;  // the URL of the current document
};

}  // namespace dj::webview
