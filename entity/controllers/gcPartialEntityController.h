#pragma once
// A partial controller: a layer that runs beside the entity's current
// primary controller and owns one part of its behaviour, with a state
// machine of its own. The entity makes one per entry of its template's
// partial controller list on reset, updates the active ones right after
// the current primary controller, and scripts switch them with Activate.
//
// Messages to the machine (update, state timer, selected, activated,
// deactivated) go only on a locally controlled entity; a remote one still
// follows the activation bits and calls the hooks.
//
// Block, version 1 (exactly 1 is read): empty.
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "net/gcReplicationGroup.h"
#include "script/gcStateInfo.h"

#include <cstdint>

class gcEntity;
class gcPartialEntityControllerTemplate;
class gcReplicationVisitor;

class gcPartialEntityController : public cBase {
    // Type id 261, parent cBase, created by New (a plain partial controller
    // that only runs its state machine).
    C_TYPE(gcPartialEntityController)

public:
    // Bits of m_nPartialFlags.
    static constexpr uint16_t PARTIAL_INACTIVE = 0x1;
    // Not yet activated since the reset: the next activation also sends
    // the selected message.
    static constexpr uint16_t PARTIAL_NOT_ACTIVATED = 0x2;

    explicit gcPartialEntityController(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Inactive and not yet activated; the machine starts over from the
    // template's (its initial state pending), none when it does not
    // resolve.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The template, the machine's state, the flags and the group (another
    // class is refused).
    void AssignCopy(cBase const* pSource) override;

    // One frame of the machine, only when the entity is locally
    // controlled.
    virtual void Update(cTimeValue s);
    // After the entity's final update; nothing here.
    virtual void PostUpdateFinal() {}
    // Writes or reads the group: the active bit, the not-yet-activated bit
    // and, in a full-state pass with a machine, the state record. A read
    // takes the second bit first, then activates or deactivates.
    virtual void Replicate(gcReplicationVisitor* pVisitor);
    // Hooks for derived classes, called by Activate; nothing here.
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}

    // Switches the controller on or off; nothing when it already is. On:
    // active, the selected message (4) the first time since the reset, the
    // activated message (10), OnActivated. Off: OnDeactivated, the
    // deactivated message (11), inactive.
    void Activate(bool bOn);
    bool IsActive() const { return (m_nPartialFlags & PARTIAL_INACTIVE) == 0; }
    gcEntity* GetEntity() const;

    gcPartialEntityControllerTemplate const* m_pPartialTemplate = nullptr;
    gcStateInfo m_stateInfo;
    uint16_t m_nPartialFlags = PARTIAL_INACTIVE | PARTIAL_NOT_ACTIVATED;
    gcReplicationGroup m_replicationGroup = {};

private:
    // Message nMessage to the machine when the entity is locally
    // controlled.
    void SendIfLocal(int nMessage);
};
