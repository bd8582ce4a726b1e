// An entity's replication: the bit format its groups take in network
// updates and saved games, the network ownership rules, the reset of what
// one connection was sent, and the saved-game list of the entities spawned
// at run time.
//
// One pass visits, in this order: the variables, relationships, timers and
// state groups, the groups of the entity's sub-geometry, primary and
// partial controllers (array order, empty slots skipped), then the
// sub-geometries, rumble-restriction, sounds, common-state and transform
// groups. Both sides work out every condition from their own entity and
// template; only the bits the stream carries come from the writer.
#include "entity/gcEntity.h"

#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "core/cSaturate.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "models/eSkin.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "net/messages/gcMsgEntitySpawn.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "net/nwSocket.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"
#include "script/gcEvent.h"
#include "script/gcNamedSet.h"

#include <algorithm>

namespace {

// Update counts between two transmissions of a group to one connection.
constexpr int kVariablesActiveInterval = 25;
// Relationship groups use this interval only while the entity is inactive, since an active entity
// passes 1 for them. Variables move from 25 to this one when the entity goes inactive.
constexpr int kInactiveInterval = 50;
// A received play position this far behind the local one restarts the
// voice; a stopped sound with no more than the other left ends by itself.
constexpr int kSoundRestartTicks = static_cast<int>(0.2 * cTimeValue::TICKS_PER_SECOND);
constexpr int kSoundEndTicks = static_cast<int>(0.5 * cTimeValue::TICKS_PER_SECOND);
// The upper three bits of the model's flag byte travel and the lower five stay the reader's own.
// Together the two masks cover the byte without overlap, so the merge in ReadState neither loses a
// bit nor takes one from both sides.
constexpr unsigned int kModelFlagMask = 0xE0;
constexpr unsigned int kModelOwnFlagMask = 0x1F;
// Floor for a received model scale, so that a 0 or negative value in the stream never reaches the
// model.
constexpr float kMinScale = 0.00001f;

// The object a received key names when it is of class T, else null.
template <class T>
T* ReadTyped(cInStream& stream)
{
    // The handle is taken from the stream before it is resolved. One that names nothing here, or
    // an object of another class, therefore still leaves the reader at the start of the next
    // field.
    cHandle handle;
    handle.Read(stream);
    return dcast<T*>(handle.Get());
}

// The entries of a variable or relationship set the pass carries: none
// when the enumeration does not resolve or its size is not the entity's
// count; outside full state only the replicated ones. Calls f(i) for each.
template <class F>
void ForEachReplicatedEntry(gcEnumeration const* pEnumeration, int nCount, bool bFull, F&& f)
{
    // Neither a count nor an index goes into the stream, so the reader repeats this selection on
    // its own data and must arrive at the same entries. With four entries of which 1 and 3 are
    // replicated, an ordinary pass calls f(1) and f(3), a full one f(0) to f(3).
    if (!pEnumeration || pEnumeration->GetSize() != nCount || (!bFull && !pEnumeration->HasReplicatedEntries()))
        return;
    for (int i = 0; i < nCount; ++i)
        if (bFull || pEnumeration->IsEntryReplicated(i))
            f(i);
}

} // namespace

// The group codecs, with the entity's private parts at hand.
struct gcEntityReplication {
    // gcEntity::Replicate fills these five fields by position, so their order matters. The struct
    // lives for one pass and only borrows the entity, template and visitor.
    gcEntity& entity;
    gcEntityTemplate const& tmpl;
    gcReplicationVisitor& visitor;
    // Taken from the visitor's IsForced. It adds fields in the middle of groups, so both sides
    // must run the pass with the same value or every later field of the group is read from the
    // wrong place.
    bool bFull;
    // Set when the visitor's mode has a network bit. It decides whether the owner's client id is
    // part of a full state, and whether the transform group may switch the controller.
    bool bNet;

    gcReplicationGroup* Group(int nIndex) const { return &entity.m_replicationGroups[nIndex]; }

    // Opens group nIndex for writing, writes it with write(stream) and
    // closes it.
    template <class F>
    void Write(int nIndex, int nInterval, F&& write)
    {
        // A null stream means the group is not written in this pass, and the callable is not run
        // at all. EndWrite is paired only with a BeginWrite that gave a stream. A return inside
        // the callable leaves just the callable, so the group is still closed.
        if (cOutStream* const pStream = visitor.BeginWrite(Group(nIndex), nInterval)) {
            write(*pStream);
            visitor.EndWrite();
        }
    }
    template <class F>
    void Read(int nIndex, F&& read)
    {
        // Mirrors Write: when the visitor gives no stream for the group, the entity keeps the
        // values it has.
        if (cInStream* const pStream = visitor.BeginRead(Group(nIndex))) {
            read(*pStream);
            visitor.EndRead();
        }
    }

    void Controllers()
    {
        // Both WriteAll and ReadAll call this, and the visitor's mode sets the direction. Empty
        // slots leave no mark in the stream, so both sides need the same slots filled.
        for (int i = 0; i < entity.m_subGeomControllers.GetSize(); ++i)
            if (gcSubGeomController* const pController = entity.m_subGeomControllers[i])
                pController->Replicate(&visitor);
        for (int i = 0; i < entity.m_controllers.GetSize(); ++i)
            if (gcEntityController* const pController = entity.m_controllers[i])
                pController->Replicate(&visitor);
        for (int i = 0; i < entity.m_partialControllers.GetSize(); ++i)
            if (gcPartialEntityController* const pController = entity.m_partialControllers[i])
                pController->Replicate(&visitor);
    }

    // The template's default of variable i of set nSet.
    float VariableDefault(int nSet, int i) const
    {
        // A missing set or an index past the stored values counts as 0. Writer and reader both
        // come here, so a variable without a stored default is still compared with, and restored
        // to, the same number.
        gcFloatSet const* const pSet = tmpl.m_variableSets[nSet];
        return pSet && i < pSet->m_values.GetSize() ? pSet->m_values[i] : 0.0f;
    }
    template <class F>
    void ForEachVariable(F&& f) const
    {
        // When the entity and its template disagree on the number of sets, no variable is visited.
        // A null set passes a null enumeration on, which makes ForEachReplicatedEntry skip that
        // set alone.
        if (entity.m_variables.GetSize() != tmpl.m_variableSets.GetSize())
            return;
        for (int nSet = 0; nSet < entity.m_variables.GetSize(); ++nSet) {
            gcFloatSet const* const pSet = tmpl.m_variableSets[nSet];
            ForEachReplicatedEntry(pSet ? pSet->m_enumeration.Get() : nullptr, entity.m_variables[nSet].GetSize(),
                                   bFull, [&](int i) { f(nSet, i); });
        }
    }
    template <class F>
    void ForEachRelationship(F&& f) const
    {
        // Visits the entity's own override handles, not the template's defaults. f gets the stored
        // handle by reference, so ReadAll can overwrite it in place.
        if (entity.m_relationshipOverrides.GetSize() != tmpl.m_relationshipEnumerations.GetSize())
            return;
        for (int nSet = 0; nSet < entity.m_relationshipOverrides.GetSize(); ++nSet)
            ForEachReplicatedEntry(tmpl.m_relationshipEnumerations[nSet].Get(),
                                   entity.m_relationshipOverrides[nSet].GetSize(), bFull,
                                   [&](int i) { f(entity.m_relationshipOverrides[nSet][i]); });
    }
    // The first rumble configuration, when the template has one.
    gcEntityRumbleConfig* Rumble() const
    {
        return tmpl.m_rumbleConfigs.GetSize() > 0 ? tmpl.m_rumbleConfigs[0] : nullptr;
    }
    // Calls f(voice, its configuration) for each replicated voice.
    template <class F>
    void ForEachReplicatedVoice(F&& f) const
    {
        // Voices and configurations are paired by index, and the surplus of the longer array is
        // ignored. A slot that is skipped writes nothing, so the reader must skip the same ones;
        // the index is handed on because PlaySound needs the slot.
        int const nVoices = std::min(entity.m_sounds.GetSize(), tmpl.m_soundConfigs.GetSize());
        for (int i = 0; i < nVoices; ++i) {
            eSound* const pSound = entity.m_sounds[i];
            gcEntitySoundConfig const* const pConfig = tmpl.m_soundConfigs[i];
            if (pSound && pConfig && (pConfig->m_nSoundFlags & gcEntitySoundConfig::SOUND_REPLICATED))
                f(i, *pSound, *pConfig);
        }
    }
    // Gives -1 when there is no current controller object, even if an index is stored. The
    // transform group then sends a plain frame and does not index an empty slot.
    int WrittenController() const { return entity.GetCurrentController() ? entity.m_nCurrentController : -1; }

    void WriteAll();
    void ReadAll();
    void WriteState(cOutStream& stream);
    void ReadState(cInStream& stream);
    void ReadParent(cInStream& stream, bool bActive);
    void WriteSounds(cOutStream& stream);
    void ReadSounds(cInStream& stream);
    void ReadTransform(cInStream& stream);
};

// Writes the groups in the order ReadAll takes them. A change to a field, a width or a condition
// here needs the same change there, because the stream carries no field names to resynchronise on.
void gcEntityReplication::WriteAll()
{
    bool const bActive = entity.IsActive();
    Write(gcEntity::GroupVariables, bActive ? kVariablesActiveInterval : kInactiveInterval, [&](cOutStream& s) {
        ForEachVariable([&](int nSet, int i) {
            float const fValue = entity.m_variables[nSet][i];
            // The comparison is exact, so a value that differs from the default by the smallest
            // amount is sent. A variable at its default costs one bit, and the reader fills it in
            // from its own template, which must therefore hold the same default.
            bool const bDiffers = fValue != VariableDefault(nSet, i);
            s.Write(bDiffers ? 1u : 0u, 1, false);
            if (bDiffers)
                gcWriteClampedFixed(s, fValue, 17, 11, true);
        });
    });
    Write(gcEntity::GroupRelationships, bActive ? 1 : kInactiveInterval,
          [&](cOutStream& s) { ForEachRelationship([&](cHandle const& target) { target.Write(s); }); });
    if (bFull)
        Write(gcEntity::GroupTimers, 1, [&](cOutStream& s) {
            // No counts are written: the reader walks its own timer arrays, which must have the
            // same shape.
            for (int nSet = 0; nSet < entity.m_timers.GetSize(); ++nSet)
                for (int i = 0; i < entity.m_timers[nSet].GetSize(); ++i)
                    entity.m_timers[nSet][i].Write(s);
        });
    Write(gcEntity::GroupState, 1, [&](cOutStream& s) { WriteState(s); });
    Controllers();
    Write(gcEntity::GroupSubGeoms, 1, [&](cOutStream& s) {
        // One bit for each filled slot, telling whether the geometry is attached to a parent. The
        // reader acts on the bit through AttachSubGeom or Detach.
        for (int i = 0; i < entity.m_subGeoms.GetSize(); ++i)
            if (eDynamicGeom const* const pGeom = entity.m_subGeoms[i])
                s.Write(pGeom->GetParent() ? 1u : 0u, 1, false);
    });
    if (gcEntityRumbleConfig const* const pRumble = Rumble())
        Write(gcEntity::GroupRumble, 1, [&](cOutStream& s) {
            // The listener is resolved first, so a handle whose entity is gone is sent as a single
            // 0 bit and clears the restriction on the other side.
            gcEntity const* const pListener = pRumble->m_listener.Get();
            s.Write(pListener ? 1u : 0u, 1, false);
            if (pListener)
                pRumble->m_listener.Write(s);
        });
    Write(gcEntity::GroupSounds, 1, [&](cOutStream& s) { WriteSounds(s); });
    if (gcEntityControllerCommonState const* const pCommon = entity.m_pCommonState; pCommon && bFull)
        Write(gcEntity::GroupCommonState, 1, [&](cOutStream& s) {
            // Only the low ten flag bits travel: 0xC05 goes out as 0x005. ReadAll assigns the
            // received number to the whole field, so any higher bit is 0 after a restore.
            s.Write(pCommon->m_nFlags & 0x3FFu, 10, true);
            pCommon->m_pathFollower.Write(s);
            pCommon->m_navPosition.Write(s);
            pCommon->m_navDestination.Write(s);
            gcWriteClampedFixed(s, pCommon->m_fReplicatedValue, 8, 10, true);
            gcWriteClampedFixed(s, pCommon->m_fPathSpeedScale, 3, 10, true);
        });
    Write(gcEntity::GroupTransform, 1, [&](cOutStream& s) {
        // An attached entity sends only the 0 bit, since its place follows from the parent and
        // node in the state group. A root sends 1, the controller index, and then either that
        // controller's movement or, for -1, the model's world frame.
        s.Write(entity.m_pParent ? 0u : 1u, 1, false);
        if (entity.m_pParent)
            return;
        int const nCurrent = WrittenController();
        s.Write(nCurrent, 4, true);
        if (nCurrent >= 0)
            entity.m_controllers[nCurrent]->WriteMovement(s, bFull);
        else
            gcWriteFrame(s, entity.m_model.GetLocalToWorld());
    });
}

void gcEntityReplication::WriteState(cOutStream& s)
{
    uint32_t const nFlags = entity.m_nFlags;
    // The order of this list is the order of the bits. An entity that is active and waiting for
    // its first update writes 1, 0, 0, 1, and ReadState takes them as active, requested,
    // destroying, first update.
    for (uint32_t const nFlag : {gcEntity::FLAG_ACTIVE, gcEntity::FLAG_ACTIVATE_REQUESTED, gcEntity::FLAG_DESTROYING,
                                 gcEntity::FLAG_FIRST_UPDATE_DUE})
        s.Write((nFlags & nFlag) ? 1u : 0u, 1, false);
    entity.m_originator.Write(s);
    // The owner travels only in a full network state, such as the one SetNetClientId sends. A
    // saved game leaves it out, and ReadState tests the same pair of conditions.
    if (bNet && bFull)
        s.Write(static_cast<int>(entity.m_nNetClientId), 4, true);
    if (bFull)
        entity.m_age.Write(s);
    s.Write(static_cast<int>(entity.m_nCurrentController), 4, true);
    // A pending index the field cannot hold (it would name another
    // controller by its low bits) goes as none.
    int const nPending = entity.m_nPendingController + 1;
    // The index is stored one higher, so that 0 can stand for none: -1 goes as 0 and index 6 as 7.
    // Index 7 would become 8, which is past the field's top value, and so goes as 0.
    s.Write(nPending >= -8 && nPending <= 7 ? nPending : 0, 4, true);
    s.Write(entity.m_pParent ? 1u : 0u, 1, false);
    if (entity.m_pParent) {
        cHandle(entity.m_pParent).Write(s);
        s.Write(static_cast<int>(entity.m_nParentNode), 9, true);
    }
    eDynamicModel const& model = entity.m_model;
    bool const bSkin = model.m_skin.Get() != nullptr;
    // Without a resolved skin only a 0 bit is sent, and the reader keeps the skin it has. The
    // material and surface set indices go only along with a skin.
    s.Write(bSkin ? 1u : 0u, 1, false);
    if (bSkin) {
        model.m_skin.Write(s);
        s.Write(model.GetMaterialSetIndex(), 6, true);
        s.Write(model.GetSurfaceSetIndex(), 4, true);
    }
    unsigned int const nModelFlags = model.m_nGeomFlags & kModelFlagMask;
    s.Write(nModelFlags ? 1u : 0u, 1, false);
    if (nModelFlags) {
        s.Write(nModelFlags, 8, true);
        gcWriteClampedFixed(s, model.m_fScale, 11, 10, true);
    }
    // The fade length closes the group and is present only when the destroying bit near its start
    // was 1, which is exactly what ReadState checks before taking it.
    if (nFlags & gcEntity::FLAG_DESTROYING) {
        gcUncheckedBits const unchecked(s);
        s.Write(static_cast<int>(static_cast<int16_t>(entity.m_fadeDuration.m_nTicks)), 16, true);
    }
}

void gcEntityReplication::WriteSounds(cOutStream& s)
{
    ForEachReplicatedVoice([&](int, eSound const& sound, gcEntitySoundConfig const& config) {
        // In an ordinary pass a stopped voice costs one bit. A full state also sends the data,
        // position, volume and pitch of a stopped voice, so that the reader can prepare it without
        // starting it.
        bool const bPlaying = (sound.m_nFlags & eSound::FLAG_ON) != 0;
        s.Write(bPlaying ? 1u : 0u, 1, false);
        if (!bPlaying && !bFull)
            return;
        // Sound data that no longer resolves is replaced by the empty handle before the
        // comparison, so a stale handle is neither sent nor compared. The default bit then spares
        // the handle whenever the voice plays its configured sound.
        cHandle const data = sound.m_soundData.Get() ? cHandle(sound.m_soundData) : cHandle();
        bool const bDefault = data == config.m_soundData;
        s.Write(bDefault ? 1u : 0u, 1, false);
        if (!bDefault)
            data.Write(s);
        gcUncheckedBits const unchecked(s);
        sound.m_playTime.Write(s);
        gcWriteClampedFixed(s, sound.m_fVolume, 2, 10, true);
        gcWriteClampedFixed(s, sound.m_fPitch, 4, 10, true);
    });
}

void gcEntityReplication::ReadAll()
{
    Read(gcEntity::GroupVariables, [&](cInStream& s) {
        ForEachVariable([&](int nSet, int i) {
            unsigned int nDiffers = 0;
            s.Read(nDiffers, 1, false);
            // Starting from the default means a 0 bit also undoes an earlier difference: a
            // variable that has gone back to its default on the writer goes back here too.
            float fValue = VariableDefault(nSet, i);
            if (nDiffers)
                s.Read(fValue, 17, 11, true);
            entity.m_variables[nSet][i] = fValue;
        });
    });
    Read(gcEntity::GroupRelationships,
         [&](cInStream& s) { ForEachRelationship([&](cHandle& target) { target.Read(s); }); });
    if (bFull)
        Read(gcEntity::GroupTimers, [&](cInStream& s) {
            for (int nSet = 0; nSet < entity.m_timers.GetSize(); ++nSet)
                for (int i = 0; i < entity.m_timers[nSet].GetSize(); ++i)
                    entity.m_timers[nSet][i].Read(s);
        });
    Read(gcEntity::GroupState, [&](cInStream& s) { ReadState(s); });
    Controllers();
    Read(gcEntity::GroupSubGeoms, [&](cInStream& s) {
        for (int i = 0; i < entity.m_subGeoms.GetSize(); ++i) {
            eDynamicGeom* const pGeom = entity.m_subGeoms[i];
            if (!pGeom)
                continue;
            // The bit is read only after the null test, because the writer sends none for an empty
            // slot.
            unsigned int nAttached = 0;
            s.Read(nAttached, 1, false);
            if (nAttached) {
                entity.AttachSubGeom(i);
            } else {
                pGeom->SetGeomFlagsOnOff(0, 3);
                pGeom->Detach();
            }
        }
    });
    if (gcEntityRumbleConfig* const pRumble = Rumble())
        Read(gcEntity::GroupRumble, [&](cInStream& s) {
            unsigned int nRestricted = 0;
            s.Read(nRestricted, 1, false);
            // Assigned in both cases, so a 0 bit drops the listener set before. A handle that does
            // not resolve to an entity here has the same effect.
            pRumble->m_listener = cHandleT<gcEntity>(nRestricted ? ReadTyped<gcEntity>(s) : nullptr);
        });
    Read(gcEntity::GroupSounds, [&](cInStream& s) { ReadSounds(s); });
    gcEntityControllerCommonState* const pCommon = entity.m_pCommonState;
    // Kept outside the group because the transform group, read afterwards, clears the flag on the
    // common state. It stays false when that group is not read, and nothing is set again at the
    // end.
    bool bFollowingPath = false;
    if (pCommon && bFull)
        Read(gcEntity::GroupCommonState, [&](cInStream& s) {
            unsigned int nFlags = 0;
            s.Read(nFlags, 10, true);
            pCommon->m_nFlags = nFlags;
            bFollowingPath = (nFlags & gcEntityControllerCommonState::FLAG_FOLLOWING_PATH) != 0;
            pCommon->m_pathFollower.Read(s);
            pCommon->m_navPosition.Read(s);
            pCommon->m_navDestination.Read(s);
            s.Read(pCommon->m_fReplicatedValue, 8, 10, true);
            s.Read(pCommon->m_fPathSpeedScale, 3, 10, true);
        });
    // Read last on purpose: by now the state group has settled the parent and the controller, and
    // the movement or frame is applied on top of them.
    Read(gcEntity::GroupTransform, [&](cInStream& s) { ReadTransform(s); });
    // Placing the entity cancels the path or lerp it was on, as every snap
    // does. The full state carries the path follower, so an entity that was
    // following its path goes on along it; a lerp's target does not travel,
    // so a lerp stays cancelled.
    if (bFollowingPath)
        pCommon->m_nFlags |= gcEntityControllerCommonState::FLAG_FOLLOWING_PATH;
}

void gcEntityReplication::ReadState(cInStream& s)
{
    // These bits are read first but mostly acted on last. Activating or destroying waits until the
    // world, controller, parent and model below are in place, so the values are held in locals
    // until then.
    unsigned int nActive = 0;
    unsigned int nRequested = 0;
    unsigned int nDestroying = 0;
    unsigned int nFirstUpdate = 0;
    s.Read(nActive, 1, false);
    s.Read(nRequested, 1, false);
    s.Read(nDestroying, 1, false);
    s.Read(nFirstUpdate, 1, false);
    if (nFirstUpdate)
        entity.m_nFlags |= gcEntity::FLAG_FIRST_UPDATE_DUE;
    else
        entity.m_nFlags &= ~gcEntity::FLAG_FIRST_UPDATE_DUE;
    entity.SetOriginator(ReadTyped<gcEntity>(s));
    if (bNet && bFull) {
        int nClient = 0;
        s.Read(nClient, 4, true);
        entity.m_nNetClientId = static_cast<int8_t>(nClient);
    }
    if (bFull)
        entity.m_age.Read(s);

    gcMap* const pMap = gcMap::Get();
    // The entity is put into the current map's world before its controller is switched and its
    // parent attached; the world passed is null when there is no map.
    entity.AddToWorld(pMap ? pMap->GetWorld() : nullptr);

    // An index naming no controller stays pending.
    int nCurrent = -1;
    int nPending = 0;
    s.Read(nCurrent, 4, true);
    s.Read(nPending, 4, true);
    // The current controller is requested and applied at once, and only then is the pending one
    // requested. Both use SetPrimaryController, so in the other order the apply step would act
    // after the pending request had been replaced.
    if (nCurrent >= 0) {
        entity.SetPrimaryController(nCurrent, false);
        entity.ApplyPrimaryControllerChange();
    }
    // Takes off the one that WriteState added: 0 gives -1 and requests nothing, 3 requests
    // controller 2 and leaves the change waiting.
    if (nPending - 1 >= 0)
        entity.SetPrimaryController(nPending - 1, false);

    ReadParent(s, nActive != 0);

    eDynamicModel& model = entity.m_model;
    unsigned int nBit = 0;
    s.Read(nBit, 1, false);
    if (nBit) {
        // All three fields are read before SetSkin is called, so a skin that does not resolve here
        // does not shift the rest of the group.
        eSkin const* const pSkin = ReadTyped<eSkin>(s);
        int nMaterialSet = 0;
        int nSurfaceSet = 0;
        s.Read(nMaterialSet, 6, true);
        s.Read(nSurfaceSet, 4, true);
        model.SetSkin(cHandleT<eSkin>(pSkin), nMaterialSet, nSurfaceSet, 0);
    }
    s.Read(nBit, 1, false);
    if (nBit) {
        unsigned int nModelFlags = 0;
        float fScale = 1.0f;
        s.Read(nModelFlags, 8, true);
        s.Read(fScale, 11, 10, true);
        model.m_fScale = std::max(fScale, kMinScale);
        // Merges the two halves of the byte: with 0x13 here and 0xA0 received, the result is 0x13
        // | 0xA0 = 0xB3. The received value is masked again, so stray low bits cannot change the
        // reader's own flags.
        model.m_nGeomFlags =
            static_cast<uint8_t>((model.m_nGeomFlags & kModelOwnFlagMask) | (nModelFlags & kModelFlagMask));
    }
    // An entity that was being destroyed or faded here but is not on the writer is brought back.
    // Clearing the destroying flag first is what lets the Activate call below run for it.
    if (!nDestroying) {
        entity.m_fadeLevel = 0;
        entity.m_fadeDuration = 0;
        entity.m_nFlags &= ~(gcEntity::FLAG_DESTROYING | gcEntity::FLAG_FADING_IN | gcEntity::FLAG_FADING_OUT);
    }
    // A request to activate counts as activation here. An entity that is about to be destroyed for
    // the first time also passes through this call, and Destroy then starts from that state.
    if (!(entity.m_nFlags & gcEntity::FLAG_DESTROYING))
        entity.Activate(nRequested || nActive);
    if (nDestroying) {
        // The fade is read before the test, so the field is consumed even when the entity is
        // already being destroyed.
        int nFade = 0;
        s.Read(nFade, 16, true);
        // An entity being destroyed already is not destroyed again.
        if (!(entity.m_nFlags & gcEntity::FLAG_DESTROYING))
            entity.Destroy(nFade);
    }
}

void gcEntityReplication::ReadParent(cInStream& s, bool bActive)
{
    // The parent and node are read in full before any early return, so whatever happens to the
    // link, the skin bit that follows is read from the right place. Without a parent, the node
    // keeps its present value for the comparison below.
    unsigned int nHasParent = 0;
    s.Read(nHasParent, 1, false);
    gcEntity* pParent = nullptr;
    int nNode = entity.m_nParentNode;
    if (nHasParent) {
        pParent = ReadTyped<gcEntity>(s);
        s.Read(nNode, 9, true);
    }
    // A parent that is the entity or one of its descendants would close a
    // loop in the attach tree: the link is left as it is.
    if (pParent && entity.IsSelfOrAncestorOf(pParent))
        return;
    entity.m_nParentNode = static_cast<int16_t>(nNode);
    eDynamicModel const* const pOldModel = entity.m_pParent ? &entity.m_pParent->m_model : nullptr;
    eDynamicModel const* const pNewModel = pParent ? &pParent->m_model : nullptr;
    // Nothing is done when the parent is the same and the model already sits on that node.
    // Otherwise every state update would detach and reattach the entity and report a parent
    // change.
    if (pNewModel == pOldModel && entity.m_nParentNode == entity.m_model.GetSubObject())
        return;
    // The link between entities and the attachment between models are separate, and both old ones
    // are undone before new ones are made.
    entity.UnlinkFromParent();
    entity.m_model.Detach();
    if (!pParent) {
        entity.m_nParentNode = -1;
    } else {
        entity.LinkToParent(pParent);
        // An inactive entity is only linked, and its model stays unattached. For an active one the
        // local frame is set to identity first, so the model sits exactly on the parent's node.
        if (bActive) {
            gcEntity::SetLocalFrame(entity.m_model, mOCS::Identity());
            pParent->m_model.AddChild(&entity.m_model, entity.m_nParentNode);
        }
    }
    // Called once, after both the link and the model attachment have their final form, and also
    // when the entity has just lost its parent.
    entity.HandleParentChange();
}

void gcEntityReplication::ReadSounds(cInStream& s)
{
    ForEachReplicatedVoice([&](int nSlot, eSound& sound, gcEntitySoundConfig const& config) {
        unsigned int nPlaying = 0;
        s.Read(nPlaying, 1, false);
        // The exact opposite of the writer's early return, so the fields are read in just the
        // cases where they were sent.
        if (nPlaying || bFull) {
            unsigned int nDefault = 0;
            s.Read(nDefault, 1, false);
            // Only the chosen branch is evaluated, so the handle is read from the stream only when
            // the default bit was 0.
            cHandleT<eSoundData> const data =
                nDefault ? config.m_soundData : cHandleT<eSoundData>(ReadTyped<eSoundData>(s));
            cTimeValue position = 0;
            float fVolume = 1.0f;
            float fPitch = 1.0f;
            position.Read(s);
            s.Read(fVolume, 2, 10, true);
            s.Read(fPitch, 4, 10, true);
            if (nPlaying) {
                cHandle const current = sound.m_soundData.Get() ? cHandle(sound.m_soundData) : cHandle();
                // Restarts when the voice is silent, plays other data, or is more than 0.2 s ahead
                // of the received position. Local 1.5 s against 1.2 s restarts, against 1.4 s it
                // plays on. A voice that lags behind is not restarted for that.
                bool const bRestart = !(sound.m_nFlags & eSound::FLAG_ON) || !(current == data) ||
                    sound.m_playTime.m_nTicks > position.m_nTicks + kSoundRestartTicks;
                // A received position under 0.2 s starts the sound from its beginning; 0.1 s
                // becomes 0, while 0.7 s is kept.
                if (bRestart)
                    entity.PlaySound(nSlot, data, fVolume, fPitch,
                                     position.m_nTicks >= kSoundRestartTicks ? position : cTimeValue(0), false, -1);
            } else {
                // Reached only in a full state with a stopped voice. The voice gets its data and
                // position first, and the playing flag is cleared after that, so it ends up loaded
                // but silent.
                gcEntity::PrepareVoice(sound, data, fVolume, fPitch, position, -1);
                sound.SetSoundFlagsOnOff(0, eSound::FLAG_ON);
            }
            return;
        }
        // From here on the writer's voice is stopped and the pass is not full, so no more fields
        // follow. What remains is to decide whether the local voice is cut or left to run out.
        eSoundData const* const pData = sound.m_soundData.Get();
        if (!pData)
            return;
        // The pitch comes from a peer and may be 0: the division saturates,
        // and a sound that never ends is stopped.
        int const nLeft = cFloatToInt(static_cast<float>(pData->m_length.m_nTicks) * cTimeValue::SECONDS_PER_TICK /
                                      sound.m_fPitch * static_cast<float>(cTimeValue::TICKS_PER_SECOND));
        // nLeft is the whole playing length at the current pitch, and the play time is taken off
        // here. A 4 s sound at pitch 2 lasts 2 s: at 1 s played, 1 s is left and it is stopped; at
        // 1.8 s, 0.2 s is left and it ends by itself. The 64-bit difference keeps a saturated
        // length from overflowing.
        if (pData->m_bLooping || static_cast<int64_t>(nLeft) - sound.m_playTime.m_nTicks > kSoundEndTicks)
            sound.SetSoundFlagsOnOff(0, eSound::FLAG_ON);
    });
}

void gcEntityReplication::ReadTransform(cInStream& s)
{
    unsigned int nRoot = 0;
    s.Read(nRoot, 1, false);
    if (!nRoot)
        return;
    int nCurrent = -1;
    s.Read(nCurrent, 4, true);
    if (nCurrent < 0) {
        // No current controller on the writer: the group holds a bare frame, and the entity is
        // snapped to it.
        entity.SnapTo(gcReadFrame(s), true);
        return;
    }
    if (nCurrent >= entity.m_controllers.GetSize() || !entity.m_controllers[nCurrent]) {
        // The two sides disagree on the template: nothing after this can
        // be read, so the pass ends as corrupt.
        s.m_bOverflow = true;
        return;
    }
    // A network update can carry the transform group under a controller that is not current here
    // yet, so it is switched before its movement is read. In a saved game the state group has
    // already applied the controller.
    if (bNet) {
        entity.SetPrimaryController(nCurrent, false);
        entity.ApplyPrimaryControllerChange();
    }
    // The layout of the movement belongs to the controller, so it is read by the same index that
    // wrote it, with the same full flag.
    entity.m_controllers[nCurrent]->ReadMovement(s, bFull);
}

void gcEntity::Replicate(gcReplicationVisitor* pVisitor)
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    if (!pTemplate || !pVisitor)
        return;
    // The mode decides more than the direction: its network bits also limit the pass to entities
    // in a world and feed bNet.
    uint32_t const nMode = pVisitor->GetMode();
    bool const bNet = (nMode & gcReplicationVisitor::MODE_NET_MASK) != 0;
    // A network pass only concerns entities in the game's world.
    if (bNet && !m_model.m_pWorld)
        return;
    gcEntityReplication pass{*this, *pTemplate, *pVisitor, pVisitor->IsForced(), bNet};
    // Held one lower while the pass changes the entity, then put back below. It is a counter, so
    // the saved-game restore can lower it around many of these calls. No return may be added
    // between the two lines, or the count stays lowered.
    --gcEvent::s_nEnableEvents;
    if (nMode & gcReplicationVisitor::MODE_WRITE)
        pass.WriteAll();
    else if (nMode & gcReplicationVisitor::MODE_READ)
        pass.ReadAll();
    ++gcEvent::s_nEnableEvents;
}
bool gcEntity::IsLocallyControlled() const
{
    // Without a running network game everything is controlled here, and so is an entity marked
    // local or simulated, whatever its client id says.
    if (!(gcNetGame::s_nFlags & gcNetGame::s_nRunning) || (m_nFlags & (FLAG_NET_LOCAL | FLAG_NET_SIMULATED)))
        return true;
    gcMap const* const pMap = gcMap::Get();
    uint32_t constexpr nEnding = gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_ENDING;
    // Both state bits must be set together, and then only entities with client id 0 gain local
    // control.
    if (pMap && (pMap->GetState() & nEnding) == nEnding && m_nNetClientId == 0)
        return true;
    return m_nNetClientId == gcNetGame::s_nServerClientId;
}

void gcEntity::SetNetClientId(int nId, nwConnectionHandle hConnection)
{
    // Set before the message is sent, so that the full state carries the new owner.
    m_nNetClientId = static_cast<int8_t>(nId);
    // The machine on the connection learns of the new owner through the
    // entity's full state.
    if (!(gcNetGame::s_nFlags & gcNetGame::s_nStartState))
        if (nwConnection* const pConnection = nwSocket::GetConnection(hConnection))
            pConnection->Send(nwConnection::nwSendMethod_Reliable,
                              gcMsgUpdateEntityState(cHandleT<gcEntity>(this), true), 1, nullptr);
    // The children are gathered before any of them is changed, and each is checked to be still
    // attached when its turn comes. The recursion passes the owner down the whole tree, and each
    // descendant sends its own state.
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    for (int i = 0; i < nChildren; ++i)
        if (pChildren[i]->m_pParent == this)
            pChildren[i]->SetNetClientId(nId, hConnection);
}

void gcEntity::InitialNetUpdate(nwConnectionHandle hConnection)
{
    nwConnection* const pConnection = nwSocket::GetConnection(hConnection);
    if (!pConnection)
        return;
    // The spawned entities first, so that the states that follow find
    // them.
    for (gcEntity* pEntity = s_pFirstEntity; pEntity; pEntity = pEntity->GetNextInRing())
        if (pEntity->IsDynamic() && !(pEntity->m_nFlags & FLAG_NET_LOCAL))
            pConnection->Send(nwConnection::nwSendMethod_Reliable, gcMsgEntitySpawn(cHandleT<gcEntity>(pEntity)), 1,
                              nullptr);
    uint32_t const nNet = gcNetGame::s_nFlags;
    // The low byte of the handle is the connection's number: 0x0102 gives 2. An entity's client id
    // is one higher than that number, so id 3 belongs to connection 2 in the ownership test below.
    int const nConnection = static_cast<int>(hConnection & 0xFFu);
    for (gcEntity* pEntity = s_pFirstEntity; pEntity; pEntity = pEntity->GetNextInRing()) {
        if ((pEntity->m_nFlags & (FLAG_NET_OWNED | FLAG_ACTIVE)) != (FLAG_NET_OWNED | FLAG_ACTIVE))
            continue;
        bool bPlayer = pEntity->m_nPlayerIndex >= 0;
        for (gcEntity const* pAncestor = pEntity->m_pParent; pAncestor && !bPlayer; pAncestor = pAncestor->m_pParent)
            bPlayer = pAncestor->m_nPlayerIndex > 0;
        if (!bPlayer)
            continue;
        // That machine owns it.
        if ((!(nNet & gcNetGame::s_nRunning) || (nNet & gcNetGame::s_nServer)) &&
            pEntity->m_nNetClientId - 1 == nConnection)
            continue;
        // A client sends only the entities whose id matches s_nServerClientId and leaves the
        // others to the machines that own them.
        if ((nNet & gcNetGame::s_nClient) && pEntity->m_nNetClientId != gcNetGame::s_nServerClientId)
            continue;
        pConnection->Send(nwConnection::nwSendMethod_Unreliable,
                          gcMsgUpdateEntityState(cHandleT<gcEntity>(pEntity), false), 0, nullptr);
    }
    // Simulated entities go in a separate pass with their own message type, without the active or
    // player tests used above.
    for (gcEntity* pEntity = s_pFirstEntity; pEntity; pEntity = pEntity->GetNextInRing())
        if (pEntity->m_nFlags & FLAG_NET_SIMULATED)
            pConnection->Send(pEntity->SimulatedSendMethod(),
                              gcMsgUpdateEntityStateSimulated(cHandleT<gcEntity>(pEntity)), 1, nullptr);
}

nwConnection::nwSendMethod gcEntity::SimulatedSendMethod() const
{
    uint32_t constexpr nBoth = FLAG_NET_SIMULATED | FLAG_NET_MODE_3;
    // Every bit of both masks must be set for reliable sending; the simulated flag alone gives
    // unreliable.
    return (m_nFlags & nBoth) == nBoth ? nwConnection::nwSendMethod_Reliable : nwConnection::nwSendMethod_Unreliable;
}

void gcEntity::ResetNetConnection(int nConnection)
{
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_RESET);
    visitor.SetNetConnection(nConnection);
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        // The next entity is taken before the call, so the walk does not depend on the current
        // entity's place in the ring afterwards.
        gcEntity* const pNext = pEntity->GetNextInRing();
        pEntity->Replicate(&visitor);
        pEntity = pNext;
    }
}

void gcEntity::MemoryCardReplicateDynamic(gcReplicationVisitor& visitor)
{
    // The records of the entities, then their groups, so that every entity
    // exists before any group that names another one is read. At most
    // s_nMaxActiveEntities entities are captured; the rest are left out of
    // the saved game whole.
    gcEntity* pCaptured[s_nMaxActiveEntities];
    int nCount = 0;
    if (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = visitor.GetOutStream();
        if (!pStream)
            return;
        for (gcEntity* pEntity = s_pFirstEntity; pEntity && nCount < s_nMaxActiveEntities;) {
            gcEntityTemplate const* const pTemplate = pEntity->m_template.Get();
            // Saved are only entities that are dynamic, have a resolved template, belong to
            // s_nServerClientId and whose template does not exclude itself.
            if (pEntity->IsDynamic() && pTemplate && pEntity->m_nNetClientId == gcNetGame::s_nServerClientId &&
                !(pTemplate->m_nTemplateFlags & gcEntityTemplate::TEMPLATE_NOT_SAVED)) {
                // A 1 bit precedes each record and a 0 bit ends the list. For two entities the
                // stream holds 1, template, key, 1, template, key, 0, then a handle and the groups
                // for each.
                pStream->Write(1u, 1, false);
                pEntity->m_template.Write(*pStream);
                cObjectKey(pEntity->GetGUID()).Write(*pStream);
                pCaptured[nCount++] = pEntity;
            }
            pEntity = pEntity->GetNextInRing();
        }
        pStream->Write(0u, 1, false);
        for (int i = 0; i < nCount; ++i) {
            cHandleT<gcEntity> const entity(pCaptured[i]);
            entity.Write(*pStream);
            if (gcEntity* const pEntity = entity.Get())
                pEntity->Replicate(&visitor);
        }
    } else if (visitor.GetMode() & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = visitor.GetInStream();
        if (!pStream)
            return;
        // Lowered for the whole restore, since entities are created here outside Replicate as
        // well. Both loops end with break and not return, so the matching increment below is
        // reached on a damaged stream too.
        --gcEvent::s_nEnableEvents;
        for (;;) {
            unsigned int nMore = 0;
            pStream->Read(nMore, 1, false);
            if (!nMore || pStream->m_bOverflow)
                break;
            // No capture holds more records: the stream is damaged.
            if (nCount >= s_nMaxActiveEntities) {
                pStream->m_bOverflow = true;
                break;
            }
            cHandle templateHandle;
            templateHandle.Read(*pStream);
            cObjectKey key;
            key.Read(*pStream);
            FindOrCreateDynamic(templateHandle, key, -1);
            // Counted even if the entity could not be created, because its handle and groups are
            // in the stream either way. The loop below then finds no entity for the handle and
            // fails the restore there.
            ++nCount;
        }
        for (int i = 0; i < nCount && !pStream->m_bOverflow; ++i) {
            // The groups of an entity that was not re-created (no room,
            // too many entities) cannot be skipped: nothing says how long
            // they are. The restore fails rather than misread the rest.
            gcEntity* const pEntity = ReadTyped<gcEntity>(*pStream);
            if (!pEntity) {
                pStream->m_bOverflow = true;
                break;
            }
            pEntity->Replicate(&visitor);
        }
        ++gcEvent::s_nEnableEvents;
    }
}
