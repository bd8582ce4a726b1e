/*
 * Exercises the type tests, owner chain, copying and owning pointer slots of cBase with five small
 * classes made for the purpose. The tests create objects in the fixture's pool and mostly hold
 * them in handles from Own, so they are deleted when the test body ends. Nodes and others are
 * counted in a global as they come and go, and the fixture's destructor expects that count to be
 * back at zero. A test must therefore delete, or leave to a slot or handle, each object it makes.
 */
#include "core/cBase.h"

#include "core/cBasePtr.h"
#include "core/cMemPool.h"
#include "core/cTypeRegistration.h"
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <cstdint>

// Test classes, registered from this file's static initialisation like every
// class of the system, with ids 980 to 984 from the range the class table
// leaves free:
//   cTestNode (980) -> cBase, cTestLeaf (981) -> cTestNode,
//   cTestOther (982) -> cBase, cTestHolder (983) -> cBase,
//   cTestAbstract (984) -> cBase, without a creation function.

namespace {

// Raised by the constructors of cTestNode and cTestOther and lowered by their destructors. A
// cTestLeaf counts through its base class; cTestHolder and cTestAbstract are not counted, so the
// numbers the tests expect leave holders out.
int g_nLiveObjects = 0;

class cTestNode : public cBase {
public:
    C_TYPE(cTestNode)

    explicit cTestNode(cBase* pOwner) : cBase(pOwner) { ++g_nLiveObjects; }
    ~cTestNode() override { --g_nLiveObjects; }
    // The cast is unchecked, so pSource must be a cTestNode or derived from it. Only the value is
    // taken; the owner stays as the constructor set it.
    void AssignCopy(cBase const* pSource) override { m_nValue = static_cast<cTestNode const*>(pSource)->m_nValue; }

    int m_nValue = 0;
};

class cTestLeaf : public cTestNode {
public:
    C_TYPE(cTestLeaf)

    explicit cTestLeaf(cBase* pOwner) : cTestNode(pOwner) {}
};

class cTestOther : public cBase {
public:
    C_TYPE(cTestOther)

    explicit cTestOther(cBase* pOwner) : cBase(pOwner) { ++g_nLiveObjects; }
    ~cTestOther() override { --g_nLiveObjects; }
    void AssignCopy(cBase const*) override {}
};

class cTestHolder : public cBase {
public:
    C_TYPE(cTestHolder)

    explicit cTestHolder(cBase* pOwner) : cBase(pOwner), m_child(this) {}
    // Hands the work to the slot's assignment, which makes a deep copy owned by this holder.
    // Copying the raw pointer instead would leave two holders deleting one node.
    void AssignCopy(cBase const* pSource) override { m_child = static_cast<cTestHolder const*>(pSource)->m_child; }

    // Built with the holder itself as owner, so the slot can name its owner before it has held
    // anything.
    cBasePtrT<cTestNode> m_child;
};

class cTestAbstract : public cBase {
public:
    C_ABSTRACT_TYPE(cTestAbstract)

    explicit cTestAbstract(cBase* pOwner) : cBase(pOwner) {}
    void AssignCopy(cBase const*) override {}
};

C_TYPE_DEFINE(cTestNode, cBase, .m_nTypeId = 980);
C_TYPE_DEFINE(cTestLeaf, cTestNode, .m_nTypeId = 981);
C_TYPE_DEFINE(cTestOther, cBase, .m_nTypeId = 982);
C_TYPE_DEFINE(cTestHolder, cBase, .m_nTypeId = 983);
C_TYPE_DEFINE(cTestAbstract, cBase, .m_nTypeId = 984);

class cBaseTest : public ::testing::Test {
protected:
    cBaseTest() : m_pool("cBaseTest", 64 * 1024, 0) {}
    // Runs after the test body's handles are gone and before m_pool is destroyed. The count is not
    // reset between tests, so a leak in one also shows in those that follow it in the same
    // process.
    ~cBaseTest() override { EXPECT_EQ(g_nLiveObjects, 0) << "objects leaked or deleted twice"; }

    template <class T>
    T* Make(cBase* pOwner = nullptr)
    {
        // The cast down is valid because T::New creates a T. The caller receives a bare pointer
        // and has to pass it to Own, put it in a slot or delete it.
        return static_cast<T*>(T::New(&m_pool, pOwner));
    }

    cDynamicMemPool m_pool;
};

using cBasePtrTest = cBaseTest;

// A visitor for VisitReferences. pData must point to at least two cBase pointers; a second visit
// would overwrite the first.
void RecordVisit(cBase* pFrom, cBase* pObject, void* pData)
{
    auto* pSeen = static_cast<cBase**>(pData);
    pSeen[0] = pFrom;
    pSeen[1] = pObject;
}

} // namespace

TEST_F(cBaseTest, StartUpRegisteredTheTestClassesAncestorsFirst)
{
    // The type id is the index into the table: id 980 is entry 980.
    EXPECT_EQ(cTestNode::s_pType, &cType::s_types[980]);
    EXPECT_EQ(cTestLeaf::s_pType, &cType::s_types[981]);
    EXPECT_EQ(cTestLeaf::s_pType->GetParentType(), cTestNode::s_pType);
    EXPECT_EQ(cTestNode::s_pType->GetParentType(), cBase::s_pType);
    EXPECT_EQ(cType::s_types[981].GetNewFunc(), &cTestLeaf::New);
}

TEST_F(cBaseTest, TypeTestsFollowTheParentChain)
{
    auto pLeaf = Own(Make<cTestLeaf>());
    cBase* pObject = pLeaf.get();
    struct Case {
        cType const* pType;
        bool bIsA;
        bool bIsExactlyA;
    };
    // The null row shows that a missing type matches nothing in either test, not even as a cBase.
    Case const cases[] = {
        {cTestLeaf::Type(), true, true}, {cTestNode::Type(), true, false}, // the parent: IsA but not exactly
        {cBase::Type(), true, false},    {cTestOther::Type(), false, false}, {nullptr, false, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(pObject->IsA(c.pType), c.bIsA);
        EXPECT_EQ(pObject->IsExactlyA(c.pType), c.bIsExactlyA);
    }
}

TEST_F(cBaseTest, DcastTestsTheTypeAndToleratesNull)
{
    auto pLeaf = Own(Make<cTestLeaf>());
    auto pOther = Own(Make<cTestOther>());
    cBase* pLeafBase = pLeaf.get();
    cBase const* pConstLeaf = pLeaf.get();

    EXPECT_EQ(dcast<cTestNode*>(pLeafBase), pLeaf.get());
    EXPECT_EQ(dcast<cTestLeaf*>(pLeafBase), pLeaf.get());
    EXPECT_EQ(dcast<cTestNode const*>(pConstLeaf), pLeaf.get());
    // The cast to cBase makes dcast start from the root class, so the answer has to come from the
    // object's type at run time.
    EXPECT_EQ(dcast<cTestNode*>(static_cast<cBase*>(pOther.get())), nullptr);
    EXPECT_EQ(dcast<cTestNode*>(static_cast<cBase*>(nullptr)), nullptr);
    pLeaf.reset();
    pOther.reset();
}

TEST_F(cBaseTest, GetFirstOwnerStartsAboveTheObject)
{
    // other (root) <- node <- leaf <- node2
    auto pRoot = Own(Make<cTestOther>());
    // Locals are destroyed in reverse order, so each object in the chain goes before the one that
    // owns it.
    auto pNode = Own(Make<cTestNode>(pRoot.get()));
    auto pLeaf = Own(Make<cTestLeaf>(pNode.get()));
    auto pNode2 = Own(Make<cTestNode>(pLeaf.get()));

    // The search goes up from node2 and meets the leaf first. A cTestLeaf is a cTestNode, so it
    // stops there and does not reach pNode.
    EXPECT_EQ(pNode2->GetFirstOwner(cTestNode::Type()), pLeaf.get()); // the nearest, a derived type
    EXPECT_EQ(pNode2->GetFirstOwner(cTestOther::Type()), pRoot.get());
    EXPECT_EQ(pLeaf->GetFirstOwner(cTestLeaf::Type()), nullptr); // never the object itself
    EXPECT_EQ(pNode2->GetFirstOwner(cBase::Type()), pLeaf.get());
    EXPECT_EQ(pNode2->GetFirstOwner(nullptr), nullptr);
    EXPECT_EQ(pRoot->GetFirstOwner(cBase::Type()), nullptr);
}

TEST_F(cBaseTest, CopyCreatesTheSameClassInTheGivenPoolAndOwner)
{
    // Declared before pCopy so that the pool outlives the copy living in it, even if a failed
    // assertion leaves the test early.
    cDynamicMemPool otherPool("cBaseTest.copies", 16 * 1024, 0);
    auto pOwner = Own(Make<cTestOther>());
    auto pLeaf = Own(Make<cTestLeaf>());
    pLeaf->m_nValue = 42;

    auto pCopy = Own(pLeaf->Copy(&otherPool, pOwner.get()));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy.get(), pLeaf.get());
    EXPECT_TRUE(pCopy->IsExactlyA(cTestLeaf::Type()));
    EXPECT_EQ(static_cast<cTestLeaf*>(pCopy.get())->m_nValue, 42);
    EXPECT_EQ(pCopy->GetOwner(), pOwner.get());
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pCopy.get()), &otherPool);

    // A class without a creation function gives no copy.
    auto pAbstract = Own(new (&m_pool) cTestAbstract(nullptr));
    // The pool has room and the object exists, so the null can only come from the class having no
    // creation function.
    EXPECT_EQ(pAbstract->Copy(&m_pool, nullptr), nullptr);

    pCopy.reset();
    pLeaf.reset();
    pOwner.reset();
    pAbstract.reset();
}

TEST_F(cBaseTest, CopyOfAFullPoolGivesNone)
{
    cStaticMemPool tiny("cBaseTest.tiny", 256, 0);
    auto pNode = Own(Make<cTestNode>());
    int nCopies = 0;
    // Copy returns null once the 256 bytes are used up, and that ends the loop.
    while (cBase* pCopy = pNode->Copy(&tiny, nullptr)) {
        ++nCopies;
        // The destructor is virtual, so this also runs ~cTestNode and brings the live count back
        // down.
        pCopy->~cBase(); // the bump pool frees nothing: end the object, keep the block
        // Keeps a pool that never fills from looping forever: 256 objects, each larger than a
        // byte, cannot fit in 256 bytes.
        ASSERT_LT(nCopies, 256);
    }
    // Without one success, a pool too small for any node would pass as well.
    EXPECT_GT(nCopies, 0);
}

TEST_F(cBaseTest, PlainOperationsOfTheRoot)
{
    auto pOwner = Own(Make<cTestOther>());
    auto pObject = Own(new (&m_pool) cTestAbstract(pOwner.get()));
    cTestAbstract other(nullptr);

    *pObject = other; // assignment copies nothing, the owner stays
    EXPECT_EQ(pObject->GetOwner(), pOwner.get());

    // The text fills all eight bytes, seven letters and the terminator, so reading back an empty
    // name proves that GetName wrote to the buffer.
    char name[8] = "garbage";
    pObject->GetName(name);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(pObject->IsEditable());
    EXPECT_EQ(pObject->GetProperties(), nullptr);

    // Starts as two nulls, so the values checked below can only come from the visitor. The object
    // passes on the given pFrom and itself.
    cBase* seen[2] = {};
    pObject->VisitReferences(0x0200, pOwner.get(), RecordVisit, seen, 0);
    EXPECT_EQ(seen[0], pOwner.get());
    EXPECT_EQ(seen[1], pObject.get());
    pObject->VisitReferences(0x0200, pOwner.get(), nullptr, nullptr, 0); // no visitor: nothing to call
}

TEST_F(cBasePtrTest, IsOneWordThatRemembersItsOwnerWhenEmpty)
{
    // One word has no room for an object and an owner side by side, yet the slot must be able to
    // name both, as the checks before and after Set show.
    static_assert(sizeof(cBasePtr) == sizeof(uintptr_t));
    static_assert(sizeof(cBasePtrT<cTestNode>) == sizeof(uintptr_t));
    cTestHolder* pHolder = Make<cTestHolder>();
    EXPECT_EQ(static_cast<cBase*>(pHolder->m_child), nullptr);
    EXPECT_EQ(pHolder->m_child.operator->(), nullptr);
    EXPECT_EQ(pHolder->m_child.GetOwner(), pHolder);
    EXPECT_FALSE(pHolder->m_child != nullptr);

    cTestNode* pNode = Make<cTestNode>(pHolder);
    // Set takes over the object without copying it: the slot returns the same address afterwards.
    // The node was made with the slot's owner as its own.
    pHolder->m_child.Set(pNode);
    EXPECT_EQ(pHolder->m_child.operator->(), pNode);
    EXPECT_FALSE(pHolder->m_child != pNode);
    EXPECT_TRUE(pHolder->m_child != nullptr);
    EXPECT_EQ(pHolder->m_child.GetOwner(), pHolder);
    // Only the node is counted, so the fixture's final check is what proves that it went with the
    // holder.
    delete pHolder; // deletes the held node with it
}

TEST_F(cBasePtrTest, AssignmentMakesADeepCopyInThePointersPool)
{
    cDynamicMemPool sourcePool("cBaseTest.source", 16 * 1024, 0);
    auto pSource = Own(static_cast<cTestHolder*>(cTestHolder::New(&sourcePool, nullptr)));
    cTestLeaf* pLeaf = static_cast<cTestLeaf*>(cTestLeaf::New(&sourcePool, pSource.get()));
    pLeaf->m_nValue = 7;
    pSource->m_child.Set(pLeaf);

    auto pTarget = Own(Make<cTestHolder>());
    // Source and target differ in pool and owner, so the checks below can tell which side the copy
    // took each from.
    pTarget->m_child = pSource->m_child;

    cTestNode* pCopy = pTarget->m_child.operator->();
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pLeaf);
    // The slot is declared for cTestNode, but the copy follows the object's own class and is not
    // cut down to a node.
    EXPECT_TRUE(pCopy->IsExactlyA(cTestLeaf::Type()));
    EXPECT_EQ(pCopy->m_nValue, 7);
    EXPECT_EQ(pCopy->GetOwner(), pTarget.get());         // the pointer's owner, not the source's
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pCopy), &m_pool); // where the pointer lives
    EXPECT_EQ(pSource->m_child.operator->(), pLeaf);     // the source keeps its object

    // A copy of the holder copies its child deeply too.
    auto pHolderCopy = Own(pTarget->Copy(&m_pool, nullptr));
    cTestNode* pGrandCopy = static_cast<cTestHolder*>(pHolderCopy.get())->m_child.operator->();
    ASSERT_NE(pGrandCopy, nullptr);
    EXPECT_NE(pGrandCopy, pCopy);
    EXPECT_EQ(pGrandCopy->GetOwner(), pHolderCopy.get());
    EXPECT_EQ(pGrandCopy->m_nValue, 7);
}

TEST_F(cBasePtrTest, AssigningAnEmptyPointerDeletesTheHeldObject)
{
    auto pTarget = Own(Make<cTestHolder>());
    auto pEmptySource = Own(Make<cTestHolder>());
    pTarget->m_child.Set(Make<cTestNode>(pTarget.get()));
    // The one object is the node; the two holders do not count.
    ASSERT_EQ(g_nLiveObjects, 1);

    pTarget->m_child = pEmptySource->m_child;
    EXPECT_EQ(g_nLiveObjects, 0);
    EXPECT_EQ(static_cast<cBase*>(pTarget->m_child), nullptr);
    EXPECT_EQ(pTarget->m_child.GetOwner(), pTarget.get()); // its own owner, not the source's

    pTarget.reset();
    pEmptySource.reset();
}

TEST_F(cBasePtrTest, AssignmentReplacesAnObjectOfAnotherClassAndIgnoresItself)
{
    auto pTarget = Own(Make<cTestHolder>());
    auto pSource = Own(Make<cTestHolder>());
    cTestNode* pHeld = Make<cTestNode>(pTarget.get());
    pTarget->m_child.Set(pHeld);
    pSource->m_child.Set(Make<cTestLeaf>(pSource.get()));

    // Deleting the held object before copying would destroy the source here, so the slot has to
    // notice that both sides are the same.
    pTarget->m_child = pTarget->m_child; // nothing happens
    EXPECT_EQ(pTarget->m_child.operator->(), pHeld);

    pTarget->m_child = pSource->m_child;
    EXPECT_TRUE(pTarget->m_child->IsExactlyA(cTestLeaf::Type()));
    // The two are the leaf in the source and its copy in the target.
    EXPECT_EQ(g_nLiveObjects, 2); // the old node went, the copy came

    // Setting null deletes the copy and leaves the source's leaf as the one live object.
    pTarget->m_child.Set(nullptr);
    EXPECT_EQ(g_nLiveObjects, 1);
    EXPECT_EQ(pTarget->m_child.GetOwner(), pTarget.get());
    pTarget.reset();
    pSource.reset();
}

TEST_F(cBasePtrTest, ReleaseGivesUpTheObjectAndKeepsTheOwner)
{
    auto pHolder = Own(Make<cTestHolder>());
    cTestNode* pNode = Make<cTestNode>(pHolder.get());
    pHolder->m_child.Set(pNode);
    // After Release the holder no longer deletes the node, so the handle has to.
    auto pReleased = Own(pHolder->m_child.Release());
    EXPECT_EQ(pReleased.get(), pNode);
    EXPECT_EQ(pHolder->m_child.Get(), nullptr);
    EXPECT_EQ(pHolder->m_child.GetOwner(), pHolder.get());
    EXPECT_EQ(pHolder->m_child.Release(), nullptr);
    EXPECT_EQ(g_nLiveObjects, 1);
}

TEST_F(cBasePtrTest, AReadKeepsOnlyMembersOfTheSlotsClass)
{
    TestDisc disc;
    auto pHolder = Own(Make<cTestHolder>());
    // Stores two members in one block, the slot as it is and then pMember, and reads only the
    // second back into the slot. This way an object can reach the slot that Set would not accept.
    // An ASSERT in here leaves just the lambda, not the test.
    auto readMember = [&](cBase const* pMember) {
        {
            cFile file;
            ASSERT_TRUE(file.Create("member.bin"));
            cWriteBlock block(file, 1);
            pHolder->m_child.Write(block); // the slot's own form, for the empty case
            block.WriteBase(pMember);
            block.End();
            file.Close(true);
        }
        cFile file;
        ASSERT_TRUE(file.Open("member.bin"));
        cReadBlock block(file, 1, true);
        // Passes over what the slot wrote for itself, so that the read below starts at pMember.
        block.SkipBase();
        pHolder->m_child.Read(block, &m_pool);
        file.Close(false);
    };
    auto pLeaf = Own(Make<cTestLeaf>());
    readMember(pLeaf.get());
    ASSERT_NE(pHolder->m_child.Get(), nullptr);
    EXPECT_TRUE(pHolder->m_child->IsExactlyA(cTestLeaf::Type()));
    EXPECT_EQ(pHolder->m_child->GetOwner(), pHolder.get());

    // An object of another class where a node belongs: deleted, slot empty.
    auto pOther = Own(Make<cTestOther>());
    // The slot still holds the leaf from the first read, so this also shows that the old object
    // does not survive a rejected one.
    readMember(pOther.get());
    EXPECT_EQ(pHolder->m_child.Get(), nullptr);
    EXPECT_EQ(pHolder->m_child.GetOwner(), pHolder.get());
    pLeaf.reset();
    pOther.reset();
    // With both originals gone, zero means that the rejected object and the leaf read earlier were
    // deleted too.
    EXPECT_EQ(g_nLiveObjects, 0);
}
