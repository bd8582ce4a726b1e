// Camera effects and their layers: registration, file blocks, copies,
// reference walks and the drawing of one queued layer.
#include "render/eCameraEffect.h"

#include "core/cManager.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCameraBins.h"
#include "render/eCameraEffectMgr.h"
#include "render/eOnePassModelMtl.h"
#include "render/eRenderTarget.h"
#include "render/eStandardSpriteMtl.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/render/CameraEffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// A texture whose full coordinates are the left half of its image.
class HalfWidthTexture : public eTexture {
public:
    C_TYPE(HalfWidthTexture)
    explicit HalfWidthTexture(cBase* pOwner) : eTexture(pOwner) {}
    // Does nothing, so a material can be selected with this texture although it has no image.
    void Apply(int, eCamera const*, eWorld const*) const override {}
    // The values are the left, top, right and bottom edges: u ends at 0.5 while v spans the full
    // height, which lets the crop test tell these coordinates from a plain 0..1.
    void GetFullTexCoords(mVec4* pCoords) const override { *pCoords = mVec4{0.0f, 0.0f, 0.5f, 1.0f}; }
};

C_TYPE_DEFINE(HalfWidthTexture, eTexture, .m_nTypeId = 937);

namespace {

// A layer block of version 4 with a null material, as the tests spell it:
// the file header, the layer block (draw layer, FF FF FF FF for the handle,
// the crop byte padded to four), the marker block, the trailer.
FileBytes LayerBytes(unsigned int nVersion, int nDrawLayer, bool bCrop)
{
    BigEndianBytes bytes;
    // File offset at which the layer block ends. The version word is at byte 16 and the fields
    // start at 20. Draw layer, handle and padded crop byte take four bytes each, so version 4 ends
    // at 20 + 12 = 32 and version 3, without the crop byte, at 28.
    uint32_t const nEnd = nVersion == 4 ? 32 : 28;
    bytes.FileHeader().BlockBegin(nEnd, nVersion).U32(static_cast<uint32_t>(nDrawLayer)).U32(0xFFFFFFFFu);
    if (nVersion == 4)
        bytes.U8(bCrop ? 1 : 0).Pad4();
    bytes.BlockEnd().BlockBegin(nEnd + 16, 9).BlockEnd().FileTrailer();
    return bytes.Get();
}

// Records every edge a walk reports.
void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    // Edges are appended as they are reported, so comparing the list also checks the order of the
    // walk. The cast cannot check its argument: pData must point to a vector of exactly this type.
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

} // namespace

TEST_F(CameraEffectTest, RegistersItsClassesAndGroup)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
        cType const* pParent;
        char const* pDir;
        unsigned int nFlags;
    } const cases[] = {
        {eCameraEffectLayer::Type(), 43, cBase::Type(), nullptr, 0},
        {eCameraEffect::Type(), 97, cObject::Type(), "CameraEffects", 5},
        {eCameraEffectGeom::Type(), 441, eGeom::Type(), nullptr, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nId);
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), c.pParent);
        EXPECT_NE(c.pType->GetNewFunc(), nullptr);
        // A null directory in the table means that the directory is not checked for that type, not
        // that the type must return null.
        if (c.pDir) {
            EXPECT_STREQ(c.pType->GetDataDir(), c.pDir);
        }
        EXPECT_EQ(c.pType->GetFlags(), c.nFlags);
    }
    EXPECT_STREQ(eCameraEffect::Type()->GetFileExt(), "cfx");
    EXPECT_EQ(eCameraEffectGroup::Type()->GetTypeId(), 433u);
    eCameraEffectGroup group(nullptr);
    EXPECT_EQ(group.GetManagedType(), eCameraEffect::Type());

    eCameraEffect effect(nullptr);
    EXPECT_EQ(effect.m_layers.GetSize(), 0);
    EXPECT_FALSE(effect.m_bNoQuad || effect.m_bDrawnLayersOnly || effect.m_bMotionDriven);
    // Together these defaults make a motion-driven effect invisible at rest and full at speed 10
    // or turn 30; at speed 5 it stands at 0.5.
    EXPECT_EQ(effect.m_fRestIntensity, 0.0f);
    EXPECT_EQ(effect.m_fFullIntensity, 1.0f);
    EXPECT_EQ(effect.m_fFullSpeed, 10.0f);
    EXPECT_EQ(effect.m_fFullTurn, 30.0f);
    // The geometry is a member of the effect, and queued records point at it, so the effect has to
    // outlive the records made from it.
    EXPECT_EQ(effect.m_geom.GetOwner(), &effect);
    eCameraEffectLayer layer(nullptr);
    EXPECT_FALSE(layer.m_bCropToViewport);
    EXPECT_EQ(layer.m_nDrawLayer, 3);
    EXPECT_EQ(layer.m_material.m_nHandle, 0u);
}

TEST_F(CameraEffectTest, LayerBlockHasTheStoredLayout)
{
    eCameraEffectLayer layer(nullptr);
    // The file keeps the draw layer as it was set, here FF FF FF FE; it is limited to 0..7 only
    // when the layer is queued.
    layer.m_nDrawLayer = -2;
    layer.m_bCropToViewport = true;
    EXPECT_EQ(Write([&](cFile& file) { layer.Write(file); }), LayerBytes(4, -2, true));
}

TEST_F(CameraEffectTest, LayerReadsVersionsThreeAndFourOnly)
{
    struct Case {
        unsigned int nVersion;
        bool bRead;
        int nDrawLayer;
        bool bCrop;
    } const cases[] = {
        {4, true, 6, true},
        // Version 3 stores no crop flag: the default stays.
        {3, true, 9, false},
        {5, false, 3, false},
        {2, false, 3, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nVersion);
        eCameraEffectLayer layer(nullptr);
        // Versions 2 and 5 get the bytes of a version 4 block with nothing but the version word
        // replaced, so a refusal can come only from the number. Those bytes hold a crop flag of 1,
        // and the flag staying false shows that it was not taken over.
        FileBytes bytes = LayerBytes(c.nVersion == 3 ? 3 : 4, c.nDrawLayer, true);
        Store32(bytes, 16, c.nVersion);
        EXPECT_EQ(Read(bytes, layer), c.bRead);
        EXPECT_EQ(layer.m_nDrawLayer, c.nDrawLayer);
        EXPECT_EQ(layer.m_bCropToViewport, c.bCrop);
    }
}

TEST_F(CameraEffectTest, EffectRoundTripsWithItsLayersAndMaterials)
{
    eStandardSpriteMtl* pSprite = SpriteMaterial(1);
    eCameraEffect source(nullptr);
    AddLayer(source, pSprite, 6)->m_bCropToViewport = true;
    // The empty entry has to keep its place between the two layers, or the third one would come
    // back at index 1.
    source.m_layers.Add(nullptr);
    AddLayer(source, nullptr, -1);
    // Two of the three flags are set and m_bDrawnLayersOnly is left false, so reading it from the
    // place of either of the others would show.
    source.m_bNoQuad = true;
    source.m_bMotionDriven = true;
    // These four values differ from the defaults and from each other, and each is exact in binary,
    // so they can be compared without a tolerance after the trip through the file.
    source.m_fRestIntensity = 0.25f;
    source.m_fFullIntensity = 0.75f;
    source.m_fFullSpeed = 4.0f;
    source.m_fFullTurn = 45.0f;

    // Read in the test's pool, whose factory resolves the material handles.
    Owned<eCameraEffect> pBack(static_cast<eCameraEffect*>(eCameraEffect::New(&m_pool, nullptr)));
    eCameraEffect& back = *pBack;
    ASSERT_TRUE(RoundTrip(source, back, false));
    ASSERT_EQ(back.m_layers.GetSize(), 3);
    ASSERT_NE(back.m_layers[0], nullptr);
    // A layer that was read belongs to the effect that read it, while its material is the very
    // object that the source refers to.
    EXPECT_EQ(back.m_layers[0]->GetOwner(), &back);
    EXPECT_EQ(back.m_layers[0]->m_material.Get(), pSprite);
    EXPECT_EQ(back.m_layers[0]->m_nDrawLayer, 6);
    EXPECT_TRUE(back.m_layers[0]->m_bCropToViewport);
    EXPECT_EQ(back.m_layers[1], nullptr);
    EXPECT_EQ(back.m_layers[2]->m_nDrawLayer, -1);
    EXPECT_TRUE(back.m_bNoQuad);
    EXPECT_FALSE(back.m_bDrawnLayersOnly);
    EXPECT_TRUE(back.m_bMotionDriven);
    EXPECT_EQ(back.m_fRestIntensity, 0.25f);
    EXPECT_EQ(back.m_fFullIntensity, 0.75f);
    EXPECT_EQ(back.m_fFullSpeed, 4.0f);
    EXPECT_EQ(back.m_fFullTurn, 45.0f);
}

// A data file may store any creatable class where a layer belongs: one of
// another class fails the effect, and so does another version.
TEST_F(CameraEffectTest, EffectRefusesAnotherClassAsALayerAndOtherVersions)
{
    {
        eCameraEffect source(nullptr);
        AddLayer(source, nullptr, 1);
        // The call goes to the base array's Add, which takes an object of another class where the
        // array's own Add expects a layer. This gives a file whose second entry can be created but
        // is no layer.
        source.m_layers.cBaseArray::Add(eCameraEffectGeom::New(&m_pool, &source));
        eCameraEffect back(nullptr);
        EXPECT_FALSE(RoundTrip(source, back, false));
        // After the failure the array may be partly filled, but an object of the wrong class must
        // not stay in it, as later code would use it as a layer.
        for (int i = 0; i < back.m_layers.GetSize(); ++i)
            EXPECT_TRUE(back.m_layers[i] == nullptr || back.m_layers[i]->GetType() == eCameraEffectLayer::Type());
    }
    for (unsigned int nVersion : {3u, 5u}) {
        eCameraEffect source(nullptr);
        source.m_bNoQuad = true;
        // The block is written whole and only its version word changed. The source has m_bNoQuad
        // set, so the flag still being false in the reader shows that reading stopped before the
        // fields.
        FileBytes bytes = Write([&](cFile& file) { source.Write(file); });
        Store32(bytes, 16, nVersion);
        eCameraEffect back(nullptr);
        EXPECT_FALSE(Read(bytes, back)) << nVersion;
        EXPECT_FALSE(back.m_bNoQuad);
    }
}

TEST_F(CameraEffectTest, CopyOwnsItsLayersAndSharesTheMaterials)
{
    eStandardSpriteMtl* pSprite = SpriteMaterial(1);
    // The source is held by an owner of its own so that it can be destroyed before the copy is.
    Owned<eCameraEffect> pSource(static_cast<eCameraEffect*>(eCameraEffect::New(&m_pool, nullptr)));
    AddLayer(*pSource, pSprite, 5)->m_bCropToViewport = true;
    pSource->m_layers.Add(nullptr);
    pSource->m_bDrawnLayersOnly = true;
    pSource->m_fFullTurn = 12.0f;
    cName name;
    name.Set("flash");
    pSource->SetName(name);

    eCameraEffect copy(nullptr);
    copy.AssignCopy(pSource.get());
    ASSERT_EQ(copy.m_layers.GetSize(), 2);
    EXPECT_NE(copy.m_layers[0], (*pSource).m_layers[0]);
    EXPECT_EQ(copy.m_layers[0]->GetOwner(), &copy);
    EXPECT_EQ(copy.m_layers[1], nullptr);
    EXPECT_TRUE(copy.m_bDrawnLayersOnly);
    EXPECT_EQ(copy.m_fFullTurn, 12.0f);
    EXPECT_STREQ(copy.GetName(), "flash");
    // With the source and its layers gone, the checks that follow hold only if the copy has layers
    // of its own. The material is not owned by the source and stays reachable through the copied
    // handle.
    pSource.reset();
    EXPECT_EQ(copy.m_layers[0]->m_material.Get(), pSprite);
    EXPECT_EQ(copy.m_layers[0]->m_nDrawLayer, 5);
    EXPECT_TRUE(copy.m_layers[0]->m_bCropToViewport);

    // Another class is refused.
    eCameraEffectLayer layer(nullptr);
    // A refused assignment has to leave the target as it was, so the two layers copied earlier are
    // still there.
    copy.AssignCopy(&layer);
    EXPECT_EQ(copy.m_layers.GetSize(), 2);
}

// Two layers share one material: the material is entered once, and each
// (layer, material) edge is reported.
TEST_F(CameraEffectTest, WalkVisitsEachLayerAndItsMaterial)
{
    eStandardSpriteMtl* pSprite = SpriteMaterial(1);
    eCameraEffect effect(nullptr);
    eCameraEffectLayer* pA = AddLayer(effect, pSprite, 1);
    effect.m_layers.Add(nullptr);
    eCameraEffectLayer* pB = AddLayer(effect, pSprite, 2);
    std::vector<std::pair<cBase*, cBase*>> edges;
    // Marks left on the material by an earlier walk would make it count as visited already, and
    // the last check would then prove nothing about this walk.
    ClearMarks(pSprite);
    // The walk starts with no parent, which is why the first edge expected below runs from null to
    // the effect. The empty layer entry gives no edge at all.
    effect.VisitReferences(0x0200, nullptr, RecordEdge, &edges, 0);
    std::vector<std::pair<cBase*, cBase*>> const expected = {
        {nullptr, &effect}, {&effect, pA}, {pA, pSprite}, {&effect, pB}, {pB, pSprite}};
    EXPECT_EQ(edges, expected);
    EXPECT_TRUE(pSprite->WasReferenceVisited(0x0200));
}

// ---------------------------------------------------------------------------
// Drawing one record

class CameraEffectDrawTest : public CameraEffectTest {
protected:
    // The camera gets its viewport before it enters the queue. Records are drawn with the queue's
    // screen camera for it, so both the viewport and the crop checks depend on this setup.
    void SetUp() override
    {
        CameraEffectTest::SetUp();
        ASSERT_TRUE(eDisplayList::Initialize());
        m_camera.SetViewport(&m_viewport, false);
        m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
        m_pBins->AddCamera(&m_camera);
    }
    // Undoes SetUp in reverse: the display lists go before the base fixture is taken down.
    void TearDown() override
    {
        eDisplayList::Uninitialize();
        CameraEffectTest::TearDown();
    }

    // The one draw's four vertices' positions (x, z) and texture coordinates.
    static std::vector<std::vector<float>> Quad()
    {
        // A function that returns a value cannot use ASSERT, so a wrong number of draws is
        // reported and an empty list returned. Callers therefore check the size before they index
        // into it.
        std::vector<std::vector<float>> quad;
        EXPECT_EQ(GXHostGetDraws().size(), 1u);
        if (GXHostGetDraws().size() != 1)
            return quad;
        for (GXHostVertex const& v : GXHostGetDraws()[0].vertices)
            quad.push_back({v.pos[0], v.pos[2], v.tex[0], v.tex[1]});
        return quad;
    }
    // Culls the slot-0 effect and draws its first record.
    void CullAndDrawFirst(eCameraEffect* pEffect, float fWeight)
    {
        // A fade time of 0 puts the slot straight to weight 1, and the next line overwrites that
        // with the wanted weight. No Update runs before Cull, so the weight reaches the record
        // unchanged.
        m_camera.m_effectMgr.EnableEffect(0, true, cTimeValue(0), cHandleT<eCameraEffect>(pEffect));
        m_camera.m_effectMgr.m_slots[0].m_fWeight = fWeight;
        m_camera.m_effectMgr.Cull(0, m_camera, m_pBins.get());
        // A failure here leaves only this helper; the calling test goes on with its own checks.
        ASSERT_GE(m_pBins->GetNumDrawInfos(), 1);
        eDrawInfo const& info = m_pBins->GetDrawInfo(0);
        // Clearing after the cull and before the selection leaves only the output of this one
        // record in the host's log, which Quad counts on.
        GXHostClearRecord();
        // The material is selected first, with the record's own camera, and the geometry then
        // draws under that state.
        eMaterial::Select(info.m_pMaterial, info.m_pCamera, nullptr);
        info.m_pGeom->Draw(info);
    }

    HalfWidthTexture* HalfTexture(uint32_t nId) { return Create<HalfWidthTexture>(0x300 + nId); }

    // Left 64, top 48, width 320, height 240: the right edge is at 384 and the bottom at 288, the
    // numbers the crop test works with.
    eViewport m_viewport{64, 48, 320, 240};
    std::unique_ptr<eCameraBins> m_pBins;
};

TEST_F(CameraEffectDrawTest, DrawsTheQuadOverTheScreenBoxWithTheFadeAsAlpha)
{
    eCameraEffect* pEffect = Effect(1);
    eStandardSpriteMtl* pSprite = SpriteMaterial(1);
    AddLayer(*pEffect, pSprite, 3);
    uint32_t const nMagic = eRenderTarget::s_nMagicNum;
    CullAndDrawFirst(pEffect, 0.5f);

    eCamera const& screen = m_pBins->m_screenCameras[0];
    float n, f, l, r, t, b;
    // The half sizes are taken as absolute values because only the extent of the box matters here,
    // not which way its edges are signed.
    screen.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
    float const hw = std::fabs(r - l) / 2, hh = std::fabs(t - b) / 2;
    // Counter-clockwise in x and z from the lower left corner. v runs against z, so the lower edge
    // has v = 1, and the positions must match exactly, without a tolerance.
    std::vector<std::vector<float>> const expected = {
        {-hw, -hh, 0, 1}, {hw, -hh, 1, 1}, {hw, hh, 1, 0}, {-hw, hh, 0, 0}};
    EXPECT_EQ(Quad(), expected);
    // The alpha is the top byte of the material colour, which the shift by 24 brings down.
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue() >> 24, 127u) << "trunc(255 x 0.5)";
    // One drawn record moves the number on by exactly one, so a second flip would fail here as
    // well as a missing one.
    EXPECT_EQ(eRenderTarget::s_nMagicNum, nMagic + 1);
    EXPECT_EQ(eMaterial::s_pLastMaterial, nullptr) << "unapplied after every record";
    eViewport viewport;
    eVideo::GetViewport(&viewport);
    EXPECT_EQ(viewport, screen.m_viewport);
}

// Cropping keeps the part of the texture that the viewport covers of the
// 640 x 480 screen, starting from the first texture's full coordinates.
TEST_F(CameraEffectDrawTest, CropCutsTheTextureToTheViewport)
{
    eCameraEffect* pEffect = Effect(1);
    eStandardSpriteMtl* pSprite = SpriteMaterial(1);
    // The crop starts from the texture in slot 0, so this one has to be there before the record is
    // drawn.
    pSprite->m_textures[0] = cHandleT<eTexture>(HalfTexture(2));
    AddLayer(*pEffect, pSprite, 3)->m_bCropToViewport = true;
    CullAndDrawFirst(pEffect, 1.0f);
    std::vector<std::vector<float>> const quad = Quad();
    // Two opposite corners hold all four edges: vertex 0, lower left, has the smallest u and the
    // largest v, and vertex 2, upper right, has the largest u and the smallest v.
    ASSERT_EQ(quad.size(), 4u);
    // Full coordinates (0, 0, 0.5, 1): u from 64/640 to 384/640 of 0.5, v
    // from 48/480 to 288/480.
    EXPECT_FLOAT_EQ(quad[0][2], 0.05f);
    // 384/640 = 0.6 of the half-width image gives 0.3. The v values keep their full share, 48/480
    // = 0.1 and 288/480 = 0.6, because this texture uses its whole height.
    EXPECT_FLOAT_EQ(quad[2][2], 0.3f);
    EXPECT_FLOAT_EQ(quad[2][3], 0.1f);
    EXPECT_FLOAT_EQ(quad[0][3], 0.6f);
}

TEST_F(CameraEffectDrawTest, NoQuadAppliesTheMaterialAndStillFlips)
{
    eCameraEffect* pEffect = Effect(1);
    // The flag drops only the quad. The layer is still queued and its record goes through the
    // usual drawing, so the alpha is set, the number moves on and the material is unapplied as for
    // a visible one.
    pEffect->m_bNoQuad = true;
    AddLayer(*pEffect, SpriteMaterial(1), 3);
    uint32_t const nMagic = eRenderTarget::s_nMagicNum;
    CullAndDrawFirst(pEffect, 1.0f);
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue() >> 24, 255u);
    EXPECT_EQ(eRenderTarget::s_nMagicNum, nMagic + 1);
    EXPECT_EQ(eMaterial::s_pLastMaterial, nullptr);
}
