#pragma once
// What the camera effect target and its seeds share: the factory the
// effects and flares read in (groups of textures, materials, camera effects,
// lens flares and sprites), with a sprite material, a model material and a
// sprite made in it under known GUIDs, so that the layers' and entries'
// handle records resolve there.
#include "core/cGroup.h"
#include "effects/eSprite.h"
#include "render/eOnePassModelMtl.h"
#include "render/eStandardSpriteMtl.h"
#include "tests/fixtures/TestFactory.h"

inline cGUID FuzzSpriteMaterialGuid() { return cGUID(0x43465800, 0x61); }
inline cGUID FuzzModelMaterialGuid() { return cGUID(0x43465801, 0x61); }
inline cGUID FuzzFlareSpriteGuid() { return cGUID(0x43465802, 0x61); }

// A factory in pPool with the five groups and the three objects, each
// flagged loaded.
inline TestFactory* FuzzCameraEffectFactory(cMemPool* pPool)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {11, 17, 433, 412, 62});
    if (!pFactory)
        return nullptr;
    struct Made {
        cType const* pType;
        cGUID guid;
    } const made[] = {
        {eStandardSpriteMtl::Type(), FuzzSpriteMaterialGuid()},
        {eOnePassModelMtl::Type(), FuzzModelMaterialGuid()},
        {eSprite::Type(), FuzzFlareSpriteGuid()},
    };
    for (Made const& m : made)
        if (cObject* pObject = pFactory->CreateObject(m.pType, m.guid, false, 0, true))
            pObject->SetLoadResult(true);
    return pFactory;
}
