#pragma once
// What the engine-classes target and its seeds share: the classes the
// registry can create, the ways an object is held in a file, and the pool.
#include "core/cMemPool.h"
#include "core/cGUID.h"
#include "core/cType.h"

enum class FuzzEngineWay : uint8_t { OwnFile, Inline, Member };

// The GUID of an object read as a file of its own, which names its file.
inline cGUID const kFuzzEngineGuid{0x00E7C1A5u, 0x00F022u};

// The first registered class with a creation function at or after nId
// (modulo the registry's size, wrapping); null when there is none.
inline cType const* FuzzCreatableType(unsigned int nId)
{
    for (unsigned int i = 0; i < cType::s_nNumTypes; ++i) {
        cType const& type = cType::s_types[(nId + i) % cType::s_nNumTypes];
        if (type.GetTypeId() != 0 && type.GetNewFunc() != nullptr)
            return &type;
    }
    return nullptr;
}

inline cMemPool& FuzzEnginePool()
{
    static cDynamicMemPool s_pool("Fuzz engine classes", 4u << 20, 0);
    return s_pool;
}
