/*
 * Passes one object's block through a file on the test disc; Write drops the four trailer bytes
 * and Read appends a new trailer, so a test can alter the bytes in between.
 */
#include "tests/effects/ResourceFixture.h"

C_TYPE_DEFINE(EffectsTestTexture, eTexture, .m_nTypeId = 961);

std::vector<uint8_t> ResourceTest::Write(cBase const& object)
{
    cFile file;
    EXPECT_TRUE(file.Create(s_pFile));
    object.Write(file);
    file.Close(true);
    std::vector<uint8_t> bytes = m_disc.GetFile(s_pFile);
    bytes.resize(bytes.size() - 4);
    return bytes;
}

bool ResourceTest::Read(std::vector<uint8_t> bytes, cBase& object)
{
    // Taken before the trailer goes on, so the position check below means the block's end.
    size_t const nEnd = bytes.size();
    BigEndianBytes trailer;
    trailer.FileTrailer();
    bytes.insert(bytes.end(), trailer.Get().begin(), trailer.Get().end());
    m_disc.PutFile(s_pFile, bytes);
    cFile file;
    EXPECT_TRUE(file.Open(s_pFile));
    bool const bRead = object.Read(file, &m_pool);
    EXPECT_EQ(file.GetCurrentPos(), nEnd);
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
    return bRead;
}
