// platform/containers.h
#pragma once
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/string.h"
#include "platform/types.h"

// The dynamic array the system's classes hold their points, labels and
// regions in: elements by value, a growth step, and index errors raised as
// CInvalidArgException (allocation failures as CMemoryException) instead of
// undefined behaviour. Elements are real C++ objects (copied and moved, never
// moved bitwise).
//
// Growth: when an insertion needs room, the capacity grows by the larger of the
// growth step and half the current capacity, so appending stays linear however
// small the step is. A step of 0 or -1 (the default) lets the array choose.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
    static_assert(!std::is_same_v<TYPE, bool>, "use BOOL: the elements must be addressable");

public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray(CArray&&) noexcept = default;
    CArray& operator=(const CArray&) = default;
    CArray& operator=(CArray&&) noexcept = default;
    virtual ~CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // Sizes the array to n elements (new ones default-constructed); a
    // non-negative growBy becomes the growth step.
    void SetSize(INT_PTR n, INT_PTR growBy = -1) {
        if (n < 0) throw CInvalidArgException();
        if (growBy >= 0) m_nGrowBy = growBy;
        if (n == 0) {
            std::vector<TYPE>().swap(m_data);
            return;
        }
        guarded([&] {
            make_room(static_cast<std::size_t>(n));
            m_data.resize(static_cast<std::size_t>(n));
        });
    }
    void FreeExtra() {
        guarded([&] { m_data.shrink_to_fit(); });
    }
    void RemoveAll() { SetSize(0); }

    const TYPE& GetAt(INT_PTR i) const { return m_data[checked(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_data[checked(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE element) { m_data[checked(i)] = element; }
    TYPE& ElementAt(INT_PTR i) { return m_data[checked(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_data[checked(i)]; }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Sets element i, growing the array to i + 1 elements when needed.
    void SetAtGrow(INT_PTR i, ARG_TYPE element) {
        if (i < 0) throw CInvalidArgException();
        TYPE copy(element);  // element may live in this array
        if (i >= GetSize()) SetSize(i + 1);
        m_data[static_cast<std::size_t>(i)] = std::move(copy);
    }
    // Appends and returns the new element's index.
    INT_PTR Add(ARG_TYPE element) {
        TYPE copy(element);
        guarded([&] {
            make_room(m_data.size() + 1);
            m_data.push_back(std::move(copy));
        });
        return GetSize() - 1;
    }
    // Appends all of src and returns the index of its first element here.
    INT_PTR Append(const CArray& src) {
        if (this == &src) throw CInvalidArgException();
        const INT_PTR first = GetSize();
        guarded([&] {
            make_room(m_data.size() + src.m_data.size());
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        });
        return first;
    }
    void Copy(const CArray& src) {
        if (this == &src) return;
        guarded([&] { m_data = src.m_data; });
    }

    // Inserts count copies of element before index i; an index at or beyond
    // the end first grows the array to i elements.
    void InsertAt(INT_PTR i, ARG_TYPE element, INT_PTR count = 1) {
        if (i < 0 || count <= 0) throw CInvalidArgException();
        TYPE copy(element);
        if (i >= GetSize()) {
            SetSize(i + count);
            std::fill_n(m_data.begin() + i, count, copy);
            return;
        }
        guarded([&] {
            make_room(m_data.size() + static_cast<std::size_t>(count));
            m_data.insert(m_data.begin() + i, static_cast<std::size_t>(count), copy);
        });
    }
    void InsertAt(INT_PTR start, const CArray* src) {
        if (src == nullptr || start < 0) throw CInvalidArgException();
        if (src->IsEmpty()) return;
        const std::vector<TYPE> copy(src->m_data);  // src may be this array
        InsertAt(start, copy.front(), static_cast<INT_PTR>(copy.size()));
        std::copy(copy.begin(), copy.end(), m_data.begin() + start);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count < 0 || i + count > GetSize()) throw CInvalidArgException();
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }

private:
    std::size_t checked(INT_PTR i) const {
        if (i < 0 || i >= GetSize()) throw CInvalidArgException();
        return static_cast<std::size_t>(i);
    }
    void make_room(std::size_t needed) {
        const std::size_t capacity = m_data.capacity();
        if (needed <= capacity) return;
        const std::size_t step = m_nGrowBy > 0 ? static_cast<std::size_t>(m_nGrowBy) : 4;
        m_data.reserve(std::max({needed, capacity + step, capacity + capacity / 2}));
    }
    template <typename Work>
    static void guarded(Work work) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            throw CMemoryException();
        } catch (const std::length_error&) {
            throw CMemoryException();
        }
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

// A CArray whose copies share their elements until one of them is changed
// (copy on write): for arrays of plain values that are copied far more often
// than changed, such as a plot's points, which the host, its document and the
// plug-in each keep a copy of. Every non-const member gives this array its own
// elements first, so a pointer or reference taken from a non-const member
// stays this array's alone only until the array is copied again.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CSharedArray {
    static_assert(std::is_trivially_copyable_v<TYPE>, "elements are plain values");
    using Array = CArray<TYPE, ARG_TYPE>;

public:
    CSharedArray() = default;
    CSharedArray(const CSharedArray&) = default;
    CSharedArray(CSharedArray&&) noexcept = default;
    CSharedArray& operator=(const CSharedArray&) = default;
    CSharedArray& operator=(CSharedArray&&) noexcept = default;
    ~CSharedArray() = default;

    INT_PTR GetSize() const { return shown().GetSize(); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return shown().IsEmpty(); }
    INT_PTR GetUpperBound() const { return shown().GetUpperBound(); }
    // Whether another array holds the same elements.
    bool IsShared() const { return m_p != nullptr && m_p.use_count() > 1; }

    void SetSize(INT_PTR n, INT_PTR growBy = -1) {
        if (n == 0 && IsShared()) {
            // Nothing of the shared elements is kept: they are not copied
            // first (the growth step starts anew).
            m_p.reset();
        }
        own().SetSize(n, growBy);
    }
    void FreeExtra() {
        if (m_p != nullptr && !IsShared()) m_p->FreeExtra();
    }
    void RemoveAll() { SetSize(0); }

    const TYPE& GetAt(INT_PTR i) const { return shown().GetAt(i); }
    TYPE& GetAt(INT_PTR i) { return own().GetAt(i); }
    void SetAt(INT_PTR i, ARG_TYPE element) {
        const TYPE copy(element);  // element may live in the shared elements
        own().SetAt(i, copy);
    }
    TYPE& ElementAt(INT_PTR i) { return own().ElementAt(i); }
    const TYPE& ElementAt(INT_PTR i) const { return shown().ElementAt(i); }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE* GetData() const { return shown().GetData(); }
    TYPE* GetData() { return own().GetData(); }

    void SetAtGrow(INT_PTR i, ARG_TYPE element) {
        const TYPE copy(element);
        own().SetAtGrow(i, copy);
    }
    INT_PTR Add(ARG_TYPE element) {
        const TYPE copy(element);
        return own().Add(copy);
    }
    INT_PTR Append(const CSharedArray& src) {
        if (this == &src) throw CInvalidArgException();
        const CSharedArray keep(src);  // src may share this array's elements
        return own().Append(keep.shown());
    }
    void Copy(const CSharedArray& src) {
        if (this != &src) m_p = src.m_p;
    }
    void InsertAt(INT_PTR i, ARG_TYPE element, INT_PTR count = 1) {
        const TYPE copy(element);
        own().InsertAt(i, copy, count);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) { own().RemoveAt(i, count); }

private:
    const Array& shown() const {
        static const Array empty;
        return m_p != nullptr ? *m_p : empty;
    }
    Array& own() {
        try {
            if (m_p == nullptr) {
                m_p = std::make_shared<Array>();
            } else if (m_p.use_count() > 1) {
                m_p = std::make_shared<Array>(*m_p);
            }
        } catch (const std::bad_alloc&) {
            throw CMemoryException();
        }
        return *m_p;
    }

    std::shared_ptr<Array> m_p;
};

class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray::CArray;
};
