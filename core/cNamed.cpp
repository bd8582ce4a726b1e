#include "core/cNamed.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"

#include <cstdio>

namespace {

// Characters of the base text that a generated name keeps, leaving room for
// the two digits within the name's 19.
constexpr int kGeneratedBaseLength = 17;

} // namespace

C_TYPE_DEFINE(cNamed, cBase, .m_nTypeId = 2);

cNamed& cNamed::operator=(cNamed const& source)
{
    m_name = source.m_name;
    return *this;
}

void cNamed::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    m_name.Write(block);
}

bool cNamed::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, 1, true);
    if (block.GetVersion() != 1) {
        block.Skip();
        return false;
    }
    m_name.Read(block);
    OnNameChanged();
    return true;
}

void cNamed::GetName(char* pBuffer) const { cStrCopy(pBuffer, m_name.Get()); }

void cNamed::AssignCopy(cBase const* pSource)
{
    cNamed const* pNamed = dcast<cNamed const*>(pSource);
    cAssert(pNamed);
    if (pNamed)
        m_name = pNamed->m_name;
}

void cNamed::OnNameChanged() {}

void cNamed::GenerateName(char const* pBase)
{
    int nLength = cStrLength(pBase);
    while (nLength > 0 && pBase[nLength - 1] >= '0' && pBase[nLength - 1] <= '9')
        --nLength;
    if (nLength > kGeneratedBaseLength)
        nLength = kGeneratedBaseLength;
    char text[kGeneratedBaseLength + 3];
    std::snprintf(text, sizeof text, "%.*s%02i", nLength, pBase ? pBase : "", static_cast<int>(cIRand() % 100));
    // Plain text: a '%' in the base is a character, not a format.
    m_name.Set("%s", text);
    OnNameChanged();
}
