#pragma once
// A small XML document held in memory as a tree of element and attribute
// nodes, queried by dotted paths. Nothing here reads XML text: a document is
// built node by node by queries that create what they name.
//
// Path syntax (blank: space, tab, carriage return, line feed):
//   path    = step { '.' step } [ '@' attribute ]
//   step    = name [ '[' index ']' | '[' '@' attribute '=' '"' value '"' ']' ]
// A name runs from its first non-blank character to the next '.', '@' or
// '[' (blanks after it belong to it). An index counts the elements of that
// name among their siblings from 0; text that is not a plain decimal number
// (a blank, a sign, a letter, more than fits in an int) counts as 0, and an
// index without its ']' makes the whole query find nothing. A filter picks
// the first element of the name whose attribute has the value; the value
// decodes &quot; &amp; &lt; &gt; and keeps at most 255 characters.
//
// Names are interned once per document in a string pool of texts of at
// most 31 characters. A longer name is never cut (distinct names would
// merge): a query that names one finds nothing and creates nothing, and the
// document stays valid.
//
// Memory: elements, attributes and their texts come from the pool that
// owns the document (the fallback pool when none does), the string pool's
// nodes from the pool given to the constructor. Nothing removes a node:
// nodes and pool strings go when their pools are released. Any allocation
// that fails while building marks the document invalid for good.
#include "core/cArray.h"
#include "core/cMemPool.h"
#include "core/cRedBlackTree.h"

class cParser;

class cXML : public cPoolObject {
public:
    // The longest name a document holds, in characters.
    static constexpr int s_nMaxNameLength = 31;
    // The longest filter value a query keeps, in characters.
    static constexpr int s_nMaxValueLength = 255;

    // A pool string: at most 31 characters and the terminator, ordered by
    // cStrCompare respecting case.
    struct cXMLString {
        char m_szText[s_nMaxNameLength + 1];

        bool operator<(cXMLString const& other) const;
    };

    // Takes the string pool's nodes from one memory pool. They are never
    // given back one by one: a pool string lives as long as the pool.
    class cStringPoolAllocator {
    public:
        void SetPool(cMemPool* pPool) { m_pPool = pPool; }
        // Storage for one tree node of nSize bytes, aligned for a pointer; null
        // when the pool has none.
        void* Allocate(unsigned int nSize);
        // Gives a node back to the pool that owns it.
        void Free(void* pNode);

    private:
        cMemPool* m_pPool = nullptr;
    };

    enum cNodeType { NODE_ELEMENT = 0, NODE_ATTRIBUTE = 1 };

    // What elements and attributes share. A node lies in a circular, doubly
    // linked ring of its siblings (alone, it points at itself both ways).
    class cNode : public cPoolObject {
    public:
        // A node of type nType named by pName (an interned name, not owned),
        // without text or neighbours.
        cNode(cNodeType nType, char const* pName);
        // Frees the text.
        virtual ~cNode();
        cNode(cNode const&) = delete;
        cNode& operator=(cNode const&) = delete;

        // Replaces the text by a copy of pText taken from the pool that owns
        // the node; a null or empty text leaves the node without one. False
        // when the copy cannot be allocated (the node is then without text).
        bool SetText(char const* pText);

        cNodeType m_nType;
        char const* m_pName;
        // The node's own copy of its text, or null.
        char* m_pText;
        cNode* m_pNext;
        cNode* m_pPrev;
    };

    class cElement : public cNode {
    public:
        explicit cElement(char const* pName) : cNode(NODE_ELEMENT, pName) {}
        // Deletes the child elements, then the attributes, then the
        // namesake list (not the namesakes: they are siblings, deleted with
        // their ring), then the text.
        ~cElement() override;

        // The entry of the ring of attributes, null when none.
        cNode* m_pAttributes = nullptr;
        // The entry of the ring of child elements, null when none.
        cNode* m_pChildren = nullptr;
        // The later siblings of the same name in the order they were
        // created; held by the first element of the name a search meets.
        cArray<cElement*> m_namesakes;
    };

    class cAttribute : public cNode {
    public:
        explicit cAttribute(char const* pName) : cNode(NODE_ATTRIBUTE, pName) {}
    };

    // An empty, valid document whose pool strings come from pPool (the
    // fallback pool when null).
    explicit cXML(cMemPool* pPool);
    cXML(cXML const&) = delete;
    cXML& operator=(cXML const&) = delete;

    // The element or attribute the path names, creating what is missing
    // when bCreate is set; null when there is none (or it cannot be made).
    cNode* Find(char const* pPath, bool bCreate);
    // The text of what the path names: null when it names nothing, the
    // empty text for a node without text.
    char const* GetText(char const* pPath) const;
    // Finds (creating when bCreate is set) what the path names and sets its
    // text (null or empty: none); false when nothing is found or the text
    // cannot be stored.
    bool SetText(char const* pPath, char const* pText, bool bCreate);
    // The number of elements of the name the path ends at among their
    // siblings: 1 plus its namesakes; 0 when the path names nothing or an
    // attribute. Elements created through a filter are in no count.
    int NumElements(char const* pPath) const;
    // True when the path names an attribute.
    bool HasAttribute(char const* pPath) const;

    // One step: among the children of pParent (the top level when null),
    // element nIndex (0 or more) of the name, or, with a filter name (not
    // null or empty), the first element of the name whose attribute of
    // that name has the value. With bCreate, what is missing is made.
    cElement* FindElement(cElement* pParent, char const* pName, int nIndex, char const* pFilterName,
                          char const* pFilterValue, bool bCreate);
    // The attribute of the name on pElement (null: none), made when missing
    // and bCreate is set.
    cAttribute* FindAttribute(cElement* pElement, char const* pName, bool bCreate);
    // Reads a text value at the parser's position into a buffer of nSize
    // characters (cut silently, always terminated), decoding the four
    // entity references. Stops before the closing character, the double
    // quote for an attribute and '<' for an element, without consuming it.
    static void ParseText(cParser& parser, char* pBuffer, int nSize, cNodeType nType);

    // False once an allocation for the document has failed.
    bool IsValid() const { return m_bValid; }
    // The entry of the ring of top-level elements, null when empty.
    cElement* GetRoot() const { return static_cast<cElement*>(m_pRoot); }

private:
    using cStringPool = cRedBlackTree<cXMLString, cStringPoolAllocator, cXMLString, cRedBlackTreeCompare>;

    // The pool string equal to pName, added when missing; null (and the
    // document invalid) when it cannot be added.
    char const* Intern(char const* pName);
    // A new element of an interned name linked at the end of the ring at
    // rpEntry; when pHead is given it first joins pHead's namesakes. Null
    // (and the document invalid) when it cannot be made.
    cElement* NewElement(char const* pName, cNode*& rpEntry, cElement* pHead);
    // The stages of FindElement. The first element of the name among
    // pSiblings whose attribute pFilterName has the text pValue; null when
    // none has.
    cElement* FindFiltered(cNode* pSiblings, char const* pName, char const* pFilterName, char const* pValue);
    // A new element of the name at the end of the ring, in no namesake
    // list, with the filter's attribute.
    cElement* CreateFiltered(cNode*& rpSiblings, char const* pName, char const* pFilterName, char const* pValue);
    // nCount new elements of the name at the end of the ring, joining the
    // namesakes of pHead (or of the first of them when pHead is null); the
    // last of them, or null when one cannot be made.
    cElement* CreateNamesakes(cNode*& rpSiblings, char const* pName, cElement* pHead, long long nCount);

    cNode* m_pRoot;
    bool m_bValid;
    cStringPool m_strings;
};
