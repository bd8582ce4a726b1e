/*
 * Gives motors an empty versioned file block and a do-nothing Initialize, so a derived motor with
 * no data to save or bind can inherit all three methods.
 */
#include "physics/dynamics/eSimulatedMotor.h"

#include "render/eNestedBlock.h"

namespace {

constexpr unsigned int kMotorVersion = 1;

} // namespace

C_TYPE_DEFINE(eSimulatedMotor, cBase, .m_nTypeId = 609);

void eSimulatedMotor::Write(cFile& file) const
{
    eWriteNestedBlock(file, kMotorVersion, [](cWriteBlock&) {});
}

bool eSimulatedMotor::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kMotorVersion, [](cReadBlock&) { return true; });
}

void eSimulatedMotor::Initialize(ePhysicsMotorConfig*, eSimulatedController*) {}
