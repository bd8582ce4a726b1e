#pragma once
// A data file: the object that the block readers and writers work on. It
// checks and writes the eight-byte file header (signature, platform id, both
// big-endian) and carries the file's pack settings.
//
// The disc is read only; files are written only where the kit has a writable
// root (tests and tools), and Create fails everywhere else.
//
// Failure state: a data file is outside input. A read past the end of the
// file, or a block whose markers or end offset do not hold (cReadBlock), sets
// a sticky failure state that lasts until the file is opened or created
// again, also after Close. Readers that loop for a stored count or until a
// terminator test it on every turn. A class whose members' blocks close after
// its Read has returned notes GetFailureCount before it reads and compares
// afterwards: that tells of its own failures even in a file that failed
// earlier, so the sound records after a damaged one still read as sound.
#include "core/cStr.h"

#include <cstdint>

class cBase;
class cFileHandle;
class cReadBlock;

class cFile {
public:
    // Signatures of an ordinary file and of a pack, and the trailer that a
    // file being written gets when it is closed (readers never look at it).
    static constexpr uint32_t s_nFileSignature = 0xFBBFFBBF;
    static constexpr uint32_t s_nPackSignature = 0xFAAFFAAF;
    static constexpr uint32_t s_nTrailer = 0xFEEFFEEF;
    // The platform id that a file must carry to be read.
    static constexpr uint32_t s_nReadPlatformId = 8;

    // Settings for files being created: pack, pack-localized.
    static bool s_bWritePack;
    static bool s_bWritePackLocalized;
    // The platform id written into created files (8).
    static uint32_t s_nTargetPlatformId;
    // Whether files created from now on keep a written-object list, so that
    // their writers know which objects a file holds already (tools and tests
    // that write packs, or files with internal objects inline). Off: nothing
    // on the console installs one.
    static bool s_bWriteObjectList;
    // The folder that the file-name builders put in front of data file
    // names; empty after cFileSystem::Initialize, so paths start at the disc
    // root.
    static cStr s_dataDir;

    // Closed, not a pack, no name, no written-object list.
    cFile();
    // Releases the written-object list.
    ~cFile();
    // A file owns its written-object list.
    cFile(cFile const&) = delete;
    cFile& operator=(cFile const&) = delete;

    // Opens a disc file and checks its header; the position is then 8, where
    // the first block starts. False (and closed) when the file is missing, no
    // handle slot is free, or the signature or platform id is wrong.
    bool Open(char const* pName);
    // Creates a file and writes its header. False where the disc cannot be
    // written (everywhere but under the kit's writable root).
    bool Create(char const* pName);
    // Closes the file. With bReadTrailer a file opened for reading consumes
    // one more word (the trailer); a file being written gets the trailer.
    void Close(bool bReadTrailer);

    // The position in bytes from the start of the file; 0 when closed.
    unsigned int GetCurrentPos() const;
    // Moves to an absolute position in bytes; nothing when closed.
    void SetCurrentPos(unsigned int nPos);
    // The file's size in bytes; 0 when closed.
    unsigned int GetSize() const;

    // Hooks after creating and after closing; they do nothing.
    void OnCreated();
    void OnClosed();

    // Whether the failure state is set (see above).
    bool HasFailed() const { return GetFailureCount() != 0; }
    // Records a failure: sets the failure state.
    void SetFailed();
    // The failures recorded since the last Open or Create (the file's own
    // and its handle's reads past the end); it only grows until then.
    uint32_t GetFailureCount() const;

    // The open handle, null while closed.
    cFileHandle* GetHandle() const { return m_pHandle; }
    bool IsOpenForRead() const { return m_bOpenForRead; }
    bool IsPack() const { return m_bPack; }
    bool IsPackLocalized() const { return m_bPackLocalized; }
    // The name given to the last Open or Create, unchanged.
    char const* GetName() const { return m_name.Get(); }
    // The written-object list: empty (0 and null) unless the file was
    // created while s_bWriteObjectList was set; it lasts until the file is
    // opened or created again.
    int GetNumWrittenObjects() const { return m_nNumWrittenObjects; }
    cBase** GetWrittenObjects() const { return m_ppWrittenObjects; }
    // Enters pObject into the written-object list: true when it was not in
    // it yet (it is new in this file); false when it was, when the file keeps
    // no list, or when the list cannot grow.
    bool EnterWrittenObject(cBase* pObject);

private:
    friend class cReadBlock;

    // Frees the written-object list; the file then keeps none.
    void ReleaseWrittenObjects();

    cFileHandle* m_pHandle;
    bool m_bOpenForRead;
    bool m_bPack;
    bool m_bPackLocalized;
    cStr m_name;
    int32_t m_nNumWrittenObjects;
    cBase** m_ppWrittenObjects;
    // Entries the list's array holds.
    int32_t m_nMaxWrittenObjects;
    // Failures of this file's blocks, and those of its handle taken over
    // when it closed.
    uint32_t m_nFailures;
    // The innermost read block open on this file (its bounds hold nested
    // blocks and reads); null outside every block.
    cReadBlock* m_pReadBlock;
};
