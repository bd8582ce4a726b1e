#pragma once
// One piece of static geometry placed by a map or region
// ("StaticInstances"/"sti", stored in its owner's file): a geometry made
// from a geometry template, at a fixed frame, with a scale. Reset makes and
// places the geometry; the region base puts it into its world and takes it
// out again with Activate.
//
// Block, version 10: the cObject block, the template handle, the geometry
// as a polymorphic member (its type id, all ones for none, then its own
// block), the scale (f32) and the world-bin byte. Versions 9 and 10 are
// read; version 9 has two words after the scale, read and dropped. The
// geometry's block is read only when the template resolves (the geometry
// takes the template first); otherwise it is stepped over. Reading ends
// with Reset.
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"

class eGeom;
class eGeomTemplate;

class gcStaticInstance : public cObject {
public:
    // Type id 103 under cObject, "StaticInstances"/"sti", flags 0.
    C_TYPE(gcStaticInstance)

    static constexpr unsigned int s_nVersion = 10;
    // The smallest scale a geometry is given.
    static constexpr float s_fMinScale = 0.00001f;

    // No template, no geometry, scale 1, not in a world bin.
    explicit gcStaticInstance(cBase* pOwner);
    // Deletes the geometry.
    ~gcStaticInstance() override;

    void Write(cFile& file) const override;
    // Another version, an object block that does not read, a stored class
    // that is not geometry (the member is deleted and its block stepped
    // over) or a geometry block that does not read: false, at the block's
    // end.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Keeps the geometry while it was made from the template the handle
    // resolves to (both none counts as the same) and resets it; otherwise
    // makes it afresh from that template in pPool (none without one). Then
    // gives it its old frame (identity for a new one), the scale (at least
    // s_fMinScale), flags 0xE0 and the world-bin flag 0x10 as the field
    // says; with a template, the instance takes the template's name.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, the template and the scale, then Reset in the
    // instance's pool; this geometry takes the source geometry's frame. The
    // world-bin field is not copied. From another static instance only.
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, the template and the geometry.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // On: puts the geometry into the current map's world (once: flagged for
    // a location update, on the update list, told it was added) and
    // switches it into the world and collision queries (flags 0x1, 0x2).
    // Off: switches those off, tells it it was removed and clears its
    // world. Nothing without a geometry. Main thread.
    void Activate(bool bOn);

    eGeom* GetGeom() const { return m_pGeom; }

    cHandleT<eGeomTemplate> m_template;
    float m_fScale = 1.0f;
    // The world holds the geometry in a geometry bin instead of its rooms.
    bool m_bWorldBin = false;

private:
    // Owned, owner the instance.
    eGeom* m_pGeom = nullptr;
};
