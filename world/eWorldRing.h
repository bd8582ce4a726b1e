#pragma once
// The ring rules of every ring of the world (rooms, room sets, volumes,
// sounds), through a member's own previous and next fields: append inserts
// at the tail, a first member becoming the head and its own neighbours;
// remove leaves a member with a null link alone, moves the head on when it
// is the member, clears both links and empties a ring of one.
template <class T, T* T::*pPrev, T* T::*pNext>
void eWorldRingAppend(T*& rpHead, T* pMember)
{
    if (!rpHead) {
        rpHead = pMember;
        pMember->*pPrev = pMember;
        pMember->*pNext = pMember;
        return;
    }
    T* pTail = rpHead->*pPrev;
    pMember->*pPrev = pTail;
    pMember->*pNext = rpHead;
    pTail->*pNext = pMember;
    rpHead->*pPrev = pMember;
}

template <class T, T* T::*pPrev, T* T::*pNext>
void eWorldRingRemove(T*& rpHead, T* pMember)
{
    if (!pMember || !(pMember->*pPrev) || !(pMember->*pNext))
        return;
    if (rpHead == pMember)
        rpHead = pMember->*pNext;
    (pMember->*pPrev)->*pNext = pMember->*pNext;
    (pMember->*pNext)->*pPrev = pMember->*pPrev;
    pMember->*pPrev = nullptr;
    pMember->*pNext = nullptr;
    if (rpHead == pMember)
        rpHead = nullptr;
}

// Calls visit(member) for each member from the head, in ring order; the
// successor is taken before the visit, so a visit may unlink its member.
template <class T, T* T::*pNext, class F>
void eWorldRingForEach(T* pHead, F&& visit)
{
    if (!pHead)
        return;
    T* pMember = pHead;
    do {
        T* pFollowing = pMember->*pNext;
        visit(pMember);
        pMember = pFollowing;
    } while (pMember != pHead && pMember);
}
