/*
 * Drives the console's one-line command editor through the KeyEditor interface. The constructor
 * creates the Qt widget and hooks its four events, which are converted and passed to whatever
 * callbacks the window has set; nearly all other methods convert their arguments and forward to
 * the widget. Texts are UTF-8 strings on the keypad's side and QString on the widget's. The parent
 * may destroy the widget first, and the forwarding methods do not test for that, so they may be
 * called only while it exists.
 */
#include "keypad/keypad_command_editor.h"

#include <QString>
#include <cstdio>
#include <exception>

#include "console/cmdedit/command_editor_error.h"
#include "console/shell/controls/prompter.h"

namespace keypad {

namespace {

// QString::fromStdString reads UTF-8, and toStdString below writes it, so valid text survives the
// round trip.
QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

// The enum's numbers are the widget's field positions, starting at 1, so Value0 is passed as 6.
// Renumbering KeyEditorField would redirect each field call.
int Position(KeyEditorField field) {
    return static_cast<int>(field);
}

}  // namespace

KeypadCommandEditor::KeypadCommandEditor(std::string name,
                                         controls::Prompter& prompter,
                                         controls::TimerSource& timers,
                                         const platform::log::Logger& trace,
                                         QWidget* parent)
    : m_name(std::move(name)), m_trace(trace) {
    // Handed to the widget to run its work in: a std::exception ends in a message box instead of
    // unwinding into Qt's event loop, which does not support that. Calls made through KeyEditor
    // are not wrapped here and throw to their caller. The prompter is captured by reference and
    // must outlive the widget.
    auto guard = [&prompter](const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& error) {
            prompter.MessageForm(
                QString::fromUtf8(error.what()), QString(), controls::kMbIconError, true);
        }
    };
    m_control = new cmdedit::TvnSingleCommandEditor(m_policy, prompter, timers, guard, parent);
    m_control->setObjectName(QString::fromStdString(m_name));
    // The callback is tested when the event arrives, not here, because the window sets it after
    // construction and calling an empty std::function throws. Capturing `this` holds because the
    // destructor deletes the widget, so no event can arrive later.
    m_control->OnCeEndPopulateCmdEditor = [this](LONG type, const QString& value, LONG ctrl) {
        if (OnCeEndPopulateCmdEditor) {
            OnCeEndPopulateCmdEditor(static_cast<int>(type), ToUtf8(value), static_cast<int>(ctrl));
        }
    };
    m_control->OnCeSetArgCmdEditor = [this](LONG type, const QString& value, LONG ctrl) {
        if (OnCeSetArgCmdEditor) {
            OnCeSetArgCmdEditor(static_cast<int>(type), ToUtf8(value), static_cast<int>(ctrl));
        }
    };
    m_control->OnCommandDescription = [this](const QString& text) {
        if (OnCommandDescription) {
            OnCommandDescription(ToUtf8(text));
        }
    };
    m_control->OnArgumentDescription = [this](const QString& text) {
        if (OnArgumentDescription) {
            OnArgumentDescription(ToUtf8(text));
        }
    };
}

KeypadCommandEditor::~KeypadCommandEditor() {
    // Runs before the members are destroyed, so m_policy still exists while the widget goes. If
    // the parent has already deleted the widget, the QPointer is null and the delete does nothing.
    delete m_control.data();
}

void KeypadCommandEditor::SetCEDictionary(ICmdDictionary* dictionary) {
    m_control->SetCEDictionary(dictionary);
}

void KeypadCommandEditor::SetCurrentProductLine(int prodLine) {
    m_control->SetCurrentProductLine(prodLine);
}

void KeypadCommandEditor::SetUseLocal(bool useLocal) {
    m_control->SetUseLocal(useLocal);
}

void KeypadCommandEditor::SetLocalUnitType(int unitType) {
    m_control->SetLocalUnitType(unitType);
}

void KeypadCommandEditor::SetUseAnyDID(bool useAnyDid) {
    m_control->SetUseAnyDID(useAnyDid);
}

int KeypadCommandEditor::CurrentUnitType() {
    return static_cast<int>(m_control->CurrentUnitType());
}

void KeypadCommandEditor::SetCurrentUnitType(int unitType) {
    m_control->SetCurrentUnitType(unitType);
}

std::string KeypadCommandEditor::CurrentDID() {
    return ToUtf8(m_control->CurrentDID());
}

void KeypadCommandEditor::SetCurrentDID(const std::string& deviceId) {
    m_control->SetCurrentDID(FromUtf8(deviceId));
}

std::string KeypadCommandEditor::CurrentCmd() {
    return ToUtf8(m_control->CurrentCmd());
}

void KeypadCommandEditor::SetCurrentCmd(const std::string& command) {
    m_control->SetCurrentCmd(FromUtf8(command));
}

std::string KeypadCommandEditor::CurrentChannel() {
    return ToUtf8(m_control->CurrentChannel());
}

void KeypadCommandEditor::SetCurrentChannel(const std::string& channel) {
    m_control->SetCurrentChannel(FromUtf8(channel));
}

void KeypadCommandEditor::SetCurrentGroup(const std::string& group) {
    m_control->SetCurrentGroup(FromUtf8(group));
}

std::string KeypadCommandEditor::GetCurrentValue(int item) {
    return ToUtf8(m_control->GetCurrentValue(item));
}

void KeypadCommandEditor::SetCurrentValue(int item, const std::string& value) {
    m_control->SetCurrentValue(item, FromUtf8(value));
}

// Uses SetArg0 and not SetCurrentValue(0, ...), which would drop a text equal to the one held.
void KeypadCommandEditor::SetFirstValue(const std::string& value) {
    m_control->SetArg0(FromUtf8(value));
}

void KeypadCommandEditor::SetSecondValue(const std::string& value) {
    m_control->SetArg1(FromUtf8(value));
}

std::string KeypadCommandEditor::CmdString() {
    return ToUtf8(m_control->CmdString());
}

void KeypadCommandEditor::SetCmdString(const std::string& line) {
    m_control->SetCmdString(FromUtf8(line));
}

int KeypadCommandEditor::CommandStyle() {
    return static_cast<int>(m_control->CommandStyle());
}

// An unchanged style is neither put nor traced. "Old" is written before the put, so a put that
// throws leaves an "Old" line without its "New". The "New" line shows the style asked for, not one
// read back.
void KeypadCommandEditor::SetCommandStyle(int style) {
    const int old = CommandStyle();
    if (old == style) {
        return;
    }
    TraceStyle("Old", old);
    m_control->SetCommandStyle(style);
    TraceStyle("New", style);
}

// The level is tested first to spare the formatting. A name "K1" with style 2 gives "Editor: K1
// New CommandStyle: 2"; snprintf cuts a longer line to 159 characters.
void KeypadCommandEditor::TraceStyle(const char* which, int style) const {
    if (!m_trace.Enabled(platform::log::Level::Debug)) {
        return;
    }
    char line[160];
    std::snprintf(
        line, sizeof line, "Editor: %s %s CommandStyle: %d", m_name.c_str(), which, style);
    m_trace.Debug(line);
}

int KeypadCommandEditor::CommandSet() const {
    return m_control->CommandSet();
}

void KeypadCommandEditor::SetCommandSet(int cmdSetID) {
    m_control->LoadCmdSet(cmdSetID);
}

void KeypadCommandEditor::SetValueFieldText(int field, const std::string& text) {
    m_control->ShowArgText(field, FromUtf8(text));
}

// Reads the text the field shows, which after SetValueFieldText can differ from the value
// GetCurrentValue returns.
std::string KeypadCommandEditor::ValueFieldText(int field) {
    return ToUtf8(m_control->Model().Argument(field).Text());
}

bool KeypadCommandEditor::ValueFieldAllowed(int field) {
    return m_control->ArgumentAllowed(field);
}

// Takes the value index from 0, while the enable and visibility calls below take a KeyEditorField
// and go through Position.
void KeypadCommandEditor::SetValueFieldAllowed(int field, bool allowed) {
    m_control->SetArgumentAllowed(field, allowed);
}

void KeypadCommandEditor::SetEditorEnabled(bool enabled) {
    m_control->SetEditorEnabled(enabled);
}

bool KeypadCommandEditor::FieldEnabled(KeyEditorField field) {
    return m_control->FieldEnabled(Position(field));
}

void KeypadCommandEditor::SetFieldEnabled(KeyEditorField field, bool enabled) {
    m_control->SetFieldEnabled(Position(field), enabled);
}

bool KeypadCommandEditor::FieldVisible(KeyEditorField field) {
    return m_control->FieldVisible(Position(field));
}

void KeypadCommandEditor::SetFieldVisible(KeyEditorField field, bool visible) {
    m_control->SetFieldVisible(Position(field), visible);
}

}  // namespace keypad
