#pragma once
// The look of a room: fog, a sky and whether weather is shown, with the
// time the game camera takes to blend to them. A room uses its own
// environment, else its room set's, else the world's default.
//
// Block, version 2: the cObject block; fog enabled (bool); fog start
// (float); fog end (float); fog colour (u32); sky (handle form); weather
// shown (bool); transition time (int, ticks). Only version 2 is read.
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTimeValue.h"
#include "core/cTypedGroup.h"

#include <cstdint>

class eSky;

class eRoomEnvironment : public cObject {
    // Type id 565, parent cObject, "RoomEnvironments", "re", flags 0.
    C_TYPE(eRoomEnvironment)

public:
    // One second of transition, fog off from 50 to 400, colour 0, no sky,
    // no weather.
    explicit eRoomEnvironment(cBase* pOwner);
    ~eRoomEnvironment() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2, an object
    // block that fails or a block too short for its fields; the fields are
    // then as they were.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, then every field (the sky as the same handle) and
    // the cull mark; the source is of this class (asserted).
    void AssignCopy(cBase const* pSource) override;
    // The object part, then the sky.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cTimeValue m_transitionTime{600};
    bool m_bFogEnabled = false;
    float m_fFogStart = 50.0f;
    float m_fFogEnd = 400.0f;
    // As stored: the game camera takes bytes 1 to 3 as red, green and blue.
    uint32_t m_nFogColor = 0;
    cHandleT<eSky> m_sky;
    // The camera's weather scale blends to 1 when set, to 0 when not.
    bool m_bWeatherShown = false;
    // The last cull pass that drew the sky; not stored.
    mutable uint32_t m_nCullMark = 0;
};

// The group of room environments in a factory.
using eRoomEnvironmentGroup = cTypedGroup<566>;
