#include "library/EditHistory.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

bool IsIndexOf(const EditHistory::EntryList& list, int index) { return index >= 0 && index < list.GetSize(); }

}  // namespace

void MoveEntry(EditHistory::EntryList& list, int from, int to) {
    gdi::CBitmap** data = list.GetData();
    if (from < to)
        std::rotate(data + from, data + from + 1, data + to + 1);
    else
        std::rotate(data + to, data + from, data + from + 1);
}

void EditHistory::Push(Step step) {
    try {
        if (m_saved && *m_saved > m_done) m_saved.reset();  // the saved state was among the undone steps
        m_steps.erase(m_steps.begin() + std::ptrdiff_t(m_done), m_steps.end());
        m_steps.push_back(std::move(step));
        m_done = m_steps.size();
        ++m_grouped;
    } catch (const std::bad_alloc&) {
        // The step, and the bitmap it held, go with the rest; the list has
        // changed all the same, so it no longer is the saved one.
        Clear();
        ForgetSaved();
    }
}

void EditHistory::EndGroup() {
    const std::size_t count = std::min(m_grouped, m_done);
    m_grouped = 0;
    if (count < 2) return;
    try {
        Step group{Kind::Group, 0, 0, nullptr, nullptr, {}};
        group.parts.reserve(count);
        const auto first = m_steps.begin() + std::ptrdiff_t(m_done - count);
        std::move(first, m_steps.end(), std::back_inserter(group.parts));
        m_steps.erase(first, m_steps.end());
        m_steps.push_back(std::move(group));
        m_done = m_steps.size();
    } catch (const std::bad_alloc&) {
        Clear();
        ForgetSaved();
    }
}

void EditHistory::Inserted(int index) { Push({Kind::Insert, index, 0, nullptr, nullptr, {}}); }

void EditHistory::Removed(int index, std::unique_ptr<gdi::CBitmap> entry) {
    Push({Kind::Remove, index, 0, std::move(entry), nullptr, {}});
}

void EditHistory::Moved(int from, int to) { Push({Kind::Move, from, to, nullptr, nullptr, {}}); }

void EditHistory::Changed(std::unique_ptr<WholeChange> change) { Push({Kind::Whole, 0, 0, nullptr, std::move(change), {}}); }

bool EditHistory::Apply(Step& step, EntryList& list, bool forward) {
    const bool inserting = (step.kind == Kind::Insert) == forward;
    switch (step.kind) {
    case Kind::Group: {
        // Forward in the order done, back in the reverse order. A part that
        // does not fit leaves the parts before it done: the history is then cleared.
        const std::size_t n = step.parts.size();
        for (std::size_t k = 0; k < n; ++k)
            if (!Apply(step.parts[forward ? k : n - 1 - k], list, forward)) return false;
        return true;
    }
    case Kind::Insert:
    case Kind::Remove:
        if (inserting) {
            if (!step.held || step.index < 0 || step.index > list.GetSize()) return false;
            list.InsertAt(step.index, step.held.get());  // raises before the list changes
            step.held.release();
        } else {
            if (step.held || !IsIndexOf(list, step.index)) return false;
            step.held.reset(list[step.index]);
            list.RemoveAt(step.index);
        }
        return true;
    case Kind::Move:
        if (!IsIndexOf(list, step.index) || !IsIndexOf(list, step.to)) return false;
        if (forward)
            MoveEntry(list, step.index, step.to);
        else
            MoveEntry(list, step.to, step.index);
        return true;
    case Kind::Whole:
        return step.whole && step.whole->Apply(list, forward);
    }
    return false;
}

void EditHistory::Undo(EntryList& list) {
    if (!CanUndo()) return;
    if (!Apply(m_steps[m_done - 1], list, false)) return Clear();
    --m_done;
}

void EditHistory::Redo(EntryList& list) {
    if (!CanRedo()) return;
    if (!Apply(m_steps[m_done], list, true)) return Clear();
    ++m_done;
}

void EditHistory::Clear() {
    // The list stays as it is: still the saved one if it was, else the saved
    // state is gone with the steps that led to it.
    if (IsAtSaved())
        m_saved = 0;
    else
        m_saved.reset();
    m_steps.clear();
    m_done = 0;
}
