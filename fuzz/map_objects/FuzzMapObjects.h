#pragma once
// What the map-objects target and its seeds share: the factory the objects
// read in (groups of geometry templates, static instances, rooms, room
// environments, room instances and surfaces) holding a template, a room and
// a room environment under known GUIDs, so that the handles of the seeds
// resolve there; and the template's geometry class.
#include "tests/fixtures/TestFactory.h"
#include "world/eStaticGeom.h"
#include "world/eStaticGeomTemplate.h"

#include <cstdint>

// What the leading byte of an input picks (modulo the count).
enum : uint8_t {
    kFuzzStaticInstance = 0,
    kFuzzRoomInstance = 1,
    kFuzzGameSurface = 2,
    kFuzzLightingConfig = 3,
    kFuzzMapObjectKinds = 4,
};

// The geometry of the test template: static geometry that culls and draws
// nothing and takes a radius when reset, so that it is located when it
// enters a world.
class FuzzInstanceGeom : public eStaticGeom {
public:
    C_TYPE(FuzzInstanceGeom)
    explicit FuzzInstanceGeom(cBase* pOwner) : eStaticGeom(pOwner) {}
    void AssignCopy(cBase const* pSource) override { eGeom::operator=(*static_cast<FuzzInstanceGeom const*>(pSource)); }
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
    void Reset(cMemPool*, bool) override { m_fRadius = 1.0f; }
};

class FuzzInstanceTemplate : public eStaticGeomTemplate {
public:
    C_TYPE(FuzzInstanceTemplate)
    explicit FuzzInstanceTemplate(cBase* pOwner) : eStaticGeomTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return FuzzInstanceGeom::Type(); }
};

inline cGUID FuzzTemplateGuid() { return cGUID(0x4D4F0001, 1); }
inline cGUID FuzzRoomGuid() { return cGUID(0x4D4F0002, 1); }
inline cGUID FuzzRoomEnvironmentGuid() { return cGUID(0x4D4F0003, 1); }

// The factory in pPool with its groups, the named template, the room and
// the room environment; null when the pool cannot hold it.
TestFactory* FuzzMapObjectsFactory(cMemPool* pPool);
