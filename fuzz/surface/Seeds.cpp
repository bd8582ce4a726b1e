// Seeds of the surface target, written by the classes' own writers: a
// default surface and one naming the factory's table with every field set;
// surfaces of the older versions laid out with the block writer (6, 10, 11,
// 12, 13 with its legacy byte); a table of three named properties with its
// pairs, an empty table, and a table whose rows do not match its
// properties. Each seed's last byte picks a surface (0) or a table (1).
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/surface/FuzzSurfaces.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"

#include <string>

namespace {

FuzzBytes WithChoice(FuzzBytes bytes, uint8_t nChoice)
{
    bytes.push_back(nChoice);
    return bytes;
}

// A surface block of an older version with the fields it stores.
FuzzBytes LaidSurface(unsigned int nVersion)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        FuzzSurface const object;
        cWriteBlock block(file, nVersion);
        object.cObject::Write(file);
        block.Write(0x7u);
        block.Write(0x1u);
        if (nVersion == 6)
            for (int i = 0; i < 4; ++i)
                block.Write(0u);
        block.Write(0xFF406080u);
        if (nVersion == 10 || nVersion == 11)
            for (int i = 0; i < 3; ++i)
                block.Write(0u);
        if (nVersion >= 12) {
            cHandle().Write(block);
            block.Write(2u);
        }
        if (nVersion >= 11)
            for (float f : {0.5f, 2.0f, 90.0f, 1.0f})
                block.Write(f);
        if (nVersion == 13)
            block.Write(static_cast<unsigned char>(1));
        block.End();
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz surface seeds", 256 * 1024, 0);
    TestFactory* pFactory = FuzzSurfaceTableFactory(&pool);
    auto* pTable = static_cast<eSurfacePropertyTable*>(
        pFactory->FindObject(eSurfacePropertyTable::Type(), FuzzSurfaceTableGuid(), false));

    FuzzSurface surface;
    seeds.Add("surface_default", WithChoice(FuzzSeeds::WriteFile([&](cFile& f) { surface.Write(f); }), 0));
    surface.m_collisionMask = 0x13;
    surface.m_nFlags = 0x2B;
    surface.m_propertyTable = cHandleT<eSurfacePropertyTable>(pTable);
    surface.m_nPropertyIndex = 0x10002;
    surface.m_fSlideGravity = 0.25f;
    surface.m_fConveyorHeading = 45.0f;
    surface.m_fConveyorSpeed = 2.0f;
    surface.m_nColor = 0xFF00FF00;
    seeds.Add("surface_with_table", WithChoice(FuzzSeeds::WriteFile([&](cFile& f) { surface.Write(f); }), 0));
    for (unsigned int nVersion : {6u, 10u, 11u, 12u, 13u})
        seeds.Add("surface_" + std::to_string(nVersion), WithChoice(LaidSurface(nVersion), 0));

    eSurfacePropertyTable table(nullptr);
    seeds.Add("table_empty", WithChoice(FuzzSeeds::WriteFile([&](cFile& f) { table.Write(f); }), 1));
    for (char const* pName : {"Stone", "Ice", "Mud"}) {
        auto* pProperty = static_cast<eSurfaceProperty*>(eSurfaceProperty::New(&pool, nullptr));
        cName name;
        name.Set("%s", pName);
        pProperty->SetName(name);
        pProperty->m_nValue = static_cast<uint32_t>(name.GetHash());
        table.m_properties.Add(pProperty);
    }
    table.Reset(&pool, true);
    table.m_pairs[0][2].m_fFriction = 0.05f;
    table.m_pairs[1][1].m_fRestitution = 0.9f;
    seeds.Add("table_three", WithChoice(FuzzSeeds::WriteFile([&](cFile& f) { table.Write(f); }), 1));
    table.m_pairs[1].SetSize(6, eSurfacePropertyPair());
    table.m_pairs.SetSize(5, cArray<eSurfacePropertyPair>());
    seeds.Add("table_misshapen", WithChoice(FuzzSeeds::WriteFile([&](cFile& f) { table.Write(f); }), 1));
    table.m_properties.RemoveAll();
    table.m_pairs.RemoveAll();

    pFactory->Clean(false);
    delete pFactory;
}
