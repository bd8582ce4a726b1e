/*
 * Checks stored element counts against the data that remains before a caller allocates anything
 * for them; a rejected count leaves the reader failed and moved past the data.
 */
#include "core/cArray.h"

#include "core/cStreamLimits.h"

bool cArrayReadCount(cReadBlock& block, unsigned int nMinBytes, int nMaxCount, int* pnCount)
{
    cFile& file = block.GetFile();
    // What is left of the block after the count word; a block whose header
    // failed has end offset 0 and so holds nothing.
    int64_t const nLeft = int64_t{block.GetEndOffset()} - file.GetCurrentPos() - int64_t{sizeof(int32_t)};
    int nCount = 0;
    if (nLeft >= 0)
        block.Read(nCount);
    // With the block ending at 100 and the file at 60, 36 bytes remain after the count: nine
    // 4-byte elements pass and ten fail. The product is 64-bit, so it cannot wrap.
    if (nLeft < 0 || nCount < 0 || nCount > nMaxCount || int64_t{nCount} * nMinBytes > nLeft) {
        cArrayFailRead(block);
        return false;
    }
    *pnCount = nCount;
    return true;
}

void cArrayFailRead(cReadBlock& block)
{
    block.GetFile().SetFailed();
    block.Skip();
}

bool cArrayReadCount(cInStream& stream, int nMaxCount, int* pnCount)
{
    bool const bFailedBefore = stream.m_bOverflow;
    int nCount;
    stream.Read(nCount, 32, true);
    int64_t const nBitsLeft = int64_t{stream.m_nSize > 0 ? stream.m_nSize : 0} * 8 - stream.m_nBitPos;
    // Only an overflow caused by this read rejects the count; one already set before the call does
    // not.
    if ((stream.m_bOverflow && !bFailedBefore) || nCount < 0 || nCount > nMaxCount || nCount > nBitsLeft) {
        cArrayFailRead(stream);
        return false;
    }
    *pnCount = nCount;
    return true;
}

void cArrayFailRead(cInStream& stream)
{
    stream.m_bOverflow = true;
    stream.m_nBitPos = cStreamSatPos(int64_t{stream.m_nSize > 0 ? stream.m_nSize : 0} * 8);
}
