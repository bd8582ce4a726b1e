#pragma once
// The configuration container: the one object holding the four records of
// the running program, the core record (cConfigWii), the engine record
// (eConfigWii), the network record (nwConfigBase) and the game record
// (gcConfig). It is named after the running platform ("gc"), carries the
// GUID {1, 1} and lives in its own file, "Configurations/0000000100000001.cfg"
// below the data directory, without platform or language folder.
//
// Stored form: one block of version 1 (the only version read) holding the
// object record, then the core, engine, network and game records, each as a
// polymorphic member. After reading, Reset replaces every record that is not
// exactly of this console's type by one with the defaults, so a file written
// for another platform still gives this console's records.
//
// The container owns its records: it deletes them (game, network, engine,
// core) when it dies, and a copy holds copies of its own.
#include "core/cObject.h"
#include "core/cTypeRegistration.h"

class gcConfig;

class gcConfiguration : public cObject {
public:
    // Type id 440 under cObject, folder "Configurations", extension "cfg",
    // flags 1.
    C_TYPE(gcConfiguration)

    // The current container; null when there is none.
    static gcConfiguration* s_pInstance;

    // Start-up's configuration: Create, then the container's file; then the
    // game globals made anew in the global pool. False when any of it fails
    // (a file that did not load is named by the host program): without the
    // globals no system message has a key.
    static bool Initialize();
    // The disc path of the container's file, "Configurations/0000000100000001.cfg".
    static void GetFileName(cStr* pName);
    // Deletes the current container and makes a new one with default records
    // in the global pool; null when the pool has no room.
    static gcConfiguration* Create();
    // Create and load; a container whose file is missing is marked to lie
    // below the platform folder, and dirty when no file is there either.
    static bool LoadPlatform();

    // The record classes of this console.
    static cType const* GetCoreConfigType();
    static cType const* GetEngineConfigType();
    static cType const* GetNetworkConfigType();

    // Named "gc", GUID {1, 1}, with default records of this console's types
    // in the container's own pool; the new container becomes the current one.
    explicit gcConfiguration(cBase* pOwner);
    // Deletes the game, network, engine and core records, in that order, and
    // clears s_pInstance.
    ~gcConfiguration() override;

    void Write(cFile& file) const override;
    // Version 1 only, then Reset; another version, a damaged object record
    // or a member of another class family is skipped and gives false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every record that is missing or not exactly of this console's type is
    // replaced by a default one; then each record's own Reset. The records
    // are then the current ones of their classes.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, and a copy of each of the source's records.
    void AssignCopy(cBase const* pSource) override;

    cBase* m_pCoreConfig = nullptr;
    cBase* m_pEngineConfig = nullptr;
    cBase* m_pNetworkConfig = nullptr;
    gcConfig* m_pGameConfig = nullptr;
};
