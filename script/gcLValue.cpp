/*
 * Gives the settable bases their nested file blocks and moves texts and optional numbers through
 * them. Each class opens its own block and lets its parent write inside it; reading mirrors that
 * nesting, so a refusal at an inner level makes the outer read false too. An owned numeric slot
 * adds one more block around its child.
 */
#include "script/gcLValue.h"

#include "core/cMemPool.h"
#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcLValue, gcValue, .m_nTypeId = 109);
C_TYPE_DEFINE(gcStringValue, cBase, .m_nTypeId = 368);
C_TYPE_DEFINE(gcStringLValue, gcStringValue, .m_nTypeId = 369);

namespace {

constexpr unsigned int kLValueVersion = 1;
constexpr unsigned int kStringValueVersion = 1;
constexpr unsigned int kStringLValueVersion = 1;
constexpr unsigned int kDesiredValueVersion = 1;

} // namespace

void gcLValue::Write(cFile& file) const
{
    // The block stays open until the end of the scope, which is what places the parent's block
    // inside it.
    cWriteBlock block(file, kLValueVersion);
    gcValue::Write(file);
}

bool gcLValue::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kLValueVersion, [&](cReadBlock&) { return gcValue::Read(file, pPool); });
}

void gcStringValue::Write(cFile& file) const { cWriteBlock block(file, kStringValueVersion); }

bool gcStringValue::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kStringValueVersion, [](cReadBlock&) { return true; });
}

void gcStringValue::Get(gcStringKey* pEntry) const { *pEntry = gcStringKey{}; }

void gcStringLValue::Write(cFile& file) const
{
    cWriteBlock block(file, kStringLValueVersion);
    gcStringValue::Write(file);
}

bool gcStringLValue::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kStringLValueVersion, [&](cReadBlock&) { return gcStringValue::Read(file, pPool); });
}

void gcStringLValue::Set(gcStringValue const* pSource) const
{
    // Zero-filled, so a Get that writes nothing passes on an empty text. The buffer takes 8192
    // bytes of stack, and a text of 5000 characters arrives as 4095 at most.
    char16_t text[s_nSetCapacity] = {};
    pSource->Get(text, s_nSetCapacity);
    // The array converts to char16_t const*, which picks the pure virtual overload and not this
    // one again.
    Set(text);
}

// ---------------------------------------------------------------------------
// gcDesiredValue

void gcDesiredValue::GetText(char* pBuffer) const
{
    if (gcValue const* pValue = Get())
        pValue->GetTextRecursive(pBuffer);
    else
        gcExpression::AppendText(pBuffer, "0");
}

void gcDesiredValue::Write(cWriteBlock& outer) const
{
    cWriteBlock block(outer.GetFile(), kDesiredValueVersion);
    m_value.Write(block);
}

void gcDesiredValue::Read(cReadBlock& outer)
{
    cReadBlock block(outer.GetFile(), kDesiredValueVersion, true);
    // The slot is handed no pool, so its own address tells which one the child is created in.
    m_value.Read(block, cMemPool::GetPoolFromPtrOrFallback(this));
}

template <>
void cWriteBlock::Write<gcDesiredValue>(gcDesiredValue const& value)
{
    value.Write(*this);
}

template <>
void cReadBlock::Read<gcDesiredValue>(gcDesiredValue& value)
{
    value.Read(*this);
}
