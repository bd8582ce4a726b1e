#pragma once
// Values that read named storage: a variable, an external variable and a
// constant by handle, and a slot of the running event's frame. All but the
// constant can be set.
#include "core/cHandle.h"
#include "script/gcConstant.h"
#include "script/gcEvent.h"
#include "script/gcLValue.h"

class gcValVariable : public gcLValue {
    C_TYPE(gcValVariable)

public:
    explicit gcValVariable(cBase* pOwner) : gcLValue(pOwner) {}
    // Version 1: the settable-value block, the handle.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The variable's value, 0.0 when the handle does not resolve.
    float Evaluate() const override;
    // Nothing on a network client (the server owns the variables) or when
    // the handle does not resolve.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    cHandleT<gcVariable> m_variable;
};

class gcValExternalVariable : public gcLValue {
    C_TYPE(gcValExternalVariable)

public:
    explicit gcValExternalVariable(cBase* pOwner) : gcLValue(pOwner) {}
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    float Evaluate() const override;
    // Stores the value when the handle resolves, network client or not.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    cHandleT<gcExternalVariable> m_variable;
};

class gcValConstant : public gcValue {
    C_TYPE(gcValConstant)

public:
    explicit gcValConstant(cBase* pOwner) : gcValue(pOwner) {}
    // Version 1: the value block, the handle.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    cHandleT<gcConstant> m_constant;
};

// A slot of the current frame. An index outside the slots of its kind reads
// 0.0 and takes no write, as does every slot outside a running event.
class gcValEventVar : public gcLValue {
    C_TYPE(gcValEventVar)

public:
    enum gcSlotKind : int {
        SLOT_PARAM = 0,   // "[Param%i]", 4 slots
        SLOT_TEMP = 1,    // "[Temp%i]", 5 slots
        SLOT_HANDLED = 2, // "[EventHandled]", the parameters' handled byte
    };

    explicit gcValEventVar(cBase* pOwner) : gcLValue(pOwner), m_nSlotKind(SLOT_TEMP), m_nSlotIndex(0)
    {
        SetQuickKind(QUICK_EVENT_VAR);
    }
    // Version 1: the settable-value block, kind, index.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // Both inline: the interpreter reads and writes frame slots most.
    float Evaluate() const override { return EvaluateIn(gcEvent::GetCurStackData()); }
    // Handled: 1 for a value other than 0.0, else 0.
    void Set(float fValue) override { SetIn(gcEvent::GetCurStackData(), fValue); }
    // Evaluate and Set on pData, the running frame's stack data (null when
    // no script runs), which the interpreter holds while it runs a list.
    float EvaluateIn(gcEventStackData* pData) const
    {
        if (m_nSlotKind == SLOT_HANDLED) {
            gcEventParams const* pParams = gcEvent::GetCurParams();
            return pParams && pParams->m_bHandled ? 1.0f : 0.0f;
        }
        float const* pSlot = GetSlot(pData);
        return pSlot ? *pSlot : 0.0f;
    }
    void SetIn(gcEventStackData* pData, float fValue)
    {
        if (m_nSlotKind == SLOT_HANDLED) {
            if (gcEventParams* pParams = gcEvent::GetCurParams())
                pParams->m_bHandled = fValue != 0.0f;
            return;
        }
        if (float* pSlot = GetSlot(pData))
            *pSlot = fValue;
    }
    void GetText(char* pBuffer) const override;
    // The float slot of pData named, null for none (no frame, another kind,
    // an index outside the slots).
    float* GetSlot(gcEventStackData* pData) const
    {
        if (!pData || m_nSlotIndex < 0)
            return nullptr;
        if (m_nSlotKind == SLOT_PARAM && m_nSlotIndex < 4)
            return &pData->m_fParams[m_nSlotIndex];
        if (m_nSlotKind == SLOT_TEMP && m_nSlotIndex < 5)
            return &pData->m_fTemps[m_nSlotIndex];
        return nullptr;
    }

    int m_nSlotKind;
    int m_nSlotIndex;
};
