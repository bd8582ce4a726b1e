#pragma once
// The look-at controller aims one look-at slot of the entity's model: each
// frame it gives the slot a target, a node of another entity (mode 1), a
// point object (mode 2), a point far along one of the entity's own nodes
// (mode 3) or plain heading and pitch (mode 0), and the model's own
// look-at update turns toward it. Activation switches the slot on,
// deactivation off.
//
// The slot index is valid when it is not negative, the entity template's
// model template resolves and holds a look-at template at the index; with
// another index the controller is inert (only its partial base runs).
//
// Blocks: the template, version 1 (exactly 1 is read): the partial
// template block, lookAtIndex (s8). The controller, version 1 (exactly 1 is
// read): the partial controller block.
#include "core/cHandle.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"

#include <cstdint>

struct eModelLookAtController;

class gcLookAtControllerTemplate : public gcPartialEntityControllerTemplate {
    // Type id 269, parent gcPartialEntityControllerTemplate, created by New.
    C_TYPE(gcLookAtControllerTemplate)

public:
    explicit gcLookAtControllerTemplate(cBase* pOwner) : gcPartialEntityControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcLookAtController.
    cType const* GetInstanceType() const override;

    // The model's look-at slot aimed; -1 none.
    int8_t m_nLookAtIndex = -1;
};

class gcLookAtController : public gcPartialEntityController {
    // Type id 270, parent gcPartialEntityController, created by New.
    C_TYPE(gcLookAtController)

public:
    // Values of m_nLookAtMode.
    static constexpr uint16_t MODE_ANGLES = 0;
    static constexpr uint16_t MODE_ENTITY_NODE = 1;
    static constexpr uint16_t MODE_POINT = 2;
    static constexpr uint16_t MODE_OWN_NODE = 3;
    // How far along its node's forward axis mode 3 looks.
    static constexpr float s_fOwnNodeReach = 1000000.0f;

    explicit gcLookAtController(cBase* pOwner) : gcPartialEntityController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;

    // The machine, then the slot's target for the mode; a mode 1 or 2
    // target that no longer resolves falls back to mode 0 at heading and
    // pitch 0.
    void Update(cTimeValue s) override;
    // The partial base's group, then (valid slot only) this class's: a bit
    // (full state, or active), the mode (u2) and its fields: node (s8) and
    // entity, point, or heading (9, 2) and pitch (8, 2). A saved game's
    // mode 0 also sets the slot's current angles.
    void Replicate(gcReplicationVisitor* pVisitor) override;
    // The slot looks (flags 0x1 and 0x2).
    void OnActivated() override;
    // The slot stops looking (flag 0x1 cleared).
    void OnDeactivated() override;

    // The model's slot when the index is valid, else null.
    eModelLookAtController* GetSlot() const;

    cHandle m_lookAtTarget;
    cHandle m_lookAtEntity;
    uint16_t m_nLookAtMode = MODE_ANGLES;
    int16_t m_nLookAtNode = -1;
    gcReplicationGroup m_lookAtReplicationGroup = {};

private:
    // Mode 0 with both handles cleared; the slot looks at heading h, pitch
    // p.
    void SetAngles(eModelLookAtController& slot, float h, float p);
    // The slot looks at the world point p.
    static void SetPoint(eModelLookAtController& slot, mVec3 const& p);
};
