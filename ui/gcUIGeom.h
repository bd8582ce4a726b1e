#pragma once
// Dialogs on a flat panel placed in the 3D world. gcUIGeom is a dynamic
// geometry that owns a UI layer of its own (a world layer); it is made from
// a gcUIGeomTemplate (in the "GeomTemplates" group) through the template
// machinery. Added to a world it runs its template's event with its own
// layer current, so that the event's actions open dialogs on it; then it
// updates the layer every frame, is culled with a distance fade and draws
// the layer on a panel whose width in the world the template gives (the
// height follows from the UI width and height).
//
// gcUIGeom block, version 1 (the only one read): the dynamic geometry
// block; the layer is not stored.
// gcUIGeomTemplate block, version 1 (the only one read): the dynamic
// geometry template block, the UI width s32, the UI height s32, the panel
// size f32, the added event's block. A UI width or height of 0 or less, or
// a panel size that is not finite and above 0, fails the read.
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"
#include "script/gcEvent.h"
#include "ui/gcUI.h"

#include <cstdint>

class gcUIGeomTemplate : public eDynamicGeomTemplate {
    // Type id 131, parent eDynamicGeomTemplate, "GeomTemplates".
    C_TYPE(gcUIGeomTemplate)

public:
    static constexpr unsigned int s_nVersion = 1;

    // UI 640 x 480, panel size 1.0, fade distance 1000, an empty event.
    explicit gcUIGeomTemplate(cBase* pOwner);

    // The template part, the fade distance, the UI size, the panel size
    // and the event, its actions duplicated.
    gcUIGeomTemplate& operator=(gcUIGeomTemplate const& source);
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version, a failing base block or event, or a size out of
    // range: false, past the block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Nothing to rebuild.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The event's actions.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // gcUIGeom.
    cType const* GetInstanceType() const override;

    // The panel's height in world units.
    float GetPanelHeight() const;

    // The panel's UI space in UI units.
    int32_t m_nUIWidth = 640;
    int32_t m_nUIHeight = 480;
    // The panel's width in world units.
    float m_fPanelSize = 1.0f;
    // Run when an instance is added to the world.
    gcEvent m_addedEvent;
};

class gcUIGeom : public eDynamicGeom {
    // Type id 130, parent eDynamicGeom.
    C_TYPE(gcUIGeom)

public:
    static constexpr unsigned int s_nVersion = 1;
    // The queue passes a panel takes part in, and its record's sort flags.
    static constexpr unsigned int s_nPassBits = 0x7F;
    static constexpr unsigned short s_nSortFlags = 0x80;

    // The dynamic geometry, then the layer: owned by this geometry, a world
    // layer.
    explicit gcUIGeom(cBase* pOwner);
    // Closes every dialog of the layer and frees the closed copies.
    ~gcUIGeom() override;

    // The dynamic geometry part and the layer.
    gcUIGeom& operator=(gcUIGeom const& source);
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version or a failing base block: false, past the block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // From the template: the bounding radius covers the panel's corners;
    // the geometry goes on the update list when the radius changes. The
    // pass mask becomes 1.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Queues one record a frame, faded beyond the template's fade distance;
    // none with a material override or a cull argument.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // Draws the layer on the panel: UI units scaled to world units in the
    // geometry's frame.
    void Draw(eDrawInfo const& info) const override;
    // Runs the template's added event with the layer current.
    void OnAddedToWorld() override;
    // Updates the layer by the step, then the frame.
    void Update(cTimeValue step) override;

    gcUI& GetUI() { return m_ui; }

private:
    gcUI m_ui;
};
