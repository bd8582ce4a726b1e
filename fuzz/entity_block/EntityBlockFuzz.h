#pragma once
// What the entity-block target and its seeds share: the factory the block
// test reads entities in (groups of enumerations, entity templates,
// animations, sound data, geometry templates, custom animations and custom
// attacks), so that the handles an entity stores resolve or read as
// nothing.
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

// The factory in pPool; a factory that cannot be made is a finding.
inline TestFactory* FuzzEntityBlockFactory(cMemPool* pPool)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {172, 143, 47, 39, 31, 407, 462});
    FuzzCheck(pFactory != nullptr, "the factory cannot be made");
    return pFactory;
}
