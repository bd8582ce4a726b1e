#pragma once
// What the world objects target and its seeds share: the input is a data
// file (part 0) and a choice byte (part 1) whose low three bits name the
// class read from the file.
#include "core/cGUID.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"

#include <cstdint>

inline constexpr uint8_t kFuzzWorldRoom = 0;
inline constexpr uint8_t kFuzzWorldPortal = 1;
inline constexpr uint8_t kFuzzWorldBspTree = 2;
inline constexpr uint8_t kFuzzWorldFluid = 3;
inline constexpr uint8_t kFuzzWorldRoomSet = 4;
inline constexpr uint8_t kFuzzWorldEnvironment = 5;
inline constexpr uint8_t kFuzzWorldVolume = 6;
inline constexpr uint8_t kFuzzWorldTemplate = 7;

// The GUID of the room the target reads a room into: a seed whose room
// refers to itself is made under it, so that its handles find the room.
inline constexpr cGUID kFuzzWorldRoomGuid{0xF0, 1};

// The groups of the factory the target reads into: rooms, portals, geometry
// templates, room sets, room environments.
inline constexpr unsigned int kFuzzWorldGroups[] = {541, 543, 31, 547, 566};

// A dynamic geometry template whose instances are FuzzDynamicGeom (type ids
// 767 and 766): what a template block read from a file is made into.
class FuzzDynamicGeom : public eDynamicGeom {
public:
    C_TYPE(FuzzDynamicGeom)
    explicit FuzzDynamicGeom(cBase* pOwner) : eDynamicGeom(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
    void Update(cTimeValue) override {}
    void Reset(cMemPool*, bool) override { ++m_nResets; }
    int m_nResets = 0;
};

class FuzzGeomTemplate : public eDynamicGeomTemplate {
public:
    C_TYPE(FuzzGeomTemplate)
    explicit FuzzGeomTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) {}
    cType const* GetInstanceType() const override { return FuzzDynamicGeom::Type(); }
    void AssignCopy(cBase const* pSource) override { *this = *static_cast<FuzzGeomTemplate const*>(pSource); }
};

class cFile;
class cMemPool;
class eRoom;
class ePortal;
class FuzzSeeds;
class TestFactory;

// Reads and exercises a room set, room environment, volume or geometry
// template (classes 4 to 7) from the file, in the factory of the pool
// (FuzzVolumeObjects.cpp).
void FuzzReadVolumeObjects(uint8_t nClass, cFile& file, cMemPool& pool, TestFactory& factory);
// Their seeds: a room set over the room (both block versions), an
// environment, a volume of each shape, a template.
void FuzzWriteVolumeSeeds(FuzzSeeds& seeds, cMemPool& pool, TestFactory& factory, eRoom& room, ePortal& portal);
