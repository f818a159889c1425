/*
 * Tests CObjectList, a list that owns its objects, together with the sorted lookups and edits of
 * CWideStringList. CCounted keeps a static count of live instances, so a test can see when the
 * list makes copies and when it destroys them. Small helpers copy a list's contents into a
 * std::vector so that whole lists can be compared in one EXPECT_EQ. The tests cover deletion with
 * indices cut to the list, deep copies (including appending a list to itself), items that keep
 * their addresses while the list grows, and sorting through a caller's comparison and parameter.
 */
#include "core/ObjectList.h"
#include "core/WideStringList.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Counts live instances, so that the tests see which objects a list destroys.
class CCounted {
public:
    // Every constructor adds one to s_live and the destructor takes one away, so s_live always
    // equals the number of objects alive; the copy constructor counts too, so the copies a list
    // makes of its arguments show up.
    explicit CCounted(int value = 0) : m_value(value) { ++s_live; }
    CCounted(CCounted const& other) : m_value(other.m_value) { ++s_live; }
    ~CCounted() { --s_live; }
    // Assignment creates no object, so it leaves the count alone and can stay defaulted.
    CCounted& operator=(CCounted const&) = default;

    int m_value;
    // One counter is shared by every test in the process, so a test that checks it must start and
    // end at zero, as DestroysTheObjectsItDeletes asserts.
    static inline int s_live = 0;
};

std::vector<int> Values(CObjectList<CCounted> const& list)
{
    std::vector<int> values;
    for (CCounted const& item : list)
        values.push_back(item.m_value);
    return values;
}

// Each temporary passed to Add dies at the end of its statement, so only the list's copies remain
// alive; six values leave s_live at 6.
CObjectList<CCounted> ListOf(std::initializer_list<int> values)
{
    CObjectList<CCounted> list;
    for (int value : values)
        list.Add(CCounted(value));
    return list;
}

std::vector<CWideString> Texts(CWideStringList const& list)
{
    std::vector<CWideString> texts;
    for (CWideString const& text : list)
        texts.push_back(text);
    return texts;
}

}

TEST(ObjectList, DestroysTheObjectsItDeletes)
{
    ASSERT_EQ(CCounted::s_live, 0);
    {
        CObjectList<CCounted> list = ListOf({ 0, 1, 2, 3, 4, 5 });
        EXPECT_EQ(CCounted::s_live, 6);
        // Removes values 1 and 2 from 0..5, which takes the live count from 6 to 4 and leaves
        // 0,3,4,5.
        list.Delete(1, 2);
        EXPECT_EQ(CCounted::s_live, 4);
        EXPECT_EQ(Values(list), (std::vector<int> { 0, 3, 4, 5 }));
        // Starting at index 2 of four items, a count of 100 is cut to the two that are left, so 4
        // and 5 are destroyed.
        list.Delete(2, 100); // cut to the end
        EXPECT_EQ(CCounted::s_live, 2);
        // A start equal to the count, a negative start and a zero count each leave the list as it
        // was.
        list.Delete(5, 1);
        list.Delete(-1, 1);
        list.Delete(0, 0);
        EXPECT_EQ(Values(list), (std::vector<int> { 0, 3 }));
        list.Clear();
        EXPECT_EQ(CCounted::s_live, 0);
        // AddNew hands back a reference to a default-constructed object that already sits in the
        // list, so writing through it changes the stored item.
        list.AddNew().m_value = 8;
        list.Insert(0, CCounted(7));
        EXPECT_EQ(Values(list), (std::vector<int> { 7, 8 }));
    }
    EXPECT_EQ(CCounted::s_live, 0) << "destroying the list destroys its objects";
}

TEST(ObjectList, CopiesAndAppendsCopiesOfTheObjects)
{
    CObjectList<CCounted> list = ListOf({ 1, 2 });
    CObjectList<CCounted> copy(list);
    copy[0].m_value = 10;
    EXPECT_EQ(list[0].m_value, 1);
    // Appending the copy gives 1,2,10,2; appending the list to itself then doubles it to eight
    // items.
    list.Append(copy);
    list.Append(list);
    EXPECT_EQ(Values(list), (std::vector<int> { 1, 2, 10, 2, 1, 2, 10, 2 }));
    // Index 4 holds the copy of item 0; if the self-append had shared objects, writing 5 there
    // would also change item 0.
    list[4].m_value = 5;
    EXPECT_EQ(list[0].m_value, 1) << "appending a list to itself copies the objects";

    copy = list;
    EXPECT_EQ(Values(copy), Values(list));
    CObjectList<CCounted> moved(std::move(copy));
    EXPECT_EQ(moved.Count(), 8);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(ObjectList, ItemsStayInPlaceWhenTheListGrows)
{
    CObjectList<CCounted> list;
    // The reference is taken before 199 more Adds, so it shows that growing the list moves no
    // object.
    CCounted& first = list.AddNew();
    for (int i = 1; i < 200; ++i)
        list.Add(CCounted(i));
    EXPECT_EQ(&first, &list[0]);
    // 229 is the last step of the record list's growth sequence for 200 items, as the message
    // says.
    EXPECT_EQ(list.Capacity(), 229) << "pointers grow by the record list rule";
}

TEST(ObjectList, SortsObjectsWithTheCallersComparison)
{
    CObjectList<CCounted> list = ListOf({ 5, 3, 9, 1, 3, 7 });
    int direction = -1;
    // The comparison gets the parameter pointer, and multiplying by -1 turns an ascending
    // difference into descending order, so the result is 9,7,5,3,3,1.
    list.Sort(
        [](CCounted const& a, CCounted const& b, void* param) {
            return *static_cast<int*>(param) * (a.m_value - b.m_value);
        },
        &direction);
    EXPECT_EQ(Values(list), (std::vector<int> { 9, 7, 5, 3, 3, 1 }));
}

TEST(WideStringList, FindsInASortedList)
{
    CWideStringList list;
    // FindInSorted returns the index of an exact match, or -1 when there is none.
    EXPECT_EQ(list.FindInSorted(L"a"), -1) << "empty list";
    // In ordinal order the upper-case L"Beta" comes before every lower-case word.
    for (const wchar_t* text : { L"Beta", L"alpha", L"beta", L"gamma", L"zeta" }) // ordinal order
        list.Add(text);

    struct Case {
        const wchar_t* text;
        int expected;
    } const cases[] = {
        { L"Beta", 0 }, { L"alpha", 1 }, { L"beta", 2 }, { L"gamma", 3 }, { L"zeta", 4 },
        { L"Alpha", -1 }, // before the first
        { L"delta", -1 }, // between two
        { L"zz", -1 },    // after the last
        { L"", -1 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(list.FindInSorted(c.text), c.expected) << c.text;

    // Every size, so that both halves of each split are reached.
    for (int size = 1; size <= 17; ++size) {
        CWideStringList numbers;
        for (int i = 0; i < size; ++i)
            numbers.Add(CWideString(static_cast<wchar_t>(L'A' + i)));
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(numbers.FindInSorted(CWideString(static_cast<wchar_t>(L'A' + i))), i) << size;
        EXPECT_EQ(numbers.FindInSorted(L"@"), -1);
        EXPECT_EQ(numbers.FindInSorted(L"\x7F"), -1);
    }
}

TEST(WideStringList, KeepsNamesInOrderThroughEdits)
{
    CWideStringList list;
    list.Add(L"b");
    list.Add(CWideString(L"d"));
    // Insert(1) puts "c" between "b" and "d"; Insert(0) then puts "a" in front.
    list.Insert(1, L"c");
    list.Insert(0, L"a");
    EXPECT_EQ(Texts(list), (std::vector<CWideString> { L"a", L"b", L"c", L"d" }));
    list.Delete(1);
    EXPECT_EQ(Texts(list), (std::vector<CWideString> { L"a", L"c", L"d" }));
}
