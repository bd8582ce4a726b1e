#pragma once
// What the model material tests share: the state cache and the kit's
// recorder reset, a factory with texture and material groups so that
// texture handles resolve and read back, a camera and a geometry for draw
// records, and file helpers that write a material, optionally give its
// class block a platform block as files made for the console carry one, and
// read it back followed by a marker block.
#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eModelMtl.h"
#include "render/eTexCoordGen.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/platform/VideoFixture.h"
#include "tests/render/RenderTestObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A texture that notes the slots it is applied to.
class ModelMtlTestTexture : public eTexture {
public:
    static constexpr unsigned int s_nTypeId = 860;
    C_TYPE(ModelMtlTestTexture)
    explicit ModelMtlTestTexture(cBase* pOwner) : eTexture(pOwner) {}
    void Apply(int nSlot, eCamera const*, eWorld const*) const override { s_applied.push_back({this, nSlot}); }
    static inline std::vector<std::pair<eTexture const*, int>> s_applied;
};

// A texture of the software pipeline: a 16 x 16 RGB565 image, repeating,
// sampled nearest, applied as a texture's stages.
class ModelMtlFrameTexture : public eTexture {
public:
    static constexpr unsigned int s_nTypeId = 861;
    C_TYPE(ModelMtlFrameTexture)
    explicit ModelMtlFrameTexture(cBase* pOwner) : eTexture(pOwner) {}
    // The image: texel (x, y) of 16 x 16.
    void SetImage(GXColor (*pTexel)(uint32_t x, uint32_t y));
    void Apply(int nSlot, eCamera const*, eWorld const*) const override;

private:
    std::vector<uint8_t> m_bytes;
    GXTexObj m_obj{};
};

// The bytes of a data file holding one top-level block, then a marker block.
using FileBytes = std::vector<uint8_t>;

// The big-endian word at nAt of a file image, and a store of one there.
inline uint32_t Load32(FileBytes const& bytes, size_t nAt) { return cLoadBigEndian<uint32_t>(bytes.data() + nAt); }
inline void Store32(FileBytes& bytes, size_t nAt, uint32_t n) { cStoreBigEndian(bytes.data() + nAt, n); }

// A recorded kit call with its arguments, comparable.
struct Call {
    std::string name;
    std::vector<double> args;
    bool operator==(Call const&) const = default;
};
// The kit calls recorded since the last clear.
inline std::vector<Call> Calls()
{
    std::vector<Call> calls;
    for (GXHostCall const& call : GXHostGetCalls())
        calls.push_back({call.pName, std::vector<double>(call.args, call.args + call.nArgs)});
    return calls;
}
inline void PrintTo(Call const& call, std::ostream* pOut) { *pOut << call.name; }

// The file with a platform block of version 0 and four content bytes
// inserted at the end of its first top-level block (which starts after the
// 8-byte file header), the end offsets of that block and of the marker
// block after it moved past the insertion.
FileBytes WithPlatformBlock(FileBytes const& bytes);

class ModelMtlTest : public StateCacheTest {
protected:
    static constexpr unsigned int s_nTextureGroup = 11;
    static constexpr unsigned int s_nMaterialGroup = 17;
    static constexpr char const* s_pFile = "Materials/test.mtl";

    void SetUp() override;
    void TearDown() override;

    // A registered texture in the factory.
    ModelMtlTestTexture* Texture(uint32_t nId);
    // A registered software-pipeline texture of the given id, showing the
    // image texel (x, y) of 16 x 16.
    ModelMtlFrameTexture* FrameTexture(uint32_t nId, GXColor (*pTexel)(uint32_t x, uint32_t y));
    // A draw record of the geometry through the camera at an opacity.
    eDrawInfo Record(float fOpacity = 1.0f) const;
    // The recorded calls of that name since the last clear, as argument
    // lists.
    static std::vector<std::vector<double>> Args(char const* pName);
    // The state cache reset and the record cleared between the cases of a
    // table.
    static void Restart();
    // The view at the world's origin, so that a loaded matrix is the
    // model's own.
    static void IdentityView();

    // What the shared per-draw set-up of the model and heightmap materials
    // leaves: the alpha test and its reference, the faded material colour,
    // lighting, and the ambient colour (lit, in the channel's ambient
    // register; unlit, as light 0's colour); and no transform loaded.
    struct CommonDynamicState {
        bool bAlphaTest;
        int nAlphaRef;
        uint32_t nMaterialColor;
        bool bLit;
        uint32_t nAmbient;
    };
    static void ExpectCommonDynamicState(CommonDynamicState const& expected);
    // One case of the one-texture pass of the model and heightmap
    // materials: the attributes given, and the state Apply leaves.
    struct OneTexturePassCase {
        char const* pWhat;
        int32_t nBlend;
        uint8_t nModeFlags, nCullMode;
        // The first texture, else a stale handle in its place.
        bool bTexture;
        bool bDepthWrite, bDepthTest;
        GXCullMode cull;
    };
    // Restarts, gives material the case's attributes, pFirst (or the stale
    // handle) as its first texture and pSecond as its second, applies it,
    // and checks blend, depth (GX_LEQUAL), culling and that the first
    // texture alone was bound and applied.
    void ExpectOneTexturePass(eGeomMtl& material, OneTexturePassCase const& c, ModelMtlTestTexture* pFirst,
                              ModelMtlTestTexture* pSecond);
    // Texture coordinate 0 from the vertex's first coordinates (2x4): when
    // bGenerated, through GX_TEXMTX0 loaded with MakeFlipBook's generator at
    // 150 ticks (0.25 s: frame 2, column 2 of row 0 of the 4 x 2 sheet), the
    // only texture matrix loaded; otherwise unchanged, nothing loaded.
    static void ExpectFlipBookTexCoord0(bool bGenerated);
    // The sphere map of frame seen from the test's camera was loaded into
    // GX_TEXMTX0 (2x4), the only texture matrix loaded.
    void ExpectSphereMapLoaded(mOCS const& frame) const;

    // The file's bytes with write's block, then a marker block.
    FileBytes Write(std::function<void(cFile&)> const& write);
    // Reads the bytes as a file into material in the test's pool; the file
    // must then stand at the marker block, undamaged.
    bool Read(FileBytes const& bytes, cBase& material);
    // Writes source, reads it back into target (through a platform block
    // when asked).
    bool RoundTrip(cBase const& source, cBase& target, bool bPlatformBlock);
    // Reads the bytes, the word at nAt (big-endian) replaced by nValue, as
    // Read does.
    bool ReadPatched(FileBytes bytes, size_t nAt, uint32_t nValue, cBase& material);

    // The frame of a golden image: the clear colour (0xAARRGGBB) in the
    // whole frame buffer, an orthographic view 9.6 units wide looking
    // down -z from the view's origin (the view matrix the identity, so the
    // model frame is in view space), and a vertex layout of direct
    // positions, normals, colours and texture coordinates.
    void BeginFrame(uint32_t nClearColor);
    // A dome of radius 2 centred at the origin of the frame loaded by the
    // material, facing +z: normals of the sphere, texture coordinates
    // (x, y) / 4 + 0.5 scaled by fTexScale, vertex colours from the
    // position (red from x, green from y).
    static void DrawDome(float fTexScale);

    TestDisc m_disc;
    cDynamicMemPool m_pool{"ModelMtlTest", 512 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eCamera m_camera;
    TestDrawGeom m_geom;
};

// A generator that is easy to recognise: a 4 x 2 flip-book over frames 2 to 5
// at 10 frames per second.
void MakeFlipBook(eTexCoordGen& generator);
// Every stored field of two generators is equal.
void ExpectSameGenerator(eTexCoordGen const& a, eTexCoordGen const& b);
// The geometry material and model material fields of two materials are
// equal.
void ExpectSameModelMtl(eModelMtl const& a, eModelMtl const& b);
// Gives a material non-default geometry and model material fields.
void FillModelMtl(eModelMtl& material);
