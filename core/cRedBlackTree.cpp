/*
 * Forwards node requests to the platform heap, keeping no count or list.
 */
#include "core/cRedBlackTree.h"

#include "core/cPlatformMalloc.h"

void* cRedBlackTreeAllocator::Allocate(unsigned int nSize) { return cPlatformMalloc(nSize, false); }

void cRedBlackTreeAllocator::Free(void* pNode) { cPlatformFree(pNode, false); }
