// The framework's growable array, as the document keeps its entries in it.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/framework/Exceptions.h"

// Wraps std::vector with signed indexes and runs the calls that may allocate through
// WithMemoryException. Access to an element by index is bounds-checked, while InsertAt and
// RemoveAt need positions that are already valid. Growth may move the storage, so pointers and
// references taken earlier must not be used after it.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    using INT_PTR = std::ptrdiff_t;

    INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }

    // A negative index becomes a huge std::size_t, so at() throws std::out_of_range for it just as
    // for an index past the end.
    TYPE GetAt(INT_PTR i) const { return m_data.at(std::size_t(i)); }
    TYPE& ElementAt(INT_PTR i) { return m_data.at(std::size_t(i)); }
    TYPE operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Growing raises CMemoryException before the count changes.
    INT_PTR Add(ARG_TYPE v) {
        WithMemoryException([&] { m_data.push_back(v); });
        return GetSize() - 1;
    }
    void InsertAt(INT_PTR i, ARG_TYPE v) {
        WithMemoryException([&] { m_data.insert(m_data.begin() + i, v); });
    }
    void SetSize(INT_PTR n) {
        // Growing appends value-initialized elements, zero for plain numbers; shrinking drops
        // elements from the end.
        WithMemoryException([&] { m_data.resize(std::size_t(n)); });
    }
    // Storage is kept; only the count shrinks.
    void RemoveAt(INT_PTR i, INT_PTR count = 1) { m_data.erase(m_data.begin() + i, m_data.begin() + i + count); }
    void RemoveAll() { m_data.clear(); }
    void Swap(CArray& other) noexcept { m_data.swap(other.m_data); }
    void Reserve(INT_PTR n) {
        WithMemoryException([&] { m_data.reserve(std::size_t(n)); });
    }

private:
    std::vector<TYPE> m_data;
};
