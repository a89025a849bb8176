#pragma once
// Registrations of one event: handler plus context, removable by token while the event is being raised.
#include <atomic>
#include <vector>

#include "webview/webview.h"

namespace dj::webview {

inline EventToken NextEventToken() {
    static std::atomic<EventToken> counter{0};
    return ++counter;
}

template <typename Handler>
class EventList {
  public:
    EventToken Add(Handler handler, void* context) {
        if (!handler) return 0;
        const EventToken token = NextEventToken();
        entries_.push_back({token, handler, context});
        return token;
    }
    void Remove(EventToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->token == token) {
                entries_.erase(it);
                return;
            }
        }
    }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

    // Calls every handler registered now, in order of registration; one removed meanwhile is skipped.
    template <typename... Args>
    void Raise(Args&... args) {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& entry : snapshot)
            if (Contains(entry.token)) entry.handler(entry.context, args...);
    }

  private:
    struct Entry {
        EventToken token;
        Handler handler;
        void* context;
    };
    bool Contains(EventToken token) const {
        for (const Entry& e : entries_)
            if (e.token == token) return true;
        return false;
    }
    std::vector<Entry> entries_;
};

}  // namespace dj::webview
