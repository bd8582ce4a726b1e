#pragma once
// The network record of the configuration container: the game version that
// peers must share, the game socket's port and reliable buffer size, the
// start-state flag a client copies, two stored settings nothing else uses,
// and the name and key of the game for a matchmaking service.
//
// The record constructed last is the current one (s_pInstance); destroying
// any record clears it.
//
// Stored form: one block of version 2 (versions 1 and 2 read), big-endian:
// game version (i32), port (u16), reliable buffer size (i32), start-state
// flag (1 byte), the version-2 setting (i32, absent from version 1), size
// setting (i32), game name (32 bytes), matchmaking key (32 bytes). The texts
// are fixed fields holding a terminated text; a reader terminates them at
// their last byte whatever the file holds.
//
// The matchmaking key is a secret: its default is the setting
// ENGINE_MATCHMAKING_KEY of the environment, else the title's own key; it is
// stored only in the configuration file and never logged or shown.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class nwConfigBase : public cBase {
public:
    // Type id 652 under cBase; New makes the new record the current one.
    C_TYPE(nwConfigBase)

    // The defaults of the game version, port and reliable buffer size.
    static constexpr int32_t s_nDefaultGameVersion = 101;
    static constexpr uint16_t s_nDefaultPort = 9876;
    static constexpr int32_t s_nDefaultReliableBufferSize = 0x4000;
    // Bytes of each stored text, the terminator included.
    static constexpr int s_nTextSize = 32;

    // The current record; null when there is none.
    static nwConfigBase* s_pInstance;

    // The defaults; the new record becomes the current one.
    explicit nwConfigBase(cBase* pOwner);
    // Clears s_pInstance.
    ~nwConfigBase() override;

    void Write(cFile& file) const override;
    // Versions 1 and 2; another version is skipped and gives false, the
    // fields as they were.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the eight fields from another network record; any other object
    // changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // Mixed into every connect check word: only equal versions connect.
    int32_t m_nGameVersion = s_nDefaultGameVersion;
    // The game socket's port when the configured port is asked for, and the
    // server's port for the command-line key "connect".
    uint16_t m_nPort = s_nDefaultPort;
    // Bytes of each of a connection's two reliable buffers.
    int32_t m_nReliableBufferSize = s_nDefaultReliableBufferSize;
    // Copied into the network game's flag 8 when a client starts.
    bool m_bStartState = false;
    // Stored from version 2 on; nothing else uses it.
    int32_t m_nVersion2Setting = 0;
    // Stored; nothing else uses it.
    int32_t m_nSizeSetting = 0x29000;
    char m_sGameName[s_nTextSize];
    char m_sMatchmakingKey[s_nTextSize];
};
