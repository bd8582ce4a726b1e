/*
 * Scans raw input for bytes that could be one of the records the header describes, and stops at
 * the first match. Type ids are sorted into a bitset beforehand, so an offset costs one lookup.
 */
#include "fuzz/support/FuzzKnownFaults.h"

#include "core/cType.h"

#include <bitset>
#include <vector>

namespace {

constexpr size_t kNameSize = 28;

} // namespace

bool FuzzReachesKnownFault(uint8_t const* pData, size_t nSize, std::initializer_list<cType const*> managedTypes,
                           cType const* pInternalType)
{
    if (!FUZZ_KNOWN_FAULTS)
        return false;
    // The classes that a group manages but that cannot be created.
    std::bitset<cType::s_nNumTypes> uncreatable;
    for (unsigned int nId = 0; nId < cType::s_nNumTypes; ++nId) {
        cType const& type = cType::s_types[nId];
        if (type.GetNewFunc())
            continue;
        for (cType const* pManaged : managedTypes)
            if (type.IsDerivedFrom(pManaged))
                uncreatable.set(nId);
    }
    unsigned int const nInternal = pInternalType->GetTypeId();
    // Big-endian reads without a bounds check: bytes 01 02 give 0x0102.
    auto u16 = [&](size_t i) { return static_cast<unsigned int>(pData[i] << 8 | pData[i + 1]); };
    auto u32 = [&](size_t i) { return u16(i) << 16 | u16(i + 2); };
    for (size_t i = 0; i + 4 <= nSize; ++i) {
        unsigned int const nType = u16(i);
        // The range test comes first because bitset::test throws on an index past its end.
        if (nType < cType::s_nNumTypes && uncreatable.test(nType))
            return true;
        if (nType != nInternal)
            continue;
        // Record: i16 type, u16 version, GUID, block size (version 1 on),
        // name (not in packs), embed.
        bool const bSized = u16(i + 2) >= 1;
        // Version 0 has no size field and counts as zero; a size cut off by the input's end does
        // not.
        bool const bZeroSize = !bSized || (i + 16 <= nSize && u32(i + 12) == 0);
        // For version 1 at offset 0 this is 4 + 8 + 4 + 28 = 44, or 16 without the name.
        size_t const nEmbed = i + 4 + 8 + (bSized ? 4 : 0) + kNameSize;
        for (size_t nAt : {nEmbed, nEmbed - kNameSize})
            if (bZeroSize && nAt < nSize && pData[nAt] == 0)
                return true;
    }
    return false;
}
