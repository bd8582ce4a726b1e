#pragma once
// The creature family's bases: the primary controllers of things that walk
// or fly (bipeds and flyers) and the vehicle controller, which carries no
// behaviour and exists only as a nesting level for subclasses. The base
// adds only its block; it holds the creature movement record that bipeds
// and flyers replicate their movement with.
//
// Blocks: the creature template version 2 (exactly 2 is read), the
// creature controller, vehicle template and vehicle controller version 1
// (exactly 1), each around its parent's block and holding nothing else.
//
// The creature movement record, in a bit stream, as fixed point (integer
// bits, fraction bits, zero/one shortcut): the world position (14, 11, no)
// x, y, z; heading, pitch, roll in degrees (9, 2, yes): the desired ones,
// or the model's own in full state; the move speed scale (3, 8, yes); the
// desired move heading and move pitch (9, 2, yes) only when the speed scale
// as sent is not 0.
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "render/eNestedBlock.h"

#include <cstdint>

class eDynamicModel;

class gcCreatureControllerTemplate : public gcEntityControllerTemplate {
    // Type id 184, parent gcEntityControllerTemplate, abstract.
    C_ABSTRACT_TYPE(gcCreatureControllerTemplate)

public:
    explicit gcCreatureControllerTemplate(cBase* pOwner) : gcEntityControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
};

class gcCreatureController : public gcEntityController {
    // Type id 185, parent gcEntityController, abstract.
    C_ABSTRACT_TYPE(gcCreatureController)

public:
    explicit gcCreatureController(cBase* pOwner) : gcEntityController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // The model's world frame, brought up to date first when the model
    // marks it stale.
    static mOCS const& UpToDateFrame(eDynamicModel& model);

protected:
    // Writes the creature movement record of the entity (nothing without
    // one); bFull sends the model's own orientation.
    void WriteCreatureMovement(cOutStream& stream, bool bFull) const;
    // Reads a creature movement record: the position into *pPosition, the
    // heading, pitch and roll into *pHPR, the speed scale and the move
    // angles into the common state (read and dropped without one).
    void ReadCreatureMovement(cInStream& stream, mVec3* pPosition, mVec3* pHPR);
    // After a frame is applied: a nav-mesh constrained entity that follows
    // no path, or heads for a navigation destination, knows its current
    // navigation position.
    void MarkNavPositionKnown();
};

class gcVehicleControllerTemplate : public gcCreatureControllerTemplate {
    // Type id 571, parent gcCreatureControllerTemplate, abstract.
    C_ABSTRACT_TYPE(gcVehicleControllerTemplate)

public:
    explicit gcVehicleControllerTemplate(cBase* pOwner) : gcCreatureControllerTemplate(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
};

class gcVehicleController : public gcCreatureController {
    // Type id 572, parent gcCreatureController, abstract: Move stays pure.
    C_ABSTRACT_TYPE(gcVehicleController)

public:
    explicit gcVehicleController(cBase* pOwner) : gcCreatureController(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The base's update, nothing more.
    void Update(cTimeValue s) override;
};

// The block of a computer-driven creature's template, version 2 (exactly 2
// is read): its parent's block (writeParent, readParent), then a u32 that
// nothing reads.
template <class F>
void gcWriteReservedTemplate(cFile& file, uint32_t nReserved, F&& writeParent)
{
    eWriteNestedBlock(file, 2, [&](cWriteBlock& block) {
        writeParent();
        block.Write(nReserved);
    });
}
template <class F>
bool gcReadReservedTemplate(cFile& file, uint32_t& nReserved, F&& readParent)
{
    return eReadNestedBlock(file, 2, [&](cReadBlock& block) {
        if (!readParent())
            return false;
        block.Read(nReserved);
        return true;
    });
}
