/*
 * Checks how a list subscriber keeps its count, selection and first visible row in step with a
 * source, and how subscribers link into a circular list. TestSubscriber supplies the item lookups
 * and ties attaching and detaching to one shared static ring head, so a Notify call on that head
 * reaches the subscribers a test has attached. Tests set or drive the view state, then compare it
 * as a single View value. The shared head has to be null again after each test, which the fixture
 * verifies. The last tests write the stored form to a test disc and read it back, including
 * damaged variants.
 */
#include "core/cListSubscriber.h"

#include "core/cFile.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A subscriber of a test source whose items are index + 1 (null is no item).
// It records the order in which the ring's subscribers are told of a clear,
// and can run a hook from OnCleared.
class TestSubscriber : public cListSubscriber {
public:
    // Shared by all TestSubscriber objects, so subscribers from two tests would end up in one ring
    // if either left some linked.
    static inline cListSubscriber* s_pHead = nullptr;
    static inline std::vector<TestSubscriber*> s_cleared;

    TestSubscriber() : cListSubscriber(nullptr) {}
    ~TestSubscriber() override
    {
        // The base destructor asserts on a subscriber that is still attached, so the detach has to
        // happen here, while this class's Detach can still take it out of the ring.
        if (m_bAttached)
            Detach();
    }

    // The offset of one keeps item 0 distinct from null: Item(0) is the pointer value 1, and
    // Item(-1) is null. These values are only compared and converted back, never dereferenced.
    static void* Item(int nIndex) { return reinterpret_cast<void*>(static_cast<uintptr_t>(nIndex + 1)); }

    // The downcast is unchecked, so the source must be a TestSubscriber. The m_onCleared hook is
    // not copied.
    void AssignCopy(cBase const* pSource) override { CopyListState(*static_cast<TestSubscriber const*>(pSource)); }
    void Attach() override
    {
        cListSubscriber::Attach();
        Link(s_pHead, this);
    }
    void Detach() override
    {
        // A subscriber outside a ring has null links and skips the unlinking. A copy of a linked
        // subscriber passes this test although no neighbour points to it, so Unlink must cope with
        // a non-member.
        if (m_pPrev && m_pNext)
            Unlink(s_pHead, this);
        cListSubscriber::Detach();
    }
    // Inverse of Item; null gives -1, the index of an item the source does not know.
    int GetIndex(void* pItem) const override { return static_cast<int>(reinterpret_cast<uintptr_t>(pItem)) - 1; }
    void* GetItem(int nIndex) const override { return Item(nIndex); }
    void OnCleared() override
    {
        // Recorded before the hook runs, so a subscriber that detaches itself still shows up in
        // the order.
        s_cleared.push_back(this);
        cListSubscriber::OnCleared();
        // Runs last because the hook may detach this subscriber; the base class has already reset
        // the view by then.
        if (m_onCleared)
            m_onCleared(this);
    }

    // The view state in one comparable value.
    struct View {
        int nCount, nSelected, nFirstVisible;
        bool operator==(View const&) const = default;
    };
    View GetView() const { return {m_nCount, m_nSelected, m_nFirstVisible}; }
    // Writes the three view fields directly instead of going through Select, so a case can start
    // from a state Select would not leave, such as first row 3 with 5 items and 4 rows.
    void SetView(int nCount, int nSelected, int nFirstVisible, int nNumVisible)
    {
        m_nCount = nCount;
        m_nSelected = nSelected;
        m_nFirstVisible = nFirstVisible;
        SetNumVisible(nNumVisible);
    }

    std::function<void(TestSubscriber*)> m_onCleared;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it a
// View would be printed as raw bytes.
void PrintTo(TestSubscriber::View const& v, std::ostream* os)
{
    *os << "{count " << v.nCount << ", selected " << v.nSelected << ", first " << v.nFirstVisible << "}";
}

class ListSubscriberTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Resets the shared state so that a test which failed with subscribers still linked does
        // not upset the next one.
        TestSubscriber::s_pHead = nullptr;
        TestSubscriber::s_cleared.clear();
    }
    // Runs after the test body's locals are destroyed, so subscribers that detach in their
    // destructors have already left the ring.
    void TearDown() override { EXPECT_EQ(TestSubscriber::s_pHead, nullptr) << "a test left subscribers linked"; }
};

TEST_F(ListSubscriberTest, IsRegisteredAsAbstractUnderBase)
{
    cType const* pType = cListSubscriber::Type();
    EXPECT_EQ(pType->GetTypeId(), 391u);
    EXPECT_EQ(pType->GetParentType(), cBase::Type());
    EXPECT_EQ(pType->GetNewFunc(), nullptr);
    EXPECT_EQ(pType->GetFlags(), 0u);
    EXPECT_EQ(&cType::s_types[391], pType);

    TestSubscriber subscriber;
    // TestSubscriber registers no type of its own and therefore reports the one it inherits.
    EXPECT_EQ(subscriber.GetType(), pType);
    EXPECT_FALSE(subscriber.IsModifiable());
    char name[16];
    // Filled with non-zero bytes so that the empty string below can only come from GetName writing
    // a terminator.
    std::memset(name, 'x', sizeof name);
    subscriber.GetName(name);
    EXPECT_STREQ(name, "") << "only the root record carries a short name";
}

TEST_F(ListSubscriberTest, StartsDetachedAndEmpty)
{
    TestSubscriber s;
    EXPECT_EQ(s.m_pPrev, nullptr);
    EXPECT_EQ(s.m_pNext, nullptr);
    EXPECT_FALSE(s.m_bAttached);
    EXPECT_EQ(s.GetView(), (TestSubscriber::View{0, -1, -1}));
    EXPECT_EQ(s.m_nNumVisible, 0);
}

TEST_F(ListSubscriberTest, SelectClampsAndScrollsTheSelectionIntoView)
{
    // Selecting 6 with 4 rows gives first row 6 - 4 + 1 = 3. With 5 items and 4 rows the first row
    // can be at most 5 - 4 = 1, so 3 is pulled back to 1. With 2 items that limit would be -2, so
    // it stops at 0.
    struct Case {
        int nCount, nNumVisible, nFirstVisible, nSelect;
        int nSelected, nFirstAfter;
    } const cases[] = {
        {3, 3, 0, 5, 2, 0},   // clamped to the last item
        {3, 3, 0, -4, 0, 0},  // clamped to the first
        {0, 3, 0, 1, -1, -1}, // an empty list selects nothing
        {10, 4, 0, 6, 6, 3},  // below the last row: becomes the last row
        {10, 4, 3, 1, 1, 1},  // above the first row: becomes the first row
        {10, 4, 2, 3, 3, 2},  // in view: no scrolling
        {5, 4, 3, 4, 4, 1},   // rows from 3 run past the end of the list
        {2, 4, 0, 1, 1, 0},   // would start before the list: starts at 0
    };
    for (Case const& c : cases) {
        TestSubscriber s;
        // An empty list starts with selection -1, the value that stands for no selection.
        s.SetView(c.nCount, c.nCount ? 0 : -1, c.nFirstVisible, c.nNumVisible);
        s.Select(c.nSelect);
        EXPECT_EQ(s.GetView(), (TestSubscriber::View{c.nCount, c.nSelected, c.nFirstAfter}))
            << "count " << c.nCount << ", visible " << c.nNumVisible << ", first " << c.nFirstVisible << ", Select("
            << c.nSelect << ")";
    }
}

TEST_F(ListSubscriberTest, FirstAddedItemIsSelectedLaterOnesLeaveTheSelection)
{
    TestSubscriber s;
    s.SetNumVisible(2);
    s.OnAdded(TestSubscriber::Item(0));
    EXPECT_EQ(s.GetView(), (TestSubscriber::View{1, 0, 0}));
    s.OnAdded(TestSubscriber::Item(1));
    s.OnAdded(TestSubscriber::Item(2));
    // With 2 rows, selecting item 2 scrolls the first row to 2 - 2 + 1 = 1; the item added next
    // raises only the count.
    s.Select(2);
    s.OnAdded(TestSubscriber::Item(3));
    EXPECT_EQ(s.GetView(), (TestSubscriber::View{4, 2, 1}));
}

TEST_F(ListSubscriberTest, RemovalKeepsTheSelectionOnItsItem)
{
    // Removing index 1 of 5 with item 3 selected moves the selection to 2, and the first row from
    // 2 to 1, since both stood after the removed item. An unknown item has index -1, which counts
    // as before the selection: the count still drops from 3 to 2 and the selection from 1 to 0.
    struct Case {
        char const* pWhat;
        int nCount, nSelected, nFirstVisible, nNumVisible, nRemoved;
        TestSubscriber::View after;
    } const cases[] = {
        {"the only item", 1, 0, 0, 3, 0, {0, -1, -1}},
        {"an item before the selection and the first row", 5, 3, 2, 2, 1, {4, 2, 1}},
        {"an item after the selection", 5, 1, 0, 5, 3, {4, 1, 0}},
        {"the selected last item", 3, 2, 0, 3, 2, {2, 1, 0}},
        {"an item the source does not know", 3, 1, 1, 1, -1, {2, 0, 0}},
    };
    for (Case const& c : cases) {
        TestSubscriber s;
        s.SetView(c.nCount, c.nSelected, c.nFirstVisible, c.nNumVisible);
        s.OnRemoved(TestSubscriber::Item(c.nRemoved));
        EXPECT_EQ(s.GetView(), c.after) << "removing " << c.pWhat;
    }
}

TEST_F(ListSubscriberTest, ClearAndDetachResetTheView)
{
    TestSubscriber s;
    s.SetView(3, 1, 1, 2);
    s.Detach();
    EXPECT_EQ(s.GetView(), (TestSubscriber::View{3, 1, 1})) << "detaching a detached subscriber changes nothing";

    s.Attach();
    s.OnCleared();
    EXPECT_EQ(s.GetView(), (TestSubscriber::View{0, -1, -1}));
    EXPECT_TRUE(s.m_bAttached) << "a cleared list stays attached";

    // Gives the view a count of 1 and a selection again, so the reset seen after Detach is not
    // left over from the clear.
    s.OnAdded(TestSubscriber::Item(0));
    s.Detach();
    EXPECT_EQ(s.GetView(), (TestSubscriber::View{0, -1, -1}));
    EXPECT_FALSE(s.m_bAttached);
    EXPECT_EQ(s.m_nNumVisible, 2) << "the row count belongs to the list on screen";
}

TEST_F(ListSubscriberTest, RingAppendsAtTheTailAndMovesTheHeadOnUnlink)
{
    TestSubscriber a, b, c;
    a.Attach();
    EXPECT_EQ(TestSubscriber::s_pHead, &a);
    EXPECT_EQ(a.m_pNext, &a);
    EXPECT_EQ(a.m_pPrev, &a);
    b.Attach();
    c.Attach();
    EXPECT_EQ(TestSubscriber::s_pHead, &a);
    EXPECT_EQ(a.m_pNext, &b);
    EXPECT_EQ(b.m_pNext, &c);
    EXPECT_EQ(c.m_pNext, &a);
    EXPECT_EQ(a.m_pPrev, &c);
    EXPECT_EQ(c.m_pPrev, &b);
    EXPECT_EQ(b.m_pPrev, &a);

    // Removing the head passes the role to its next member, b; removing c afterwards leaves the
    // head where it is.
    a.Detach();
    EXPECT_EQ(TestSubscriber::s_pHead, &b);
    EXPECT_EQ(a.m_pPrev, nullptr);
    EXPECT_EQ(a.m_pNext, nullptr);
    EXPECT_EQ(b.m_pNext, &c);
    EXPECT_EQ(c.m_pNext, &b);
    EXPECT_EQ(b.m_pPrev, &c);

    c.Detach();
    EXPECT_EQ(TestSubscriber::s_pHead, &b);
    EXPECT_EQ(b.m_pNext, &b);
    EXPECT_EQ(b.m_pPrev, &b);
    b.Detach();
    EXPECT_EQ(TestSubscriber::s_pHead, nullptr);
    EXPECT_EQ(b.m_pNext, nullptr);
}

TEST_F(ListSubscriberTest, NotifyReachesEveryRingMember)
{
    TestSubscriber a, b, c;
    a.Attach();
    b.Attach();
    c.Attach();
    cListSubscriber::NotifyAdd(TestSubscriber::s_pHead, TestSubscriber::Item(0));
    cListSubscriber::NotifyAdd(TestSubscriber::s_pHead, TestSubscriber::Item(1));
    // Both additions reach each member once: the first selects item 0, the second raises only the
    // count to 2.
    for (TestSubscriber* p : {&a, &b, &c})
        EXPECT_EQ(p->GetView(), (TestSubscriber::View{2, 0, 0}));
    cListSubscriber::NotifyRemove(TestSubscriber::s_pHead, TestSubscriber::Item(0));
    for (TestSubscriber* p : {&a, &b, &c})
        EXPECT_EQ(p->m_nCount, 1);

    // A null head is an empty ring, and each Notify call must return without touching a
    // subscriber.
    cListSubscriber* pEmpty = nullptr;
    cListSubscriber::NotifyAdd(pEmpty, TestSubscriber::Item(0));
    cListSubscriber::NotifyRemove(pEmpty, TestSubscriber::Item(0));
    cListSubscriber::NotifyClear(pEmpty);
    EXPECT_TRUE(TestSubscriber::s_cleared.empty());
}

TEST_F(ListSubscriberTest, HandlerMayDetachItsOwnSubscriber)
{
    auto detachSelf = [](TestSubscriber* p) { p->Detach(); };
    {
        // A middle subscriber leaving does not stop the walk.
        TestSubscriber a, b, c;
        a.Attach();
        b.Attach();
        c.Attach();
        // Detach nulls b's links, so the walk needs b's successor from before the handler ran in
        // order to reach c.
        b.m_onCleared = detachSelf;
        cListSubscriber::NotifyClear(TestSubscriber::s_pHead);
        EXPECT_EQ(TestSubscriber::s_cleared, (std::vector<TestSubscriber*>{&a, &b, &c}));
        EXPECT_FALSE(b.m_bAttached);
        EXPECT_EQ(a.m_pNext, &c);
    }
    // The record is compared whole, so entries from the previous block have to go first.
    TestSubscriber::s_cleared.clear();
    {
        // The head leaving makes its next the head, which ends the walk.
        TestSubscriber a, b, c;
        a.Attach();
        b.Attach();
        c.Attach();
        a.m_onCleared = detachSelf;
        cListSubscriber::NotifyClear(TestSubscriber::s_pHead);
        // The walk moves on from a to b, finds that b is now the head and takes that as a full
        // round, so b and c are not told of this clear.
        EXPECT_EQ(TestSubscriber::s_cleared, (std::vector<TestSubscriber*>{&a}));
        EXPECT_EQ(TestSubscriber::s_pHead, &b);
    }
    TestSubscriber::s_cleared.clear();
    {
        // A subscriber alone that leaves empties the ring.
        TestSubscriber a;
        a.Attach();
        a.m_onCleared = detachSelf;
        cListSubscriber::NotifyClear(TestSubscriber::s_pHead);
        EXPECT_EQ(TestSubscriber::s_cleared, (std::vector<TestSubscriber*>{&a}));
        // The head becomes null during the call, so the walk must also end when there is no head
        // left to come back to.
        EXPECT_EQ(TestSubscriber::s_pHead, nullptr);
    }
}

TEST_F(ListSubscriberTest, CopyOfALinkedSubscriberDetachesWithoutBreakingTheRing)
{
    TestSubscriber a, b, c;
    a.Attach();
    b.Attach();
    c.Attach();
    b.SetView(4, 2, 1, 3);
    // The copy points at a and c, but they still point at b. Detaching it must clear its own links
    // without joining a to c, which would drop b from the ring.
    TestSubscriber copy;
    copy.AssignCopy(&b);
    EXPECT_EQ(copy.m_pPrev, &a) << "the copy takes all seven fields";
    EXPECT_EQ(copy.m_pNext, &c);
    EXPECT_TRUE(copy.m_bAttached);
    EXPECT_EQ(copy.GetView(), (TestSubscriber::View{4, 2, 1}));
    EXPECT_EQ(copy.m_nNumVisible, 3);

    copy.Detach();
    EXPECT_EQ(copy.m_pPrev, nullptr);
    EXPECT_EQ(copy.m_pNext, nullptr);
    EXPECT_FALSE(copy.m_bAttached);
    // The source's ring is whole: a -> b -> c -> a both ways.
    EXPECT_EQ(a.m_pNext, &b);
    EXPECT_EQ(c.m_pPrev, &b);
    EXPECT_EQ(b.m_pNext, &c);
    EXPECT_EQ(b.m_pPrev, &a);
    EXPECT_TRUE(cListSubscriber::IsInRing(TestSubscriber::s_pHead, &b));
    EXPECT_FALSE(cListSubscriber::IsInRing(TestSubscriber::s_pHead, &copy));
}

TEST_F(ListSubscriberTest, DestroyingAnAttachedSubscriberAsserts)
{
    // A subscriber whose owner forgot to detach it; nothing detaches it on
    // the way out.
    struct Forgotten : cListSubscriber {
        Forgotten() : cListSubscriber(nullptr) {}
        void AssignCopy(cBase const*) override {}
        int GetIndex(void*) const override { return -1; }
        void* GetItem(int) const override { return nullptr; }
    };
    // Declared outside the inner blocks so that it is still catching when their subscribers are
    // destroyed; the count adds up over both blocks.
    AssertCatcher asserts;
    {
        Forgotten s;
        s.Attach();
    }
    EXPECT_EQ(asserts.Count(), 1);
    {
        Forgotten s;
        s.Attach();
        s.Detach();
    }
    EXPECT_EQ(asserts.Count(), 1) << "a detached subscriber goes quietly";
}

TEST_F(ListSubscriberTest, LinkingAMemberAgainAsserts)
{
    TestSubscriber a;
    a.Attach();
    {
        AssertCatcher asserts;
        cListSubscriber::Link(TestSubscriber::s_pHead, &a);
        EXPECT_EQ(asserts.Count(), 1);
    }
    // The refused second link must leave the ring intact, or this detach would not empty it for
    // the check in TearDown.
    a.Detach();
}

class ListSubscriberFileTest : public ListSubscriberTest {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own disc.
    TestDisc m_disc;
};

TEST_F(ListSubscriberFileTest, StoredFormIsAnEmptyVersionOneBlock)
{
    {
        TestSubscriber s;
        cFile file;
        ASSERT_TRUE(file.Create("s.bin"));
        s.Write(file);
        file.Close(false);
    }
    BigEndianBytes expected;
    // With no content the end marker starts at offset 20, the block's recorded end; its four bytes
    // bring the position after reading to 24.
    expected.FileHeader().BlockBegin(20, 1).BlockEnd().FileTrailer();
    EXPECT_EQ(m_disc.GetFile("s.bin"), expected.Get());

    TestSubscriber s;
    cFile file;
    ASSERT_TRUE(file.Open("s.bin"));
    EXPECT_TRUE(s.Read(file, nullptr));
    EXPECT_EQ(file.GetCurrentPos(), 24u);
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
}

TEST_F(ListSubscriberFileTest, ReadRefusesOtherVersionsAndDamagedBlocks)
{
    // A block with a usable end offset is refused but still passed over: version 2 ends at 24 plus
    // a 4-byte marker, so reading stops at 28. Without a usable end there is no place to go on
    // from, and the file is marked as failed instead.
    struct Case {
        char const* pWhat;
        BigEndianBytes bytes;
        // Where the file is left; 0 where the block could not be trusted.
        unsigned int nPosAfter;
    } const cases[] = {
        {"version 2 with content", BigEndianBytes().FileHeader().BlockBegin(24, 2).U32(7).BlockEnd(), 28},
        {"a wrong end marker", BigEndianBytes().FileHeader().BlockBegin(20, 1).U32(0xBEBEBEBF), 24},
        {"an end offset past the file", BigEndianBytes().FileHeader().BlockBegin(400, 1).BlockEnd(), 0},
        {"a truncated header", BigEndianBytes().FileHeader().U32(kBlockBeginMarker).U32(20), 0},
    };
    for (Case const& c : cases) {
        m_disc.PutFile("s.bin", c.bytes);
        TestSubscriber s;
        cFile file;
        ASSERT_TRUE(file.Open("s.bin")) << c.pWhat;
        EXPECT_FALSE(s.Read(file, nullptr)) << c.pWhat;
        if (c.nPosAfter)
            EXPECT_EQ(file.GetCurrentPos(), c.nPosAfter) << c.pWhat;
        else
            EXPECT_TRUE(file.HasFailed()) << c.pWhat;
        file.Close(false);
    }
}

} // namespace
