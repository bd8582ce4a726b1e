/*
 * Carries out the shared steps of the material tests: making objects in a test factory, passing
 * materials through a file image, drawing a golden frame, and checking what Apply left behind. For
 * files, Write produces the bytes, WithPlatformBlock or ReadPatched may alter them, and Read loads
 * the result. The state checks look at shared statics, namely the render state cache, the kit's
 * call record and the list of applied textures. Cases that count calls therefore need Restart
 * between them, or the calls of an earlier case are counted too.
 */
#include "tests/render/ModelMtlFixture.h"

#include "core/cEndian.h"
#include "tests/fixtures/DirectVertexFormat.h"
#include "tests/fixtures/TextureEncoder.h"

#include <cmath>
#include <cstring>

C_TYPE_DEFINE(ModelMtlTestTexture, eTexture, .m_nTypeId = ModelMtlTestTexture::s_nTypeId);
C_TYPE_DEFINE(ModelMtlFrameTexture, eTexture, .m_nTypeId = ModelMtlFrameTexture::s_nTypeId);

namespace {

constexpr size_t kFileHeaderSize = 8;

} // namespace

// Offsets stored in the file are absolute, so an insertion has to move every end offset behind it.
// With a first block ending at 100, the platform block starts at 100 and its end marker lies at
// 116; the first block's end marker moves to 120 and the marker block starts at 124.
FileBytes WithPlatformBlock(FileBytes const& bytes)
{
    // The first block's end marker sits at its stored end offset; the
    // platform block goes in front of it.
    uint32_t const nEnd = Load32(bytes, kFileHeaderSize + 4);
    // Five words: begin marker, end offset, version, one word of content and end marker.
    uint32_t const nInserted = 20;
    FileBytes platform(nInserted);
    Store32(platform, 0, kBlockBeginMarker);
    Store32(platform, 4, nEnd + 16);
    Store32(platform, 8, 0);
    Store32(platform, 12, 0x12345678);
    Store32(platform, 16, kBlockEndMarker);
    FileBytes out(bytes.begin(), bytes.begin() + nEnd);
    out.insert(out.end(), platform.begin(), platform.end());
    out.insert(out.end(), bytes.begin() + nEnd, bytes.end());
    Store32(out, kFileHeaderSize + 4, nEnd + nInserted);
    // The marker block follows the first block's end marker.
    size_t const nMarker = nEnd + nInserted + 4;
    // Confirms that the computed position really is the start of the marker block before its end
    // offset is changed in the next step.
    EXPECT_EQ(Load32(out, nMarker), kBlockBeginMarker);
    Store32(out, nMarker + 4, Load32(out, nMarker + 4) + nInserted);
    return out;
}

// The texture object keeps a pointer to the encoded pixels rather than a copy, so m_bytes must
// stay alive and unchanged while m_obj is in use. Calling this again encodes a new image and
// initialises the object afresh.
void ModelMtlFrameTexture::SetImage(GXColor (*pTexel)(uint32_t x, uint32_t y))
{
    m_bytes = texture_encoder::Encode(GX_TF_RGB565, 16, 16, pTexel);
    GXInitTexObj(&m_obj, m_bytes.data(), 16, 16, GX_TF_RGB565, GX_REPEAT, GX_REPEAT, GX_FALSE);
    // Nearest filtering without mipmaps keeps texel colours unblended, so a golden image shows
    // exact texels.
    GXInitTexObjLOD(&m_obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

void ModelMtlFrameTexture::Apply(int nSlot, eCamera const*, eWorld const*) const
{
    eVideoPlatform::SetTevStages(nSlot, &m_obj, false);
}

void ModelMtlTest::BeginFrame(uint32_t nClearColor)
{
    GXHostSetRecording(false);
    Mtx44 projection;
    // The view is 9.6 by 6.84 units, which over 640 x 456 pixels makes a pixel 0.015 units both
    // ways. Geometry must lie between z = -0.1 and z = -100 to be seen, so the model frame has to
    // move it in front of the view.
    C_MTXOrtho(projection, 3.42f, -3.42f, -4.8f, 4.8f, 0.1f, 100.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    // The projection was loaded directly through GX, so the cache is given the same values to stay
    // in step with it.
    GXGetProjectionv(eVideoPlatform::s_rstate.projection);
    eVideo::SetViewport(nullptr);
    eVideoPlatform::s_rstate.viewMatrix = mMatrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    LoadDirectVertexFormat();
    GXSetDispCopySrc(0, 0, 640, 456);
    eVideo::Clear(true, true, nClearColor, 1.0f, nullptr);
    std::vector<uint8_t> xfb(640 * 456 * 2);
    // The copy to the display buffer is what clears the frame buffer, as GX_TRUE asks for; the
    // copied picture itself is dropped.
    GXCopyDisp(xfb.data(), GX_TRUE);
}

// Draws a 16 x 16 grid of quads over x and y from -2 to 2, lifting each vertex onto the sphere. It
// relies on the vertex format that BeginFrame loads.
void ModelMtlTest::DrawDome(float fTexScale)
{
    constexpr int kSteps = 16;
    constexpr float kRadius = 2.0f;
    auto const vertex = [&](int i, int j) {
        float const x = -kRadius + 2.0f * kRadius * float(i) / kSteps;
        float const y = -kRadius + 2.0f * kRadius * float(j) / kSteps;
        // Outside the circle the dome's rim continues flat.
        float const r2 = std::min(x * x + y * y, kRadius * kRadius * 0.98f);
        // At a corner x and y are both 2, so the squared distance is capped from 8 to 3.92 and z
        // is about 0.28. Without the cap the root would be taken of a negative number.
        float const z = std::sqrt(kRadius * kRadius - r2);
        mVec3 n(x, y, z);
        n.Normalize();
        GXPosition3f32(x, y, z);
        GXNormal3f32(n.x, n.y, n.z);
        // With x and y within 2 of zero, red and green run from 68 to 188 and never leave the byte
        // range.
        GXColor4u8(uint8_t(128 + 30 * x), uint8_t(128 + 30 * y), 200, 255);
        GXTexCoord2f32((x / (2.0f * kRadius) + 0.5f) * fTexScale, (y / (2.0f * kRadius) + 0.5f) * fTexScale);
    };
    // GX expects exactly the announced number of vertices, here 4 * 16 * 16 = 1024, so this count
    // and the loops below must change together.
    GXBegin(GX_QUADS, GX_VTXFMT7, 4 * kSteps * kSteps);
    for (int j = 0; j < kSteps; ++j)
        for (int i = 0; i < kSteps; ++i) {
            // The corners run anticlockwise seen from +z, which decides whether a culling material
            // shows the dome.
            vertex(i, j);
            vertex(i + 1, j);
            vertex(i + 1, j + 1);
            vertex(i, j + 1);
        }
    GXEnd();
}

// The statics reset here outlive a test, so each one starts from the same last material, engine
// time and applied list. Derived fixtures call this first and may then replace the factory.
void ModelMtlTest::SetUp()
{
    StateCacheTest::SetUp();
    ModelMtlTestTexture::s_applied.clear();
    eMaterial::s_pLastMaterial = nullptr;
    eVideo::s_engineTime = 0;
    m_pFactory.reset(TestFactory::Create(&m_pool, {s_nTextureGroup, s_nMaterialGroup}));
    m_camera.m_cameraToWorld = mOCS::Identity();
}

void ModelMtlTest::TearDown()
{
    // Cleared before the factory goes, since it may still point to a material made there. The
    // factory is then cleaned and released while the pool it was created in still exists.
    eMaterial::s_pLastMaterial = nullptr;
    m_pFactory->Clean(false);
    m_pFactory.reset();
    StateCacheTest::TearDown();
}

// The GUID comes from nId, so ids must differ within a test. FrameTexture uses its id unshifted
// with the same second word, so its ids must also stay clear of 0x4D4D0000 + nId.
ModelMtlTestTexture* ModelMtlTest::Texture(uint32_t nId)
{
    return static_cast<ModelMtlTestTexture*>(
        m_pFactory->CreateObject(ModelMtlTestTexture::Type(), cGUID(0x4D4D0000 + nId, 5), false, 0, true));
}

ModelMtlFrameTexture* ModelMtlTest::FrameTexture(uint32_t nId, GXColor (*pTexel)(uint32_t x, uint32_t y))
{
    auto* pTexture = static_cast<ModelMtlFrameTexture*>(
        m_pFactory->CreateObject(ModelMtlFrameTexture::Type(), cGUID(nId, 5), false, 0, true));
    pTexture->SetImage(pTexel);
    return pTexture;
}

// The record points at the fixture's own geometry and camera, so it must not outlive the test;
// fields not set here stay zero.
eDrawInfo ModelMtlTest::Record(float fOpacity) const
{
    eDrawInfo info{};
    info.m_pGeom = &m_geom;
    info.m_pCamera = &m_camera;
    info.m_fOpacity = fOpacity;
    return info;
}

// An empty result means the call was not recorded since the last clear, which several checks rely
// on.
std::vector<std::vector<double>> ModelMtlTest::Args(char const* pName)
{
    std::vector<std::vector<double>> calls;
    for (GXHostCall const& call : GXHostGetCalls())
        if (std::string(call.pName) == pName)
            calls.emplace_back(call.args, call.args + call.nArgs);
    return calls;
}

void ModelMtlTest::Restart()
{
    eVideoPlatform::ResetState();
    GXHostClearRecord();
    ModelMtlTestTexture::s_applied.clear();
}

void ModelMtlTest::IdentityView()
{
    eVideoPlatform::s_rstate.viewMatrix = mMatrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// The record must have been cleared after any earlier transform load, or the last check here fails
// for the wrong reason.
void ModelMtlTest::ExpectCommonDynamicState(CommonDynamicState const& expected)
{
    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    EXPECT_EQ(rs.bAlphaTest != 0, expected.bAlphaTest);
    EXPECT_EQ(rs.nAlphaRef, expected.nAlphaRef);
    EXPECT_EQ(rs.materialColor.GetValue(), expected.nMaterialColor);
    EXPECT_EQ(rs.bLighting != 0, expected.bLit);
    EXPECT_EQ((expected.bLit ? rs.ambientColor : rs.light0Color).GetValue(), expected.nAmbient);
    EXPECT_TRUE(Args("GXLoadPosMtxImm").empty()) << "the transform is loaded only when the draw flags ask";
}

void ModelMtlTest::ExpectOneTexturePass(eGeomMtl& material, OneTexturePassCase const& c, ModelMtlTestTexture* pFirst,
                                        ModelMtlTestTexture* pSecond)
{
    SCOPED_TRACE(c.pWhat);
    Restart();
    material.m_nBlendMode = c.nBlend;
    material.m_nModeFlags = c.nModeFlags;
    material.m_nCullMode = c.nCullMode;
    material.m_textures[0] = c.bTexture ? cHandleT<eTexture>(pFirst) : cHandleT<eTexture>();
    // A non-default handle that names no object makes the case test handle lookup, not just an
    // empty handle.
    if (!c.bTexture)
        material.m_textures[0].m_nHandle = 0x00CC0001;
    // The other textures are not the pass's.
    material.m_textures[1] = cHandleT<eTexture>(pSecond);
    material.Apply(&m_camera, nullptr);
    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    EXPECT_EQ(rs.nBlendMode, c.nBlend);
    EXPECT_EQ(rs.bDepthWrite != 0, c.bDepthWrite);
    EXPECT_EQ(rs.bDepthTest != 0, c.bDepthTest);
    EXPECT_EQ(rs.depthCompare, GX_LEQUAL);
    EXPECT_EQ(rs.cullMode, c.cull);
    EXPECT_EQ(rs.pTextures[0], c.bTexture ? pFirst : nullptr) << "a stale handle passes no texture";
    EXPECT_EQ(rs.pTextures[1], nullptr);
    using Applied = std::vector<std::pair<eTexture const*, int>>;
    // The whole list is compared, so applying the second texture, using another slot or applying
    // the first one twice all fail.
    Applied const applied = c.bTexture ? Applied{{pFirst, 0}} : Applied{};
    EXPECT_EQ(ModelMtlTestTexture::s_applied, applied);
}

void ModelMtlTest::ExpectFlipBookTexCoord0(bool bGenerated)
{
    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    EXPECT_EQ(rs.texGenType[0], static_cast<uint32_t>(GX_TG_MTX2x4));
    EXPECT_EQ(rs.texGenSource[0], static_cast<uint32_t>(GX_TG_TEX0));
    std::vector<std::vector<double>> const loads = Args("GXLoadTexMtxImm");
    if (!bGenerated) {
        EXPECT_EQ(rs.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY));
        EXPECT_TRUE(loads.empty());
        return;
    }
    EXPECT_EQ(rs.texGenMatrix[0], static_cast<uint32_t>(GX_TEXMTX0));
    // Stops here when the count is wrong, because the next line reads the first entry.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], (std::vector<double>{GX_TEXMTX0, GX_MTX2x4}));
    mMatrix4 const& m = rs.texMatrix[0];
    // Four columns and two rows scale u by 1/4 and v by 1/2. Column 2 of row 0 then shifts u by 2
    // * 0.25 = 0.5 and v by 0.
    EXPECT_EQ(m.m[0][0], 0.25f);
    EXPECT_EQ(m.m[1][1], 0.5f);
    EXPECT_EQ(m.m[3][0], 0.5f);
    EXPECT_EQ(m.m[3][1], 0.0f);
}

void ModelMtlTest::ExpectSphereMapLoaded(mOCS const& frame) const
{
    auto const loads = Args("GXLoadTexMtxImm");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], (std::vector<double>{double(GX_TEXMTX0), double(GX_MTX2x4)}));
    mMatrix4 expected;
    eModelMtl::MakeSphereMapMatrix(m_camera.m_cameraToWorld, frame, &expected);
    // The expected matrix comes from the same function, so this checks that the right camera and
    // frame were passed on, not the mapping itself. Equal inputs give equal bits, so a byte
    // comparison is enough.
    EXPECT_EQ(std::memcmp(&eVideoPlatform::s_rstate.texMatrix[0], &expected, sizeof expected), 0);
    EXPECT_EQ(eVideoPlatform::s_rstate.texMatrixId[0], uint32_t(GX_TEXMTX0));
}

// The marker block behind the material's block lets Read tell whether the reader stopped at the
// right place.
FileBytes ModelMtlTest::Write(std::function<void(cFile&)> const& write)
{
    cFile file;
    EXPECT_TRUE(file.Create(s_pFile));
    write(file);
    WriteMarkerBlock(file);
    file.Close(true);
    return m_disc.GetFile(s_pFile);
}

// Returns the material's own verdict. Even when it refuses the block, the file must stand at the
// marker block and not count as failed, so a test can expect false without a damaged file.
bool ModelMtlTest::Read(FileBytes const& bytes, cBase& material)
{
    m_disc.PutFile(s_pFile, bytes);
    cFile file;
    EXPECT_TRUE(file.Open(s_pFile));
    bool const bRead = material.Read(file, &m_pool);
    ExpectMarkerBlock(file);
    EXPECT_FALSE(file.HasFailed()) << "a refused block is no damage";
    file.Close(false);
    return bRead;
}

bool ModelMtlTest::RoundTrip(cBase const& source, cBase& target, bool bPlatformBlock)
{
    FileBytes const bytes = Write([&](cFile& file) { source.Write(file); });
    return Read(bPlatformBlock ? WithPlatformBlock(bytes) : bytes, target);
}

// The image is taken by value, so one written file can serve many patched cases. The four bytes at
// nAt must lie inside it.
bool ModelMtlTest::ReadPatched(FileBytes bytes, size_t nAt, uint32_t nValue, cBase& material)
{
    Store32(bytes, nAt, nValue);
    return Read(bytes, material);
}

void MakeFlipBook(eTexCoordGen& generator)
{
    generator.m_nMode = eTexCoordGen::MODE_FLIP_BOOK;
    generator.m_nColumns = 4;
    generator.m_nRows = 2;
    generator.m_nFirstFrame = 2;
    generator.m_nLastFrame = 5;
    generator.m_nFramesPerSecond = 10;
    // Gives ExpectSameGenerator a non-default wave to compare; the matrix that
    // ExpectFlipBookTexCoord0 expects has no share of it.
    generator.m_scrollU = mWaveGen{0.25f, 0.5f, 0.125f, 2.0f, mWaveGen::kSine};
}

// Fields are listed by hand, so a new stored field or wave has to be added here to be covered.
void ExpectSameGenerator(eTexCoordGen const& a, eTexCoordGen const& b)
{
    EXPECT_EQ(a.m_nMode, b.m_nMode);
    EXPECT_EQ(a.m_nColumns, b.m_nColumns);
    EXPECT_EQ(a.m_nRows, b.m_nRows);
    EXPECT_EQ(a.m_nFirstFrame, b.m_nFirstFrame);
    EXPECT_EQ(a.m_nLastFrame, b.m_nLastFrame);
    EXPECT_EQ(a.m_nFramesPerSecond, b.m_nFramesPerSecond);
    for (auto pWave : {&eTexCoordGen::m_scaleU, &eTexCoordGen::m_scaleV, &eTexCoordGen::m_scrollU,
                       &eTexCoordGen::m_scrollV, &eTexCoordGen::m_rotation}) {
        mWaveGen const& x = a.*pWave;
        mWaveGen const& y = b.*pWave;
        EXPECT_EQ(x.m_nType, y.m_nType);
        EXPECT_EQ(x.m_fBase, y.m_fBase);
        EXPECT_EQ(x.m_fAmplitude, y.m_fAmplitude);
        EXPECT_EQ(x.m_fPhase, y.m_fPhase);
        EXPECT_EQ(x.m_fFrequency, y.m_fFrequency);
    }
}

void FillModelMtl(eModelMtl& material)
{
    material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    material.m_nModeFlags = 0x19;
    material.m_nBinMask = 0x11;
    material.m_nCullMode = 1;
    // A negative layer also shows that the sign survives being written and read.
    material.m_nDrawLayer = -3;
    material.m_color = eColor(0x80C0D0E0u);
    material.m_ambientColor = eColor(0x01020304u);
}

// Compares just the fields FillModelMtl sets; textures and generators need checks of their own.
void ExpectSameModelMtl(eModelMtl const& a, eModelMtl const& b)
{
    EXPECT_EQ(a.m_nBlendMode, b.m_nBlendMode);
    EXPECT_EQ(a.m_nModeFlags, b.m_nModeFlags);
    EXPECT_EQ(a.m_nBinMask, b.m_nBinMask);
    EXPECT_EQ(a.m_nCullMode, b.m_nCullMode);
    EXPECT_EQ(a.m_nDrawLayer, b.m_nDrawLayer);
    EXPECT_EQ(a.m_color.GetValue(), b.m_color.GetValue());
    EXPECT_EQ(a.m_ambientColor.GetValue(), b.m_ambientColor.GetValue());
}
