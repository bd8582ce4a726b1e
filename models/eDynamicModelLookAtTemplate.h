#pragma once
// Look-at points: nodes of a dynamic mesh (a head, a turret) that turn
// towards a target over the animation. The model template holds one
// eDynamicModelLookAtTemplate per look-at point of its mesh (turning limits
// and smoothing), the model one eModelLookAtController (target and state);
// entry i of the mesh's look-at points and of both lists belong together.
//
// Angles are degrees: heading 0 faces +Y, positive headings turn towards -X,
// positive pitch towards +Z.
//
// Template block, version 2 only: heading limited (one byte), heading
// minimum, heading maximum, pitch minimum, pitch maximum, smoothing (five
// floats). The name is not stored: the model template names each template
// after its look-at point.
#include "core/cBase.h"
#include "core/cName.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "math/mOCS.h"
#include "math/mQuat.h"
#include "math/mVec3.h"

#include <cstdint>

struct eDynamicMeshLookAt;

class eDynamicModelLookAtTemplate : public cBase {
    // Type id 72, parent cBase, created by New.
    C_TYPE(eDynamicModelLookAtTemplate)

public:
    explicit eDynamicModelLookAtTemplate(cBase* pOwner);
    ~eDynamicModelLookAtTemplate() override;

    void Write(cFile& file) const override;
    // False, at the block's end and with the values kept, for a version
    // other than 2.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the name.
    void GetName(char* pBuffer) const override;
    // The source must be a look-at template: the six values and the name.
    void AssignCopy(cBase const* pSource) override;

    // When false the heading turns freely all the way round.
    bool m_bHeadingLimited = true;
    float m_fHeadingMin = 0.0f;
    float m_fHeadingMax = 0.0f;
    float m_fPitchMin = 0.0f;
    float m_fPitchMax = 0.0f;
    // 0 to 1: the share of the previous angle kept per update (0 turns at
    // once).
    float m_fSmoothing = 0.0f;
    cName m_name;
};

struct eModelLookAtController {
    enum : uint16_t {
        // Look wanted: blend in (clear: blend out).
        FLAG_LOOK = 0x01,
        // The pose update turns the node; cleared when the blend-out ends.
        FLAG_ACTIVE = 0x02,
        // The target is a world position (else x is the heading and y the
        // pitch wanted).
        FLAG_WORLD_TARGET = 0x04,
    };
    // Ticks of a full blend in or out: a quarter second.
    static constexpr int16_t s_nBlendTicks = 150;

    // Writes the node's local frame into *pOut: the look basis (limited and
    // smoothed heading and pitch) between the look-at's rest orientation
    // and its frame, blended with the animated rotation q by how far the
    // look has blended in; the position is the look-at frame's. parent is
    // the world frame of the node's parent; bScaled says the pose is
    // scaled (the eye's inverse is then the full affine one). The template
    // and the look-at must be given: a look-at without a template never
    // applies, and its caller skips it.
    void LookAt(mOCS const& parent, mQuat const& q, cTimeValue dt, eDynamicModelLookAtTemplate const* pTemplate,
                eDynamicMeshLookAt const* pLookAt, bool bScaled, mOCS* pOut);

    // A world position with FLAG_WORLD_TARGET, else (heading, pitch).
    mVec3 m_target = {0.0f, 0.0f, 0.0f};
    float m_fTargetW = 0.0f;
    // The smoothed angles of the last update.
    float m_fHeading = 0.0f;
    float m_fPitch = 0.0f;
    uint16_t m_nFlags = 0;
    // Ticks, 0 to s_nBlendTicks: how far the look has blended in.
    int16_t m_nBlend = 0;
};
