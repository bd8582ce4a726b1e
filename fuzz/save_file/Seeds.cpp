// Seeds of the save-file target: save files written by the save storage
// itself (no data, one piece, several pieces), each with the size the
// target expects, and one expected at another size.
#include "fuzz/save_file/SaveFileStorage.h"

#include <vector>

namespace {

FuzzBytes Seed(size_t nSize, size_t nExpected)
{
    std::vector<uint8_t> data(nSize);
    for (size_t i = 0; i < nSize; ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    FuzzSavePath();
    eMemCardPlatform::Save(FuzzSaveParams(data.data(), nSize));
    FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK, "a seed cannot be saved");
    FuzzBytes bytes{static_cast<uint8_t>(nExpected >> 8), static_cast<uint8_t>(nExpected)};
    FuzzBytes const file = FuzzGetSaveFile();
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("empty", Seed(0, 0));
    seeds.Add("small", Seed(45, 45));
    seeds.Add("pieces", Seed(0x8000 + 0x1234, 0x8000 + 0x1234));
    seeds.Add("other_size", Seed(100, 101));
}
