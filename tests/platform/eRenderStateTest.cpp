/*
 * Drives the setters of eVideoPlatform and checks what they send to the graphics kit. The host kit
 * gives two kinds of evidence: a record of the calls made, which shows what the state cache
 * skipped, and the resulting pipeline state, which shows what a draw would use. The tests rely on
 * the fixture's SetUp to reset the pipeline and start an empty record, and those that run several
 * cases call SetUp again between them. Where only the calls of a later step matter, the record is
 * cleared just before it. Some tests write the shadow state in s_rstate directly, to supply
 * matrices without going through a setter.
 */
#include "core/cManager.h"
#include "core/cType.h"
#include "math/mOCS.h"
#include "world/e3WayLight.h"
#include "render/eTexture.h"
#include "tests/platform/VideoFixture.h"

#include <algorithm>
#include <functional>

namespace {

using P = eVideoPlatform;

// Arguments are kept as double because one type then holds enums, flags, floats and packed 32-bit
// colours without loss, so the comparison can be exact.
struct CallArgs {
    char const* pName;
    std::vector<double> args;
};

// A sequence of setter calls and the kit calls it must make, in order.
struct SetterCase {
    char const* pWhat;
    // Run straight after a fresh SetUp, so the expected list can leave out calls for values that
    // the reset has already set.
    std::function<void()> run;
    std::vector<CallArgs> expected;
};

// The ASSERT checks keep the indexing of the expected lists within bounds. They return from this
// helper only, so after a mismatch the caller still goes on to its next case, and pWhat tells
// which case failed.
void ExpectCalls(std::vector<CallArgs> const& expected, char const* pWhat)
{
    // The record is read in place and not copied, so nothing may call the kit while this loop
    // runs.
    std::vector<GXHostCall> const& calls = GXHostGetCalls();
    ASSERT_EQ(calls.size(), expected.size()) << pWhat;
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_STREQ(calls[i].pName, expected[i].pName) << pWhat << " call " << i;
        ASSERT_EQ(calls[i].nArgs, expected[i].args.size()) << pWhat << " call " << i;
        for (size_t j = 0; j < expected[i].args.size(); ++j)
            EXPECT_EQ(calls[i].args[j], expected[i].args[j]) << pWhat << " call " << i << " arg " << j;
    }
}

// Each case pairs a run of setters with the complete list of kit calls. A call too many fails just
// as a missing one does, which is how the skipping of unchanged values is tested.
TEST_F(StateCacheTest, SetterSequencesMakeOnlyTheKitCallsTheyNeed)
{
    SetterCase const cases[] = {
        {"a repeated depth mode makes one call, write first for the kit's (test, compare, write)",
         [] {
             P::SetZMode(true, false, GX_LEQUAL);
             P::SetZMode(true, false, GX_LEQUAL);
         },
         {{"GXSetZMode", {0, GX_LEQUAL, 1}}}},
        {"the blend mode is stored while blending is off and applied when it turns on",
         [] {
             // Setting a mode while blending is off still makes a call, but with GX_BM_NONE, and
             // mode 2 shows up only in the call made by the enable. The repeated enable adds
             // nothing, so five setters give four calls.
             P::SetBlendMode(2);
             P::SetAlphaBlendEnable(true);
             P::SetAlphaBlendEnable(true);
             P::SetBlendMode(3);
             P::SetAlphaBlendEnable(false);
         },
         {{"GXSetBlendMode", {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR}},
          {"GXSetBlendMode", {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR}},
          {"GXSetBlendMode", {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR}},
          {"GXSetBlendMode", {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR}}}},
        {"alpha blending and an unknown mode",
         [] {
             // Enabling straight after a reset already gives source alpha and inverse source
             // alpha. Mode 1 sends the same values once more, so SetBlendMode does not filter by
             // result. Mode 9 falls back to GX_BM_NONE although blending is still enabled.
             P::SetAlphaBlendEnable(true);
             P::SetBlendMode(1);
             P::SetBlendMode(9);
         },
         {{"GXSetBlendMode", {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR}},
          {"GXSetBlendMode", {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR}},
          {"GXSetBlendMode", {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR}}}},
        {"cull: the same mode is skipped unless forced, all never reaches the kit",
         [] {
             // Of these four requests the first and the forced third reach the kit. The second is
             // dropped as a repeat, and GX_CULL_ALL produces no call.
             P::SetCullMode(GX_CULL_BACK, false);
             P::SetCullMode(GX_CULL_BACK, false);
             P::SetCullMode(GX_CULL_BACK, true);
             P::SetCullMode(GX_CULL_ALL, false);
         },
         {{"GXSetCullMode", {GX_CULL_BACK}}, {"GXSetCullMode", {GX_CULL_BACK}}}},
        {"cull: flipped mode swaps front and back",
         [] {
             P::SetCullMode(GX_CULL_FRONT, false);
             // Changing the flip re-sends the current mode at once: the requested front becomes
             // back in the kit without another SetCullMode. The later request for back arrives as
             // front, and none has no opposite, so it passes unchanged.
             eVideo::SetFlippedBFCMode(true);
             P::SetCullMode(GX_CULL_BACK, false);
             P::SetCullMode(GX_CULL_NONE, false);
         },
         {{"GXSetCullMode", {GX_CULL_FRONT}},
          {"GXSetCullMode", {GX_CULL_BACK}},
          {"GXSetCullMode", {GX_CULL_FRONT}},
          {"GXSetCullMode", {GX_CULL_NONE}}}},
        {"alpha test on and off",
         [] {
             // Turning the test on also moves the depth compare behind texturing (GXSetZCompLoc
             // 0). With the compare in front, a pixel rejected by its alpha could already have
             // written its depth. Turning the test off moves the compare back.
             P::SetAlphaRef(true, 128);
             P::SetAlphaRef(true, 128);
             P::SetAlphaRef(false, 0);
         },
         {{"GXSetAlphaCompare", {GX_GEQUAL, 128, GX_AOP_AND, GX_ALWAYS, 0}},
          {"GXSetZCompLoc", {0}},
          {"GXSetAlphaCompare", {GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0}},
          {"GXSetZCompLoc", {1}}}},
        {"writes and colours are skipped when unchanged",
         [] {
             // Colour write on and material colour 0 are what the reset leaves, so neither makes a
             // call. Engine colours are packed ARGB and the recorded ones RGBA: 0x80FF2010 has
             // alpha 80 and red FF, and becomes 0xFF201080. The second material colour goes to a
             // TEV register, not to the lighting channel.
             P::EnableColorWrite(true);
             P::EnableAlphaWrite(false);
             P::EnableAlphaWrite(false);
             P::SetMaterialColor(eColor(0));
             P::SetMaterialColor(eColor(0x80FF2010));
             P::SetMaterialColor2(eColor(0x01020304));
             P::SetAmbientColorDL(eColor(0x01020304));
             P::SetAmbientColorDL(eColor(0x01020304));
         },
         {{"GXSetAlphaUpdate", {0}},
          {"GXSetChanMatColor", {GX_COLOR0A0, double(0xFF201080u)}},
          {"GXSetTevColor", {GX_TEVREG2, double(0x02030401u)}},
          {"GXSetChanAmbColor", {GX_COLOR0A0, double(0x02030401u)}}}},
        {"lighting on then off",
         [] {
             // Light mask 7 is binary 111, so lights 0 to 2 feed the colour channel. Turning
             // lighting off keeps the channel enabled with no lights and takes the ambient term
             // from the vertex, so the result is the vertex colour multiplied by the material
             // register.
             P::EnableLighting(true);
             P::EnableLights(true);
             P::EnableLighting(false);
         },
         {{"GXSetChanCtrl", {GX_COLOR0, 1, GX_SRC_REG, GX_SRC_REG, 7, GX_DF_CLAMP, GX_AF_NONE}},
          {"GXSetChanCtrl", {GX_ALPHA0, 0, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE}},
          {"GXSetChanCtrl", {GX_COLOR0A0, 1, GX_SRC_VTX, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE}}}},
        {"a vertex format out of range enables no attribute",
         [] {
             // The repeat is skipped, and value 9 clears the descriptors without adding any, which
             // is why the list ends in a lone GXClearVtxDesc.
             P::SetVertexFormat(P::VERTEX_FORMAT_DYNAMIC);
             P::SetVertexFormat(P::VERTEX_FORMAT_DYNAMIC);
             P::SetVertexFormat(static_cast<P::eVertexFormat>(9));
         },
         {{"GXClearVtxDesc", {}},
          {"GXSetVtxDesc", {GX_VA_POS, GX_DIRECT}},
          {"GXSetVtxDesc", {GX_VA_CLR0, GX_DIRECT}},
          {"GXSetVtxDesc", {GX_VA_TEX0, GX_DIRECT}},
          {"GXClearVtxDesc", {}}}},
        {"no textures right after a reset does nothing",
         [] { P::SetTextures(nullptr, nullptr, nullptr, nullptr); },
         {}},
    };
    for (SetterCase const& c : cases) {
        // Without a new SetUp a case would inherit the shadow values of the one before it, and the
        // calls already recorded would spoil the count.
        SetUp();
        c.run();
        ExpectCalls(c.expected, c.pWhat);
    }
    // The table checks the calls for format 9. Here the outcome is checked: the shadow holds the
    // bad value as given, and every attribute is off in the kit.
    SetUp();
    P::SetVertexFormat(static_cast<P::eVertexFormat>(9));
    EXPECT_EQ(P::s_rstate.vertexFormat, 9) << "the value is recorded";
    for (uint32_t desc : GXHostGetState().vtxDesc)
        EXPECT_EQ(desc, uint32_t(GX_NONE));
}

// SetPointLight and SetAmbientColorVC both write light 0 and share one remembered colour. The
// ambient setter compares with that colour alone, so it makes no call when a point light of the
// same colour is loaded.
TEST_F(StateCacheTest, AmbientVertexColourComparesWithLightZero)
{
    P::SetPointLight(mVec3(0, 0, 0), 10.0f, eColor(0xFF336699));
    GXHostClearRecord();
    P::SetAmbientColorVC(eColor(0xFF336699));
    EXPECT_TRUE(GXHostGetCalls().empty()) << "the point light stays in light 0";
    P::SetAmbientColorVC(eColor(0xFF000000));
    ASSERT_EQ(GXHostGetCalls().size(), 1u);
    GXLightObj const& light = GXHostGetState().lights[0];
    EXPECT_EQ(light.color.a, 0xFF);
    EXPECT_EQ(light.color.r, 0);
    EXPECT_EQ(light.pos[0], 0.0f);
    EXPECT_EQ(light.k[0], 0.0f);
    // A loaded point light has 1 here, as LightsAreLoadedInViewSpace checks. The zero therefore
    // shows that the whole light was replaced and not merely recoloured.
    EXPECT_EQ(light.a[0], 0.0f);
}

TEST_F(StateCacheTest, LightsAreLoadedInViewSpace)
{
    // A view that moves the world by (1, 2, 3) and swaps x and y.
    mMatrix4& view = P::s_rstate.viewMatrix;
    // The engine's matrices multiply row vectors and keep the translation in row 3. The swap of x
    // and y makes a transposed or skipped rotation visible in the results.
    std::memset(&view, 0, sizeof view);
    view.m[0][1] = 1.0f;
    view.m[1][0] = 1.0f;
    view.m[2][2] = 1.0f;
    view.m[3][0] = 1.0f;
    view.m[3][1] = 2.0f;
    view.m[3][2] = 3.0f;
    view.m[3][3] = 1.0f;

    // Traced through the view, x is 20 + 1 = 21, y is 10 + 2 = 12 and z is 30 + 3 = 33.
    P::SetPointLight(mVec3(10, 20, 30), 4.0f, eColor(0xFF102030));
    GXLightObj light = GXHostGetState().lights[0];
    EXPECT_EQ(light.pos[0], 21.0f);
    EXPECT_EQ(light.pos[1], 12.0f);
    EXPECT_EQ(light.pos[2], 33.0f);
    EXPECT_EQ(light.k[0], 0.0f);
    EXPECT_EQ(light.k[1], 1.0f);
    EXPECT_EQ(light.k[2], 1.25f);
    EXPECT_EQ(light.a[0], 1.0f);
    EXPECT_EQ(light.dir[2], 1.0f);
    EXPECT_EQ(light.color.r, 0x10);
    EXPECT_EQ(P::s_rstate.light0Color.GetValue(), 0xFF102030u);

    // The view turns direction (1, 0, 0) into (0, 1, 0). The light is then placed 100000 units
    // against that direction, at y = -100000, so its rays are nearly parallel across the scene.
    P::SetDirectionalLight(mVec3(1, 0, 0), eColor(0xFFFFFFFF));
    light = GXHostGetState().lights[0];
    EXPECT_EQ(light.pos[0], 0.0f) << "rotation only, no translation";
    EXPECT_EQ(light.pos[1], -100000.0f);
    EXPECT_EQ(light.pos[2], 0.0f);
    EXPECT_EQ(light.dir[0], 0.0f);
    EXPECT_EQ(light.k[1], 0.0f);
}

TEST_F(StateCacheTest, LocalToWorldLoadsScaledPositionAndUnscaledNormalMatrices)
{
    // With an identity view the loaded matrices show the object's frame and scale alone.
    mMatrix4& view = P::s_rstate.viewMatrix;
    std::memset(&view, 0, sizeof view);
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 1.0f;
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(5, 6, 7);
    // The scale applies to the axes but not to the translation, so x stays 5 and does not become
    // 10. The normal matrix leaves the scale out, which keeps its diagonal at 1.
    P::SetLocalToWorld(frame, mVec3(2, 3, 4));
    GXHostState const& s = GXHostGetState();
    EXPECT_EQ(s.posMtx[0][0][0], 2.0f);
    EXPECT_EQ(s.posMtx[0][1][1], 3.0f);
    EXPECT_EQ(s.posMtx[0][2][2], 4.0f);
    EXPECT_EQ(s.posMtx[0][0][3], 5.0f) << "translation in the kit's fourth column";
    EXPECT_EQ(s.posMtx[0][2][3], 7.0f);
    EXPECT_EQ(s.nrmMtx[0][0][0], 1.0f);
    EXPECT_EQ(s.nrmMtx[0][2][2], 1.0f);
}

// A texture that adds its stages as a texture's Apply does.
class StageTexture : public eTexture {
public:
    // PAIR adds two stages, one for colour and one for alpha. The two single forms add one stage
    // and differ in whether the alpha comes from the texture.
    enum Form { SINGLE, SINGLE_ALPHA, PAIR };
    StageTexture(Form form) : eTexture(nullptr), m_form(form)
    {
        // The image pointers may be null because this test looks only at the stage setup and draws
        // nothing.
        GXInitTexObj(&m_color, nullptr, 4, 4, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObj(&m_alpha, nullptr, 4, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    }
    void Apply(int nSlot, eCamera const*, eWorld const*) const override
    {
        // The type of the third argument picks the overload: a texture object gives the pair form,
        // a bool the single form.
        if (m_form == PAIR)
            eVideoPlatform::SetTevStages(nSlot, &m_color, &m_alpha);
        else
            eVideoPlatform::SetTevStages(nSlot, &m_color, m_form == SINGLE_ALPHA);
    }
    void AssignCopy(cBase const*) override {}

private:
    Form m_form;
    GXTexObj m_color, m_alpha;
};

// Inputs stand in the kit's order a, b, c, d. A stage computes d plus or minus ((1 - c) x a + c x
// b), with the sign given by the op. So {zero, texture, rasterised, zero} with GX_TEV_ADD is the
// texture times the rasterised colour.
struct StageExpect {
    uint32_t colorIn[4];
    uint32_t alphaIn[4];
    uint32_t colorOp;
};

// Of the op values this checks the operation, the clamp flag and the output register, and only for
// colour. Every stage has to write GX_TEVPREV, since the next one reads its input from there.
void ExpectStage(int nStage, StageExpect const& e, std::string const& what)
{
    GXHostTevStage const& s = GXHostGetState().tev[nStage];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.colorIn[i], e.colorIn[i]) << what << " stage " << nStage << " colour input " << i;
        EXPECT_EQ(s.alphaIn[i], e.alphaIn[i]) << what << " stage " << nStage << " alpha input " << i;
    }
    EXPECT_EQ(s.colorOp[0], e.colorOp) << what << " stage " << nStage;
    EXPECT_EQ(s.colorOp[3], 1u) << what << " clamped";
    EXPECT_EQ(s.colorOp[4], uint32_t(GX_TEVPREV)) << what;
}

// Covers slot 0 and slot 1 with each texture form. Stages are handed out in slot order, so the
// stage number for slot 1 depends on how many stages slot 0 took.
TEST_F(StateCacheTest, TextureStagesFollowTheTable)
{
    constexpr uint32_t Z = GX_CC_ZERO, ZA = GX_CA_ZERO;
    StageTexture const pair(StageTexture::PAIR), single(StageTexture::SINGLE), singleAlpha(StageTexture::SINGLE_ALPHA);

    // Slot 0 of the pair: previous (rasterised) x texture colour; the alpha
    // texture multiplies the alpha, read through swap table 1.
    P::SetTextures(&pair, nullptr, nullptr, nullptr);
    ExpectStage(0, {{Z, GX_CC_TEXC, GX_CC_RASC, Z}, {ZA, ZA, ZA, GX_CA_RASA}, GX_TEV_ADD}, "pair slot 0");
    ExpectStage(1, {{Z, Z, Z, GX_CC_CPREV}, {ZA, GX_CA_TEXA, GX_CA_APREV, ZA}, GX_TEV_ADD}, "pair slot 0");
    EXPECT_EQ(GXHostGetState().tev[0].texSwap, uint32_t(GX_TEV_SWAP0));
    EXPECT_EQ(GXHostGetState().tev[1].texSwap, uint32_t(GX_TEV_SWAP1));
    EXPECT_EQ(GXHostGetState().tev[0].chan, uint32_t(GX_COLOR0A0));
    EXPECT_EQ(GXHostGetState().tev[1].chan, uint32_t(GX_COLOR_NULL));
    EXPECT_EQ(GXHostGetState().tev[1].map, 1u);
    EXPECT_EQ(GXHostGetState().tev[1].coord, 0u) << "both stages read the slot's coordinate";
    EXPECT_EQ(GXHostGetState().numTevStages, 2u);
    EXPECT_EQ(GXHostGetState().numTexGens, 1u);
    // Table 1 routes green into alpha, so the alpha stage takes its alpha from the texture's green
    // channel.
    EXPECT_EQ(GXHostGetState().swapTable[1][3], uint32_t(GX_CH_GREEN));

    // Slot 1 in each second-pass mode, both forms.
    struct ModeCase {
        // With a previous colour of 0.5, a texel of 0.4 and register C2 at 0.5, mode 0 gives 0.5 +
        // 0.4 x 0.5 = 0.7 and mode 2 gives 0.3. Mode 1 blends by texture alpha: at 0.25 it gives
        // 0.75 x 0.5 + 0.25 x 0.4 = 0.475. Mode 3 multiplies for a pair, giving 0.2, and also
        // multiplies the alpha, but for a single texture it subtracts exactly as mode 2 does.
        int nMode;
        StageExpect pairColor;
        StageExpect pairAlpha;
        StageExpect single;
    } const modes[] = {
        {0,
         {{Z, GX_CC_TEXC, GX_CC_C2, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD},
         {{Z, Z, Z, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD},
         {{Z, GX_CC_TEXC, GX_CC_C2, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD}},
        {1,
         {{GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, Z}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD},
         {{Z, Z, Z, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD},
         {{GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, Z}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD}},
        {2,
         {{Z, GX_CC_TEXC, GX_CC_C2, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_SUB},
         {{Z, Z, Z, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD},
         {{Z, GX_CC_TEXC, GX_CC_C2, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_SUB}},
        {3,
         {{Z, GX_CC_TEXC, GX_CC_CPREV, Z}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_ADD},
         {{Z, Z, Z, GX_CC_CPREV}, {ZA, GX_CA_TEXA, GX_CA_APREV, ZA}, GX_TEV_ADD},
         {{Z, GX_CC_TEXC, GX_CC_C2, GX_CC_CPREV}, {ZA, ZA, ZA, GX_CA_APREV}, GX_TEV_SUB}},
    };
    for (ModeCase const& m : modes) {
        std::string const what = "mode " + std::to_string(m.nMode);
        SetUp();
        // Set before the textures, because SetTextures is what builds the stages that depend on
        // the mode.
        P::SetSecondPassBlendMode(static_cast<P::eSecondPassBlendMode>(m.nMode));
        // The single texture in slot 0 takes stage 0, so the pair in slot 1 lands on stages 1 and
        // 2. Three stages still need just two generated coordinates, one for each slot.
        P::SetTextures(&single, &pair, nullptr, nullptr);
        ExpectStage(1, m.pairColor, what + " pair colour");
        ExpectStage(2, m.pairAlpha, what + " pair alpha");
        EXPECT_EQ(GXHostGetState().numTexGens, 2u);
        SetUp();
        P::SetSecondPassBlendMode(static_cast<P::eSecondPassBlendMode>(m.nMode));
        P::SetTextures(&single, &single, nullptr, nullptr);
        ExpectStage(1, m.single, what + " single");
        EXPECT_EQ(GXHostGetState().tev[1].chan, uint32_t(GX_COLOR0A0)) << "the single form always takes channel 0";
    }

    // The single form in slot 0, with and without alpha.
    SetUp();
    // With alpha, the texture's alpha multiplies the rasterised alpha. The plain form below uses
    // the constant alpha in its place, so the texture's own alpha has no effect.
    P::SetTextures(&singleAlpha, nullptr, nullptr, nullptr);
    ExpectStage(0, {{Z, GX_CC_TEXC, GX_CC_RASC, Z}, {ZA, GX_CA_TEXA, GX_CA_RASA, ZA}, GX_TEV_ADD}, "single alpha");
    SetUp();
    P::SetTextures(&single, nullptr, nullptr, nullptr);
    ExpectStage(0, {{Z, GX_CC_TEXC, GX_CC_RASC, Z}, {ZA, GX_CA_KONST, GX_CA_RASA, ZA}, GX_TEV_ADD}, "single");
    GXHostClearRecord();
    P::SetTextures(&single, nullptr, nullptr, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty()) << "the same textures again";
    // Back at 0 once SetTextures has returned, including after a call that was skipped.
    EXPECT_EQ(P::s_nInsideApplyTex, 0);

    // No texture: the rasterised colour passes through one stage.
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    ExpectStage(0, {{Z, Z, Z, GX_CC_RASC}, {ZA, ZA, ZA, GX_CA_RASA}, GX_TEV_ADD}, "no texture");
    EXPECT_EQ(GXHostGetState().numTevStages, 1u);
    EXPECT_EQ(GXHostGetState().numTexGens, 0u);
}

TEST_F(StateCacheTest, ResetStatePutsThePipelineIntoItsKnownState)
{
    // Moves several states away from their reset values first, so that the checks below cannot
    // pass on what SetUp left behind.
    P::SetAlphaBlendEnable(true);
    P::SetZMode(true, true, GX_LESS);
    P::SetCullMode(GX_CULL_BACK, false);
    P::EnableLighting(true);
    P::ResetState();
    GXHostState const& s = GXHostGetState();
    EXPECT_EQ(s.blend[0], uint32_t(GX_BM_NONE));
    EXPECT_EQ(s.zMode[0], 0u);
    EXPECT_EQ(s.zMode[1], uint32_t(GX_NEVER));
    EXPECT_EQ(s.zMode[2], 0u);
    EXPECT_EQ(s.zCompBeforeTex, 1u);
    EXPECT_EQ(s.cullMode, uint32_t(GX_CULL_NONE));
    EXPECT_EQ(s.alphaCompare[0], uint32_t(GX_ALWAYS));
    EXPECT_EQ(s.colorUpdate, 1u);
    EXPECT_EQ(s.alphaUpdate, 1u);
    EXPECT_EQ(s.numChans, 1u);
    EXPECT_EQ(s.numTexGens, 0u);
    EXPECT_EQ(s.numTevStages, 1u);
    EXPECT_EQ(s.chanCtrl[GX_COLOR0][1], uint32_t(GX_SRC_VTX));
    EXPECT_EQ(s.vtxDesc[GX_VA_POS], uint32_t(GX_INDEX16));
    EXPECT_EQ(s.vtxDesc[GX_VA_NRM], uint32_t(GX_INDEX16));
    EXPECT_EQ(s.vtxDesc[GX_VA_CLR0], uint32_t(GX_NONE));
    // Stage 0 is first set to register 0 times the rasterised colour, alpha
    // register 0 times the constant alpha, then left as no textures leave it
    // (see ResetStateLeavesTheStagesItsShadowRecords).
    auto const recorded = [](char const* pName, std::vector<double> const& args) {
        // The host state holds just the last value of each setting, so the first setup of stage 0,
        // which is overwritten within the reset, can be found only in the call record. The
        // argument count is compared first so that std::equal stays within the recorded arguments.
        for (GXHostCall const& call : GXHostGetCalls())
            if (std::string(call.pName) == pName && call.nArgs == args.size() &&
                std::equal(args.begin(), args.end(), call.args))
                return true;
        return false;
    };
    EXPECT_TRUE(recorded("GXSetTevColorIn", {GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C0, GX_CC_RASC, GX_CC_ZERO}));
    EXPECT_TRUE(recorded("GXSetTevAlphaIn", {GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_A0, GX_CA_KONST, GX_CA_ZERO}));
    EXPECT_EQ(s.tev[0].colorIn[3], uint32_t(GX_CC_RASC));
    EXPECT_EQ(s.tev[0].alphaIn[3], uint32_t(GX_CA_RASA));
    EXPECT_EQ(s.tev[0].chan, uint32_t(GX_COLOR0A0));
    EXPECT_EQ(s.tev[3].map, uint32_t(GX_TEXMAP0 | GX_TEX_DISABLE));
    EXPECT_EQ(s.tev[3].colorOp[3], 0u) << "stages 0 to 3 are first set unclamped";
    EXPECT_EQ(s.swapTable[0][3], uint32_t(GX_CH_ALPHA));
    EXPECT_EQ(s.swapTable[1][3], uint32_t(GX_CH_GREEN));
    EXPECT_EQ(s.lights[0].color.a, 0);
    // The shadow agrees: the same values make no call.
    GXHostClearRecord();
    // These are the values the reset is expected to have recorded. If the shadow differed from the
    // kit, a later setter could be skipped while the kit still held something else. The last two
    // also show that the reset's vertex format is the skinned one and its light 0 colour is 0.
    P::SetAlphaBlendEnable(false);
    P::SetZMode(false, false, GX_NEVER);
    P::SetCullMode(GX_CULL_NONE, false);
    P::EnableLighting(false);
    P::EnableColorWrite(true);
    P::EnableAlphaWrite(true);
    P::SetVertexFormat(P::VERTEX_FORMAT_SKINNED);
    P::SetAmbientColorVC(eColor(0));
    EXPECT_TRUE(GXHostGetCalls().empty());
}

// The reset records no textures, so an untextured material applied first
// after it (a shadow volume, a shadow fill) makes no stage calls of its own:
// the stages the reset leaves must be the ones that an untextured
// SetTextures sets up, not a black register times the vertex colour.
TEST_F(StateCacheTest, ResetStateLeavesTheStagesItsShadowRecords)
{
    StageTexture const pair(StageTexture::PAIR);
    // What "no textures" sets up, reached from textured stages.
    P::SetTextures(&pair, &pair, nullptr, nullptr);
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    // A copy, because the state behind the returned reference changes with the calls that follow.
    GXHostState const untextured = GXHostGetState();

    // Makes the stages textured again, so that a match further down must come from ResetState and
    // not from the untextured setup above.
    P::SetTextures(&pair, &pair, nullptr, nullptr);
    P::ResetState();
    GXHostClearRecord();
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty()) << "the shadow already holds no textures";

    GXHostState const& s = GXHostGetState();
    GXHostTevStage const& got = s.tev[0];
    GXHostTevStage const& want = untextured.tev[0];
    EXPECT_EQ(got.coord, want.coord);
    EXPECT_EQ(got.map, want.map);
    EXPECT_EQ(got.chan, want.chan);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got.colorIn[i], want.colorIn[i]) << "colour input " << i;
        EXPECT_EQ(got.alphaIn[i], want.alphaIn[i]) << "alpha input " << i;
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got.colorOp[i], want.colorOp[i]) << "colour op " << i;
        EXPECT_EQ(got.alphaOp[i], want.alphaOp[i]) << "alpha op " << i;
    }
    EXPECT_EQ(s.numTevStages, untextured.numTevStages);
    EXPECT_EQ(s.numTexGens, untextured.numTexGens);
    // The vertex colour reaches the pixel unchanged by any register.
    EXPECT_EQ(got.colorIn[3], uint32_t(GX_CC_RASC));
    EXPECT_EQ(got.alphaIn[3], uint32_t(GX_CA_RASA));
}

TEST_F(StateCacheTest, SaveAndRestoreBringBackTheInterruptedState)
{
    P::SetAlphaBlendEnable(true);
    P::SetBlendMode(2);
    P::SetZMode(true, true, GX_LEQUAL);
    P::SetMaterialColor(eColor(0x11223344));
    P::SetAlphaRef(true, 40);
    P::SetCullMode(GX_CULL_FRONT, false);
    P::SetVertexFormat(P::VERTEX_FORMAT_STATIC);
    float const projection[7] = {0, 1, 2, 3, 4, 5, 6};
    // Written to the shadow only, so the kit's projection is not loaded by this line. Finding 6 in
    // the kit after the restore shows that RestoreState sends the saved projection on.
    std::memcpy(P::s_rstate.projection, projection, sizeof projection);
    P::s_rstate.viewMatrix.m[3][1] = 9.0f;
    P::SaveState();
    // Copied for comparison, since the live state is about to be changed.
    GXHostState const before = GXHostGetState();

    // Each of these differs from the saved value, so a setting that the restore misses shows up as
    // a mismatch.
    P::SetAlphaBlendEnable(false);
    P::SetZMode(false, false, GX_ALWAYS);
    P::SetMaterialColor(eColor(0xFFFFFFFF));
    P::SetAlphaRef(false, 0);
    P::SetCullMode(GX_CULL_NONE, false);
    P::SetVertexFormat(P::VERTEX_FORMAT_DYNAMIC);
    P::s_rstate.viewMatrix.m[3][1] = 0.0f;
    P::RestoreState();

    GXHostState const& after = GXHostGetState();
    EXPECT_EQ(std::memcmp(after.blend, before.blend, sizeof before.blend), 0);
    EXPECT_EQ(std::memcmp(after.zMode, before.zMode, sizeof before.zMode), 0);
    EXPECT_EQ(std::memcmp(after.alphaCompare, before.alphaCompare, sizeof before.alphaCompare), 0);
    EXPECT_EQ(after.cullMode, before.cullMode);
    EXPECT_EQ(std::memcmp(after.vtxDesc, before.vtxDesc, sizeof before.vtxDesc), 0);
    // Red is the second byte of the ARGB value 0x11223344, hence 0x22.
    EXPECT_EQ(after.chanMat[0].r, 0x22);
    EXPECT_EQ(after.projection[6], 6.0f);
    // The shadow has to come back together with the kit. Otherwise the setters would compare new
    // values with those of the interrupting code and skip calls that are needed.
    EXPECT_EQ(P::s_rstate.viewMatrix.m[3][1], 9.0f);
    EXPECT_EQ(P::s_rstate.nBlendMode, 2);
    EXPECT_EQ(P::s_rstate.cullMode, GX_CULL_FRONT);
}

// Textures forgotten before a save stay forgotten through the restore: the
// restore applies nothing for them, and the next SetTextures applies.
TEST_F(StateCacheTest, ForgottenTexturesStayUnknownThroughSaveAndRestore)
{
    P::ForgetTextures();
    P::SaveState();
    // Makes the textures known again between save and restore. If RestoreState left that knowledge
    // in place, the next call with no textures would be skipped.
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    P::RestoreState();
    GXHostClearRecord();
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(GXHostGetCalls().empty());
    GXHostClearRecord();
    // The call above has recorded the textures, so the usual skipping works again.
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty());
}

// The test sets nothing itself: the formats come from the fixture's reset. Fraction bits divide
// the stored integer by a power of two, so 1.0 is stored as 64 with 6 bits, 1024 with 10 bits and
// 16 with 4 bits.
TEST_F(StateCacheTest, VertexFormatsCarryTheirFractionBits)
{
    GXHostState const& s = GXHostGetState();
    EXPECT_EQ(s.vtxFmt[0][GX_VA_NRM].frac, 6);
    EXPECT_EQ(s.vtxFmt[0][GX_VA_TEX0].frac, 10);
    EXPECT_EQ(s.vtxFmt[1][GX_VA_CLR0].type, uint32_t(GX_RGB565));
    EXPECT_EQ(s.vtxFmt[2][GX_VA_CLR0].type, uint32_t(GX_RGBA8));
    EXPECT_EQ(s.vtxFmt[2][GX_VA_POS].type, uint32_t(GX_F32));
    EXPECT_EQ(s.vtxFmt[4][GX_VA_POS].frac, 4);
    EXPECT_EQ(s.vtxFmt[5][GX_VA_TEX0].type, uint32_t(GX_F32));
}

} // namespace

namespace {

// A three-way light as the map loader records it.
class TestThreeWayLight : public e3WayLight {
public:
    TestThreeWayLight() : e3WayLight(nullptr) {}
    // Reports the type of e3WayLight itself, so the test class needs no entry of its own in the
    // type table.
    cType const* GetType() const override { return &cType::s_types[e3WayLight::s_nTypeId]; }
    void AssignCopy(cBase const*) override {}
};

// The three vectors go to the kit as light positions without being transformed, unlike those of
// SetPointLight. The view's translation of 1000 would otherwise turn the x of light 1 from 1 into
// 1001.
TEST_F(StateCacheTest, SetupLightsLoadsTheThreeWayLightAsStored)
{
    P::SetupLights();
    EXPECT_TRUE(GXHostGetCalls().empty()) << "no light recorded: nothing";
    TestThreeWayLight light;
    light.m_nColors[0] = 0xFF112233;
    light.m_nColors[2] = 0x80FFFFFF;
    for (int i = 0; i < 3; ++i)
        light.m_vectors[i] = mVec3(float(i), 10.0f * float(i), -1.0f);
    P::s_rstate.viewMatrix.m[3][0] = 1000.0f; // not applied
    cManager::Set3WayLight(&light);
    P::SetupLights();
    // Cleared before the ASSERT below, which leaves the test at once on failure. The light is a
    // local object, and the manager must not keep a pointer to it after it is destroyed.
    cManager::Set3WayLight(nullptr);
    ASSERT_EQ(Names(), (std::vector<std::string>{"GXLoadLightObjImm", "GXLoadLightObjImm", "GXLoadLightObjImm"}));
    GXHostState const& s = GXHostGetState();
    EXPECT_EQ(s.lights[0].color.r, 0x11);
    EXPECT_EQ(s.lights[0].color.b, 0x33);
    EXPECT_EQ(s.lights[2].color.a, 0x80);
    EXPECT_EQ(s.lights[1].pos[0], 1.0f);
    EXPECT_EQ(s.lights[2].pos[1], 20.0f);
    EXPECT_EQ(s.lights[2].pos[2], -1.0f);
}

} // namespace
