/*
 * Shows a command as a row of combo boxes and argument editors that mirror a CmdEditor. User
 * choices and setter calls are put into the CmdEditor; its events come back through CmdEditorSink
 * to TvnCommandEditorCommand, which fills the fields and then tells the host's callbacks. For an
 * argument, Begin prepares a pending parameter, Next adds list entries and End applies it, so the
 * events must come in that order. TvnSingleCommandEditor is the widget around this model: it wraps
 * the CmdEditor's properties, and its Arrange measures the fields, has ArrangeFields compute the
 * row and moves the widgets.
 */
#include "console/cmdedit/single_command_editor.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <optional>

#include "console/cmdedit/cantorel_activation.h"
#include "console/cmdedit/command_editor_error.h"
#include "console/shell/controls/form_scaling.h"
#include "dictionary/enums.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace cmdedit {

// The control's connection to its CmdEditor's events. It holds no reference to the model, only
// a pointer the model clears before it unadvises, so a CmdEditor that outlives the control (a
// host still holding it) never calls into a freed model.
class CmdEditorSink final : public com::BasicObject<com::ModuleLocking::NotCounted,
                                                    com::DispatchImpl<_ICmdEditorEvents>> {
  public:
    explicit CmdEditorSink(TvnCommandEditorCommand& model) : m_model(&model) {}

    void Detach() { m_model = nullptr; }

    HRESULT OnBeginPopulateCmdEditor(LONG argType, LONG count, LONG ctrlType) override {
        if (m_model) {
            m_model->BeginPopulate(argType, count, ctrlType);
        }
        return S_OK;
    }

    HRESULT OnNextPopulateCmdEditor(LONG argType, const BSTR& arg, LONG ctrlType) override {
        if (m_model) {
            m_model->NextPopulate(argType, QString::fromStdU16String(arg), ctrlType);
        }
        return S_OK;
    }

    HRESULT OnEndPopulateCmdEditor(LONG argType, const BSTR& arg, LONG ctrlType) override {
        if (m_model) {
            m_model->EndPopulate(argType, QString::fromStdU16String(arg), ctrlType);
        }
        return S_OK;
    }

    HRESULT OnSetArgCmdEditor(LONG argType, const BSTR& arg, LONG ctrlType) override {
        if (m_model) {
            m_model->SetArg(argType, QString::fromStdU16String(arg), ctrlType);
        }
        return S_OK;
    }

    HRESULT OnEditorDirty(VARIANT_BOOL dirty) override {
        if (m_model) {
            // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and any other value counts
            // as true.
            m_model->EditorDirty(dirty != VARIANT_FALSE);
        }
        return S_OK;
    }

  private:
    TvnCommandEditorCommand* m_model;
};

namespace {

// The result is in pixels of the combo's own font, 0 for an empty list. FittedSettings uses it to
// make the box wide enough for its entries.
int WidestEntry(const QComboBox& combo) {
    int widest = 0;
    for (int row = 0; row < combo.count(); ++row) {
        widest = std::max(widest, combo.fontMetrics().horizontalAdvance(combo.itemText(row)));
    }
    return widest;
}

constexpr int kMaxRows = 12;
constexpr int kUnitTypePosition = 1;
constexpr int kDeviceIdPosition = 2;
constexpr int kCommandPosition = 3;
constexpr int kChannelPosition = 4;
constexpr int kGroupPosition = 5;
const char* const kCaptions[] = {"Type", "DID", "Command", "Channel", "Group"};

com::Bstr ToBstr(const QString& text) {
    return text.toStdU16String();
}

QString FromBstr(const com::Bstr& text) {
    return QString::fromStdU16String(text);
}

// The field position of a populate event's kind (argGroup 3 stands right of argChannel 4).
int PositionOf(LONG argType) {
    switch (argType) {
        case argUnitType:
            return kUnitTypePosition;
        case argDeviceID:
            return kDeviceIdPosition;
        case argCommand:
            return kCommandPosition;
        case argGroup:
            return kGroupPosition;
        case argChannel:
            return kChannelPosition;
        default:
            // Arguments follow the plain rule: argArg0 is 5 and lands on position 6. Group and
            // channel need cases of their own, as adding 1 to argGroup 3 would give the channel's
            // position 4.
            return static_cast<int>(argType) + 1;
    }
}

bool IsArgument(LONG argType) {
    return argType >= argArg0 && argType <= argArg4;
}

// Keeps the drop-down between 1 and 12 rows: a count of 0 gives 1, 7 gives 7 and 40 gives 12.
void SetRows(QComboBox& combo, LONG count) {
    combo.setMaxVisibleItems(std::max(1, std::min<int>(static_cast<int>(count), kMaxRows)));
}

// Text that is no finite number counts as 0, so "" and "inf" both give 0, while " 2.5 " gives 2.5.
// The conversion uses the C locale, so "2,5" gives 0 as well.
double ToNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

}  // namespace

// Builds the widgets as children of the owner, which frees them. Combos lie in slot p - 1 for
// position p, labels in slot p and argument editors in slot 0 to 4. The argument editors and their
// labels start hidden until a populate event shows them. No CmdEditor is made here; Editor() does
// that on first use.
TvnCommandEditorCommand::TvnCommandEditorCommand(TvnSingleCommandEditor& owner,
                                                 const CommandEditorPolicy& policy,
                                                 controls::Prompter& prompter,
                                                 controls::TimerSource& timers)
    : m_owner(owner), m_policy(policy) {
    for (int p = kUnitTypePosition; p <= kGroupPosition; ++p) {
        auto* combo = new QComboBox(&owner);
        combo->setEditable(false);
        m_combos[static_cast<std::size_t>(p - 1)] = combo;
        if (p == kUnitTypePosition) {
            // Qt emits activated for a user's choice only, so the setCurrentIndex calls made while
            // handling an event do not lead back into the CmdEditor.
            QObject::connect(
                combo, &QComboBox::activated, &owner, [this](int index) { UnitTypeChosen(index); });
        } else {
            QObject::connect(combo, &QComboBox::activated, &owner, [this, p](int index) {
                FieldChosen(p, index);
            });
        }
    }
    for (int item = 0; item < 5; ++item) {
        auto* editor = new TvnArgumentEditor(prompter, timers, &owner);
        editor->OnChange = [this, item] { ArgumentChanged(item); };
        editor->SetVisible(false);
        m_arguments[static_cast<std::size_t>(item)] = editor;
    }
    for (int p = 0; p < kFieldCount; ++p) {
        auto* label = new QLabel(QStringLiteral("Arg %1").arg(p), &owner);
        // Label texts come from the dictionary later on; plain text keeps Qt from reading markup
        // in them.
        label->setTextFormat(Qt::PlainText);
        label->setVisible(p < kFirstArgumentPosition);
        m_labels[static_cast<std::size_t>(p)] = label;
    }
    for (int p = kUnitTypePosition; p <= kGroupPosition; ++p) {
        m_labels[static_cast<std::size_t>(p)]->setText(QString::fromLatin1(kCaptions[p - 1]));
    }
}

TvnCommandEditorCommand::~TvnCommandEditorCommand() {
    if (m_sink) {
        m_sink->Detach();
    }
    if (m_point) {
        m_point->Unadvise(m_cookie);
    }
}

// Creates and connects the CmdEditor on the first call. The members are filled only after Advise
// has succeeded, so a throw leaves m_editor null and the next call starts over instead of using an
// object whose events go nowhere.
ICmdEditor& TvnCommandEditorCommand::Editor() {
    if (!m_editor) {
        com::ComPtr<ICmdEditor> editor = CreateCmdEditor();
        auto container = com::QueryAs<IConnectionPointContainer>(editor.Get());
        if (!container) {
            Check(E_NOINTERFACE);
        }
        com::ComPtr<IConnectionPoint> point;
        Check(container->FindConnectionPoint(_ICmdEditorEvents::kIid,
                                             point.ReleaseAndGetAddressOf()));
        auto sink = com::Make<CmdEditorSink>(*this);
        DWORD cookie = 0;
        Check(point->Advise(static_cast<_ICmdEditorEvents*>(sink.Get()), &cookie));
        m_editor = std::move(editor);
        m_sink = std::move(sink);
        m_point = std::move(point);
        m_cookie = cookie;
    }
    return *m_editor;
}

// Asks the CmdEditor on each call instead of keeping a copy, so a dictionary the host sets later
// is picked up. The result may be null, which the callers in this class test for.
com::ComPtr<ICmdDictionary> TvnCommandEditorCommand::Dictionary() {
    com::ComPtr<ICmdDictionary> dictionary;
    Check(Editor().get_CEDictionary(dictionary.ReleaseAndGetAddressOf()));
    return dictionary;
}

QString TvnCommandEditorCommand::CurrentCommand() {
    com::Bstr command;
    Check(Editor().get_CurrentCmd(&command));
    return FromBstr(command);
}

LONG TvnCommandEditorCommand::ProductLine() {
    LONG line = 0;
    Check(Editor().get_CurrentProductLine(&line));
    return line;
}

void TvnCommandEditorCommand::SelectText(QComboBox& combo, const QString& text) {
    // Unit-type entries may read "character - name": the character is what the line holds.
    for (int i = 0; i < combo.count(); ++i) {
        const QString entry = combo.itemText(i);
        // The separator is part of the prefix, so "A" selects "A" or "A - Name" but not "AB -
        // Name". The first match wins.
        if (entry == text || entry.startsWith(text + QStringLiteral(" - "))) {
            combo.setCurrentIndex(i);
            return;
        }
    }
    combo.setCurrentIndex(-1);
}

// Empties a combo or prepares an argument editor for the entries that follow. An argument's limits
// are gathered in m_pending and reach the editor only in EndPopulate. The host is told last, when
// the field already has its new kind and visibility.
void TvnCommandEditorCommand::BeginPopulate(LONG argType, LONG count, LONG ctrlType) {
    const int position = PositionOf(argType);
    if (!IsArgument(argType)) {
        QComboBox& combo = Combo(position);
        combo.clear();
        // A hidden group or channel gives up its place at once, so the row is arranged here. A
        // shown one waits for EndPopulate, when its entries and therefore its width are known.
        if (argType == argGroup || argType == argChannel) {
            const bool shown = ctrlType != ctrlType_None;
            combo.setVisible(shown);
            Label(position).setVisible(shown);
            if (shown) {
                SetRows(combo, count);
            } else {
                m_owner.Arrange(position);
            }
        } else if (argType == argUnitType || (argType == argDeviceID && count > 0) ||
                   (argType == argCommand && ctrlType != ctrlType_None)) {
            SetRows(combo, count);
        }
    } else {
        const int item = static_cast<int>(argType - argArg0);
        TvnArgumentEditor& editor = Argument(item);
        // The list holds one argument's parameter at a time. Resetting m_pending as well drops
        // what a Begin without its End left behind, and the data type is set again only for a spin
        // box.
        m_command.Parameters().Clear();
        m_pending.reset();
        m_dataTypes[static_cast<std::size_t>(item)] = cmdArgTypeNone;
        switch (ctrlType) {
            case ctrlType_Combo:
                m_pending = std::make_unique<TvnListCommandParameter>();
                editor.SetEditorType(etCombo);
                editor.SetVisible(true);
                break;
            case ctrlType_Spinbox: {
                const QString command = CurrentCommand();
                com::ComPtr<ICmdDictionary> dictionary = Dictionary();
                LONG dataType = cmdArgTypeNone;
                if (dictionary) {
                    Check(dictionary->ValueArgType(ToBstr(command), item, &dataType));
                }
                m_dataTypes[static_cast<std::size_t>(item)] = dataType;
                const SpinKind kind = m_policy.SpinKindOf(dataType);
                QString first;
                QString last;
                double increment = kind == SpinKind::Integer ? 1 : 0.5;
                // The first and last of the dictionary's values serve as the limits: 101 values
                // from "0" to "100" give Min 0 and Max 100. Without a dictionary or values both
                // texts stay empty, and ToNumber makes both limits 0.
                if (dictionary && count > 0) {
                    com::Bstr value;
                    Check(dictionary->Values(ToBstr(command), item, 0, &value));
                    first = FromBstr(value);
                    Check(dictionary->Values(ToBstr(command), item, count - 1, &value));
                    last = FromBstr(value);
                    increment = Increment(*dictionary, command, item, kind).value_or(increment);
                }
                if (kind == SpinKind::Integer) {
                    auto parameter = std::make_unique<TvnIntegerCommandParameter>();
                    // The casts cut toward zero, so a limit of "10.9" becomes 10.
                    parameter->Min = static_cast<int>(ToNumber(first));
                    parameter->Max = static_cast<int>(ToNumber(last));
                    parameter->Increment = static_cast<int>(increment);
                    m_pending = std::move(parameter);
                } else if (kind == SpinKind::Decimal) {
                    auto parameter = std::make_unique<TvnFloatCommandParameter>();
                    parameter->Min = ToNumber(first);
                    parameter->Max = ToNumber(last);
                    parameter->Increment = increment;
                    m_pending = std::move(parameter);
                }
                // The policy counts from argArg0, so it gets `argType`, not `item`: the second
                // value is 6 here and 1 in the dictionary calls.
                editor.SetNullable(m_policy.MayBeEmpty(command, argType));
                editor.SetEditorType(etSpinEdit);
                editor.SetVisible(true);
                break;
            }
            case ctrlType_Textbox: {
                auto parameter = std::make_unique<TvnTextCommandParameter>();
                parameter->MaxLen = static_cast<int>(count);
                // For 10 characters at font height 13 this is 10 * 13 * 2 / 3 = 86 pixels, cut
                // from 86.67.
                parameter->Width = static_cast<int>(count) *
                                   std::abs(QFontMetrics(editor.font()).height()) * 2 / 3;
                m_pending = std::move(parameter);
                editor.SetNullable(m_policy.TextMayBeEmpty());
                editor.SetEditorType(etText);
                editor.SetVisible(true);
                break;
            }
            case ctrlType_Static:
                m_pending = std::make_unique<TvnStaticCommandParameter>();
                editor.SetEditorType(etStatic);
                editor.SetVisible(true);
                break;
            default:
                // m_pending stays empty here, so ShowArgument gets no parameter for this argument;
                // it still refreshes the label text and arranges the row.
                editor.SetVisible(false);
                Label(position).setVisible(false);
                break;
        }
    }
    if (m_owner.OnCeBeginPopulateCmdEditor) {
        m_owner.OnCeBeginPopulateCmdEditor(argType, count, ctrlType);
    }
}

void TvnCommandEditorCommand::NextPopulate(LONG argType, const QString& arg, LONG ctrlType) {
    if (!IsArgument(argType)) {
        QString entry = arg;
        if (argType == argUnitType && m_owner.UnitTypeName()) {
            com::ComPtr<ICmdDictionary> dictionary = Dictionary();
            if (dictionary) {
                const LONG line = ProductLine();
                LONG index = -1;
                LONG unitType = 0;
                com::Bstr name;
                // Each lookup feeds the next: the character gives an index, the index a unit type
                // and the type its name. When one fails, the chain stops and the entry stays the
                // bare character, so a missing name does not break the list.
                if (SUCCEEDED(dictionary->UnitTypeIDIndex(line, ToBstr(arg), &index)) &&
                    SUCCEEDED(dictionary->UnitTypeFromIndex(line, index, &unitType)) &&
                    SUCCEEDED(dictionary->UnitTypeName(line, unitType, &name))) {
                    entry = arg + QStringLiteral(" - ") + FromBstr(name);
                }
            }
        }
        Combo(PositionOf(argType)).addItem(entry);
    } else if (ctrlType == ctrlType_Combo) {
        // The cast gives null when no list was begun for this argument, and the value is then left
        // out.
        if (auto* list = dynamic_cast<TvnListCommandParameter*>(m_pending.get())) {
            list->Values << arg;
        }
    }
    if (m_owner.OnCeNextPopulateCmdEditor) {
        // The host gets the bare `arg`, without the unit type's name that the combo may show.
        m_owner.OnCeNextPopulateCmdEditor(argType, arg, ctrlType);
    }
}

// Applies the gathered limits and the reported value to the editor. `parameter` may be null: a
// combo then keeps its items and a text box its length and width, though both still take the
// value, while a spin box stays as it was because its value travels with its limits.
void TvnCommandEditorCommand::ShowArgument(int item,
                                           TvnCommandParameter* parameter,
                                           const QString& value,
                                           LONG ctrlType) {
    TvnArgumentEditor& editor = Argument(item);
    switch (ctrlType) {
        case ctrlType_Combo:
            if (auto* list = dynamic_cast<TvnListCommandParameter*>(parameter)) {
                editor.PropertiesCombo().SetItems(list->Values);
            }
            editor.SetWidth(m_owner.Settings().widthArgument);
            editor.SetText(value);
            break;
        case ctrlType_Spinbox: {
            TvnSpinProperties& spin = editor.PropertiesSpin();
            if (auto* integer = dynamic_cast<TvnIntegerCommandParameter*>(parameter)) {
                // An empty value starts at the minimum, not at ToNumber's 0: with limits 5 to 20
                // the box starts at 5.
                spin.Configure(0,
                               integer->Increment,
                               integer->Min,
                               integer->Max,
                               value.isEmpty() ? integer->Min : ToNumber(value));
            } else if (auto* decimal = dynamic_cast<TvnFloatCommandParameter*>(parameter)) {
                spin.Configure(decimal->Decimals,
                               decimal->Increment,
                               decimal->Min,
                               decimal->Max,
                               value.isEmpty() ? decimal->Min : ToNumber(value));
            }
            // A blank-capable type reported empty shows no value; the others show one.
            if (value.isEmpty() &&
                m_policy.BlankCapable(m_dataTypes[static_cast<std::size_t>(item)])) {
                // This has to follow Configure, which has just given the box its minimum.
                editor.SetTextNullable(QString());
            }
            editor.SetWidth(m_owner.Settings().widthArgument);
            break;
        }
        case ctrlType_Textbox:
            if (auto* text = dynamic_cast<TvnTextCommandParameter*>(parameter)) {
                editor.PropertiesText().SetMaxLen(text->MaxLen);
                editor.SetWidth(text->Width);
            }
            editor.SetText(value);
            break;
        case ctrlType_Static:
            editor.SetText(QString());
            break;
        default:
            break;
    }
    // Refreshing the label also arranges the row, so it comes after the editor has its new width.
    RefreshArgumentLabel(item);
}

// Takes the label from the filter command when there is one, since its labels depend on the
// current group and filter type, and otherwise from the dictionary. Without a dictionary the label
// becomes empty. The row is arranged from this argument on.
void TvnCommandEditorCommand::RefreshArgumentLabel(int item) {
    const int position = kFirstArgumentPosition + item;
    const QString command = CurrentCommand();
    com::ComPtr<ICmdDictionary> dictionary = Dictionary();
    com::Bstr label;
    if (dictionary) {
        if (com::ComPtr<IFilterCmd> filter = FilterCommand(*dictionary, command)) {
            Check(filter->FilterCmdLabel(item, &label));
        } else {
            Check(dictionary->ValueLabel(ToBstr(command), item, &label));
        }
    }
    Label(position).setText(FromBstr(label));
    m_owner.Arrange(position);
    if (!command.isEmpty() && dictionary) {
        com::Bstr hint;
        // A failed lookup is not an error here; the former tooltip stays.
        if (SUCCEEDED(Editor().get_ValueArgDescription(ToBstr(command), item, &hint))) {
            Argument(item).setToolTip(FromBstr(hint));
        }
    }
}

// Returns null when the command is empty, is no filter command or cannot be looked up, and callers
// then fall back to the dictionary's general answers. Once the command is known to be a filter, a
// failing call throws. The result belongs to the current group and filter type, so it is fetched
// anew for each use.
com::ComPtr<IFilterCmd> TvnCommandEditorCommand::FilterCommand(ICmdDictionary& dictionary,
                                                               const QString& command) {
    VARIANT_BOOL isFilter = VARIANT_FALSE;
    if (command.isEmpty() || FAILED(dictionary.IsFilterCmd(ToBstr(command), &isFilter)) ||
        isFilter == VARIANT_FALSE) {
        return {};
    }
    com::Bstr group;
    Check(Editor().get_CurrentGroup(&group));
    LONG filterType = 0;
    Check(Editor().get_CurrentFilterType(&filterType));
    com::ComPtr<IFilterCmd> filter;
    Check(dictionary.FilterCommand(
        ToBstr(command), group, filterType, filter.ReleaseAndGetAddressOf()));
    return filter;
}

// Only a decimal argument asks the filter command; the other kinds go straight to the dictionary.
// An empty result makes BeginPopulate keep its default step, 1 for integers and 0.5 otherwise.
std::optional<double> TvnCommandEditorCommand::Increment(ICmdDictionary& dictionary,
                                                         const QString& command,
                                                         int item,
                                                         SpinKind kind) {
    VARIANT step;
    com::ComPtr<IFilterCmd> filter;
    if (kind == SpinKind::Decimal) {
        filter = FilterCommand(dictionary, command);
    }
    if (filter) {
        Check(filter->FilterCmdArgIncrement(item, &step));
    } else {
        Check(dictionary.ValueArgIncrement(ToBstr(command), item, &step));
    }
    return step.To<double>();
}

void TvnCommandEditorCommand::EndPopulate(LONG argType, const QString& currentArg, LONG ctrlType) {
    const int position = PositionOf(argType);
    if (IsArgument(argType)) {
        const int item = static_cast<int>(argType - argArg0);
        // The raw pointer is taken before ownership moves into the list. It stays valid through
        // ShowArgument because the move leaves the object where it is and the list keeps it until
        // a later BeginPopulate clears it.
        TvnCommandParameter* parameter = m_pending.get();
        if (m_pending) {
            m_command.Parameters().Add(std::move(m_pending));
        }
        ShowArgument(item, parameter, currentArg, ctrlType);
    } else {
        QComboBox& combo = Combo(position);
        // With m_localOnly set, unit type and device id show "." whatever the event reports, and
        // are disabled below so that the user cannot change them.
        const bool fixedLocal = m_localOnly && (argType == argUnitType || argType == argDeviceID);
        // A command with a constant group leaves nothing to choose, so the combo shows no
        // selection.
        if (argType == argGroup && HasConstGroup()) {
            combo.setCurrentIndex(-1);
        } else {
            SelectText(combo, fixedLocal ? QStringLiteral(".") : currentArg);
        }
        if (fixedLocal) {
            combo.setEnabled(false);
            Label(position).setEnabled(false);
        }
        SetFieldHint(argType);
        // Visibility and entries are final by now. Unit type and device id are not arranged here;
        // if their lists grew, Arrange notices the changed width when a later field is arranged.
        if (argType == argCommand || argType == argGroup || argType == argChannel) {
            m_owner.Arrange(position);
        }
        if (argType == argCommand) {
            TellDescriptions(currentArg);
        }
    }
    if (m_owner.OnCeEndPopulateCmdEditor) {
        m_owner.OnCeEndPopulateCmdEditor(argType, currentArg, ctrlType);
    }
    // This follows the callback, in which the host may have shown or hidden the argument, so that
    // label and editor agree. isVisibleTo also answers correctly while the window itself is not
    // shown yet.
    if (IsArgument(argType)) {
        const int item = static_cast<int>(argType - argArg0);
        Label(position).setVisible(Argument(item).isVisibleTo(&m_owner));
    }
}

// Shows a new value without refilling the field, so limits and lists stay as the last populate
// left them. A new command also updates the descriptions, and an argument's label is looked up
// again.
void TvnCommandEditorCommand::SetArg(LONG argType, const QString& newArg, LONG ctrlType) {
    const int position = PositionOf(argType);
    if (IsArgument(argType)) {
        const int item = static_cast<int>(argType - argArg0);
        Argument(item).SetText(newArg);
        RefreshArgumentLabel(item);
    } else {
        SelectText(Combo(position), newArg);
        if (argType == argCommand) {
            TellDescriptions(newArg);
        }
    }
    if (m_owner.OnCeSetArgCmdEditor) {
        m_owner.OnCeSetArgCmdEditor(argType, newArg, ctrlType);
    }
    if (IsArgument(argType)) {
        const int item = static_cast<int>(argType - argArg0);
        Label(position).setVisible(Argument(item).isVisibleTo(&m_owner));
    }
}

// No dictionary, no command or a failed lookup all count as no constant group, so EndPopulate then
// selects the reported group as usual.
bool TvnCommandEditorCommand::HasConstGroup() {
    com::ComPtr<ICmdDictionary> dictionary = Dictionary();
    const QString command = CurrentCommand();
    VARIANT_BOOL constant = VARIANT_FALSE;
    return dictionary && !command.isEmpty() &&
           SUCCEEDED(dictionary->HasConstGroup(ToBstr(command), &constant)) &&
           constant != VARIANT_FALSE;
}

void TvnCommandEditorCommand::SetFieldHint(LONG argType) {
    com::ComPtr<ICmdDictionary> dictionary = Dictionary();
    if (!dictionary) {
        return;
    }
    ICmdEditor& editor = Editor();
    VARIANT_BOOL useLocal = VARIANT_FALSE;
    Check(editor.get_UseLocal(&useLocal));
    LONG bestType = 0;
    Check(editor.get_BestUnitType(&bestType));
    const com::Bstr command = ToBstr(CurrentCommand());
    com::Bstr group;
    Check(editor.get_CurrentGroup(&group));
    com::Bstr hint;
    // Starting at S_FALSE and testing for exactly S_OK keeps the former tooltip both when no
    // lookup was made, as for a group without a command, and when the dictionary answers S_FALSE.
    HRESULT found = S_FALSE;
    switch (argType) {
        case argUnitType:
            found = dictionary->AllUnitTypeDescriptions(ProductLine(), useLocal, &hint);
            break;
        case argDeviceID:
            found = dictionary->DeviceIDDescription(bestType, useLocal, &hint);
            break;
        case argGroup:
            if (!command.empty()) {
                found = dictionary->AllGroupDescriptions(bestType, command, &hint);
            }
            break;
        case argChannel:
            found = dictionary->ChannelDescription(command, bestType, group, &hint);
            break;
        // The command's tooltip is not set here but in TellDescriptions.
        default:
            return;
    }
    if (found == S_OK) {
        Combo(PositionOf(argType)).setToolTip(FromBstr(hint));
    }
}

// Sets the command's tooltip and passes the command and argument descriptions to the host. With an
// empty command or no dictionary it returns at once, so the host keeps the texts it was given
// last.
void TvnCommandEditorCommand::TellDescriptions(const QString& command) {
    com::ComPtr<ICmdDictionary> dictionary = Dictionary();
    if (command.isEmpty() || !dictionary) {
        return;
    }
    com::Bstr description;
    Check(dictionary->CommandDescription(ToBstr(command), &description));
    Combo(kCommandPosition).setToolTip(FromBstr(description));
    if (m_owner.OnCommandDescription) {
        m_owner.OnCommandDescription(FromBstr(description));
    }
    com::Bstr arguments;
    Check(dictionary->ArgumentDescription(ToBstr(command), &arguments));
    if (m_owner.OnArgumentDescription) {
        m_owner.OnArgumentDescription(FromBstr(arguments));
    }
}

void TvnCommandEditorCommand::EditorDirty(bool dirty) {
    if (m_owner.OnCeEditorDirty) {
        m_owner.OnCeEditorDirty(dirty);
    }
}

// Puts the chosen unit type into the CmdEditor. The put can raise events that change the row, so a
// second choice made before it returns is turned back to m_savedIndex instead of starting a nested
// put.
void TvnCommandEditorCommand::UnitTypeChosen(int index) {
    QComboBox& combo = Combo(kUnitTypePosition);
    if (m_inChange[0]) {
        combo.setCurrentIndex(m_savedIndex);
        return;
    }
    m_owner.Guard()([&] {
        m_inChange[0] = true;
        m_savedIndex = index;
        // Undoes the entry made by NextPopulate: "A - Name" gives "A", and an entry without the
        // separator comes back whole.
        const QString entry = combo.itemText(index).section(QStringLiteral(" - "), 0, 0);
        com::ComPtr<ICmdDictionary> dictionary = Dictionary();
        if (dictionary) {
            const LONG line = ProductLine();
            LONG typeIndex = -1;
            LONG unitType = 0;
            Check(dictionary->UnitTypeIDIndex(line, ToBstr(entry), &typeIndex));
            Check(dictionary->UnitTypeFromIndex(line, typeIndex, &unitType));
            Check(Editor().put_CurrentUnitType(unitType));
        }
    });
    // The guard keeps a CommandEditorError from leaving the slot, so the flag is cleared after a
    // failed put too; otherwise later choices would be turned back.
    m_inChange[0] = false;
}

void TvnCommandEditorCommand::FieldChosen(int position, int index) {
    QComboBox& combo = Combo(position);
    const bool guarded = position == kDeviceIdPosition || position == kCommandPosition;
    // Device id and command have flags of their own in slots 1 and 2, next to the unit type's slot
    // 0; channel and group run without one. m_savedIndex is shared by the guarded fields.
    bool* inChange = guarded ? &m_inChange[static_cast<std::size_t>(position - 1)] : nullptr;
    if (inChange && *inChange) {
        combo.setCurrentIndex(m_savedIndex);
        return;
    }
    if (inChange) {
        *inChange = true;
        m_savedIndex = index;
    }
    m_owner.Guard()([&] {
        // The text is copied before the put, whose events may clear and refill this combo.
        const com::Bstr text = ToBstr(combo.itemText(index));
        switch (position) {
            case kDeviceIdPosition:
                Check(Editor().put_CurrentDID(text));
                break;
            case kCommandPosition:
                Check(Editor().put_CurrentCmd(text));
                break;
            case kChannelPosition:
                Check(Editor().put_CurrentChannel(text));
                break;
            default:
                Check(Editor().put_CurrentGroup(text));
                break;
        }
    });
    if (inChange) {
        *inChange = false;
    }
}

// Sends an edited argument to the CmdEditor. An emptied spin box is first given a text, "0" for
// the first value of RAMP and an empty one elsewhere. What is sent is read back from the editor
// afterwards, so the CmdEditor gets what the editor holds.
void TvnCommandEditorCommand::ArgumentChanged(int item) {
    m_owner.Guard()([&] {
        TvnArgumentEditor& editor = Argument(item);
        if (editor.EditorType() == etSpinEdit && editor.Text().isEmpty()) {
            const QString value = item == 0 && CurrentCommand() == QStringLiteral("RAMP")
                                      ? QStringLiteral("0")
                                      : QString();
            editor.SetText(value);
        }
        Check(Editor().SetCurrentValue(item, ToBstr(editor.Text())));
    });
}

TvnSingleCommandEditor::TvnSingleCommandEditor(const CommandEditorPolicy& policy,
                                               controls::Prompter& prompter,
                                               controls::TimerSource& timers,
                                               ErrorGuard guard,
                                               QWidget* parent)
    : QWidget(parent), m_policy(policy), m_guard(std::move(guard)) {
    // The model comes before the calls below, which all reach into its widgets. It keeps a
    // reference to the policy, so the policy must outlive the control.
    m_model = std::make_unique<TvnCommandEditorCommand>(*this, policy, prompter, timers);
    // Arrange places the fields for the font they are drawn with.
    controls::FormScaling::PlacesOwnChildren(*this);
    SetEditorEnabled(false);
    resize(750, height());
    Arrange(0);
}

TvnSingleCommandEditor::~TvnSingleCommandEditor() = default;

com::ComPtr<ICmdDictionary> TvnSingleCommandEditor::CEDictionary() {
    return m_model->Dictionary();
}

void TvnSingleCommandEditor::SetCEDictionary(ICmdDictionary* dictionary) {
    Check(m_model->Editor().put_CEDictionary(dictionary));
}

void TvnSingleCommandEditor::SetCurrentProductLine(LONG prodLine) {
    Check(m_model->Editor().put_CurrentProductLine(prodLine));
}

void TvnSingleCommandEditor::SetUseLocal(bool useLocal) {
    Check(m_model->Editor().put_UseLocal(useLocal ? VARIANT_TRUE : VARIANT_FALSE));
}

LONG TvnSingleCommandEditor::LocalUnitType() {
    LONG unitType = 0;
    Check(m_model->Editor().get_LocalUnitType(&unitType));
    return unitType;
}

void TvnSingleCommandEditor::SetLocalUnitType(LONG unitType) {
    Check(m_model->Editor().put_LocalUnitType(unitType));
}

void TvnSingleCommandEditor::SetUseAnyDID(bool useAnyDid) {
    Check(m_model->Editor().put_UseAnyDID(useAnyDid ? VARIANT_TRUE : VARIANT_FALSE));
}

LONG TvnSingleCommandEditor::CommandStyle() {
    LONG style = 0;
    Check(m_model->Editor().get_CommandStyle(&style));
    return style;
}

void TvnSingleCommandEditor::SetCommandStyle(LONG style) {
    Check(m_model->Editor().put_CommandStyle(style));
}

void TvnSingleCommandEditor::LoadCmdSet(int cmdSetID) {
    // The former set is read before it is overwritten, so the policy can compare the two. The
    // refresh runs even when the load is skipped.
    const int last = m_model->CommandSet();
    m_model->SetCommandSet(cmdSetID);
    if (m_policy.LoadsCommandSet(cmdSetID, last)) {
        Check(m_model->Editor().LoadCmdSet(cmdSetID));
    }
    Check(m_model->Editor().RefreshCmdSet());
}

LONG TvnSingleCommandEditor::CurrentUnitType() {
    LONG unitType = 0;
    Check(m_model->Editor().get_CurrentUnitType(&unitType));
    return unitType;
}

// Under a policy that puts only changes, an equal value stops here and the CmdEditor is not called
// to set it. The device id, channel, group and SetCurrentValue setters follow the same pattern.
void TvnSingleCommandEditor::SetCurrentUnitType(LONG unitType) {
    if (m_policy.PutOnlyWhenChanged() && CurrentUnitType() == unitType) {
        return;
    }
    Check(m_model->Editor().put_CurrentUnitType(unitType));
}

QString TvnSingleCommandEditor::CurrentDID() {
    com::Bstr value;
    Check(m_model->Editor().get_CurrentDID(&value));
    return FromBstr(value);
}

void TvnSingleCommandEditor::SetCurrentDID(const QString& value) {
    if (m_policy.PutOnlyWhenChanged() && CurrentDID() == value) {
        return;
    }
    Check(m_model->Editor().put_CurrentDID(ToBstr(value)));
}

QString TvnSingleCommandEditor::CurrentChannel() {
    com::Bstr value;
    Check(m_model->Editor().get_CurrentChannel(&value));
    return FromBstr(value);
}

void TvnSingleCommandEditor::SetCurrentChannel(const QString& value) {
    if (m_policy.PutOnlyWhenChanged() && CurrentChannel() == value) {
        return;
    }
    Check(m_model->Editor().put_CurrentChannel(ToBstr(value)));
}

QString TvnSingleCommandEditor::CurrentGroup() {
    com::Bstr value;
    Check(m_model->Editor().get_CurrentGroup(&value));
    return FromBstr(value);
}

void TvnSingleCommandEditor::SetCurrentGroup(const QString& value) {
    if (m_policy.PutOnlyWhenChanged() && CurrentGroup() == value) {
        return;
    }
    Check(m_model->Editor().put_CurrentGroup(ToBstr(value)));
}

QString TvnSingleCommandEditor::CurrentCmd() {
    com::Bstr value;
    Check(m_model->Editor().get_CurrentCmd(&value));
    return FromBstr(value);
}

// There is no comparison here: the command is put under every policy, even when it is the current
// one.
void TvnSingleCommandEditor::SetCurrentCmd(const QString& command) {
    Check(m_model->Editor().put_CurrentCmd(ToBstr(command)));
}

QString TvnSingleCommandEditor::GetCurrentValue(int item) {
    com::Bstr value;
    Check(m_model->Editor().GetCurrentValue(item, &value));
    return FromBstr(value);
}

void TvnSingleCommandEditor::SetCurrentValue(int item, const QString& value) {
    if (m_policy.PutOnlyWhenChanged() && GetCurrentValue(item) == value) {
        return;
    }
    Check(m_model->Editor().SetCurrentValue(item, ToBstr(value)));
}

// Unlike SetCurrentValue, this puts the value whatever the policy says; SetArg1 does the same.
void TvnSingleCommandEditor::SetArg0(const QString& value) {
    Check(m_model->Editor().SetCurrentValue(0, ToBstr(value)));
}

void TvnSingleCommandEditor::SetArg1(const QString& value) {
    Check(m_model->Editor().SetCurrentValue(1, ToBstr(value)));
}

QString TvnSingleCommandEditor::CmdString() {
    com::Bstr line;
    Check(m_model->Editor().get_CmdString(&line));
    return FromBstr(line);
}

void TvnSingleCommandEditor::SetCmdString(const QString& line) {
    Check(m_model->Editor().put_CmdString(ToBstr(line)));
}

bool TvnSingleCommandEditor::EditorDirty() {
    VARIANT_BOOL dirty = VARIANT_FALSE;
    Check(m_model->Editor().get_EditorDirty(&dirty));
    return dirty != VARIANT_FALSE;
}

void TvnSingleCommandEditor::SetEditorDirty(bool dirty) {
    Check(m_model->Editor().put_EditorDirty(dirty ? VARIANT_TRUE : VARIANT_FALSE));
}

// For RAMP the second value is disabled while the first is "0"; for any other command it is
// enabled. The comparison is on text, which is why ArgumentChanged writes exactly "0" into an
// emptied first value.
void TvnSingleCommandEditor::CheckRamp() {
    const bool ramp = CurrentCmd() == QStringLiteral("RAMP");
    SetFieldEnabled(kFirstArgumentPosition + 1, !ramp || Arg0() != QStringLiteral("0"));
}

// For MINMAX the first value becomes the lower limit of the second. If that moves the second
// value, say from 15 up to 20, the new text is put as well, since otherwise the CmdEditor would go
// on holding 15.
void TvnSingleCommandEditor::CheckMinMax() {
    if (CurrentCmd() != QStringLiteral("MINMAX")) {
        return;
    }
    TvnSpinProperties& first = m_model->Argument(0).PropertiesSpin();
    TvnSpinProperties& second = m_model->Argument(1).PropertiesSpin();
    const double before = second.Spin().Value();
    second.SetValueMin(first.Value());
    if (second.Spin().Value() != before) {
        Check(m_model->Editor().SetCurrentValue(1, ToBstr(second.Spin().text())));
    }
}

void TvnSingleCommandEditor::ShowArgText(int item, const QString& text) {
    m_model->Argument(item).SetText(text);
}

void TvnSingleCommandEditor::SetArgumentAllowed(int item, bool allowed) {
    TvnArgumentEditor& editor = m_model->Argument(item);
    editor.SetAllowed(allowed);
    // The label follows what the editor shows after the change, not the flag itself.
    m_model->Label(kFirstArgumentPosition + item).setVisible(editor.isVisibleTo(this));
}

// NextPopulate reads the flag as entries arrive, so unit types already listed keep their form
// until the next populate.
void TvnSingleCommandEditor::SetUnitTypeName(bool show) {
    m_unitTypeName = show;
    Arrange(0);
}

void TvnSingleCommandEditor::SetSettings(const FieldSettings& settings) {
    m_settings = settings;
    Arrange(0);
}

// `position` runs from 1 to 10. Position 0 is the caption label, which has no field, so loops over
// the fields start at 1.
QWidget& TvnSingleCommandEditor::Field(int position) {
    if (position >= kFirstArgumentPosition) {
        return m_model->Argument(position - kFirstArgumentPosition);
    }
    return m_model->Combo(position);
}

void TvnSingleCommandEditor::SetEditorEnabled(bool enabled) {
    for (int p = 1; p < kFieldCount; ++p) {
        SetFieldEnabled(p, enabled);
    }
}

void TvnSingleCommandEditor::SetFieldEnabled(int position, bool enabled) {
    QWidget& field = Field(position);
    if (field.isEnabled() == enabled) {
        return;
    }
    field.setEnabled(enabled);
    m_model->Label(position).setEnabled(enabled);
}

bool TvnSingleCommandEditor::FieldEnabled(int position) {
    return Field(position).isEnabled();
}

// An argument editor decides through its own SetVisible whether it shows, so its label copies the
// outcome, not `visible`. The row is not arranged here; the fields after it move with the next
// Arrange.
void TvnSingleCommandEditor::SetFieldVisible(int position, bool visible) {
    QWidget& field = Field(position);
    if (position >= kFirstArgumentPosition) {
        auto& editor = static_cast<TvnArgumentEditor&>(field);
        editor.SetVisible(visible);
        m_model->Label(position).setVisible(editor.isVisibleTo(this));
        return;
    }
    if (field.isVisibleTo(this) != visible) {
        field.setVisible(visible);
        m_model->Label(position).setVisible(visible);
    }
}

bool TvnSingleCommandEditor::FieldVisible(int position) {
    return Field(position).isVisibleTo(this);
}

// Scales a copy and leaves m_settings as the host gave it, so repeated calls do not scale twice.
// Each combo is also widened to fit its caption and its longest entry.
FieldSettings TvnSingleCommandEditor::FittedSettings() {
    const QFontMetrics metrics(font());
    const double ratio = controls::FormScaling::Ratio(*this);
    const auto scaled = [ratio](int pixels) {
        return controls::FormScaling::Scaled(pixels, ratio);
    };
    FieldSettings s = m_settings;
    s.marginLeft = scaled(s.marginLeft);
    s.widthLabels = scaled(s.widthLabels);
    s.widthArgument = scaled(s.widthArgument);
    int* const widths[] = {
        &s.widthUnitType, &s.widthDeviceId, &s.widthCommand, &s.widthChannel, &s.widthGroup};
    for (int p = kUnitTypePosition; p <= kGroupPosition; ++p) {
        int& width = *widths[p - kUnitTypePosition];
        const QComboBox& combo = m_model->Combo(p);
        // The largest need wins: a scaled width of 75, a caption of 62 and a list of 90 give 90.
        width = std::max({scaled(width),
                          metrics.horizontalAdvance(m_model->Label(p).text()) + 2,
                          controls::ComboWidthFor(combo, WidestEntry(combo))});
    }
    // Leaves room for the labels above the fields. At font height 13 and spacing 2 the margin is
    // at least 17, and ArrangeFields then puts the label's top at 17 - 2 - 17 + 2 = 0, so it is
    // not cut off.
    s.marginTop = std::max(scaled(s.marginTop), metrics.height() + 2 + s.controlSpacing);
    return s;
}

// Lays out the row again from `position` on; 0 means all of it. The whole row is computed each
// time, but fields before the first changed one are not moved. Visibility, editor kinds and sizes
// are read from the widgets, so they must be set before the call.
void TvnSingleCommandEditor::Arrange(int position) {
    FieldLayoutInput input;
    input.settings = FittedSettings();
    input.fontHeight = QFontMetrics(font()).height();
    input.comboHeight = m_model->Combo(1).sizeHint().height();
    for (int p = 0; p < kFieldCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        input.visible[i] = p == 0 || FieldVisible(p);
        input.current[i] = p == 0 ? m_model->Label(0).geometry() : Field(p).geometry();
    }
    for (int item = 0; item < 5; ++item) {
        TvnArgumentEditor& editor = m_model->Argument(item);
        input.kinds[static_cast<std::size_t>(item)] = editor.EditorType();
        input.textWidths[static_cast<std::size_t>(item)] = editor.PropertiesText().GetWidth();
    }
    const FieldLayout layout = ArrangeFields(input);
    // A list that grew with its entries moves the fields after it, wherever the change began.
    int first = std::max(position, 0);
    // Finds the first combo before `position` whose width no longer fits and starts there. Setting
    // `first` to p also ends the loop.
    for (int p = kUnitTypePosition; p < first && p <= kGroupPosition; ++p) {
        if (Field(p).width() != layout.fields[static_cast<std::size_t>(p)].width()) {
            first = p;
        }
    }
    for (int p = first; p < kFieldCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (p == 0) {
            // Without room for it, the row has no caption of its own.
            m_model->Label(0).setVisible(input.settings.widthLabels > 0);
            m_model->Label(0).setGeometry(layout.fields[0]);
            continue;
        }
        Field(p).setGeometry(layout.fields[i]);
        m_model->Label(p).setGeometry(layout.labels[i]);
    }
}

// Makes the dictionary on the first call and leaves it in `dictionary`, so the caller can pass it
// again and have the same one used. Reading it back from the editor tells whether it was taken.
bool AttachOwnDictionary(TvnSingleCommandEditor& editor, com::ComPtr<ICmdDictionary>& dictionary) {
    if (!dictionary) {
        dictionary = CreateCmdDictionary();
    }
    editor.SetCEDictionary(dictionary.Get());
    return editor.CEDictionary() != nullptr;
}

}  // namespace cmdedit
