/*
 * Saves, loads, copies and looks up attack data: an attack with its helper spheres, and sets that
 * hold attacks by slot. Attacks and helpers go into versioned blocks, and Read takes the fields
 * back in exactly the order Write put them, so the two sides have to change together. The copying
 * methods go through dcast and leave the target alone when the source is of another class.
 * GetAttackIndex turns an attack pointer into a set index and a slot index, which
 * gcEntityAttackState uses to name an attack in a stream.
 */
#include "entity/gcEntityAttack.h"

#include "core/cReferenceWalk.h"
#include "entity/gcOwnedNamedSet.h"
#include "render/eNestedBlock.h"

namespace {
// Raising this number also means keeping 6 among the versions that Read accepts, or blocks already
// saved with it would be refused.
constexpr unsigned int kAttackVersion = 6;
// The oldest attack block read: without the cast option, the surface
// switch and the hit key.
constexpr unsigned int kAttackOldVersion = 5;
constexpr unsigned int kHelperVersion = 2;
} // namespace

C_TYPE_DEFINE(gcEntityAttack, cBase, .m_nTypeId = 324);
C_TYPE_DEFINE(gcEntityAttackHelper, cBase, .m_nTypeId = 325);
C_TYPE_DEFINE(gcEntityAttackSet, gcNamedSet, .m_nTypeId = 327);

// ---------------------------------------------------------------------------
// gcEntityAttackHelper

void gcEntityAttackHelper::Write(cFile& file) const
{
    eWriteNestedBlock(file, kHelperVersion, [&](cWriteBlock& block) {
        m_node.Write(block);
        block.Write(m_fRadius);
        block.Write(m_bSearchAttached);
    });
}

bool gcEntityAttackHelper::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kHelperVersion, [&](cReadBlock& block) {
        // The counter covers the whole file and may already be above zero, so only a rise during
        // this block counts as a failure of the helper.
        uint32_t const nFailures = file.GetFailureCount();
        m_node.Read(block);
        block.Read(m_fRadius);
        block.Read(m_bSearchAttached);
        return file.GetFailureCount() == nFailures;
    });
}

void gcEntityAttackHelper::AssignCopy(cBase const* pSource)
{
    auto const* pHelper = dcast<gcEntityAttackHelper const*>(pSource);
    if (!pHelper || pHelper == this)
        return;
    m_node = pHelper->m_node;
    m_fRadius = pHelper->m_fRadius;
    m_bSearchAttached = pHelper->m_bSearchAttached;
}

// ---------------------------------------------------------------------------
// gcEntityAttack

gcEntityAttack::gcEntityAttack(cBase* pOwner)
    : cBase(pOwner), m_animationConfig(this), m_onHit(this, "OnHit"), m_hitKey(this), m_helpers(this)
{
}

// The cBase part is not assigned, so the target stays under its own owner. AssignCopy relies on
// this operator alone: a new field that is not added here is lost in every copy.
gcEntityAttack& gcEntityAttack::operator=(gcEntityAttack const& source)
{
    if (&source == this)
        return *this;
    m_animationConfig = source.m_animationConfig;
    m_nActiveStart = source.m_nActiveStart;
    m_nActiveEnd = source.m_nActiveEnd;
    m_nCollisionMask = source.m_nCollisionMask;
    m_onHit = source.m_onHit;
    m_bCastOption = source.m_bCastOption;
    m_bTouchSurfaces = source.m_bTouchSurfaces;
    m_hitKey = source.m_hitKey;
    m_helpers = source.m_helpers;
    return *this;
}

void gcEntityAttack::Write(cFile& file) const
{
    // The configuration, the event and the key write blocks of their own nested in this one, so
    // they are given the file while the plain values go through the block.
    eWriteNestedBlock(file, kAttackVersion, [&](cWriteBlock& block) {
        m_animationConfig.Write(file);
        block.Write(m_nActiveStart);
        block.Write(m_nActiveEnd);
        m_helpers.Write(block);
        m_onHit.Write(file);
        block.Write(m_nCollisionMask);
        block.Write(m_bCastOption);
        block.Write(m_bTouchSurfaces);
        m_hitKey.Write(file);
    });
}

bool gcEntityAttack::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kAttackVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // Only 5 and 6 pass. A block of version 4 or 7 is skipped whole, and the attack keeps the
    // values it had.
    if (nVersion != kAttackVersion && nVersion != kAttackOldVersion) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    // A part whose own block is refused keeps its defaults; only a damaged
    // file fails the attack.
    m_animationConfig.Read(file, pPool);
    block.Read(m_nActiveStart);
    block.Read(m_nActiveEnd);
    m_helpers.Read(block);
    m_onHit.Read(file, pPool);
    block.Read(m_nCollisionMask);
    if (nVersion >= kAttackVersion) {
        block.Read(m_bCastOption);
        block.Read(m_bTouchSurfaces);
        m_hitKey.Read(file, pPool);
    } else {
        // A version-5 block ends after the collision mask. The three later fields are set by hand
        // so that an attack being read over does not keep them from its earlier contents.
        m_bCastOption = false;
        m_bTouchSurfaces = false;
        m_hitKey = gcDesiredEnumerationEntry(this);
    }
    // Fields have been overwritten by now, so false here leaves a partly read attack, unlike the
    // version refusal above, which changes nothing.
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    return true;
}

void gcEntityAttack::AssignCopy(cBase const* pSource)
{
    if (auto const* pAttack = dcast<gcEntityAttack const*>(pSource))
        *this = *pAttack;
}

void gcEntityAttack::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_animationConfig, pVisitor, pData, nFlags);
    for (int i = 0; i < m_helpers.GetSize(); ++i)
        cVisitReference(nMask, this, m_helpers[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_onHit, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_hitKey, pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// gcEntityAttackSet

void gcEntityAttackSet::Write(cFile& file) const { gcWriteOwnedNamedSet(*this, m_attacks, file); }

bool gcEntityAttackSet::Read(cFile& file, cMemPool* pPool)
{
    return gcReadOwnedNamedSet(*this, m_attacks, file, pPool);
}

void gcEntityAttackSet::AssignCopy(cBase const* pSource)
{
    auto const* pSet = dcast<gcEntityAttackSet const*>(pSource);
    if (!pSet || pSet == this)
        return;
    // The enumeration is copied along with the attacks because the slots of the array follow its
    // entries.
    m_enumeration = pSet->m_enumeration;
    m_attacks = pSet->m_attacks;
}

void gcEntityAttackSet::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    gcVisitOwnedNamedSet(*this, m_attacks, nMask, pFrom, pVisitor, pData, nFlags);
}

bool gcEntityAttackSet::GetAttackIndex(cBaseArrayT<gcEntityAttackSet*> const& sets, gcEntityAttack const* pAttack,
                                       int* pSetIndex, int* pAttackIndex)
{
    *pSetIndex = -1;
    *pAttackIndex = -1;
    if (!pAttack)
        return false;
    for (int s = 0; s < sets.GetSize(); ++s) {
        gcEntityAttackSet const* pSet = sets[s];
        // An empty set still uses up its index: with the sets {null, A} and the attack in slot 2
        // of A, the result is 1 and 2. gcEntityAttackState::ReadAttack indexes the sets with these
        // numbers, so gaps must not be closed up.
        if (!pSet)
            continue;
        for (int a = 0; a < pSet->m_attacks.GetSize(); ++a) {
            // Pointers are compared, so a deep copy with equal fields is no match.
            if (pSet->m_attacks[a] == pAttack) {
                *pSetIndex = s;
                *pAttackIndex = a;
                return true;
            }
        }
    }
    return false;
}
