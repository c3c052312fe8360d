// Several entries selected at once in the running editor: Ctrl+click,
// Shift+click, Ctrl+A and Escape through Qt, and Delete, the move by a press,
// Duplicate and their undo, each one step, to the very bytes of the file.
#include <QtTest/QTest>

#include "tests/support/editor_app.h"
#include "tests/support/library_test.h"

using namespace zebtest;

namespace {

class ViewSelection : public EditorTest {
public:
    CZEBkitView& View() { return editor.View(); }
    // Entry k of ABCDE (each 20 x 20 but A, B, C as ever) pressed in its middle.
    void Press(int k, Qt::KeyboardModifiers mods = {}) {
        const StripRect r = View().GetStripLayout().GetEntryRect(k);
        QTest::mouseClick(editor.Viewport(), Qt::LeftButton, mods, QPoint(int(r.left) + 2, int(r.top) + 2), 500);
        ProcessEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(editor.ViewWidget(), key, mods);
        ProcessEvents();
    }
    std::string Selected() {
        std::string s;
        for (int k : View().GetSelection()) s += char('A' + EntryTag(editor.Doc(), k) - 1);
        return s;
    }
    void Library() {
        editor.AddEntries({{32, 20}, {16, 40}, {64, 8}, {20, 20}, {12, 30}});
        View().ScrollToPosition(POINT{0, 0});
    }
};

// Each case starts from nothing selected in ABCDE; a press is an entry and
// its modifiers, or Escape (-1) or Ctrl+A (-2).
TEST_F(ViewSelection, ModifierClicksAndKeys) {
    constexpr auto ctrl = Qt::ControlModifier;
    constexpr auto shift = Qt::ShiftModifier;
    struct Step {
        int entry;
        Qt::KeyboardModifiers mods;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* selected;
        const char* order;
    };
    const Case cases[] = {
        {"plain press selects one", {{1, {}}}, "B", "ABCDE"},
        {"ctrl adds", {{1, {}}, {3, ctrl}}, "BD", "ABCDE"},
        {"ctrl from nothing", {{3, ctrl}, {0, ctrl}}, "AD", "ABCDE"},
        {"ctrl takes one out", {{1, {}}, {3, ctrl}, {1, ctrl}}, "D", "ABCDE"},
        {"shift makes a range from the last click", {{1, {}}, {3, shift}}, "BCD", "ABCDE"},
        {"shift backwards", {{3, {}}, {0, shift}}, "ABCD", "ABCDE"},
        {"shift again from the same start", {{2, {}}, {4, shift}, {0, shift}}, "ABC", "ABCDE"},
        {"shift with nothing clicked", {{2, shift}}, "C", "ABCDE"},
        {"select all", {{-2, {}}}, "ABCDE", "ABCDE"},
        {"escape selects none", {{1, {}}, {3, ctrl}, {-1, {}}}, "", "ABCDE"},
        {"a press on one of several selects none", {{1, {}}, {3, ctrl}, {3, {}}}, "", "ABCDE"},
        {"several move together to a later place", {{0, {}}, {1, ctrl}, {3, {}}}, "", "CDABE"},
        {"several move together to an earlier place", {{2, {}}, {4, ctrl}, {0, {}}}, "", "CEABD"},
        {"around the pressed one", {{0, {}}, {4, ctrl}, {2, {}}}, "", "BCAED"},
        {"the single move is as ever", {{0, {}}, {2, {}}}, "", "BCADE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Reset();
        Library();
        for (const Step& s : c.steps) {
            if (s.entry == -1) Key(Qt::Key_Escape);
            else if (s.entry == -2) Key(Qt::Key_A, ctrl);
            else Press(s.entry, s.mods);
        }
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Order(editor.Doc()), c.order);
    }
}

// Delete, a move of several and Duplicate each change the library in one
// undo step: one Ctrl+Z gives back the very bytes the file held, Ctrl+Y the
// changed library again.
TEST_F(ViewSelection, EditsOfSeveralUndoInOneStep) {
    struct Case {
        const char* name;
        std::function<void(ViewSelection&)> act;
        const char* order;
    };
    const Case cases[] = {
        {"delete two", [](ViewSelection& t) { t.Press(1), t.Press(3, Qt::ControlModifier), t.Key(Qt::Key_Delete); },
         "ACE"},
        {"move two", [](ViewSelection& t) { t.Press(0), t.Press(2, Qt::ControlModifier), t.Press(4); }, "BDEAC"},
        {"duplicate all", [](ViewSelection& t) { t.Key(Qt::Key_A, Qt::ControlModifier), t.Key(Qt::Key_D, Qt::ControlModifier); },
         "AABBCCDDEE"},
        {"duplicate two", [](ViewSelection& t) { t.Press(1), t.Press(4, Qt::ControlModifier), t.Key(Qt::Key_D, Qt::ControlModifier); },
         "ABBCDEE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Reset();
        Library();
        const Bytes before = SaveToBytes(editor.Doc());
        c.act(*this);
        EXPECT_EQ(Order(editor.Doc()), c.order);
        const Bytes changed = SaveToBytes(editor.Doc());
        EXPECT_TRUE(editor.Doc().IsModified());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Order(editor.Doc()), "ABCDE");
        EXPECT_TRUE(SaveToBytes(editor.Doc()) == before);
        EXPECT_FALSE(editor.Doc().IsModified());
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(SaveToBytes(editor.Doc()) == changed);
    }
}

// Every selected entry is drawn inverted; cut and copy take them all.
TEST_F(ViewSelection, EverySelectedEntryShowsInvertedAndTheClipboardTakesThemAll) {
    Library();
    Press(0);
    Press(2, Qt::ControlModifier);
    const QImage shown = editor.Viewport()->grab().toImage();
    auto at = [&](int x, int y) { return gdi::DWORD(shown.pixel(x, y) & 0xFFFFFF); };
    EXPECT_EQ(at(10, 10), Inverted(1));
    EXPECT_EQ(at(52, 10), Slot(2));
    EXPECT_EQ(at(78, 10), Inverted(3));
    QMenu* edit = editor.OpenPopup(1);
    EXPECT_TRUE(Editor::ActionFor(edit, ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(Editor::ActionFor(edit, ID_EDIT_COPY)->isEnabled());
    EXPECT_TRUE(Editor::ActionFor(edit, ID_EDIT_DUPLICATE)->isEnabled());
    emit edit->aboutToHide();
}

}  // namespace
