/*
 * Saves, loads and copies a controller that only advances its entity's animation, wrapping the
 * base class's data in a versioned block of its own and leaving the rest to the base class.
 */
#include "entity/controllers/gcStationaryController.h"

#include "render/eNestedBlock.h"

C_TYPE_DEFINE(gcStationaryControllerTemplate, gcEntityControllerTemplate, .m_nTypeId = 258);
C_TYPE_DEFINE(gcStationaryController, gcEntityController, .m_nTypeId = 259);

namespace {
constexpr unsigned int kVersion = 1;
} // namespace

void gcStationaryControllerTemplate::Write(cFile& file) const
{
    // The qualified call runs the base class's writer directly; an unqualified one would dispatch
    // back to this method and recurse without end.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcEntityControllerTemplate::Write(file); });
}

bool gcStationaryControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcEntityControllerTemplate::Read(file, pPool); });
}

void gcStationaryControllerTemplate::AssignCopy(cBase const* pSource)
{
    // A source of another class casts to null and changes nothing, and copying an object onto
    // itself is skipped as well.
    if (auto const* pOther = dcast<gcStationaryControllerTemplate const*>(pSource); pOther && pOther != this)
        CopyTemplate(*pOther);
}

cType const* gcStationaryControllerTemplate::GetInstanceType() const { return gcStationaryController::Type(); }

void gcStationaryController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { gcEntityController::Write(file); });
}

bool gcStationaryController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return gcEntityController::Read(file, pPool); });
}

void gcStationaryController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcStationaryController const*>(pSource))
        gcEntityController::operator=(*pOther);
}

void gcStationaryController::Move(cTimeValue s) { HandleNextAnimation(s); }
