// A save file loaded from the storage as the game loads its profiles and
// saved games: eMemCardPlatform::Load with the build id and the size the
// game expects, into a buffer of exactly that size.
//
// Input: the expected size (2 bytes, big-endian), then the file's bytes. A
// load that succeeds must have given the file's data; saved again and
// loaded again, the data must come back the same.
#include "fuzz/save_file/SaveFileStorage.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    size_t const nExpected = size_t{pData[0]} << 8 | pData[1];
    FuzzPutSaveFile(pData + 2, nSize - 2);
    std::vector<uint8_t> buffer(nExpected);
    eMemCard::eLoadParams load{kFuzzSaveDir, kFuzzSaveFile, kFuzzSaveId, buffer.data(),
                               static_cast<int32_t>(nExpected)};
    eMemCardPlatform::Load(load);
    if (eMemCard::s_status != eMemCard::eStatus_OK)
        return 0;
    FuzzCheck(nSize - 2 >= 32 + nExpected, "a load succeeded with data the file does not hold");
    FuzzCheck(std::memcmp(buffer.data(), pData + 2 + 32, nExpected) == 0, "the data loaded is not the file's");

    eMemCardPlatform::Save(FuzzSaveParams(buffer.data(), nExpected));
    FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK, "what was loaded cannot be saved again");
    std::vector<uint8_t> again(nExpected);
    load.m_pData = again.data();
    eMemCardPlatform::Load(load);
    FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK && again == buffer, "a save does not load back");
    return 0;
}
