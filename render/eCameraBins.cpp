#include "render/eCameraBins.h"

#include "core/cSaturate.h"
#include "render/eGeomMtl.h"
#include "world/eGeom.h"

#include <algorithm>

namespace {

// Draw layer without a material, and the queue's forced layer at start.
constexpr int kDefaultLayer = 2;
constexpr int kMaxLayer = 7;

template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The stable identity of a material: its object handle.
uint32_t MaterialIdentity(eMaterial const* pMaterial) { return pMaterial ? pMaterial->GetHandle() : 0; }

uint32_t GeomIdentity(eGeom const* pGeom) { return pGeom ? pGeom->GetSerial() : 0; }

// The geometry tie-break. A geometry built off the main thread takes its
// serial the first time it is asked, so which of two new geometries is
// asked first decides their order: both comparisons below ask through this
// one function, the second geometry first, in statements of their own (as
// arguments of one call the order would be the compiler's, and the frames
// of two builds would differ).
int GeomOrder(eGeom const* pA, eGeom const* pB)
{
    uint32_t const nB = GeomIdentity(pB);
    uint32_t const nA = GeomIdentity(pA);
    return Order(nA, nB);
}

// What Sort moves in place of a record: the record's compared fields,
// packed so that most comparisons end on one integer, and where the record
// came from.
//
// m_nKey holds, from the top: camera index (8 bits), the key (16), then for
// a depth-sorted key the distance key offset to unsigned (16); otherwise
// the texture key (16) and the vertex shader's rank among the queue's
// distinct shaders in address order (16). A layer-0 record holds 0 for the
// key and its sequence number in the rank's place: without bits above the
// layer its key is below every other layer's, and two of them order by
// sequence alone. Fields a record's comparison never reaches are 0 (and
// the geometry null), so they tie.
struct SortEntry {
    uint64_t m_nKey;
    uint32_t m_nMaterial;
    uint16_t m_nUserValue;
    uint16_t m_nIndex;
    eGeom const* m_pGeom;
};

// The same result as eCameraBinsCompareDrawInfos on the entries' records.
struct CompareSortEntries {
    int operator()(SortEntry const& a, SortEntry const& b) const
    {
        if (a.m_nKey != b.m_nKey)
            return a.m_nKey < b.m_nKey ? -1 : 1;
        if (a.m_nMaterial != b.m_nMaterial)
            return a.m_nMaterial < b.m_nMaterial ? -1 : 1;
        if (int const n = GeomOrder(a.m_pGeom, b.m_pGeom))
            return n;
        return Order(a.m_nUserValue, b.m_nUserValue);
    }
};

// The distinct vertex shaders of a queue in address order.
class ShaderRanks {
public:
    // Room for one shader per record.
    void Add(eVertexShader const* pShader)
    {
        if (m_nCount > 0 && pShader == m_pShaders[m_nLast])
            return;
        eVertexShader const** pEnd = m_pShaders + m_nCount;
        eVertexShader const** p = std::lower_bound(m_pShaders, pEnd, pShader, Less);
        if (p == pEnd || *p != pShader) {
            std::copy_backward(p, pEnd, pEnd + 1);
            *p = pShader;
            ++m_nCount;
        }
        m_nLast = static_cast<int>(p - m_pShaders);
    }
    uint16_t Rank(eVertexShader const* pShader)
    {
        if (pShader != m_pShaders[m_nLast])
            m_nLast = static_cast<int>(std::lower_bound(m_pShaders, m_pShaders + m_nCount, pShader, Less) - m_pShaders);
        return static_cast<uint16_t>(m_nLast);
    }

private:
    static bool Less(eVertexShader const* a, eVertexShader const* b)
    {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    }
    eVertexShader const* m_pShaders[eCameraBins::s_nMaxDrawInfos];
    int m_nCount = 0;
    int m_nLast = 0;
};

// Records whose order the packed entries give: a layer-0 record with key
// bits above the layer compares by key against other layers but by
// sequence against layer 0, which no single key can hold.
bool PackableKeys(eDrawInfo const* pInfos, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        uint16_t const nKey = pInfos[i].m_nSortKey;
        // Layer 0 with a bit above the layer's.
        if ((nKey & eDrawInfo::KEY_LAYER) == 0 && nKey > eDrawInfo::KEY_LAYER)
            return false;
    }
    return true;
}

SortEntry PackRecord(eDrawInfo const& info, uint16_t nShaderRank, int nIndex)
{
    uint64_t const nCamera = uint64_t{info.m_nCameraIndex} << 16;
    SortEntry entry{0, 0, 0, static_cast<uint16_t>(nIndex), nullptr};
    if ((info.m_nSortKey & eDrawInfo::KEY_LAYER) == 0) {
        entry.m_nKey = (nCamera << 40) | (uint64_t{info.m_nSequence} << 8);
    } else if (info.m_nSortKey & eDrawInfo::KEY_DEPTH_SORT) {
        uint16_t const nDistance = static_cast<uint16_t>(static_cast<uint16_t>(info.m_nDistanceKey) ^ 0x8000);
        entry.m_nKey = ((nCamera | info.m_nSortKey) << 40) | (uint64_t{nDistance} << 24);
    } else {
        entry.m_nKey =
            ((nCamera | info.m_nSortKey) << 40) | (uint64_t{info.m_nTextureKey} << 24) | (uint64_t{nShaderRank} << 8);
        entry.m_nMaterial = MaterialIdentity(info.m_pMaterial);
        entry.m_pGeom = info.m_pGeom;
        entry.m_nUserValue = info.m_nUserValue;
    }
    return entry;
}

// Puts record entries[i].m_nIndex at i for every i, one cycle of the
// permutation at a time, each record moving once.
void Permute(eDrawInfo* pInfos, SortEntry* pEntries, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        if (pEntries[i].m_nIndex == i)
            continue;
        eDrawInfo const first = pInfos[i];
        int j = i;
        for (;;) {
            int const nFrom = pEntries[j].m_nIndex;
            pEntries[j].m_nIndex = static_cast<uint16_t>(j);
            if (nFrom == i) {
                pInfos[j] = first;
                break;
            }
            pInfos[j] = pInfos[nFrom];
            j = nFrom;
        }
    }
}

} // namespace

constinit eGeom const* eCameraBins::s_pLastDrawnGeom = nullptr;
constinit eCamera const* eCameraBins::s_pLastCamera = nullptr;
constinit eVertexShader const* eCameraBins::s_pLastVertexShader = nullptr;
constinit eRenderTarget* eCameraBins::s_pLastRenderTarget = nullptr;
constinit uint32_t eCameraBins::s_nLastSortFlags = 0xFFFFFFFF;
constinit int eCameraBins::s_nLastLayer = -1;

eCameraBins::eCameraBins(unsigned short nGeomCullFlags, eWorld const* pWorld)
    : m_pWorld(pWorld), m_nGeomCullFlags(nGeomCullFlags), m_nNumDrawInfos(0), m_bForceLayer(false),
      m_nForcedLayer(kDefaultLayer), m_nNumCameras(0), m_pSourceCameras{},
      m_pCurRenderTarget(nullptr), m_nLayerCounts{}, m_nCameraIndex(0)
{
}

bool eCameraBins::AddCamera(eCamera const* pCamera)
{
    if (m_nNumCameras >= s_nMaxCameras)
        return false;
    m_pSourceCameras[m_nNumCameras] = pCamera;
    m_screenCameras[m_nNumCameras].MakeOrtho(pCamera, false);
    ++m_nNumCameras;
    return true;
}

eDrawInfo* eCameraBins::AddDrawInfo(eGeomMtl const* pMaterial, eVertexShader const* pShader, unsigned int nCullFlags,
                                    unsigned short nSortFlags, eCamera const* pCamera, eGeom const* pGeom,
                                    unsigned short nUserValue, float fDistance, float fOpacity, float fFade)
{
    if (!(nCullFlags & m_nGeomCullFlags) || m_nNumDrawInfos >= s_nMaxDrawInfos)
        return nullptr;
    unsigned int nKey = nSortFlags;
    int nLayer = kDefaultLayer;
    if (pMaterial) {
        if (pMaterial->m_nModeFlags & eGeomMtl::MODE_NEVER_QUEUED)
            return nullptr;
        if (pMaterial->m_nModeFlags & eGeomMtl::MODE_ALPHA_WRITE)
            nKey |= eDrawInfo::KEY_ALPHA_WRITE;
        if (!(pMaterial->m_nModeFlags & eGeomMtl::MODE_ALPHA_TEST))
            nKey |= eDrawInfo::KEY_NO_ALPHA_TEST;
        nLayer = pMaterial->m_nDrawLayer;
    } else {
        nKey |= eDrawInfo::KEY_NO_ALPHA_TEST;
    }
    eDrawInfo& info = m_drawInfos[m_nNumDrawInfos++];
    if (m_bForceLayer)
        nLayer = m_nForcedLayer;
    // A layer from a data file outside 0..7 would spill into the key's other
    // bits; layers 7 and up and camera indices above 4 have no counter.
    if (nLayer < 0)
        nLayer = 0;
    else if (nLayer > kMaxLayer)
        nLayer = kMaxLayer;
    nKey |= static_cast<unsigned int>(nLayer) << eDrawInfo::KEY_LAYER_SHIFT;
    if (nLayer < s_nNumCountedLayers && m_nCameraIndex < s_nNumCountedCameras)
        ++m_nLayerCounts[nLayer][m_nCameraIndex];

    info.m_pMaterial = pMaterial;
    if (fOpacity < 1.0f)
        nKey |= eDrawInfo::KEY_TRANSLUCENT;
    uint16_t nTextureKey = 0;
    if (pMaterial) {
        if (pMaterial->m_nBlendMode != 0)
            nKey |= eDrawInfo::KEY_BLEND;
        if (pMaterial->m_textures[0].Get())
            nTextureKey = static_cast<uint16_t>(pMaterial->m_textures[0].m_nHandle & 0xFFFF);
    }
    info.m_nSortKey = static_cast<uint16_t>(nKey);
    info.m_nTextureKey = nTextureKey;
    info.m_pVertexShader = pShader;
    info.m_nUserValue = nUserValue;
    info.m_pGeom = pGeom;
    info.m_pCamera = pCamera;
    info.m_fOpacity = fOpacity;
    info.m_nCameraIndex = m_nCameraIndex;
    // Both saturate: a distance beyond 6553.4 or a fade outside 0..1 has no
    // value of the field's width.
    info.m_nDistanceKey = cTruncSat<int16_t>(5.0f * fDistance);
    info.m_nFade = cTruncSat<uint8_t>(255.0f * fFade);
    info.m_nSequence = static_cast<uint16_t>(m_nNumDrawInfos);
    return &info;
}

int eCameraBinsCompareDrawInfos::operator()(eDrawInfo const& a, eDrawInfo const& b) const
{
    if (int const n = Order(a.m_nCameraIndex, b.m_nCameraIndex))
        return n;
    if ((a.m_nSortKey & eDrawInfo::KEY_LAYER) == 0 && (b.m_nSortKey & eDrawInfo::KEY_LAYER) == 0)
        return Order(a.m_nSequence, b.m_nSequence);
    if (int const n = Order(a.m_nSortKey, b.m_nSortKey))
        return n;
    if (a.m_nSortKey & eDrawInfo::KEY_DEPTH_SORT)
        return Order(a.m_nDistanceKey, b.m_nDistanceKey);
    if (int const n = Order(a.m_nTextureKey, b.m_nTextureKey))
        return n;
    // Stable identities where addresses would depend on the host's arenas.
    if (int const n =
            Order(reinterpret_cast<uintptr_t>(a.m_pVertexShader), reinterpret_cast<uintptr_t>(b.m_pVertexShader)))
        return n;
    if (int const n = Order(MaterialIdentity(a.m_pMaterial), MaterialIdentity(b.m_pMaterial)))
        return n;
    if (int const n = GeomOrder(a.m_pGeom, b.m_pGeom))
        return n;
    return Order(a.m_nUserValue, b.m_nUserValue);
}

// The quicksort runs on packed entries, which compare in a few integer steps
// and are half a record to move; since they compare exactly as their
// records do, it takes the same steps, and the records are then put where
// their entries went.
void eCameraBins::Sort()
{
    int const nCount = m_nNumDrawInfos;
    if (nCount < 2)
        return;
    if (!PackableKeys(m_drawInfos, nCount)) {
        cQuickSort(m_drawInfos, nCount, eCameraBinsCompareDrawInfos());
        return;
    }
    ShaderRanks ranks;
    for (int i = 0; i < nCount; ++i)
        ranks.Add(m_drawInfos[i].m_pVertexShader);
    SortEntry entries[s_nMaxDrawInfos];
    for (int i = 0; i < nCount; ++i)
        entries[i] = PackRecord(m_drawInfos[i], ranks.Rank(m_drawInfos[i].m_pVertexShader), i);
    cQuickSort(entries, nCount, CompareSortEntries());
    Permute(m_drawInfos, entries, nCount);
}
