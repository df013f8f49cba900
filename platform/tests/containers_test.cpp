#include "platform/containers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

struct Point {
    double x = 0;
    double y = 0;
};

std::string texts(const CStringArray& a) {
    std::string out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) out += a[i].str() + ";";
    return out;
}

}  // namespace

TEST(Array, RaisesInvalidArgumentOutsideItsElements) {
    CArray<Point> a;
    a.SetSize(3);
    EXPECT_THROW(a.GetAt(-1), CInvalidArgException);
    EXPECT_THROW(a.GetAt(3), CInvalidArgException);
    EXPECT_THROW(a[3], CInvalidArgException);
    EXPECT_THROW(a.ElementAt(3), CInvalidArgException);
    EXPECT_THROW(a.SetAt(3, Point{}), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(2, 2), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(-1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(-1, Point{}), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(0, Point{}, 0), CInvalidArgException);
    EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
    EXPECT_THROW(a.SetAtGrow(-1, Point{}), CInvalidArgException);
    EXPECT_THROW(a.Append(a), CInvalidArgException);
    EXPECT_EQ(a.GetSize(), 3);
    // The exception is the orderly kind a caller catches as CException.
    try {
        a.GetAt(5);
        FAIL();
    } catch (const CException&) {
    }
}

TEST(Array, SizesWithDefaultElementsAndKeepsThePrefix) {
    CArray<Point> a;
    a.SetSize(2, 10240);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetUpperBound(), 1);
    EXPECT_EQ(a[1].x, 0.0);
    a[0] = {1, 2};
    a.SetSize(5);
    EXPECT_EQ(a[0].y, 2.0);
    EXPECT_EQ(a[4].x, 0.0);
    a.SetSize(1);
    a.FreeExtra();
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetData()[0].x, 1.0);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(Array, InsertsRemovesAndGrows) {
    CStringArray a;
    EXPECT_EQ(a.Add("b"), 0);
    EXPECT_EQ(a.Add("d"), 1);
    a.InsertAt(0, "a");
    a.InsertAt(2, "c", 2);
    EXPECT_EQ(texts(a), "a;b;c;c;d;");
    a.RemoveAt(2);
    EXPECT_EQ(texts(a), "a;b;c;d;");
    a.RemoveAt(1, 2);
    EXPECT_EQ(texts(a), "a;d;");
    // Past the end: the array grows with empty elements first.
    a.InsertAt(4, "x");
    EXPECT_EQ(texts(a), "a;d;;;x;");
    a.SetAtGrow(6, "z");
    EXPECT_EQ(texts(a), "a;d;;;x;;z;");
    // Inserting an array into itself copies it first.
    CStringArray b;
    b.Add("1");
    b.Add("2");
    b.InsertAt(1, &b);
    EXPECT_EQ(texts(b), "1;1;2;2;");
    CStringArray c;
    c.Copy(b);
    EXPECT_EQ(c.Append(a), 4);
    EXPECT_EQ(c.GetSize(), 11);
}

TEST(Array, KeepsRealObjectsThroughManyGrowths) {
    CStringArray a;
    for (int i = 0; i < 5000; ++i) {
        CString s;
        s.Format("item %d with a text longer than the small-string buffer", i);
        a.Add(s);
    }
    EXPECT_STREQ(a[4999].Left(9), "item 4999");
    EXPECT_STREQ(a[0].Left(6), "item 0");
}

TEST(Array, RaisesMemoryExceptionWhenTheArrayCannotGrow) {
    CArray<Point> a;
    // More elements than the address space holds, from a value the compiler
    // cannot see (as a count read from a file); refused before allocating, so
    // this also runs under the address sanitizer.
    volatile INT_PTR outside = std::numeric_limits<INT_PTR>::max() / 8;
    const INT_PTR huge = outside;
    EXPECT_THROW(a.SetSize(huge), CMemoryException);
    EXPECT_THROW(a.InsertAt(0, Point{}, huge), CMemoryException);
    a.Add(Point{});
    EXPECT_THROW(a.InsertAt(0, Point{}, huge), CMemoryException);
    EXPECT_EQ(a.GetSize(), 1);
}

// Copies of a shared array hold one set of elements until one of them is
// changed; whatever member changes it, the other copy keeps its elements.
TEST(SharedArray, ACopyChangedByAnyMemberLeavesTheOtherCopyAsItWas) {
    using Points = CSharedArray<Point>;
    Points original;
    for (int i = 0; i < 5; ++i) original.Add(Point{1.0 * i, -1.0 * i});
    const std::vector<std::function<void(Points&)>> changes = {
        [](Points& a) { a[1].y = 99.0; },
        [](Points& a) { a.ElementAt(1).y = 99.0; },
        [](Points& a) { a.GetAt(1).y = 99.0; },
        [](Points& a) { a.GetData()[1].y = 99.0; },
        [](Points& a) {
            a.SetAt(1, Point{0.0, 99.0});
        },
        [](Points& a) { a.SetAt(1, a[4]); },  // an element of its own
        [](Points& a) { a.Add(a[0]); },
        [](Points& a) { a.SetAtGrow(7, Point{}); },
        [](Points& a) { a.InsertAt(0, Point{}); },
        [](Points& a) { a.RemoveAt(2); },
        [](Points& a) { a.SetSize(2); },
        [](Points& a) { a.RemoveAll(); },
        [](Points& a) { a.FreeExtra(); },
        [](Points& a) { a.Append(Points(a)); },
    };
    for (std::size_t c = 0; c < changes.size(); ++c) {
        Points copy(original);
        Points assigned;
        assigned = original;
        Points copied;
        copied.Copy(original);
        EXPECT_TRUE(original.IsShared());
        for (Points* changed : {&copy, &assigned, &copied}) {
            changes[c](*changed);
            ASSERT_EQ(original.GetSize(), 5) << c;
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(original[i].x, 1.0 * i) << c;
                EXPECT_EQ(original[i].y, -1.0 * i) << c;
            }
        }
        // And the other way round: the original changed, the copies stay.
        Points kept(original);
        changes[c](original);
        ASSERT_EQ(kept.GetSize(), 5) << c;
        EXPECT_EQ(kept[1].y, -1.0) << c;
        original = kept;
    }
    // Elements changed in one copy are that copy's only; reading shares.
    Points a(original);
    a[0].x = 5.0;
    EXPECT_FALSE(a.IsShared());
    EXPECT_EQ(original[0].x, 0.0);
    const Points& reader = original;
    const Points b(original);
    EXPECT_EQ(reader.GetData(), b.GetData());
    EXPECT_THROW(reader.GetAt(5), CInvalidArgException);
    EXPECT_THROW(a.Append(a), CInvalidArgException);
    EXPECT_EQ(Points().GetData(), nullptr);
    EXPECT_EQ(Points().GetSize(), 0);
}
