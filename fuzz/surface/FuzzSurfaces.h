#pragma once
// What the surface target and its seeds share: the factory the surfaces and
// property tables read in (groups of surfaces and of property tables) and
// the property table made in it under a known GUID, so that a surface's
// table record resolves there.
#include "core/cGroup.h"
#include "fuzz/surface_set/FuzzSurfaceSets.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSurface.h"
#include "world/eSurfaceProperty.h"

inline constexpr unsigned int kFuzzSurfaceTableGroup = 697;

inline cGUID FuzzSurfaceTableGuid() { return cGUID(0x53505400, 0x2B); }

// A factory in pPool with the two groups and a table of three properties.
inline TestFactory* FuzzSurfaceTableFactory(cMemPool* pPool)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {kFuzzSurfaceGroup, kFuzzSurfaceTableGroup});
    if (!pFactory)
        return nullptr;
    auto* pTable = static_cast<eSurfacePropertyTable*>(
        pFactory->CreateObject(eSurfacePropertyTable::Type(), FuzzSurfaceTableGuid(), false, 0, true));
    for (int i = 0; pTable && i < 3; ++i)
        if (cBase* pProperty = eSurfaceProperty::New(pPool, nullptr);
            pProperty && !pTable->m_properties.Add(static_cast<eSurfaceProperty*>(pProperty)))
            delete pProperty;
    if (pTable)
        pTable->Reset(pPool, true);
    return pFactory;
}
