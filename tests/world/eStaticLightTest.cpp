#include "world/eStaticLight.h"

#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mMath.h"
#include "math/mRay.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "world/e3WayLight.h"
#include "world/eWorldBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kLightGroup = 80;

void ExpectColor(mVec3 const& c, float r, float g, float b)
{
    EXPECT_NEAR(c.x, r, 1e-4f);
    EXPECT_NEAR(c.y, g, 1e-4f);
    EXPECT_NEAR(c.z, b, 1e-4f);
}

// The light a surface point at position with the given normal receives.
mVec3 Receive(eStaticLight const& light, mVec3 const& position, mVec3 const& normal)
{
    mRay ray;
    mVec3 lightNormal(0, 0, 0);
    light.GetSampleRay(&ray, &lightNormal, position, normal);
    mVec3 color(-1, -1, -1);
    light.GetDirectLight(&color, position, normal, ray, lightNormal);
    return color;
}

template <class T>
Owned<T> Make(cMemPool* pPool)
{
    return Owned<T>(static_cast<T*>(T::New(pPool, nullptr)));
}

TEST(StaticLight, RegistrationsAndDefaults)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
        unsigned int nParent;
        bool bCreatable;
    } const cases[] = {
        {eStaticLight::Type(), 74, 3, false},     {eStaticPointLight::Type(), 75, 74, true},
        {eStaticSpotLight::Type(), 76, 74, true}, {eStaticSurfaceLight::Type(), 77, 74, true},
        {eStaticSkyLight::Type(), 78, 74, true},  {eStaticSunLight::Type(), 79, 74, true},
        {e3WayLight::Type(), 633, 75, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nId);
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType()->GetTypeId(), c.nParent);
        EXPECT_STREQ(c.pType->GetDataDir(), "StaticLight");
        EXPECT_STREQ(c.pType->GetFileExt(), "lit");
        EXPECT_EQ(c.pType->GetFlags(), 0u);
        EXPECT_EQ(c.pType->GetNewFunc() != nullptr, c.bCreatable);
    }
    // The three-way light's chain, from the root down.
    std::vector<unsigned int> chain;
    for (cType const* p = e3WayLight::Type(); p; p = p->GetParentType())
        chain.insert(chain.begin(), p->GetTypeId());
    EXPECT_EQ(chain, (std::vector<unsigned int>{1, 2, 3, 74, 75, 633}));
    eStaticLightGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 80u);
    EXPECT_EQ(group.GetManagedType(), eStaticLight::Type());

    cDynamicMemPool pool("StaticLightDefaults", 64 * 1024, 0);
    auto pSpot = Make<eStaticSpotLight>(&pool);
    ASSERT_NE(pSpot, nullptr);
    EXPECT_EQ(pSpot->m_fIntensity, 1.0f);
    EXPECT_EQ(pSpot->m_nColor, 0xFFFFFFFFu);
    EXPECT_EQ(pSpot->m_frame.forward.y, 1.0f);
    EXPECT_EQ(pSpot->m_fConeAngle, 90.0f);
    EXPECT_EQ(Make<eStaticSkyLight>(&pool)->m_fSpread, 180.0f);
    auto pSurface = Make<eStaticSurfaceLight>(&pool);
    EXPECT_EQ(pSurface->m_fWidth, 1.0f);
    EXPECT_EQ(pSurface->m_fHeight, 1.0f);
    auto pSun = Make<eStaticSunLight>(&pool);
    EXPECT_EQ(pSun->m_fHeading, 0.0f);
    EXPECT_EQ(pSun->m_lensFlare.m_nHandle, 0u);
    EXPECT_TRUE(pSun->m_bDrawLensFlare);
    auto p3Way = Make<e3WayLight>(&pool);
    EXPECT_EQ(p3Way->m_nColors[2], 0xFFFFFFFFu);
    EXPECT_EQ(p3Way->m_vectors[1].z, 0.0f);

    EXPECT_EQ(Make<eStaticSkyLight>(&pool)->GetNumStratifiedSamples(), 8);
    EXPECT_EQ(pSurface->GetNumStratifiedSamples(), 1);
    EXPECT_EQ(pSun->GetNumStratifiedSamples(), 1);
    EXPECT_EQ(p3Way->GetNumStratifiedSamples(), 1);
}

// 100 / (pi d^2) of each channel (a fraction of 255) times intensity
// times n.L.
TEST(StaticLight, PointLightsFallOffWithTheSquareOfTheDistance)
{
    eStaticPointLight light(nullptr);
    light.m_frame.position = mVec3(0, 0, 10);
    mRay ray;
    EXPECT_FLOAT_EQ(light.GetSampleRay(&ray, nullptr, mVec3(0, 0, 0), mVec3(0, 0, 1)), 10.0f);
    EXPECT_EQ(ray.dir.z, 1.0f);
    EXPECT_EQ(ray.length, 10.0f);
    ExpectColor(Receive(light, mVec3(0, 0, 0), mVec3(0, 0, 1)), 0.3183f, 0.3183f, 0.3183f);

    // At 60 degrees off the normal, 2 units away, a colour of (255, 51, 0)
    // at intensity 2: 100 / (4 pi) x 0.5 x 2 x channel.
    light.m_nColor = 0x80FF3300;
    light.m_fIntensity = 2.0f;
    light.m_frame.position = mVec3(mSqrt(3.0f), 0, 1);
    float const k = 100.0f / (4.0f * 3.14159265f);
    ExpectColor(Receive(light, mVec3(0, 0, 0), mVec3(0, 0, 1)), k, k * 0.2f, 0.0f);

    // The three-way light is sampled as a point light.
    e3WayLight rig(nullptr);
    rig.m_frame.position = mVec3(0, 0, 10);
    ExpectColor(Receive(rig, mVec3(0, 0, 0), mVec3(0, 0, 1)), 0.3183f, 0.3183f, 0.3183f);
}

// A surface turned away from a light (n.L at most 0) gets nothing from any
// kind.
TEST(StaticLight, SurfacesFacingAwayReceiveNothing)
{
    eStaticPointLight point(nullptr);
    eStaticSpotLight spot(nullptr);
    eStaticSurfaceLight surface(nullptr);
    eStaticSkyLight sky(nullptr);
    eStaticSunLight sun(nullptr);
    e3WayLight rig(nullptr);
    for (eStaticLight* p : {static_cast<eStaticLight*>(&point), static_cast<eStaticLight*>(&spot),
                            static_cast<eStaticLight*>(&surface), static_cast<eStaticLight*>(&rig)}) {
        p->m_frame.position = mVec3(0, 0, 10);
        p->m_frame.forward = mVec3(0, 0, -1);
    }
    spot.m_fConeAngle = 360.0f;
    sun.m_fPitch = -90.0f; // overhead, shining down
    cSetRandomSeed(5, 0);
    for (eStaticLight const* p : {static_cast<eStaticLight const*>(&point), static_cast<eStaticLight const*>(&spot),
                                  static_cast<eStaticLight const*>(&surface), static_cast<eStaticLight const*>(&sky),
                                  static_cast<eStaticLight const*>(&sun), static_cast<eStaticLight const*>(&rig)}) {
        SCOPED_TRACE(p->GetType()->GetTypeId());
        for (int i = 0; i < 8; ++i)
            ExpectColor(Receive(*p, mVec3(0, 0, 0), mVec3(0, 0, -1)), 0, 0, 0);
        // Light from straight above, seen edge on (the sky and the surface
        // light sample around the zenith, so they may light it).
        if (p != &sky && p != &surface)
            ExpectColor(Receive(*p, mVec3(0, 0, 0), mVec3(1, 0, 0)), 0, 0, 0);
        mVec3 const lit = Receive(*p, mVec3(0, 0, 0), mVec3(0, 0, 1));
        EXPECT_GT(lit.x, 0.0f) << "and facing the light it is lit";
    }
}

// The spot light lights where -(ray direction . row 1) exceeds the cosine
// of half its cone angle: a cone of 0 lights nothing, one of 360 every
// point in front of the surface.
TEST(StaticLight, SpotLightsLightInsideTheirCone)
{
    eStaticSpotLight spot(nullptr);
    spot.m_frame.position = mVec3(0, 0, 10);
    spot.m_frame.forward = mVec3(0, 0, -1);
    struct Case {
        float fCone;
        float x; // a floor point (x, 0, 0) under the light
        bool bLit;
    } const cases[] = {
        {0, 0, false},   {0, 1, false},  {90, 0, true},   {90, 9.9f, true},  {90, 10.1f, false},
        {90, 50, false}, {360, 0, true}, {360, 50, true}, {360, 5000, true}, {180, 5000, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fCone << " at " << c.x);
        spot.m_fConeAngle = c.fCone;
        mVec3 const color = Receive(spot, mVec3(c.x, 0, 0), mVec3(0, 0, 1));
        EXPECT_EQ(color.x > 0.0f, c.bLit);
        EXPECT_GE(color.x, 0.0f);
    }
    // Inside the cone the light is the point light's.
    spot.m_fConeAngle = 90.0f;
    ExpectColor(Receive(spot, mVec3(0, 0, 0), mVec3(0, 0, 1)), 0.3183f, 0.3183f, 0.3183f);
}

// Sample rays reach a random point of the rectangle (row 0 times the width,
// row 2 times the height, about the position) and report row 1 as the
// emitting normal; only the side row 1 faces is lit.
TEST(StaticLight, SurfaceLightsSampleTheirRectangle)
{
    eStaticSurfaceLight light(nullptr);
    light.m_frame.position = mVec3(0, 0, 10);
    light.m_frame.right = mVec3(1, 0, 0);
    light.m_frame.forward = mVec3(0, 0, -1);
    light.m_frame.up = mVec3(0, 1, 0);
    light.m_fWidth = 4.0f;
    light.m_fHeight = 2.0f;
    cSetRandomSeed(29, 0);
    float fMinX = 10, fMaxX = -10, fMinY = 10, fMaxY = -10;
    for (int i = 0; i < 200; ++i) {
        mRay ray;
        mVec3 lightNormal;
        float const d = light.GetSampleRay(&ray, &lightNormal, mVec3(0, 0, 0), mVec3(0, 0, 1));
        EXPECT_EQ(d, ray.length);
        EXPECT_EQ(lightNormal.z, -1.0f);
        mVec3 hit;
        hit.AddScaled(ray.origin, ray.dir, ray.length);
        ASSERT_NEAR(hit.z, 10.0f, 1e-4f);
        ASSERT_LE(std::fabs(hit.x), 2.0f + 1e-4f);
        ASSERT_LE(std::fabs(hit.y), 1.0f + 1e-4f);
        fMinX = std::min(fMinX, hit.x), fMaxX = std::max(fMaxX, hit.x);
        fMinY = std::min(fMinY, hit.y), fMaxY = std::max(fMaxY, hit.y);
    }
    EXPECT_LT(fMinX, -1.5f);
    EXPECT_GT(fMaxX, 1.5f);
    EXPECT_LT(fMinY, -0.7f);
    EXPECT_GT(fMaxY, 0.7f);

    // Straight below the centre of a 1 x 1 light: 100 x n.L x e / (pi d^2)
    // with n.L and e close to 1.
    light.m_fWidth = light.m_fHeight = 1.0f;
    mVec3 const below = Receive(light, mVec3(0, 0, 0), mVec3(0, 0, 1));
    EXPECT_NEAR(below.x, 0.3183f, 0.003f);
    // Above the light, behind its emitting side: nothing.
    ExpectColor(Receive(light, mVec3(0, 0, 20), mVec3(0, 0, -1)), 0, 0, 0);
}

// The sky's stratum counter is one for the process: eight consecutive
// samples, whichever sky lights take them, cover the eight strata once.
TEST(StaticLight, SkySamplesCycleThroughTheEightStrata)
{
    eStaticSkyLight first(nullptr), second(nullptr);
    cSetRandomSeed(78, 0);
    for (int nRound = 0; nRound < 3; ++nRound) {
        std::set<std::pair<int, int>> strata;
        for (int i = 0; i < 8; ++i) {
            eStaticSkyLight const& light = (i * 7 + nRound) % 3 ? first : second;
            mRay ray;
            EXPECT_EQ(light.GetSampleRay(&ray, nullptr, mVec3(1, 2, 3), mVec3(0, 0, 1)), -1.0f);
            EXPECT_EQ(ray.length, -1.0f);
            EXPECT_EQ(ray.origin.y, 2.0f);
            EXPECT_NEAR(ray.dir.x * ray.dir.x + ray.dir.y * ray.dir.y + ray.dir.z * ray.dir.z, 1.0f, 1e-5f);
            float const fElevation = mAsin(mClamp(ray.dir.z, -1.0f, 1.0f)) * mRAD_TO_DEG;
            float fAzimuth = mAtan2(-ray.dir.x, ray.dir.y) * mRAD_TO_DEG;
            if (fAzimuth < 0.0f)
                fAzimuth += 360.0f;
            // Band 0 lies above 45 degrees, band 1 between the horizon and 45.
            strata.insert({static_cast<int>(fAzimuth / 90.0f), fElevation > 45.0f ? 0 : 1});
        }
        EXPECT_EQ(strata.size(), 8u) << "round " << nRound;
    }
    // A spread of 90 degrees keeps the samples within 45 degrees of the
    // zenith.
    first.m_fSpread = 90.0f;
    for (int i = 0; i < 16; ++i) {
        mRay ray;
        first.GetSampleRay(&ray, nullptr, mVec3(0, 0, 0), mVec3(0, 0, 1));
        EXPECT_GE(mAsin(ray.dir.z) * mRAD_TO_DEG, 45.0f - 1e-3f);
    }
    // No fall-off: colour x intensity x n.L.
    first.m_fIntensity = 0.5f;
    mRay up{{0, 0, 0}, {0, 0, 1}, -1.0f};
    mVec3 color;
    first.GetDirectLight(&color, mVec3(0, 0, 0), mVec3(0, 0, 1), up, mVec3(0, 0, 0));
    ExpectColor(color, 0.5f, 0.5f, 0.5f);
}

// The sun's light travels along (-cos p sin h, cos p cos h, sin p); its rays
// point back along it, unbounded.
TEST(StaticLight, SunRaysPointAgainstTheTravelDirection)
{
    eStaticSunLight sun(nullptr);
    struct Case {
        float h, p;
        mVec3 travel;
    } const cases[] = {
        {0, 0, {0, 1, 0}},
        {90, 0, {-1, 0, 0}},
        {180, 0, {0, -1, 0}},
        {0, -90, {0, 0, -1}},
        {0, 30, {0, 0.8660254f, 0.5f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.p);
        sun.m_fHeading = c.h;
        sun.m_fPitch = c.p;
        mVec3 const f = sun.GetTravelDirection();
        EXPECT_NEAR(f.x, c.travel.x, 1e-6f);
        EXPECT_NEAR(f.y, c.travel.y, 1e-6f);
        EXPECT_NEAR(f.z, c.travel.z, 1e-6f);
        mRay ray;
        EXPECT_EQ(sun.GetSampleRay(&ray, nullptr, mVec3(4, 5, 6), mVec3(0, 0, 1)), -1.0f);
        EXPECT_EQ(ray.origin.x, 4.0f);
        EXPECT_NEAR(ray.dir.x, -c.travel.x, 1e-6f);
        EXPECT_NEAR(ray.dir.z, -c.travel.z, 1e-6f);
    }
    // Shining down at 30 degrees onto the floor: n.L = 0.5.
    sun.m_fPitch = -30.0f;
    sun.m_nColor = 0xFF00FF00;
    ExpectColor(Receive(sun, mVec3(0, 0, 0), mVec3(0, 0, 1)), 0, 0.5f, 0);
}

// ---------------------------------------------------------------------------
// Files, copies and walks

class StaticLightFileTest : public testing::Test {
protected:
    void Write(cBase const& object, char const* pPath)
    {
        WriteMarkedFile(pPath, [&](cFile& file) { object.Write(file); });
    }
    bool Read(cBase& object, char const* pPath) { return ReadMarkedFile(object, pPath, &m_pool); }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"StaticLightFileTest", 256 * 1024, 0};
};

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The object block of an unnamed object without stored flags, starting at
// the builder's end: 60 bytes to its end marker.
void ObjectBlock(BigEndianBytes& b)
{
    uint32_t const nAt = static_cast<uint32_t>(b.Size());
    b.BlockBegin(nAt + 60, 2).BlockBegin(nAt + 52, 1).U32(20);
    for (int i = 0; i < 24; ++i)
        b.U8(0); // 20 text bytes, length 0, hash 0
    b.BlockEnd().U16(0).Pad4().BlockEnd();
}

// The spot light's blocks as written: the spot block around the base block
// around the object block, the fields unaligned after it.
TEST_F(StaticLightFileTest, ASpotLightsBlocksInBytes)
{
    eStaticSpotLight spot(nullptr);
    spot.m_fIntensity = 2.5f;
    spot.m_nColor = 0x80112233;
    spot.m_frame.position = mVec3(1, 2, 3);
    spot.m_frame.forward = mVec3(0, 0, -1);
    spot.m_fConeAngle = 45.0f;
    Write(spot, "s.lit");

    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(160, 1).BlockBegin(152, 4);
    ObjectBlock(expected);
    expected.U32(Bits(2.5f)).U32(0x80112233);
    for (float f : {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f})
        expected.U32(Bits(f));
    expected.BlockEnd().U32(Bits(45.0f)).BlockEnd();
    std::vector<uint8_t> const bytes = m_disc.GetFile("s.lit");
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    eStaticSpotLight read(nullptr);
    EXPECT_TRUE(Read(read, "s.lit"));
    EXPECT_EQ(read.m_fIntensity, 2.5f);
    EXPECT_EQ(read.m_nColor, 0x80112233u);
    EXPECT_EQ(read.m_frame.position.y, 2.0f);
    EXPECT_EQ(read.m_frame.forward.z, -1.0f);
    EXPECT_EQ(read.m_fConeAngle, 45.0f);
}

// Each kind written, read back into a new light and written again gives
// the same bytes.
TEST_F(StaticLightFileTest, EveryKindReadsBackAsWritten)
{
    auto point = Make<eStaticPointLight>(&m_pool);
    auto spot = Make<eStaticSpotLight>(&m_pool);
    spot->m_fConeAngle = 33.0f;
    auto surface = Make<eStaticSurfaceLight>(&m_pool);
    surface->m_fWidth = 3.0f;
    surface->m_fHeight = 7.0f;
    auto sky = Make<eStaticSkyLight>(&m_pool);
    sky->m_fSpread = 120.0f;
    auto sun = Make<eStaticSunLight>(&m_pool);
    sun->m_fHeading = 45.0f;
    sun->m_fPitch = -20.0f;
    auto rig = Make<e3WayLight>(&m_pool);
    rig->m_nColors[1] = 0xFF00FF00;
    rig->m_vectors[2] = mVec3(7, 8, 9);
    for (eStaticLight* p : {static_cast<eStaticLight*>(point.get()), static_cast<eStaticLight*>(spot.get()),
                            static_cast<eStaticLight*>(surface.get()), static_cast<eStaticLight*>(sky.get()),
                            static_cast<eStaticLight*>(sun.get()), static_cast<eStaticLight*>(rig.get())}) {
        SCOPED_TRACE(p->GetType()->GetTypeId());
        p->m_fIntensity = 0.75f;
        p->m_nColor = 0x01020304;
        p->m_frame.position = mVec3(-5, 6, 0.5f);
        Write(*p, "a.lit");
        Owned<cBase> pBack(p->GetType()->GetNewFunc()(&m_pool, nullptr));
        ASSERT_TRUE(Read(*pBack, "a.lit"));
        Write(*pBack, "b.lit");
        EXPECT_EQ(m_disc.GetFile("a.lit"), m_disc.GetFile("b.lit"));
    }
    e3WayLight back(nullptr);
    ASSERT_TRUE(Read(back, "a.lit"));
    EXPECT_EQ(back.m_nColors[1], 0xFF00FF00u);
    EXPECT_EQ(back.m_vectors[2].y, 8.0f);
    EXPECT_EQ(back.m_frame.position.x, -5.0f);
}

// A version 3 base block holds one more word after the colour: it is read
// and dropped.
TEST_F(StaticLightFileTest, AVersion3LightDropsAWord)
{
    eStaticPointLight object(nullptr);
    WriteMarkedFile("old.lit", [&](cFile& file) {
        cWriteBlock outer(file, 1);
        cWriteBlock base(file, 3);
        object.cObject::Write(file);
        base.Write(4.0f);
        base.Write(0xFF804020u);
        base.Write(0xDEADBEEFu);
        mOCS frame = mOCS::Identity();
        frame.position = mVec3(10, 20, 30);
        eWriteFrame(base, frame);
        base.End();
        outer.Write(60.0f);
        outer.End();
    });
    eStaticSpotLight spot(nullptr);
    ASSERT_TRUE(Read(spot, "old.lit"));
    EXPECT_EQ(spot.m_fIntensity, 4.0f);
    EXPECT_EQ(spot.m_nColor, 0xFF804020u);
    EXPECT_EQ(spot.m_frame.position.z, 30.0f);
    EXPECT_EQ(spot.m_frame.right.x, 1.0f);
    EXPECT_EQ(spot.m_fConeAngle, 60.0f);
}

// A version a reader does not accept, at either level, fails the read and
// skips the block; the light keeps what it held.
TEST_F(StaticLightFileTest, OtherVersionsFail)
{
    struct Case {
        char const* pWhat;
        unsigned int nKind; // the kind's own block version
        unsigned int nBase; // the base block's
        int nKindFloats;    // floats after the base block
        std::function<cBase*(cMemPool*)> make;
    } const cases[] = {
        {"point 2", 2, 4, 0, [](cMemPool* p) { return eStaticPointLight::New(p, nullptr); }},
        {"point with base 5", 1, 5, 0, [](cMemPool* p) { return eStaticPointLight::New(p, nullptr); }},
        {"point with base 2", 1, 2, 0, [](cMemPool* p) { return eStaticPointLight::New(p, nullptr); }},
        {"spot 2", 2, 4, 1, [](cMemPool* p) { return eStaticSpotLight::New(p, nullptr); }},
        {"surface 0", 0, 4, 2, [](cMemPool* p) { return eStaticSurfaceLight::New(p, nullptr); }},
        {"sky 1", 1, 4, 1, [](cMemPool* p) { return eStaticSkyLight::New(p, nullptr); }},
        {"sun 1", 1, 4, 2, [](cMemPool* p) { return eStaticSunLight::New(p, nullptr); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eStaticPointLight object(nullptr);
        WriteMarkedFile("v.lit", [&](cFile& file) {
            cWriteBlock outer(file, c.nKind);
            cWriteBlock base(file, c.nBase);
            object.cObject::Write(file);
            base.Write(9.0f);
            base.Write(0u);
            eWriteFrame(base, mOCS::Identity());
            base.End();
            for (int i = 0; i < c.nKindFloats; ++i)
                outer.Write(1.0f);
            outer.End();
        });
        Owned<cBase> pLight(c.make(&m_pool));
        EXPECT_FALSE(Read(*pLight, "v.lit"));
        EXPECT_EQ(static_cast<eStaticLight*>(pLight.get())->m_fIntensity, 1.0f);
    }
    // The three-way light reads version 1 only.
    WriteMarkedFile("w.lit", [&](cFile& file) {
        cWriteBlock outer(file, 2);
        eStaticPointLight(nullptr).Write(file);
        outer.End();
    });
    e3WayLight rig(nullptr);
    EXPECT_FALSE(Read(rig, "w.lit"));
}

// Copies take every member, the sun's flare as the same handle value even
// when it no longer resolves; the walk of a sun follows its flare and skips
// it once stale.
class StaticLightRefTest : public testing::Test {
protected:
    void SetUp() override { m_pFactory.reset(TestFactory::Create(&m_pool, {kLightGroup})); }
    void TearDown() override
    {
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    // Any registered object stands in for the sun's flare: the walk does not
    // look at the class of what the handle names.
    cObject* Registered(uint32_t n)
    {
        return m_pFactory->CreateObject(eStaticPointLight::Type(), cGUID(n, 80), false, 0, true);
    }

    cDynamicMemPool m_pool{"StaticLightRefTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

TEST_F(StaticLightRefTest, CopiesTakeEveryMember)
{
    e3WayLight rig(nullptr);
    rig.m_fIntensity = 3.0f;
    rig.m_nColor = 0x11223344;
    rig.m_frame.position = mVec3(1, 1, 1);
    rig.m_frame.up = mVec3(0, 0, -1);
    for (int i = 0; i < 3; ++i) {
        rig.m_nColors[i] = 0xFF000000u + static_cast<uint32_t>(i);
        rig.m_vectors[i] = mVec3(float(i), float(2 * i), float(3 * i));
    }
    e3WayLight copy(nullptr);
    copy.AssignCopy(&rig);
    EXPECT_EQ(copy.m_fIntensity, 3.0f);
    EXPECT_EQ(copy.m_nColor, 0x11223344u);
    EXPECT_EQ(copy.m_frame.position.x, 1.0f);
    EXPECT_EQ(copy.m_frame.up.z, -1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.m_nColors[i], rig.m_nColors[i]);
        EXPECT_EQ(copy.m_vectors[i].z, float(3 * i));
    }
    // A point light takes the point part of a three-way light; a light of
    // another kind copies nothing.
    eStaticPointLight point(nullptr);
    point.AssignCopy(&rig);
    EXPECT_EQ(point.m_fIntensity, 3.0f);
    eStaticSpotLight spot(nullptr);
    spot.AssignCopy(&rig);
    EXPECT_EQ(spot.m_fIntensity, 1.0f);

    eStaticSurfaceLight surface(nullptr), surfaceCopy(nullptr);
    surface.m_fWidth = 5.0f;
    surface.m_fHeight = 6.0f;
    surfaceCopy.AssignCopy(&surface);
    EXPECT_EQ(surfaceCopy.m_fWidth, 5.0f);
    EXPECT_EQ(surfaceCopy.m_fHeight, 6.0f);
    eStaticSkyLight sky(nullptr), skyCopy(nullptr);
    sky.m_fSpread = 10.0f;
    skyCopy.AssignCopy(&sky);
    EXPECT_EQ(skyCopy.m_fSpread, 10.0f);
}

TEST_F(StaticLightRefTest, TheSunsFlareIsCopiedAsAHandleAndWalked)
{
    cObject* pFlare = Registered(1);
    ASSERT_NE(pFlare, nullptr);
    auto* pSun =
        static_cast<eStaticSunLight*>(m_pFactory->CreateObject(eStaticSunLight::Type(), cGUID(2, 80), false, 0, true));
    ASSERT_NE(pSun, nullptr);
    pSun->m_lensFlare.m_nHandle = pFlare->GetHandle();
    pSun->m_fHeading = 12.0f;
    pSun->m_bDrawLensFlare = false;

    std::vector<std::pair<cBase*, cBase*>> edges;
    auto record = [](cBase* pFrom, cBase* pTo, void* p) {
        static_cast<std::vector<std::pair<cBase*, cBase*>>*>(p)->push_back({pFrom, pTo});
    };
    pSun->VisitReferences(0x0200, nullptr, record, &edges, 0);
    EXPECT_EQ(edges, (std::vector<std::pair<cBase*, cBase*>>{{nullptr, pSun}, {pSun, pFlare}}));
    EXPECT_TRUE(pFlare->WasReferenceVisited(0x0200));

    uint32_t const nStale = pFlare->GetHandle();
    delete pFlare;
    edges.clear();
    pSun->VisitReferences(0x0400, nullptr, record, &edges, 0);
    EXPECT_EQ(edges, (std::vector<std::pair<cBase*, cBase*>>{{nullptr, pSun}}));

    eStaticSunLight copy(nullptr);
    copy.AssignCopy(pSun);
    EXPECT_EQ(copy.m_lensFlare.m_nHandle, nStale);
    EXPECT_EQ(copy.m_fHeading, 12.0f);
    EXPECT_FALSE(copy.m_bDrawLensFlare);
}

} // namespace
