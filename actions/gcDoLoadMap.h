#pragma once
// The loading actions: gcDoLoadMap posts the next map (its loading screen
// and first region set) as the game's pending map request, which the game
// loop takes up once the running map ends; gcDoLoadRegionSet streams one
// region set of the running map with events around the load and tells the
// network game's clients to do the same; gcDoObjectLoad queues entity
// templates named in a table into one of the map's two object-load groups,
// opens and closes such a batch, or deletes a group.
//
// Blocks: gcDoLoadMap version 8 (read 6 to 8; 7 added the region-set index,
// 8 the group before it, which older blocks read as a number 0);
// gcDoLoadRegionSet version 5 (read 3 to 5; 3 lacks the group and index, 3
// and 4 the by-index flag); gcDoObjectLoad version 3 (read 1 to 3; 1 lacks
// the group and the entity, 2 the entity).
#include "actions/gcActionPattern.h"
#include "core/cGUID.h"
#include "script/gcDesiredEntity.h"
#include "script/gcEvent.h"

#include <cstdint>

class gcLoadingScreen;
class gcMap;
class gcTableTemplate;

// Whether the actions that change what is loaded may run here: not on a
// network game's client, unless a fullscreen streamed cinematic is in
// progress.
bool gcMayLoadOnThisConsole();

class gcDoLoadMap : public gcActionT<gcDoLoadMap> {
    // Type id 178, parent gcAction, created by New.
    C_TYPE(gcDoLoadMap)

public:
    // Values of m_nOp.
    enum : int32_t { LoadMap = 0, QueueMap = 1, ReloadMap = 2, EndMap = 3, LoadStartMap = 4 };

    explicit gcDoLoadMap(cBase* pOwner);

    // 0.0 when refused (a client, an index outside its list, ReloadMap
    // without a map); else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoLoadMap> const s_form;

    int32_t m_nOp = LoadMap;
    bool m_bMapByIndex = false;
    gcDesiredValue m_mapIndex;
    // A gcMap's.
    cGUID m_map;
    bool m_bLoadingScreenByIndex = false;
    gcDesiredValue m_loadingScreenIndex;
    // A gcLoadingScreen's.
    cGUID m_loadingScreen;
    // Unset: -1 (the map's default region set).
    gcDesiredValue m_regionSetGroup;
    gcDesiredValue m_regionSetIndex;
};

class gcDoLoadRegionSet : public gcActionT<gcDoLoadRegionSet> {
    // Type id 180, parent gcAction, created by New.
    C_TYPE(gcDoLoadRegionSet)

public:
    explicit gcDoLoadRegionSet(cBase* pOwner);

    // 1.0 when the load started or waits behind the running one; else 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The group and index of the set to load: by the two values (0 when
    // unset) or by the identifier (-1, -1 when no set has it).
    void ChooseRegionSet(gcMap const& map, int* pGroup, int* pIndex) const;

    static gcActionForm<gcDoLoadRegionSet> const s_form;

    uint32_t m_nRegionSetId = 0;
    gcDesiredValue m_group;
    gcDesiredValue m_index;
    gcEvent m_preLoad;
    gcEvent m_postLoad;
    bool m_bBehindLoadingScreen = false;
    bool m_bByIndex = false;
};

class gcDoObjectLoad : public gcActionT<gcDoObjectLoad> {
    // Type id 586, parent gcAction, created by New.
    C_TYPE(gcDoObjectLoad)

public:
    // Values of m_nOp.
    enum : int32_t { Load = 0, DeleteGroup = 1, BeginLoad = 2, EndLoad = 3 };

    explicit gcDoObjectLoad(cBase* pOwner);

    // 1.0 always; a step that fails ends the op silently.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoObjectLoad> const s_form;

    int32_t m_nOp = Load;
    cHandleT<gcTableTemplate> m_table;
    // The object-load group, 0 or 1; for DeleteGroup a negative group
    // deletes both, and a group above 1 (no such group) nothing.
    gcDesiredValue m_group;
    gcDesiredValue m_row;
    gcDesiredValue m_column;
    // Told when the batch completes or the group is deleted.
    gcDesiredEntity m_entity;
};
