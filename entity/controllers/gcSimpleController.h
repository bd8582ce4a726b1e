#pragma once
// The simple controller: moves its entity by the animation's root motion,
// steered toward the common state's travel direction, follows a path's
// height while following a path, and applies the result with trigger
// queries (its template sets the query flag). An attached entity only
// animates: its parent carries it.
//
// Blocks, version 1 each (exactly 1 is read): the template holds the base
// template block, the controller the base controller block.
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerTemplate.h"

class gcSimpleControllerTemplate : public gcEntityControllerTemplate {
    // Type id 243, parent gcEntityControllerTemplate, created by New.
    C_TYPE(gcSimpleControllerTemplate)

public:
    explicit gcSimpleControllerTemplate(cBase* pOwner) : gcEntityControllerTemplate(pOwner)
    {
        m_nControllerFlags = CONTROLLER_QUERY_TRIGGERS;
    }

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // gcSimpleController.
    cType const* GetInstanceType() const override;
};

class gcSimpleController : public gcEntityController {
    // Type id 244, parent gcEntityController, created by New.
    C_TYPE(gcSimpleController)

public:
    explicit gcSimpleController(cBase* pOwner) : gcEntityController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The next animation; unless attached, root motion, the path's height
    // approached by 15 % per frame, and the frame applied.
    void Move(cTimeValue s) override;
};
