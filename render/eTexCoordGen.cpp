/*
 * Turns a time into a texture matrix, either by picking a cell of a texture sheet or by scaling,
 * rotating and scrolling with five waves, and loads that matrix for a texture coordinate.
 * Materials use the static helpers to store, load, duplicate and apply the generator they own. The
 * time used for drawing is the shared engine time, so generators with equal settings stay in step.
 * No playback position is kept: each matrix follows from the time and the fields alone.
 */
#include "render/eTexCoordGen.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "math/mBasis.h"
#include "core/cMemPool.h"
#include "math/mMatrix4.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"

#include <algorithm>

C_TYPE_DEFINE(eTexCoordGen, cBase, .m_nTypeId = 71);

namespace {

constexpr unsigned int kTexCoordGenVersion = 2;

// The wave type goes first in the file, although the initialisers in the class give it last.
// ReadWave must keep the same order.
void WriteWave(cWriteBlock& block, mWaveGen const& wave)
{
    block.Write(wave.m_nType);
    block.Write(wave.m_fBase);
    block.Write(wave.m_fAmplitude);
    block.Write(wave.m_fPhase);
    block.Write(wave.m_fFrequency);
}

void ReadWave(cReadBlock& block, mWaveGen& wave)
{
    block.Read(wave.m_nType);
    block.Read(wave.m_fBase);
    block.Read(wave.m_fAmplitude);
    block.Read(wave.m_fPhase);
    block.Read(wave.m_fFrequency);
}

void SetIdentity(mMatrix4* pMatrix)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pMatrix->m[r][c] = r == c ? 1.0f : 0.0f;
}

} // namespace

eTexCoordGen::eTexCoordGen(cBase* pOwner) : cBase(pOwner) {}

eTexCoordGen::~eTexCoordGen() = default;

void eTexCoordGen::Write(cFile& file) const
{
    cWriteBlock block(file, kTexCoordGenVersion);
    block.Write(static_cast<char>(m_nMode));
    block.Write(m_nColumns);
    block.Write(m_nRows);
    block.Write(m_nFirstFrame);
    block.Write(m_nLastFrame);
    block.Write(m_nFramesPerSecond);
    // The waves carry no tag in the file: their place in this list is all that tells them apart,
    // and Read walks the same list.
    for (mWaveGen const* pWave : {&m_scaleU, &m_scaleV, &m_scrollU, &m_scrollV, &m_rotation})
        WriteWave(block, *pWave);
    block.End();
}

bool eTexCoordGen::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kTexCoordGenVersion, true);
    if (block.GetVersion() != kTexCoordGenVersion) {
        block.Skip();
        return false;
    }
    // The members are filled directly, so a read that returns false may leave some of them
    // changed. Comparing the counts reports only failures that happen from here on.
    uint32_t const nFailures = file.GetFailureCount();
    char nMode;
    block.Read(nMode);
    m_nMode = static_cast<int8_t>(nMode);
    block.Read(m_nColumns);
    block.Read(m_nRows);
    block.Read(m_nFirstFrame);
    block.Read(m_nLastFrame);
    block.Read(m_nFramesPerSecond);
    for (mWaveGen* pWave : {&m_scaleU, &m_scaleV, &m_scrollU, &m_scrollV, &m_rotation})
        ReadWave(block, *pWave);
    // The flip-book divides by both.
    m_nColumns = std::max<uint8_t>(m_nColumns, 1);
    m_nRows = std::max<uint8_t>(m_nRows, 1);
    return file.GetFailureCount() == nFailures;
}

void eTexCoordGen::AssignCopy(cBase const* pSource)
{
    // A source of another class has none of these fields: nothing is copied.
    auto const* pGen = dcast<eTexCoordGen const*>(pSource);
    if (!pGen)
        return;
    m_nMode = pGen->m_nMode;
    m_nColumns = pGen->m_nColumns;
    m_nRows = pGen->m_nRows;
    m_nFirstFrame = pGen->m_nFirstFrame;
    m_nLastFrame = pGen->m_nLastFrame;
    m_nFramesPerSecond = pGen->m_nFramesPerSecond;
    m_scaleU = pGen->m_scaleU;
    m_scaleV = pGen->m_scaleV;
    m_scrollU = pGen->m_scrollU;
    m_scrollV = pGen->m_scrollV;
    m_rotation = pGen->m_rotation;
}

void eTexCoordGen::GetTextureMatrix(cTimeValue time, mMatrix4* pMatrix) const
{
    float const t = static_cast<float>(time.m_nTicks) * cTimeValue::SECONDS_PER_TICK;
    // Both modes overwrite only some entries and rely on the identity for the rest.
    SetIdentity(pMatrix);
    if (m_nMode == MODE_FLIP_BOOK) {
        // Swapped ends give the same range, so a first frame of 5 and a last of 2 still play
        // forwards from 2 to 5. The count is at least 1, which keeps the remainder below defined.
        int const nLo = std::min(m_nFirstFrame, m_nLastFrame);
        int const nHi = std::max(m_nFirstFrame, m_nLastFrame);
        int const nCount = nHi - nLo + 1;
        // The fields are set in code as well as read: a sheet of no cells
        // across or down is taken as one.
        int const nColumns = std::max<int>(m_nColumns, 1);
        int const nRows = std::max<int>(m_nRows, 1);
        // Truncation holds a cell for its whole share of a second: at 10 frames per second, 0.35
        // seconds is frame 3. A long running time saturates at the integer limit.
        int const nFrame = cTruncSat<int>(t * static_cast<float>(m_nFramesPerSecond));
        // Taken in 64 bits so that a frame near the integer limits cannot
        // overflow; the remainder is brought into 0..count-1 because C++'s %
        // keeps the dividend's sign (frame 0 on the range 2..5 is cell 4).
        int64_t nRem = (int64_t{nFrame} - nLo) % nCount;
        if (nRem < 0)
            nRem += nCount;
        int const nIndex = nLo + static_cast<int>(nRem);
        // Cells are numbered along each row, then down: with 4 columns, cell 6 is row 1, column 2.
        int const nRow = nIndex / nColumns;
        int const nColumn = nIndex - nRow * nColumns;
        // The matrix shrinks the coordinates to one cell and moves them to its corner. On a sheet
        // of 4 by 2, cell 6 maps u from 0..1 to 0.5..0.75 and v to 0.5..1. A cell number past the
        // sheet's end gives a v offset of 1 or more.
        pMatrix->m[0][0] = 1.0f / static_cast<float>(nColumns);
        pMatrix->m[1][1] = 1.0f / static_cast<float>(nRows);
        pMatrix->m[2][2] = 0.0f;
        pMatrix->m[3][0] = static_cast<float>(nColumn) / static_cast<float>(nColumns);
        pMatrix->m[3][1] = static_cast<float>(nRow) / static_cast<float>(nRows);
        pMatrix->m[3][2] = 1.0f;
        return;
    }
    if (m_nMode != MODE_ANIMATED)
        return; // an unknown mode maps coordinates unchanged
    float const su = m_scaleU.Calculate(t);
    float const sv = m_scaleV.Calculate(t);
    float const tu = m_scrollU.Calculate(t);
    float const tv = m_scrollV.Calculate(t);
    mBasis rotation;
    // The wave counts whole turns and SetH takes degrees, so 0.25 becomes 90. The turned right
    // axis then supplies the cosine and sine.
    rotation.SetH(m_rotation.Calculate(t) * 360.0f);
    float const co = rotation.right.x;
    float const si = rotation.right.y;
    // Scale and rotate about the texture's centre (0.5, 0.5), then scroll.
    pMatrix->m[0][0] = su * co;
    pMatrix->m[0][1] = su * si;
    pMatrix->m[1][0] = -sv * si;
    pMatrix->m[1][1] = sv * co;
    pMatrix->m[2][2] = 0.0f;
    // The halves cancel the scale and rotation at the centre: putting in u = v = 0.5 leaves
    // exactly 0.5 + tu and 0.5 + tv, whatever the scale or angle.
    pMatrix->m[3][0] = 0.5f + tu - 0.5f * su * co + 0.5f * sv * si;
    pMatrix->m[3][1] = 0.5f + tv - 0.5f * su * si - 0.5f * sv * co;
    pMatrix->m[3][2] = 1.0f;
    pMatrix->m[3][3] = 1.0f;
}

void eTexCoordGen::ApplyTexCoord(int nCoord, eTexCoordGen const* pGenerator, uint32_t nMatrixId)
{
    if (!pGenerator) {
        eVideoPlatform::SetTextureMatrixType(nCoord, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        return;
    }
    mMatrix4 matrix;
    pGenerator->GetTextureMatrix(eVideo::s_engineTime, &matrix);
    // The matrix is loaded under the same id that the coordinate is then pointed at; two
    // coordinates animated at once need different ids.
    eVideoPlatform::SetTextureMatrix(nCoord, matrix, nMatrixId, GX_MTX2x4);
    eVideoPlatform::SetTextureMatrixType(nCoord, GX_TG_MTX2x4, GX_TG_TEX0, nMatrixId);
}

void eTexCoordGen::ApplyTexCoord0(int32_t nMode, eTexCoordGen const* pGenerator)
{
    // This mode belongs to the material and is not the generator's m_nMode: a value of 1 switches
    // the generator on, whichever way that generator works.
    ApplyTexCoord(0, nMode == 1 ? pGenerator : nullptr, GX_TEXMTX0);
}

void eTexCoordGen::AssignOwned(eTexCoordGen*& rpOwned, eTexCoordGen const* pSource, cBase* pOwner)
{
    // Covers two nulls as well as a generator given as its own source.
    if (rpOwned == pSource)
        return;
    if (!pSource) {
        delete rpOwned;
        rpOwned = nullptr;
        return;
    }
    // A generator already held is reused, so its address stays the same and nothing is allocated.
    if (!rpOwned)
        rpOwned = static_cast<eTexCoordGen*>(New(cMemPool::GetPoolFromPtrOrFallback(pOwner), pOwner));
    // A full pool leaves the material without a generator: its coordinates
    // then pass unchanged.
    if (rpOwned)
        rpOwned->AssignCopy(pSource);
}

void eTexCoordGen::WriteMember(cWriteBlock& block, int32_t nMode, eTexCoordGen const* pGenerator)
{
    block.Write(static_cast<int>(nMode));
    block.WriteBase(pGenerator);
}

bool eTexCoordGen::ReadMember(cReadBlock& block, cMemPool* pPool, cBase* pOwner, int32_t& rnMode,
                              eTexCoordGen*& rpGenerator)
{
    int nMode = 0;
    block.Read(nMode);
    // The mode is stored before the generator is read, so it has changed even when the result is
    // false.
    rnMode = nMode;
    return block.ReadBaseAs(pPool, pOwner, rpGenerator);
}
