#pragma once
// The abstract base of geometry that does not move (static models and
// heightmap terrain). File block, version 1: the eGeom block.
#include "world/eGeom.h"

class eStaticGeom : public eGeom {
    // Type id 26, parent eGeom, abstract.
    C_ABSTRACT_TYPE(eStaticGeom)

public:
    explicit eStaticGeom(cBase* pOwner);
    ~eStaticGeom() override;

    // The geometry settings of eGeom::operator=; static geometry adds none.
    eStaticGeom& operator=(eStaticGeom const& source);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an eGeom
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
};
