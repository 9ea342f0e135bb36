#pragma once

#include "console/cmdedit/command_editor_policy.h"

namespace keypad {

// Pannora's answers to the command editor: 2, 18 and the hexadecimal 8 and 24 give integer
// spin edits, 4 and 20 decimal ones; 18, 20 and 24 may show no value; RAMP's value 1, FEF's
// value 0 and MCRAMP's value 2 may be left empty; text boxes may be left empty; field and
// value puts reach Cantorel only when they change, and a command set is loaded only when it
// is not the one loaded last.
class KeypadCommandEditorPolicy final : public cmdedit::CommandEditorPolicy {
  public:
    cmdedit::SpinKind SpinKindOf(int dataType) const override;
    bool BlankCapable(int dataType) const override;
    bool MayBeEmpty(const QString& command, int argType) const override;

    bool TextMayBeEmpty() const override { return true; }

    bool PutOnlyWhenChanged() const override { return true; }

    bool LoadsCommandSet(int cmdSetID, int lastLoaded) const override {
        return cmdSetID != lastLoaded;
    }
};

}  // namespace keypad
