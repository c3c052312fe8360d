// Progress of long work on the user-interface thread (a load, a save, an
// import, a paste), shown in the main window's status bar with the busy
// cursor once the work has run for a while.
//
//   CProgress progress("Loading", totalBytes);
//   for (...) { ...; progress.Step(bytesDone); }
//
// Step is cheap; call it at coarse steps (a batch of entries, a file). Once
// shown, each step also lets the windows repaint: the backend handles paint
// and expose events only, never input, so nothing can reach the document
// while the work runs. A scope inside another shows the outer one's
// progress; its steps only let the windows repaint.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/framework/WaitCursor.h"
#include "platform/framework/Wnd.h"

class CProgress {
public:
    CProgress(CString action, std::uint64_t total);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void Step(std::uint64_t done);
    bool IsShown() const { return m_shown; }

    // How long work runs before it shows progress (half a second).
    static std::chrono::milliseconds Delay();
    // Tests make progress show at the first step.
    static void SetDelayForTesting(std::chrono::milliseconds delay);
    // Whether some long work is running now (posted commands wait for it).
    static bool IsBusy();

    // Long work that shows no progress of its own while it lives.
    class Busy {
    public:
        Busy();
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };

private:
    Busy m_busy;
    CString m_action;
    std::uint64_t m_total;
    std::uint64_t m_done = 0;
    CProgress* m_outer;
    bool m_shown = false;
    int m_percent = -1;
    std::chrono::steady_clock::time_point m_started, m_painted;
    std::unique_ptr<CWaitCursor> m_wait;
};
