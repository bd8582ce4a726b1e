#pragma once
// The base of the sub-geometry configurations an entity template lists: a
// geometry template whose instance hangs from a node of the entity's
// model, at an offset and orientation, appearing once the entity is old
// enough, and optionally driven by a sub-geometry controller. Only the
// configuration's record is here; the instances and controllers come with
// the entity's reset.
//
// Block, version 2 (only it is read): geomTemplate (handle), node (name),
// startTime (s32), offset (3 f32), orientation (3 f32: heading, pitch,
// roll), controllable (bool).
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cName.h"
#include "core/cTypeRegistration.h"
#include "models/eGeomTemplate.h"

#include <cstdint>

class cType;

class gcEntityGeomConfig : public cBase {
    // Type id 160, parent cBase, created by New.
    C_TYPE(gcEntityGeomConfig)

public:
    explicit gcEntityGeomConfig(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The geometry template's name as its handle gives it, with
    // " [Controllable]" after it for a controllable configuration.
    void GetName(char* pBuffer) const override;
    // Every field of a configuration (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the geometry template.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The sub-geometry controller class made for the instance: none here.
    virtual cType const* GetControllerType() const { return nullptr; }

    cHandleT<eGeomTemplate> m_geomTemplate;
    // Node of the entity's model the instance is attached to.
    cName m_node;
    // The instance is attached and updated once the entity's age exceeds
    // this (ticks).
    int32_t m_nStartTime = 0;
    float m_offset[3] = {0.0f, 0.0f, 0.0f};
    // Heading, pitch and roll relative to the node.
    float m_orientation[3] = {0.0f, 0.0f, 0.0f};
    // A sub-geometry controller is made for the instance.
    bool m_bControllable = false;
};
