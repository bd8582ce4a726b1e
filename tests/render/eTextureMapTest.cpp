#include "render/eTextureMap.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mVec3.h"
#include "render/eRenderTarget.h"
#include "render/eTextureGroup.h"
#include "render/eVirtualTexture.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/platform/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSentinelVersion = 9;

// Texture maps read from files of their object block (written by the
// system's writer) followed by a pixel block spelled out in the test, and a
// block that shows where the reader left the file.
class TextureMapFileTest : public StateCacheTest {
protected:
    void SetUp() override
    {
        StateCacheTest::SetUp();
        ASSERT_TRUE(m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video));
    }

    // The object part of a texture map as written, without its pixel block
    // and trailer.
    std::vector<uint8_t> ObjectBytes(int16_t nWidth, int16_t nHeight, int8_t nFormat)
    {
        eTextureMap texture(nullptr);
        texture.m_nWidth = nWidth;
        texture.m_nHeight = nHeight;
        texture.m_nFormat = nFormat;
        texture.m_nWrapMode = eTexture::WRAP_CLAMP_S;
        {
            cFile file;
            EXPECT_TRUE(file.Create("object.txr"));
            texture.Write(file);
            file.Close(true);
        }
        std::vector<uint8_t> bytes = m_disc.GetFile("object.txr");
        // The file header, then the object's block up to its end marker.
        bytes.resize(BigEndianWordAt(bytes, 8 + 4) + 4);
        return bytes;
    }

    // A pixel block after the object part: present byte, mip levels, sizes,
    // the pixels (bytes 1, 2, 3, ...) and padding to 4 of nPadByte; then the
    // sentinel when asked for, and the trailer.
    static std::vector<uint8_t> PixelFile(std::vector<uint8_t> const& object, uint8_t nPresent, uint32_t nLevels,
                                          uint32_t nColor, uint32_t nAlpha, uint32_t nStoredPixels, uint32_t nPadding,
                                          uint8_t nPadByte = 0xEE, bool bSentinel = true)
    {
        BigEndianBytes b;
        b.Bytes({});
        for (uint8_t n : object)
            b.U8(n);
        uint32_t const nStart = static_cast<uint32_t>(b.Size());
        // The end marker stands at a multiple of 4, after whatever follows
        // the padding.
        uint32_t const nContent = ((nPresent ? 1 + 12 + nStoredPixels + nPadding : 1) + 3) / 4 * 4;
        b.BlockBegin(nStart + 12 + nContent, 1).U8(nPresent);
        if (nPresent) {
            b.U32(nLevels).U32(nColor).U32(nAlpha);
            for (uint32_t i = 0; i < nStoredPixels; ++i)
                b.U8(static_cast<uint8_t>(i + 1));
            for (uint32_t i = 0; i < nPadding; ++i)
                b.U8(nPadByte);
        }
        b.Pad4().BlockEnd();
        if (bSentinel) {
            uint32_t const nSentinel = static_cast<uint32_t>(b.Size());
            b.BlockBegin(nSentinel + 12, kSentinelVersion).BlockEnd();
        }
        b.FileTrailer();
        return b;
    }
    void Put(std::vector<uint8_t> const& object, uint8_t nPresent, uint32_t nLevels, uint32_t nColor, uint32_t nAlpha,
             uint32_t nStoredPixels, uint32_t nPadding)
    {
        m_disc.PutFile("t.txr", PixelFile(object, nPresent, nLevels, nColor, nAlpha, nStoredPixels, nPadding));
    }

    // Reads the texture from a file of these bytes: whether it read.
    bool ReadFrom(std::vector<uint8_t> const& bytes, eTextureMap& texture)
    {
        m_disc.PutFile("t.txr", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("t.txr"));
        bool const bRead = texture.Read(file, &m_loading);
        file.Close(false);
        return bRead;
    }

    // Reads the file: whether the object read, and whether the sentinel
    // followed where it should.
    bool Read(eTextureMap& texture, bool* pbSentinel)
    {
        cFile file;
        EXPECT_TRUE(file.Open("t.txr"));
        bool const bRead = texture.Read(file, &m_loading);
        {
            cReadBlock sentinel(file, kSentinelVersion, true);
            *pbSentinel = sentinel.GetVersion() == kSentinelVersion;
        }
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
    cDynamicMemPool m_loading{"TextureLoad", 64 * 1024, 0};
    cDynamicMemPool m_video{"TextureVideo", 256 * 1024, 0};
};

TEST_F(TextureMapFileTest, PixelsAndPadding)
{
    // A 4 x 4 RGB565 texture of one level takes one 32-byte tile; 34 stored
    // bytes make 46 after the present byte, and 2 of padding.
    Put(ObjectBytes(4, 4, eTexture::FORMAT_RGB565), 1, 1, 34, 0, 34, 2);
    eTextureMap texture(nullptr);
    bool bSentinel;
    ASSERT_TRUE(Read(texture, &bSentinel));
    EXPECT_TRUE(bSentinel);
    ASSERT_NE(texture.m_pData, nullptr);
    eVideoPlatform::SetTextures(&texture, nullptr, nullptr, nullptr);
    GXTexObj const& loaded = GXHostGetState().texMaps[0];
    EXPECT_EQ(GXGetTexObjWidth(&loaded), 4);
    EXPECT_EQ(GXGetTexObjFmt(&loaded), GX_TF_RGB565);
    auto const* pPixels = static_cast<uint8_t const*>(GXGetTexObjData(&loaded));
    ASSERT_NE(pPixels, nullptr);
    EXPECT_EQ(pPixels[0], 1);
    EXPECT_EQ(pPixels[33], 34);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pPixels) % 32, 0u);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pPixels), &m_video);
    EXPECT_EQ(texture.m_nWrapMode, eTexture::WRAP_CLAMP_S);
}

TEST_F(TextureMapFileTest, TenColourBytesAreTooFewForATileButTheFileReadsOn)
{
    // 10 colour bytes: 22 bytes after the present byte, 2 of padding. No
    // tile fits in them, so the texture has no pixels.
    Put(ObjectBytes(4, 4, eTexture::FORMAT_RGB565), 1, 1, 10, 0, 10, 2);
    eTextureMap texture(nullptr);
    bool bSentinel;
    EXPECT_TRUE(Read(texture, &bSentinel));
    EXPECT_TRUE(bSentinel);
    EXPECT_EQ(texture.m_pData, nullptr);
}

// Damaged pixel blocks: the texture reads without pixels, the file reads on.
TEST_F(TextureMapFileTest, DamagedPixelBlocksLeaveNoPixels)
{
    struct Case {
        char const* pWhat;
        int16_t nWidth, nHeight;
        int8_t nFormat;
        uint32_t nLevels, nColor, nAlpha, nStored;
        bool bPixels;
    } const cases[] = {
        {"good, two levels of 8 x 8 RGB5A3", 8, 8, 1, 2, 160, 0, 160, true},
        {"good, with alpha", 8, 8, 2, 1, 32, 32, 64, true},
        {"CMPR 16 x 8 needs two tiles", 16, 8, 7, 1, 32, 0, 32, false},
        {"levels past the sizes", 8, 8, 1, 40, 160, 0, 160, false},
        // Found by the fuzz target: levels of 1 x 1 texels were summed one
        // by one, four billion times.
        {"four billion levels", 1, 1, 0, 0xFFFFFFFF, 0xFFFFFFF0, 0, 32, false},
        {"colour size past the block", 4, 4, 0, 1, 4000, 0, 32, false},
        {"alpha size past the block", 4, 4, 0, 1, 32, 0xFFFFFFF0, 32, false},
        {"alpha short of the levels", 4, 4, 0, 1, 32, 8, 40, false},
        {"no levels", 4, 4, 0, 0, 32, 0, 32, false},
        {"zero width", 0, 4, 0, 1, 32, 0, 32, false},
        {"negative height", 4, -4, 0, 1, 32, 0, 32, false},
        {"no colour bytes", 4, 4, 0, 1, 0, 0, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Put(ObjectBytes(c.nWidth, c.nHeight, c.nFormat), 1, c.nLevels, c.nColor, c.nAlpha, c.nStored,
            (4 - (12 + c.nStored) % 4) % 4);
        eTextureMap texture(nullptr);
        bool bSentinel;
        EXPECT_TRUE(Read(texture, &bSentinel));
        EXPECT_TRUE(bSentinel);
        EXPECT_EQ(texture.m_pData != nullptr, c.bPixels);
    }
}

TEST_F(TextureMapFileTest, NotPresentOrNoVideoPool)
{
    Put(ObjectBytes(4, 4, 0), 0, 0, 0, 0, 0, 0);
    eTextureMap texture(nullptr);
    bool bSentinel;
    EXPECT_TRUE(Read(texture, &bSentinel));
    EXPECT_TRUE(bSentinel);
    EXPECT_EQ(texture.m_pData, nullptr);

    cDynamicMemPool bare("TextureBare", 64 * 1024, 0);
    Put(ObjectBytes(4, 4, 0), 1, 1, 32, 0, 32, 0);
    cFile file;
    ASSERT_TRUE(file.Open("t.txr"));
    EXPECT_TRUE(texture.Read(file, &bare));
    EXPECT_EQ(texture.m_pData, nullptr);
    file.Close(false);
}

TEST_F(TextureMapFileTest, StagesByPixelsApplied)
{
    struct Case {
        uint32_t nAlpha;
        uint8_t nPresent;
        int nStages;
    } const cases[] = {{0, 1, 1}, {32, 1, 2}, {0, 0, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nStages);
        Put(ObjectBytes(4, 4, 0), c.nPresent, 1, 32, c.nAlpha, 32 + c.nAlpha, 0);
        eTextureMap texture(nullptr);
        bool bSentinel;
        ASSERT_TRUE(Read(texture, &bSentinel));
        eVideoPlatform::SetTextures(&texture, nullptr, nullptr, nullptr);
        EXPECT_EQ(eVideoPlatform::s_rstate.nNumTevStages, c.nStages);
        eVideoPlatform::SetTextures(nullptr, nullptr, nullptr, nullptr);
    }
}

// The writer gives the pixel block the reader expects: present 0 without
// pixels, else the pixels read with their counts and padding; what it wrote
// reads back and writes the same bytes.
TEST_F(TextureMapFileTest, WritesThePixelBlockItReads)
{
    struct Case {
        char const* pName;
        int8_t nFormat;
        uint8_t nPresent;
        uint32_t nColor, nAlpha, nPadding;
    } const cases[] = {
        {"no pixels", eTexture::FORMAT_RGB565, 0, 0, 0, 0},
        {"colour and padding", eTexture::FORMAT_RGB565, 1, 34, 0, 2},
        {"colour and alpha", eTexture::FORMAT_RGB5A3, 1, 32, 32, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        std::vector<uint8_t> const expected = PixelFile(ObjectBytes(4, 4, c.nFormat), c.nPresent, 1, c.nColor, c.nAlpha,
                                                        c.nColor + c.nAlpha, c.nPadding, 0, false);
        if (!c.nPresent) {
            eTextureMap fresh(nullptr);
            fresh.m_nWidth = 4;
            fresh.m_nHeight = 4;
            fresh.m_nFormat = c.nFormat;
            fresh.m_nWrapMode = eTexture::WRAP_CLAMP_S;
            EXPECT_EQ(m_disc.Written(fresh), expected);
        }
        eTextureMap texture(nullptr);
        ASSERT_TRUE(ReadFrom(expected, texture));
        EXPECT_EQ(texture.m_pData != nullptr, c.nPresent != 0);
        std::vector<uint8_t> const written = m_disc.Written(texture);
        EXPECT_EQ(written, expected);

        eTextureMap again(nullptr);
        ASSERT_TRUE(ReadFrom(written, again));
        EXPECT_EQ(m_disc.Written(again), written);
    }
}

TEST(TextureBlock, VersionTwoKeepsTheCompressedFormat)
{
    TestDisc disc;
    {
        cFile file;
        ASSERT_TRUE(file.Create("v2.bin"));
        cWriteBlock block(file, 2);
        eTextureMap object(nullptr);
        object.cObject::Write(file);
        block.Write('\x03');
        block.Write('\x01');
        block.Write('\x00');
        block.Write(short{64});
        block.Write(short{32});
        block.End();
        file.Close(true);
    }
    eTextureMap texture(nullptr);
    texture.m_nFormat = 7;
    cFile file;
    ASSERT_TRUE(file.Open("v2.bin"));
    ASSERT_TRUE(texture.eTexture::Read(file, nullptr));
    file.Close(false);
    EXPECT_EQ(texture.m_nFormat, 7) << "a version 2 block leaves the format as it was";
    EXPECT_EQ(texture.m_nSpareByte, 3);
    EXPECT_EQ(texture.m_nWrapMode, 1);
    EXPECT_EQ(texture.m_nFilterMode, 0);
    EXPECT_EQ(texture.m_nWidth, 64);
    EXPECT_EQ(texture.m_nHeight, 32);
    EXPECT_EQ(eTextureMap(nullptr).m_nFormat, eTexture::FORMAT_CMPR);
}

TEST(TextureMap, ExternalFileNames)
{
    eTextureMap texture(nullptr);
    EXPECT_EQ(texture.GetNumExternalDependencies(), 0);
    EXPECT_STREQ(texture.GetRelativeFilename(8, cLanguage::cLanguages_French).Get(), "");
    cName name;
    name.Set("%s", "rock");
    texture.SetName(name);
    EXPECT_EQ(texture.GetNumExternalDependencies(), 1);
    EXPECT_STREQ(texture.GetRelativeFilename(9, static_cast<cLanguage::cLanguages>(12)).Get(), "???s/rock.???");
    EXPECT_STREQ(texture.GetRelativeFilename(8, static_cast<cLanguage::cLanguages>(12)).Get(), "???s/wii/rock.???");
    EXPECT_STREQ(texture.GetRelativeFilename(1, cLanguage::cLanguages_French).Get(), "???s/fre/gc/rock.???");
    cFilename path;
    texture.GetExternalDependency(0, &path);
    EXPECT_STREQ(path.Get(), "???s/rock.???");
}

TEST(TextureTypes, Registration)
{
    EXPECT_EQ(eTexture::Type()->GetTypeId(), 10u);
    EXPECT_STREQ(eTextureMap::Type()->GetDataDir(), "Textures");
    EXPECT_STREQ(eRenderTarget::Type()->GetFileExt(), "txr");
    EXPECT_EQ(eVirtualTexture::Type()->GetParentType(), eTexture::Type());
    EXPECT_NE(eTextureMap::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eVirtualTexture::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eTextureGroup(nullptr).GetManagedType(), eTexture::Type());
    mVec4 coords;
    eTextureMap(nullptr).GetFullTexCoords(&coords);
    EXPECT_EQ(coords.x, 0.0f);
    EXPECT_EQ(coords.w, 1.0f);
}

} // namespace

namespace {

TEST(RenderTargetBlock, FlagsByVersionAndThePlatformBlockSteppedOver)
{
    TestDisc disc;
    eRenderTarget source(nullptr);
    source.m_nWidth = 128;
    source.m_bStencilTarget = true;
    source.m_bCameraTarget = true;
    {
        cFile file;
        ASSERT_TRUE(file.Create("rt.txr"));
        source.Write(file);
        cWriteBlock after(file, 9);
        after.End();
        file.Close(true);
    }
    eRenderTarget target(nullptr);
    cFile file;
    ASSERT_TRUE(file.Open("rt.txr"));
    // No height and no video pool: the flags are read, but a target without
    // platform data fails.
    EXPECT_FALSE(target.Read(file, nullptr));
    EXPECT_TRUE(target.m_bStencilTarget);
    EXPECT_TRUE(target.m_bCameraTarget);
    EXPECT_EQ(target.m_nWidth, 128);
    EXPECT_EQ(target.m_pData, nullptr);
    {
        cReadBlock after(file, 9, true);
        EXPECT_EQ(after.GetVersion(), 9u);
    }
    file.Close(false);
    // Without platform data a selection changes nothing.
    target.Select(cHandleT<eTexture>(), false, false, 0, nullptr);
    EXPECT_FALSE(target.m_bSelected);
}

} // namespace
