#pragma once
// A named list of material handles that a model or skin indexes by its
// meshes' material numbers; eGeomMtlSet holds geometry materials and
// eModelMtlSet model materials.
//
// File blocks, version 1 each: eModelMtlSet holds the eGeomMtlSet block,
// which holds the eMaterialSet block: the object block, the number of
// materials (s32), then that many handles. A stored count that the block
// cannot hold fails the read and leaves the list as it was.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "render/eMaterial.h"

#include <cstdint>

class eMaterialSet : public cObject {
    // Type id 35, parent cObject, abstract, "MaterialSets", "ms", flags 5.
    C_ABSTRACT_TYPE(eMaterialSet)

public:
    explicit eMaterialSet(cBase* pOwner);
    // Frees the handle array.
    ~eMaterialSet() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part's references, then every material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The draw queue's cull bits of the set: the OR of the bin masks of its
    // geometry materials and of their pass materials. Handles that do not
    // resolve and materials of other kinds add none.
    uint8_t GetCullBits() const;

    cArray<cHandleT<eMaterial>> m_materials;

protected:
    // The object part and the handle array of source.
    void AssignMaterialSet(eMaterialSet const& source);
};

class eGeomMtlSet : public eMaterialSet {
    // Type id 36, parent eMaterialSet, abstract.
    C_ABSTRACT_TYPE(eGeomMtlSet)

public:
    explicit eGeomMtlSet(cBase* pOwner);
    ~eGeomMtlSet() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
};

class eModelMtlSet : public eGeomMtlSet {
    // Type id 37, parent eGeomMtlSet, created by type id.
    C_TYPE(eModelMtlSet)

public:
    explicit eModelMtlSet(cBase* pOwner);
    ~eModelMtlSet() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part and the handle array, reallocated in this set's pool
    // when the sizes differ.
    void AssignCopy(cBase const* pSource) override;
};

// Reserved: nothing in this system creates one. Its block is an empty
// version-1 block.
class eMaterialXboxSettings : public cBase {
    // Type id 486, parent cBase, abstract.
    C_ABSTRACT_TYPE(eMaterialXboxSettings)

public:
    explicit eMaterialXboxSettings(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    bool IsValid() const { return true; }
};
