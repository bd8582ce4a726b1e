#pragma once
// The player actions:
// - gcDoPlayerAssignController finds the controller pressing a join input,
//   binds it to a join slot and a player, releases controllers, sets a
//   slot's join value or gives a controller to a player; its result is a
//   controller or slot number (-1.0 for none) or 1.0;
// - gcDoPlayerSetEntity binds a player to an entity (not on a network
//   client);
// - gcDoPlayerSetViewport gives a player a viewport; always 0.0;
// - gcDoPlayerWarp does nothing.
// Players, join slots and controllers are value parameters truncated
// toward zero; an index outside its table is left alone.
//
// Blocks, each read only at its own version: the assignment version 5 (the
// operation, the first and the second value), the entity version 2 (the
// player, the entity reference), the viewport version 4 (the player, the
// viewport), the warp version 1 (nothing).
#include "actions/gcActionPattern.h"
#include "script/gcDesiredEntity.h"

#include <cstdint>

class gcDoPlayerAssignController : public gcActionT<gcDoPlayerAssignController> {
    // Type id 331, parent gcAction, created by New, type flags 128.
    C_TYPE(gcDoPlayerAssignController)

public:
    // Values of m_nOperation; any other does nothing and gives 1.0.
    enum : int32_t {
        OperationChooseDefault = 0,
        OperationBindLocal = 1,
        OperationReleaseAll = 2,
        OperationSetJoinValue = 3,
        OperationReleaseOthers = 4,
        OperationAssign = 5,
        OperationFindPressing = 6,
    };

    explicit gcDoPlayerAssignController(cBase* pOwner) : gcActionT(pOwner), m_first(this), m_second(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoPlayerAssignController> const s_form;

    int32_t m_nOperation = OperationChooseDefault;
    // The join slot (operation 3) or the player (5).
    gcDesiredValue m_first;
    // The join value (3) or the controller (5); evaluated first.
    gcDesiredValue m_second;
};

class gcDoPlayerSetEntity : public gcActionT<gcDoPlayerSetEntity> {
    // Type id 167, parent gcAction, created by New.
    C_TYPE(gcDoPlayerSetEntity)

public:
    explicit gcDoPlayerSetEntity(cBase* pOwner) : gcActionT(pOwner), m_player(this) {}

    // 1.0 when player 0 to 7 is bound (also to no entity); 0.0 on a
    // network client.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoPlayerSetEntity> const s_form;

    gcDesiredValue m_player;
    gcDesiredEntity m_entity{this};
};

class gcDoPlayerSetViewport : public gcActionT<gcDoPlayerSetViewport> {
    // Type id 168, parent gcAction, created by New.
    C_TYPE(gcDoPlayerSetViewport)

public:
    explicit gcDoPlayerSetViewport(cBase* pOwner) : gcActionT(pOwner), m_player(this), m_viewport(this) {}

    // Always 0.0; player 0 to 7 takes viewport 0 to 4.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoPlayerSetViewport> const s_form;

    gcDesiredValue m_player;
    gcDesiredValue m_viewport;
};

class gcDoPlayerWarp : public gcActionT<gcDoPlayerWarp> {
    // Type id 476, parent gcAction, created by New.
    C_TYPE(gcDoPlayerWarp)

public:
    explicit gcDoPlayerWarp(cBase* pOwner) : gcActionT(pOwner) {}

    // 1.0.
    float Evaluate() const override { return 1.0f; }
    void GetText(char* pBuffer) const override { AppendText(pBuffer, "PlayerWarp( )"); }

    static gcActionForm<gcDoPlayerWarp> const s_form;
};
