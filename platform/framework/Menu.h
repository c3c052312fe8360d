// A menu as the frame keeps it: a tree of items built from a MenuResource.
// The backend shows it and reads it again whenever a popup opens, after
// the frame has updated the popup's items (enabling, check marks, text, and
// items inserted or removed, as the recent-file list does).
#pragma once

#include <memory>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/Resources.h"

class CMenu {
public:
    struct Item {
        CString text;   // with "&" mnemonics and "\t" key name
        UINT id = 0;
        UINT flags = 0;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
        std::unique_ptr<CMenu> popup;
    };

    CMenu() = default;
    explicit CMenu(const MenuResource& resource);
    explicit CMenu(const std::vector<MenuItemResource>& items);
    BOOL LoadMenu(UINT id);  // from the resource set; FALSE when missing

    UINT GetMenuItemCount() const { return UINT(m_items.size()); }
    // The command of the item at pos: 0 for a separator, 0xFFFFFFFF for a popup or no item.
    UINT GetMenuItemID(int pos) const;
    CMenu* GetSubMenu(int pos) const;
    // The item's text; answers its length, 0 when there is no such item.
    int GetMenuString(UINT idOrPos, CString& text, UINT flags) const;
    UINT GetMenuState(UINT idOrPos, UINT flags) const;  // 0xFFFFFFFF when there is no such item

    // pos 0xFFFFFFFF (or past the end) appends.
    BOOL InsertMenu(UINT pos, UINT flags, UINT id, const CString& text);
    BOOL AppendMenu(UINT flags, UINT id = 0, const CString& text = {});
    BOOL DeleteMenu(UINT idOrPos, UINT flags);
    BOOL RemoveMenu(UINT idOrPos, UINT flags) { return DeleteMenu(idOrPos, flags); }
    BOOL ModifyMenu(UINT idOrPos, UINT flags, UINT newId, const CString& text);
    // Answer the previous state (MF_GRAYED / MF_CHECKED) or 0xFFFFFFFF.
    UINT EnableMenuItem(UINT idOrPos, UINT flags);
    UINT CheckMenuItem(UINT idOrPos, UINT flags);

    const std::vector<Item>& Items() const { return m_items; }
    // Searches this menu and its popups for the item with the command id.
    Item* FindItem(UINT id);

private:
    Item* Locate(UINT idOrPos, UINT flags);
    const Item* Locate(UINT idOrPos, UINT flags) const;
    std::vector<Item> m_items;
};

// The CCmdUI of a menu item: it changes the item in its menu.
class CMenuCmdUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;
    void SetText(const CString& text) override;
};
