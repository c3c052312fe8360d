// The program's resources as plain data: menus, accelerator tables, the
// string table, dialog templates and icons, addressed by number.
//
// A program fills one ResourceSet and hands it to the framework before the
// first window is made, e.g. in its application's constructor:
//
//   const ResourceSet& ZebResources();            // resources/ builds it
//   CZEBkitApp::CZEBkitApp() { AfxSetResources(&ZebResources()); }
//
// A menu is a list of popups, each a list of items:
//   MenuResource menu{{
//       Popup("&File", {Item("&New\tCtrl+N", ID_FILE_NEW), Separator(),
//                       Item("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED)}),
//   }};
// The text after a tab is shown right-aligned as the item's key name; "&"
// marks the mnemonic. Accelerators: {VK code or 'A'..'Z', FVIRTKEY | FCONTROL, command}.
// Strings: a command's string is its prompt: the text before the first "\n"
// shows in the status bar while its menu item is highlighted.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "platform/graphics/Types.h"

// Menu item flags (also used by CMenu).
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

struct MenuItemResource {
    CString text;
    UINT id = 0;      // 0 for separators and popups
    UINT flags = 0;   // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    std::vector<MenuItemResource> items;  // a popup's items
};

inline MenuItemResource Item(CString text, UINT id, UINT flags = 0) {
    return {std::move(text), id, flags, {}};
}
inline MenuItemResource Separator() { return {{}, 0, MF_SEPARATOR, {}}; }
inline MenuItemResource Popup(CString text, std::vector<MenuItemResource> items) {
    return {std::move(text), 0, MF_POPUP, std::move(items)};
}

struct MenuResource {
    std::vector<MenuItemResource> popups;  // the menu bar, left to right
};

// Accelerator flags.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct AcceleratorEntry {
    UINT key;        // virtual-key code: 'A'..'Z', '0'..'9', VK_BACK, VK_F6, ...
    BYTE modifiers;  // FVIRTKEY plus FCONTROL, FSHIFT, FALT
    UINT command;
};
using AcceleratorTable = std::vector<AcceleratorEntry>;

// Window and control styles used by dialog templates and windows.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;

enum class ControlClass { Static, Button, Edit };

struct DialogControl {
    ControlClass cls = ControlClass::Static;
    UINT id = 0;      // 0xFFFF or 0 for static controls without identifier
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    CString text;     // the caption; for an SS_ICON static, unused
    DWORD style = 0;  // SS_*, BS_*, WS_GROUP, WS_TABSTOP
    UINT iconId = 0;  // SS_ICON: the icon resource shown
};

// Positions and sizes in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical one an eighth of its height.
struct DialogTemplate {
    CString caption;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    CString fontName = "MS Sans Serif";
    int pointSize = 8;
    std::vector<DialogControl> controls;
};

// One picture of an icon: 16 colours, one palette index per pixel (rows
// top-down), and a mask with 1 for transparent pixels (empty: opaque).
struct IconImage {
    int width = 0, height = 0;
    std::vector<BYTE> pixels;
    std::vector<BYTE> mask;
    std::array<COLORREF, 16> colours = StandardColours();
    // Red, green, blue and alpha per pixel, top row first; transparent where
    // the mask is set. Empty when the pixels do not fill the picture.
    std::vector<BYTE> Rgba() const;
    static constexpr std::array<COLORREF, 16> StandardColours() {
        using gdi::RGB;
        return {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    }
};
struct IconResource {
    std::vector<IconImage> images;  // e.g. 32 x 32 and 16 x 16
};

struct ResourceSet {
    std::map<UINT, MenuResource> menus;
    std::map<UINT, AcceleratorTable> accelerators;
    std::map<UINT, CString> strings;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, IconResource> icons;
};

// The set the framework loads from; it must outlive every window.
void AfxSetResources(const ResourceSet* resources);
const ResourceSet* AfxGetResources();

// Look-ups; false or null when the set or the entry is missing.
bool AfxLoadString(UINT id, CString& out);
CString AfxLoadString(UINT id);  // empty when missing
const MenuResource* AfxFindMenu(UINT id);
const AcceleratorTable* AfxFindAccelerators(UINT id);
const DialogTemplate* AfxFindDialog(UINT id);
const IconResource* AfxFindIcon(UINT id);

// Field index of a text of fields joined by separator (a document string);
// false when there is no such field.
bool AfxExtractSubString(CString& out, const CString& full, int index, char separator = '\n');
