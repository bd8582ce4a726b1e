#pragma once
// The material set of sprite materials: the material set's handle list,
// nothing of its own.
//
// File block, version 1, holding exactly the eMaterialSet block (version 1);
// another version fails the read at the block's end.
#include "render/eMaterialSet.h"

class eSpriteMtlSet : public eMaterialSet {
    // Type id 41, parent eMaterialSet, created by New; folder, extension and
    // flags are the parent's.
    C_TYPE(eSpriteMtlSet)

public:
    explicit eSpriteMtlSet(cBase* pOwner);
    ~eSpriteMtlSet() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // From a set of this class or a subclass: the object part and the handle
    // list. Another class is refused.
    void AssignCopy(cBase const* pSource) override;
};
