#pragma once
// One assignment of surfaces to a model: models and skins choose among
// alternative surface sets, and a model reads the chosen set's surfaces by
// index. The set does not own the surfaces; they are resources of their
// own, reached by handle. Sets are stored one per file in "SurfaceSets"
// (".ss") and kept by the surface-set group.
//
// File block, version 1 only: the cObject block; the surface count (s32)
// and one handle per surface. The list is resized to its stored count
// before its handles are read. Another version, a refused object block or a
// count the block cannot hold fails the read at the block's end.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "world/eSurface.h"

class eSurfaceSet : public cObject {
    // Type id 59, parent cObject, created by New, "SurfaceSets", "ss",
    // flags 5.
    C_TYPE(eSurfaceSet)

public:
    // An empty list.
    explicit eSurfaceSet(cBase* pOwner);
    // Releases the list.
    ~eSurfaceSet() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a surface set: the object part and the handles (the
    // copy names the same surfaces).
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then every surface in list order;
    // handles that do not resolve are skipped.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cArray<cHandleT<eSurface>> m_surfaces;
};

using eSurfaceSetGroup = cTypedGroup<60>;
