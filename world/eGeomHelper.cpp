/*
 * Copies debug geometry helpers and manages the arrays that the triangle list owns. A Clone call
 * takes platform-heap memory, constructs a default helper of the same kind in it and assigns the
 * source over it, so that kind's assignment operator decides what a copy shares or duplicates.
 * Kinds holding plain pointers share the data pointed to, while the triangle list duplicates both
 * of its arrays through Assign. Array storage comes from the platform heap too and is handed back
 * by Release, which the triangle list's destructor and a repeated Assign depend on.
 */
#include "world/eGeomHelper.h"

#include "core/cPlatformMalloc.h"

#include <cstring>
#include <new>
#include <type_traits>

mVec3 eGeomHelper::s_lightDir{0.3713900f, 0.5570860f, 0.7427810f};

eGeomHelperSet s_geomHelperBuffer;

namespace {

// Clone's steps: a block from the platform heap, a helper of the kind built
// there with its creation values, then every field copied from the source.
template <class T>
eGeomHelper* CloneOnPlatformHeap(T const& source)
{
    void* pMemory = cPlatformMalloc(sizeof(T), false);
    if (!pMemory)
        return nullptr;
    // Assignment needs a live object to write to: the triangle list's operator= releases the
    // arrays it finds, which must already be null and empty rather than raw heap bytes.
    T* pClone = new (pMemory) T();
    *pClone = source;
    return pClone;
}

} // namespace

void eGeomHelper::DrawImmediate(eCamera const&) {}

eFrustumHelper::eFrustumHelper() { m_frustum.SetFOV(90.0f, 90.0f, 5.0f, 100.0f); }

ePathHelper::ePathHelper()
{
    // An index of -1 lies outside a path, so DrawHelper skips a slot that is counted in
    // m_nSelected but was not filled.
    for (int32_t& nIndex : m_selected)
        nIndex = -1;
}

// ---------------------------------------------------------------------------
// The triangle list's arrays

template <class T>
bool eTriangleListHelper::eHeapArray<T>::Add(T const& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (m_nCount == m_nCapacity) {
        // Growth gives half as much again or more: a full array of 0, 6 or 12 elements moves to 6,
        // 12 or 24.
        int32_t const nCapacity = CapacityFor(m_nCount + 1);
        T* pData = static_cast<T*>(cPlatformMalloc(sizeof(T) * static_cast<unsigned long>(nCapacity), false));
        if (!pData)
            return false;
        if (m_nCount > 0)
            std::memcpy(static_cast<void*>(pData), m_pData, sizeof(T) * static_cast<size_t>(m_nCount));
        cPlatformFree(m_pData, false);
        m_pData = pData;
        m_nCapacity = nCapacity;
    }
    m_pData[m_nCount++] = value;
    return true;
}

template <class T>
void eTriangleListHelper::eHeapArray<T>::Release()
{
    cPlatformFree(m_pData, false);
    m_pData = nullptr;
    m_nCount = 0;
    m_nCapacity = 0;
}

template <class T>
void eTriangleListHelper::eHeapArray<T>::Assign(eHeapArray const& source)
{
    // Self-assignment must stop here, since Release below would discard the elements before they
    // were copied.
    if (&source == this)
        return;
    Release();
    if (source.m_nCount <= 0)
        return;
    int32_t const nCapacity = CapacityFor(source.m_nCount);
    T* pData = static_cast<T*>(cPlatformMalloc(sizeof(T) * static_cast<unsigned long>(nCapacity), false));
    // Without storage the copy stays empty rather than pointing at the
    // source's elements.
    if (!pData)
        return;
    for (int32_t i = 0; i < source.m_nCount; ++i)
        pData[i] = source.m_pData[i];
    m_pData = pData;
    m_nCount = source.m_nCount;
    m_nCapacity = nCapacity;
}

// The member bodies live in this source file, so other users link against these two
// instantiations; another element type needs its own line.
template struct eTriangleListHelper::eHeapArray<mTriangle>;
template struct eTriangleListHelper::eHeapArray<uint32_t>;

eTriangleListHelper::eTriangleListHelper(eTriangleListHelper const& source) : eGeomHelper(source)
{
    m_triangles.Assign(source.m_triangles);
    m_values.Assign(source.m_values);
}

eTriangleListHelper& eTriangleListHelper::operator=(eTriangleListHelper const& source)
{
    eGeomHelper::operator=(source);
    m_triangles.Assign(source.m_triangles);
    m_values.Assign(source.m_values);
    return *this;
}

eTriangleListHelper::~eTriangleListHelper()
{
    m_triangles.Release();
    m_values.Release();
}

// ---------------------------------------------------------------------------
// Clone of every kind

eGeomHelper* eBoxHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eOCSHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eLineHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eBspTreeHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eCircleHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eCapsuleHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eCylinderHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eSphereHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eFrustumHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eGridHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eMeshHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eMeshShapeHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eNavMeshHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eRayHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* ePathHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eTriangleHelper::Clone() const { return CloneOnPlatformHeap(*this); }
eGeomHelper* eTriangleListHelper::Clone() const { return CloneOnPlatformHeap(*this); }
