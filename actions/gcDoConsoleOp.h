#pragma once
// The console action: quit, restart, return to the system menu or the data
// management screen, switch the text language, dim the screen, enable the
// home-button menu, disconnect a remote, mark the application quick-started
// and allow the camera's pause mode. Evaluate takes the ops this console
// does its own way and hands the others to EvaluateCommon. It always gives
// 0.0.
//
// Block, version 8 (read: 1 to 8): the op (1), the first value (2), the
// text flag, the second value and the two text arguments stored bare, as
// polymorphic members straight in the block (5), the reserved word (6).
// Version 3 keeps only the op and first value of what it holds, version 7
// nothing after the reserved word.
#include "actions/gcActionPattern.h"

#include <cstdint>

class gcDoConsoleOp : public gcActionT<gcDoConsoleOp> {
    // Type id 479, parent gcAction, created by New.
    C_TYPE(gcDoConsoleOp)

public:
    // Values of m_nOp with an effect on this console.
    enum : int32_t {
        ReturnToSystemMenu = 0,
        Quit = 1,
        ConfigureNetwork = 2,
        VideoMode2 = 5,
        DefaultVideoMode = 6,
        VideoMode0 = 8,
        VideoMode1 = 9,
        EnablePauseMode = 15,
        SetLanguage = 17,
        Restart = 18,
        EnableDimming = 19,
        ReturnToDataMenu = 31,
        DisconnectController = 32,
        EnableHomeButton = 39,
        SetQuickStarted = 40,
    };

    explicit gcDoConsoleOp(cBase* pOwner);

    float Evaluate() const override;
    // The ops every console does alike.
    void EvaluateCommon() const;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoConsoleOp> const s_form;

    int32_t m_nOp = ReturnToSystemMenu;
    // Not 0: the text shows the text arguments for the values.
    int32_t m_nTextFlag = 0;
    // Stored and copied; no op here reads it.
    int32_t m_nReserved = 0;
    gcDesiredValue m_first;
    gcDesiredValue m_second;
    // Owned objects of any class (string values as a rule), shown by their
    // name in the script text only; read and written back whatever their
    // class.
    cBasePtrT<cBase> m_firstText;
    cBasePtrT<cBase> m_secondText;
};
