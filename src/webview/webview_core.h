/*
 * Declares the shared base that a backend derives from to get a working web view. Host calls
 * change its tables and event lists; the backend reports page activity through the public methods
 * that are not part of WebView, and these read the same state. There is no locking, so both sides
 * have to stay on the UI thread.
 */
#pragma once
// What both backends' web views share: settings, event registrations, resource filters, virtual host
// folders, string documents, and the one rule that answers every request of the page.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webview/event_list.h"
#include "webview/resource_answer.h"
#include "webview/ui_queue.h"
#include "webview/webview.h"

namespace dj::webview {

// WebView2 answers calls on a closed object this way.
constexpr HRESULT kClosedResult = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// String documents are served at this internal origin; it cannot be reached otherwise.
constexpr char kDocumentOrigin[] = "https://document.webview.invalid";

// Still abstract: Navigate, ExecuteScript, the document script calls and the message posting calls
// are left to the backend. NavigateToString relies on that Navigate to load the address it builds.
class WebViewCore : public WebView {
  public:
    explicit WebViewCore(std::shared_ptr<UiQueue> queue) : queue_(std::move(queue)) {}

    // Hands out the live settings by reference, even after closing. Changes are not announced;
    // code sees them when it next reads a field.
    Settings& GetSettings() override { return settings_; }
    HRESULT NavigateToString(const wchar_t* html) override;
    HRESULT AddWebResourceRequestedFilter(const wchar_t* uri, WebResourceContext context) override;
    HRESULT RemoveWebResourceRequestedFilter(const wchar_t* uri, WebResourceContext context) override;
    HRESULT SetVirtualHostNameToFolderMapping(const wchar_t* hostName, const wchar_t* folder,
                                              HostResourceAccessKind accessKind) override;
    HRESULT ClearVirtualHostNameToFolderMapping(const wchar_t* hostName) override;
    EventToken AddNavigationCompleted(NavigationCompletedHandler handler, void* context) override;
    // The Remove methods work without a closed check, so a host can unregister in any order during
    // teardown.
    void RemoveNavigationCompleted(EventToken token) override { navigationCompleted_.Remove(token); }
    EventToken AddWebMessageReceived(WebMessageReceivedHandler handler, void* context) override;
    void RemoveWebMessageReceived(EventToken token) override { webMessageReceived_.Remove(token); }
    EventToken AddWebResourceRequested(WebResourceRequestedHandler handler, void* context) override;
    void RemoveWebResourceRequested(EventToken token) override { webResourceRequested_.Remove(token); }
    EventToken AddProcessFailed(ProcessFailedHandler handler, void* context) override;
    void RemoveProcessFailed(EventToken token) override { processFailed_.Remove(token); }
    std::wstring Source() const override { return source_; }

    // For the backends, on the UI thread.
    ResourceAnswer AnswerResourceRequest(const WebResourceRequest& request, WebResourceContext context);
    // The Raise methods go straight to the event lists without using queue_. A backend that learns
    // of an event inside a host call must defer the raise itself to keep handlers out of that
    // call.
    void RaiseNavigationCompleted(const NavigationCompletedArgs& args);
    void RaiseWebMessageReceived(const WebMessageReceivedArgs& args);
    void RaiseProcessFailed(const ProcessFailedArgs& args);
    void SetSource(std::wstring url) { source_ = std::move(url); }
    // The first id is 1, which leaves 0 free as the default in NavigationCompletedArgs.
    std::uint64_t NextNavigationId() { return ++navigationCounter_; }
    bool Closed() const { return closed_; }
    // An override has to call this version too, or closed_ stays false and the handlers stay
    // registered.
    virtual void MarkClosed();
    const std::shared_ptr<UiQueue>& Queue() const { return queue_; }

  protected:
    // The core only holds this and hands it out through Queue(); it posts nothing to it.
    std::shared_ptr<UiQueue> queue_;
    Settings settings_;

  private:
    struct Filter {
        std::string pattern;
        WebResourceContext context;
    };
    struct FolderMapping {
        std::wstring folder;
        HostResourceAccessKind access;
    };
    bool FilterMatches(const std::string& uri, WebResourceContext context) const;

    EventList<NavigationCompletedHandler> navigationCompleted_;
    EventList<WebMessageReceivedHandler> webMessageReceived_;
    EventList<WebResourceRequestedHandler> webResourceRequested_;
    EventList<ProcessFailedHandler> processFailed_;
    // Kept after closing, like the two maps below; closed_ is what stops their use.
    std::vector<Filter> filters_;
    std::map<std::string, FolderMapping> folders_;    // by lower-case host name
    std::map<std::uint64_t, std::string> documents_;  // string documents by number, oldest first
    std::wstring source_;
    std::uint64_t navigationCounter_ = 0;
    // Separate from navigationCounter_, so a document's number in its address is not its
    // navigation id.
    std::uint64_t documentCounter_ = 0;
    bool closed_ = false;
};

}  // namespace dj::webview
