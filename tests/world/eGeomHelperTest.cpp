/*
 * Builds helpers of many kinds, checks the values their constructors leave, then clones them and
 * checks what the copies hold. SetBase and ExpectBase are two halves of one check: the first
 * writes the base fields before a clone is made, the second looks for the same values in the
 * clone, so they have to change together. As confirms a clone's kind before its own fields are
 * read. The later tests deal with storage: who owns a triangle list's memory, what Clone does when
 * the platform heap is full, and how a helper set destroys what it was given.
 */
#include "world/eGeomHelper.h"

#include "core/cMemPool.h"
#include "core/cPlatformMalloc.h"
#include "world/ePath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

namespace {

// A clone is owned by its caller and deleted through the base.
using OwnedHelper = std::unique_ptr<eGeomHelper>;

// Reads a clone as its concrete kind. The typeid comparison asks for exactly T, so a class derived
// from T fails as well. EXPECT is used because the ASSERT macros of gtest return without a value
// and so do not compile in a function that returns one; a failure here is therefore reported, but
// the code runs on into the cast.
template <class T>
T const& As(OwnedHelper const& p)
{
    EXPECT_NE(p, nullptr);
    // Going through a reference to a polymorphic class makes typeid give the type of the object
    // itself, not eGeomHelper.
    eGeomHelper const& helper = *p;
    EXPECT_EQ(typeid(helper), typeid(T));
    return static_cast<T const&>(helper);
}

// Base fields that differ from every default.
void SetBase(eGeomHelper& helper)
{
    helper.m_nFlags = 0x11;
    // Right and forward are the identity frame turned a quarter about z. Up is left alone and
    // still fits: (0, 1, 0) cross (-1, 0, 0) is (0, 0, 1).
    helper.m_frame.right.Set(0.0f, 1.0f, 0.0f);
    helper.m_frame.forward.Set(-1.0f, 0.0f, 0.0f);
    helper.m_frame.position.Set(5.0f, 6.0f, 7.0f);
    helper.m_color = eColor(0x80102030);
}

// Looks at one component of each vector, mostly one where SetBase left something other than
// identity: right.y is 1 instead of 0, forward.x is -1 instead of 0. up.z is 1 in both, so it
// shows that the axis SetBase skips arrives intact.
void ExpectBase(eGeomHelper const& clone)
{
    EXPECT_EQ(clone.m_nFlags, 0x11u);
    EXPECT_EQ(clone.m_frame.right.y, 1.0f);
    EXPECT_EQ(clone.m_frame.forward.x, -1.0f);
    EXPECT_EQ(clone.m_frame.up.z, 1.0f);
    EXPECT_EQ(clone.m_frame.position.z, 7.0f);
    EXPECT_EQ(clone.m_color.GetValue(), 0x80102030u);
}

// A helper on no pool came from the platform heap.
bool OnPlatformHeap(void const* p) { return cMemPool::GetPoolFromPtr(p) == nullptr; }

// Makes a triangle that can be recognised by its number, with one corner on each axis at distance
// f. Triangle(3.0f) has v[0].x of 3 and a mask of 3, so a copied element can be checked by
// position and by mask.
mTriangle Triangle(float f)
{
    mTriangle t{};
    t.v[0].Set(f, 0.0f, 0.0f);
    t.v[1].Set(0.0f, f, 0.0f);
    t.v[2].Set(0.0f, 0.0f, f);
    t.mask = static_cast<unsigned int>(f);
    return t;
}

} // namespace

TEST(eGeomHelper, CreationValues)
{
    // The direction is (2, 3, 4) scaled to unit length: 2 / sqrt(29) is about 0.37139. The
    // comparison is exact, so even a change in the last digits shows.
    EXPECT_EQ(eGeomHelper::s_lightDir.x, 0.3713900f);
    EXPECT_EQ(eGeomHelper::s_lightDir.y, 0.5570860f);
    EXPECT_EQ(eGeomHelper::s_lightDir.z, 0.7427810f);

    eLineHelper line;
    EXPECT_EQ(line.m_nFlags, 0u);
    // Comparing bytes covers every member of the frame at once, and is stricter than comparing
    // floats: -0.0f in place of 0.0f would fail.
    EXPECT_EQ(std::memcmp(&line.m_frame, &mOCS::Identity(), sizeof(mOCS)), 0);
    EXPECT_EQ(line.m_color.GetValue(), 0xFFFFFFFFu);

    eBoxHelper box;
    // With min above max on each axis the box contains no point, so a box that was never set
    // cannot be taken for a real one, not even for one of zero size at the origin.
    EXPECT_EQ(box.m_box.min.x, FLT_MAX);
    EXPECT_EQ(box.m_box.min.z, FLT_MAX);
    EXPECT_EQ(box.m_box.max.y, -FLT_MAX);
    EXPECT_EQ(eOCSHelper().m_fAxisLength, 0.1f);
    EXPECT_EQ(eCircleHelper().m_fRadius, 1.0f);
    // No real shape has a negative radius, so -1 stays distinct from a radius of 0.
    EXPECT_EQ(eCapsuleHelper().m_fRadius, -1.0f);
    EXPECT_EQ(eCylinderHelper().m_fRadius, -1.0f);
    eSphereHelper sphere;
    EXPECT_EQ(sphere.m_sphere.GetRadius(), -1.0f);
    EXPECT_EQ(sphere.m_scale.x * sphere.m_scale.y * sphere.m_scale.z, 1.0f);
    EXPECT_EQ(eBspTreeHelper().m_pBspTree, nullptr);

    // The expected frustum is built by the same class from the default angles and distances, so
    // the byte comparison also covers whatever SetFOV derives from them.
    mFrustum frustum;
    frustum.SetFOV(90.0f, 90.0f, 5.0f, 100.0f);
    eFrustumHelper const frustumHelper;
    EXPECT_EQ(std::memcmp(&frustumHelper.m_frustum, &frustum, sizeof frustum), 0);

    eGridHelper grid;
    EXPECT_EQ(grid.m_fCellSize, 0.5f);
    EXPECT_EQ(grid.m_nCellsX, 16);
    EXPECT_EQ(grid.m_nCellsY, 16);
    EXPECT_EQ(grid.m_nMajorPeriod, -1);

    eMeshHelper mesh;
    EXPECT_EQ(mesh.m_pIndices, nullptr);
    EXPECT_EQ(mesh.m_pVertices, nullptr);
    EXPECT_EQ(mesh.m_nTriangleCount, 0);
    EXPECT_EQ(mesh.m_nPositionOffset, 0u);
    EXPECT_EQ(eMeshShapeHelper().m_pMeshShape, nullptr);

    eNavMeshHelper nav;
    uint32_t const navColors[] = {0x1A00CC00, 0x1000AA00, 0x20FFFFFF, 0x2000FF00,
                                  0xF0CCCCCC, 0xFFFAFA00, 0xA1FAFA00, 0x50FAFA00};
    // The table is read by index up to COLOR_COUNT, so it needs an entry for each colour, in the
    // order of the enumerators.
    for (int i = 0; i < eNavMeshHelper::COLOR_COUNT; ++i)
        EXPECT_EQ(nav.m_colors[i].GetValue(), navColors[i]) << i;
    EXPECT_EQ(nav.m_navMesh.m_nHandle, 0u);
    EXPECT_EQ(nav.m_nHighlights + nav.m_nAnnotations + nav.m_nSpare, 0);
    // A bitwise and gives -1 only when both operands have every bit set, so one comparison proves
    // that both members are -1; -1 & 5, for instance, would give 5.
    for (auto const* pTable : {&nav.m_highlights[0], &nav.m_annotations[0], &nav.m_spare[0]})
        EXPECT_EQ(pTable->m_nTriangle & pTable->m_nValue, -1);
    // Entries far into the arrays show that the -1 fill does not stop after the first one.
    EXPECT_EQ(nav.m_highlights[380].m_nValue, -1);
    EXPECT_EQ(nav.m_annotations[126].m_nTriangle, -1);
    EXPECT_EQ(nav.m_spare[380].m_nTriangle, -1);
    EXPECT_EQ(nav.m_nOptions, 11u);
    EXPECT_EQ(nav.m_fTickSpacing, 0.35f);
    EXPECT_EQ(nav.m_fTickLength, 0.1f);

    eRayHelper ray;
    EXPECT_EQ(ray.m_ray.dir.y, 1.0f);
    EXPECT_EQ(ray.m_ray.length, 1.0f);
    EXPECT_EQ(ray.m_headColor.GetValue(), 0xFFFFFFFFu);

    ePathHelper path;
    EXPECT_EQ(path.m_pPath, nullptr);
    uint32_t const pathColors[] = {path.m_pointColor.GetValue(), path.m_selectedColor.GetValue(),
                                   path.m_boxColor.GetValue(),   path.m_firstColor.GetValue(),
                                   path.m_lastColor.GetValue(),  path.m_frameColor.GetValue()};
    // Matched by index with pathColors above, so both lists must keep the same order: point,
    // selected, box, first, last, frame.
    uint32_t const expected[] = {0xFF00FF00, 0xFF00FFFF, 0x40FFFFFF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pathColors[i], expected[i]) << i;
    EXPECT_EQ(path.m_nSelected, 0);
    EXPECT_EQ(path.m_selected[0], -1);
    EXPECT_EQ(path.m_selected[1023], -1);
    EXPECT_EQ(path.m_fBoxHalfSize, 0.125f);
    EXPECT_EQ(path.m_fFrameAxisLength, 1.0f);
    EXPECT_EQ(path.m_bDrawEveryPoint, 1);
    EXPECT_EQ(path.m_bDrawFrames, 1);

    eTriangleListHelper list;
    EXPECT_EQ(list.m_triangles.m_pData, nullptr);
    EXPECT_EQ(list.m_values.m_nCount, 0);
}

// Every kind's clone is of its kind, on the platform heap, with the base
// fields and the kind's own data copied.
TEST(eGeomHelper, CloneCopiesEveryFieldOfEachKind)
{
    // Declared before the helper that points at it, so it is destroyed after it, and it is still
    // there to be examined once the clones are gone.
    ePath path(nullptr);
    eNavMeshHelper nav;
    SetBase(nav);
    // The values set on the sources from here on differ from the constructor's, so a clone that
    // was merely constructed and not copied would fail. Entries deep in the arrays, such as
    // m_spare[380], catch a copy that stops early.
    nav.m_colors[3] = eColor(0x01020304);
    nav.m_nHighlights = 2;
    nav.m_highlights[1] = {7, 9};
    nav.m_spare[380].m_nValue = 5;
    nav.m_nOptions = 0x1F;
    nav.m_fTickLength = 2.5f;

    eGridHelper grid;
    SetBase(grid);
    grid.m_nCellsY = 3;
    grid.m_nMajorPeriod = 4;
    grid.m_bDrawAxes = 1;
    grid.m_nStartY = 2;
    grid.m_gridFrame.position.Set(1.0f, 2.0f, 3.0f);
    grid.m_fAxisOffsetY = -0.5f;

    ePathHelper pathHelper;
    SetBase(pathHelper);
    pathHelper.m_pPath = &path;
    pathHelper.m_nSelected = 1;
    pathHelper.m_selected[1023] = 12;
    pathHelper.m_bDrawFrames = 0;

    eSphereHelper sphere;
    SetBase(sphere);
    sphere.m_sphere = mSphere(mVec3(1.0f, 2.0f, 3.0f), 4.0f);
    sphere.m_scale.Set(1.0f, 2.0f, 0.5f);

    eRayHelper ray;
    SetBase(ray);
    ray.m_ray.length = 7.0f;
    ray.m_headColor = eColor(0x11223344);

    eCapsuleHelper capsule;
    SetBase(capsule);
    capsule.m_b.Set(0.0f, 0.0f, 2.0f);
    capsule.m_fRadius = 0.5f;

    eBoxHelper unsetBox;
    // Gets base fields but no box, so the inverted default corners have to survive the copy as
    // they are.
    SetBase(unsetBox);

    struct Case {
        char const* pWhat;
        eGeomHelper const* pSource;
        // Takes the owning pointer by reference, so the clone still belongs to the loop below.
        // std::function lets the path's lambda, which captures the local path, sit in the same
        // table as the lambdas that capture nothing.
        std::function<void(OwnedHelper const&)> check;
    } const cases[] = {
        {"navigation mesh", &nav,
         [](OwnedHelper const& p) {
             auto const& c = As<eNavMeshHelper>(p);
             EXPECT_EQ(c.m_colors[3].GetValue(), 0x01020304u);
             EXPECT_EQ(c.m_nHighlights, 2);
             EXPECT_EQ(c.m_highlights[1].m_nTriangle, 7);
             EXPECT_EQ(c.m_highlights[1].m_nValue, 9);
             EXPECT_EQ(c.m_spare[380].m_nValue, 5);
             EXPECT_EQ(c.m_nOptions, 0x1Fu);
             EXPECT_EQ(c.m_fTickLength, 2.5f);
         }},
        {"grid", &grid,
         [](OwnedHelper const& p) {
             auto const& c = As<eGridHelper>(p);
             EXPECT_EQ(c.m_nCellsY, 3);
             EXPECT_EQ(c.m_nMajorPeriod, 4);
             EXPECT_EQ(c.m_bDrawAxes, 1);
             EXPECT_EQ(c.m_nStartY, 2);
             EXPECT_EQ(c.m_gridFrame.position.y, 2.0f);
             EXPECT_EQ(c.m_fAxisOffsetY, -0.5f);
         }},
        {"path", &pathHelper,
         [&](OwnedHelper const& p) {
             auto const& c = As<ePathHelper>(p);
             EXPECT_EQ(c.m_pPath, &path) << "the pointer, not a copy of the path";
             EXPECT_EQ(c.m_nSelected, 1);
             EXPECT_EQ(c.m_selected[1023], 12);
             // An entry the source never set keeps its default, so the array is carried over as a
             // whole and not just its used part.
             EXPECT_EQ(c.m_selected[0], -1);
             EXPECT_EQ(c.m_bDrawFrames, 0);
         }},
        {"sphere", &sphere,
         [](OwnedHelper const& p) {
             auto const& c = As<eSphereHelper>(p);
             EXPECT_EQ(c.m_sphere.GetCenter().z, 3.0f);
             EXPECT_EQ(c.m_sphere.GetRadius(), 4.0f);
             EXPECT_EQ(c.m_scale.y, 2.0f);
         }},
        {"ray", &ray,
         [](OwnedHelper const& p) {
             auto const& c = As<eRayHelper>(p);
             EXPECT_EQ(c.m_ray.length, 7.0f);
             EXPECT_EQ(c.m_headColor.GetValue(), 0x11223344u);
         }},
        {"capsule", &capsule,
         [](OwnedHelper const& p) {
             auto const& c = As<eCapsuleHelper>(p);
             EXPECT_EQ(c.m_b.z, 2.0f);
             EXPECT_EQ(c.m_fRadius, 0.5f);
         }},
        {"box never given a box", &unsetBox,
         [](OwnedHelper const& p) {
             auto const& c = As<eBoxHelper>(p);
             EXPECT_EQ(c.m_box.min.x, FLT_MAX);
             EXPECT_EQ(c.m_box.max.z, -FLT_MAX);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        OwnedHelper pClone(c.pSource->Clone());
        // Has to stop the test on null, since the checks after it dereference the clone.
        ASSERT_NE(pClone, nullptr);
        EXPECT_NE(pClone.get(), c.pSource);
        EXPECT_TRUE(OnPlatformHeap(pClone.get()));
        ExpectBase(*pClone);
        c.check(pClone);
    }
    // Deleting the path helper's clone left the path alone.
    EXPECT_EQ(path.GetNumPoints(), 0);

    // The kinds without data of their own beyond the base.
    eOCSHelper ocs;
    eLineHelper line;
    eBspTreeHelper bsp;
    eCircleHelper circle;
    eCylinderHelper cylinder;
    eFrustumHelper frustum;
    eMeshHelper mesh;
    eMeshShapeHelper meshShape;
    eTriangleHelper triangle;
    // The element type is spelled out because the addresses have nine different pointer types,
    // from which a plain braced list could not deduce a common one.
    for (eGeomHelper* pHelper : std::initializer_list<eGeomHelper*>{&ocs, &line, &bsp, &circle, &cylinder, &frustum,
                                                                    &mesh, &meshShape, &triangle}) {
        SetBase(*pHelper);
        OwnedHelper pClone(pHelper->Clone());
        ASSERT_NE(pClone, nullptr);
        eGeomHelper const& clone = *pClone;
        // Both sides are dynamic types, so this one line serves every kind in the list.
        EXPECT_EQ(typeid(clone), typeid(*pHelper));
        ExpectBase(*pClone);
    }
}

// The triangle list's clone gets storage of its own of ceil(count / 4) x 6
// triangles; an empty array gets none.
TEST(eGeomHelper, TriangleListCloneHasStorageOfItsOwn)
{
    // The optional allows the source to be destroyed in the middle of the test while its clone
    // lives on.
    std::optional<eTriangleListHelper> pSource;
    pSource.emplace();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pSource->m_triangles.Add(Triangle(static_cast<float>(i + 1))));
    // Noted now because the source is gone later; it is used for comparing addresses.
    mTriangle const* pSourceData = pSource->m_triangles.m_pData;

    OwnedHelper pClone(pSource->Clone());
    auto const& clone = As<eTriangleListHelper>(pClone);
    EXPECT_EQ(clone.m_triangles.m_nCount, 5);
    // Five triangles round up to two groups of four, and 2 x 6 gives 12.
    EXPECT_EQ(clone.m_triangles.m_nCapacity, 12);
    EXPECT_NE(clone.m_triangles.m_pData, pSourceData);
    EXPECT_TRUE(OnPlatformHeap(clone.m_triangles.m_pData));
    EXPECT_EQ(clone.m_values.m_pData, nullptr);
    EXPECT_EQ(clone.m_values.m_nCapacity, 0);

    // The source goes; the clone's triangles stay as they were.
    pSource.reset();
    // If the clone shared the source's storage, these reads would touch memory that was freed with
    // the source.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(clone.m_triangles.m_pData[i].v[0].x, static_cast<float>(i + 1));
        EXPECT_EQ(clone.m_triangles.m_pData[i].mask, static_cast<unsigned>(i + 1));
    }

    // Capacities of the copy for a few counts.
    struct Case {
        int nCount;
        // The counts sit on both sides of a step: 4 still needs one group and gets 6, 5 needs two
        // and gets 12; 8 stays at 12 and 9 goes to 3 x 6 = 18.
        int nCapacity;
    } const cases[] = {{1, 6}, {4, 6}, {5, 12}, {8, 12}, {9, 18}};
    for (Case const& c : cases) {
        eTriangleListHelper source;
        for (int i = 0; i < c.nCount; ++i)
            ASSERT_TRUE(source.m_values.Add(static_cast<uint32_t>(i)));
        eTriangleListHelper copy;
        // Uses assignment instead of Clone, and the values instead of the triangles, so the
        // capacity rule is checked for the other array and the other way of copying too.
        copy = source;
        EXPECT_EQ(copy.m_values.m_nCount, c.nCount);
        EXPECT_EQ(copy.m_values.m_nCapacity, c.nCapacity) << c.nCount;
        EXPECT_EQ(copy.m_values.m_pData[c.nCount - 1], static_cast<uint32_t>(c.nCount - 1));
    }
}

// With the platform heap exhausted, Clone gives null; with room for the
// helper but not for its triangles, the clone is empty and sound.
TEST(eGeomHelper, CloneWithoutHeapRoom)
{
    // 100 triangles: a copy needs 150 of them, several kilobytes.
    eTriangleListHelper source;
    SetBase(source);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(source.m_triangles.Add(Triangle(1.0f)));

    std::vector<void*> blocks;
    // Each size is requested until it fails, and the next smaller one then fills the gaps that
    // were left. After the last round not even a request for 16 bytes succeeds, so no helper can
    // fit.
    for (unsigned long nSize : {1ul << 20, 1ul << 16, 1ul << 12, 1ul << 8, 1ul << 4})
        while (void* p = cPlatformMalloc(nSize, false))
            blocks.push_back(p);
    EXPECT_EQ(source.Clone(), nullptr);
    EXPECT_EQ(eBoxHelper().Clone(), nullptr);

    // Give the smallest blocks back, last taken first, until the helper
    // itself fits: the room left is far below the triangles' storage.
    OwnedHelper pClone;
    // Ends when a clone succeeds or when there is nothing left to give back. A failed Clone
    // returns null, which leaves pClone empty and the loop running.
    while (!pClone && !blocks.empty()) {
        cPlatformFree(blocks.back(), false);
        blocks.pop_back();
        pClone.reset(source.Clone());
    }
    // The remaining blocks go back before the assertion below, which leaves the test if it fails;
    // otherwise later tests would start with an exhausted heap.
    for (void* p : blocks)
        cPlatformFree(p, false);
    ASSERT_NE(pClone, nullptr);
    auto const& clone = As<eTriangleListHelper>(pClone);
    // Count and capacity must be zero along with the pointer. A count of 100 over null storage
    // would send the next reader through a null pointer.
    EXPECT_EQ(clone.m_triangles.m_pData, nullptr);
    EXPECT_EQ(clone.m_triangles.m_nCount, 0);
    EXPECT_EQ(clone.m_triangles.m_nCapacity, 0);
    ExpectBase(clone);
}

namespace {

// A helper that notes its destruction.
class NotingHelper : public eBoxHelper {
public:
    // The list is borrowed and written to during destruction, so it has to outlive the helper.
    explicit NotingHelper(std::vector<NotingHelper const*>* pDeleted) : m_pDeleted(pDeleted) {}
    // Runs when the helper is deleted through a base pointer, because the destructor is virtual.
    // The address is recorded for comparison and must not be dereferenced afterwards.
    ~NotingHelper() override { m_pDeleted->push_back(this); }
    std::vector<NotingHelper const*>* m_pDeleted;
};

} // namespace

// The set deletes each helper it holds once, through its kind's destructor
// (a triangle list frees its storage: the sanitizer sees no leak); the
// program's own set is empty and so deletes nothing.
TEST(eGeomHelper, HelperSetDeletesWhatItHolds)
{
    EXPECT_EQ(s_geomHelperBuffer.GetCount(), 0);
    EXPECT_EQ(s_geomHelperBuffer.GetRoot(), nullptr);

    // Declared outside the scope of the sets, so that the helpers can still write to it while a
    // set is being destroyed.
    std::vector<NotingHelper const*> deleted;
    {
        eGeomHelperSet empty;
    }
    std::vector<NotingHelper*> helpers;
    {
        eGeomHelperSet set;
        for (int i = 0; i < 5; ++i) {
            // The helper is built in platform heap memory, where clones live too, because the set
            // will delete it; a local variable could not be handed over like this.
            void* p = cPlatformMalloc(sizeof(NotingHelper), false);
            ASSERT_NE(p, nullptr);
            helpers.push_back(new (p) NotingHelper(&deleted));
            ASSERT_NE(set.Add(cPtr<eGeomHelper>(helpers.back())), nullptr);
        }
        eTriangleListHelper source;
        ASSERT_TRUE(source.m_triangles.Add(Triangle(1.0f)));
        // The clone passes straight to the set, while the source stays a local that frees its own
        // triangles.
        ASSERT_NE(set.Add(cPtr<eGeomHelper>(source.Clone())), nullptr);
        EXPECT_TRUE(set.Validate());
        EXPECT_NE(set.Find(cPtr<eGeomHelper>(helpers[2])), nullptr);
        // Adding, validating and finding must not destroy anything; the deletions belong to the
        // end of this scope.
        EXPECT_TRUE(deleted.empty());
    }
    // The set held six helpers, but the triangle list keeps no note of its end, so five entries
    // are expected. Together with a count of one for each address below, this rules out both a
    // missed and a double deletion.
    ASSERT_EQ(deleted.size(), 5u);
    for (NotingHelper* p : helpers)
        EXPECT_EQ(std::count(deleted.begin(), deleted.end(), p), 1);
}
