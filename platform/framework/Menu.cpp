/*
 * Holds a menu as a tree of items and lets callers find and change them by position or by command
 * id. A position counts within one menu, while Locate and DeleteMenu follow a command id down into
 * popups. CMenuCmdUI connects this tree to command updating: what a handler sets on it is written
 * to the item at m_nIndex of m_pMenu. Items live in vectors, so pointers to them last only until
 * the menu is changed.
 */
#include "platform/framework/Menu.h"

namespace {
// Serves both as the answer for a popup or a missing item and as a position past the end.
constexpr UINT kNoItem = 0xFFFFFFFF;
}

CMenu::CMenu(const MenuResource& resource) : CMenu(resource.popups) {}

CMenu::CMenu(const std::vector<MenuItemResource>& items) {
    for (const MenuItemResource& r : items) {
        Item item{r.text, r.id, r.flags, nullptr};
        // Recurses through the resource, so the whole tree is built at once. A popup without items
        // still gets its own CMenu, and the other methods recognise popups by that pointer.
        if (r.flags & MF_POPUP) item.popup = std::make_unique<CMenu>(r.items);
        m_items.push_back(std::move(item));
    }
}

// A missing resource leaves the present menu untouched. On success the old tree is replaced, and
// pointers obtained from GetSubMenu or FindItem become invalid.
BOOL CMenu::LoadMenu(UINT id) {
    const MenuResource* resource = AfxFindMenu(id);
    if (!resource) return FALSE;
    *this = CMenu(*resource);
    return TRUE;
}

UINT CMenu::GetMenuItemID(int pos) const {
    if (pos < 0 || std::size_t(pos) >= m_items.size()) return kNoItem;
    const Item& item = m_items[std::size_t(pos)];
    if (item.popup) return kNoItem;
    // A separator answers 0 whatever id its resource carries.
    if (item.flags & MF_SEPARATOR) return 0;
    return item.id;
}

CMenu* CMenu::GetSubMenu(int pos) const {
    if (pos < 0 || std::size_t(pos) >= m_items.size()) return nullptr;
    return m_items[std::size_t(pos)].popup.get();
}

CMenu::Item* CMenu::Locate(UINT idOrPos, UINT flags) {
    if (flags & MF_BYPOSITION) return idOrPos < m_items.size() ? &m_items[idOrPos] : nullptr;
    return FindItem(idOrPos);
}

const CMenu::Item* CMenu::Locate(UINT idOrPos, UINT flags) const {
    return const_cast<CMenu*>(this)->Locate(idOrPos, flags);
}

// Depth first: the contents of a popup are searched before the items after it, and the first match
// wins. Popups and separators are not matched themselves.
CMenu::Item* CMenu::FindItem(UINT id) {
    for (Item& item : m_items) {
        if (item.popup) {
            if (Item* found = item.popup->FindItem(id)) return found;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

int CMenu::GetMenuString(UINT idOrPos, CString& text, UINT flags) const {
    const Item* item = Locate(idOrPos, flags);
    text = item ? item->text : CString();
    return int(text.size());
}

UINT CMenu::GetMenuState(UINT idOrPos, UINT flags) const {
    const Item* item = Locate(idOrPos, flags);
    return item ? item->flags : kNoItem;
}

// Without MF_BYPOSITION, pos is a command id looked up among this menu's own items, not inside
// popups; with no match the item goes to the end.
BOOL CMenu::InsertMenu(UINT pos, UINT flags, UINT id, const CString& text) {
    std::size_t at = m_items.size();
    if (flags & MF_BYPOSITION) {
        if (pos < m_items.size()) at = pos;
    } else {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (!m_items[i].popup && m_items[i].id == pos) at = i;
    }
    // Separators lose their text and id. The mask keeps MF_BYPOSITION out of the stored flags, and
    // MF_POPUP too, since an inserted item has no submenu.
    Item item{flags & MF_SEPARATOR ? CString() : text, flags & MF_SEPARATOR ? 0u : id,
              flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR), nullptr};
    m_items.insert(m_items.begin() + std::ptrdiff_t(at), std::move(item));
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, const CString& text) {
    return InsertMenu(kNoItem, flags | MF_BYPOSITION, id, text);
}

// By position a popup goes together with its whole subtree. By command the search descends into
// popups and stops after the first item removed.
BOOL CMenu::DeleteMenu(UINT idOrPos, UINT flags) {
    if (flags & MF_BYPOSITION) {
        if (idOrPos >= m_items.size()) return FALSE;
        m_items.erase(m_items.begin() + idOrPos);
        return TRUE;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].popup) {
            if (m_items[i].popup->DeleteMenu(idOrPos, flags)) return TRUE;
        } else if (!(m_items[i].flags & MF_SEPARATOR) && m_items[i].id == idOrPos) {
            m_items.erase(m_items.begin() + std::ptrdiff_t(i));
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CMenu::ModifyMenu(UINT idOrPos, UINT flags, UINT newId, const CString& text) {
    Item* item = Locate(idOrPos, flags);
    if (!item) return FALSE;
    item->id = newId;
    item->text = text;
    // The old gray and check state is replaced, not merged, so a caller who wants to keep it must
    // pass it in. MF_POPUP survives because the submenu stays attached.
    item->flags = (item->flags & MF_POPUP) | (flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR));
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT idOrPos, UINT flags) {
    Item* item = Locate(idOrPos, flags);
    if (!item) return kNoItem;
    UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is 0, so enabling means clearing both bits and adding none: a grayed item becomes
    // 0 and the call answers MF_GRAYED.
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT CMenu::CheckMenuItem(UINT idOrPos, UINT flags) {
    Item* item = Locate(idOrPos, flags);
    if (!item) return kNoItem;
    UINT previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

// Works for a cascade too, whose own entry is grayed. SetCheck and SetText leave a cascade alone,
// because the id it was asked with belongs to its first item.
void CMenuCmdUI::Enable(BOOL on) {
    CCmdUI::Enable(on);
    if (m_pMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void CMenuCmdUI::SetCheck(int check) {
    CCmdUI::SetCheck(check);
    if (m_pMenu && !m_pSubMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CMenuCmdUI::SetText(const CString& text) {
    CCmdUI::SetText(text);
    if (!m_pMenu || m_pSubMenu) return;
    CString old;
    m_pMenu->GetMenuString(m_nIndex, old, MF_BYPOSITION);
    // The key name after the tab stays.
    CString keys;
    // With the old text "Undo\tCtrl+Z", a new text "Undo Move" becomes "Undo Move\tCtrl+Z". A new
    // text with a tab of its own is taken whole.
    if (auto tab = old.find('\t'); tab != CString::npos) keys = old.substr(tab);
    // Read back first because ModifyMenu overwrites the flags.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | (state & (MF_GRAYED | MF_CHECKED)), m_nID,
                        text.find('\t') == CString::npos ? text + keys : text);
}
