#pragma once
// The reference by which script actions and values name a game camera: a
// rule resolved to a gcCamera each time it is used. It names the camera
// that shows an entity, the camera of a fixed viewport, or the camera whose
// update runs now.
//
// Block, version 1 (the only one read): mode s32, then the entity
// reference's own block.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"
#include "script/gcDesiredEntity.h"

#include <cstdint>

class cReadBlock;
class cWriteBlock;
class gcCamera;
class gcEntity;

class gcDesiredCamera : public cBase {
public:
    // Type id 166 under cBase, no folder.
    C_TYPE(gcDesiredCamera)

    enum gcMode : int32_t {
        ModeEntity = 0,    // the camera that shows the entity, when it is controlled here
        ModeMain = 1,      // viewport 0's camera
        ModeViewport1 = 2, // viewport 0's
        ModeViewport2 = 3,
        ModeViewport3 = 4,
        ModeViewport4 = 5,
        ModeCurrent = 6,   // gcCamera::s_pCurCamera
        ModeViewport5 = 7, // the render-target view's
    };

    // Mode 0, the entity reference naming the initiator.
    explicit gcDesiredCamera(cBase* pOwner) : cBase(pOwner) {}
    // The mode and the entity reference.
    gcDesiredCamera& operator=(gcDesiredCamera const& source);

    void Write(cFile& file) const override;
    // False, at the block's end, for another version.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The same block inside an owner's block, read in this reference's pool.
    void Write(cWriteBlock& owner) const;
    bool Read(cReadBlock& owner);
    // The mode and the entity reference, from another camera reference.
    void AssignCopy(cBase const* pSource) override;
    // The entity reference's references.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The camera the rule names now, or null. The flag does not change the
    // result.
    gcCamera* Get(bool bValidate) const;
    // The camera that shows pEntity: a camera with it as override entity,
    // else its player's camera, else the first active view following it;
    // null if none. The flag does not change the result.
    static gcCamera* GetFromEntity(gcEntity* pEntity, bool bValidate);
    // Appends the script text: the entity reference's text for mode 0,
    // "???" otherwise, then ".Camera".
    void GetText(char* pBuffer) const;

    int32_t m_nMode = ModeEntity;
    gcDesiredEntity m_entity{this};
};
