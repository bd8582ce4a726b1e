#include "entity/gcEntityAttackState.h"

#include "entity/gcEntityAttack.h"

void gcEntityAttackState::Clear()
{
    m_pCurrent = m_pPending = nullptr;
    m_pChained[0] = m_pChained[1] = nullptr;
    m_nCancelledChains = 0;
    for (cObject*& pHit : m_pHits)
        pHit = nullptr;
}

gcEntityAnimationConfig* gcEntityAttackState::HandleNextChainedAttack(gcEntity*)
{
    gcEntityAttack* pNext = nullptr;
    for (int i = 0; i < s_nMaxChains && !pNext; ++i)
        if (m_pChained[i] && !(m_nCancelledChains & (1u << i)))
            pNext = m_pChained[i];
    Clear();
    if (!pNext)
        return nullptr;
    m_pPending = pNext;
    return &pNext->m_animationConfig;
}
