// The string references, string values, text values and list subscribers,
// each created from the class a first byte picks and read from outside
// bytes, then used in a running script frame over a small string table.
//
// Input: a byte that picks the class (modulo 17: string-table reference,
// string reference, string-table value, comparison, index, formatted,
// event, date-time, game, language, user, player, profile and statistics
// strings, saved-game, profile and generic subscribers), a byte that is the
// capacity of the text buffer (0 to 255), then the object's file. Checks: a
// text is written only inside its capacity (guard characters after it stay)
// and ends there; a key names the table or nothing; a reference gives null
// or an object of its class; a comparison and an index give whole numbers
// in their ranges; names stay inside their buffers; subscribers fed and
// emptied keep a count between 0 and their capacity; the reference walk
// ends; a copy writes the same bytes; what read written and read back
// writes the same bytes (not for a generic list of more than 16,384 slots,
// which the pool cannot hold three times over). Everything is deleted: the pool must be as it was.
#include "fuzz/string_values/StringValues.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cStr.h"
#include "game/gcPlayer.h"
#include "script/gcEvent.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr char kPath[] = "Fuzz/value.dat";
// Characters after the capacity that no text may touch.
constexpr int kGuard = 8;
constexpr char16_t kGuardCharacter = u'#';
// A generic list with more value slots than this fills the pool too far
// for a copy and a read-back beside it: it is used but not copied.
constexpr int kMaxCopiedSlots = 16384;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz string values", 1u << 20, 0);
    return s_pool;
}

// A running frame: the table is the initiator, its first string the first
// participant, and the event carries a text.
class Frame {
public:
    Frame(gcStringTable* pTable)
    {
        m_params.m_pInitiator = pTable;
        m_params.m_pParticipants[0] = pTable->m_strings[0];
        m_data.m_pTempObjects[0] = pTable;
        m_params.m_pText = m_text;
        m_item.m_pPrev = gcEvent::gcStack::s_pCurStackItem;
        m_item.m_pParams = &m_params;
        m_item.m_pStackData = &m_data;
        gcEvent::gcStack::s_pCurStackItem = &m_item;
    }
    ~Frame() { gcEvent::gcStack::s_pCurStackItem = m_item.m_pPrev; }
    Frame(Frame const&) = delete;
    Frame& operator=(Frame const&) = delete;

private:
    char16_t m_text[16] = u"event text";
    gcEventParams m_params;
    gcEventStackData m_data;
    gcEvent::gcStack m_item;
};

void CheckName(cBase const& object)
{
    char name[gcExpression::s_nTextCapacity + 16];
    std::memset(name, '#', sizeof name);
    name[0] = '\0';
    object.GetName(name);
    FuzzCheck(std::memchr(name, '\0', gcExpression::s_nTextCapacity) != nullptr, "a name runs past its buffer");
}

void UseString(gcStringValue const& value, gcStringTable const& table, int nCapacity)
{
    char16_t buffer[256 + kGuard];
    for (char16_t& c : buffer)
        c = kGuardCharacter;
    // What a value that leaves the buffer untouched leaves: an ended text.
    if (nCapacity > 0) {
        for (int i = 0; i < nCapacity - 1; ++i)
            buffer[i] = u'x';
        buffer[nCapacity - 1] = u'\0';
    }
    value.Get(buffer, nCapacity);
    for (int i = nCapacity; i < nCapacity + kGuard; ++i)
        FuzzCheck(buffer[i] == kGuardCharacter, "a text is written past its capacity");
    if (nCapacity > 0) {
        bool bEnded = false;
        for (int i = 0; i < nCapacity && !bEnded; ++i)
            bEnded = buffer[i] == u'\0';
        FuzzCheck(bEnded, "a text does not end inside its capacity");
    }
    gcStringKey key{cHandleT<gcStringTable>(), cSubHandleT<gcString>{0xDEADu}};
    value.Get(&key);
    FuzzCheck(key == gcStringKey() || key.Get() == &table, "a key names another table");
    if (auto const* pLValue = dcast<gcStringLValue const*>(&value)) {
        // Player names are the program's: what a set changes is put back.
        char names[gcPlayer::s_nNumPlayers][gcPlayer::s_nNameSize];
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            std::memcpy(names[i], gcPlayer::s_players[i].m_sName, gcPlayer::s_nNameSize);
        pLValue->Set(u"fuzzed");
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            std::memcpy(gcPlayer::s_players[i].m_sName, names[i], gcPlayer::s_nNameSize);
    }
}

void UseValue(gcValue const& value)
{
    float const f = value.Evaluate();
    FuzzCheck(std::isfinite(f) && f == std::trunc(f), "a text value is not a whole number");
    if (dcast<gcValStringCompare const*>(&value))
        FuzzCheck(f >= -255.0f && f <= 255.0f, "a comparison is outside the byte range");
    else
        FuzzCheck(f >= 0.0f && f <= 65535.0f, "an index is outside the sub-handle's range");
    char text[gcExpression::s_nTextCapacity];
    text[0] = '\0';
    value.GetTextRecursive(text);
    FuzzCheck(std::memchr(text, '\0', sizeof text) != nullptr, "a text runs past its buffer");
}

void UseReference(gcDesiredObject const& reference)
{
    cBase const* pObject = reference.GetObject(true);
    FuzzCheck(!pObject || pObject->IsA(reference.GetDesiredType()), "a reference gives an object of another class");
    char text[gcExpression::s_nTextCapacity];
    text[0] = '\0';
    reference.GetText(text);
}

void* FloatItem(float f) { return reinterpret_cast<void*>(uintptr_t{std::bit_cast<uint32_t>(f)}); }

void UseSubscriber(cListSubscriber& subscriber)
{
    auto const* pGeneric = dcast<gcGenericSubscriber const*>(&subscriber);
    int const nCapacity = pGeneric ? pGeneric->m_values.GetSize() : 0;
    subscriber.Attach();
    for (int i = 1; i <= 6; ++i)
        subscriber.OnAdded(pGeneric && nCapacity > 0 ? FloatItem(static_cast<float>(i % 4))
                                                     : reinterpret_cast<void*>(uintptr_t(i)));
    FuzzCheck(subscriber.m_nCount >= 0 && (nCapacity == 0 || subscriber.m_nCount <= nCapacity),
              "a list holds more items than its capacity");
    for (int i = -2; i <= subscriber.m_nCount + 2; ++i)
        subscriber.GetIndex(subscriber.GetItem(i));
    if (pGeneric) {
        // Items it holds and items it does not.
        for (int i = 0; i <= 8; ++i) {
            subscriber.OnRemoved(FloatItem(static_cast<float>(i % 5)));
            FuzzCheck(subscriber.m_nCount >= 0, "a removal takes the count below 0");
        }
    } else {
        // The settings' lists tell only of entries they hold.
        for (int nItem = subscriber.m_nCount; nItem >= 1; --nItem)
            subscriber.OnRemoved(reinterpret_cast<void*>(uintptr_t(nItem)));
        FuzzCheck(subscriber.m_nCount == 0, "removing every item leaves some");
    }
    subscriber.OnCleared();
    FuzzCheck(subscriber.m_nCount == 0, "a cleared list holds items");
    subscriber.Detach();
}

void Use(cBase& object, gcStringTable const& table, int nCapacity)
{
    if (auto const* pString = dcast<gcStringValue const*>(&object))
        UseString(*pString, table, nCapacity);
    else if (auto const* pValue = dcast<gcValue const*>(&object))
        UseValue(*pValue);
    else if (auto const* pReference = dcast<gcDesiredObject const*>(&object))
        UseReference(*pReference);
    else if (auto* pSubscriber = dcast<cListSubscriber*>(&object))
        UseSubscriber(*pSubscriber);
    CheckName(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    cType const* pType = FuzzStringValueType(pData[0]);
    int const nCapacity = pData[1];
    FuzzDisc::Put(kPath, pData + 2, nSize - 2);
    cMemPool& pool = Pool();
    {
        FuzzPoolCheck check(pool);
        gcStringTable* pTable = nullptr;
        TestFactory* pFactory = FuzzStringValuesFactory(&pool, &pTable);
        FuzzCheck(pFactory && pTable, "the factory cannot be made");
        cBase* pObject = pType->GetNewFunc()(&pool, nullptr);
        FuzzCheck(pObject != nullptr, "the object cannot be made");
        bool const bRead = FuzzDisc::Read(kPath, *pObject, &pool);
        {
            Frame frame(pTable);
            Use(*pObject, *pTable, nCapacity);
        }
        // Outside a frame references resolve to nothing.
        Use(*pObject, *pTable, nCapacity);
        int nVisits = 0;
        pObject->VisitReferences(
            0x0200, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
        pTable->SetFlags(static_cast<uint16_t>(pTable->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));

        auto const* pGeneric = dcast<gcGenericSubscriber const*>(pObject);
        if (!pGeneric || pGeneric->m_values.GetSize() <= kMaxCopiedSlots) {
            FuzzBytes const written = FuzzDisc::Written(*pObject);
            cBase* pCopy = pType->GetNewFunc()(&pool, nullptr);
            pCopy->AssignCopy(pObject);
            FuzzCheck(FuzzDisc::Written(*pCopy) == written, "a copy writes other bytes");
            delete pCopy;
            if (bRead) {
                cBase* pBack = pType->GetNewFunc()(&pool, nullptr);
                FuzzCheckReadsBack(written, *pBack, &pool);
                delete pBack;
            }
        }
        delete pObject;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kPath);
    return 0;
}
