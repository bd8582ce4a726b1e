#pragma once
// The partial body controller plays animation configurations on one
// partial animation layer of the entity's model (an upper body, an arm)
// above whatever the primary controller plays, keeps its own playing and
// queued configuration, gives the layer its weight, and may own an attack
// state so that attacks run on the layer.
//
// The layer index is valid when it is not negative and below the partial
// layer count of the entity template's model template; every step that
// names the layer does nothing otherwise.
//
// Blocks: the template, version 3 (exactly 3 is read): the partial
// template block, animationConfigSets (owned array), partialAnimationIndex
// (s16), attackSets (owned array). The controller, version 1 (exactly 1 is
// read): the partial controller block.
#include "core/cBaseArray.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttack.h"

#include <cstdint>

struct gcEntityAttackState;

class gcPartialBodyControllerTemplate : public gcPartialEntityControllerTemplate {
    // Type id 262, parent gcPartialEntityControllerTemplate, created by New.
    C_TYPE(gcPartialBodyControllerTemplate)

public:
    explicit gcPartialBodyControllerTemplate(cBase* pOwner)
        : gcPartialEntityControllerTemplate(pOwner), m_animationConfigSets(this), m_attackSets(this)
    {
    }

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Resets both arrays' elements with pPool.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The base's references, then both arrays' elements.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Every field, both arrays deep (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcPartialBodyController.
    cType const* GetInstanceType() const override;

    cBaseArrayT<gcEntityAnimationConfigSet*> m_animationConfigSets;
    // The model's partial animation layer driven.
    int16_t m_nPartialAnimationIndex = 0;
    // When not empty the controller owns an attack state.
    cBaseArrayT<gcEntityAttackSet*> m_attackSets;
};

class gcPartialBodyController : public gcPartialEntityController {
    // Type id 263, parent gcPartialEntityController, created by New.
    C_TYPE(gcPartialBodyController)

public:
    explicit gcPartialBodyController(cBase* pOwner) : gcPartialEntityController(pOwner) {}
    // Frees the attack state.
    ~gcPartialBodyController() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // With bFlag the partial base's reset; then the attack state exists
    // exactly when the template has attack sets. The configurations, the
    // counter and the weight stay.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Forgets configurations the pool reset deletes.
    void OnMemPoolReset(cMemPool const* pPool, unsigned int nMask) override;
    // Every field; the copy owns a copy of the source's attack state
    // (another class is refused).
    void AssignCopy(cBase const* pSource) override;

    // The machine, the next animation, the attack helpers' positions and
    // the layer's weight.
    void Update(cTimeValue s) override;
    // The attack's hit query at the layer's animation time.
    void PostUpdateFinal() override;
    // The partial base's group, then this class's: a body bit (full state,
    // or active), the attack record, the playing configuration (counter u3,
    // its layer time u16 outside the CRC, reference, weight (1, 10)) and in
    // full state the queued one. A network read queues a changed
    // configuration; a full-state read starts it on the layer.
    void Replicate(gcReplicationVisitor* pVisitor) override;
    void OnActivated() override {}
    // Switches the layer off, runs the playing configuration's "OnStopped"
    // and forgets both configurations.
    void OnDeactivated() override;

    // Advances the configurations over s (unscaled); a new one starts on
    // the layer from time 0 (after resetting it, at full blend, with the
    // reset flag), then its update events run.
    void HandleNextAnimation(cTimeValue s);
    // The template's layer index when valid, else -1.
    int GetLayerIndex() const;
    gcPartialBodyControllerTemplate const* GetBodyTemplate() const;

    gcEntityAnimationConfig const* m_pAnimationConfig = nullptr;
    gcEntityAnimationConfig const* m_pQueuedAnimationConfig = nullptr;
    gcEntityAttackState* m_pAttackState = nullptr;
    // Raised by the script actions for a queued non-looping configuration.
    uint8_t m_nAnimationCounter = 0;
    float m_fWeight = 1.0f;
    gcReplicationGroup m_bodyReplicationGroup = {};

private:
    // The two directions of this class's group.
    void WriteGroup(gcReplicationVisitor& visitor, gcPartialBodyControllerTemplate const& t);
    void ReadGroup(gcReplicationVisitor& visitor, gcPartialBodyControllerTemplate const& t);
};
