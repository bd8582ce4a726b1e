// cXML documents built and queried by paths, as the statistics values build
// theirs from the script's texts: every query parses its path (steps,
// indexes, attribute filters with entity references, attributes), finds or
// creates what it names, and reads or sets texts.
//
// Input: one query a line, "<op><path>" or "<op><path>\t<text>"; the op is
// the first byte modulo 7: Find, Find creating, GetText, SetText, SetText
// creating, NumElements, HasAttribute. Every answer must agree with the
// others (GetText is null exactly when Find finds nothing; HasAttribute
// exactly when it finds an attribute), and at the end the whole tree is
// walked: every ring closes both ways, names hold at most 31 characters,
// attributes have no children. The document lives in a pool of its own,
// released after each input; the pool is small (a statistics document is),
// so that a query of a huge index fills it quickly and the document turns
// invalid, as on the console.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "core/cXML.h"

#include <cstring>
#include <string>

namespace {

constexpr int kMaxQueries = 64;
constexpr int kMaxNodes = 1 << 16;

enum eQuery { Find, FindCreate, GetText, SetText, SetTextCreate, NumElements, HasAttribute, QueryCount };

bool EndsAtAttribute(cXML::cNode const* pNode) { return pNode && pNode->m_nType == cXML::NODE_ATTRIBUTE; }

// Walks a ring of siblings and everything below it; the number of nodes.
int WalkRing(cXML::cNode const* pEntry, cXML::cNodeType nType, int nDepth)
{
    FuzzCheck(nDepth < 1024, "the document nests deeper than its paths can reach");
    int nNodes = 0;
    cXML::cNode const* pNode = pEntry;
    while (pNode) {
        FuzzCheck(pNode->m_nType == nType, "a node in the ring of the other kind");
        FuzzCheck(pNode->m_pNext->m_pPrev == pNode && pNode->m_pPrev->m_pNext == pNode, "a ring's links disagree");
        FuzzCheck(pNode->m_pName && std::strlen(pNode->m_pName) <= cXML::s_nMaxNameLength, "a name too long");
        if (pNode->m_pText)
            FuzzCheck(std::strlen(pNode->m_pText) < 1u << 16, "a text without its end");
        if (nType == cXML::NODE_ELEMENT) {
            auto const* pElement = static_cast<cXML::cElement const*>(pNode);
            nNodes += WalkRing(pElement->m_pAttributes, cXML::NODE_ATTRIBUTE, nDepth + 1);
            nNodes += WalkRing(pElement->m_pChildren, cXML::NODE_ELEMENT, nDepth + 1);
            for (int i = 0; i < pElement->m_namesakes.GetSize(); ++i)
                FuzzCheck(std::strcmp(pElement->m_namesakes[i]->m_pName, pNode->m_pName) == 0,
                          "a namesake of another name");
        }
        FuzzCheck(++nNodes < kMaxNodes, "a ring does not close");
        pNode = pNode->m_pNext;
        if (pNode == pEntry)
            break;
    }
    return nNodes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cDynamicMemPool pool("Fuzz XML", 16 * 1024, 0);
    cXML* pDoc = new (&pool) cXML(&pool);
    FuzzCheck(pDoc != nullptr, "the document cannot be made");
    std::string_view input(reinterpret_cast<char const*>(pData), nSize);
    for (int nQuery = 0; nQuery < kMaxQueries && !input.empty(); ++nQuery) {
        size_t const nEnd = input.find('\n');
        std::string_view line = input.substr(0, nEnd);
        input.remove_prefix(nEnd == std::string_view::npos ? input.size() : nEnd + 1);
        if (line.empty())
            continue;
        eQuery const eOp = static_cast<eQuery>(static_cast<uint8_t>(line[0]) % QueryCount);
        line.remove_prefix(1);
        size_t const nTab = line.find('\t');
        // Paths and texts are zero-terminated texts of the script.
        std::string const path(line.substr(0, nTab).substr(0, line.substr(0, nTab).find('\0')));
        std::string text;
        if (nTab != std::string_view::npos) {
            std::string_view const rest = line.substr(nTab + 1);
            text = std::string(rest.substr(0, rest.find('\0')));
        }
        switch (eOp) {
        case Find:
        case FindCreate: {
            cXML::cNode* pNode = pDoc->Find(path.c_str(), eOp == FindCreate);
            FuzzCheck(pNode == pDoc->Find(path.c_str(), false) || eOp == FindCreate,
                      "the same query finds another node");
            FuzzCheck((pDoc->GetText(path.c_str()) != nullptr) == (pDoc->Find(path.c_str(), false) != nullptr),
                      "GetText and Find disagree");
            FuzzCheck(pDoc->HasAttribute(path.c_str()) == EndsAtAttribute(pDoc->Find(path.c_str(), false)),
                      "HasAttribute and Find disagree");
            break;
        }
        case GetText: pDoc->GetText(path.c_str()); break;
        case SetText:
        case SetTextCreate: {
            bool const bSet = pDoc->SetText(path.c_str(), text.c_str(), eOp == SetTextCreate);
            if (bSet && eOp == SetText) {
                char const* pText = pDoc->GetText(path.c_str());
                FuzzCheck(pText && text == pText, "a text set on a node reads back otherwise");
            }
            break;
        }
        case NumElements: {
            int const n = pDoc->NumElements(path.c_str());
            cXML::cNode const* pNode = pDoc->Find(path.c_str(), false);
            FuzzCheck(n >= 0 && (n == 0 || (pNode && !EndsAtAttribute(pNode))), "a count of nothing");
            break;
        }
        case HasAttribute:
        case QueryCount: pDoc->HasAttribute(path.c_str()); break;
        }
    }
    WalkRing(pDoc->GetRoot(), cXML::NODE_ELEMENT, 0);
    // The document and its nodes go with their pool.
    return 0;
}
