// UI geometry in the world: the panel's size and radius, its culling with
// the distance fade, the added event opening dialogs on its own layer, the
// panel's draw, and the template's block against spelled-out bytes.
#include "ui/gcUIGeom.h"

#include "ui/gcUIControl.h"
#include "ui/gcUIWidgetGroup.h"

#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/ui/DialogFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Exercises a UI panel that stands in the world, from its template through culling and drawing to
// its file form. The fixture lists the templates and instances it makes and deletes them when a
// test ends, so a test that deletes one itself must first take it off the list. Visibility tests
// go through Cull, which fills a fresh queue and returns copies of its records. A cull id stands
// for one frame, so a panel culled again needs a new id. The draw test culls by hand instead,
// because it passes a queued record on to Draw.
class gcUIGeomTest : public DialogTest {
protected:
    ~gcUIGeomTest() override
    {
        // Instances go before the templates they were made from. This body runs before the base
        // fixture is torn down, so the inherited pool is still there for both loops.
        for (gcUIGeom* p : m_geoms)
            delete p;
        for (gcUIGeomTemplate* p : m_templates)
            delete p;
    }
    // The defaults lay 640 x 480 UI units over a panel one world unit wide. Sizes are set here
    // before an instance is made, since the instance's radius depends on them.
    gcUIGeomTemplate* Template(int nWidth = 640, int nHeight = 480, float fPanel = 1.0f)
    {
        auto* p = static_cast<gcUIGeomTemplate*>(gcUIGeomTemplate::New(&m_pool, nullptr));
        p->m_nUIWidth = nWidth;
        p->m_nUIHeight = nHeight;
        p->m_fPanelSize = fPanel;
        m_templates.push_back(p);
        return p;
    }
    // An instance of the template made the way owners make theirs, owned
    // by pOwner, at the position.
    gcUIGeom* Geom(gcUIGeomTemplate const* pTemplate, mVec3 const& position = {0, 0, 0}, cBase* pOwner = nullptr)
    {
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&m_pool, pOwner, pTemplate, &pGeom);
        // The factory hands back the base type, so the cast also checks that the template made a
        // panel. On failure the caller gets null and nothing is listed for deletion.
        auto* p = dcast<gcUIGeom*>(pGeom);
        EXPECT_NE(p, nullptr);
        if (p) {
            mOCS frame = mOCS::Identity();
            frame.position = position;
            p->ApplyLocalToWorld(frame);
            m_geoms.push_back(p);
        }
        return p;
    }
    // The records one cull queues, for a queue of pass bits nPasses.
    std::vector<eDrawInfo> Cull(gcUIGeom const& geom, eCamera const& camera, unsigned int nCullId,
                                unsigned short nPasses = 0x01, int nOverrides = 0,
                                cHandleT<eMaterial> const* pOverrides = nullptr)
    {
        // The queue lives only for this call, so the records are copied out before it goes. A test
        // that wants to draw from the queue must keep one of its own.
        eCameraBins bins(nPasses, nullptr);
        geom.Cull(nCullId, camera, camera.m_worldFrustum, &bins, 0, nOverrides, pOverrides, 1.0f);
        std::vector<eDrawInfo> infos;
        for (int i = 0; i < bins.GetNumDrawInfos(); ++i)
            infos.push_back(bins.GetDrawInfo(i));
        return infos;
    }

    std::vector<gcUIGeom*> m_geoms;
    std::vector<gcUIGeomTemplate*> m_templates;
    eCamera m_camera;
    TestDisc m_disc;
};

} // namespace

TEST_F(gcUIGeomTest, ThePanelsRadiusCoversItsCorners)
{
    gcUIGeomTemplate const* pDefault = Template();
    EXPECT_EQ(pDefault->m_fFadeDistance, 1000.0f);
    // The height follows the UI's shape: 1.0 * 480 / 640 = 0.75.
    EXPECT_FLOAT_EQ(pDefault->GetPanelHeight(), 0.75f);
    gcUIGeom* p = Geom(pDefault);
    // This is wider than the corners need: they lie sqrt(0.5 * 0.5 + 0.375 * 0.375) = 0.625 from
    // the centre, while 0.7071 is half the diagonal of a 1 x 1 square.
    EXPECT_NEAR(p->GetRadius(), 0.7071f, 1e-4f);
    EXPECT_EQ(p->m_nCullMask, 1);
    struct Case {
        int nWidth, nHeight;
        float fPanel;
    } const cases[] = {{640, 480, 1.0f}, {480, 640, 1.0f}, {100, 800, 2.0f}, {800, 100, 3.0f}};
    for (Case const& c : cases) {
        gcUIGeomTemplate const* pTemplate = Template(c.nWidth, c.nHeight, c.fPanel);
        float const fHalfW = c.fPanel / 2.0f, fHalfH = pTemplate->GetPanelHeight() / 2.0f;
        // Only a lower bound is asked for, as a radius that is too small would cull a panel with a
        // corner still in view. For 100 x 800 at width 2 the height is 16, so the radius must
        // reach sqrt(1 + 64), about 8.06.
        EXPECT_GE(Geom(pTemplate)->GetRadius(), std::sqrt(fHalfW * fHalfW + fHalfH * fHalfH) - 1e-6f)
            << c.nWidth << " x " << c.nHeight;
    }
}

TEST_F(gcUIGeomTest, APanelFadesOutJustBeyondItsFadeDistanceButNotThroughAnOrthographicCamera)
{
    gcUIGeomTemplate const* pTemplate = Template();
    struct Case {
        // With a fade distance of 1000 the panel is still opaque at 1001, half faded at 1002 and
        // gone at 1003.
        float fDistance;
        float fOpacity; // 0: nothing queued
    } const cases[] = {{100.0f, 1.0f}, {1001.0f, 1.0f}, {1002.0f, 0.5f}, {1003.0f, 0.0f}, {5000.0f, 0.0f}};
    unsigned int nCullId = 1;
    for (Case const& c : cases) {
        gcUIGeom* p = Geom(pTemplate, mVec3(0, c.fDistance, 0));
        std::vector<eDrawInfo> const infos = Cull(*p, m_camera, nCullId++);
        if (c.fOpacity == 0.0f) {
            EXPECT_TRUE(infos.empty()) << c.fDistance;
            continue;
        }
        ASSERT_EQ(infos.size(), 1u) << c.fDistance;
        EXPECT_NEAR(infos[0].m_fOpacity, c.fOpacity, 1e-3f) << c.fDistance;
        // The key counts fifths of a world unit: 1002 away gives 5010. The cast to 16 bits holds
        // up to a distance of about 6553.
        EXPECT_EQ(infos[0].m_nDistanceKey, static_cast<int16_t>(5.0f * c.fDistance)) << c.fDistance;
        EXPECT_EQ(infos[0].m_pMaterial, nullptr);
        EXPECT_EQ(infos[0].m_pGeom, p);
    }
    eCamera ortho;
    ortho.MakeOrtho(nullptr, false);
    // At 5000 the perspective camera above queued nothing. The orthographic one applies no
    // distance, so the opacity stays 1 and the key is 0.
    gcUIGeom* pFar = Geom(pTemplate, mVec3(0, 5000, 0));
    std::vector<eDrawInfo> const infos = Cull(*pFar, ortho, nCullId++);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].m_fOpacity, 1.0f);
    EXPECT_EQ(infos[0].m_nDistanceKey, 0);
}

TEST_F(gcUIGeomTest, APanelIsCulledOnceAFrameAndNeverByShadowPasses)
{
    gcUIGeom* p = Geom(Template(), mVec3(0, 10, 0));
    EXPECT_EQ(Cull(*p, m_camera, 7).size(), 1u);
    EXPECT_TRUE(Cull(*p, m_camera, 7).empty()) << "the same frame";
    // A new id makes the panel eligible again. It is queued for bit 0x40 as well as for the
    // default 0x01, but not for 0x80 below.
    EXPECT_EQ(Cull(*p, m_camera, 8, 0x40).size(), 1u);
    EXPECT_TRUE(Cull(*p, m_camera, 9, 0x80).empty()) << "a queue sharing no pass bit";
    cHandleT<eMaterial> const override;
    EXPECT_TRUE(Cull(*p, m_camera, 10, 0x01, 1, &override).empty()) << "a shadow or projector pass";
    // The override count alone turns the panel away, even with no override list behind it.
    EXPECT_TRUE(Cull(*p, m_camera, 11, 0x01, 1, nullptr).empty()) << "a cull argument";
    p->m_fOpacityScale = 0.0f;
    // The id is new, so the empty result comes from the zero opacity scale and not from a repeated
    // frame.
    EXPECT_TRUE(Cull(*p, m_camera, 12).empty());
    // Without a template: nothing queued, the radius kept.
    gcUIGeom* pBare = static_cast<gcUIGeom*>(gcUIGeom::New(&m_pool, nullptr));
    m_geoms.push_back(pBare);
    // Reset has no template to take a size from, so the radius stays at -1.
    pBare->Reset(&m_pool, true);
    EXPECT_EQ(pBare->m_fRadius, -1.0f);
    EXPECT_TRUE(Cull(*pBare, m_camera, 13).empty());
}

TEST_F(gcUIGeomTest, TheAddedEventOpensADialogOnThePanelsOwnLayer)
{
    gcUIGeomTemplate* pTemplate = Template();
    gcUIDialog* pDialog = Dialog();
    React(pTemplate->m_addedEvent, "added");
    struct Hook {
        gcUIDialog* pDialog;
        gcUI* pSeen;
    } hook{pDialog, nullptr};
    auto* pAction = static_cast<TestUIAction*>(pTemplate->m_addedEvent.GetActions().GetFirst());
    // The lambda captures nothing and gets the hook through m_pRunData. It opens the dialog on
    // whichever layer is current when the event runs, which is what the test is after.
    pAction->m_pRun = [](void* pData) {
        auto* pHook = static_cast<Hook*>(pData);
        pHook->pSeen = gcUI::s_pCurUI;
        Open(*gcUI::s_pCurUI, pHook->pDialog);
    };
    pAction->m_pRunData = &hook;
    gcUIGeom* p = Geom(pTemplate, mVec3(0, 0, 0), pDialog);
    // A second layer is made current first, to show that the panel puts its own in place while the
    // event runs and afterwards restores the one it found.
    gcUI outer(nullptr, 0);
    gcUI::s_pCurUI = &outer;
    p->OnAddedToWorld();
    ASSERT_EQ(TestUIAction::s_params.size(), 1u);
    EXPECT_EQ(TestUIAction::s_params[0].m_pInitiator, pDialog) << "the geometry's owner";
    EXPECT_EQ(Ran(), std::vector<std::string>{"added"});
    EXPECT_EQ(hook.pSeen, &p->GetUI());
    EXPECT_EQ(gcUI::s_pCurUI, &outer);
    // The outer layer is a local, so the static pointer must not outlive it.
    gcUI::s_pCurUI = nullptr;
    EXPECT_EQ(p->GetUI().FindDialog(pDialog), 0);
    // Destroying the panel closes its dialogs.
    m_geoms.clear();
    // The list was emptied first, otherwise the fixture would delete the panel a second time.
    delete p;
    EXPECT_EQ(pDialog->GetUI(), nullptr);
}

namespace {

// A control that keeps the frame its layer hands its content; held in
// place, as test widgets go with their pool.
class FrameProbe : public gcUIControl {
public:
    C_TYPE(FrameProbe)
    explicit FrameProbe(cBase* pOwner) : gcUIControl(pOwner) {}
    void OnDraw(eCamera const&, mOCS const& frame, mVec2 const&, mVec2 const&, float, float, float,
                unsigned int) override
    {
        // Frames past the fourth are counted but not stored, so a test can still see that there
        // were too many draws.
        if (m_nFrames < 4)
            m_frames[m_nFrames] = frame;
        ++m_nFrames;
    }
    mOCS m_frames[4];
    int m_nFrames = 0;
};

} // namespace

C_TYPE_DEFINE(FrameProbe, gcUIControl, .m_nTypeId = 965);

TEST_F(gcUIGeomTest, ThePanelDrawsItsLayerInItsFrameScaledToWorldUnits)
{
    gcUIDialog* pDialog = Dialog();
    gcUIWidgetGroup& root = pDialog->GetRootGroup();
    root.SetDimensions(1, 1);
    auto* pProbe = static_cast<FrameProbe*>(FrameProbe::New(&m_pool, &root));
    pProbe->InsertIntoDialog(pDialog);
    root.InsertInDrawOrder(0, pProbe, nullptr);
    gcUIGeom* p = Geom(Template(800, 400, 4.0f));
    Open(p->GetUI(), pDialog);
    p->GetUI().Update(1);
    mOCS frame;
    // A turned and moved frame gives the axes different values, so a swapped axis or a scaled
    // position would show up.
    frame.SetHPR(30.0f, 10.0f, 0.0f);
    frame.position = mVec3(1.0f, 6.0f, 2.0f);
    p->ApplyLocalToWorld(frame);
    eCameraBins bins(0x01, nullptr);
    // Draw takes a queued record, so the panel is culled first, into a queue that stays alive
    // until the draw is done.
    p->Cull(1, m_camera, m_camera.m_worldFrustum, &bins, 0, 0, nullptr, 1.0f);
    ASSERT_EQ(bins.GetNumDrawInfos(), 1);
    p->Draw(bins.GetDrawInfo(0));
    ASSERT_EQ(pProbe->m_nFrames, 1);
    // 4 world units over 800 UI units; the position unchanged.
    mOCS const& drawn = pProbe->m_frames[0];
    // This is 0.005, so each unit axis of the panel's frame reaches the control 0.005 long.
    float const fScale = 4.0f / 800.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(drawn.right[i], frame.right[i] * fScale, 1e-6f);
        EXPECT_NEAR(drawn.forward[i], frame.forward[i] * fScale, 1e-6f);
        EXPECT_NEAR(drawn.up[i], frame.up[i] * fScale, 1e-6f);
        EXPECT_NEAR(drawn.position[i], frame.position[i], 1e-5f);
    }
    p->GetUI().CloseAllDialogs();
    p->GetUI().Update(0);
}

namespace {

std::vector<uint8_t> TemplateBytes(uint32_t nVersion, int nWidth, int nHeight, float fPanel)
{
    SpelledFile f;
    f.Block(nVersion, [&](SpelledFile& t) {
        // The base parts come first, as blocks nested inside the template's own, each with its own
        // version. The 1000.0 is the value the first test finds in m_fFadeDistance.
        t.Block(2, [](SpelledFile& d) {
            d.Block(1, [](SpelledFile& g) { g.UnnamedObject(); });
            d.U32(std::bit_cast<uint32_t>(1000.0f));
        });
        // Floats go in by their bits and negative sizes wrap to unsigned, so bad values such as -1
        // or a NaN reach the reader unchanged.
        t.U32(static_cast<uint32_t>(nWidth)).U32(static_cast<uint32_t>(nHeight)).U32(std::bit_cast<uint32_t>(fPanel));
        t.EmptyEvent(0xE1, 7);
    });
    return f.Done();
}

} // namespace

TEST_F(gcUIGeomTest, TheTemplateBlockHoldsTheUISizeThePanelAndTheEvent)
{
    gcUIGeomTemplate* p = Template();
    std::vector<uint8_t> const bytes = TemplateBytes(1, 320, 200, 2.5f);
    // The template starts at 640 x 480 and 1.0, so the values checked below can only have come
    // from the file.
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *p, nullptr, &m_pool));
    EXPECT_EQ(p->m_nUIWidth, 320);
    EXPECT_EQ(p->m_nUIHeight, 200);
    EXPECT_EQ(p->m_fPanelSize, 2.5f);
    EXPECT_EQ(p->m_addedEvent.GetGUID(), cGUID(0xE1, 7));
    EXPECT_EQ(WriteRecordFile(m_disc, *p), bytes);

    // Each row spoils one thing and keeps the rest valid, so a refusal points at that value.
    struct Case {
        char const* pName;
        uint32_t nVersion;
        int nWidth, nHeight;
        float fPanel;
    } const cases[] = {
        {"version 2", 2, 320, 200, 2.5f},          {"width 0", 1, 0, 200, 2.5f},
        {"negative height", 1, 320, -1, 2.5f},     {"panel 0", 1, 320, 200, 0.0f},
        {"negative panel", 1, 320, 200, -1.0f},    {"panel not a number", 1, 320, 200, std::nanf("")},
        {"infinite panel", 1, 320, 200, INFINITY},
    };
    for (Case const& c : cases)
        EXPECT_FALSE(
            ReadRecordFile(m_disc, TemplateBytes(c.nVersion, c.nWidth, c.nHeight, c.fPanel), *p, nullptr, &m_pool))
            << c.pName;
    // The rows include a width of 0, so 320 here shows that the refused value never reached the
    // field.
    EXPECT_EQ(p->m_nUIWidth, 320) << "a refused block changes no size";
}
