/*
 * Keeps a row of text panes in step with the program's state and mirrors them to the backend
 * window. The methods share m_panes: SetIndicators fills it from string resources, PushPanes sends
 * the whole row, and SetPaneText changes one text both there and in the window. OnUpdateCmdUI
 * wraps each indicator pane in a PaneCmdUI and routes it through the frame, and the handler's
 * answer comes back as Enable or SetText. A bar joins its frame in Create and leaves it in the
 * destructor.
 */
#include "platform/framework/StatusBar.h"

#include "platform/framework/Backend.h"
#include "platform/framework/FrameWnd.h"

namespace {
// The CCmdUI of an indicator pane: "on" shows the pane's string, "off" blanks it.
class PaneCmdUI : public CCmdUI {
public:
    PaneCmdUI(CStatusBar& bar, int index, CString full) : m_bar(bar), m_index(index), m_full(std::move(full)) {}
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        // Updates repeat while the program is idle, so an unchanged text is not sent again: an
        // indicator that goes off is blanked once.
        if (m_bar.GetPaneText(m_index) != (on ? m_full : CString())) m_bar.SetPaneText(m_index, on ? m_full : CString());
    }
    void SetText(const CString& text) override {
        CCmdUI::SetText(text);
        m_bar.SetPaneText(m_index, text);
    }

private:
    CStatusBar& m_bar;
    int m_index;
    CString m_full;
};
}  // namespace

const CRuntimeClass* CControlBar::GetThisClass() { return AbstractClass<CControlBar, CWnd>("CControlBar"); }
const CRuntimeClass* CStatusBar::GetThisClass() { return DynamicClass<CStatusBar, CControlBar>("CStatusBar"); }

CControlBar::~CControlBar() {
    // The frame has known this bar since Create and would otherwise go on updating a destroyed
    // object.
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pParent)) frame->RemoveControlBar(this);
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    CREATESTRUCT cs;
    cs.parent = parent;
    cs.style = style;
    cs.id = id;
    if (!CreateEx(cs)) return FALSE;
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent)) frame->AddControlBar(this);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    // Built aside and moved in at the end, so a missing string leaves the earlier panes as they
    // were.
    std::vector<Pane> panes;
    for (int i = 0; i < count; ++i) {
        Pane pane{ids[i], {}, {}};
        if (pane.id != ID_SEPARATOR) {
            if (!AfxLoadString(pane.id, pane.full)) return FALSE;
            pane.text = pane.full;
        }
        panes.push_back(std::move(pane));
    }
    m_panes = std::move(panes);
    PushPanes();
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pParent)) {
        CString idle;
        AfxExtractSubString(idle, AfxLoadString(AFX_IDS_IDLEMESSAGE), 0);
        if (!m_panes.empty() && m_panes[0].id == ID_SEPARATOR) SetPaneText(0, idle);
        // Blanks the indicators that are off now instead of at the next idle update, since each
        // pane starts with its full string.
        OnUpdateCmdUI(frame);
    }
    return TRUE;
}

void CStatusBar::PushPanes() {
    if (!m_pImpl) return;
    std::vector<StatusPane> panes;
    // The last field is true only for a separator at index 0; one further right gets false.
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        panes.push_back({m_panes[i].id, m_panes[i].text, m_panes[i].full, i == 0 && m_panes[i].id == ID_SEPARATOR});
    m_pImpl->SetPanes(panes);
}

BOOL CStatusBar::SetPaneText(int index, const CString& text, BOOL) {
    if (index < 0 || std::size_t(index) >= m_panes.size()) return FALSE;
    m_panes[std::size_t(index)].text = text;
    if (m_pImpl) m_pImpl->SetPaneText(index, text);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
    if (index < 0 || std::size_t(index) >= m_panes.size()) return {};
    return m_panes[std::size_t(index)].text;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return int(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    if (index < 0 || std::size_t(index) >= m_panes.size()) return 0;
    return m_panes[std::size_t(index)].id;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target) {
    if (!target) return;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == ID_SEPARATOR) continue;
        PaneCmdUI ui(*this, int(i), m_panes[i].full);
        ui.m_nID = m_panes[i].id;
        ui.m_pOther = this;
        ui.DoUpdate(target, FALSE);
    }
}
