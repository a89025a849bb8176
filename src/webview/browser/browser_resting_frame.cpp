// A screencast can stop for good: under load, headless Chromium was seen to send a few frames of a new
// page, get each one acknowledged, and then send none for minutes while the page went on changing; the
// view kept showing the page before its content arrived. So whatever may change the page (a command to
// it, an event from it, a resource it loads) is followed by a screenshot once the page is quiet, and again
// a little later. A screenshot that differs from the view while no frame came meanwhile shows that the
// screencast missed the change: the view takes the screenshot, and the screencast is started again.
#include "webview/browser/browser_objects.h"
#include "webview/ui_queue.h"

namespace dj::webview::browser {
namespace {
// Quiet time after the page's last activity before the first screenshot, then the later look for what the
// page does after it by itself (a timer, a font that arrives).
constexpr unsigned kQuietMs = 300;
constexpr unsigned kLaterShotMs = 1200;
constexpr int kShotsAfterActivity = 2;

bool SamePixels(const Frame& a, const Frame& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}
}  // namespace

void BrowserController::NotePageActivity() {
    if (IsClosed()) return;
    activitySinceCheck_ = true;
    restingShotsLeft_ = kShotsAfterActivity;
    if (!restCheckPending_) ScheduleRestCheck(kQuietMs);
}

void BrowserController::ScheduleRestCheck(unsigned delayMs) {
    restCheckPending_ = true;
    activitySinceCheck_ = false;
    framesAtCheckStart_ = screencastFrames_;
    UiQueue::ForCurrentThread()->PostDelayed(delayMs, [weak = Weak()] {
        if (auto self = weak.lock()) self->CheckRestingFrame();
    });
}

void BrowserController::CheckRestingFrame() {
    restCheckPending_ = false;
    if (IsClosed() || session_->id.empty()) return;
    if (activitySinceCheck_) {
        ScheduleRestCheck(kQuietMs);  // still busy: look once it is quiet, however long that takes
        return;
    }
    if (restingShotsLeft_ <= 0) return;
    --restingShotsLeft_;
    const bool screencastMoved = screencastFrames_ != framesAtCheckStart_;
    const std::uint64_t framesAtShot = screencastFrames_;
    if (restingShotsLeft_ > 0) ScheduleRestCheck(kLaterShotMs);
    if (!visible_ || !View()) return;
    JsonValue params = JsonValue::Object();
    params.Set("format", JsonValue::String("png"));
    params.Set("optimizeForSpeed", JsonValue::Bool(true));
    auto answer = [weak = Weak(), framesAtShot, screencastMoved](const JsonValue&,
                                                                 const std::shared_ptr<const Frame>& image) {
        if (auto self = weak.lock()) self->OnRestingShot(image, framesAtShot, screencastMoved);
    };
    session_->Send("Page.captureScreenshot", std::move(params), std::move(answer), true);
}

void BrowserController::OnRestingShot(const std::shared_ptr<const Frame>& image, std::uint64_t framesAtShot,
                                      bool screencastMoved) {
    if (!image || IsClosed() || !visible_ || !View()) return;
    if (screencastFrames_ != framesAtShot) return;  // a frame that came since is newer than the screenshot
    const std::shared_ptr<const Frame>& shown = View()->CurrentFrame();
    if (shown && SamePixels(*shown, *image)) return;
    View()->SetFrame(image);
    if (!screencastMoved && screencasting_) {
        session_->Send("Page.stopScreencast", JsonValue::Object());
        StartScreencast();
    }
}

}  // namespace dj::webview::browser
