/*
 * Registers the test geometry class and its template with the type system, then builds a factory
 * from which handles in saved map objects can be resolved. The callers own the factory and delete
 * it.
 */
#include "fuzz/map_objects/FuzzMapObjects.h"

#include "core/cName.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"

C_TYPE_DEFINE(FuzzInstanceGeom, eStaticGeom, .m_nTypeId = 954);
C_TYPE_DEFINE(FuzzInstanceTemplate, eStaticGeomTemplate, .m_nTypeId = 955);

TestFactory* FuzzMapObjectsFactory(cMemPool* pPool)
{
    // Geometry templates, static instances, rooms, room environments, room
    // instances and surfaces.
    TestFactory* pFactory = TestFactory::Create(pPool, {31, 104, 541, 566, 545, 58});
    if (!pFactory)
        return nullptr;
    // The GUID is the same on every call, so a handle written into a seed file finds its
    // counterpart in the new factory the target builds.
    cObject* pTemplate = pFactory->CreateObject(FuzzInstanceTemplate::Type(), FuzzTemplateGuid(), false, 0, true);
    if (pTemplate) {
        cName name;
        name.Set("%s", "Crate");
        pTemplate->SetName(name);
    }
    pFactory->CreateObject(eRoom::Type(), FuzzRoomGuid(), false, 0, true);
    pFactory->CreateObject(eRoomEnvironment::Type(), FuzzRoomEnvironmentGuid(), false, 0, true);
    return pFactory;
}
