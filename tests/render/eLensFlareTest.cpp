// Lens flares and their sprite entries: registration, file blocks, names,
// copies and reference walks.
#include "render/eLensFlare.h"

#include "effects/eSprite.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/render/CameraEffectFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Checks lens flare data without drawing anything: a test builds a flare or a lone entry in
// memory, sends it through a write, read, copy or walk, and compares the outcome field by field.
// The two helpers supply the graph most tests start from, a flare that owns its entries while the
// entries refer to sprites through handles. That split decides what the tests expect: after a read
// or a copy, entries are new objects owned by the new flare, yet their handles still lead to the
// same sprite. Entries and sprites must therefore come from the fixture, so that the handles can
// resolve.
class LensFlareTest : public CameraEffectTest {
protected:
    eSprite* Sprite(uint32_t nId) { return Create<eSprite>(0x400 + nId); }
    // Gives the new entry the flare as its owner before adding it, and returns it so that a test
    // can set further fields. A null sprite is allowed and yields an entry without one.
    eLensFlareSprite* AddEntry(eLensFlare& flare, eSprite const* pSprite, float fOffset)
    {
        auto* pEntry = static_cast<eLensFlareSprite*>(eLensFlareSprite::New(&m_pool, &flare));
        pEntry->m_sprite = cHandleT<eSprite>(pSprite);
        pEntry->m_fOffset = fOffset;
        EXPECT_TRUE(flare.m_sprites.Add(pEntry));
        return pEntry;
    }
};

// The untyped pointer must be the address of a vector of exactly this pair type, since the cast
// cannot check it.
void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

} // namespace

TEST_F(LensFlareTest, RegistersItsClassesAndGroup)
{
    EXPECT_EQ(eLensFlareSprite::Type()->GetTypeId(), 410u);
    EXPECT_EQ(eLensFlareSprite::Type()->GetParentType(), cBase::Type());
    EXPECT_NE(eLensFlareSprite::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eLensFlare::Type()->GetTypeId(), 411u);
    EXPECT_EQ(eLensFlare::Type()->GetParentType(), cObject::Type());
    EXPECT_NE(eLensFlare::Type()->GetNewFunc(), nullptr);
    EXPECT_STREQ(eLensFlare::Type()->GetDataDir(), "LensFlares");
    EXPECT_STREQ(eLensFlare::Type()->GetFileExt(), "lfl");
    EXPECT_EQ(eLensFlare::Type()->GetFlags(), 1u);
    eLensFlareGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 412u);
    EXPECT_EQ(group.GetManagedType(), eLensFlare::Type());

    eLensFlare flare(nullptr);
    EXPECT_EQ(flare.m_sprites.GetSize(), 0);
    // All 32 bits are set, so a new flare's mask leaves no flag out.
    EXPECT_EQ(flare.m_nOcclusionFlags, 0xFFFFFFFFu);
    eLensFlareSprite entry(nullptr);
    EXPECT_EQ(entry.m_nFlags, 0u);
    EXPECT_EQ(entry.m_fOffset, 0.0f);
    EXPECT_EQ(entry.m_fScale, 1.0f);
    EXPECT_EQ(entry.m_fAlpha, 1.0f);
    EXPECT_EQ(entry.m_fRotation, 180.0f);
}

TEST_F(LensFlareTest, SpriteEntryBlockHasTheStoredLayout)
{
    eLensFlareSprite entry(nullptr);
    entry.m_nFlags = 0x1;
    entry.m_fOffset = -1.0f;
    entry.m_fScale = 2.0f;
    entry.m_fAlpha = 0.5f;
    entry.m_fRotation = 90.0f;
    BigEndianBytes expected;
    // The words follow the order flags, sprite handle, offset, scale, alpha, rotation. The unset
    // handle is stored as 0xFFFFFFFF and floats as their IEEE bits: 0xBF800000 is -1.0 and
    // 0x42B40000 is 90.0.
    expected.FileHeader()
        .BlockBegin(44, 2)
        .U32(1)
        .U32(0xFFFFFFFFu)
        .U32(0xBF800000u)
        .U32(0x40000000u)
        .U32(0x3F000000u)
        .U32(0x42B40000u)
        .BlockEnd()
        .BlockBegin(60, 9)
        .BlockEnd()
        .FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { entry.Write(file); });
    EXPECT_EQ(bytes, expected.Get());

    eLensFlareSprite back(nullptr);
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_EQ(back.m_nFlags, 1u);
    EXPECT_EQ(back.m_fOffset, -1.0f);
    EXPECT_EQ(back.m_fScale, 2.0f);
    EXPECT_EQ(back.m_fAlpha, 0.5f);
    EXPECT_EQ(back.m_fRotation, 90.0f);

    // Only version 2 is read.
    for (uint32_t nVersion : {1u, 3u}) {
        FileBytes other = bytes;
        // Overwrites the first block's version in place, leaving the rest of the bytes valid, so
        // only the version can cause the refusal.
        Store32(other, 16, nVersion);
        eLensFlareSprite refused(nullptr);
        EXPECT_FALSE(Read(other, refused)) << nVersion;
        // The bytes hold a scale of 2.0, so finding 1.0 shows that the refused read left the
        // default alone.
        EXPECT_EQ(refused.m_fScale, 1.0f);
    }
}

TEST_F(LensFlareTest, FlareRoundTripsAndRefusesOtherClassesAndVersions)
{
    eSprite* pSprite = Sprite(1);
    eLensFlare source(nullptr);
    AddEntry(source, pSprite, 1.0f)->m_fScale = 3.0f;
    // An empty slot must survive the trip as null at index 1, so that later entries keep their
    // positions.
    source.m_sprites.Add(nullptr);
    AddEntry(source, nullptr, -0.5f);
    source.m_nOcclusionFlags = 0x00010203u;
    // Read in the test's pool, whose factory resolves the sprite handles.
    Owned<eLensFlare> pBack(static_cast<eLensFlare*>(eLensFlare::New(&m_pool, nullptr)));
    eLensFlare& back = *pBack;
    ASSERT_TRUE(RoundTrip(source, back, false));
    ASSERT_EQ(back.m_sprites.GetSize(), 3);
    EXPECT_EQ(back.m_sprites[0]->m_sprite.Get(), pSprite);
    EXPECT_EQ(back.m_sprites[0]->m_fScale, 3.0f);
    EXPECT_EQ(back.m_sprites[0]->GetOwner(), &back);
    EXPECT_EQ(back.m_sprites[1], nullptr);
    EXPECT_EQ(back.m_sprites[2]->m_fOffset, -0.5f);
    EXPECT_EQ(back.m_nOcclusionFlags, 0x00010203u);

    // An object of another class where an entry belongs fails the flare.
    eLensFlare wrong(nullptr);
    AddEntry(wrong, nullptr, 0.0f);
    // The qualified call goes to the base array's Add, which lets an object of a different class
    // into the sprite list.
    wrong.m_sprites.cBaseArray::Add(eCameraEffectLayer::New(&m_pool, &wrong));
    eLensFlare refused(nullptr);
    EXPECT_FALSE(RoundTrip(wrong, refused, false));
    // The failed read may leave some entries behind; what matters is that none of them has the
    // wrong class.
    for (int i = 0; i < refused.m_sprites.GetSize(); ++i)
        EXPECT_TRUE(refused.m_sprites[i] == nullptr || refused.m_sprites[i]->GetType() == eLensFlareSprite::Type());

    for (uint32_t nVersion : {2u, 4u}) {
        FileBytes bytes = Write([&](cFile& file) { source.Write(file); });
        Store32(bytes, 16, nVersion);
        eLensFlare other(nullptr);
        EXPECT_FALSE(Read(bytes, other)) << nVersion;
        // The source's mask was 0x00010203, so the default value here means the refused block's
        // mask was not taken over.
        EXPECT_EQ(other.m_nOcclusionFlags, 0xFFFFFFFFu);
    }
}

TEST_F(LensFlareTest, SpriteEntryNamesItsSpriteAndValues)
{
    eSprite* pNamed = Sprite(1);
    cName name;
    name.Set("glow");
    pNamed->SetName(name);
    eSprite* pUnnamed = Sprite(2);
    cHandleT<eSprite> stale(pUnnamed);
    // Flipping one bit gives a handle that is set but no longer matches the sprite, which must
    // print differently from an empty handle.
    stale.m_nHandle ^= 0x10000u;
    struct Case {
        cHandleT<eSprite> sprite;
        char const* pExpected;
    } const cases[] = {
        {cHandleT<eSprite>(), "<none>: O= 0.50 S= 2.00 A=0.125"},
        {stale, "[???]: O= 0.50 S= 2.00 A=0.125"},
        {cHandleT<eSprite>(pUnnamed), "( Unnamed ): O= 0.50 S= 2.00 A=0.125"},
        {cHandleT<eSprite>(pNamed), "glow: O= 0.50 S= 2.00 A=0.125"},
    };
    // Offset, scale and alpha are the same in each case, so only the text before the colon depends
    // on the handle.
    for (Case const& c : cases) {
        eLensFlareSprite entry(nullptr);
        entry.m_sprite = c.sprite;
        entry.m_fOffset = 0.5f;
        entry.m_fScale = 2.0f;
        entry.m_fAlpha = 0.125f;
        char buffer[256];
        entry.GetName(buffer);
        EXPECT_STREQ(buffer, c.pExpected);
    }
}

TEST_F(LensFlareTest, CopyOwnsItsEntriesAndWalkVisitsEachSprite)
{
    eSprite* pSprite = Sprite(1);
    Owned<eLensFlare> pSource(static_cast<eLensFlare*>(eLensFlare::New(&m_pool, nullptr)));
    eLensFlareSprite* pA = AddEntry(*pSource, pSprite, 1.0f);
    pA->m_nFlags = 1;
    pA->m_fRotation = 45.0f;
    eLensFlareSprite* pB = AddEntry(*pSource, pSprite, -1.0f);
    pSource->m_nOcclusionFlags = 7;

    std::vector<std::pair<cBase*, cBase*>> edges;
    ClearMarks(pSprite);
    pSource->VisitReferences(0x0400, nullptr, RecordEdge, &edges, 0);
    // The walk goes depth first: each entry is followed by its sprite before the next entry is
    // reached. The first pair starts with null because the walk was given no referrer, and the
    // shared sprite is reported twice, once per entry.
    std::vector<std::pair<cBase*, cBase*>> const expected = {
        {nullptr, pSource.get()}, {pSource.get(), pA}, {pA, pSprite}, {pSource.get(), pB}, {pB, pSprite}};
    EXPECT_EQ(edges, expected);

    eLensFlare copy(nullptr);
    copy.AssignCopy(pSource.get());
    // Destroying the source before the checks means the copy must hold entries of its own; shared
    // ones would be gone by now.
    pSource.reset();
    ASSERT_EQ(copy.m_sprites.GetSize(), 2);
    EXPECT_EQ(copy.m_sprites[0]->GetOwner(), &copy);
    EXPECT_EQ(copy.m_sprites[0]->m_sprite.Get(), pSprite);
    EXPECT_EQ(copy.m_sprites[0]->m_nFlags, 1u);
    EXPECT_EQ(copy.m_sprites[0]->m_fRotation, 45.0f);
    EXPECT_EQ(copy.m_sprites[1]->m_fOffset, -1.0f);
    EXPECT_EQ(copy.m_nOcclusionFlags, 7u);
}
