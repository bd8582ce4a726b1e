// 50 player-biped entities walking up the ramp scene of the character
// benchmark for one second of 60 frames: per frame and entity the
// controller's Update, its Move (the root motion of a clip that carries the
// root 1 unit per 40 ticks, scaled to 2 units per second along the desired
// move heading, made the character's desired velocity), the character's
// own Update (the physics step), the controller's PostPhysicsMove (the
// character's frame applied to the entity) and the model's animation
// update. The baseline, in the same scene: eBipedController::Update alone
// on the same characters, walking at the same desired velocity. A walk
// allocates nothing: the pools' used sizes are the same before and after.
#include "bench/BenchHelpers.h"
#include "bench/physics/dynamics/BipedRampScene.h"

#include "core/cMemAllocator.h"
#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntityAnimationConfig.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace biped_ramp;

// The controller fixture's factory and pool, with kMaxCharacters active
// player bipeds whose models list the ramp scene's characters.
class Walkers : public ControllerTest {
public:
    Walkers()
    {
        BenchDisc();
        SetUp();
        m_pClip = &m_rig.AddClip(model_animation::ClipRecipe::Moving(2, 3, 0, {0, 0, 0}, {0, 64, 0}));
        m_pConfig = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr));
        m_pConfig->m_animation = model_animation::AnimatedModel::Handle(*m_pClip);
        gcEntityTemplate* const pTemplate = Template(1);
        pTemplate->m_model = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
        Controller<gcPCBipedControllerTemplate>(*pTemplate);
        for (int i = 0; i < kMaxCharacters; ++i) {
            gcEntity* const pEntity = Entity(static_cast<uint32_t>(i + 1), *pTemplate);
            pEntity->GetModel().m_physicsControllers.Add(m_scene.characters[static_cast<size_t>(i)]);
            pEntity->SetPrimaryController(0, true);
            pEntity->Activate(true);
            pEntity->GetModel().PlayAnimation(m_pConfig->m_animation, 0);
            auto& controller = static_cast<gcPCBipedController&>(*pEntity->GetCurrentController());
            controller.m_pAnimationConfig = m_pConfig;
            // 15 units a second scaled to 2.
            pEntity->GetCommonControllerState()->m_fMoveSpeedScale = kSpeed / 15.0f;
            m_entities.push_back(pEntity);
        }
    }
    ~Walkers() override
    {
        for (gcEntity* pEntity : m_entities) {
            pEntity->Activate(false);
            pEntity->GetModel().SetPhysicsController(nullptr);
            pEntity->GetCurrentController()->m_pAnimationConfig = nullptr;
            // The scene owns its characters.
            pEntity->GetModel().m_physicsControllers.Release(0);
        }
        delete m_pConfig;
        TearDown();
    }
    void TestBody() override {}

    bool Ready() const
    {
        for (gcEntity* pEntity : m_entities)
            if (!pEntity->GetCurrentController()->IsPhysicsDriven())
                return false;
        return static_cast<int>(m_entities.size()) == kMaxCharacters;
    }
    // Every entity back at its start, facing +y.
    void PutBack()
    {
        for (int i = 0; i < kMaxCharacters; ++i) {
            m_scene.Put(i);
            mOCS frame = mOCS::Identity();
            frame.position = Start(i);
            m_entities[static_cast<size_t>(i)]->GetModel().PlaceAt(frame);
        }
    }
    void Walk()
    {
        PutBack();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (gcEntity* pEntity : m_entities) {
                gcEntityController& controller = *pEntity->GetCurrentController();
                controller.Update(kFrameTicks);
                pEntity->m_nFlags &= ~gcEntity::FLAG_SNAPPED;
                controller.Move(kFrameTicks);
            }
            for (eBipedController* pCharacter : m_scene.characters)
                pCharacter->Update(cTimeValue(kFrameTicks), kGravity);
            for (gcEntity* pEntity : m_entities) {
                pEntity->GetCurrentController()->PostPhysicsMove(kFrameTicks);
                pEntity->GetModel().Update(kFrameTicks);
            }
        }
    }
    void CharactersOnly() { m_scene.Walk(kMaxCharacters); }
    unsigned int UsedBytes() const
    {
        return m_pool.GetAllocator()->GetUsedSize() + m_scene.geoms->m_pool.GetAllocator()->GetUsedSize();
    }
    float FrontY() const { return m_entities[0]->GetModel().GetLocalToWorld().position.y; }
    float CharacterFrontY() const { return m_scene.characters[0]->m_states[0].m_pCollider->m_localToWorld.position.y; }

private:
    OurScene m_scene;
    model_animation::AnimatedModel m_rig{2};
    eAnimation* m_pClip = nullptr;
    gcEntityAnimationConfig* m_pConfig = nullptr;
    std::vector<gcEntity*> m_entities;
};

double PerCharacterFrame() { return 1e6 / (static_cast<double>(kMaxCharacters) * kFrames); }

void BM_PCBipedEntitiesWalk(benchmark::State& state)
{
    Walkers walkers;
    if (!walkers.Ready()) {
        state.SkipWithError("not every entity holds its character");
        return;
    }
    walkers.Walk();
    unsigned int const nUsed = walkers.UsedBytes();
    for (auto _ : state)
        walkers.Walk();
    state.counters["bytes_per_walk"] = static_cast<double>(walkers.UsedBytes()) - static_cast<double>(nUsed);
    state.counters["us_per_entity_frame"] = BenchFastestSeconds([&] { walkers.Walk(); }) * PerCharacterFrame();
    state.counters["characters_us_per_frame"] =
        BenchFastestSeconds([&] { walkers.CharactersOnly(); }) * PerCharacterFrame();
    // How many times slower than the characters' own update.
    state.counters["x_characters"] =
        1.0 / BenchSpeedVsReference([&] { walkers.Walk(); }, [&] { walkers.CharactersOnly(); }, 3);
    // Where the first entity ends: up the ramp from y = 1.5.
    state.counters["front_y"] = walkers.FrontY();
    walkers.CharactersOnly();
    state.counters["characters_front_y"] = walkers.CharacterFrontY();
}
BENCHMARK(BM_PCBipedEntitiesWalk)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

void BM_PCBipedCharactersOnly(benchmark::State& state)
{
    Walkers walkers;
    for (auto _ : state)
        walkers.CharactersOnly();
}
BENCHMARK(BM_PCBipedCharactersOnly)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

} // namespace
