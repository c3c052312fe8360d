/*
 * Describes the editor's user interface as plain data: each function fills one kind of resource,
 * and Build() files the results in one set under the numbers of Resource.h. The command id is what
 * ties the parts together: a menu item, its accelerator and its status text are separate entries
 * that share an id. A new command therefore usually needs a line in several tables. A key shown
 * after the tab in a menu text has its own row in the accelerator table, so change the two
 * together.
 */
#include "resources/ZebResources.h"

#include "library/ZEBkitDoc.h"  // ID_FILE_IMPORT_BITMAP
#include "platform/framework/CommandIds.h"
#include "platform/framework/Prompt.h"  // IDOK
#include "platform/framework/Wnd.h"     // VK_ codes
#include "resources/Icons.h"
#include "resources/Resource.h"
#include "resources/VersionRecord.h"
#include "view/ViewCommands.h"

namespace {

// Static controls without an identifier.
constexpr UINT IDC_STATIC = 0xFFFF;

// Positions count as well as ids: the clipboard tests open the Edit menu as popup 1, counting File
// as 0, so a popup put in front of it shifts them. In the texts, & marks the letter that picks the
// item from the keyboard, and the tab sets off the shortcut.
MenuResource MainMenu() {
    return {{
        Popup("&File", {Item("&New\tCtrl+N", ID_FILE_NEW),
                        Item("&Open...\tCtrl+O", ID_FILE_OPEN),
                        Item("&Save\tCtrl+S", ID_FILE_SAVE),
                        Item("Save &As...", ID_FILE_SAVE_AS),
                        Separator(),
                        Item("&Import Bitmap...\tCtrl+I", ID_FILE_IMPORT_BITMAP),
                        Item("Import S&heet...", ID_FILE_IMPORT_SHEET),
                        Item("&Export Sheet...", ID_FILE_EXPORT_SHEET),
                        Item("Export E&ntries...", ID_FILE_EXPORT_ENTRIES),
                        Popup("Import &Dithering", {Item("&None", ID_FILE_DITHER_NONE),
                                                    Item("&Ordered", ID_FILE_DITHER_ORDERED),
                                                    Item("&Floyd–Steinberg", ID_FILE_DITHER_FLOYD_STEINBERG)}),
                        Separator(),
                        Item("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED),
                        Separator(),
                        Item("E&xit\tCtrl+Q", ID_APP_EXIT)}),
        Popup("&Edit", {Item("&Undo\tCtrl+Z", ID_EDIT_UNDO),
                        Item("&Redo\tCtrl+Y", ID_EDIT_REDO),
                        Separator(),
                        Item("Cu&t\tCtrl+X", ID_EDIT_CUT),
                        Item("&Copy\tCtrl+C", ID_EDIT_COPY),
                        Item("&Paste\tCtrl+V", ID_EDIT_PASTE),
                        Separator(),
                        Item("&Duplicate\tCtrl+D", ID_EDIT_DUPLICATE),
                        Item("Select &All\tCtrl+A", ID_EDIT_SELECT_ALL)}),
        Popup("&View", {Item("&Status Bar", ID_VIEW_STATUS_BAR),
                        Item("&Palette", ID_VIEW_PALETTE),
                        Separator(),
                        Item("Zoom &In\tCtrl++", ID_VIEW_ZOOM_IN),
                        Item("Zoom &Out\tCtrl+-", ID_VIEW_ZOOM_OUT),
                        Item("&Actual Size\tCtrl+0", ID_VIEW_ZOOM_ACTUAL)}),
        Popup("&Palette", {Item("&Load Palette...", ID_PALETTE_LOAD),
                           Item("&Save Palette As...", ID_PALETTE_SAVE_AS),
                           Separator(),
                           Item("Sort by &Hue", ID_PALETTE_SORT_HUE),
                           Item("Sort by &Lightness", ID_PALETTE_SORT_LIGHTNESS),
                           Item("Sort by &Use", ID_PALETTE_SORT_USE),
                           Separator(),
                           Item("&Compact Palette", ID_PALETTE_COMPACT)}),
        Popup("&Help", {Item("&About ZEBedit...", ID_APP_ABOUT)}),
    }};
}

// In stored order. No entry for Delete: that key reaches the view.
AcceleratorTable MainAccelerators() {
    // FVIRTKEY makes the first field of a row a virtual-key code, not a character. Without it
    // VK_F6, which is 0x75, would mean a typed 'u'. Letter keys have the codes of the capitals, so
    // write 'C': a small 'c' is 0x63, the code of the number pad's 3.
    constexpr BYTE plain = FVIRTKEY | FNOINVERT;
    constexpr BYTE ctrl = plain | FCONTROL;
    // Modifiers are part of the match, which is why Ctrl+Z and Ctrl+Shift+Z can stand for undo and
    // redo, and why Ctrl with VK_ADD is listed both with and without Shift. Several rows may name
    // one command: undo also answers to Alt+Backspace, redo to Ctrl+Y.
    return {
        {'C', ctrl, ID_EDIT_COPY},
        {'I', ctrl, ID_FILE_IMPORT_BITMAP},
        {'N', ctrl, ID_FILE_NEW},
        {'O', ctrl, ID_FILE_OPEN},
        {'S', ctrl, ID_FILE_SAVE},
        {'V', ctrl, ID_EDIT_PASTE},
        {VK_BACK, BYTE(plain | FALT), ID_EDIT_UNDO},
        {VK_F6, plain, ID_NEXT_PANE},
        {VK_F6, BYTE(plain | FSHIFT), ID_PREV_PANE},
        {'X', ctrl, ID_EDIT_CUT},
        {'Y', ctrl, ID_EDIT_REDO},
        {'Z', ctrl, ID_EDIT_UNDO},
        {'Z', BYTE(ctrl | FSHIFT), ID_EDIT_REDO},
        {'Q', ctrl, ID_APP_EXIT},
        // Ctrl++ wherever + is typed (with Shift on many keyboards), Ctrl+=, Ctrl+-, Ctrl+0.
        {VK_ADD, ctrl, ID_VIEW_ZOOM_IN},
        {VK_ADD, BYTE(ctrl | FSHIFT), ID_VIEW_ZOOM_IN},
        {VK_OEM_PLUS, ctrl, ID_VIEW_ZOOM_IN},
        {VK_OEM_MINUS, ctrl, ID_VIEW_ZOOM_OUT},
        {'0', ctrl, ID_VIEW_ZOOM_ACTUAL},
        {'A', ctrl, ID_EDIT_SELECT_ALL},
        {'D', ctrl, ID_EDIT_DUPLICATE},
    };
}

// A command's string has two parts split by a newline: the long description, then a short name.
// The document string has seven, found by position, so its empty second part must keep its
// newline. The space after "ZEBedit" belongs to the title too: the tests expect "dialogs.zeb -
// ZEBedit " in the window. Keep the ids in the list distinct, since a map built from a list keeps
// just one entry for a repeated key.
std::map<UINT, CString> Strings() {
    std::map<UINT, CString> s{
        // Window title, document name, new-file name, filter name, filter
        // extension, file-type identifier, file-type name.
        {IDR_MAINFRAME, "ZEBedit \n\nZEBkit\nZEBkit Files (*.zeb)\n.zeb\nZEBkit.Document\nZEBkit Document"},
        {AFX_IDS_APP_TITLE, "ZEBkit"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {ID_FILE_IMPORT_BITMAP, "Import a bitmap to the library"},
        {ID_FILE_DITHER_NONE, "Import colours the palette lacks as their nearest colours\nNo Dithering"},
        {ID_FILE_DITHER_ORDERED, "Import colours the palette lacks with an ordered pattern\nOrdered Dithering"},
        {ID_FILE_DITHER_FLOYD_STEINBERG, "Import colours the palette lacks by spreading each pixel's error\nFloyd–Steinberg Dithering"},
        {ID_FILE_IMPORT_SHEET, "Cut a PNG or bitmap sprite sheet into new entries by a grid\nImport Sheet"},
        {ID_FILE_EXPORT_SHEET, "Write every entry on one PNG sprite sheet with its frame list\nExport Sheet"},
        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
        {ID_EDIT_UNDO, "Undo the last action\nUndo"},
        {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
        {ID_VIEW_PALETTE, "Show or hide the library palette\nToggle Palette"},
        {ID_PALETTE_LOAD, "Give the library the colours of a palette file, keeping the indices or the look\nLoad Palette"},
        {ID_PALETTE_SAVE_AS, "Save the library's colours as a palette file for other programs\nSave Palette As"},
        {ID_PALETTE_SORT_HUE, "Sort the palette by hue, greys first; the pictures stay the same\nSort by Hue"},
        {ID_PALETTE_SORT_LIGHTNESS, "Sort the palette from dark to light; the pictures stay the same\nSort by Lightness"},
        {ID_PALETTE_SORT_USE, "Sort the palette by use, the most used colour first; the pictures stay the same\nSort by Use"},
        {ID_PALETTE_COMPACT,
         "Merge duplicate colours and put the used colours first; the pictures stay the same\nCompact Palette"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
        {ID_VIEW_ZOOM_IN, "Enlarge the strip by one step\nZoom In"},
        {ID_VIEW_ZOOM_OUT, "Reduce the strip by one step\nZoom Out"},
        {ID_VIEW_ZOOM_ACTUAL, "Show the strip at its actual size\nActual Size"},
        {ID_FILE_EXPORT_ENTRIES, "Write the selected entries, or all of them, as image files\nExport Entries"},
        {ID_EDIT_DUPLICATE, "Insert a copy of each selected entry after it\nDuplicate"},
        {ID_EDIT_SELECT_ALL, "Select every entry of the library\nSelect All"},
        {ID_INDICATOR_ZOOM, "Zoom 16\u00d7"},
    };
    // Gives the whole run of recent-file ids, both ends included, the same text. The menu names
    // just the first of them. This runs after the list above, so it would replace a text given
    // there for one of these ids.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id) s[id] = "Open this document";
    return s;
}

// Sizes and positions are in dialog units, which follow the font set below, so another font or
// point size rescales the whole box. Across, the OK button ends at 178 + 32 = 210, 7 short of the
// width of 217, and the texts end at 40 + 119 = 159, clear of the button.
DialogTemplate AboutBox() {
    DialogTemplate d;
    d.caption = "About ZEBedit";
    d.cx = 217;
    d.cy = 55;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.fontName = "MS Sans Serif";
    d.pointSize = 8;
    // The icon control holds no picture, just the number IDR_MAINFRAME in its last field, which
    // must match an icon stored by Build(). The three static controls can share IDC_STATIC because
    // nothing here needs to tell them apart, while the button needs IDOK to act as the dialog's
    // OK.
    d.controls = {
        {ControlClass::Static, IDC_STATIC, 11, 17, 20, 20, {}, SS_ICON, IDR_MAINFRAME},
        {ControlClass::Static, IDC_STATIC, 40, 10, 119, 8, "ZEBedit V 1.0", SS_LEFT | SS_NOPREFIX | WS_GROUP, 0},
        {ControlClass::Static, IDC_STATIC, 40, 25, 119, 8, ZebVersionRecord().legalCopyright, SS_LEFT | WS_GROUP, 0},
        {ControlClass::Button, UINT(IDOK), 178, 7, 32, 14, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0},
    };
    return d;
}

ResourceSet Build() {
    ResourceSet set;
    set.menus[IDR_MAINFRAME] = MainMenu();
    set.accelerators[IDR_MAINFRAME] = MainAccelerators();
    // Replaces the whole string map, so a string added to the set on its own has to come after
    // this line.
    set.strings = Strings();
    set.dialogs[IDD_ABOUTBOX] = AboutBox();
    set.icons[IDR_MAINFRAME] = MakeApplicationIcon();
    set.icons[IDR_ZEBKITTYPE] = MakeDocumentIcon();
    return set;
}

}  // namespace

const ResourceSet& ZebResources() {
    // A local static is built on the first call, even if several threads arrive together, and not
    // during program start, when objects of other source files might not be ready. The reference
    // stays valid until the program exits.
    static const ResourceSet set = Build();
    return set;
}
