#pragma once
// The typed resource references: the generic object reference bound to one
// fixed target class each, with the generic primary form. The ten differ
// only in their target, their type id, the version of their block (part of
// the file format: each reads only its own) and the primary a new one
// starts with. Each block is the generic reference block.
#include "script/gcDesiredObject.h"
#include "effects/eSprite.h"
#include "entity/gcEntityCustomAnimation.h"
#include "entity/gcEntityCustomAttack.h"
#include "models/eSkin.h"
#include "platform/eSoundData.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "world/ePath.h"
#include "world/ePoint.h"
#include "world/ePortal.h"

class gcDesiredPointHelper : public gcDesiredObjectHelper {};

class gcDesiredPoint : public gcDesiredObjectT<gcDesiredPoint, gcDesiredPointHelper, ePoint> {
    // Type id 333, parent gcDesiredObject, created by New; block version 1.
    C_TYPE(gcDesiredPoint)

public:
    // No accessor, the fixed handle primary, no handle.
    explicit gcDesiredPoint(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};

class gcDesiredPathHelper : public gcDesiredObjectHelper {};

class gcDesiredPath : public gcDesiredObjectT<gcDesiredPath, gcDesiredPathHelper, ePath> {
    // Type id 319, parent gcDesiredObject, created by New; block version 1.
    C_TYPE(gcDesiredPath)

public:
    // No accessor, the fixed handle primary, no handle.
    explicit gcDesiredPath(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};

class gcDesiredSpriteHelper : public gcDesiredObjectHelper {};

class gcDesiredSprite : public gcDesiredObjectT<gcDesiredSprite, gcDesiredSpriteHelper, eSprite> {
    // Type id 366, parent gcDesiredObject, created by New; block version 1.
    C_TYPE(gcDesiredSprite)

public:
    // No accessor, the fixed handle primary, no handle.
    explicit gcDesiredSprite(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};

class gcDesiredSoundDataHelper : public gcDesiredObjectHelper {};

class gcDesiredSoundData : public gcDesiredObjectT<gcDesiredSoundData, gcDesiredSoundDataHelper, eSoundData> {
    // Type id 508, parent gcDesiredObject, created by New; block version 1.
    C_TYPE(gcDesiredSoundData)

public:
    // No accessor, the fixed handle primary, no handle.
    explicit gcDesiredSoundData(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};

class gcDesiredPortalHelper : public gcDesiredObjectHelper {};

class gcDesiredPortal : public gcDesiredObjectT<gcDesiredPortal, gcDesiredPortalHelper, ePortal> {
    // Type id 549, parent gcDesiredObject, created by New; block version 1.
    C_TYPE(gcDesiredPortal)

public:
    // No accessor, the fixed handle primary, no handle.
    explicit gcDesiredPortal(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};

class gcDesiredTimerHelper : public gcDesiredObjectHelper {};

class gcDesiredTimer : public gcDesiredObjectT<gcDesiredTimer, gcDesiredTimerHelper, gcTimer, 2> {
    // Type id 303, parent gcDesiredObject, created by New; block version 2.
    C_TYPE(gcDesiredTimer)

public:
    // No accessor, the initiator primary, no handle.
    explicit gcDesiredTimer(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryInitiator) {}
};

class gcDesiredTriggerHelper : public gcDesiredObjectHelper {};

class gcDesiredTrigger : public gcDesiredObjectT<gcDesiredTrigger, gcDesiredTriggerHelper, gcTrigger, 2> {
    // Type id 302, parent gcDesiredObject, created by New; block version 2.
    C_TYPE(gcDesiredTrigger)

public:
    // No accessor, the initiator primary, no handle.
    explicit gcDesiredTrigger(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryInitiator) {}
};

class gcDesiredSkinHelper : public gcDesiredObjectHelper {};

class gcDesiredSkin : public gcDesiredObjectT<gcDesiredSkin, gcDesiredSkinHelper, eSkin, 2> {
    // Type id 530, parent gcDesiredObject, created by New; block version 2.
    C_TYPE(gcDesiredSkin)

public:
    // No accessor, the initiator primary, no handle.
    explicit gcDesiredSkin(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryInitiator) {}
};

class gcDesiredCustomAnimationHelper : public gcDesiredObjectHelper {};

class gcDesiredCustomAnimation
    : public gcDesiredObjectT<gcDesiredCustomAnimation, gcDesiredCustomAnimationHelper, gcEntityCustomAnimation, 2> {
    // Type id 511, parent gcDesiredObject, created by New; block version 2.
    C_TYPE(gcDesiredCustomAnimation)

public:
    // No accessor, the fixed handle primary, no handle.
    explicit gcDesiredCustomAnimation(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};

class gcDesiredCustomAttackHelper : public gcDesiredObjectHelper {};

class gcDesiredCustomAttack
    : public gcDesiredObjectT<gcDesiredCustomAttack, gcDesiredCustomAttackHelper, gcEntityCustomAttack, 2> {
    // Type id 463, parent gcDesiredObject, created by New; block version 2.
    C_TYPE(gcDesiredCustomAttack)

public:
    // No accessor, the fixed handle primary, no handle.
    explicit gcDesiredCustomAttack(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};
