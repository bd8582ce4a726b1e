/*
 * Builds the display text of action arguments and the data handed to a message's receiver. The
 * value, reference and widget functions have their argument write into a local buffer, then pass
 * it to AppendCut for shortening.
 */
#include "actions/gcActionPattern.h"

#include "core/cAssert.h"
#include "entity/gcEntity.h"
#include "script/gcDesiredEntity.h"

#include <cstring>

namespace {

// Appends the first s_nActionArgumentText - 1 characters of pText.
void AppendCut(char* pBuffer, char* pText)
{
    // The cut is made in the caller's own buffer: a 300-character text ends at index 255, so 255
    // characters are appended.
    if (std::strlen(pText) >= s_nActionArgumentText)
        pText[s_nActionArgumentText - 1] = '\0';
    gcExpression::AppendText(pBuffer, pText);
}

} // namespace

void gcAppendValueText(char* pBuffer, gcDesiredValue const& value)
{
    char text[gcExpression::s_nTextCapacity] = "";
    value.GetText(text);
    AppendCut(pBuffer, text);
}

gcEntity* gcLocalEntity(gcDesiredEntity const& target)
{
    gcEntity* const pEntity = target.Get(true);
    return pEntity && pEntity->IsLocallyControlled() ? pEntity : nullptr;
}

void gcAppendMaskText(char* pBuffer, uint32_t nMask)
{
    if (nMask == 0)
        gcExpression::AppendText(pBuffer, "<none>");
    char const* pSeparator = "";
    for (int nBit = 0; nBit < 32; ++nBit)
        if (nMask & (1u << nBit)) {
            gcExpression::AppendTextF(pBuffer, "%s%d", pSeparator, nBit + 1);
            pSeparator = ", ";
        }
}

void gcAppendReferenceText(char* pBuffer, gcDesiredObject const& reference)
{
    char text[gcExpression::s_nTextCapacity] = "";
    reference.GetText(text);
    AppendCut(pBuffer, text);
}

void gcAppendWidgetText(char* pBuffer, gcDesiredUIWidgetHelper const& widget)
{
    char text[gcExpression::s_nTextCapacity] = "";
    widget.GetText(text);
    AppendCut(pBuffer, text);
}

gcReceiverArguments::gcReceiverArguments(gcActionArguments const& children) : m_data(gcEvaluateArguments(children))
{
    // The initialiser list has already evaluated the children, so their side effects come before
    // this copy.
    if (gcEventParams const* const pRunning = gcEvent::GetCurParams())
        m_params = *pRunning;
}

void gcReceiverArguments::Override(gcDesiredEventParams const* pBlock)
{
    if (pBlock)
        pBlock->Get(&m_params, &m_data, m_text, gcDoFunction::s_nTextCapacity);
}
