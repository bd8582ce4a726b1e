#pragma once
// The base of placed geometry that moves and updates itself every step
// (animated models, particle systems, trails, lights, projectors, ...). To
// eGeom it adds a local frame, attachment to a parent at one of the parent's
// sub-objects (a model's node), a ring of attached children, the passing of
// geom flags down the attachment tree, world frames composed through the
// tree, culling of attachments and a fade of opacity with distance.
//
// The local frame is relative to the parent's sub-object frame while the
// geom is attached, and is the world frame while it is not. Neither side
// owns the other: destroying a parent or a child detaches it, and the rest
// keep their world placement.
//
// File block, version 1: the eGeom block. Frames, flags and attachment are
// rebuilt by Reset and by the owner, never stored.
#include "core/cTimeValue.h"
#include "platform/eColor.h"
#include "world/eGeom.h"

#include <cstdint>

class cName;

class eDynamicGeom : public eGeom {
    // Type id 23, parent eGeom, abstract.
    C_ABSTRACT_TYPE(eDynamicGeom)

public:
    enum : uint8_t {
        // The geom flag 0x01 (in world) is not passed down from the parent.
        DYN_KEEP_WORLD = 0x01,
        // Only the parent's position applies, not its rotation.
        DYN_POSITION_ONLY = 0x04,
        // The pose must be recomputed by the next Update.
        DYN_NEEDS_UPDATE = 0x10,
        // Culled by its owner: CullAttached passes over it.
        DYN_CULLED_ALONE = 0x20,
    };

    // eGeom's construction, then: identity local frame, no sub-object (-1),
    // dynamic flags 0x10, opacity scale 1, opaque white light, unattached.
    explicit eDynamicGeom(cBase* pOwner);
    // Leaves its parent, then lets its children go.
    ~eDynamicGeom() override;

    // The data of eGeom (see eGeom::operator=) and of this class: local
    // frame, dynamic flags, opacity scale and light colour. The attachment
    // (parent, children, siblings, sub-object index) stays the target's own:
    // taken from an attached source, it would claim places in rings that do
    // not hold the target.
    eDynamicGeom& operator=(eDynamicGeom const& source);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an eGeom
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;

    // eGeom's change, then dynamic flag 0x10 when nOn has 0x04, then the
    // same change to each child (UpdateChildFlags), down the whole tree.
    void SetGeomFlagsOnOff(unsigned int nOn, unsigned int nOff) override;
    // Places the geom at a world frame: stored as the local frame, expressed
    // in the parent's sub-object frame when attached; the geom and its
    // descendants are flagged for an update.
    void ApplyLocalToWorld(mOCS const& localToWorld) override;
    // The world frame from the local frame (composed with the parent's
    // sub-object frame when attached), then eGeom's update when flagged.
    void UpdateLocalToWorld() override;

    // Advances the geom by one step.
    virtual void Update(cTimeValue step) = 0;
    // The geom's opacity for a camera: fOpacity x opacity scale x the fade,
    // 1 up to the template's fade distance D plus the radius r, falling
    // linearly to 0 at D + 3r; an attachment fades with its parent; 0
    // without a template.
    virtual float GetOpacity(eCamera const& camera, float fOpacity) const;
    // The index of a named sub-object: none here (-1).
    virtual int GetSubObjectIndex(cName const& name, int nDefault) const;
    // The world frame of a sub-object: here the geom's own, brought up to
    // date first.
    virtual void GetSubObjectToWorld(int nIndex, mOCS* pFrame) const;

    // Attaches pChild at sub-object nIndex (nothing when it is attached
    // here already, or is this geom or one above it: attaching would close a
    // ring), at the end of the ring, and passes this geom's flags
    // down: bits 0x01, 0x02 and 0x08 as they are, 0x04 set, 0x10 only with
    // the parent's, 0x20 to 0x80 cleared where the parent lacks them.
    void AddChild(eDynamicGeom* pChild, int nIndex);
    // Leaves the parent, keeping the world placement (the basis
    // orthonormalised) as the new local frame.
    void Detach();
    // Detaches every child.
    void DetachChildren();
    // Dynamic flags become (flags | nOn) & ~nOff, nothing else.
    void SetDynamicGeomFlagsOnOff(unsigned int nOn, unsigned int nOff);
    // Passes a flag change to one child; a child with DYN_KEEP_WORLD keeps
    // its own in-world bit.
    static void UpdateChildFlags(eDynamicGeom* pChild, unsigned int nOn, unsigned int nOff);
    // Updates this geom's world frame, then those of its descendants, depth
    // first, parents before children.
    void UpdateLocalToWorldRecurse();
    // Culls this geom and its descendants that are exactly of pType, have a
    // template and lack DYN_CULLED_ALONE (whose children are still visited);
    // the other arguments go to each Cull unchanged.
    void CullAttached(cType const* pType, unsigned int nCullId, eCamera const& camera, mFrustum const& frustum,
                      eCameraBins* pBins, unsigned int nClipFlags, int nNumOverrides,
                      cHandleT<eMaterial> const* pOverrides, float fOpacity) const;

    unsigned int GetDynamicGeomFlags() const { return m_nDynamicFlags; }
    eDynamicGeom* GetParent() const { return m_pParent; }
    eDynamicGeom* GetFirstChild() const { return m_pFirstChild; }
    eDynamicGeom* GetNextSibling() const { return m_pNextSibling; }
    eDynamicGeom* GetPrevSibling() const { return m_pPrevSibling; }
    int GetSubObject() const { return m_nSubObjectIndex; }

    mOCS m_localFrame;
    float m_fOpacityScale = 1.0f;
    // Kept for derived classes (the sampled light of a model).
    eColor m_lightColor = eColor(0xFFFFFFFFu);

private:
    // Calls f(child) for each child in ring order from the first; the next
    // link is read before the call.
    template <class F>
    void ForEachChild(F&& f) const;
    // The parent's frame of this geom's sub-object.
    void GetParentFrame(mOCS* pFrame) const;

    int16_t m_nSubObjectIndex = -1;
    uint8_t m_nDynamicFlags = DYN_NEEDS_UPDATE;
    eDynamicGeom* m_pParent = nullptr;
    eDynamicGeom* m_pFirstChild = nullptr;
    eDynamicGeom* m_pPrevSibling = nullptr;
    eDynamicGeom* m_pNextSibling = nullptr;
};
