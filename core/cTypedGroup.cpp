#include "core/cTypedGroup.h"

#include "core/cAssert.h"
#include "core/cReadBlock.h"
#include "core/cTypeRegistration.h"
#include "core/cWriteBlock.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr unsigned int kTypedGroupVersion = 1;
// The type flags of every typed group class.
constexpr unsigned int kGroupTypeFlags = 8;

// Start-up registration of every group class, in table order, so that
// factory files can name them before anything else does.
template <size_t... I>
std::array<cType const*, sizeof...(I)> RegisterAll(std::index_sequence<I...>)
{
    return {cTypedGroup<s_typedGroupTable[I].m_nTypeId>::Type()...};
}

[[maybe_unused]] auto const s_registered = RegisterAll(std::make_index_sequence<s_nNumTypedGroups>());

bool SameText(char const* pA, char const* pB) { return pA && pB && std::strcmp(pA, pB) == 0; }

} // namespace

cType const* cTypedGroupRegister(cTypedGroupInfo const& info, cNewFunc pNew)
{
    // The row repeats the managed class's registration values; a class
    // registered with others is a programmer error in one of the two.
    if (cType const* pManaged = cTypedGroupManagedType(info))
        cAssert(SameText(pManaged->GetDataDir(), info.m_pDataDirectory) &&
                SameText(pManaged->GetFileExt(), info.m_pFileExtension) &&
                ((pManaged->GetFlags() & cType::s_nExternalFlag) != 0) == info.m_bExternal);
    return cRegisterType({.m_nTypeId = info.m_nTypeId, .m_nFlags = kGroupTypeFlags}, cGroup::Type(), pNew);
}

cType const* cTypedGroupManagedType(cTypedGroupInfo const& info)
{
    cType const* pType = &cType::s_types[info.m_nManagedTypeId];
    return pType->GetTypeId() == info.m_nManagedTypeId ? pType : nullptr;
}

void cTypedGroupWrite(cGroup const& group, cFile& file)
{
    cWriteBlock block(file, kTypedGroupVersion);
    group.cGroup::Write(file);
    block.End();
}

bool cTypedGroupRead(cGroup& group, cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTypedGroupVersion, true);
    if (block.GetVersion() == kTypedGroupVersion && group.cGroup::Read(file, pPool))
        return true;
    block.Skip();
    return false;
}
