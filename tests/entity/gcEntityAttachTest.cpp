// The attach tree: linking, the model riding on the parent's model, the
// fade a child takes over, loops refused, detaching, and sub-geometries
// placed when the entity's age reaches their start time.
#include "entity/gcEntity.h"

#include "core/cName.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcSimpleController.h"
#include "models/eDynamicModel.h"
#include "world/eWorld.h"
#include "tests/fixtures/entity/ControllerFixture.h"

#include <gtest/gtest.h>

namespace {

class EntityAttachTest : public ControllerTest {
protected:
    // An entity of its own template with a simple controller whose first
    // machine records the attach and detach messages.
    gcEntity* Simple(uint32_t nId)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<gcSimpleControllerTemplate>(*pTemplate, Machine(nId, {8, 9}));
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        pEntity->SetPrimaryController(0, true);
        return pEntity;
    }
    static std::vector<int> Messages(gcEntity const& entity)
    {
        return MessagesTo(entity.GetCurrentController()->m_stateInfos[0]);
    }
    // An entity of its own template whose two sub-geometries (models) start
    // at ages 0 and 20, at fHeight over the root.
    gcEntity* WithTwoSubGeometries(float fHeight)
    {
        gcEntityTemplate* const pTemplate = Template(1);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        for (int nStart : {0, 20}) {
            auto* const pConfig = static_cast<gcEntityGeomConfig*>(gcEntityGeomConfig::New(&m_pool, pTemplate));
            pConfig->m_nStartTime = nStart;
            pConfig->m_offset[2] = fHeight;
            pTemplate->m_geomConfigs.Add(pConfig);
        }
        gcEntity* const pEntity = Entity(1, *pTemplate);
        if (pEntity->m_subGeoms.GetSize() == 2)
            for (int i = 0; i < 2; ++i)
                pEntity->m_subGeoms.Set(i, new (&m_pool) eDynamicModel(pEntity));
        return pEntity;
    }
};

} // namespace

TEST_F(EntityAttachTest, AnInactiveChildLinksWithoutItsModelWhichItsActivationAttaches)
{
    gcEntity* const pParent = Simple(1);
    gcEntity* const pFirst = Simple(2);
    gcEntity* const pSecond = Simple(3);
    pParent->Activate(true);
    pFirst->AttachToParent(pParent, -1, true);
    pSecond->AttachToParent(pParent, 2, false);
    EXPECT_EQ(pParent->GetFirstChild(), pFirst);
    EXPECT_EQ(pFirst->m_pNextSibling, pSecond) << "a new child comes last";
    EXPECT_EQ(pSecond->m_pNextSibling, pFirst);
    EXPECT_EQ(pSecond->GetParent(), pParent);
    EXPECT_EQ(pSecond->m_nParentNode, 2);
    EXPECT_EQ(pSecond->GetModel().GetParent(), nullptr);
    EXPECT_EQ(pFirst->GetModel().GetParent(), &pParent->GetModel());
    pSecond->Activate(true);
    EXPECT_EQ(pSecond->GetModel().GetParent(), &pParent->GetModel());
    EXPECT_EQ(Messages(*pSecond), std::vector<int>{8});

    // Attaching again to the same parent and node changes nothing.
    pSecond->AttachToParent(pParent, 2, false);
    EXPECT_EQ(Messages(*pSecond), std::vector<int>{8});
}

TEST_F(EntityAttachTest, AChildOfAFadingParentFadesWithIt)
{
    gcEntity* const pParent = Simple(1);
    gcEntity* const pChild = Simple(2);
    pParent->Activate(true);
    pParent->FadeOut(600, false);
    pParent->UpdateFading(100);
    pChild->AttachToParent(pParent, -1, true);
    EXPECT_TRUE(pChild->m_nFlags & gcEntity::FLAG_FADING_OUT);
    EXPECT_EQ(pChild->m_fadeLevel.m_nTicks, 500);
    EXPECT_EQ(pChild->m_fadeDuration.m_nTicks, 600);
}

TEST_F(EntityAttachTest, AParentThatIsTheEntityOrItsDescendantIsRefused)
{
    gcEntity* const pRoot = Simple(1);
    gcEntity* const pChild = Simple(2);
    gcEntity* const pGrandchild = Simple(3);
    pChild->AttachToParent(pRoot, -1, false);
    pGrandchild->AttachToParent(pChild, -1, false);
    for (gcEntity* pParent : {pRoot, pChild, pGrandchild, static_cast<gcEntity*>(nullptr)}) {
        pRoot->AttachToParent(pParent, 1, false);
        EXPECT_EQ(pRoot->GetParent(), nullptr);
    }
    pChild->AttachToParent(pGrandchild, -1, false);
    EXPECT_EQ(pChild->GetParent(), pRoot);
    EXPECT_EQ(pGrandchild->GetParent(), pChild);
}

TEST_F(EntityAttachTest, DetachingWithRecursionFreesEveryChildAndSendsMessage9)
{
    gcEntity* const pRoot = Simple(1);
    gcEntity* const pFirst = Simple(2);
    gcEntity* const pSecond = Simple(3);
    pRoot->Activate(true);
    pFirst->AttachToParent(pRoot, 1, true);
    pSecond->AttachToParent(pRoot, -1, true);
    pRoot->Detach(true, false);
    EXPECT_EQ(pRoot->GetFirstChild(), nullptr);
    for (gcEntity* pChild : {pFirst, pSecond}) {
        EXPECT_EQ(pChild->GetParent(), nullptr);
        EXPECT_EQ(pChild->m_nParentNode, -1);
        EXPECT_EQ(pChild->GetModel().GetParent(), nullptr);
        EXPECT_TRUE(pChild->IsActive());
        EXPECT_EQ(Messages(*pChild), (std::vector<int>{8, 9}));
    }
}

TEST_F(EntityAttachTest, ANodeNameIsLookedUpOnTheParentEmptyTakingTheTemplatesAttachNode)
{
    gcEntity* const pParent = Simple(1);
    gcEntity* const pChild = Simple(2);
    cName hand;
    hand.Set("Hand");
    pChild->GetTemplate().Get()->m_attachNode = hand;
    pChild->m_nParentNode = 5;
    // A model without nodes finds neither name: node -1.
    pChild->AttachToParent(pParent, cName(), false);
    EXPECT_EQ(pChild->GetParent(), pParent);
    EXPECT_EQ(pChild->m_nParentNode, -1);
}

TEST_F(EntityAttachTest, ASubGeometryIsPlacedInTheFrameWhoseStepStartsAtItsStartTime)
{
    gcEntity* const pEntity = WithTwoSubGeometries(1.5f);
    ASSERT_EQ(pEntity->m_subGeoms.GetSize(), 2);
    pEntity->Activate(true);
    pEntity->Update(20);
    EXPECT_EQ(pEntity->m_subGeoms[0]->GetParent(), &pEntity->GetModel()) << "start 0 in [0, 20)";
    EXPECT_EQ(pEntity->m_subGeoms[0]->m_localFrame.position.z, 1.5f);
    EXPECT_EQ(pEntity->m_subGeoms[1]->GetParent(), nullptr) << "start 20 waits for [20, 40)";
    pEntity->Update(20);
    EXPECT_EQ(pEntity->m_subGeoms[1]->GetParent(), &pEntity->GetModel());
}

// A sub-geometry attached to an entity in a world is in that world: once
// the entity is in play the in-world flag it takes from the model places
// it in the world's geometry, where the world's cull and an effect's
// receiver cull find it. Before, it had no world and was never placed.
TEST_F(EntityAttachTest, ASubGeometryOfAnEntityInAWorldIsPlacedInThatWorld)
{
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    pTemplate->m_geomConfigs.Add(static_cast<gcEntityGeomConfig*>(gcEntityGeomConfig::New(&m_pool, pTemplate)));
    gcEntity* const pEntity = Entity(1, *pTemplate);
    ASSERT_EQ(pEntity->m_subGeoms.GetSize(), 1);
    auto* const pGeom = new (&m_pool) eDynamicModel(pEntity);
    pGeom->m_fRadius = 1.0f;
    pEntity->m_subGeoms.Set(0, pGeom);
    eWorld world;
    pEntity->AddToWorld(&world);
    pEntity->Activate(true);
    pEntity->Update(20);
    ASSERT_EQ(pGeom->GetParent(), &pEntity->GetModel());
    EXPECT_EQ(pGeom->m_pWorld, &world);
    EXPECT_TRUE(pGeom->GetGeomFlags() & eGeom::FLAG_IN_WORLD);
    bool bInRing = false;
    for (eGeom* p = world.GetGeomRing(); p && !bInRing; p = p->m_pNext == world.GetGeomRing() ? nullptr : p->m_pNext)
        bInRing = p == pGeom;
    EXPECT_TRUE(bInRing) << "the world holds the sub-geometry";
    // The world goes before the fixture's pool: nothing may point at it.
    pGeom->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
    pGeom->m_pWorld = nullptr;
    pEntity->GetModel().m_pWorld = nullptr;
}

// The sub-geometries enter the world with the entity's model, attached or
// not yet, so that once attached they are placed in its rooms (a geometry
// without a world is never placed, so never culled or drawn).
TEST_F(EntityAttachTest, TheSubGeometriesEnterTheWorldWithTheModel)
{
    gcEntity* const pEntity = WithTwoSubGeometries(0.0f);
    ASSERT_EQ(pEntity->m_subGeoms.GetSize(), 2);
    eWorld world;
    pEntity->AddToWorld(&world);
    EXPECT_EQ(pEntity->GetModel().m_pWorld, &world);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pEntity->m_subGeoms[i]->m_pWorld, &world) << i;
        EXPECT_TRUE(pEntity->m_subGeoms[i]->IsOnUpdateList()) << i;
    }
    pEntity->Activate(true);
    pEntity->Update(20);
    ASSERT_EQ(pEntity->m_subGeoms[0]->GetParent(), &pEntity->GetModel());
    EXPECT_TRUE(pEntity->m_subGeoms[0]->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE) << "to be placed by the update pass";
    pEntity->Activate(false);
    gcEntity::RemoveAllInactive();
    for (int i = 0; i < 2; ++i)
        pEntity->m_subGeoms[i]->m_pWorld = nullptr;
    pEntity->GetModel().m_pWorld = nullptr;
}
