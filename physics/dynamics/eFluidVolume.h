#pragma once
// A region of fluid: a BSP volume (the region; a point whose walk ends at
// the outside mark is in the fluid) and the two parameters the simulated
// controller uses for buoyancy and drag. Rooms own a list of them in world
// space; a fluid box geometry owns one in its own frame.
//
// Block, version 1: the volume as a polymorphic member (a BSP tree);
// density (float); added drag (float). Old records, inside old room blocks,
// are blocks of versions 1 to 3: 1 and 2 hold the BSP tree in its old inline
// form, density and added drag (1 then one more dropped word), 3 the volume
// as a polymorphic member, density and added drag.
//
// The volume may be none (stored as the type id of all ones): such a fluid
// contains nothing, neither points nor shapes; so does a tree without nodes.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

class cReadBlock;
class eBspTree;
class eShape;
struct mOCS;
struct mPlane;
struct mVec3;

class eFluidVolume : public cBase {
    // Type id 603, parent cBase.
    C_TYPE(eFluidVolume)

public:
    // No volume, density 1, no added drag.
    explicit eFluidVolume(cBase* pOwner);
    // Deletes the volume.
    ~eFluidVolume() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1, a volume that
    // is not a BSP tree or that fails its read, or a block too short for
    // both parameters (which then stay as they were); the volume is
    // replaced by the one read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // An old record from the room's block (see above); false as Read.
    bool ReadOld(cReadBlock& block);
    // Copies the volume (a copy of its own) and both parameters.
    void AssignCopy(cBase const* pSource) override;

    // Whether the point (in the volume's frame) is in the fluid: its walk
    // ends at the outside mark.
    bool IsPointInside(mVec3 const& point) const;
    // The shape test of the forces: the volume's shape classification with
    // the volume placed by fluidFrame and the shape by shapeFrame; non-zero
    // when the shape reaches the fluid (2 wholly in it, 1 partly), with
    // *pSurface the fluid's surface above it. 0, *pSurface untouched,
    // without a volume or for a tree without nodes (whose own answer, 2
    // without a surface, would fill all space with fluid).
    int Contains(mOCS const& fluidFrame, eShape const* pShape, mOCS const& shapeFrame, mPlane* pSurface) const;
    eBspTree* GetVolume() const { return m_pVolume; }
    void SetVolume(eBspTree* pVolume);

    // Owned; in this system always a BSP tree.
    eBspTree* m_pVolume = nullptr;
    float m_fDensity = 1.0f;
    float m_fAddedDrag = 0.0f;
};
