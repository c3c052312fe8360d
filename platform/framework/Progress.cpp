/*
 * Times long work and, once it has run for g_delay, shows its percentage in the main frame's
 * message text along with a wait cursor. The first scope opened while no other is open becomes
 * g_outermost, and scopes inside it forward their steps there, so one set of figures and one paint
 * clock serve them all. Separately, g_busy counts the live Busy objects, including the one held by
 * each CProgress.
 */
#include "platform/framework/Progress.h"

#include <algorithm>
#include <string>

#include "platform/framework/Backend.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"

namespace {
std::chrono::milliseconds g_delay{500};
CProgress* g_outermost = nullptr;  // the scope whose progress shows
int g_busy = 0;   // busy scopes, progress scopes among them
// The windows repaint at most this often while the work runs.
constexpr std::chrono::milliseconds kPaintInterval{100};

CFrameWnd* MainFrame() { return dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); }
}  // namespace

CProgress::CProgress(CString action, std::uint64_t total)
    : m_action(std::move(action)), m_total(total), m_outer(g_outermost), m_started(std::chrono::steady_clock::now()) {
    // Nested scopes leave this alone, so their m_outer is the outermost scope, not merely the next
    // one out.
    if (!m_outer) g_outermost = this;
}

CProgress::~CProgress() {
    if (m_shown) {
        if (CFrameWnd* frame = MainFrame()) frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
        m_wait.reset();
        // Still busy here: what waits for the work runs only after it.
        if (Backend* backend = AfxGetBackend()) backend->ProcessPaintEvents();
    }
    if (!m_outer) g_outermost = nullptr;
}

void CProgress::Step(std::uint64_t done) {
    // The outer scope gets its own figure back, so an inner step can repaint without moving the
    // percentage.
    if (m_outer) return m_outer->Step(m_outer->m_done);
    m_done = done;
    Backend* backend = AfxGetBackend();
    if (!backend) return;
    const auto now = std::chrono::steady_clock::now();
    if (!m_shown) {
        if (now - m_started < g_delay) return;
        m_shown = true;
        m_wait = std::make_unique<CWaitCursor>();
    } else if (now - m_painted < kPaintInterval) {
        return;
    }
    // Work past its total stays at 100: 250 of 200 gives 100, 50 of 200 gives 25. A zero total
    // must not reach the division.
    const int percent = m_total == 0 ? 100 : int(std::min<std::uint64_t>(done, m_total) * 100 / m_total);
    if (percent != m_percent) {
        m_percent = percent;
        if (CFrameWnd* frame = MainFrame()) frame->SetMessageText(m_action + "... " + std::to_string(percent) + "%");
    }
    backend->ProcessPaintEvents();
    // The clock is read again so that the interval starts when painting ends, however long it
    // took.
    m_painted = std::chrono::steady_clock::now();
}

std::chrono::milliseconds CProgress::Delay() { return g_delay; }
void CProgress::SetDelayForTesting(std::chrono::milliseconds delay) { g_delay = delay; }
bool CProgress::IsBusy() { return g_busy > 0; }

CProgress::Busy::Busy() { ++g_busy; }
CProgress::Busy::~Busy() { --g_busy; }
