#pragma once

#include <QString>

namespace cmdedit {

// How a spin-box argument of a given data type is held: as a whole number, as a decimal number
// with one place, or not at all (no parameter is made).
enum class SpinKind { None, Integer, Decimal };

// What differs between the hosts of the one-line command editor: the console's tools and the
// keypad editor. Given to the control at creation and kept for its life.
//
// The keypad editor's policy answers differently at each point:
// - SpinKindOf: which eCmdArgDataType values give integer and decimal spin parameters;
// - BlankCapable: which data types leave the spin edit empty when the reported value is empty
//   (the others show the value);
// - MayBeEmpty: which (command, value item + 5) may be left empty in a spin edit;
// - TextMayBeEmpty: whether text boxes may be left empty;
// - PutOnlyWhenChanged: whether the unit type, device id, channel, group and SetCurrentValue
//   puts reach Cantorel only when they change (the control compares with what Cantorel holds);
// - LoadsCommandSet: whether a command-set put loads the set again when it is the one loaded
//   last (RefreshCmdSet follows in every case).
// Each argument editor's allowed flag is the editor's own (TvnArgumentEditor::SetAllowed, set
// through the control); the console never clears it.
class CommandEditorPolicy {
  public:
    virtual ~CommandEditorPolicy() = default;

    virtual SpinKind SpinKindOf(int dataType) const = 0;
    virtual bool BlankCapable(int dataType) const = 0;
    // `argType` is the eCmdArgType of the value item (argArg0 5 to argArg4 9).
    virtual bool MayBeEmpty(const QString& command, int argType) const = 0;
    virtual bool TextMayBeEmpty() const = 0;
    virtual bool PutOnlyWhenChanged() const = 0;
    virtual bool LoadsCommandSet(int cmdSetID, int lastLoaded) const = 0;
};

// The console's tools: 2 and 18 integer, 4 and 20 decimal, 18 and 20 blank-capable; only
// RAMP's rate (value 1) may be left empty; text boxes may not; every put passes; every set put
// loads the set, then refreshes.
class ConsoleCommandEditorPolicy final : public CommandEditorPolicy {
  public:
    SpinKind SpinKindOf(int dataType) const override;
    bool BlankCapable(int dataType) const override;
    bool MayBeEmpty(const QString& command, int argType) const override;

    bool TextMayBeEmpty() const override { return false; }

    bool PutOnlyWhenChanged() const override { return false; }

    bool LoadsCommandSet(int, int) const override { return true; }
};

}  // namespace cmdedit
