#pragma once
// Fixture of the derived texture and texture filter tests: render targets
// with their pixels, registered so that handles name them; files written
// and read back; the draw queue's and the materials' statics cleared before
// and after.
#include "core/cManager.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "tests/fixtures/TextureEncoder.h"
#include "tests/render/RenderTargetFixture.h"

#include <cstring>
#include <functional>
#include <vector>

class DerivedTextureTest : public RenderTargetFixture {
protected:
    void SetUp() override
    {
        RenderTargetFixture::SetUp();
        eMaterial::s_pLastMaterial = nullptr;
        eCameraBins::s_nLastSortFlags = 0;
        eCameraBins::s_pLastVertexShader = nullptr;
        eVideoPlatform::s_nCurStencilState = 0;
    }
    void TearDown() override
    {
        eMaterial::s_pLastMaterial = nullptr;
        eVideoPlatform::s_nCurStencilState = 0;
        RenderTargetFixture::TearDown();
    }

    // Registers an object under a GUID of its own so that handles name it.
    static void Register(cObject& object, uint32_t nGuid)
    {
        object.SetGUID(cGUID(0x44540000u + nGuid, 5));
        ASSERT_TRUE(cManager::Add(&object));
    }
    // A registered target of that size with its pixels.
    void Target(eRenderTarget& target, int16_t nWidth, int16_t nHeight, uint32_t nGuid)
    {
        Load(target, nWidth, nHeight);
        Register(target, nGuid);
    }

    // The target's pixels painted with the image, as a pass would leave them.
    static void Paint(eRenderTarget& target, std::function<GXColor(uint32_t x, uint32_t y)> const& image)
    {
        std::vector<uint8_t> const texels = texture_encoder::Encode(GX_TF_RGBA8, uint32_t(target.m_pData->m_nWidth),
                                                                    uint32_t(target.m_pData->m_nHeight), image);
        std::memcpy(target.m_pData->m_pPixels, texels.data(), texels.size());
    }
    // The frame cleared to black, then the target's image drawn over all of
    // it, so that a golden frame shows what a filter made.
    void Show(eRenderTarget const& target)
    {
        Clear(0xFF000000);
        eVideoPlatform::RestoreCopyBuffer(&target.m_pData->m_texture, nullptr);
    }

    // Writes the object to a file of that name and reads it back into
    // into: what Read returned, and whether the sentinel block after it
    // was found where the reader left the file.
    template <class T>
    bool RoundTrip(T const& object, T& into, bool* pbSentinel)
    {
        {
            cFile file;
            EXPECT_TRUE(file.Create("rt.txr"));
            object.Write(file);
            cWriteBlock sentinel(file, 9);
            sentinel.End();
            file.Close(true);
        }
        return ReadBack(into, pbSentinel);
    }
    template <class T>
    bool ReadBack(T& into, bool* pbSentinel)
    {
        cFile file;
        EXPECT_TRUE(file.Open("rt.txr"));
        bool const bRead = into.Read(file, &m_loading);
        {
            cReadBlock sentinel(file, 9, true);
            *pbSentinel = sentinel.GetVersion() == 9;
        }
        file.Close(false);
        return bRead;
    }

    eCamera m_camera;
};
