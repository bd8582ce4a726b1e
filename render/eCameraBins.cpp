#include "render/eCameraBins.h"

#include "core/cSaturate.h"
#include "render/eGeomMtl.h"
#include "world/eGeom.h"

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
    if (int const n = Order(GeomIdentity(a.m_pGeom), GeomIdentity(b.m_pGeom)))
        return n;
    return Order(a.m_nUserValue, b.m_nUserValue);
}

void eCameraBins::Sort() { cQuickSort(m_drawInfos, m_nNumDrawInfos, eCameraBinsCompareDrawInfos()); }
