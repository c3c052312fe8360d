/*
 * Finds handlers for commands by walking chained message maps, and answers questions about class
 * ancestry by walking chained class records. Both chains run from the derived class to its base
 * and end at null. OnCmdMsg runs, updates or merely probes for a handler, and CCmdUI::DoUpdate
 * combines the last two to decide whether an item is enabled.
 */
#include "platform/framework/CmdTarget.h"

std::unique_ptr<CObject> CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

const CRuntimeClass* CObject::GetThisClass() {
    static const CRuntimeClass record{"CObject", nullptr, nullptr};
    return &record;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

// Derived tables come first, so an entry there hides a base entry for the same identifier; within
// one table the earliest match wins. Both ends of a range belong to it.
const MessageEntry* MessageMap::Find(MessageKind kind, UINT id) const {
    for (const MessageMap* map = this; map; map = map->base)
        for (const MessageEntry& e : map->entries)
            if (e.kind == kind && id >= e.first && id <= e.last) return &e;
    return nullptr;
}

const MessageMap CCmdTarget::messageMap{nullptr, {}};

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    const MessageMap* map = GetMessageMap();
    switch (code) {
    case CN_COMMAND:
        // A range handler may decline (answer FALSE) and let the search go on.
        for (const MessageMap* m = map; m; m = m->base)
            for (const MessageEntry& e : m->entries)
                if (e.kind == MessageKind::Command && id >= e.first && id <= e.last) {
                    MessageParams p;
                    p.id = id;
                    if (e.invoke(*this, p) != 0) return TRUE;
                }
        return FALSE;
    case CN_UPDATE_COMMAND_UI:
        if (const MessageEntry* e = map->Find(MessageKind::UpdateCommandUI, id)) {
            MessageParams p;
            p.id = id;
            p.ui = ui;
            e->invoke(*this, p);
            return TRUE;
        }
        return FALSE;
    // Finding an entry is enough: a range handler that would decline when run still counts here.
    case CN_COMMAND_PROBE:
        return map->Find(MessageKind::Command, id) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    m_bEnableChanged = false;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    // The probe decides only if no update handler ran and nothing called Enable meanwhile; it
    // passes a null ui because no handler is invoked.
    if (!handled && disableIfNoHandler && !m_bEnableChanged)
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND_PROBE, nullptr));
    return handled;
}
