#pragma once
// The typed resource groups: one group class per resource class, bound to
// the class it manages. They differ only in data, so they are one class
// template, cTypedGroup<group type id>, and one table with a row per group
// class; the names the factories use (eTextureGroup, gcEntityGroup, ...) are
// aliases of the template at the end of this file (or beside their managed
// classes in the engine's folders).
//
// A group class finds its managed class in the type registry by id, so it
// names no class of the layers above the core (the managed class adds its
// creation function to its record when it registers); GetManagedType
// answers null only for an id without a record. The group's folder,
// extension and external flag come from its row, which repeats the managed
// class's registration values (checked when the group class registers).
//
// Block form, inside a factory's groups section (after the presence byte
// and the group's type id): a block of version 1 holding the cGroup block
// (version 2, see cGroup.h). A reader accepts version 1 only.
#include "core/cGroup.h"

// One row of the table: a group class and the class it manages.
struct cTypedGroupInfo {
    // The group class's own type id.
    unsigned int m_nTypeId;
    // The managed class's type id.
    unsigned int m_nManagedTypeId;
    // The managed class's data folder and file extension (no dot).
    char const* m_pDataDirectory;
    char const* m_pFileExtension;
    // Bit 0 of the managed class's type flags: its objects have files of
    // their own.
    bool m_bExternal;
};

// Every typed group class. The managed classes of eGeomTemplateGroup,
// eMaterialGroup, eMaterialSetGroup, eMeshGroup, eSoundDataGroup,
// eStaticLightGroup, eSurfaceGroup and eTextureGroup are abstract: their
// members are of registered subclasses. A group's id is not always its
// managed id plus one (31 manages 32, 136 manages 284).
inline constexpr cTypedGroupInfo s_typedGroupTable[] = {
    // Engine groups.
    {47, 46, "Animations", "anm", true},          // eAnimationGroup
    {433, 97, "CameraEffects", "cfx", true},      // eCameraEffectGroup
    {65, 64, "Fonts", "fnt", true},               // eFontGroup
    {31, 32, "GeomTemplates", "gt", true},        // eGeomTemplateGroup
    {412, 411, "LensFlares", "lfl", true},        // eLensFlareGroup
    {17, 16, "Materials", "mtl", true},           // eMaterialGroup
    {40, 35, "MaterialSets", "ms", true},         // eMaterialSetGroup
    {15, 14, "Meshes", "msh", true},              // eMeshGroup
    {197, 196, "NavMeshes", "nav", false},        // eNavMeshGroup
    {25, 24, "Paths", "pth", false},              // ePathGroup
    {68, 67, "Points", "pnt", false},             // ePointGroup
    {543, 542, "Portals", "prt", true},           // ePortalGroup
    {566, 565, "RoomEnvironments", "re", false},  // eRoomEnvironmentGroup
    {541, 540, "Rooms", "rm", true},              // eRoomGroup
    {547, 546, "RoomSets", "rst", true},          // eRoomSetGroup
    {70, 69, "Skins", "skn", true},               // eSkinGroup
    {474, 473, "Skies", "sky", false},            // eSkyGroup
    {39, 38, "Sounds", "snd", true},              // eSoundDataGroup
    {62, 61, "Sprites", "spr", true},             // eSpriteGroup
    {80, 74, "StaticLight", "lit", false},        // eStaticLightGroup (the folder is singular)
    {58, 57, "Surfaces", "srf", true},            // eSurfaceGroup
    {697, 696, "SurfaceProperties", "spt", true}, // eSurfacePropertyTableGroup
    {60, 59, "SurfaceSets", "ss", true},          // eSurfaceSetGroup
    {11, 10, "Textures", "txr", true},            // eTextureGroup
    // Game-framework groups.
    {360, 355, "Cinematics", "cin", false},        // gcCinematicGroup
    {124, 123, "Constants", "k", true},            // gcConstantGroup
    {407, 406, "CustomAnimations", "can", true},   // gcEntityCustomAnimationGroup
    {462, 461, "CustomAttacks", "cat", true},      // gcEntityCustomAttackGroup
    {141, 140, "Entities", "ent", false},          // gcEntityGroup
    {143, 142, "EntityTemplates", "et", true},     // gcEntityTemplateGroup
    {172, 171, "Enumerations", "enu", true},       // gcEnumerationGroup
    {522, 521, "Cinematics", "ecn", true},         // gcExternalCinematicGroup (shares the folder)
    {359, 357, "External Variables", "ekv", true}, // gcExternalVariableGroup (the folder has a blank)
    {117, 116, "Functions", "fn", true},           // gcFunctionGroup
    {545, 544, "RoomInstances", "rmi", false},     // gcRoomInstanceGroup
    {183, 182, "StateMachines", "sm", true},       // gcStateMachineGroup
    {104, 103, "StaticInstances", "sti", false},   // gcStaticInstanceGroup
    {136, 284, "StringTables", "stb", true},       // gcStringTableGroup
    {535, 534, "TableTemplates", "tt", true},      // gcTableTemplateGroup
    {222, 221, "Timers", "tim", false},            // gcTimerGroup
    {156, 155, "Triggers", "trg", false},          // gcTriggerGroup
    {139, 129, "Dialogs", "dlg", true},            // gcUIDialogGroup
    {122, 121, "Variables", "kv", false},          // gcVariableGroup
};
inline constexpr int s_nNumTypedGroups = static_cast<int>(sizeof(s_typedGroupTable) / sizeof(s_typedGroupTable[0]));

// The index of the row of a group type id; -1 when no typed group has it.
constexpr int cFindTypedGroupRow(unsigned int nTypeId)
{
    for (int i = 0; i < s_nNumTypedGroups; ++i)
        if (s_typedGroupTable[i].m_nTypeId == nTypeId)
            return i;
    return -1;
}

// The shared bodies of every typed group's operations (cTypedGroup.cpp).
// Registers a group class: parent cGroup, creation function pNew, no folder,
// no extension, flags 8.
cType const* cTypedGroupRegister(cTypedGroupInfo const& info, cNewFunc pNew);
// The managed class's registry record; null when the id has none.
cType const* cTypedGroupManagedType(cTypedGroupInfo const& info);
// The typed block around the cGroup block.
void cTypedGroupWrite(cGroup const& group, cFile& file);
bool cTypedGroupRead(cGroup& group, cFile& file, cMemPool* pPool);

template <unsigned int nTypeId>
class cTypedGroup : public cGroup {
    static constexpr int s_nRow = cFindTypedGroupRow(nTypeId);
    static_assert(s_nRow >= 0, "no typed group has this type id");
    static constexpr cTypedGroupInfo s_info = s_typedGroupTable[s_nRow];

public:
    static cType const* s_pType;
    // Registers the group class (after cBase and cGroup) on first use.
    static cType const* Type()
    {
        if (!s_pType)
            s_pType = cTypedGroupRegister(s_info, New);
        return s_pType;
    }
    // An empty group from pPool's allocator, owned by pOwner; null when the
    // pool gives no memory.
    static cBase* New(cMemPool* pPool, cBase* pOwner) { return new (pPool) cTypedGroup(pOwner); }
    static cNewFunc GetNewFunc() { return New; }
    // Whether the managed class's objects have files of their own.
    static bool IsManagedTypeExternalStatic() { return s_info.m_bExternal; }

    // An empty group owned by pOwner, internal when the managed class is
    // not external. The factories build their groups in place this way.
    explicit cTypedGroup(cBase* pOwner) : cGroup(pOwner, !s_info.m_bExternal) {}

    cType const* GetType() const override { return Type(); }
    // The typed block, version 1, holding the cGroup block.
    void Write(cFile& file) const override { cTypedGroupWrite(*this, file); }
    // Reads the typed block: false, with the file at the block's end, for a
    // version other than 1 or a cGroup block that fails.
    bool Read(cFile& file, cMemPool* pPool) override { return cTypedGroupRead(*this, file, pPool); }
    // The copy starts empty: members belong to exactly one group (sharing
    // the ring would make both groups delete them), and the internal flag is
    // the class's own already.
    void AssignCopy(cBase const*) override {}
    cType const* GetManagedType() const override { return cTypedGroupManagedType(s_info); }
    char const* GetDataDirectory() const override { return s_info.m_pDataDirectory; }
    char const* GetFileExtension() const override { return s_info.m_pFileExtension; }
    bool IsManagedTypeExternal() const override { return s_info.m_bExternal; }
};

template <unsigned int nTypeId>
constinit cType const* cTypedGroup<nTypeId>::s_pType = nullptr;

// The group classes by name, in the order of the table. The groups of
// textures, materials, material sets, camera effects, lens flares, meshes,
// animations, skins, navigation meshes, paths, points, skies, static lights,
// surfaces, surface property tables, surface sets, sprites, fonts and sound
// data are named beside their classes (render/eTextureGroup.h,
// render/eMaterialGroup.h, render/eCameraEffect.h, render/eLensFlare.h,
// models/eMesh.h, models/eAnimation.h, models/eSkin.h, world/eNavMesh.h,
// world/ePath.h, world/ePoint.h, world/eSky.h, world/eStaticLight.h,
// world/eSurface.h, world/eSurfaceProperty.h, world/eSurfaceSet.h,
// effects/eSprite.h, effects/eFont.h, platform/eSoundDataGroup.h).
using gcCinematicGroup = cTypedGroup<360>;
using gcConstantGroup = cTypedGroup<124>;
using gcEntityCustomAnimationGroup = cTypedGroup<407>;
using gcEntityCustomAttackGroup = cTypedGroup<462>;
using gcEntityGroup = cTypedGroup<141>;
using gcEntityTemplateGroup = cTypedGroup<143>;
using gcEnumerationGroup = cTypedGroup<172>;
using gcExternalCinematicGroup = cTypedGroup<522>;
using gcExternalVariableGroup = cTypedGroup<359>;
using gcFunctionGroup = cTypedGroup<117>;
using gcRoomInstanceGroup = cTypedGroup<545>;
using gcStateMachineGroup = cTypedGroup<183>;
using gcStaticInstanceGroup = cTypedGroup<104>;
using gcStringTableGroup = cTypedGroup<136>;
using gcTableTemplateGroup = cTypedGroup<535>;
using gcTimerGroup = cTypedGroup<222>;
using gcTriggerGroup = cTypedGroup<156>;
using gcUIDialogGroup = cTypedGroup<139>;
using gcVariableGroup = cTypedGroup<122>;

// Creates one group of each typed group class nTypeIds, in that order, in
// pPool with pOwner as owner, into ppGroups[0 ..]; a slot stays null when
// the pool gives no memory for its group. The factories that own a fixed
// table of groups build it this way.
template <unsigned int... nTypeIds>
void cCreateTypedGroups(cMemPool* pPool, cBase* pOwner, cGroup** ppGroups)
{
    int i = 0;
    ((ppGroups[i++] = static_cast<cGroup*>(cTypedGroup<nTypeIds>::New(pPool, pOwner))), ...);
}
