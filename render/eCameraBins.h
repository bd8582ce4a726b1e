#pragma once
// One frame's (or pass's) draw queue. Culling appends one draw record per
// piece of geometry and material a camera sees; the queue sorts the records
// by a 16-bit key and a chain of tie-breaks and draws them in order,
// changing camera, render target, fog, stencil, material, blending and
// vertex shader only when the next record needs another. Each record is
// drawn by its geometry's Draw.
//
// The queue allocates nothing: the records are a fixed array inside it,
// which its owner places in memory.
#include "core/cSort.h"
#include "render/eCamera.h"

#include <cstdint>

class eGeom;
class eGeomMtl;
class eMaterial;
class eRenderTarget;
class eVertexShader;
class eWorld;

// One draw record.
struct eDrawInfo {
    // Sort key bits.
    enum : uint16_t {
        KEY_PASS = 0x0003,
        // The material's alpha test is off (or there is no material).
        KEY_NO_ALPHA_TEST = 0x0004,
        // The material writes the frame buffer's alpha.
        KEY_ALPHA_WRITE = 0x0008,
        KEY_TRANSLUCENT = 0x0010,
        // The material blends (blend mode other than 0).
        KEY_BLEND = 0x0020,
        // Equal keys order by distance.
        KEY_DEPTH_SORT = 0x0080,
        KEY_CAMERA_EFFECT = 0x0100,
        KEY_LAYER_SHIFT = 9,
        KEY_LAYER = 0x0E00,
    };

    int GetLayer() const { return (m_nSortKey & KEY_LAYER) >> KEY_LAYER_SHIFT; }

    uint16_t m_nSortKey;
    // The low 16 bits of the material's first texture handle, 0 without.
    uint16_t m_nTextureKey;
    // The caller's number for the part of the geometry to draw.
    uint16_t m_nUserValue;
    uint8_t m_nCameraIndex;
    // 255 x the caller's fade.
    uint8_t m_nFade;
    eVertexShader const* m_pVertexShader;
    eMaterial const* m_pMaterial;
    eGeom const* m_pGeom;
    eCamera const* m_pCamera;
    float m_fOpacity;
    // The queue's record count after insertion (1 for the first).
    uint16_t m_nSequence;
    // 5 x the distance, truncated toward zero.
    int16_t m_nDistanceKey;
};

// The comparison of two records: -1 when a draws first, 0 for a tie, 1.
struct eCameraBinsCompareDrawInfos {
    int operator()(eDrawInfo const& a, eDrawInfo const& b) const;
};

class eCameraBins {
public:
    static constexpr int s_nMaxDrawInfos = 3000;
    static constexpr int s_nMaxCameras = 5;
    // Layers 0 to 6 and camera indices 0 to 4 have counters.
    static constexpr int s_nNumCountedLayers = 7;
    static constexpr int s_nNumCountedCameras = 5;

    // Empty, force layer off, forced layer 2, no cameras.
    eCameraBins(unsigned short nGeomCullFlags, eWorld const* pWorld);
    eCameraBins(eCameraBins const&) = delete;
    eCameraBins& operator=(eCameraBins const&) = delete;

    unsigned short GetGeomCullFlags() const { return m_nGeomCullFlags; }
    // While forcing, every inserted record takes the forced layer (the
    // world's bins set it for their geometry).
    void SetForceLayer(bool bForce, int nLayer)
    {
        m_bForceLayer = bForce;
        m_nForcedLayer = nLayer;
    }
    bool IsForcingLayer() const { return m_bForceLayer; }
    int GetForcedLayer() const { return m_nForcedLayer; }
    // Registers a camera culled into the queue under the current camera
    // index, with a screen copy for full-screen passes. False when all
    // slots are taken.
    bool AddCamera(eCamera const* pCamera);

    // Appends a record and returns it; null when the cull flags share no bit
    // with the queue's, the queue is full, or the material is never queued.
    eDrawInfo* AddDrawInfo(eGeomMtl const* pMaterial, eVertexShader const* pShader, unsigned int nCullFlags,
                           unsigned short nSortFlags, eCamera const* pCamera, eGeom const* pGeom,
                           unsigned short nUserValue, float fDistance, float fOpacity, float fFade);
    // Sorts the records in place.
    void Sort();
    // Sorts first when asked, then draws every record.
    void Draw(bool bSort);

    int GetNumDrawInfos() const { return m_nNumDrawInfos; }
    eDrawInfo const& GetDrawInfo(int i) const { return m_drawInfos[i]; }
    // Records inserted for a layer (0 to 6) and camera index (0 to 4).
    int GetLayerCount(int nLayer, int nCameraIndex) const { return m_nLayerCounts[nLayer][nCameraIndex]; }

    // What the last drawn record left, shared by all queues.
    static eGeom const* s_pLastDrawnGeom;
    static eCamera const* s_pLastCamera;
    static eVertexShader const* s_pLastVertexShader;
    static eRenderTarget* s_pLastRenderTarget;
    // 0xFFFF makes the next record set blending and alpha writes again.
    static uint32_t s_nLastSortFlags;
    static int s_nLastLayer;

    eWorld const* m_pWorld;
    uint16_t m_nGeomCullFlags;
    int m_nNumDrawInfos;
    eDrawInfo m_drawInfos[s_nMaxDrawInfos];
    bool m_bForceLayer;
    int m_nForcedLayer;
    int m_nNumCameras;
    eCamera const* m_pSourceCameras[s_nMaxCameras];
    eCamera m_screenCameras[s_nMaxCameras];
    eRenderTarget* m_pCurRenderTarget;
    int m_nLayerCounts[s_nNumCountedLayers][s_nNumCountedCameras];
    uint8_t m_nCameraIndex;

private:
    // Sets camera, target and viewport for a record's camera.
    void SelectCamera(eCamera const* pCamera);
    void UnselectRenderTarget();
};
