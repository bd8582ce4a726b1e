#pragma once
// One appearance option of a dynamic model: the material sets and the
// surface sets among which a model wearing the skin chooses by index. The
// skin does not own the sets; they are resources of their own, reached by
// handle. Skins are stored one per file in "Skins" (".skn") and kept by the
// skin group.
//
// File block, version 1 only: the cObject block; the material-set count
// (s32) and one handle per set; the surface-set count (s32) and one handle
// per set. Each list is resized to its stored count before its handles are
// read. Another version, a refused object block or a count the block cannot
// hold fails the read at the block's end.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "render/eMaterialSet.h"
#include "world/eSurfaceSet.h"

class eSkin : public cObject {
    // Type id 69, parent cObject, created by New, "Skins", "skn", flags 5.
    C_TYPE(eSkin)

public:
    explicit eSkin(cBase* pOwner);
    // Releases both lists.
    ~eSkin() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a skin: the object part and both lists.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then every material set, then every
    // surface set; handles that do not resolve are skipped.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cArray<cHandleT<eMaterialSet>> m_materialSets;
    cArray<cHandleT<eSurfaceSet>> m_surfaceSets;
};

using eSkinGroup = cTypedGroup<70>;
