/*
 * Puts a UI layer on a flat panel in the world, with its size, fade distance and opening event
 * taken from a template. Reset derives the bounding radius, OnAddedToWorld runs the template's
 * event against the geometry's own layer, and Update advances that layer. Cull queues a draw
 * record with a faded opacity, and Draw turns UI units into world units. Cull and Draw first
 * refresh a frame marked FLAG_NEEDS_UPDATE, since both read the local-to-world transform. Without
 * a gcUIGeomTemplate nothing is run, queued or drawn.
 */
#include "ui/gcUIGeom.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "platform/eColor.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcUIGeomTemplate, eDynamicGeomTemplate, .m_nTypeId = 131);
C_TYPE_DEFINE(gcUIGeom, eDynamicGeom, .m_nTypeId = 130);

// ---------------------------------------------------------------------------
// Template

gcUIGeomTemplate::gcUIGeomTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner), m_addedEvent(this)
{
    m_fFadeDistance = 1000.0f;
}

gcUIGeomTemplate& gcUIGeomTemplate::operator=(gcUIGeomTemplate const& source)
{
    eDynamicGeomTemplate::operator=(source);
    m_nUIWidth = source.m_nUIWidth;
    m_nUIHeight = source.m_nUIHeight;
    m_fPanelSize = source.m_fPanelSize;
    m_addedEvent = source.m_addedEvent;
    return *this;
}

void gcUIGeomTemplate::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcUIGeomTemplate const*>(pSource); p && p != this)
        operator=(*p);
}

void gcUIGeomTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    eDynamicGeomTemplate::Write(file);
    block.Write(static_cast<int>(m_nUIWidth));
    block.Write(static_cast<int>(m_nUIHeight));
    block.Write(m_fPanelSize);
    m_addedEvent.Write(file);
    block.End();
}

bool gcUIGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    // The version is tested first, so the base block is not read from a block of another version.
    // Skip moves the file past this block, which lets the caller go on with what follows.
    if (block.GetVersion() != s_nVersion || !eDynamicGeomTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    int nWidth = 0, nHeight = 0;
    float fPanel = 0.0f;
    block.Read(nWidth);
    block.Read(nHeight);
    block.Read(fPanel);
    bool const bEvent = m_addedEvent.Read(file, pPool);
    // A width of 0 divides by zero when the panel is drawn; a panel of no
    // size, or of none that is a number, has no place in the world.
    if (!bEvent || file.HasFailed() || nWidth <= 0 || nHeight <= 0 || !std::isfinite(fPanel) || !(fPanel > 0.0f)) {
        block.Skip();
        return false;
    }
    // The sizes are assigned only after every check has passed, so GetPanelHeight and Draw do not
    // divide by a rejected width. The base part and the event have been read into the object by
    // then.
    m_nUIWidth = nWidth;
    m_nUIHeight = nHeight;
    m_fPanelSize = fPanel;
    Reset(pPool, true);
    return true;
}

void gcUIGeomTemplate::Reset(cMemPool*, bool) {}

void gcUIGeomTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The actions get this template as their pFrom, while the base call above passes on the
    // caller's.
    m_addedEvent.GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

cType const* gcUIGeomTemplate::GetInstanceType() const { return gcUIGeom::Type(); }

float gcUIGeomTemplate::GetPanelHeight() const
{
    // Keeps the proportions of the UI space: a panel size of 1.0 with a UI of 640 x 480 gives 1.0
    // * 480 / 640 = 0.75.
    return m_fPanelSize * static_cast<float>(m_nUIHeight) / static_cast<float>(m_nUIWidth);
}

// ---------------------------------------------------------------------------
// Geometry

gcUIGeom::gcUIGeom(cBase* pOwner) : eDynamicGeom(pOwner), m_ui(this, gcUI::s_nWorldLayer) {}

gcUIGeom::~gcUIGeom()
{
    m_ui.CloseAllDialogs();
    // An update with no dialog open frees the closed copies waiting in the
    // layer's release queue.
    m_ui.Update(0);
}

gcUIGeom& gcUIGeom::operator=(gcUIGeom const& source)
{
    eDynamicGeom::operator=(source);
    m_ui = source.m_ui;
    return *this;
}

void gcUIGeom::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcUIGeom const*>(pSource); p && p != this)
        operator=(*p);
}

void gcUIGeom::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    eDynamicGeom::Write(file);
    block.End();
}

bool gcUIGeom::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    if (block.GetVersion() != s_nVersion || !eDynamicGeom::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}

void gcUIGeom::Reset(cMemPool*, bool)
{
    if (auto const* pTemplate = dcast<gcUIGeomTemplate const*>(GetTemplate())) {
        // Half the panel's diagonal: once the UI is taller than wide the
        // panel's corners lie beyond a radius taken from its width alone.
        float const fWidth = pTemplate->m_fPanelSize;
        float const fHeight = pTemplate->GetPanelHeight();
        // The first term is half the diagonal of a square as wide as the panel, and it wins while
        // the panel is no taller than wide. Width 1 and height 0.75 give max(0.707, 0.625) =
        // 0.707; width 1 and height 2 give max(0.707, 1.118) = 1.118.
        float const fRadius =
            std::max(fWidth * std::sqrt(2.0f) / 2.0f, std::sqrt(fWidth * fWidth + fHeight * fHeight) / 2.0f);
        if (fRadius != m_fRadius) {
            m_fRadius = fRadius;
            SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
        }
    }
    m_nCullMask = 1;
}

void gcUIGeom::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                    int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    // One cull id can reach this geometry more than once. The mark is set before the other tests,
    // so a panel rejected by them is not tested again under the same id either.
    if (m_nCullMark == nCullId)
        return;
    m_nCullMark = nCullId;
    auto const* pTemplate = dcast<gcUIGeomTemplate const*>(GetTemplate());
    if (m_fOpacityScale == 0.0f || nNumOverrides != 0 || pOverrides || !pTemplate)
        return;
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        const_cast<gcUIGeom*>(this)->UpdateLocalToWorld();
    // An orthographic camera gives distance 0, so its panels do not fade. Otherwise the distance
    // is scaled by the camera's field of view factor before it is compared with the fade distance.
    float const fDistance = camera.IsOrtho()
        ? 0.0f
        : camera.m_cameraToWorld.position.Distance(m_localToWorld.position) * camera.m_fFOVScale;
    float const fFadeStart = pTemplate->m_fFadeDistance + 1.0f;
    // Full opacity lasts until one unit past the fade distance, then falls to 0 over two more
    // units. With a fade distance of 1000 the factor is 1 up to 1001, 0.5 at 1002 and 0 from 1003
    // on, where no record is queued.
    float const fFade = fDistance <= fFadeStart ? 1.0f : std::max(0.0f, 1.0f - (fDistance - fFadeStart) * 0.5f);
    if (fFade == 0.0f)
        return;
    pBins->AddDrawInfo(nullptr, nullptr, s_nPassBits, s_nSortFlags, &camera, this, 0, fDistance,
                       fFade * fOpacity * m_fOpacityScale, 1.0f);
}

void gcUIGeom::Draw(eDrawInfo const& info) const
{
    auto const* pTemplate = dcast<gcUIGeomTemplate const*>(GetTemplate());
    if (!pTemplate || !info.m_pCamera)
        return;
    float const fWidth = static_cast<float>(pTemplate->m_nUIWidth);
    float const fHeight = static_cast<float>(pTemplate->m_nUIHeight);
    // The UI rectangle is centred on the origin, so the geometry's position is the middle of the
    // panel: 640 x 480 runs from -320 to 320 and from -240 to 240.
    eRect const screen(-fWidth / 2.0f, -fHeight / 2.0f, fWidth, fHeight);
    float const fScale = pTemplate->m_fPanelSize / fWidth;
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        const_cast<gcUIGeom*>(this)->UpdateLocalToWorld();
    // The scale goes into a copy, which leaves m_localToWorld unscaled for culling and later
    // frames. Only the axes are scaled; the position is already in world units.
    mOCS frame = m_localToWorld;
    frame.right.Scale(fScale);
    frame.forward.Scale(fScale);
    frame.up.Scale(fScale);
    m_ui.Draw(*info.m_pCamera, frame, screen);
}

void gcUIGeom::OnAddedToWorld()
{
    auto const* pTemplate = dcast<gcUIGeomTemplate const*>(GetTemplate());
    if (!pTemplate)
        return;
    // The event's actions find their layer through this global. The previous value is put back
    // after Run, so code that was working on another layer continues with its own.
    gcUI* const pSaved = gcUI::s_pCurUI;
    gcUI::s_pCurUI = &m_ui;
    gcEventParams params;
    params.m_pInitiator = GetOwner();
    params.m_bHandled = true;
    gcEventStackData stackData;
    pTemplate->m_addedEvent.Run(&params, stackData);
    gcUI::s_pCurUI = pSaved;
}

void gcUIGeom::Update(cTimeValue step)
{
    m_ui.Update(step);
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        UpdateLocalToWorld();
}
