#include "webview/browser/devtools_connection.h"

#include <objbase.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include "platform/base64.h"
#include "platform/unique_handle.h"
#include "webview/browser/browser_pipe.h"
#include "webview/browser/frame_decoder.h"

namespace dj::webview {

namespace {
constexpr DWORD kGracefulCloseMs = 2000;
constexpr DWORD kForcedEndMs = 7000;  // the shell's grace for the browser is 5 s before it kills
constexpr ULONGLONG kTrimAfterMs = 1000;
// A streamed binary member is read and written this much at a time (a multiple of 3: no padding between
// pieces of the base64 text).
constexpr ULONG kStreamPieceBytes = 3 * 65536;
}  // namespace

// What the UI thread and the two threads share; it lives as long as any of them needs it.
struct DevToolsConnection::Link {
    LaunchPlan plan;
    std::shared_ptr<UiQueue> queue;
    std::weak_ptr<DevToolsConnection> owner;
    std::atomic<std::uint64_t> nextId{0};
    std::shared_ptr<SparePixels> spare = std::make_shared<SparePixels>();

    std::mutex mutex;  // guards everything below
    std::unique_ptr<BrowserPipe> pipe;
    bool stopping = false;
    // One message to write: text, or text, a stream's bytes as base64 and the rest of the text.
    struct Outgoing {
        std::string text;
        ComRef<IStream> stream;
        std::uint64_t maxBytes = 0;
        std::string tail;
    };
    std::deque<Outgoing> outgoing;
    std::condition_variable outgoingReady;
    std::set<std::uint64_t> imageAnswers;

    UniqueHandle reader;
    UniqueHandle writer;

    void Post(std::function<void(DevToolsConnection&)> task) {
        queue->Post([weak = owner, task = std::move(task)] {
            if (auto self = weak.lock()) task(*self);
        });
    }
    void Queue(std::string message) {
        message.push_back('\0');
        Outgoing item;
        item.text = std::move(message);
        Queue(std::move(item));
    }
    void Queue(Outgoing item) {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping && !pipe) return;
        outgoing.push_back(std::move(item));
        outgoingReady.notify_one();
    }
    void EndBrowser() {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        if (pipe) pipe->EndBrowser();
        outgoingReady.notify_one();
    }
};

namespace {

std::string CommandText(std::uint64_t id, const char* method, JsonValue params,
                        const std::string& sessionId) {
    JsonValue message = JsonValue::Object();
    message.Set("id", JsonValue::Number(static_cast<double>(id)));
    message.Set("method", JsonValue::String(method));
    message.Set("params", std::move(params));
    if (!sessionId.empty()) message.Set("sessionId", JsonValue::String(sessionId));
    return SerializeJson(message);
}

// The stream's bytes as base64, written a piece at a time. False when the pipe fails; a stream that fails
// ends its member early (the browser then sees a body shorter than announced).
bool WriteStreamAsBase64(BrowserPipe& pipe, IStream* stream, std::uint64_t maxBytes) {
    std::string piece(kStreamPieceBytes, '\0');
    std::uint64_t done = 0;
    for (;;) {
        // Fill the piece completely unless the stream ends: only the last piece may need padding.
        size_t filled = 0;
        bool end = false;
        while (filled < piece.size() && done + filled < maxBytes) {
            const auto want =
                static_cast<ULONG>(std::min<std::uint64_t>(piece.size() - filled, maxBytes - done - filled));
            ULONG read = 0;
            const HRESULT hr = stream->Read(piece.data() + filled, want, &read);
            filled += read;
            if (FAILED(hr) || read == 0) {
                end = true;
                break;
            }
        }
        if (filled > 0) {
            const std::string text = EncodeBase64(std::string_view(piece.data(), filled));
            if (!pipe.Write(text.data(), text.size())) return false;
            done += filled;
        }
        if (end || filled < piece.size() || done >= maxBytes) return true;
    }
}

}  // namespace

DWORD WINAPI DevToolsConnection::WriterMain(void* parameter) {
    std::unique_ptr<std::shared_ptr<DevToolsConnection::Link>> holder(
        static_cast<std::shared_ptr<DevToolsConnection::Link>*>(parameter));
    auto& link = **holder;
    // Body streams are read here; memory and file streams need nothing more than an apartment.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
        Link::Outgoing message;
        {
            std::unique_lock<std::mutex> lock(link.mutex);
            link.outgoingReady.wait(lock, [&] { return link.stopping || !link.outgoing.empty(); });
            if (link.outgoing.empty()) break;  // stopping, and everything asked for is written
            message = std::move(link.outgoing.front());
            link.outgoing.pop_front();
        }
        if (!link.pipe->Write(message.text.data(), message.text.size())) break;
        if (message.stream) {
            if (!WriteStreamAsBase64(*link.pipe, message.stream.Get(), message.maxBytes)) break;
            message.stream.Reset();
            if (!link.pipe->Write(message.tail.data(), message.tail.size())) break;
        }
    }
    {
        // Streams still queued are let go on this thread, which read the others.
        std::lock_guard<std::mutex> lock(link.mutex);
        for (auto& item : link.outgoing) item.stream.Reset();
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
}

// Pictures are decoded here, off the UI thread; a screencast frame is acknowledged at once, so that the
// browser sends the next change while the UI paints this one.
void DevToolsConnection::HandleText(Link& link, FrameDecoder& decoder, const std::string& text) {
    auto message = std::make_shared<JsonValue>();
    if (auto parsed = ParseJson(text))
        *message = std::move(*parsed);
    else
        return;
    std::shared_ptr<const Frame> image;
    const std::string& method = message->Get("method").AsString();
    JsonValue* params = message->Find("params");
    if (method == "Page.screencastFrame" && params && params->IsObject()) {
        if (auto bytes = DecodeBase64(params->Get("data").AsString())) image = decoder.Decode(*bytes);
        params->Set("data", JsonValue::String(""));
        JsonValue ack = JsonValue::Object();
        ack.Set("sessionId", JsonValue::Number(params->Get("sessionId").AsNumber()));
        link.Queue(CommandText(++link.nextId, "Page.screencastFrameAck", std::move(ack),
                               message->Get("sessionId").AsString()));
    } else if (const JsonValue* id = message->Find("id")) {
        bool isImage = false;
        {
            std::lock_guard<std::mutex> lock(link.mutex);
            isImage = link.imageAnswers.erase(static_cast<std::uint64_t>(id->AsInt())) > 0;
        }
        JsonValue* result = message->Find("result");
        if (isImage && result && result->IsObject()) {
            if (auto bytes = DecodeBase64(result->Get("data").AsString())) image = decoder.Decode(*bytes);
            result->Set("data", JsonValue::String(""));
        }
    }
    link.Post([message, image](DevToolsConnection& connection) { connection.Dispatch(*message, image); });
}

DWORD WINAPI DevToolsConnection::ReaderMain(void* parameter) {
    std::unique_ptr<std::shared_ptr<DevToolsConnection::Link>> holder(
        static_cast<std::shared_ptr<DevToolsConnection::Link>*>(parameter));
    auto& link = **holder;
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        LaunchResult launch = LaunchBrowser(link.plan.browser, link.plan.userDataFolder,
                                            link.plan.extraArguments, link.plan.timeoutMs);
        if (!launch.pipe) {
            link.Post([why = launch.error](DevToolsConnection& c) { c.OnState(false, why); });
        } else {
            bool stopping = false;
            {
                std::lock_guard<std::mutex> lock(link.mutex);
                link.pipe = std::move(launch.pipe);
                stopping = link.stopping;
                if (stopping) link.pipe->EndBrowser();
            }
            auto* writerLink = new std::shared_ptr<DevToolsConnection::Link>(*holder);
            link.writer.Reset(::CreateThread(nullptr, 0, WriterMain, writerLink, 0, nullptr));
            if (!link.writer) delete writerLink;
            link.Post([](DevToolsConnection& c) { c.OnState(true, {}); });

            FrameDecoder decoder(link.spare);
            std::string pending;
            std::vector<char> buffer(1 << 16);
            bool joined = false;
            for (;;) {
                const size_t read = link.pipe->Read(buffer.data(), buffer.size());
                if (read == 0) break;
                joined = true;
                pending.append(buffer.data(), read);
                size_t start = 0;
                for (size_t end; (end = pending.find('\0', start)) != std::string::npos; start = end + 1)
                    if (end > start) HandleText(link, decoder, pending.substr(start, end - start));
                pending.erase(0, start);
            }
            link.Post([joined](DevToolsConnection& c) {
                c.OnState(false, joined ? "the browser ended" : "the browser did not answer");
            });
        }
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
}

std::shared_ptr<DevToolsConnection> DevToolsConnection::Start(LaunchPlan plan, EventHandler onEvent,
                                                              StateHandler onState) {
    std::shared_ptr<DevToolsConnection> connection(new DevToolsConnection());
    connection->queue_ = UiQueue::ForCurrentThread();
    connection->onEvent_ = std::move(onEvent);
    connection->onState_ = std::move(onState);
    connection->link_ = std::make_shared<Link>();
    connection->link_->plan = std::move(plan);
    connection->link_->queue = connection->queue_;
    connection->link_->owner = connection;
    auto* readerLink = new std::shared_ptr<Link>(connection->link_);
    connection->link_->reader.Reset(::CreateThread(nullptr, 0, ReaderMain, readerLink, 0, nullptr));
    if (!connection->link_->reader) {
        delete readerLink;
        return nullptr;
    }
    return connection;
}

DevToolsConnection::~DevToolsConnection() {
    Close();
}

void DevToolsConnection::Send(const char* method, JsonValue params, const std::string& sessionId,
                              AnswerHandler answer, bool imageAnswer) {
    if (ended_ || closed_) {
        if (answer) {
            queue_->Post([answer = std::move(answer)] {
                JsonValue error = JsonValue::Object();
                error.Set("error", JsonValue::Object())
                    .Set("message", JsonValue::String("the browser has ended"));
                answer(error, nullptr);
            });
        }
        return;
    }
    const std::uint64_t id = ++link_->nextId;
    if (answer) answers_[id] = std::move(answer);
    if (imageAnswer) {
        std::lock_guard<std::mutex> lock(link_->mutex);
        link_->imageAnswers.insert(id);
    }
    link_->Queue(CommandText(id, method, std::move(params), sessionId));
}

void DevToolsConnection::SendWithStreamedBinary(const char* method, JsonValue params,
                                                const char* binaryMember, ComRef<IStream> stream,
                                                std::uint64_t maxBytes, const std::string& sessionId) {
    if (ended_ || closed_) return;
    // {"id":N,"method":M,"params":{...,"member":"<base64>"},"sessionId":S}: the text around the base64 is
    // made here, the base64 by the writer.
    std::string paramsText = SerializeJson(params);
    paramsText.pop_back();  // the params object's closing brace
    Link::Outgoing item;
    item.text = "{\"id\":" + std::to_string(++link_->nextId) +
                ",\"method\":" + SerializeJson(JsonValue::String(method)) + ",\"params\":" + paramsText +
                (paramsText.size() > 1 ? "," : "") + SerializeJson(JsonValue::String(binaryMember)) + ":\"";
    item.tail = "\"}";
    if (!sessionId.empty()) item.tail += ",\"sessionId\":" + SerializeJson(JsonValue::String(sessionId));
    item.tail += "}";
    item.tail.push_back('\0');
    item.stream = std::move(stream);
    item.maxBytes = maxBytes;
    if (!item.stream) {
        item.text += item.tail;
        item.tail.clear();
    }
    link_->Queue(std::move(item));
}

void DevToolsConnection::Dispatch(const JsonValue& message, const std::shared_ptr<const Frame>& image) {
    if (image) NoteFrame();
    if (const JsonValue* id = message.Find("id")) {
        auto it = answers_.find(static_cast<std::uint64_t>(id->AsInt()));
        if (it == answers_.end()) return;
        AnswerHandler answer = std::move(it->second);
        answers_.erase(it);
        answer(message, image);
        return;
    }
    if (onEvent_ && !closed_)
        onEvent_(message.Get("method").AsString(), message.Get("params"), message.Get("sessionId").AsString(),
                 image);
}

// A page at rest sends no frames; the buffer kept for the next one is then let go, a second after the last.
void DevToolsConnection::NoteFrame() {
    lastFrameTick_ = ::GetTickCount64();
    if (trimPending_) return;
    trimPending_ = true;
    ScheduleTrim(kTrimAfterMs);
}

void DevToolsConnection::ScheduleTrim(ULONGLONG delayMs) {
    queue_->PostDelayed(static_cast<unsigned>(delayMs), [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        const ULONGLONG idle = ::GetTickCount64() - self->lastFrameTick_;
        if (idle < kTrimAfterMs) {
            self->ScheduleTrim(kTrimAfterMs - idle);
            return;
        }
        self->trimPending_ = false;
        self->link_->spare->Trim();
    });
}

void DevToolsConnection::FailPendingAnswers() {
    JsonValue error = JsonValue::Object();
    error.Set("error", JsonValue::Object()).Set("message", JsonValue::String("the browser has ended"));
    while (!answers_.empty()) {
        AnswerHandler answer = std::move(answers_.begin()->second);
        answers_.erase(answers_.begin());
        answer(error, nullptr);
    }
}

void DevToolsConnection::OnState(bool joined, const std::string& why) {
    if (joined) {
        joined_ = true;
    } else {
        if (ended_) return;
        ended_ = true;
        link_->EndBrowser();
        FailPendingAnswers();
    }
    if (onState_ && !closed_) onState_(joined, why);
}

void DevToolsConnection::Close() {
    if (closed_) return;
    onEvent_ = nullptr;
    onState_ = nullptr;
    const HANDLE reader = link_->reader.Get();
    if (joined_ && !ended_) {
        // A browser that closes by itself leaves its profile in order.
        Send("Browser.close", JsonValue::Object());
        if (reader) ::WaitForSingleObject(reader, kGracefulCloseMs);
    }
    closed_ = true;
    link_->EndBrowser();
    if (reader && ::WaitForSingleObject(reader, kForcedEndMs) == WAIT_TIMEOUT) {
        // Given up on: the reader keeps the shared link alive for as long as it still runs.
        std::fprintf(stderr, "web view: the browser's pipe did not close; its reader is left behind\n");
        std::lock_guard<std::mutex> lock(link_->mutex);
        if (link_->pipe) link_->pipe->CancelRead();
    } else {
        // The reader has ended, so the writer handle it made is there to wait for.
        if (link_->writer) ::WaitForSingleObject(link_->writer.Get(), 1000);
        // Under Wine the launching shell removes its FIFO folder right after the browser; whoever removes
        // the user data folder next must not meet FIFOs there.
        if (link_->plan.browser.underWine) {
            const std::wstring folder = link_->plan.userDataFolder + L"\\DevToolsPipe";
            for (int i = 0; i < 100 && ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
                ::Sleep(10);
        }
    }
    ended_ = true;
    FailPendingAnswers();
}

}  // namespace dj::webview
