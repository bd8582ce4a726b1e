#include "core/cConfigBase.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <cstring>

constinit cConfigBase* cConfigBase::s_pInstance = nullptr;

namespace {

// The creation function of each record class: the new record becomes the
// current one.
template <class T>
cBase* NewRecord(cMemPool* pPool, cBase* pOwner)
{
    T* pRecord = new (pPool) T(pOwner);
    if (pRecord)
        cConfigBase::s_pInstance = pRecord;
    return pRecord;
}

// A configuration file is outside input: every stored count and length is
// checked against the block before anything is read, at most the fixed field
// is filled, and the surplus is stepped over so that the fields after it are
// read from their own bytes. A count or length of 0 or less reads nothing.

// Whether nBytes more bytes lie inside the block's content; when they do
// not, the file fails.
bool Fits(cReadBlock& block, uint64_t nBytes)
{
    cFile& file = block.GetFile();
    if (uint64_t{file.GetCurrentPos()} + nBytes <= block.GetEndOffset())
        return true;
    file.SetFailed();
    return false;
}

// Moves nBytes through the block's content; false (the position unchanged)
// when they run past the block's end.
bool Skip(cReadBlock& block, uint64_t nBytes)
{
    if (!Fits(block, nBytes))
        return false;
    cFile& file = block.GetFile();
    file.SetCurrentPos(static_cast<unsigned int>(file.GetCurrentPos() + nBytes));
    return true;
}

// Reads nStored values into a field of nCapacity, keeping the first
// nCapacity; false, leaving the field as it was, when the stored values run
// past the block's end.
template <class T>
bool ReadClamped(cReadBlock& block, int nStored, int nCapacity, T* pField)
{
    if (nStored <= 0)
        return true;
    if (!Fits(block, uint64_t{sizeof(T)} * static_cast<unsigned int>(nStored)))
        return false;
    int const nKept = nStored < nCapacity ? nStored : nCapacity;
    block.Read(nKept, pField);
    return Skip(block, uint64_t{sizeof(T)} * static_cast<unsigned int>(nStored - nKept));
}

bool ReadInt(cReadBlock& block, int& nValue) { return ReadClamped(block, 1, 1, &nValue); }

// A whole 256-byte text buffer, terminated whatever the file holds.
bool ReadText(cReadBlock& block, cStr& text)
{
    bool const bRead = ReadClamped(block, cStr::s_nSize, cStr::s_nSize, text.m_sText);
    text.m_sText[cStr::s_nSize - 1] = '\0';
    return bRead;
}

// One level of the record: its block of version 1, the content read
// through readContent (which reads the inner level first).
template <class ReadContent>
bool ReadLevel(cFile& file, ReadContent readContent)
{
    return cReadVersionedBlock(file, 1, 1,
                               [&readContent](cReadBlock& block, unsigned int) { return readContent(block); });
}

} // namespace

// ---------------------------------------------------------------------------
// cConfigBase

C_TYPE_DEFINE(cConfigBase, cBase, .m_nTypeId = 650);

cBase* cConfigBase::New(cMemPool* pPool, cBase* pOwner) { return NewRecord<cConfigBase>(pPool, pOwner); }

cConfigBase::cConfigBase(cBase* pOwner)
    : cBase(pOwner), m_sCompanyName("%s", "Cobalt Lantern Studio"), m_sTitle("%s", "Quasar Quarry Roundabout Cup")
{
    for (int i = 0; i < s_nNumLanguages; ++i) {
        m_bTextLanguageSupported[i] = i == 0;
        m_nVoiceLanguage[i] = i;
    }
}

cConfigBase::~cConfigBase() { s_pInstance = nullptr; }

void cConfigBase::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    block.Write(cStr::s_nSize, m_sCompanyName.m_sText);
    block.Write(cStr::s_nSize, m_sTitle.m_sText);
    block.Write(s_nNumLanguages);
    block.Write(s_nNumLanguages, m_bTextLanguageSupported);
    block.Write(s_nNumLanguages, m_nVoiceLanguage);
}

bool cConfigBase::Read(cFile& file, cMemPool*)
{
    return ReadLevel(file, [this](cReadBlock& block) {
        int nCount = 0;
        // The voice languages are stored only for a positive count; the
        // reader steps over nothing else.
        return ReadText(block, m_sCompanyName) && ReadText(block, m_sTitle) && ReadInt(block, nCount) &&
            ReadClamped(block, nCount, s_nNumLanguages, m_bTextLanguageSupported) &&
            ReadClamped(block, nCount, s_nNumLanguages, m_nVoiceLanguage);
    });
}

void cConfigBase::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<cConfigBase const*>(pSource);
    if (!pConfig)
        return;
    m_sCompanyName = pConfig->m_sCompanyName;
    m_sTitle = pConfig->m_sTitle;
    std::memcpy(m_bTextLanguageSupported, pConfig->m_bTextLanguageSupported, sizeof m_bTextLanguageSupported);
    std::memcpy(m_nVoiceLanguage, pConfig->m_nVoiceLanguage, sizeof m_nVoiceLanguage);
}

// ---------------------------------------------------------------------------
// cConfigGC

C_TYPE_DEFINE(cConfigGC, cConfigBase, .m_nTypeId = 655);

cBase* cConfigGC::New(cMemPool* pPool, cBase* pOwner) { return NewRecord<cConfigGC>(pPool, pOwner); }

cConfigGC::cConfigGC(cBase* pOwner) : cConfigBase(pOwner)
{
    cStrCopy(m_sMakerCode, "Q7", s_nMakerCodeSize);
    for (char* pCode : m_sGameCodes)
        cStrCopy(pCode, "KZVE", s_nGameCodeSize);
}

void cConfigGC::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    cConfigBase::Write(file);
    block.Write(s_nMakerCodeSize);
    block.Write(s_nMakerCodeSize, m_sMakerCode);
    block.Write(s_nNumGameCodes);
    block.Write(s_nGameCodeSize);
    for (char const* pCode : m_sGameCodes)
        block.Write(s_nGameCodeSize, pCode);
}

bool cConfigGC::Read(cFile& file, cMemPool* pPool)
{
    return ReadLevel(file, [this, &file, pPool](cReadBlock& block) {
        if (!cConfigBase::Read(file, pPool))
            return false;
        int nLength = 0;
        if (!ReadInt(block, nLength) || !ReadClamped(block, nLength, s_nMakerCodeSize, m_sMakerCode))
            return false;
        m_sMakerCode[s_nMakerCodeSize - 1] = '\0';
        int nCount = 0;
        if (!ReadInt(block, nCount) || !ReadInt(block, nLength))
            return false;
        // Codes past the third are stepped over whole; each one is checked
        // against the block before it is read.
        int const nKept = nCount < s_nNumGameCodes ? nCount : s_nNumGameCodes;
        for (int i = 0; i < nKept; ++i) {
            if (!ReadClamped(block, nLength, s_nGameCodeSize, m_sGameCodes[i]))
                return false;
            m_sGameCodes[i][s_nGameCodeSize - 1] = '\0';
        }
        if (nCount <= nKept || nLength <= 0)
            return true;
        return Skip(block, uint64_t{static_cast<unsigned int>(nCount - nKept)} * static_cast<unsigned int>(nLength));
    });
}

void cConfigGC::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<cConfigGC const*>(pSource);
    if (!pConfig)
        return;
    cConfigBase::AssignCopy(pSource);
    std::memcpy(m_sMakerCode, pConfig->m_sMakerCode, sizeof m_sMakerCode);
    std::memcpy(m_sGameCodes, pConfig->m_sGameCodes, sizeof m_sGameCodes);
}

// ---------------------------------------------------------------------------
// cConfigWii

C_TYPE_DEFINE(cConfigWii, cConfigGC, .m_nTypeId = 658);

cBase* cConfigWii::New(cMemPool* pPool, cBase* pOwner) { return NewRecord<cConfigWii>(pPool, pOwner); }

void cConfigWii::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    cConfigGC::Write(file);
}

bool cConfigWii::Read(cFile& file, cMemPool* pPool)
{
    return ReadLevel(file, [this, &file, pPool](cReadBlock&) { return cConfigGC::Read(file, pPool); });
}

void cConfigWii::AssignCopy(cBase const* pSource)
{
    if (dcast<cConfigWii const*>(pSource))
        cConfigGC::AssignCopy(pSource);
}
