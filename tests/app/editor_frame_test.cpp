// The main window as the user meets it: menu, item states, accelerators,
// the status bar, the caption and the About box.
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QtTest/QTest>

#include "resources/Resource.h"
#include "resources/ZebResources.h"
#include "view/ViewCommands.h"
#include "tests/support/editor_app.h"

using namespace zebtest;

namespace {

// One expected line of a menu. With a null text the row is a separator and the resource test looks
// at nothing else in it. A row with text but id 0 is a submenu, which the prompt check skips. The
// greyed flag is compared with the stored resource, not with the live state of the item.
struct MenuRow {
    const char* text;  // nullptr: a separator
    UINT id;
    bool greyed;
};
// The title keeps its ampersand, because it is compared unchanged with both the resource text and
// the text of the menu bar's action.
struct PopupRows {
    const char* title;
    std::vector<MenuRow> items;
};

// The one table behind the resource test, the prompt test and the menu bar test, built on the
// first call and returned by reference. A popup's position here is also the number given to
// OpenPopup: 0 File, 1 Edit, 2 View, 3 Palette, 4 Help. A popup put in between shifts the numbers
// used further down.
const std::vector<PopupRows>& ExpectedMenu() {
    static const std::vector<PopupRows> menu = {
        {"&File",
         {{"&New\tCtrl+N", ID_FILE_NEW, false},
          {"&Open...\tCtrl+O", ID_FILE_OPEN, false},
          {"&Save\tCtrl+S", ID_FILE_SAVE, false},
          {"Save &As...", ID_FILE_SAVE_AS, false},
          {nullptr, 0, false},
          {"&Import Bitmap...\tCtrl+I", ID_FILE_IMPORT_BITMAP, false},
          {"Import S&heet...", ID_FILE_IMPORT_SHEET, false},
          {"&Export Sheet...", ID_FILE_EXPORT_SHEET, false},
          {"Export E&ntries...", ID_FILE_EXPORT_ENTRIES, false},
          {"Import &Dithering", 0, false},
          {nullptr, 0, false},
          {"Recent File", ID_FILE_MRU_FILE1, true},
          {nullptr, 0, false},
          {"E&xit\tCtrl+Q", ID_APP_EXIT, false}}},
        {"&Edit",
         {{"&Undo\tCtrl+Z", ID_EDIT_UNDO, false},
          {"&Redo\tCtrl+Y", ID_EDIT_REDO, false},
          {nullptr, 0, false},
          {"Cu&t\tCtrl+X", ID_EDIT_CUT, false},
          {"&Copy\tCtrl+C", ID_EDIT_COPY, false},
          {"&Paste\tCtrl+V", ID_EDIT_PASTE, false},
          {nullptr, 0, false},
          {"&Duplicate\tCtrl+D", ID_EDIT_DUPLICATE, false},
          {"Select &All\tCtrl+A", ID_EDIT_SELECT_ALL, false}}},
        {"&View",
         {{"&Status Bar", ID_VIEW_STATUS_BAR, false},
          {"&Palette", ID_VIEW_PALETTE, false},
          {nullptr, 0, false},
          {"Zoom &In\tCtrl++", ID_VIEW_ZOOM_IN, false},
          {"Zoom &Out\tCtrl+-", ID_VIEW_ZOOM_OUT, false},
          {"&Actual Size\tCtrl+0", ID_VIEW_ZOOM_ACTUAL, false}}},
        {"&Palette",
         {{"&Load Palette...", ID_PALETTE_LOAD, false},
          {"&Save Palette As...", ID_PALETTE_SAVE_AS, false},
          {nullptr, 0, false},
          {"Sort by &Hue", ID_PALETTE_SORT_HUE, false},
          {"Sort by &Lightness", ID_PALETTE_SORT_LIGHTNESS, false},
          {"Sort by &Use", ID_PALETTE_SORT_USE, false},
          {nullptr, 0, false},
          {"&Compact Palette", ID_PALETTE_COMPACT, false}}},
        {"&Help", {{"&About ZEBedit...", ID_APP_ABOUT, false}}},
    };
    return menu;
}

// Rows are matched by position, so a moved item fails as surely as a missing one. The comparison
// goes one level deep: of the Import Dithering submenu only its own text, id and grey flag are
// compared.
TEST(EditorResources, MenuHasEveryItemInOrder) {
    // Looked up with count first, so that a missing menu ends in a failed assertion and not in the
    // exception at() would throw.
    const MenuResource* menu = ZebResources().menus.count(IDR_MAINFRAME) ? &ZebResources().menus.at(IDR_MAINFRAME)
                                                                          : nullptr;
    ASSERT_NE(menu, nullptr);
    const auto& expected = ExpectedMenu();
    // Fatal, like the item count below, because the loops index both lists with the same number
    // and would run past the shorter one.
    ASSERT_EQ(menu->popups.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        const MenuItemResource& popup = menu->popups[p];
        SCOPED_TRACE(expected[p].title);
        EXPECT_EQ(popup.text, expected[p].title);
        EXPECT_TRUE(popup.flags & MF_POPUP);
        ASSERT_EQ(popup.items.size(), expected[p].items.size());
        for (std::size_t i = 0; i < popup.items.size(); ++i) {
            const MenuRow& row = expected[p].items[i];
            const MenuItemResource& item = popup.items[i];
            SCOPED_TRACE(i);
            // A separator row has a null text, which must not reach the text comparison below.
            if (!row.text) {
                EXPECT_TRUE(item.flags & MF_SEPARATOR);
                continue;
            }
            EXPECT_EQ(item.text, row.text);
            EXPECT_EQ(item.id, row.id);
            EXPECT_EQ(bool(item.flags & MF_GRAYED), row.greyed);
        }
    }
}

// The table is compared entry by entry in its stored order. A key may occur more than once with
// other modifiers: Z with Ctrl is undo, Z with Ctrl and Shift is redo.
TEST(EditorResources, AcceleratorsInStoredOrder) {
    struct Row {
        UINT key;
        BYTE modifiers;
        UINT command;
        const char* name;
    };
    // The modifiers column holds just the Shift, Ctrl and Alt bits. FVIRTKEY and FNOINVERT, which
    // every entry must carry, are added in the comparison. The name is the text AcceleratorKeyName
    // must give, which tells Ctrl++ (VK_ADD) from Ctrl+= (VK_OEM_PLUS).
    const Row expected[] = {
        {'C', FCONTROL, ID_EDIT_COPY, "Ctrl+C"},       {'I', FCONTROL, ID_FILE_IMPORT_BITMAP, "Ctrl+I"},
        {'N', FCONTROL, ID_FILE_NEW, "Ctrl+N"},        {'O', FCONTROL, ID_FILE_OPEN, "Ctrl+O"},
        {'S', FCONTROL, ID_FILE_SAVE, "Ctrl+S"},       {'V', FCONTROL, ID_EDIT_PASTE, "Ctrl+V"},
        {VK_BACK, FALT, ID_EDIT_UNDO, "Alt+Backspace"}, {VK_F6, 0, ID_NEXT_PANE, "F6"},
        {VK_F6, FSHIFT, ID_PREV_PANE, "Shift+F6"},     {'X', FCONTROL, ID_EDIT_CUT, "Ctrl+X"},
        {'Y', FCONTROL, ID_EDIT_REDO, "Ctrl+Y"},       {'Z', FCONTROL, ID_EDIT_UNDO, "Ctrl+Z"},
        {'Z', FCONTROL | FSHIFT, ID_EDIT_REDO, "Ctrl+Shift+Z"}, {'Q', FCONTROL, ID_APP_EXIT, "Ctrl+Q"},
        {VK_ADD, FCONTROL, ID_VIEW_ZOOM_IN, "Ctrl++"},
        {VK_ADD, FCONTROL | FSHIFT, ID_VIEW_ZOOM_IN, "Ctrl+Shift++"},
        {VK_OEM_PLUS, FCONTROL, ID_VIEW_ZOOM_IN, "Ctrl+="},
        {VK_OEM_MINUS, FCONTROL, ID_VIEW_ZOOM_OUT, "Ctrl+-"},
        {'0', FCONTROL, ID_VIEW_ZOOM_ACTUAL, "Ctrl+0"},
        {'A', FCONTROL, ID_EDIT_SELECT_ALL, "Ctrl+A"},
        {'D', FCONTROL, ID_EDIT_DUPLICATE, "Ctrl+D"},
    };
    const AcceleratorTable& table = ZebResources().accelerators.at(IDR_MAINFRAME);
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(table[i].key, expected[i].key);
        // The whole byte must match, so a stray bit fails too. For Ctrl+Shift+Z it is 1 | 2 | 8 |
        // 4 = 15. The cast brings the int that the | operators yield back to the type of the
        // field.
        EXPECT_EQ(table[i].modifiers, BYTE(FVIRTKEY | FNOINVERT | expected[i].modifiers));
        EXPECT_EQ(table[i].command, expected[i].command);
        EXPECT_EQ(AcceleratorKeyName(table[i]), expected[i].name);
    }
}

TEST(EditorResources, StringsDialogAndIcons) {
    const auto& strings = ZebResources().strings;
    // One string with its fields parted by newlines. The blank after "ZEBedit" belongs to the
    // value, and the caption tests expect the same trailing blank.
    EXPECT_EQ(strings.at(IDR_MAINFRAME),
              "ZEBedit \n\nZEBkit\nZEBkit Files (*.zeb)\n.zeb\nZEBkit.Document\nZEBkit Document");
    EXPECT_EQ(strings.at(AFX_IDS_APP_TITLE), "ZEBkit");
    EXPECT_EQ(strings.at(AFX_IDS_IDLEMESSAGE), "Ready");
    EXPECT_EQ(strings.at(ID_INDICATOR_CAPS), "CAP");
    EXPECT_EQ(strings.at(ID_INDICATOR_NUM), "NUM");
    EXPECT_EQ(strings.at(ID_INDICATOR_SCRL), "SCRL");
    // Both ends are included, so all sixteen recent-file ids need the same prompt, though the menu
    // resource lists just the first.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id) EXPECT_EQ(strings.at(id), "Open this document");
    // Every menu command has its prompt (a submenu is no command).
    for (const PopupRows& popup : ExpectedMenu())
        for (const MenuRow& row : popup.items)
            if (row.text && row.id) {
                // Uses count and not at(), so that one missing prompt is reported by its item's
                // text and the loop goes on to the rest.
                EXPECT_TRUE(strings.count(row.id)) << row.text;
            }

    // These are the numbers stored in the template. The box as it appears on screen is exercised
    // in AboutBoxCloses.
    const DialogTemplate& about = ZebResources().dialogs.at(IDD_ABOUTBOX);
    EXPECT_EQ(about.caption, "About ZEBedit");
    EXPECT_EQ(about.cx, 217);
    EXPECT_EQ(about.cy, 55);
    EXPECT_EQ(about.fontName, "MS Sans Serif");
    EXPECT_EQ(about.pointSize, 8);
    // Fatal, because the controls are picked by index 0 to 3 from here on; their order in the
    // template counts.
    ASSERT_EQ(about.controls.size(), 4u);
    const DialogControl& icon = about.controls[0];
    // SS_ICON is the value 3 in the type field of a static control, not a single bit. Testing for
    // non-zero would also accept SS_CENTER (1) and SS_RIGHT (2), hence the comparison with the
    // full value.
    EXPECT_EQ(icon.style & SS_ICON, SS_ICON);
    EXPECT_EQ(icon.iconId, IDR_MAINFRAME);
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas would otherwise split the macro's arguments.
    EXPECT_EQ((std::array{icon.x, icon.y, icon.cx, icon.cy}), (std::array{11, 17, 20, 20}));
    const DialogControl& name = about.controls[1];
    EXPECT_EQ(name.text, "ZEBedit V 1.0");
    // Compared as a whole, so an additional style bit fails here, whereas the notice below is only
    // asked for WS_GROUP.
    EXPECT_EQ(name.style, SS_LEFT | SS_NOPREFIX | WS_GROUP);
    EXPECT_EQ((std::array{name.x, name.y, name.cx, name.cy}), (std::array{40, 10, 119, 8}));
    const DialogControl& notice = about.controls[2];
    EXPECT_EQ((std::array{notice.x, notice.y, notice.cx, notice.cy}), (std::array{40, 25, 119, 8}));
    EXPECT_TRUE(notice.style & WS_GROUP);
    const DialogControl& ok = about.controls[3];
    EXPECT_EQ(ok.id, UINT(IDOK));
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(ok.style, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    EXPECT_EQ((std::array{ok.x, ok.y, ok.cx, ok.cy}), (std::array{178, 7, 32, 14}));

    for (UINT id : {IDR_MAINFRAME, IDR_ZEBKITTYPE}) {
        SCOPED_TRACE(id);
        const IconResource& resource = ZebResources().icons.at(id);
        // Two sizes per icon are meant, but their order is left open: the loop accepts 32 or 16
        // for either image.
        ASSERT_EQ(resource.images.size(), 2u);
        for (const IconImage& image : resource.images) {
            ASSERT_EQ(image.width, image.height);
            EXPECT_TRUE(image.width == 32 || image.width == 16);
            // One byte per pixel, so 32 x 32 needs 1024 entries and 16 x 16 needs 256. The mask
            // must have as many.
            ASSERT_EQ(image.pixels.size(), std::size_t(image.width * image.height));
            ASSERT_EQ(image.mask.size(), image.pixels.size());
            // Pixel values run from 0 to 15. Fatal, so that a bad image gives one failure and not
            // one for each pixel.
            for (BYTE p : image.pixels) ASSERT_LT(p, 16);
            // Something is drawn, and not everything.
            const auto opaque = std::count(image.mask.begin(), image.mask.end(), 0);
            // A mask value of 0 counts as drawn. For a 16 x 16 image the count must lie between 1
            // and 255.
            EXPECT_GT(opaque, 0);
            EXPECT_LT(std::size_t(opaque), image.mask.size());
        }
    }
    // Guards against both ids leading to the same picture; comparing the first image of each is
    // enough for that.
    EXPECT_NE(ZebResources().icons.at(IDR_MAINFRAME).images[0].pixels,
              ZebResources().icons.at(IDR_ZEBKITTYPE).images[0].pixels);
}

using EditorFrame = EditorTest;

// The window's menu bar shows the resource's popups and items.
TEST_F(EditorFrame, MenuBarShowsTheMenu) {
    const auto& expected = ExpectedMenu();
    const QList<QAction*> bar = editor.Window()->menuBar()->actions();
    ASSERT_EQ(std::size_t(bar.size()), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        SCOPED_TRACE(expected[p].title);
        EXPECT_EQ(bar[int(p)]->text().toStdString(), expected[p].title);
        // The popup is opened through the helper before its actions are read, as everywhere in
        // these tests where item states matter.
        QMenu* menu = editor.OpenPopup(int(p));
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(std::size_t(items.size()), expected[p].items.size());
        for (std::size_t i = 0; i < expected[p].items.size(); ++i) {
            const MenuRow& row = expected[p].items[i];
            EXPECT_EQ(items[int(i)]->isSeparator(), row.text == nullptr);
            if (row.text) {
                EXPECT_EQ(items[int(i)]->text().toStdString(), row.text);
            }
            // With an empty recent-file list "Recent File" stays grey.
            if (row.id == ID_FILE_MRU_FILE1) {
                // The one live state looked at here; the states that depend on the selection are
                // left to EditItemsFollowTheSelection.
                EXPECT_FALSE(items[int(i)]->isEnabled());
            }
        }
        // Closes what OpenPopup began. The signal is sent by hand after each use of a popup; the
        // message line test relies on it to get "Ready" back.
        emit menu->aboutToHide();
    }
}

// Reads the Edit items twice, before and after a click on an entry, to show that Cut and Copy
// depend on the selection and Undo does not.
TEST_F(EditorFrame, EditItemsFollowTheSelection) {
    editor.AddEntries(ABC());
    QMenu* edit = editor.OpenPopup(1);
    // Adding entries through the helper leaves nothing to undo, so Undo is grey although the
    // library has three entries.
    EXPECT_FALSE(Editor::ActionFor(edit, ID_EDIT_UNDO)->isEnabled());
    EXPECT_FALSE(Editor::ActionFor(edit, ID_EDIT_CUT)->isEnabled());
    EXPECT_FALSE(Editor::ActionFor(edit, ID_EDIT_COPY)->isEnabled());
    emit edit->aboutToHide();

    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(52, 10));
    // Fatal, since without this selection the states checked below would say nothing about the
    // click.
    ASSERT_EQ(editor.View().m_nSelected, 1);
    // Opened anew, so that the states read are those after the click and not those of the first
    // opening.
    edit = editor.OpenPopup(1);
    EXPECT_FALSE(Editor::ActionFor(edit, ID_EDIT_UNDO)->isEnabled());
    EXPECT_TRUE(Editor::ActionFor(edit, ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(Editor::ActionFor(edit, ID_EDIT_COPY)->isEnabled());
    emit edit->aboutToHide();

    // The other popups' items all have a handler somewhere on the route.
    QMenu* file = editor.OpenPopup(0);
    for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_IMPORT_BITMAP, ID_APP_EXIT})
        EXPECT_TRUE(Editor::ActionFor(file, id)->isEnabled()) << id;
    emit file->aboutToHide();
}

// Accelerators go through the route to their handlers: Ctrl+N to the
// application's New, which asks about the changed library (Cancel keeps it);
// Ctrl+S and Ctrl+I past the view to the document, which asks for a file
// name (cancelled) for the untitled library and for the bitmap to import.
TEST_F(EditorFrame, AcceleratorRunsItsCommand) {
    editor.AddEntries(ABC());
    // AddEntries alone leaves the library unmodified. Without this flag New would have no changes
    // to ask about.
    editor.Doc().SetModifiedFlag(TRUE);
    editor.ViewWidget()->setFocus();

    // The answer has to be in place before the key is sent, because the question comes up while
    // the command runs.
    prompts.AnswerBox(IDCANCEL);
    QTest::keyClick(editor.ViewWidget(), Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();  // accelerators run from the event loop
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Save changes to Untitled?");
    // Cancel must stop New altogether: the three entries and the modified flag are both still
    // there.
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
    EXPECT_TRUE(editor.Doc().IsModified());

    // One cancelled answer is laid down for each file request, the first for Ctrl+S and the second
    // for Ctrl+I.
    prompts.CancelFile();
    QTest::keyClick(editor.ViewWidget(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    prompts.CancelFile();
    QTest::keyClick(editor.ViewWidget(), Qt::Key_I, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(prompts.requests.size(), 2u);
    EXPECT_FALSE(prompts.requests[0].open);  // Save As for the untitled library
    EXPECT_TRUE(prompts.requests[1].open);   // the bitmap to import
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
    // An answer left over would mean that one of the commands never asked for its file.
    EXPECT_TRUE(prompts.fileAnswers.empty());
}

// A disabled command's accelerator is dropped: nothing is cut, copied, undone
// or switched while nothing is selected.
TEST_F(EditorFrame, AcceleratorOfADisabledCommandIsDropped) {
    editor.AddEntries(ABC());
    editor.ViewWidget()->setFocus();
    EXPECT_FALSE(editor.Frame().IsCommandEnabled(ID_EDIT_CUT));
    EXPECT_FALSE(editor.Frame().IsCommandEnabled(ID_EDIT_COPY));
    // Nothing to undo or redo yet, and no split window to switch in.
    EXPECT_FALSE(editor.Frame().IsCommandEnabled(ID_EDIT_UNDO));
    EXPECT_FALSE(editor.Frame().IsCommandEnabled(ID_EDIT_REDO));
    EXPECT_FALSE(editor.Frame().IsCommandEnabled(ID_NEXT_PANE));
    EXPECT_FALSE(editor.Frame().IsCommandEnabled(ID_PREV_PANE));
    // The counter-check: an enabled command shows that IsCommandEnabled does not simply say no to
    // everything.
    EXPECT_TRUE(editor.Frame().IsCommandEnabled(ID_FILE_NEW));
    // A known text on the clipboard makes an unwanted cut or copy show up in the check at the end.
    QApplication::clipboard()->setText("left alone");
    // All the accelerators of the six commands found disabled above: Ctrl+X cut, Ctrl+C copy,
    // Ctrl+Z and Alt+Backspace undo, Ctrl+Y and Ctrl+Shift+Z redo, F6 and Shift+F6 the panes.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::AltModifier}, {Qt::Key_Y, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_F6, Qt::NoModifier},
        {Qt::Key_F6, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) QTest::keyClick(editor.ViewWidget(), key, modifiers);
    // Gives any command that was wrongly posted the chance to run. Without it the checks below
    // would pass before anything could happen.
    ProcessEvents();
    EXPECT_EQ(Order(editor.Doc()), "ABC");
    EXPECT_FALSE(editor.Doc().IsModified());
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "left alone");
    EXPECT_TRUE(prompts.asked.empty());
}

// Walks from the idle text to the prompts and back, for the File and the Palette popup, so a
// prompt that outlives its menu is caught.
TEST_F(EditorFrame, MessageLineShowsThePromptOfTheHighlightedItem) {
    EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");
    QMenu* file = editor.OpenPopup(0);
    struct Row {
        UINT id;
        const char* prompt;
    };
    // The last row is the recent-file item, which is grey while the list is empty; its prompt is
    // expected all the same.
    const Row rows[] = {{ID_FILE_IMPORT_BITMAP, "Import a bitmap to the library"},
                        {ID_FILE_NEW, "Create a new document"},
                        {ID_APP_EXIT, "Quit the application; prompts to save documents"},
                        {ID_FILE_MRU_FILE1, "Open this document"}};
    for (const Row& row : rows) {
        QAction* action = Editor::ActionFor(file, row.id);
        ASSERT_NE(action, nullptr) << row.id;
        // Raises the highlight signal directly, without a mouse position or a popup on the screen.
        action->hover();
        EXPECT_EQ(editor.PaneZero().toStdString(), row.prompt);
        // The text the user sees and the text the status bar object reports for pane 0 must agree.
        EXPECT_EQ(editor.Frame().m_wndStatusBar.GetPaneText(0), row.prompt);
    }
    emit file->aboutToHide();
    EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");

    QMenu* palette = editor.OpenPopup(3);
    const Row paletteRows[] = {
        {ID_PALETTE_LOAD, "Give the library the colours of a palette file, keeping the indices or the look"},
        {ID_PALETTE_SAVE_AS, "Save the library's colours as a palette file for other programs"},
        {ID_PALETTE_SORT_HUE, "Sort the palette by hue, greys first; the pictures stay the same"},
        {ID_PALETTE_SORT_LIGHTNESS, "Sort the palette from dark to light; the pictures stay the same"},
        {ID_PALETTE_SORT_USE, "Sort the palette by use, the most used colour first; the pictures stay the same"},
        {ID_PALETTE_COMPACT, "Merge duplicate colours and put the used colours first; the pictures stay the same"}};
    for (const Row& row : paletteRows) {
        QAction* action = Editor::ActionFor(palette, row.id);
        ASSERT_NE(action, nullptr) << row.id;
        action->hover();
        EXPECT_EQ(editor.PaneZero().toStdString(), row.prompt);
    }
    emit palette->aboutToHide();
    EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");
}

TEST_F(EditorFrame, StatusBarToggles) {
    QStatusBar* bar = editor.Window()->statusBar();
    // A fixed window size makes the view's height depend on the status bar alone. The events are
    // processed before measuring so that the layout has settled.
    editor.Window()->resize(640, 480);
    ProcessEvents();
    ASSERT_TRUE(bar->isVisible());
    const int shown = editor.ViewWidget()->height();
    // The value is the state expected after the toggle: the bar starts out visible, the first pass
    // hides it and the second brings it back to exactly the first height.
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible);
        QMenu* view = editor.OpenPopup(2);
        Editor::ActionFor(view, ID_VIEW_STATUS_BAR)->trigger();
        emit view->aboutToHide();
        ProcessEvents();
        EXPECT_EQ(bar->isVisible(), visible);
        EXPECT_EQ(bool(editor.Frame().m_wndStatusBar.IsWindowVisible()), visible);
        if (visible)
            EXPECT_EQ(editor.ViewWidget()->height(), shown);
        else
            EXPECT_GT(editor.ViewWidget()->height(), shown);  // the view takes the bar's height
        // The popup is opened again to read the check mark after the change. The item has to stay
        // enabled while the bar is hidden, or the bar could not be brought back from the menu.
        view = editor.OpenPopup(2);
        QAction* item = Editor::ActionFor(view, ID_VIEW_STATUS_BAR);
        EXPECT_EQ(item->isChecked(), visible);
        EXPECT_TRUE(item->isEnabled());
        emit view->aboutToHide();
    }
}

// Pins the order of the panes, since the other tests address them by number: 0 for the message, 1
// to 3 for the lock keys.
TEST_F(EditorFrame, StatusBarHasTheFourPanesAndTheZoom) {
    const CStatusBar& bar = editor.Frame().m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 5);
    EXPECT_EQ(bar.GetItemID(0), ID_SEPARATOR);
    EXPECT_EQ(bar.GetItemID(1), ID_INDICATOR_CAPS);
    EXPECT_EQ(bar.GetItemID(2), ID_INDICATOR_NUM);
    EXPECT_EQ(bar.GetItemID(3), ID_INDICATOR_SCRL);
    EXPECT_EQ(bar.GetItemID(4), ID_INDICATOR_ZOOM);
    EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
}

TEST_F(EditorFrame, CaptionOfANewAndOfAnOpenedLibrary) {
    EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "Untitled - ZEBedit ");
    editor.AddEntries(ABC());
    const CString path = (editor.Folder() / "caption.zeb").string();
    prompts.AnswerFile(path);
    editor.Frame().OnMenuCommand(ID_FILE_SAVE_AS);
    // Fatal, because the rest of the test opens this very file.
    ASSERT_TRUE(std::filesystem::exists(path));
    // Back to an untitled library first, so that the name seen after opening comes from the
    // opening and not from the Save As before it.
    editor.Reset();
    EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "Untitled - ZEBedit ");
    ASSERT_NE(theApp.OpenDocumentFile(path), nullptr);
    ProcessEvents();
    EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "caption.zeb - ZEBedit ");
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
}

// The caption marks unsaved changes after the name, and drops the mark
// after a save and after an undo back to the saved state; keys and mouse
// make the changes, as the user would.
TEST_F(EditorFrame, CaptionMarksUnsavedChanges) {
    const CString path = (editor.Folder() / "abc.zeb").string();
    editor.AddEntries(ABC());
    EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "Untitled - ZEBedit ");
    // Adding the entries did not mark the caption, so the flag is set by hand to see the star
    // appear and then go with the save.
    editor.Doc().SetModifiedFlag(TRUE);
    EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "Untitled* - ZEBedit ");
    prompts.AnswerFile(path);
    editor.Frame().OnMenuCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "abc.zeb - ZEBedit ");

    // Handles the posted commands before reading the caption, so each check below sees the effect
    // of the key sent just before it.
    auto title = [&] {
        QCoreApplication::sendPostedEvents();  // accelerators run from the event loop
        return editor.Window()->windowTitle().toStdString();
    };
    // The click selects the first entry, A: after Delete, undo and redo the order is "BC".
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(editor.ViewWidget(), Qt::Key_Delete);
    EXPECT_EQ(title(), "abc.zeb* - ZEBedit ");
    QTest::keyClick(editor.ViewWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title(), "abc.zeb - ZEBedit ");
    QTest::keyClick(editor.ViewWidget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(title(), "abc.zeb* - ZEBedit ");
    // The library has a file by now, so this save needs no name and no file answer is prepared. It
    // is made after the redo, which makes the library without A the saved state.
    QTest::keyClick(editor.ViewWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(title(), "abc.zeb - ZEBedit ");
    EXPECT_EQ(Order(editor.Doc()), "BC");
    EXPECT_TRUE(prompts.asked.empty());
}

// Panes 1 to 3 show their text while the lock is on, blank while it is off,
// as of the next idle moment.
TEST_F(EditorFrame, LockIndicatorsFollowTheKeys) {
    bool caps = true, num = false, scroll = false;
    // The probe stands in for the real keyboard and captures the three variables by reference, so
    // assigning to them later is like pressing the keys.
    EnsureQtBackend().SetLockKeyProbe([&](UINT vk) {
        return vk == VK_CAPITAL ? caps : vk == VK_NUMLOCK ? num : vk == VK_SCROLL ? scroll : false;
    });
    const CStatusBar& bar = editor.Frame().m_wndStatusBar;
    editor.Frame().OnIdle();
    EXPECT_EQ(bar.GetPaneText(1), "CAP");
    EXPECT_EQ(bar.GetPaneText(2), "");
    EXPECT_EQ(bar.GetPaneText(3), "");
    caps = false, num = true, scroll = true;
    EXPECT_EQ(bar.GetPaneText(1), "CAP");  // not before the program is idle
    editor.Frame().OnIdle();
    EXPECT_EQ(bar.GetPaneText(1), "");
    EXPECT_EQ(bar.GetPaneText(2), "NUM");
    EXPECT_EQ(bar.GetPaneText(3), "SCRL");
    // The probe refers to local variables of this test and must be gone before they are. The
    // checks above are all non-fatal, so a failed one does not skip this line.
    EnsureQtBackend().SetLockKeyProbe(nullptr);
    editor.Frame().OnIdle();
}

// OK, Escape and the close box all close the About box.
TEST_F(EditorFrame, AboutBoxCloses) {
    // Each entry is handed the open box and closes it in its own way; the loop then makes the same
    // checks for all three.
    const std::pair<const char*, std::function<void(QWidget*)>> closers[] = {
        {"OK",
         [](QWidget* box) {
             for (QPushButton* b : box->findChildren<QPushButton*>())
                 if (b->text() == "OK") b->click();
         }},
        {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"close box", [](QWidget* box) { box->close(); }},
    };
    for (const auto& [name, close] : closers) {
        SCOPED_TRACE(name);
        // Filled while the box is open and checked after it has closed. If the box never came up,
        // both stay empty and the checks fail.
        QString title;
        QStringList texts;
        // Must be set up before the command is triggered, because the call that runs the command
        // does not return until something closes the box. The capture close = close makes a copy,
        // as C++17 does not let a lambda capture a structured binding by name.
        WhenModal<QDialog>([&, close = close](QDialog* box) {
            title = box->windowTitle();
            for (QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
            close(box);
        });
        QMenu* help = editor.OpenPopup(4);
        Editor::ActionFor(help, ID_APP_ABOUT)->trigger();  // the command runs from the event loop
        QCoreApplication::sendPostedEvents();               // returns when the box has closed
        emit help->aboutToHide();
        EXPECT_EQ(title.toStdString(), "About ZEBedit");
        EXPECT_TRUE(texts.contains("ZEBedit V 1.0"));
        EXPECT_TRUE(texts.contains("Copyright (C) 2026 ZEBkit developers"));
        // No modal window may be left behind, or the next pass would start with the old box still
        // open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
