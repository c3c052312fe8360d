// Objects, runtime classes, and the message maps that bind command
// identifiers and window messages to handlers.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/graphics/Types.h"

class CObject;

// A class record for creation by class, as the document template uses it.
struct CRuntimeClass {
    const char* m_lpszClassName;
    std::unique_ptr<CObject> (*m_pfnCreateObject)();  // null: not creatable
    const CRuntimeClass* m_pBaseClass;
    std::unique_ptr<CObject> CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }
    static const CRuntimeClass* GetThisClass();
};

// The record of a dynamically creatable class T deriving from Base, e.g.
//   const CRuntimeClass* CZEBkitDoc::GetThisClass() { return DynamicClass<CZEBkitDoc, CDocument>("CZEBkitDoc"); }
template <class T, class Base>
const CRuntimeClass* DynamicClass(const char* name) {
    static const CRuntimeClass record{
        name, []() -> std::unique_ptr<CObject> { return std::make_unique<T>(); }, Base::GetThisClass()};
    return &record;
}
template <class T, class Base>
const CRuntimeClass* AbstractClass(const char* name) {
    static const CRuntimeClass record{name, nullptr, Base::GetThisClass()};
    return &record;
}

// Enabling of a command: the menu item, or the check made before a command
// from a menu or an accelerator runs.
class CMenu;
class CWnd;
class CCmdTarget;

class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE) { m_bEnabled = on != FALSE; m_bEnableChanged = true; }
    virtual void SetCheck(int check = 1) { m_nCheck = check; }
    virtual void SetText(const CString& text) { m_strText = text; m_bTextChanged = true; }
    UINT m_nID = 0;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    CString m_strText;
    bool m_bTextChanged = false;

    // Where the item lives: a menu item (m_pMenu, m_nIndex; m_nIndexMax is
    // the item count, adjusted by handlers that insert or remove items) or
    // a bar pane (m_pOther).
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CWnd* m_pOther = nullptr;

    // Asks target's enabling handler (along its route); without one, and
    // when disableIfNoHandler, enables the item iff the route has a handler.
    // Answers whether an enabling handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// Notification codes of OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int CN_COMMAND_PROBE = -2;  // is there a handler? (nothing is called)

class CCmdTarget;

struct MessageParams {
    UINT id = 0;         // command identifier or window message
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CCmdUI* ui = nullptr;
};

enum class MessageKind { Command, UpdateCommandUI, Window };

struct MessageEntry {
    MessageKind kind;
    UINT first;  // command identifier (or first of a range), or window message
    UINT last;
    std::function<LRESULT(CCmdTarget&, const MessageParams&)> invoke;
};

// A class's static table, chained to its base's table.
struct MessageMap {
    const MessageMap* base;
    std::vector<MessageEntry> entries;
    const MessageEntry* Find(MessageKind kind, UINT id) const;  // searches the chain
};

// Entry builders, e.g.
//   const MessageMap CZEBkitDoc::messageMap{&CDocument::messageMap,
//       {OnCommand(ID_FILE_IMPORT_BITMAP, &CZEBkitDoc::OnFileImportBitmap)}};
template <class T>
MessageEntry OnCommand(UINT id, void (T::*handler)()) {
    return {MessageKind::Command, id, id, [handler](CCmdTarget& t, const MessageParams&) -> LRESULT {
                (static_cast<T&>(t).*handler)();
                return 1;
            }};
}
template <class T>
MessageEntry OnCommandRange(UINT first, UINT last, BOOL (T::*handler)(UINT)) {
    return {MessageKind::Command, first, last, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                return (static_cast<T&>(t).*handler)(p.id);
            }};
}
template <class T>
MessageEntry OnUpdateCommand(UINT id, void (T::*handler)(CCmdUI*)) {
    return {MessageKind::UpdateCommandUI, id, id, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                (static_cast<T&>(t).*handler)(p.ui);
                return 1;
            }};
}
template <class T>
MessageEntry OnUpdateCommandRange(UINT first, UINT last, void (T::*handler)(CCmdUI*)) {
    return {MessageKind::UpdateCommandUI, first, last, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                (static_cast<T&>(t).*handler)(p.ui);
                return 1;
            }};
}

class CCmdTarget : public CObject {
public:
    static const MessageMap messageMap;
    virtual const MessageMap* GetMessageMap() const { return &messageMap; }
    // Looks the command up in this object's maps: CN_COMMAND runs the
    // handler, CN_UPDATE_COMMAND_UI runs the enabling handler, and
    // CN_COMMAND_PROBE only answers whether a handler exists. Routing
    // classes (view, document, frame) override it to pass the command on.
    virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui);
};
