// The room sets, room environments, volumes and geometry templates of the
// world objects target: each read from the file, then used as a map uses
// it. A room set enters a world and leaves it (its rooms find points, a
// camera in no room culls through its tree, volumes link and answer
// queries); an environment and a set are copied and walked; a volume is
// switched on in a world and queried along steps through and around it; a
// template makes and keeps its instance, whose fade stays inside [0, 1].
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/world_objects/WorldObjects.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/TestFactory.h"
#include "world/ePortal.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"
#include "world/eRoomLink.h"
#include "world/eRoomSet.h"
#include "world/eVolume.h"
#include "world/eWorld.h"

#include <cmath>

namespace {

// Does nothing with a reference; the walks that take it are run for their own traversal.
void NoVisit(cBase*, cBase*, void*) {}

// The steps every volume is queried with, around the origin and its own
// position.
void QuerySteps(eWorld const& world, eVolume const* pVolume, mVec3 const& at)
{
    // Start and end offsets: a long pass along x, a short crossing in y each way, a step that
    // stands still, a tiny one and a diagonal one.
    mVec3 const offsets[][2] = {{{-20, 0, 0}, {20, 0, 0}},
                                {{0, 0.5f, 0}, {0, -0.5f, 0}},
                                {{0, -0.5f, 0}, {0, 0.5f, 0}},
                                {{0, 0, 0}, {0, 0, 0}},
                                {{0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}},
                                {{3, 3, 3}, {-3, -3, -3}}};
    // Tries all four combinations of the two lowest flag bits.
    for (uint32_t nFlags = 0; nFlags < 4; ++nFlags) {
        for (auto const& step : offsets) {
            mVec3 from, to;
            // With at = (1, 0, 0) the first step runs from x = -19 to x = 21.
            from.AddScaled(at, step[0], 1.0f);
            to.AddScaled(at, step[1], 1.0f);
            eVolumeQuery query;
            query.SetStep(from, to);
            query.m_nFlags = nFlags;
            query.m_nTypeMask = 0xFF;
            // Null leaves the query open to every volume of the world. The cast is needed because
            // the field is not const.
            query.m_pSingle = const_cast<eVolume*>(pVolume);
            world.QueryVolumes(&query, nullptr);
            for (int n : {query.m_nEntered, query.m_nInside, query.m_nLeft})
                FuzzCheck(n >= 0 && n <= eVolumeQuery::s_nMaxVolumes, "a query list overran");
            if (pVolume)
                FuzzCheck(query.m_nEntered <= 1 && query.m_nInside <= 1 && query.m_nLeft <= 1,
                          "one volume listed twice");
            // Holds only because each caller puts a single volume in its world; with two, one
            // could be inside while the other is crossed.
            if (nFlags == 0)
                FuzzCheck(!(query.m_nInside && (query.m_nEntered || query.m_nLeft)),
                          "a volume inside and crossed at once");
        }
    }
}

// The world is local, so the set and the volume must both have left it before this returns. The
// volume goes in before the set and comes out after it, so it sees rooms both arrive and leave.
void ExerciseRoomSet(eRoomSet& set, cMemPool& pool, TestFactory& factory)
{
    eWorld world;
    // A volume outside every room before the set arrives.
    eVolume* pVolume = new (&pool) eVolume(nullptr);
    pVolume->m_nShape = eVolume::SHAPE_SPHERE;
    pVolume->m_fRadius = 1.0f;
    pVolume->m_nTypeMask = 1;
    // The world pointer is set before the flag, since switching the volume on has to know which
    // world to enter.
    pVolume->m_pWorld = &world;
    pVolume->SetVolumeFlagsOnOff(eVolume::FLAG_IN_WORLD, 0);
    set.AddToWorld(&world);
    for (int i = 0; i < set.m_roomTree.GetNumNodes(); ++i) {
        mBox const& box = set.m_roomTree.GetNode(i).m_box;
        mVec3 centre;
        // The box comes from the file, so the sum may overflow or be NaN; such an axis uses 0.
        // Sides at -2 and 4 give 1.
        for (int k = 0; k < 3; ++k)
            centre[k] = std::isfinite(box.min[k] + box.max[k]) ? (box.min[k] + box.max[k]) * 0.5f : 0.0f;
        world.GetRoomFromPos(nullptr, centre);
        mOCS frame = mOCS::Identity();
        frame.position = centre;
        // Moving the volume while the set is in the world makes its room links follow it from node
        // to node.
        pVolume->SetLocalToWorld(frame);
        QuerySteps(world, nullptr, centre);
        // The test comes after the work, so at most nine nodes, 0 to 8, are visited however large
        // the tree is.
        if (i >= 8)
            break;
    }
    eCamera camera;
    eCameraBins bins(0x81, &world);
    world.Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, &bins, 0, nullptr, 1.0f);
    set.RemoveFromWorld(&world);
    // The volume is still switched on here, so deleting it must also take it out of the world's
    // ring and give back its links, as the two checks below demand.
    delete pVolume;
    FuzzCheck(world.GetRoomSetRing() == nullptr && world.GetVolumeRing() == nullptr, "the world kept a member");
    // The link manager is shared, so this count is right only while no other volume holds links.
    FuzzCheck(eRoomVolumeLinkMgr::Get().CountFree() == eRoomVolumeLinkMgr::s_nNumLinks,
              "a volume link was not returned");

    // The copy gets a GUID of its own beside the set that was read, and is left to the factory to
    // release.
    auto* pCopy = static_cast<eRoomSet*>(factory.CreateObject(eRoomSet::Type(), cGUID(0xF0, 5), false, 0, true));
    pCopy->AssignCopy(&set);
    // The ring pointer belongs to the original's place in a world and must not be copied with the
    // contents.
    FuzzCheck(pCopy->m_portals.GetSize() == set.m_portals.GetSize() &&
                  pCopy->m_roomTree.GetNumRooms() == set.m_roomTree.GetNumRooms() && !pCopy->m_pNext,
              "a copied room set differs");
    set.VisitReferences(0x0200, nullptr, NoVisit, nullptr, 0);
}

void ExerciseVolume(eVolume& volume, cMemPool& pool)
{
    eWorld world;
    // Replaces the mask from the file, so that the volume shares type bits with the mask
    // QuerySteps asks for.
    volume.m_nTypeMask = 0xFF;
    volume.m_pWorld = &world;
    volume.SetVolumeFlagsOnOff(eVolume::FLAG_IN_WORLD, 0);
    // Asks first for this volume alone around its own position, then for any volume around the
    // origin.
    QuerySteps(world, &volume, volume.m_localToWorld.position);
    QuerySteps(world, nullptr, mVec3(0, 0, 0));
    // Copied while the original is still in the world, the case in which a copied world pointer
    // would do harm.
    cBase* pCopy = volume.Copy(&pool, nullptr);
    FuzzCheck(pCopy && static_cast<eVolume*>(pCopy)->m_pWorld == nullptr, "a copied volume claims a world");
    delete pCopy;
    // The first argument holds the flags to set and the second those to clear.
    volume.SetVolumeFlagsOnOff(0, eVolume::FLAG_IN_WORLD);
    FuzzCheck(world.GetVolumeRing() == nullptr, "a volume switched off stayed in the ring");
    // The volume outlives the local world, and its caller deletes it later, so no pointer to the
    // world may stay behind.
    volume.m_pWorld = nullptr;
}

void ExerciseTemplate(FuzzGeomTemplate const& geomTemplate, cMemPool& pool)
{
    eGeom* pInstance = nullptr;
    // The null pointer makes this call create the instance; the second call, with the same
    // template, must keep it. Two resets are expected because creation counts as one.
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &geomTemplate, &pInstance);
    eGeom* const pFirst = pInstance;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &geomTemplate, &pInstance);
    FuzzCheck(pInstance && pInstance == pFirst && static_cast<FuzzDynamicGeom*>(pInstance)->m_nResets == 2,
              "the instance of the same template was not kept and reset");
    auto* pGeom = static_cast<FuzzDynamicGeom*>(pInstance);
    eCamera camera;
    // The radius is overwritten after creation to cover negative and zero sizes as well as
    // ordinary ones.
    for (float fRadius : {-1.0f, 0.0f, 0.5f, 2.0f}) {
        pGeom->m_fRadius = fRadius;
        for (float fDistance : {0.0f, 1.0f, 10.0f, 1000.0f}) {
            mOCS pose = mOCS::Identity();
            pose.position.Set(0.0f, -fDistance, 0.0f);
            camera.SetCameraToWorld(pose, true);
            float const fOpacity = pGeom->GetOpacity(camera, 1.0f);
            // Written as negated comparisons, so only a number outside the range fails; a NaN
            // compares false and passes.
            FuzzCheck(!(fOpacity < 0.0f) && !(fOpacity > 1.0f), "an opacity outside [0, 1]");
        }
    }
    // A null template makes the call drop the instance and clear the pointer, which is also how
    // the instance is released here.
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, nullptr, &pInstance);
    FuzzCheck(pInstance == nullptr, "a null template kept its instance");
}

} // namespace

// Reads one object of the chosen class and exercises it only if the read succeeds. Sets and
// environments come from the factory and are left to it, while volumes and templates are deleted
// here, after a failed read too. Any class not named in a branch is read as a template.
void FuzzReadVolumeObjects(uint8_t nClass, cFile& file, cMemPool& pool, TestFactory& factory)
{
    if (nClass == kFuzzWorldRoomSet) {
        auto* pSet = static_cast<eRoomSet*>(factory.CreateObject(eRoomSet::Type(), cGUID(0xF0, 3), false, 0, true));
        if (pSet->Read(file, &pool))
            ExerciseRoomSet(*pSet, pool, factory);
    } else if (nClass == kFuzzWorldEnvironment) {
        auto* pEnvironment = static_cast<eRoomEnvironment*>(
            factory.CreateObject(eRoomEnvironment::Type(), cGUID(0xF0, 4), false, 0, true));
        if (pEnvironment->Read(file, &pool)) {
            eRoomEnvironment copy(nullptr);
            copy.AssignCopy(pEnvironment);
            FuzzCheck(copy.m_sky == pEnvironment->m_sky &&
                          int(copy.m_transitionTime) == int(pEnvironment->m_transitionTime),
                      "a copied environment differs");
            pEnvironment->VisitReferences(0x0200, nullptr, NoVisit, nullptr, 0);
        }
    } else if (nClass == kFuzzWorldVolume) {
        eVolume* pVolume = new (&pool) eVolume(nullptr);
        if (pVolume->Read(file, &pool))
            ExerciseVolume(*pVolume, pool);
        delete pVolume;
    } else {
        FuzzGeomTemplate* pTemplate = new (&pool) FuzzGeomTemplate(nullptr);
        if (pTemplate->Read(file, &pool))
            ExerciseTemplate(*pTemplate, pool);
        delete pTemplate;
    }
}

void FuzzWriteVolumeSeeds(FuzzSeeds& seeds, cMemPool& pool, TestFactory& factory, eRoom& room, ePortal& portal)
{
    // Appends the class as a second part, whose first byte the target uses to choose the reader.
    auto input = [](cBase const& object, uint8_t nClass) {
        FuzzBytes const file = FuzzSeeds::WriteFile([&](cFile& out) { object.Write(out); });
        return FuzzParts::Join({file, FuzzBytes{nClass}});
    };
    auto* pSet = static_cast<eRoomSet*>(factory.CreateObject(eRoomSet::Type(), cGUID(0x5EED, 10), false, 0, true));
    cHandleT<eRoom> const rooms[] = {cHandleT<eRoom>(&room)};
    // The smallest tree: a single leaf that counts one room and covers that room's box.
    eRoomTreeNode leaf;
    leaf.m_nCountOrChild = 1;
    leaf.m_box = room.m_box;
    pSet->m_roomTree.Set(1, &leaf, 1, rooms);
    pSet->m_portals.SetSize(1, cHandleT<ePortal>(&portal));
    seeds.Add("room_set", input(*pSet, kFuzzWorldRoomSet));
    // Writes the set by hand as a version 1 block with only the base object and the room tree,
    // leaving out the portals.
    FuzzBytes const oldSet = FuzzSeeds::WriteFile([&](cFile& out) {
        cWriteBlock block(out, 1);
        pSet->cObject::Write(out);
        pSet->m_roomTree.Write(block);
        block.End();
    });
    seeds.Add("room_set_v1", FuzzParts::Join({oldSet, FuzzBytes{kFuzzWorldRoomSet}}));

    eRoomEnvironment environment(nullptr);
    environment.m_bFogEnabled = true;
    environment.m_nFogColor = 0xFF405060;
    environment.m_bWeatherShown = true;
    seeds.Add("environment", input(environment, kFuzzWorldEnvironment));

    for (int nShape : {eVolume::SHAPE_SPHERE, eVolume::SHAPE_BOX, eVolume::SHAPE_GATE}) {
        eVolume volume(nullptr);
        volume.m_nShape = nShape;
        // Radius and size are both filled in for every shape, so the loop needs no case for each.
        volume.m_fRadius = 2.0f;
        volume.m_size.Set(2.0f, 3.0f, 1.0f);
        // Off the origin, so the two rounds of queries in ExerciseVolume run around different
        // points.
        volume.m_localToWorld.position.Set(1.0f, 0.0f, 0.0f);
        char name[] = "volume0";
        // Replaces the last character with the shape's digit, which needs shape values from 0 to
        // 9.
        name[6] = static_cast<char>('0' + nShape);
        seeds.Add(name, input(volume, kFuzzWorldVolume));
    }

    FuzzGeomTemplate* pTemplate = new (&pool) FuzzGeomTemplate(nullptr);
    // Lies between the distances 1 and 10 that ExerciseTemplate tries, so the camera stands on
    // both sides of it.
    pTemplate->m_fFadeDistance = 5.0f;
    seeds.Add("template", input(*pTemplate, kFuzzWorldTemplate));
    delete pTemplate;
}
