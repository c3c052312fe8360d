// The undo and redo history of the library's entry list. Each step is one
// change a command made: an entry inserted, removed or moved. While its entry
// is out of the list a step holds the entry's bitmap itself, so undoing a
// deletion brings back the very pixels; clearing the history frees them.
// The steps have no count limit: only memory bounds them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/framework/Array.h"
#include "platform/graphics/GdiObjects.h"

class EditHistory {
public:
    using EntryList = CArray<gdi::CBitmap*, gdi::CBitmap*>;

    // What a command did, told after the list has changed. A new step drops
    // the steps that were undone. When the step cannot be kept (no memory)
    // the history is cleared: the change stands, it only cannot be undone.
    void Inserted(int index);
    void Removed(int index, std::unique_ptr<gdi::CBitmap> entry);
    void Moved(int from, int to);

    // A change that takes itself back and makes itself again as a whole (a
    // palette operation rewrites every entry at once).
    class WholeChange {
    public:
        virtual ~WholeChange() = default;
        // Forward makes the change again, else takes it back; false, with
        // nothing changed, when the change no longer fits the list.
        virtual bool Apply(EntryList& list, bool forward) = 0;
    };
    void Changed(std::unique_ptr<WholeChange> change);
    // The steps told between these two become one step, undone and redone
    // as a whole: a command that changes several entries at once.
    void BeginGroup() { m_grouped = 0; }
    void EndGroup();

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_steps.size(); }
    // Takes back the last done step, or makes the first undone one again, on
    // the list the steps were recorded on. A step that no longer fits the list
    // clears the history and changes nothing. Growing the list may raise the
    // out-of-memory error; the list and the history then stay as they were.
    void Undo(EntryList& list);
    void Redo(EntryList& list);

    // Forgets every step and destroys the bitmaps they hold.
    void Clear();
    std::size_t StepCount() const { return m_steps.size(); }

    // The saved state: the list as the library's file holds it. Undo and
    // redo reach it again only through the steps; a change no step can take
    // back (or a dropped step) puts it out of reach.
    void MarkSaved() { m_saved = m_done; }
    void ForgetSaved() { m_saved.reset(); }
    bool IsAtSaved() const { return m_saved == m_done; }

private:
    enum class Kind { Group, Insert, Remove, Move, Whole };
    struct Step {
        Kind kind;
        int index;  // where the entry was inserted or removed; where a move started
        int to;     // where a move ended
        std::unique_ptr<gdi::CBitmap> held;  // the entry's bitmap while it is out of the list
        std::unique_ptr<WholeChange> whole;
        std::vector<Step> parts;             // of a group, in the order they were done
    };

    void Push(Step step);
    // Applies the step (forward) or its reverse; false when it does not fit the list.
    static bool Apply(Step& step, EntryList& list, bool forward);

    std::vector<Step> m_steps;
    std::size_t m_done = 0;  // steps [0, m_done) are done, the rest undone
    std::optional<std::size_t> m_saved = 0;
    std::size_t m_grouped = 0;  // steps told since BeginGroup
};

// The one move of the entry list: the entry at from ends at to, those
// between shift by one place towards from. Both must be indices of the list.
void MoveEntry(EditHistory::EntryList& list, int from, int to);
