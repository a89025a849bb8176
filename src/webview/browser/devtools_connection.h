#pragma once
// The DevTools protocol over the browser's pipe: JSON messages ended by a NUL byte. A reader thread
// starts the browser, then reads, parses and decodes pictures (screencast frames, screenshots) and hands
// every message to the UI thread; a writer thread writes. Requests carry ids; their answers and the
// browser's events are delivered on the UI thread.
#include <windows.h>

#include <objidl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webview/browser/browser_discovery.h"
#include "webview/com_ref.h"
#include "webview/frame.h"
#include "webview/logic/json_value.h"
#include "webview/ui_queue.h"

namespace dj::webview {

struct LaunchPlan {
    BrowserLocation browser;
    std::wstring userDataFolder;
    std::vector<std::string> extraArguments;
    unsigned timeoutMs = 30000;
};

class DevToolsConnection : public std::enable_shared_from_this<DevToolsConnection> {
  public:
    // message: the whole answer ("result" or "error"); image: the decoded picture of an image answer.
    using AnswerHandler =
        std::function<void(const JsonValue& message, const std::shared_ptr<const Frame>& image)>;
    using EventHandler =
        std::function<void(const std::string& method, const JsonValue& params, const std::string& sessionId,
                           const std::shared_ptr<const Frame>& image)>;
    // joined: true once the pipe works; false once the connection ended (never joined, or the browser ended).
    using StateHandler = std::function<void(bool joined, const std::string& why)>;

    // Starts the browser on the reader thread. Handlers run on the calling (UI) thread.
    static std::shared_ptr<DevToolsConnection> Start(LaunchPlan plan, EventHandler onEvent,
                                                     StateHandler onState);
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // Sends a command (for a session when sessionId is not empty). The answer handler, if any, runs once:
    // with the answer, or with an error answer when the connection ends first. imageAnswer: the answer's
    // result.data is a picture to decode on the reader thread.
    void Send(const char* method, JsonValue params, const std::string& sessionId = {},
              AnswerHandler answer = {}, bool imageAnswer = false);
    // Sends a command whose params end with one more member, `binaryMember`, holding the stream's bytes from
    // its current position (base64). The stream is read on the writer thread as the message is written, a
    // piece at a time, so that a large body never sits in memory whole; at most maxBytes are read.
    void SendWithStreamedBinary(const char* method, JsonValue params, const char* binaryMember,
                                ComRef<IStream> stream, std::uint64_t maxBytes, const std::string& sessionId);
    bool Joined() const { return joined_ && !ended_; }
    // Asks the browser to close, then makes sure it ends, and waits for the threads (a few seconds at most).
    void Close();

    struct Link;  // what the UI thread and the connection's threads share

  private:
    DevToolsConnection() = default;
    static DWORD WINAPI ReaderMain(void* parameter);
    static DWORD WINAPI WriterMain(void* parameter);
    static void HandleText(Link& link, class FrameDecoder& decoder, const std::string& text);
    void Dispatch(const JsonValue& message, const std::shared_ptr<const Frame>& image);
    void OnState(bool joined, const std::string& why);
    void FailPendingAnswers();
    void NoteFrame();
    void ScheduleTrim(ULONGLONG delayMs);

    std::shared_ptr<UiQueue> queue_;
    std::shared_ptr<Link> link_;
    EventHandler onEvent_;
    StateHandler onState_;
    std::map<std::uint64_t, AnswerHandler> answers_;
    ULONGLONG lastFrameTick_ = 0;
    bool trimPending_ = false;
    bool joined_ = false;
    bool ended_ = false;
    bool closed_ = false;
};

}  // namespace dj::webview
