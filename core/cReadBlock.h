#pragma once
// One versioned block being read (the layout is in cWriteBlock.h). A reader
// opens a block, compares GetVersion() with the versions it knows, reads the
// fields the stored version holds or calls Skip(), and leaves the scope: the
// destructor consumes the end marker.
//
// A data file is outside input, so the block checks what the format
// promises: the begin marker; an end offset that is a multiple of 4, at least
// the end of the header, and with its end marker inside the enclosing block
// (or the file); and, on closing, that the reader stands at the end offset
// and finds the end marker there. A failed check sets the file's failure
// state (cFile::HasFailed), which the enclosing readers test. A block whose
// header fails reports version 0, reads as zeros and does not move the
// position any further; a block whose content fails moves to its end, so the
// blocks around it stay readable. A read that would cross the block's end
// reads zeros and sets the failure state. The reads of a block do not depend
// on an earlier failure: a sound block after a damaged one reads as stored.
//
// Nesting is bounded: every polymorphic member and every inline object record
// opens a block inside its holder's, and its reader recurses once per level,
// so a block more than s_nMaxDepth levels deep fails as a damaged header does
// (the loader thread's stack holds that many levels, not a file's worth).
#include <cstdint>

class cBase;
class cFile;
class cMemPool;
struct cGUID;

class cReadBlock {
public:
    // The most blocks open at once on one file, the outermost counted.
    static constexpr unsigned int s_nMaxDepth = 256;

    // Aligns the position to 4 and reads the header. The newest version the
    // caller knows and the flag (false when only a file's header information
    // is wanted) are not acted on: the caller compares GetVersion() itself.
    cReadBlock(cFile& file, unsigned int nVersion, bool bFlag);
    // Consumes the end marker (see above).
    ~cReadBlock();
    cReadBlock(cReadBlock const&) = delete;
    cReadBlock& operator=(cReadBlock const&) = delete;

    // The stored version; 0 for a block whose header failed.
    unsigned int GetVersion() const { return m_nVersion; }
    cFile& GetFile() const { return *m_pFile; }
    // The absolute position of the end marker.
    unsigned int GetEndOffset() const { return m_nEndOffset; }
    // Moves to the end marker, for a reader that stops early or refuses the
    // version.
    void Skip();

    // One value as stored, big-endian; a bool is true for any non-zero byte.
    void Read(bool& bValue);
    void Read(char& nValue);
    void Read(unsigned char& nValue);
    void Read(short& nValue);
    void Read(unsigned short& nValue);
    void Read(char16_t& nValue);
    void Read(int& nValue);
    void Read(unsigned int& nValue);
    void Read(float& fValue);
    void Read(cGUID& guid);

    // nCount values, each as its single read; when they would cross the
    // block's end, all become zeros and the file fails. Nothing for a count
    // of 0 or less.
    void Read(int nCount, bool* pValues);
    void Read(int nCount, char* pValues);
    void Read(int nCount, unsigned char* pValues);
    void Read(int nCount, short* pValues);
    void Read(int nCount, unsigned short* pValues);
    void Read(int nCount, char16_t* pValues);
    void Read(int nCount, int* pValues);
    void Read(int nCount, float* pValues);

    // Reads a polymorphic member's type id and makes rpObject hold a
    // suitable object created in pPool and owned by pOwner: null for
    // 0xFFFFFFFF and for a class that cannot be created (its block is
    // skipped); the held object when it is exactly of the stored class; else
    // a new one (the held one is deleted), or null with the block skipped
    // when the creation function gives none.
    void CreateBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject);
    // CreateBase, then the object's Read. False when that Read fails, when
    // the creation function gives no object (a full pool: the stored block
    // is skipped) or the file's failure state is set afterwards.
    bool ReadBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject);
    // Steps over a polymorphic member.
    void SkipBase();

    // The read matching cWriteBlock::Write<T>.
    template <class T>
    void Read(T& value);

private:
    // CreateBase; false when the stored class's creation function gave no
    // object (its block is skipped, as for a class that cannot be created).
    bool Create(cMemPool* pPool, cBase* pOwner, cBase*& rpObject);
    // Reads nSize raw bytes of content, or zeros (see above).
    void ReadBytes(void* pDest, unsigned int nSize);
    // One value or an array of them, decoded from big-endian.
    template <class T>
    void ReadValue(T& value);
    template <class T>
    void ReadArray(int nCount, T* pValues);

    cFile* m_pFile;
    uint32_t m_nEndOffset;
    uint32_t m_nVersion;
    // The enclosing block on the same file, null for a block at the top.
    cReadBlock* m_pOuter;
    // 1 for a block at the top, one more per enclosing block.
    unsigned int m_nDepth;
    // The header passed its checks: the end offset can be trusted.
    bool m_bSound;
};
