#pragma once
// The stationary controller: plays its entity's animations and never moves
// the entity (a lerp or a path leaves its place, velocity and navigation
// position alone); its moves query no triggers.
//
// Blocks, version 1 each (exactly 1 is read): the template holds the base
// template block, the controller the base controller block.
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerTemplate.h"

class gcStationaryControllerTemplate : public gcEntityControllerTemplate {
    // Type id 258, parent gcEntityControllerTemplate, created by New.
    C_TYPE(gcStationaryControllerTemplate)

public:
    explicit gcStationaryControllerTemplate(cBase* pOwner) : gcEntityControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcStationaryController.
    cType const* GetInstanceType() const override;
};

class gcStationaryController : public gcEntityController {
    // Type id 259, parent gcEntityController, created by New.
    C_TYPE(gcStationaryController)

public:
    explicit gcStationaryController(cBase* pOwner) : gcEntityController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The next animation, nothing else.
    void Move(cTimeValue s) override;
};
