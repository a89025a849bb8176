#pragma once
// A hidden message window that collects the runner's results, in arrival order.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "host/runner/runner_task.h"

namespace dj::test {

inline constexpr UINT kTestResultMessage = WM_APP + 1;

class ResultWindow {
  public:
    ResultWindow();
    ~ResultWindow();
    ResultWindow(const ResultWindow&) = delete;
    ResultWindow& operator=(const ResultWindow&) = delete;

    HWND Handle() const { return window_; }
    const std::vector<RunResult>& Results() const { return results_; }
    // Pumps until count results have arrived or the time is up; true when they did.
    bool WaitFor(size_t count, DWORD timeoutMs = 20000);
    // Pumps for the given time (to see that nothing more arrives).
    void PumpFor(DWORD milliseconds);
    // The arrival times (GetTickCount64) of the results, in order.
    const std::vector<ULONGLONG>& Arrivals() const { return arrivals_; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
    std::vector<RunResult> results_;
    std::vector<ULONGLONG> arrivals_;
};

}  // namespace dj::test
