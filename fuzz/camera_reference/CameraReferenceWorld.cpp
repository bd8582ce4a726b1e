/*
 * Builds the world from the bottom up, factory, then entities, then the views that refer to them,
 * and takes it down from the views' side first. The views are static, so what a world sets in them
 * would outlast it unless the destructor undid it.
 */
#include "fuzz/camera_reference/CameraReferenceWorld.h"

#include "camera/gcViewport.h"
#include "entity/gcEntity.h"

namespace {

constexpr unsigned int kEntityGroup = 141;

gcEntity* MakeEntity(TestFactory& factory, uint32_t nGuid)
{
    auto* pEntity = static_cast<gcEntity*>(factory.CreateObject(gcEntity::Type(), cGUID(nGuid, 12), false, 0, true));
    FuzzCheck(pEntity != nullptr, "an entity cannot be made");
    pEntity->SetLoadResult(true);
    return pEntity;
}

} // namespace

CameraReferenceWorld::CameraReferenceWorld(cMemPool& pool)
    : m_pFactory(TestFactory::Create(&pool, {kEntityGroup})), m_pFollowed(nullptr), m_pOverride(nullptr)
{
    FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
    m_pFollowed = MakeEntity(*m_pFactory, 0x43520001u);
    m_pOverride = MakeEntity(*m_pFactory, 0x43520002u);
    FuzzCheck(gcViewport::Initialize(), "the views cannot be made");
    gcViewport::SetConfiguration(gcViewport::ConfigQuadrants);
    gcViewport::s_viewports[1].m_camera.Follow(0, cHandleT<gcEntity>(m_pFollowed));
    gcViewport::s_viewports[2].m_camera.m_overrideEntity = cHandleT<gcEntity>(m_pOverride);
}

CameraReferenceWorld::~CameraReferenceWorld()
{
    gcViewport::ResetAll();
    // Emptied by hand while the entity still exists, so the static view holds no handle to it once
    // the factory is cleaned.
    gcViewport::s_viewports[2].m_camera.m_overrideEntity = cHandleT<gcEntity>();
    m_pFactory->Clean(false);
    delete m_pFactory;
}
