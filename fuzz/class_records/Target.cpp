// The records of the classes that only the engine-classes target reaches,
// each read and then used as its holders use it: the sprite material set
// (its handles in a factory with material and material-set groups), the
// positioned sound record, and the biped controller instance before a
// model and template reset it.
//
// Input: a byte that picks the class (modulo 3: sprite material set, sound,
// biped controller), then the object's record. Checks, after any read: a
// set's handles resolve to their own objects or to nothing and a copy holds
// the same; a sound without sound data is not switched on, updates and
// stops without a channel; a biped without template or model resets to no
// states and answers every query with zeros (an identity frame, no mass);
// the reference walk ends; a copy writes the same bytes as the original;
// what read successfully written and read back writes the same bytes.
// Everything is deleted: the pool must be as it was.
#include "fuzz/class_records/ClassRecords.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "math/mOCS.h"

namespace {

constexpr char kPath[] = "Fuzz/record.dat";

void CheckSet(eSpriteMtlSet const& set)
{
    for (int i = 0; i < set.m_materials.GetSize(); ++i)
        if (eMaterial* pMaterial = set.m_materials[i].Get())
            FuzzCheck(pMaterial->GetHandle() == set.m_materials[i].m_nHandle, "a handle resolves to another object");
}

bool IsZero(mVec3 const& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

void UseSound(eSound& sound)
{
    sound.SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    FuzzCheck(!(sound.m_nFlags & eSound::FLAG_ON), "a sound without sound data was switched on");
    sound.Update(cTimeValue(1000));
    sound.Play();
    sound.Stop();
    FuzzCheck(sound.m_nChannel == -1 && sound.m_pWorld == nullptr, "a sound without data holds a channel or a world");
}

void UseBiped(eBipedController& biped, cMemPool& pool)
{
    biped.Reset(&pool, false);
    FuzzCheck(biped.m_states.GetSize() == 0, "a biped without template or model kept states");
    FuzzCheck(biped.GetCurrentState() == nullptr, "a biped without states has a current one");
    mVec3 velocity{1.0f, 1.0f, 1.0f}, angular{1.0f, 1.0f, 1.0f}, inertia{1.0f, 1.0f, 1.0f};
    biped.GetVelocity(0, mVec3{0.0f, 0.0f, 0.0f}, &velocity);
    FuzzCheck(IsZero(velocity), "a velocity without a collider");
    biped.GetVelocity(0, &velocity, &angular);
    FuzzCheck(IsZero(velocity) && IsZero(angular), "velocities without a collider");
    float fInvMass = 1.0f;
    biped.GetInvMass(0, &fInvMass, &inertia);
    FuzzCheck(fInvMass == 0.0f && IsZero(inertia), "a mass without a state");
    mVec3 position{1.0f, 1.0f, 1.0f};
    biped.GetPosition(0, &position);
    FuzzCheck(IsZero(position), "a position without a collider");
    biped.SetPosition(0, mVec3{1.0f, 2.0f, 3.0f});
    biped.ApplyImpulse(0, mVec3{1.0f, 0.0f, 0.0f}, mVec3{0.0f, 0.0f, 0.0f});
    biped.ApplyPositionedImpulse(0, mVec3{0.0f, 0.0f, 0.0f}, mVec3{0.0f, 1.0f, 0.0f});
    FuzzCheck(!biped.ChangeShape(0, mVec3{0.0f, 0.0f, 0.0f}), "a biped without states changed its shape");
    FuzzCheck(biped.GetColliderHeight() == 0.0f, "a collider height without a collider");
    biped.OnSnappedTo();
    biped.IsOnGround();
    biped.IsFalling();
    biped.IsSliding();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    FuzzRecordClass const kind = static_cast<FuzzRecordClass>(pData[0] % 3);
    FuzzDisc::Put(kPath, pData + 1, nSize - 1);
    cMemPool& pool = FuzzRecordPool();
    {
        FuzzPoolCheck check(pool);
        FuzzRecordFactory factory;
        cBase* pObject = FuzzNewRecord(kind, pool);
        bool const bRead = FuzzDisc::Read(kPath, *pObject, &pool);
        if (auto* pSet = dcast<eSpriteMtlSet*>(pObject))
            CheckSet(*pSet);
        else if (auto* pSound = dcast<eSound*>(pObject))
            UseSound(*pSound);
        else if (auto* pBiped = dcast<eBipedController*>(pObject))
            UseBiped(*pBiped, pool);
        int nVisits = 0;
        pObject->VisitReferences(
            0, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
        FuzzBytes const written = FuzzDisc::Written(*pObject);
        cBase* pCopy = FuzzNewRecord(kind, pool);
        pCopy->AssignCopy(pObject);
        // A copy takes one of the object flags (cObject::operator=); the
        // stored ones are given to it so that the bytes compare the fields.
        if (auto* pSet = dcast<eSpriteMtlSet*>(pCopy)) {
            pSet->SetFlags(static_cast<cObject*>(pObject)->GetFlags());
            CheckSet(*pSet);
        }
        FuzzCheck(FuzzDisc::Written(*pCopy) == written, "a copy writes other bytes");
        delete pCopy;
        if (bRead) {
            cBase* pBack = FuzzNewRecord(kind, pool);
            FuzzCheckReadsBack(written, *pBack, &pool);
            delete pBack;
        }
        delete pObject;
    }
    FuzzDisc::Remove(kPath);
    return 0;
}
