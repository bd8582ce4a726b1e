/*
 * Exercises the path queries of cXML: dotted element names, an index such as a[2], an attribute
 * after @ and a filter such as [@id="7"]. Find looks a node up or, when its flag is true, creates
 * what is missing; other calls take the same paths to count elements or to read and set text.
 * Siblings and attributes lie in circular rings, which the helpers walk to check the structure a
 * query leaves behind. The fixture's document lives in a memory pool, and the last test exhausts a
 * small pool of its own.
 */
#include "core/cXML.h"

#include "core/cMemPool.h"
#include "core/cParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cNode = cXML::cNode;
using cElement = cXML::cElement;

class XMLTest : public testing::Test {
protected:
    // The document lies in the pool, so that its nodes are taken from it.
    cXML& Doc() { return *m_pDoc; }

    // The names of the ring's members from its entry on.
    static std::vector<std::string> Names(cNode const* pEntry)
    {
        std::vector<std::string> names;
        // The ring has no null end: the walk stops on meeting its entry again, so the entry is
        // taken before the test. A null entry gives no names.
        if (cNode const* p = pEntry) {
            do {
                names.push_back(p->m_pName);
                p = p->m_pNext;
            } while (p != pEntry);
        }
        return names;
    }
    static cElement* Child(cElement* pParent, int i)
    {
        // Counts from 0 over siblings of whatever name and wraps round: i = 3 of three children is
        // the first again. The parent must have a child.
        cNode* p = pParent->m_pChildren;
        while (i-- > 0)
            p = p->m_pNext;
        return static_cast<cElement*>(p);
    }

    // Must stay before m_pDoc: members are initialized in declaration order, and the document is
    // allocated from this pool.
    cDynamicMemPool m_pool{"cXMLTest", 64 * 1024, 0};
    cXML* m_pDoc = new (&m_pool) cXML(&m_pool);
};

TEST_F(XMLTest, CreatingAnIndexedPathMakesEveryElementUpToIt)
{
    // Indexes count from 0, so a[2] needs three elements named a.
    cNode* pNode = Doc().Find("stats.a[2]", true);
    ASSERT_NE(pNode, nullptr);
    cElement* pStats = Doc().GetRoot();
    ASSERT_NE(pStats, nullptr);
    EXPECT_EQ(Names(pStats), (std::vector<std::string>{"stats"}));
    EXPECT_EQ(Names(pStats->m_pChildren), (std::vector<std::string>{"a", "a", "a"}));
    EXPECT_EQ(Child(pStats, 2), pNode) << "the last element created is the one named";
    EXPECT_EQ(Child(pStats, 0)->m_pName, Child(pStats, 2)->m_pName) << "one interned name";
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pNode), &m_pool);

    EXPECT_EQ(Doc().NumElements("stats.a"), 3);
    EXPECT_EQ(Doc().Find("stats.a[1]", false), Child(pStats, 1));
    EXPECT_EQ(Doc().Find("stats.a", false), Child(pStats, 0));
    EXPECT_EQ(Doc().Find("stats.a[3]", false), nullptr);
    EXPECT_EQ(Doc().Find("stats.a[2]", true), pNode) << "an existing element is found, not made again";

    // A head that lacks namesakes gets only the missing ones.
    cNode* pFifth = Doc().Find("stats.a[4]", true);
    EXPECT_EQ(Doc().NumElements("stats.a"), 5);
    EXPECT_EQ(Child(pStats, 4), pFifth);
    EXPECT_TRUE(Doc().IsValid());
}

TEST_F(XMLTest, IndexCountsOnlySiblingsOfTheName)
{
    ASSERT_NE(Doc().Find("stats.b", true), nullptr);
    // Both a elements are made after b, so a[1] is the third child, not the second.
    cNode* pSecondA = Doc().Find("stats.a[1]", true);
    ASSERT_NE(pSecondA, nullptr);
    EXPECT_EQ(Doc().Find("stats.a[1]", false), pSecondA) << "a sibling of another name comes first";
    EXPECT_EQ(Doc().Find("stats.a[1]", true), pSecondA);
    EXPECT_EQ(Doc().NumElements("stats.a"), 2);

    // The new b goes to the end of the ring, behind both a elements, so b[1] is the fourth child.
    cNode* pSecondB = Doc().Find("stats.b[1]", true);
    EXPECT_EQ(Names(Doc().GetRoot()->m_pChildren), (std::vector<std::string>{"b", "a", "a", "b"}));
    EXPECT_EQ(Doc().Find("stats.b[1]", false), pSecondB);
    EXPECT_EQ(Doc().NumElements("stats.b"), 2);
    EXPECT_EQ(Doc().NumElements("stats.c"), 0);
}

TEST_F(XMLTest, FilterQueryCreatesItsAttributeOnceAndThenFindsTheElement)
{
    cNode* pPlayer = Doc().Find("stats.player[@id=\"7\"]", true);
    ASSERT_NE(pPlayer, nullptr);
    cElement* pElement = static_cast<cElement*>(pPlayer);
    EXPECT_EQ(Names(pElement->m_pAttributes), (std::vector<std::string>{"id"}));
    EXPECT_STREQ(pElement->m_pAttributes->m_pText, "7");

    EXPECT_EQ(Doc().Find("stats.player[@id=\"7\"]", true), pPlayer);
    EXPECT_EQ(Doc().Find("stats.player[@id = \"7\" ]", false), pPlayer) << "blanks around '=' and before ']'";
    EXPECT_EQ(Names(pElement->m_pAttributes), (std::vector<std::string>{"id"})) << "the attribute is made once";
    EXPECT_EQ(Names(Doc().GetRoot()->m_pChildren), (std::vector<std::string>{"player"}));
    EXPECT_TRUE(Doc().HasAttribute("stats.player@id"));
    EXPECT_EQ(Doc().NumElements("stats.player@id"), 0) << "the path ends at an attribute";
    EXPECT_STREQ(Doc().GetText("stats.player@id"), "7");

    // Another value makes another element, which no namesake list counts.
    cNode* pOther = Doc().Find("stats.player[@id=\"8\"]", true);
    ASSERT_NE(pOther, nullptr);
    EXPECT_NE(pOther, pPlayer);
    EXPECT_EQ(Doc().NumElements("stats.player"), 1);
    EXPECT_EQ(Doc().Find("stats.player[@id=\"8\"]", false), pOther);
    EXPECT_EQ(Doc().Find("stats.player[@name=\"8\"]", false), nullptr);
}

TEST_F(XMLTest, FilterValuesDecodeTheFourReferences)
{
    struct Case {
        std::string m_value;
        std::string m_decoded;
    };
    // After a decoded quote, the rest amp; is copied as it stands. An unknown reference and a lone
    // & stay unchanged, and a value is cut to 255 characters.
    Case const cases[] = {
        {"&lt;&gt;&amp;&quot;", "<>&\""},
        {"&quot;amp;", "\"amp;"},
        {"&foo;", "&foo;"},
        {"a&b", "a&b"},
        {std::string(300, 'x'), std::string(255, 'x')},
    };
    int i = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_value.substr(0, 20));
        // Each case gets an element of its own, so a path without a filter, such as e0@v, leads to
        // this case's value.
        std::string const name = "e" + std::to_string(i++);
        ASSERT_NE(Doc().Find((name + "[@v=\"" + c.m_value + "\"]").c_str(), true), nullptr);
        EXPECT_EQ(std::string(Doc().GetText((name + "@v").c_str())), c.m_decoded);
    }

    // Room for three characters and the terminator: the reference decodes to one, a and b follow,
    // c is dropped. The parser still moves past c, up to the closing quote.
    char buffer[4];
    cParser parser("&lt;abc\"rest");
    cXML::ParseText(parser, buffer, sizeof buffer, cXML::NODE_ATTRIBUTE);
    EXPECT_STREQ(buffer, "<ab") << "cut to the buffer and terminated";
    EXPECT_STREQ(parser.m_pPos, "\"rest") << "the closing quote is not consumed";
    cParser elementText("a\"b<c");
    cXML::ParseText(elementText, buffer, sizeof buffer, cXML::NODE_ELEMENT);
    EXPECT_STREQ(buffer, "a\"b");
}

TEST_F(XMLTest, IndexTextThatIsNotAPlainNumberIsZero)
{
    cNode* pFirst = Doc().Find("a", true);
    cNode* pSecond = Doc().Find("a[1]", true);
    ASSERT_NE(pSecond, nullptr);
    // With creation allowed, a text wrongly read as 1 would give pSecond and a larger index would
    // add elements; these must all act as a[0]. The last number does not fit in 32 bits.
    for (char const* pPath : {"a[x]", "a[1 ]", "a[ 1]", "a[]", "a[-1]", "a[+1]", "a[1x]", "a[99999999999]"})
        EXPECT_EQ(Doc().Find(pPath, true), pFirst) << pPath;
    EXPECT_EQ(Doc().Find("a[01]", false), pSecond);
    for (char const* pPath : {"a[1", "a[", "a[1.b"})
        EXPECT_EQ(Doc().Find(pPath, true), nullptr) << pPath << ": no ']'";
    EXPECT_EQ(Doc().NumElements("a"), 2) << "a malformed index creates nothing";
    EXPECT_EQ(Names(Doc().GetRoot()), (std::vector<std::string>{"a", "a"}));
}

TEST_F(XMLTest, NamesLongerThanAPoolStringAreRefusedNotMerged)
{
    // 31 characters is the longest name accepted, for elements and attributes alike.
    std::string const longest(31, 'n');
    ASSERT_NE(Doc().Find((longest + "@" + longest).c_str(), true), nullptr);
    EXPECT_TRUE(Doc().HasAttribute((longest + "@" + longest).c_str()));

    // Two names alike in their first 31 characters.
    std::string const first = std::string(31, 'n') + "1";
    std::string const second = std::string(31, 'n') + "2";
    std::string const veryLong(100, 'v');
    // The long name is tried at the top level and as child, attribute and filter. The paths that
    // begin with the accepted name reach an existing element first, and the refusal must leave no
    // new node on it.
    for (std::string const& path :
         {first, second, veryLong, longest + "." + first, longest + "@" + first, longest + "[@" + first + "=\"1\"]"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Doc().Find(path.c_str(), true), nullptr);
        EXPECT_FALSE(Doc().SetText(path.c_str(), "x", true));
    }
    EXPECT_EQ(Doc().FindElement(nullptr, first.c_str(), 0, nullptr, nullptr, true), nullptr);
    EXPECT_EQ(Doc().FindAttribute(Doc().GetRoot(), first.c_str(), true), nullptr);
    EXPECT_TRUE(Doc().IsValid()) << "a refused query is no allocation failure";
    EXPECT_EQ(Names(Doc().GetRoot()), (std::vector<std::string>{longest}));
    EXPECT_EQ(Names(Doc().GetRoot()->m_pAttributes), (std::vector<std::string>{longest}));
    EXPECT_EQ(Doc().GetRoot()->m_pChildren, nullptr);
}

TEST_F(XMLTest, TextsAreSetAndRead)
{
    ASSERT_NE(Doc().Find("stats.a", true), nullptr);
    // Empty text means the node exists without text; null means there is no such node.
    EXPECT_STREQ(Doc().GetText("stats.a"), "") << "an existing node without text";
    EXPECT_EQ(Doc().GetText("stats.b"), nullptr);
    EXPECT_FALSE(Doc().SetText("stats.b", "x", false));
    EXPECT_EQ(Doc().Find("stats.b", false), nullptr);

    EXPECT_TRUE(Doc().SetText("stats.b@score", "120", true));
    EXPECT_STREQ(Doc().GetText("stats.b@score"), "120");
    cNode* pScore = Doc().Find("stats.b@score", false);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pScore->m_pText), &m_pool);
    // The source is the very buffer being replaced, so it must not be freed before its text is
    // copied.
    EXPECT_TRUE(pScore->SetText(pScore->m_pText)) << "a node given its own text";
    EXPECT_STREQ(Doc().GetText("stats.b@score"), "120");

    // Empty text is stored as a null m_pText, which GetText turns back into an empty string.
    EXPECT_TRUE(Doc().SetText("stats.b@score", "", false));
    EXPECT_EQ(pScore->m_pText, nullptr);
    EXPECT_STREQ(Doc().GetText("stats.b@score"), "");
    EXPECT_TRUE(Doc().SetText("stats.a", "text", false));
    EXPECT_TRUE(Doc().SetText("stats.a", nullptr, false));
    EXPECT_STREQ(Doc().GetText("stats.a"), "");
    EXPECT_EQ(Doc().Find(nullptr, true), nullptr);
}

TEST_F(XMLTest, BlanksBeforeANameAreSkippedButBlanksAfterBelongToIt)
{
    // The blank before a and the tab before b are dropped, but the blank after a becomes part of
    // its name, so later queries must repeat it.
    cNode* pB = Doc().Find(" a .\tb", true);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(Names(Doc().GetRoot()), (std::vector<std::string>{"a "}));
    EXPECT_EQ(Doc().Find("a.b", false), nullptr);
    EXPECT_EQ(Doc().Find("a .b", false), pB);
    ASSERT_NE(Doc().Find("a .b@ id", true), nullptr);
    EXPECT_TRUE(Doc().HasAttribute("a .b@id")) << "blanks before an attribute name are skipped";
}

TEST_F(XMLTest, DeletingAnElementFreesItsWholeSubtree)
{
    // Every name interned first (pool strings live as long as the pool).
    ASSERT_NE(Doc().Find("t.a@x", true), nullptr);
    ASSERT_NE(Doc().Find("t@u", true), nullptr);
    // The baseline includes t with its subtree and the interned names, so the later comparison
    // sees only what u adds.
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();

    // Under u this makes four a elements, two more inside the last of them and an attribute on the
    // second of those. The next lines add a text and an attribute on u itself.
    ASSERT_NE(Doc().Find("u.a[3].a[1]@x", true), nullptr);
    ASSERT_TRUE(Doc().SetText("u.a[2]", "some text", false));
    ASSERT_TRUE(Doc().SetText("u@x", "v", true));
    cNode* pT = Doc().GetRoot();
    cNode* pU = pT->m_pNext;
    ASSERT_STREQ(pU->m_pName, "u");
    // Out of the top-level ring first: the document itself never removes a node.
    pT->m_pNext = pT->m_pPrev = pT;
    // Children, attributes and texts must go with the element: a block left behind would keep the
    // used size above the baseline.
    delete pU;
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
}

TEST(cXML, AllocationFailureMarksTheDocumentInvalid)
{
    // Too small for the 501 elements that a[500] needs, so that query runs out of memory part way.
    cDynamicMemPool pool("cXMLTest.small", 2 * 1024, 0);
    cXML* pDoc = new (&pool) cXML(&pool);
    EXPECT_TRUE(pDoc->IsValid());
    EXPECT_EQ(pDoc->Find("stats.a[500]", true), nullptr);
    EXPECT_FALSE(pDoc->IsValid());
    int const nMade = pDoc->NumElements("stats.a");
    EXPECT_GT(nMade, 0);
    EXPECT_LT(nMade, 501);
    EXPECT_EQ(pDoc->Find("stats.a[1]", false) != nullptr, nMade > 1) << "what was made stays usable";
    // Succeeds although the pool ran out, because stats exists and no node has to be made.
    EXPECT_NE(pDoc->Find("stats", true), nullptr);
    EXPECT_FALSE(pDoc->IsValid()) << "for good";
}

} // namespace
