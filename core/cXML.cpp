/*
 * Keeps a tree of elements and attributes and resolves dotted paths in it. Find parses a path and
 * hands each step to FindElement, which searches one ring of siblings and, when asked, makes what
 * is missing; an '@' passes to FindAttribute and ends the path. The text and counting queries all
 * go through Find. A failed allocation while building clears m_bValid, which is not set again, so
 * a caller can build a whole document and check IsValid once at the end.
 */
#include "core/cXML.h"

#include "core/cAssert.h"
#include "core/cParser.h"
#include "core/cStr.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kBlanks[] = " \t\r\n";
// One longer than the longest name a document holds, so that a longer name
// in a path shows instead of being cut.
constexpr int kNameBuffer = cXML::s_nMaxNameLength + 2;

bool IsTooLong(char const* pName) { return cStrLength(pName) > cXML::s_nMaxNameLength; }

bool IsSame(char const* a, char const* b) { return cStrCompare(a, b, false) == 0; }

// Links pNode in at the end of the ring whose entry is rpEntry, just before
// the entry; into an empty ring it goes as the entry.
void LinkAtEnd(cXML::cNode*& rpEntry, cXML::cNode* pNode)
{
    if (!rpEntry) {
        rpEntry = pNode;
        pNode->m_pNext = pNode->m_pPrev = pNode;
        return;
    }
    // The entry's m_pPrev is the last node, so no walk is needed. Appending C to the ring A, B
    // points C at A and B, then B at C, then A back at C; the entry's m_pPrev changes last because
    // the step before still reads the old last node through it.
    pNode->m_pNext = rpEntry;
    pNode->m_pPrev = rpEntry->m_pPrev;
    rpEntry->m_pPrev->m_pNext = pNode;
    rpEntry->m_pPrev = pNode;
}

// Deletes every node of the ring, from its entry on.
void DeleteRing(cXML::cNode* pEntry)
{
    if (!pEntry)
        return;
    // Opened first, so that the walk ends without looking at a deleted entry.
    pEntry->m_pPrev->m_pNext = nullptr;
    while (pEntry) {
        // Read before the delete, which frees the node holding it. Deleting an element also
        // deletes its own rings, so a whole subtree goes by recursion.
        cXML::cNode* pNext = pEntry->m_pNext;
        delete pEntry;
        pEntry = pNext;
    }
}

// The first node of the ring at pEntry, from the entry on, for which
// matches(node) holds; null when none does.
template <class Matches>
cXML::cNode* FindInRing(cXML::cNode* pEntry, Matches matches)
{
    if (!pEntry)
        return nullptr;
    cXML::cNode* pNode = pEntry;
    // The entry is both the start and the stop mark, so the stop test has to come after the first
    // node. A node alone in its ring is its own m_pNext and is tried once.
    do {
        if (matches(pNode))
            return pNode;
        pNode = pNode->m_pNext;
    } while (pNode != pEntry);
    return nullptr;
}

// The first node of the name in the ring at pEntry.
cXML::cNode* FindNamed(cXML::cNode* pEntry, char const* pName)
{
    return FindInRing(pEntry, [pName](cXML::cNode const* pNode) { return IsSame(pNode->m_pName, pName); });
}

// Reads an index from just after its '[' to just past its ']'; false when
// no ']' follows. Only digits make a number (no blanks, no sign, nothing
// beyond an int's range): any other text is index 0.
bool ReadIndex(cParser& parser, int* pnIndex)
{
    char const* pStart = parser.m_pPos;
    char const* pEnd = pStart;
    while (*pEnd && *pEnd != ']')
        ++pEnd;
    if (*pEnd != ']')
        return false;
    long long nValue = 0;
    // Empty brackets hold no number and so mean index 0.
    bool bNumber = pEnd != pStart;
    for (char const* p = pStart; bNumber && p != pEnd; ++p) {
        if (*p < '0' || *p > '9') {
            bNumber = false;
        } else {
            nValue = nValue * 10 + (*p - '0');
            // Checked after each digit, so nValue is at most INT_MAX before the next
            // multiplication and a long run of digits cannot overflow it. 2147483647 is accepted;
            // 2147483648 ends the loop and becomes index 0.
            bNumber = nValue <= INT_MAX;
        }
    }
    *pnIndex = bNumber ? static_cast<int>(nValue) : 0;
    parser.m_pPos = pEnd + 1;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Pool strings

bool cXML::cXMLString::operator<(cXMLString const& other) const
{
    return cStrCompare(m_szText, other.m_szText, false) < 0;
}

void* cXML::cStringPoolAllocator::Allocate(unsigned int nSize)
{
    cMemAllocator* pAllocator = m_pPool ? m_pPool->GetAllocator() : nullptr;
    // A tree node holds pointers and wants their alignment.
    return pAllocator ? pAllocator->Malloc(nSize, alignof(void*), __FILE__, __LINE__) : nullptr;
}

void cXML::cStringPoolAllocator::Free(void* pNode) { cMemPool::FreeToOwner(pNode); }

// ---------------------------------------------------------------------------
// Nodes

cXML::cNode::cNode(cNodeType nType, char const* pName)
    : m_nType(nType), m_pName(pName), m_pText(nullptr), m_pNext(this), m_pPrev(this)
{
}

cXML::cNode::~cNode() { cMemPool::FreeToOwner(m_pText); }

bool cXML::cNode::SetText(char const* pText)
{
    char* pCopy = nullptr;
    // Removing the text counts as success; only a copy that could not be allocated turns this
    // false.
    bool bStored = true;
    if (pText && *pText) {
        // Copied before the old text goes, so that a node can be given its
        // own text.
        unsigned int const nSize = static_cast<unsigned int>(cStrLength(pText)) + 1;
        cMemAllocator* pAllocator = cMemPool::GetPoolFromPtrOrFallback(this)->GetAllocator();
        pCopy = pAllocator ? static_cast<char*>(pAllocator->Malloc(nSize, 1, __FILE__, __LINE__)) : nullptr;
        if (pCopy)
            std::memcpy(pCopy, pText, nSize);
        bStored = pCopy != nullptr;
    }
    // The old text goes even when the copy failed, so a node never keeps a stale text after a
    // failed call.
    cMemPool::FreeToOwner(m_pText);
    m_pText = pCopy;
    return bStored;
}

cXML::cElement::~cElement()
{
    DeleteRing(m_pChildren);
    DeleteRing(m_pAttributes);
}

// ---------------------------------------------------------------------------
// The document

cXML::cXML(cMemPool* pPool) : m_pRoot(nullptr), m_bValid(true)
{
    // Must be set before the first name is interned, because the allocator returns null while it
    // has no pool.
    m_strings.GetAllocator().SetPool(pPool ? pPool : cMemPool::GetFallbackPool());
}

char const* cXML::Intern(char const* pName)
{
    cXMLString name;
    // The callers have already refused names longer than 31 characters, so this copy is never cut
    // and two distinct names cannot become one.
    cStrCopy(name.m_szText, pName, static_cast<int>(sizeof name.m_szText));
    cRedBlackTreeNode<cXMLString>* pNode = m_strings.Insert(name, false, true);
    if (!pNode) {
        m_bValid = false;
        return nullptr;
    }
    // Points into the tree node itself. Nodes keep this pointer as m_pName, so the tree node must
    // outlive them.
    return pNode->m_value.m_szText;
}

cXML::cElement* cXML::NewElement(char const* pName, cNode*& rpEntry, cElement* pHead)
{
    cElement* pElement = new (cMemPool::GetPoolFromPtrOrFallback(this)) cElement(pName);
    if (!pElement) {
        m_bValid = false;
        return nullptr;
    }
    // Joining the namesakes comes before linking into the ring: if the list cannot grow, the
    // element can be deleted while no sibling points at it.
    if (pHead && !pHead->m_namesakes.SetSize(pHead->m_namesakes.GetSize() + 1, pElement)) {
        m_bValid = false;
        delete pElement;
        return nullptr;
    }
    LinkAtEnd(rpEntry, pElement);
    return pElement;
}

cXML::cElement* cXML::FindElement(cElement* pParent, char const* pName, int nIndex, char const* pFilterName,
                                  char const* pFilterValue, bool bCreate)
{
    // The index must not be negative, because below anything less than nFound is taken for an
    // existing element.
    cAssert(nIndex >= 0);
    bool const bFilter = pFilterName && *pFilterName;
    if (!pName || IsTooLong(pName) || (bFilter && IsTooLong(pFilterName)))
        return nullptr;
    // A reference, because the first element linked into an empty ring must become the entry
    // stored in the parent or in m_pRoot.
    cNode*& rpSiblings = pParent ? pParent->m_pChildren : m_pRoot;

    // A filter takes the place of the index: nIndex is not looked at in this branch.
    if (bFilter) {
        char const* pValue = pFilterValue ? pFilterValue : "";
        if (cElement* pElement = FindFiltered(rpSiblings, pName, pFilterName, pValue))
            return pElement;
        return bCreate ? CreateFiltered(rpSiblings, pName, pFilterName, pValue) : nullptr;
    }

    // Only siblings of the name count: the first one met heads the name and
    // lists the later ones.
    cElement* pHead = static_cast<cElement*>(FindNamed(rpSiblings, pName));
    // With a head and one namesake nFound is 2: index 0 is the head and index 1 is m_namesakes[0].
    // Asking for index 4 with bCreate makes 4 + 1 - 2 = 3 elements, the last of which is the one
    // wanted.
    int const nFound = pHead ? pHead->m_namesakes.GetSize() + 1 : 0;
    if (nIndex < nFound)
        return nIndex == 0 ? pHead : pHead->m_namesakes[nIndex - 1];
    if (!bCreate)
        return nullptr;
    // Widened before adding 1, since nIndex may be INT_MAX.
    return CreateNamesakes(rpSiblings, pName, pHead, static_cast<long long>(nIndex) + 1 - nFound);
}

cXML::cElement* cXML::FindFiltered(cNode* pSiblings, char const* pName, char const* pFilterName, char const* pValue)
{
    return static_cast<cElement*>(FindInRing(pSiblings, [&](cNode* pNode) {
        if (!IsSame(pNode->m_pName, pName))
            return false;
        // Passing false keeps a search from adding the attribute to the elements it passes. An
        // attribute without text matches an empty value, but an element lacking the attribute
        // matches no value.
        cAttribute const* pAttribute = FindAttribute(static_cast<cElement*>(pNode), pFilterName, false);
        return pAttribute && IsSame(pAttribute->m_pText ? pAttribute->m_pText : "", pValue);
    }));
}

cXML::cElement* cXML::CreateFiltered(cNode*& rpSiblings, char const* pName, char const* pFilterName, char const* pValue)
{
    char const* pInterned = Intern(pName);
    if (!pInterned)
        return nullptr;
    cElement* pElement = NewElement(pInterned, rpSiblings, nullptr);
    if (!pElement)
        return nullptr;
    // If the attribute or its text cannot be stored, the element is still returned, without the
    // attribute, and m_bValid is what tells of the failure.
    cAttribute* pAttribute = FindAttribute(pElement, pFilterName, true);
    if (pAttribute && !pAttribute->SetText(pValue)) {
        m_bValid = false;
        // The element's only attribute: dropping it empties the ring.
        pElement->m_pAttributes = nullptr;
        delete pAttribute;
    }
    return pElement;
}

cXML::cElement* cXML::CreateNamesakes(cNode*& rpSiblings, char const* pName, cElement* pHead, long long nCount)
{
    char const* pInterned = Intern(pName);
    if (!pInterned)
        return nullptr;
    cElement* pLast = nullptr;
    // For index 3 of a name not yet present this makes four elements: the first becomes the head
    // and the others fill its m_namesakes 0 to 2. nCount is at least 1, because FindElement comes
    // here only when nIndex is not below nFound. Elements made before a failure stay in the ring.
    for (long long i = 0; i < nCount; ++i) {
        pLast = NewElement(pInterned, rpSiblings, pHead);
        if (!pLast)
            return nullptr;
        if (!pHead)
            pHead = pLast;
    }
    return pLast;
}

cXML::cAttribute* cXML::FindAttribute(cElement* pElement, char const* pName, bool bCreate)
{
    if (!pElement || !pName || IsTooLong(pName))
        return nullptr;
    if (cNode* pNode = FindNamed(pElement->m_pAttributes, pName))
        return static_cast<cAttribute*>(pNode);
    if (!bCreate)
        return nullptr;
    // Interned only once the search has failed and creation is wanted, so a plain query adds
    // nothing to the string pool.
    char const* pInterned = Intern(pName);
    if (!pInterned)
        return nullptr;
    cAttribute* pAttribute = new (cMemPool::GetPoolFromPtrOrFallback(this)) cAttribute(pInterned);
    if (!pAttribute) {
        m_bValid = false;
        return nullptr;
    }
    LinkAtEnd(pElement->m_pAttributes, pAttribute);
    return pAttribute;
}

void cXML::ParseText(cParser& parser, char* pBuffer, int nSize, cNodeType nType)
{
    struct cEntity {
        char const* m_pName;
        char m_cValue;
    };
    // The '&' is already consumed when these are tried, so the names leave it out. A decoded
    // character is not looked at again: &amp;lt; gives the four characters &lt; and not '<'.
    static constexpr cEntity kEntities[] = {{"quot;", '"'}, {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}};
    char const cClose = nType == NODE_ATTRIBUTE ? '"' : '<';
    int n = 0;
    while (*parser.m_pPos && *parser.m_pPos != cClose) {
        char c = *parser.m_pPos++;
        // An '&' that starts none of the references stands for itself, and
        // what follows it is read as plain text.
        if (c == '&') {
            for (cEntity const& entity : kEntities) {
                if (parser.Next(entity.m_pName, nullptr, true)) {
                    c = entity.m_cValue;
                    break;
                }
            }
        }
        // Characters that do not fit are still consumed, so the parser stops at the closing
        // character whatever the length of the text. One place is kept for the terminator.
        if (n < nSize - 1)
            pBuffer[n++] = c;
    }
    if (nSize > 0)
        pBuffer[n] = '\0';
}

cXML::cNode* cXML::Find(char const* pPath, bool bCreate)
{
    if (!pPath)
        return nullptr;
    cParser parser(pPath);
    // Null stands for the top level, so the first step searches m_pRoot and each later one the
    // children of the element before it. An empty path skips the loop and returns this null.
    cElement* pCurrent = nullptr;
    while (*parser.m_pPos) {
        char szName[kNameBuffer];
        char const cEnd = parser.ValueAny(szName, kNameBuffer, ".@[", kBlanks);
        int nIndex = 0;
        // Empty unless the step has a filter, which is how FindElement tells the two kinds of step
        // apart.
        char szFilterName[kNameBuffer] = "";
        char szFilterValue[s_nMaxValueLength + 1] = "";
        if (cEnd == '[') {
            ++parser.m_pPos;
            if (*parser.m_pPos == '@') {
                // For item[@id="a"] this branch leaves id in szFilterName and a in szFilterValue,
                // while nIndex stays 0.
                ++parser.m_pPos;
                parser.ValueAny(szFilterName, kNameBuffer, " \t\r\n=", nullptr);
                parser.Next("=", kBlanks, false);
                parser.Next("\"", kBlanks, false);
                ParseText(parser, szFilterValue, static_cast<int>(sizeof szFilterValue), NODE_ATTRIBUTE);
                parser.Next("\"", nullptr, true);
                parser.Next("]", kBlanks, false);
            } else if (!ReadIndex(parser, &nIndex)) {
                return nullptr;
            }
        }
        // FindElement refuses names too long to hold.
        pCurrent = FindElement(pCurrent, szName, nIndex, szFilterName, szFilterValue, bCreate);
        // Elements created for earlier steps stay in the tree when a later step fails.
        if (!pCurrent)
            return nullptr;
        // An attribute has no children, so it ends the path and nothing after it is taken as a
        // further step.
        if (*parser.m_pPos == '@') {
            ++parser.m_pPos;
            char szAttribute[kNameBuffer];
            parser.ValueAny(szAttribute, kNameBuffer, nullptr, kBlanks);
            return FindAttribute(pCurrent, szAttribute, bCreate);
        }
        // Without a '.' the path is over and the rest is ignored: a[0]b names the same element as
        // a[0].
        if (!parser.Next(".", kBlanks, false))
            break;
    }
    return pCurrent;
}

char const* cXML::GetText(char const* pPath) const
{
    // Find changes the document only when it creates, so with false the cast does not break the
    // const promise.
    cNode const* pNode = const_cast<cXML*>(this)->Find(pPath, false);
    if (!pNode)
        return nullptr;
    return pNode->m_pText ? pNode->m_pText : "";
}

bool cXML::SetText(char const* pPath, char const* pText, bool bCreate)
{
    cNode* pNode = Find(pPath, bCreate);
    // Finding nothing is not a failure of the document: without bCreate, m_bValid stays as it was.
    if (!pNode)
        return false;
    if (!pNode->SetText(pText)) {
        m_bValid = false;
        return false;
    }
    return true;
}

int cXML::NumElements(char const* pPath) const
{
    cNode const* pNode = const_cast<cXML*>(this)->Find(pPath, false);
    if (!pNode || pNode->m_nType != NODE_ELEMENT)
        return 0;
    // Only the head of a name keeps the list, so the path should end in the bare name: with three
    // elements called item, item gives 1 + 2 = 3 but item[1] gives 1.
    return 1 + static_cast<cElement const*>(pNode)->m_namesakes.GetSize();
}

bool cXML::HasAttribute(char const* pPath) const
{
    cNode const* pNode = const_cast<cXML*>(this)->Find(pPath, false);
    // The type test is needed because the path may end at an element, which gives false even if
    // that element has attributes.
    return pNode && pNode->m_nType == NODE_ATTRIBUTE;
}
