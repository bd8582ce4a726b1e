#pragma once
// A profile: one user's persistent state in save storage (a folder named
// after the profile holding the profile file of the same name): the audio
// volumes, two display texts and the values of the named float variables
// and wide strings that the game settings' sets declare for profiles, plus,
// apart, the variables and strings of the saved game in progress (those
// travel in save files, not in the profile file). The game settings own
// the profiles, one per slot of their profile list.
//
// File block (a profile inside a data file): version 1 holding the named
// record; another version is skipped and fails.
//
// Profile file: the save-storage container around a data area of the
// configuration's profile data size, one bit stream (least significant bit
// first): the 24-byte header record raw, the stream form, zero bits.
//
// Stream form: each display text as its length (16 bits, shortcut) and its
// characters (16 bits each); the volumes of audio groups 0, 2, 3 and 1 and
// the movie volume (floats, shortcut); the rumble bit; the profile
// variables (set count, per set the value count, signed 32 bits with
// shortcut, then each float with shortcut); the profile strings (set
// count, per set the string count, then each string's length and
// characters); the profile tables (their count, then per table one bit,
// 1 followed by the table's stream form when it resolves).
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cNamed.h"
#include "core/cStrW.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"

#include <cstdint>

class cInStream;
class cOutStream;
class gcFloatSet;
class gcGameSettings;
class gcStringSet;
class gcTableTemplate;

// The header record of a profile, 24 bytes, the same at the start of the
// profile file's data and in the settings' profile list. Multi-byte fields
// are big-endian: the record is copied raw.
struct gcProfileHeader {
    // 0 in the file; the profile list sets 1 when the profile or one of its
    // save files failed its check.
    uint8_t m_nDamaged;
    // The profile's name, at most 8 characters, zero-filled.
    char m_szName[9];
    uint8_t m_zero[2];
    // The two shown profile variables (floats).
    uint8_t m_shownVariables[2][4];
    // Player 0's play time, 600 ticks a second.
    uint8_t m_playTime[4];
};
static_assert(sizeof(gcProfileHeader) == 24);

class gcProfile : public cNamed {
    // Type id 502, parent cNamed, created by New, no folder, no extension.
    C_TYPE(gcProfile)

public:
    static constexpr int s_nTextLength = 128;
    static constexpr int s_nNewNameLength = 9;
    // The scratch area a profile file is built and read in.
    static constexpr int s_nScratchSize = 32768;

    // Unnamed, empty texts and arrays, saved CRC 0.
    explicit gcProfile(cBase* pOwner) : cNamed(pOwner) {}
    ~gcProfile() override = default;

    // The named record inside a block of version 1.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // From another profile: the name, both texts, the four arrays, the new
    // name and the saved CRC.
    void AssignCopy(cBase const* pSource) override;

    using cNamed::Reset;
    // Back to the data's defaults: audio groups 0 to 3 and the movie at
    // volume 1.0, rumble allowed on the profile's controller, player 0's
    // play time 0, the variables and strings from the settings' sets (none
    // without settings), saved CRC 0; with bFire and a game, the current
    // profile clears the current map's saved region states and the game's
    // "OnProfileReset" event runs.
    void Reset(bool bFire);
    // Reset's part in the services the profile drives: audio groups 0 to 3
    // and the movie at volume 1.0, rumble allowed on the profile's
    // controller. Those are the main thread's: a read on the loader thread
    // leaves them to this call once the load is done.
    void ResetServices() const;
    // Reset but for ResetServices.
    void ResetValues(bool bFire);
    // Sizes values to the sets, keeping existing inner arrays, and makes
    // values[i] a copy of set i's defaults.
    static void ResetVariables(cArray<cArray<float>>& values, cBaseArrayT<gcFloatSet*> const& sets);
    // Sizes strings to the sets; string j of set i becomes the text of the
    // set's string j (empty when it has none or its table does not resolve).
    static void ResetStrings(cArray<cArray<cStrW>>& strings, cBaseArrayT<gcStringSet*> const& sets);

    // Only the save-game variables and strings back to the sets' defaults
    // and player 0's play time 0; with bFire as Reset. The saved CRC stays.
    void ResetSaveGame(bool bFire);

    // Keyed access. The key's entry (low 16 bits of its sub-handle, when the
    // enumeration resolves and holds it) of the first profile set, else the
    // first save-game set, whose enumeration is the key's. An unresolved
    // key or one no set uses reads 0.0, leaves the buffer and writes
    // nothing.
    float GetVariable(gcEnumerationKey const& key) const;
    void SetVariable(gcEnumerationKey const& key, float fValue);
    // Copies at most nMax characters with the terminator into pBuffer.
    void GetString(gcEnumerationKey const& key, char16_t* pBuffer, int nMax) const;
    // Copies at most 255 characters and a terminator.
    void SetString(gcEnumerationKey const& key, char16_t const* pText);

    // Whether a name may name a profile's folder in save storage: 1 to 8
    // characters, terminated within the first 9, one folder (no separators,
    // not "." or "..").
    static bool IsFolderName(char const* pName);

    // The controller of the player whose index is the profile's position
    // in the settings' profile list; -1 when it is not in the list (or at
    // position 8 or beyond).
    int GetControllerId() const;

    // Writes the profile file (the header record, the stream form, zero
    // bits). With bNew the profile first takes its new name and is reset
    // with the event; with bCheckSpace the storage must have room for the
    // profile with all its save files. Then the game settings make the
    // profile's missing save files (all of them, emptied, with bNew) and the
    // saved CRC becomes CalcCRC(). The outcome is in eMemCard::s_status; a
    // name that names no single folder gives status 4 and saves nothing.
    // The call lasts at least the storage's minimum save time.
    void Save(bool bCheckSpace, bool bOverwrite, bool bNew);

    // Loads the profile file. nIndex of 0 or more names the file by the
    // settings' profile header at that index (an index beyond the profile
    // count changes nothing); a negative one takes the profile's own name.
    // A file that does not load leaves the profile as it was, its name
    // included; else the profile takes the file's name, is
    // reset with the event and takes the file's stream form (the current
    // profile clears the current map's saved region states), and its saved
    // CRC becomes CalcCRC(). The outcome is
    // in eMemCard::s_status; the header's play time becomes player 0's. The
    // call lasts at least the storage's minimum
    // load time.
    void Load(int nIndex);
    // Writes the stream form: the texts, the current volumes, the rumble
    // setting of the profile's controller (0 without one), the profile
    // variables and strings and the settings' profile tables.
    void Write(cOutStream& stream) const;
    // The change check value: the CRC-32 of the profile data size's bytes
    // that hold the stream form (zero bits after it).
    uint32_t CalcCRC() const;
    // Reads the stream form into the profile and applies its volumes and
    // its rumble setting (a rumble turned off stops at once).
    void Read(cInStream& stream);
    // The stream forms of variables, strings and tables. A stored value or
    // string lands only where the current arrays have a place for it; a
    // table reads only when the current list's entry at its position
    // resolves.
    // The save-game part of a saved game: the save-game variables and
    // strings, then the settings' save-game tables.
    void WriteSaveGameVariables(cOutStream& stream) const;
    void ReadSaveGameVariables(cInStream& stream);
    static void WriteVariables(cOutStream& stream, cArray<cArray<float>> const& values);
    static void WriteStrings(cOutStream& stream, cArray<cArray<cStrW>> const& strings);
    static void WriteTables(cOutStream& stream, cArray<cHandleT<gcTableTemplate>> const& tables);
    static void ReadVariables(cInStream& stream, cArray<cArray<float>>& values);
    static void ReadStrings(cInStream& stream, cArray<cArray<cStrW>>& strings);
    static void ReadTables(cInStream& stream, cArray<cHandleT<gcTableTemplate>>& tables);

    char16_t m_displayName[s_nTextLength] = {};
    char16_t m_displayText[s_nTextLength] = {};
    cArray<cArray<float>> m_profileVariables;
    cArray<cArray<cStrW>> m_profileStrings;
    cArray<cArray<float>> m_saveGameVariables;
    cArray<cArray<cStrW>> m_saveGameStrings;
    // The name a new profile takes when it is first saved.
    char m_szNewName[s_nNewNameLength] = {};
    // The change check value as last saved or loaded; 0 after Reset.
    uint32_t m_nSavedCRC = 0;

private:
    // Variables, strings, then the settings' table list of the member (an
    // empty one without settings): the profile's part and the saved game's
    // part share the form.
    static void WriteValues(cOutStream& stream, cArray<cArray<float>> const& values,
                            cArray<cArray<cStrW>> const& strings,
                            cArray<cHandleT<gcTableTemplate>> gcGameSettings::*pTables);
    static void ReadValues(cInStream& stream, cArray<cArray<float>>& values, cArray<cArray<cStrW>>& strings,
                           cArray<cHandleT<gcTableTemplate>> gcGameSettings::*pTables);
    // The current profile clears the current map's saved region states.
    void ForgetRegionStates() const;
};
