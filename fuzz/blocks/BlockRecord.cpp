/*
 * Holds a record as a linked list of typed fields and moves it to and from a versioned block in a
 * file. On disk each field is a kind byte followed by its value, and an End byte closes the list;
 * Write and Read must agree on this for every kind. Scalars and runs are kept as 32-bit patterns
 * and go through one shared type switch, while the other kinds use their own members. The object
 * list and the member object belong to the record, not to a field. AssignCopy duplicates the whole
 * tree and notes in a flag whether every checked allocation succeeded.
 */
#include "fuzz/blocks/BlockRecord.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cType.h"
#include "core/cWriteBlock.h"

#include <bit>
#include <memory>

C_TYPE_DEFINE(FuzzBlockRecord, cBase, .m_nTypeId = FuzzBlockRecord::s_nTypeId);

namespace {

// The one version Read accepts. Write emits m_nVersion instead, so a record that carries another
// version writes a block that Read skips.
constexpr unsigned int kVersion = 1;

// Relies on the run kinds standing together in the enum, with BoolRun first and FloatRun last.
bool IsRun(eBlockField e) { return e >= eBlockField::BoolRun && e <= eBlockField::FloatRun; }

// The scalar forms: one read or write of the kind's type, through its bits.
template <class F>
void WithScalarType(eBlockField e, F f)
{
    // The value passed to f only carries the type; callers take it with decltype. A run shares the
    // case of its scalar, and for a kind not listed f is not called at all.
    switch (e) {
    case eBlockField::Bool:
    case eBlockField::BoolRun: f(bool{}); break;
    case eBlockField::Char:
    case eBlockField::CharRun: f(char{}); break;
    case eBlockField::UChar:
    case eBlockField::UCharRun: f(static_cast<unsigned char>(0)); break;
    case eBlockField::Short:
    case eBlockField::ShortRun: f(short{}); break;
    case eBlockField::UShort:
    case eBlockField::UShortRun: f(static_cast<unsigned short>(0)); break;
    case eBlockField::WideChar:
    case eBlockField::WideCharRun: f(char16_t{}); break;
    case eBlockField::Int:
    case eBlockField::IntRun: f(int{}); break;
    case eBlockField::UInt: f(0u); break;
    case eBlockField::Float:
    case eBlockField::FloatRun: f(float{}); break;
    default: break;
    }
}

// A float keeps its bit pattern, so 1.0f becomes 0x3F800000. Integers are converted by value: a
// short of -1 becomes 0xFFFFFFFF, which FromBits narrows back to -1.
template <class T>
uint32_t ToBits(T value)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(value);
    else
        return static_cast<uint32_t>(value);
}

// Narrow types keep the low bits, so 0x12345 as an unsigned short is 0x2345. For bool any nonzero
// pattern is true.
template <class T>
T FromBits(uint32_t nBits)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(nBits);
    else if constexpr (std::is_same_v<T, bool>)
        return nBits != 0;
    else
        return static_cast<T>(nBits);
}

} // namespace

FuzzBlockRecord::FuzzBlockRecord(cBase* pOwner) : cBase(pOwner), m_objects(this) {}

// The member object hangs on the record and not on a field, so RemoveFields leaves it and it is
// deleted here.
FuzzBlockRecord::~FuzzBlockRecord()
{
    RemoveFields();
    delete m_pMember;
}

void FuzzBlockRecord::RemoveFields()
{
    // The next pointer is saved before its field is freed. Deleting a nested record runs its
    // destructor, which frees that record's own list in turn.
    for (sField* pField = m_pFirst; pField;) {
        sField* pNext = pField->m_pNext;
        delete pField->m_pNested;
        delete pField;
        pField = pNext;
    }
    m_pFirst = m_pLast = nullptr;
}

// The field comes from the pool that holds this record, or the fallback. On failure the result is
// null and the list is unchanged. New fields go to the tail, so Write replays them in the order
// they were read.
FuzzBlockRecord::sField* FuzzBlockRecord::AddField(eBlockField eKind)
{
    sField* pField = new (cMemPool::GetPoolFromPtrOrFallback(this)) sField;
    if (!pField)
        return nullptr;
    pField->m_eKind = eKind;
    (m_pLast ? m_pLast->m_pNext : m_pFirst) = pField;
    m_pLast = pField;
    return pField;
}

void FuzzBlockRecord::Write(cFile& file) const
{
    cWriteBlock block(file, m_nVersion);
    for (sField const* pField = m_pFirst; pField; pField = pField->m_pNext) {
        eBlockField const e = pField->m_eKind;
        block.Write(static_cast<unsigned char>(e));
        if (IsRun(e)) {
            // The count is stored in 16 bits, enough for any run Read builds, since its count is
            // read from the same width.
            int const n = pField->m_run.GetSize();
            block.Write(static_cast<unsigned short>(n));
            WithScalarType(e, [&](auto zero) {
                using T = decltype(zero);
                // The extra element gives an empty run a pointer to a real element.
                std::unique_ptr<T[]> values(new T[static_cast<size_t>(n) + 1]);
                for (int i = 0; i < n; ++i)
                    values[static_cast<size_t>(i)] = FromBits<T>(pField->m_run[i]);
                // Only the run types have an array form (no unsigned int).
                if constexpr (requires { block.Write(n, static_cast<T const*>(values.get())); })
                    block.Write(n, static_cast<T const*>(values.get()));
            });
            continue;
        }
        switch (e) {
        case eBlockField::Guid: block.Write(pField->m_guid); break;
        case eBlockField::Text: pField->m_text.Write(block); break;
        case eBlockField::Name: pField->m_name.Write(block); break;
        case eBlockField::UCharArray: pField->m_uchars.Write(block); break;
        case eBlockField::ShortArray: pField->m_shorts.Write(block); break;
        case eBlockField::WideCharArray: pField->m_wides.Write(block); break;
        case eBlockField::FloatArray: pField->m_floats.Write(block); break;
        case eBlockField::NameArray: pField->m_names.Write(block); break;
        case eBlockField::TextArrays: pField->m_texts.Write(block); break;
        // Objects and Member fields hold no value of their own: two Objects fields write the same
        // m_objects twice.
        case eBlockField::Objects: m_objects.Write(block); break;
        case eBlockField::Member:
        // Both kinds write the same member, but Read passes over the skipped one and leaves
        // m_pMember alone.
        case eBlockField::SkippedMember: block.WriteBase(m_pMember); break;
        case eBlockField::Nested:
            // The nested record takes the file rather than the block, because its Write opens a
            // block of its own inside this one.
            if (pField->m_pNested)
                pField->m_pNested->Write(file);
            break;
        default: WithScalarType(e, [&](auto zero) { block.Write(FromBits<decltype(zero)>(pField->m_nBits)); }); break;
        }
    }
    block.Write(static_cast<unsigned char>(eBlockField::End));
}

bool FuzzBlockRecord::Read(cFile& file, cMemPool* pPool)
{
    RemoveFields();
    cReadBlock block(file, kVersion, true);
    // Set before the version check, so a refused record still knows the version it met, though it
    // has no fields.
    m_nVersion = block.GetVersion();
    if (block.GetVersion() != kVersion) {
        block.Skip();
        return false;
    }
    // Only failures from here on count against this record; the file may already have some from
    // earlier reads.
    uint32_t const nFailures = file.GetFailureCount();
    bool bRead = true;
    for (;;) {
        unsigned char nKind = 0;
        block.Read(nKind);
        eBlockField const e = static_cast<eBlockField>(nKind);
        // The failure test matters as much as End: without it, input that stops short could keep
        // the loop adding fields.
        if (e == eBlockField::End || file.GetFailureCount() != nFailures)
            break;
        // Ends the record early without failing it. No field is added, so a later Write puts End
        // in its place.
        if (e == eBlockField::SkipRest) {
            block.Skip();
            break;
        }
        if (e >= eBlockField::Count) {
            // No reader knows what follows.
            block.Skip();
            // Unlike SkipRest this fails the read, but the fields read so far stay in the record.
            bRead = false;
            break;
        }
        sField* pField = AddField(e);
        if (!pField) {
            block.Skip();
            bRead = false;
            break;
        }
        if (IsRun(e)) {
            unsigned short nCount = 0;
            block.Read(nCount);
            WithScalarType(e, [&](auto zero) {
                using T = decltype(zero);
                // The trailing parentheses zero the array, so elements a short read doesn't reach
                // are 0 and not indeterminate.
                std::unique_ptr<T[]> values(new T[nCount + 1u]());
                if constexpr (requires { block.Read(int{}, values.get()); })
                    block.Read(static_cast<int>(nCount), values.get());
                if (pField->m_run.SetSize(nCount, 0))
                    for (int i = 0; i < nCount; ++i)
                        pField->m_run[i] = ToBits(values[static_cast<size_t>(i)]);
            });
            continue;
        }
        switch (e) {
        case eBlockField::Guid: block.Read(pField->m_guid); break;
        case eBlockField::Text: pField->m_text.Read(block); break;
        case eBlockField::Name: pField->m_name.Read(block); break;
        case eBlockField::UCharArray: pField->m_uchars.Read(block); break;
        case eBlockField::ShortArray: pField->m_shorts.Read(block); break;
        case eBlockField::WideCharArray: pField->m_wides.Read(block); break;
        case eBlockField::FloatArray: pField->m_floats.Read(block); break;
        case eBlockField::NameArray: pField->m_names.Read(block); break;
        case eBlockField::TextArrays: pField->m_texts.Read(block); break;
        case eBlockField::Objects: m_objects.Read(block); break;
        // The call stands before bRead so that it runs even after an earlier failure; the file
        // position must move past the object either way. Nested records below follow the same
        // order.
        case eBlockField::Member: bRead = block.ReadBase(pPool, this, m_pMember) && bRead; break;
        case eBlockField::SkippedMember: block.SkipBase(); break;
        case eBlockField::Nested:
            pField->m_pNested = new (pPool) FuzzBlockRecord(this);
            bRead = pField->m_pNested && pField->m_pNested->Read(file, pPool) && bRead;
            break;
        default:
            WithScalarType(e, [&](auto zero) {
                decltype(zero) value{};
                block.Read(value);
                pField->m_nBits = ToBits(value);
            });
            break;
        }
    }
    return bRead && file.GetFailureCount() == nFailures;
}

// pSource must be a FuzzBlockRecord other than this one: this record's fields are freed before the
// source's are walked. Nothing is returned, so callers learn of a partial copy from
// m_bCopiedWhole.
void FuzzBlockRecord::AssignCopy(cBase const* pSource)
{
    auto const* pRecord = static_cast<FuzzBlockRecord const*>(pSource);
    RemoveFields();
    m_nVersion = pRecord->m_nVersion;
    m_bCopiedWhole = true;
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    delete m_pMember;
    m_pMember = pRecord->m_pMember ? pRecord->m_pMember->Copy(pPool, this) : nullptr;
    // A source without a member counts as copied; with one, the copy must not be null.
    m_bCopiedWhole = !pRecord->m_pMember || m_pMember;
    m_objects = pRecord->m_objects;
    if (m_objects.GetSize() != pRecord->m_objects.GetSize())
        m_bCopiedWhole = false;
    // A null slot is a loss only where the source holds an object.
    for (int i = 0; i < m_objects.GetSize(); ++i)
        if (pRecord->m_objects[i] && !m_objects[i])
            m_bCopiedWhole = false;
    for (sField const* pFrom = pRecord->m_pFirst; pFrom; pFrom = pFrom->m_pNext) {
        sField* pField = AddField(pFrom->m_eKind);
        if (!pField) {
            m_bCopiedWhole = false;
            return;
        }
        // Every value is copied whatever the kind, so a value member added to sField needs a line
        // here.
        pField->m_nBits = pFrom->m_nBits;
        pField->m_guid = pFrom->m_guid;
        pField->m_run = pFrom->m_run;
        pField->m_text = pFrom->m_text;
        pField->m_name = pFrom->m_name;
        pField->m_uchars = pFrom->m_uchars;
        pField->m_shorts = pFrom->m_shorts;
        pField->m_wides = pFrom->m_wides;
        pField->m_floats = pFrom->m_floats;
        pField->m_names = pFrom->m_names;
        pField->m_texts = pFrom->m_texts;
        if (pFrom->m_pNested) {
            pField->m_pNested = new (pPool) FuzzBlockRecord(this);
            if (pField->m_pNested) {
                pField->m_pNested->AssignCopy(pFrom->m_pNested);
                // A loss at any depth reaches the outermost record, since each level folds in the
                // flag of the one below.
                m_bCopiedWhole = m_bCopiedWhole && pField->m_pNested->m_bCopiedWhole;
            } else {
                m_bCopiedWhole = false;
            }
        }
    }
}

cMemPool* FuzzBlockPool()
{
    // Built on the first call and shared by every later one.
    static cDynamicMemPool s_pool("Fuzz blocks", 1u << 20, 0);
    return &s_pool;
}
