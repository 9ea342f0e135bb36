/*
 * Holds the state behind a keypad configuration window and moves data between an image object,
 * four command editors and the dial settings. Choosing a view or key sets the current key,
 * prepares the editors and queues a refresh; when that refresh runs, the dial settings and the
 * key's records are loaded from the image. Edits travel the other way: LCD texts and dial choices
 * are put into the image here, and the key coordinator reports through the host interface. The
 * changing-key flag covers the time from selection to refresh, so that editor reports are not
 * taken for edits. LCD texts have to be stored before the current key changes, because they go to
 * the current key's record.
 */
#include "keypad/controller_presenter.h"

#include <QFileInfo>

#include "console/shell/controls/prompter.h"
#include "keypad/code_tables.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"

namespace keypad {

namespace {

constexpr int kValueFieldCount = 5;
constexpr int kDialCommandSet = 0;
constexpr int kDialUnitType = 5;
constexpr int kBoundProductLine = 0;
constexpr const char* kFileFilter = "Pannora File (*.qcf)";
constexpr const char* kFileSuffix = "qcf";

// The dial unit types of a product line, in the order they are listed.
struct DialTypeGroup {
    int lineA;
    int lineB;
    std::array<int, 4> types;
    // Number of leading entries of `types` in use. The group {1, 2} has count 2, so the two
    // zero-filled places behind it are not read as unit types.
    int count;
};

constexpr DialTypeGroup kDialTypeGroups[] = {
    {0, 1, {1, 2}, 2},
    {0, 2, {4, 5, 7, 9}, 4},
};

// Commands whose group is left out of a loaded line.
constexpr std::string_view kGrouplessCommands[] = {"MCMUTE", "MCGAIN", "MCRAMP"};

QString FromBstr(const BSTR& text) {
    return QString::fromStdU16String(text);
}

BSTR ToBstr(const QString& text) {
    return text.toStdU16String();
}

std::string Utf8(const BSTR& text) {
    return com::Utf16ToUtf8Lossy(text);
}

bool IsGroupless(const std::string& command) {
    return std::find(std::begin(kGrouplessCommands), std::end(kGrouplessCommands), command) !=
           std::end(kGrouplessCommands);
}

// A command line of a record: "#", unit character, device id, then the blank-separated
// command, channel, group and the last field.
template <typename Record>
std::string CommandLine(Record& record, const std::string& last) {
    // The getters' results are not examined, so these starting values go into the line when a
    // getter leaves its output untouched.
    eTypeID typeId = NO_UNIT_TYPE;
    short deviceId = 0;
    BSTR command;
    BSTR channel;
    BSTR group;
    record.get_TypeID(&typeId);
    record.get_DeviceID(&deviceId);
    record.get_Command(&command);
    record.get_Channel(&channel);
    record.get_Group(&group);
    const std::string name = Utf8(command);
    // A groupless command keeps an empty group field: MCMUTE with channel 3 and last field 1 ends
    // in "MCMUTE 3  1", with two blanks before the 1, so the last field stays in its position.
    return "#" + TypeIDChar(typeId) + TextFromCode(deviceId) + " " + name + " " + Utf8(channel) +
           " " + (IsGroupless(name) ? std::string() : Utf8(group)) + " " + last;
}

QString LoadFailureReason(HRESULT result) {
    if (result == E_ACCESSDENIED) {
        return QStringLiteral("The file cannot be opened.");
    }
    // S_FALSE passes the SUCCEEDED test, which is why OpenDocument compares the result with S_OK
    // instead of using FAILED.
    if (result == S_FALSE) {
        return QStringLiteral("The file is not a keypad configuration file.");
    }
    // The cast to an unsigned 32-bit value keeps the text at eight digits although failure codes
    // are negative: E_OUTOFMEMORY gives "Error 0x8007000e.", and a small code is padded with
    // zeros.
    return QStringLiteral("Error 0x%1.")
        .arg(static_cast<std::uint32_t>(result), 8, 16, QLatin1Char('0'));
}

// `info`: what the packet told beyond the result (the link the rule of the suite's writes
// refused), which says more than the result's code.
QString SaveFailureReason(HRESULT result, const std::optional<com::ErrorInfo>& info) {
    // An empty description counts as no information, so the box still shows a reason built from
    // the result code.
    if (info && !info->description.empty()) {
        return QString::fromStdU16String(info->description);
    }
    if (result == S_FALSE) {
        return QStringLiteral("The file could not be written completely.");
    }
    return QStringLiteral("The file cannot be written (error 0x%1).")
        .arg(static_cast<std::uint32_t>(result), 8, 16, QLatin1Char('0'));
}

QString FolderOf(const QString& fileName) {
    return QFileInfo(fileName).absolutePath();
}

}  // namespace

ControllerPresenter::ControllerPresenter(com::ComPtr<IQVXControllerPacket> packet,
                                         Editors editors,
                                         com::ComPtr<ICmdDictionary> dial,
                                         controls::Prompter& prompter,
                                         const platform::log::Logger& trace,
                                         std::function<void()> postRefresh,
                                         std::function<void()> onChanged)
    : m_packet(std::move(packet)),
      m_editors(editors),
      m_dial(std::move(dial)),
      m_prompter(prompter),
      m_trace(trace),
      m_postRefresh(std::move(postRefresh)),
      m_onChanged(std::move(onChanged)) {
    // Created in the constructor body because it receives this object as its host, and by now the
    // members it can ask for through that interface are initialised.
    m_coordinator = std::make_unique<KeyCoordinator>(
        m_editors, m_packet, static_cast<KeyCoordinatorHost&>(*this), m_trace);
    KeyEditor& press = *m_editors[kPress];
    // The descriptions come from the press editor alone; the other three editors get no such
    // handlers here.
    press.OnCommandDescription = [this](const std::string& text) {
        m_commandDescription = QString::fromStdString(text);
        Changed();
    };
    press.OnArgumentDescription = [this](const std::string& text) {
        m_argumentDescription = QString::fromStdString(text);
        Changed();
    };
}

ControllerPresenter::~ControllerPresenter() {
    // The editors outlive the presenter and the handlers capture `this`, so leaving them in place
    // would let an editor call into a destroyed object.
    m_editors[kPress]->OnCommandDescription = nullptr;
    m_editors[kPress]->OnArgumentDescription = nullptr;
}

void ControllerPresenter::RecordWritten() {
    m_modified = true;
    ChangedWhileConnected();
}

void ControllerPresenter::SetLCDTextEnabled(KeyContext context, bool enabled) {
    m_lcdEnabled[context] = enabled;
    // Clears the displayed text, not the record's. StoreLCDText skips a disabled context, so this
    // empty string does not overwrite the text in the image.
    if (!enabled) {
        m_lcdTexts[context].clear();
    }
    Changed();
}

void ControllerPresenter::Start(QString documentFolder,
                                const std::array<ICmdDictionary*, 4>& dictionaries) {
    m_documentFolder = std::move(documentFolder);
    // The dial dictionary is loaded before FillDialUnitTypes and before the queued refresh, as
    // both look up unit types and device ids in it.
    m_dial->LoadCmdSet(kDialCommandSet, kDialUnitType);
    for (int context = kPress; context <= kInactive; ++context) {
        BindEditor(static_cast<Editor>(context), dictionaries[static_cast<std::size_t>(context)]);
    }
    // The view starts as 255, so this call gets past the check for an unchanged view. It also
    // queues the first refresh, through SelectKey.
    SelectView(0);
    FillDialUnitTypes();
    Changed();
}

void ControllerPresenter::BindEditor(Editor context, ICmdDictionary* dictionary) {
    KeyEditor& editor = *m_editors[context];
    // Set ahead of the dictionary check, so the two response editors get this setting even when
    // they stay unbound.
    if (context == kActive || context == kInactive) {
        editor.SetUseAnyDID(false);
    }
    if (!dictionary) {
        return;
    }
    editor.SetCEDictionary(dictionary);
    editor.SetCurrentProductLine(kBoundProductLine);
    editor.SetUseLocal(false);
    editor.SetLocalUnitType(kDialUnitType);
    editor.SetCurrentUnitType(UnitTypeFromTypeID(3));
    editor.SetCurrentDID("*");
}

void ControllerPresenter::SelectView(int view) {
    // Selecting the view already shown does nothing: no key is prepared and no refresh is queued.
    if (view == m_view) {
        return;
    }
    m_view = view;
    switch (view) {
        case 0:
            // The current key is set here because SelectKey only prepares the editors and does not
            // store its argument. The later refresh loads the records of m_currentKey, so the two
            // must name the same key.
            m_currentKey = kNoKey;
            break;
        case 1:
            // Each of the two key views remembers its own last key as a tag, so returning to a
            // view brings back the key that was selected there.
            m_currentKey = KeyOfTag(m_roomAudioKeyTag);
            m_editors[kInactive]->SetEditorEnabled(false);
            break;
        default:
            m_currentKey = KeyOfTag(m_userKeyTag);
            break;
    }
    if (view == 1) {
        SelectKey(KeyOfTag(m_roomAudioKeyTag));
    } else if (view == 2) {
        SelectKey(KeyOfTag(m_userKeyTag));
    } else {
        // View 0 has no key, so descriptions left from the previous key's command would otherwise
        // stay on display.
        m_commandDescription.clear();
        m_argumentDescription.clear();
        SelectKey(kNoKey);
    }
    Changed();
}

void ControllerPresenter::ChangeViewTab(int view) {
    // Must come first: the store writes to the record of m_currentKey, which SelectView replaces.
    // Clearing the texts before it would write blanks into the old key.
    StoreLCDTexts();
    m_lcdTexts[kActive].clear();
    m_lcdTexts[kInactive].clear();
    SelectView(view);
}

void ControllerPresenter::SelectKeyByTag(std::int32_t tag) {
    // The view is taken from the tag, not from m_view, so the key is remembered under the view it
    // belongs to.
    if (ViewOfTag(tag) == 1) {
        m_roomAudioKeyTag = tag;
    } else if (ViewOfTag(tag) == 2) {
        m_userKeyTag = tag;
    }
    m_currentKey = KeyOfTag(tag);
    SelectKey(m_currentKey);
}

void ControllerPresenter::ClickKeyShape(std::int32_t tag) {
    // Stored while m_currentKey still names the old key; after SelectKeyByTag the typed texts
    // would land in the newly clicked key's records.
    StoreLCDTexts();
    SelectKeyByTag(tag);
}

// Prepares the editors for `key` and queues the loading of its records. The caller has to set
// m_currentKey to the same key first. An index outside 0 to kKeyCount - 1, such as kNoKey, gets
// the empty command sets and disables the four editors.
void ControllerPresenter::SelectKey(int key) {
    // The editors take the new key's command sets before its records are loaded.
    m_changingKey = true;
    const bool known = key >= 0 && key < kKeyCount;
    const CommandSets sets = known ? kKeys[static_cast<std::size_t>(key)].sets : kNoKeySets;
    SetEditorCommandSet(kPress, sets.press);
    SetEditorCommandSet(kRelease, sets.release);
    SetEditorCommandSet(kActive, sets.active);
    if (key == 0) {
        m_editors[kActive]->SetCommandStyle(0);
    }
    SetEditorCommandSet(kInactive, sets.inactive);
    if (!known) {
        for (KeyEditor* editor : m_editors) {
            editor->SetEditorEnabled(false);
        }
    } else if (IsUserKey(key)) {
        for (KeyEditor* editor : m_editors) {
            editor->SetEditorEnabled(true);
        }
    } else {
        // For a known key that is not a user key, just the press editor is switched on here; the
        // other editors keep the enabled state they had.
        m_editors[kPress]->SetEditorEnabled(true);
    }
    // Value fields a previous key's rules switched off are allowed again; the rules of this
    // key switch them off where they apply.
    for (KeyEditor* editor : m_editors) {
        for (int field = 0; field < kValueFieldCount; ++field) {
            editor->SetValueFieldAllowed(field, true);
        }
    }
    // LCD texts belong to user keys. For other keys both contexts are disabled, which also clears
    // their texts. The cast relies on Editor and KeyContext numbering the contexts alike, as both
    // index the same arrays.
    for (const Editor context : {kActive, kInactive}) {
        SetLCDTextEnabled(static_cast<KeyContext>(context), known && IsUserKey(key));
    }
    Changed();
    PostRefresh();
}

void ControllerPresenter::PostRefresh() {
    // Until the queued refresh has loaded the editors, what they report is not the document's.
    m_changingKey = true;
    // Called without a check for an empty function, so the constructor must be given a callable,
    // whereas m_onChanged may be empty. The flag set above stays on until WmRefresh clears it.
    m_postRefresh();
}

void ControllerPresenter::SetEditorCommandSet(Editor context, int cmdSet) {
    // Setting a command set is skipped when the editor already has it, so moving between keys with
    // equal sets leaves the editor's set alone.
    if (m_editors[context]->CommandSet() != cmdSet) {
        m_editors[context]->SetCommandSet(cmdSet);
    }
}

void ControllerPresenter::WmRefresh() {
    Refresh();
    // Cleared after the loading, not before: from here on, editor reports count as the user's
    // changes.
    m_changingKey = false;
    Changed();
}

void ControllerPresenter::Refresh() {
    // The editors report every argument of the lines they are given: loading writes nothing.
    const bool changingKey = std::exchange(m_changingKey, true);
    LoadFromPacket();
    m_changingKey = changingKey;
}

// Loads the dial settings in every view, then the four records of the current key in views 1 and
// 2. It does not guard against editor reports itself; Refresh sets the flag around it.
void ControllerPresenter::LoadFromPacket() {
    LoadDial();
    if (m_currentKey == kNoKey) {
        return;
    }
    static constexpr std::array<Editor, 4> kRoomAudioOrder = {kPress, kRelease, kActive, kInactive};
    static constexpr std::array<Editor, 4> kUserOrder = {kInactive, kActive, kRelease, kPress};
    // The two views load the same four contexts in opposite orders, so in view 2 the press editor
    // receives its line last.
    if (m_view == 1 || m_view == 2) {
        for (Editor context : m_view == 1 ? kRoomAudioOrder : kUserOrder) {
            LoadKeyRecord(context);
        }
    }
    Changed();
}

void ControllerPresenter::LoadKeyRecord(Editor context) {
    com::ComPtr<IQVXControllerUserKey> key;
    // When the key or its record cannot be had, the method returns before SetCmdString, and the
    // editor keeps the line it already shows.
    if (m_packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(m_currentKey),
                                           key.ReleaseAndGetAddressOf()) != S_OK ||
        !key) {
        return;
    }
    std::string line;
    // Press and release records carry Options as the last field of the line, while the active and
    // inactive records carry Value and an LCD text besides.
    if (context == kPress || context == kRelease) {
        com::ComPtr<IQVXControllerCommand> record;
        (context == kPress ? key->get_QVXControllerCommand(record.ReleaseAndGetAddressOf())
                           : key->get_QVXControllerCommandRelease(record.ReleaseAndGetAddressOf()));
        if (!record) {
            return;
        }
        BSTR options;
        record->get_Options(&options);
        line = CommandLine(*record, Utf8(options));
    } else {
        com::ComPtr<IQVXControllerCmdResponse> record;
        (context == kActive
             ? key->get_QVXControllerCmdResponseEnable(record.ReleaseAndGetAddressOf())
             : key->get_QVXControllerCmdResponseDisable(record.ReleaseAndGetAddressOf()));
        if (!record) {
            return;
        }
        BSTR value;
        BSTR lcdText;
        record->get_Value(&value);
        record->get_LCDText(&lcdText);
        line = CommandLine(*record, Utf8(value));
        m_lcdTexts[context] = FromBstr(lcdText);
    }
    m_editors[context]->SetCmdString(line);
}

const QString& ControllerPresenter::LCDText(Editor context) const {
    return m_lcdTexts[context];
}

void ControllerPresenter::SetLCDEditText(Editor context, const QString& text) {
    m_lcdTexts[context] = text;
    Changed();
}

void ControllerPresenter::LCDKeyTyped() {
    // Clears the flag at the keystroke, before the text reaches the image, so Apply becomes
    // available while the user is still typing. Without a connection Apply stays off regardless.
    m_inSync = false;
    Changed();
}

void ControllerPresenter::StoreActiveLCDText() {
    StoreLCDText(kActive);
}

void ControllerPresenter::StoreInactiveLCDText() {
    StoreLCDText(kInactive);
}

void ControllerPresenter::StoreLCDText(Editor context) {
    if (m_currentKey == kNoKey || !m_lcdEnabled[context]) {
        return;
    }
    com::ComPtr<IQVXControllerUserKey> key;
    com::ComPtr<IQVXControllerCmdResponse> record;
    // The second call depends on the first having filled `key`; the short-circuit of || keeps it
    // from running when the key lookup fails.
    if (m_packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(m_currentKey),
                                           key.ReleaseAndGetAddressOf()) != S_OK ||
        FAILED(context == kActive
                   ? key->get_QVXControllerCmdResponseEnable(record.ReleaseAndGetAddressOf())
                   : key->get_QVXControllerCmdResponseDisable(record.ReleaseAndGetAddressOf()))) {
        return;
    }
    // Only a text the user changed is written: leaving an edit untouched keeps the document
    // unmodified, and the disabled edits of the room-audio keys never blank their texts.
    BSTR stored;
    record->get_LCDText(&stored);
    if (FromBstr(stored) == m_lcdTexts[context]) {
        return;
    }
    if (SUCCEEDED(record->put_LCDText(ToBstr(m_lcdTexts[context])))) {
        MarkModified();
    }
}

void ControllerPresenter::StoreLCDTexts() {
    StoreActiveLCDText();
    StoreInactiveLCDText();
}

void ControllerPresenter::FillDialUnitTypes() {
    m_dialUnitTypes.clear();
    LONG count = 0;
    // The count serves only as a check that the dictionary knows the product line; the entries
    // come from kDialTypeGroups, not from counting up to it.
    if (SUCCEEDED(m_dial->TelcoUnitTypeCount(m_productLine, &count)) && count > 0) {
        for (const DialTypeGroup& group : kDialTypeGroups) {
            if (m_productLine != group.lineA && m_productLine != group.lineB) {
                continue;
            }
            for (int i = 0; i < group.count; ++i) {
                const int type = group.types[static_cast<std::size_t>(i)];
                BSTR id;
                BSTR name;
                m_dial->TelcoUnitTypeID(m_productLine, type, &id);
                m_dial->TelcoUnitTypeName(m_productLine, type, &name);
                // DialUnitTypeChosen looks the type up by the first character of this text, so the
                // id has to stay at the front.
                m_dialUnitTypes << FromBstr(id) + QStringLiteral(" - ") + FromBstr(name);
            }
        }
    }
    Changed();
}

void ControllerPresenter::FillDialDeviceIds(int unitType) {
    m_dialDeviceIds.clear();
    LONG count = 0;
    m_dial->DeviceIDCount(unitType, &count);
    for (LONG i = 0; i < count; ++i) {
        BSTR id;
        m_dial->DeviceID(unitType, i, &id);
        m_dialDeviceIds << FromBstr(id);
    }
}

QString ControllerPresenter::ValidDeviceId(int unitType, const QString& deviceId) {
    BSTR valid;
    if (FAILED(m_dial->ValidDeviceID(unitType, ToBstr(deviceId), &valid))) {
        // When the dictionary cannot check the id, it is passed on unchanged instead of becoming
        // empty.
        return deviceId;
    }
    return FromBstr(valid);
}

void ControllerPresenter::SetDialUnitType(int unitType) {
    if (unitType == m_dialUnitType) {
        return;
    }
    m_dialUnitType = unitType;
    m_editors[kPress]->SetCurrentUnitType(unitType);
}

void ControllerPresenter::SetDialDeviceId(const QString& deviceId) {
    if (deviceId != m_dialDeviceId) {
        m_dialDeviceId = deviceId;
        m_editors[kPress]->SetCurrentDID(deviceId.toStdString());
    }
    // Looked up even when the id is unchanged, because the same id can stand at another position
    // after the unit type and its list have changed. It remains -1 if the lookup supplies nothing.
    LONG index = -1;
    m_dial->DeviceIDIndex(m_dialUnitType, ToBstr(m_dialDeviceId), &index);
    m_dialDeviceIdIndex = static_cast<int>(index);
}

void ControllerPresenter::LoadDial() {
    eTypeID typeId = NO_UNIT_TYPE;
    short deviceId = 0;
    m_packet->get_DialTypeID(&typeId);
    m_packet->get_DialDeviceID(&deviceId);
    // The unit type is set first, since the device id list, the validity check and the id's index
    // below depend on it.
    SetDialUnitType(UnitTypeFromTypeID(typeId));
    BSTR telcoId;
    LONG index = -1;
    m_dial->TelcoUnitTypeID(m_productLine, m_dialUnitType, &telcoId);
    m_dial->TelcoUnitTypeIDIndex(m_productLine, telcoId, &index);
    m_dialUnitTypeIndex = static_cast<int>(index);
    FillDialDeviceIds(m_dialUnitType);
    // The id held so far is first made valid for the new unit type; the next call then applies the
    // id stored in the image.
    SetDialDeviceId(ValidDeviceId(m_dialUnitType, m_dialDeviceId));
    SetDialDeviceId(ValidDeviceId(m_dialUnitType, QString::fromStdString(TextFromCode(deviceId))));
    Changed();
}

void ControllerPresenter::DialUnitTypeChosen(const QString& entry) {
    LONG index = -1;
    // Starts as the current type, so if the lookups supply no type the comparison below finds no
    // change and the image is left alone.
    LONG unitType = m_dialUnitType;
    m_dial->UnitTypeIDIndex(m_productLine, ToBstr(entry.left(1)), &index);
    m_dial->UnitTypeFromIndex(m_productLine, index, &unitType);
    if (unitType == m_dialUnitType) {
        return;
    }
    SetDialUnitType(static_cast<int>(unitType));
    m_dialUnitTypeIndex = static_cast<int>(m_dialUnitTypes.indexOf(entry));
    m_packet->put_DialTypeID(static_cast<eTypeID>(TypeIDFromUnitType(m_dialUnitType)));
    FillDialDeviceIds(m_dialUnitType);
    // The old device id may not exist for the new type, so it is validated against that type
    // before it is written to the image.
    SetDialDeviceId(ValidDeviceId(m_dialUnitType, m_dialDeviceId));
    m_packet->put_DialDeviceID(static_cast<short>(CodeFromText(m_dialDeviceId.toStdString())));
    MarkModified();
    ChangedWhileConnected();
}

void ControllerPresenter::DialDeviceIdChosen(const QString& deviceId) {
    const QString valid = ValidDeviceId(m_dialUnitType, deviceId);
    // Compared after validation: an entry that is corrected to the id already in use neither
    // writes to the image nor marks the document modified.
    if (valid == m_dialDeviceId) {
        return;
    }
    SetDialDeviceId(valid);
    m_packet->put_DialDeviceID(static_cast<short>(CodeFromText(valid.toStdString())));
    MarkModified();
    ChangedWhileConnected();
}

void ControllerPresenter::ChangedWhileConnected() {
    // Offline changes leave the flag as it is; it describes agreement with a connected keypad, and
    // ApplyEnabled requires both a connection and a cleared flag.
    if (m_connected) {
        m_inSync = false;
    }
    Changed();
}

void ControllerPresenter::MarkModified() {
    m_modified = true;
    Changed();
}

// Returns true when the caller may go on: nothing to save, No, or Yes with a completed save.
// Cancel and a failed or abandoned save give false. With `always` the question appears even for an
// unmodified document.
bool ControllerPresenter::AskToSave(bool always) {
    // A text typed into an LCD edit that still has the focus is part of the document.
    StoreLCDTexts();
    if (!m_modified && !always) {
        return true;
    }
    const int answer = m_prompter.MessageForm(QStringLiteral("Save the current file?"),
                                              QStringLiteral("Confirm"),
                                              controls::kMbYesNoCancel | controls::kMbIconQuestion,
                                              true);
    if (answer == controls::kIdYes) {
        return SaveDocument();
    }
    return answer == controls::kIdNo;
}

bool ControllerPresenter::NewDocument() {
    if (!AskToSave()) {
        return false;
    }
    m_packet->Default();
    m_documentName = QString::fromLatin1(kDefaultDocument);
    m_modified = false;
    ChangedWhileConnected();
    // The current key stays selected; its editors show the default records once the queued refresh
    // has run.
    PostRefresh();
    return true;
}

bool ControllerPresenter::OpenDocument() {
    if (!AskToSave()) {
        return false;
    }
    const QString file = m_prompter.OpenFileDialog({QString(),
                                                    m_documentFolder,
                                                    QString(),
                                                    QString::fromLatin1(kFileFilter),
                                                    QString::fromLatin1(kFileSuffix)});
    if (file.isEmpty()) {
        return false;
    }
    const HRESULT result = m_packet->Load(ToBstr(file));
    // On a failed load the name, folder and modified flag keep their values and no refresh is
    // queued.
    if (result != S_OK) {
        m_prompter.MessageForm(
            QStringLiteral("An error occured during open:\n\r") + LoadFailureReason(result),
            QString(),
            controls::kMbIconError,
            true);
        return false;
    }
    m_documentName = file;
    m_documentFolder = FolderOf(file);
    m_modified = false;
    ChangedWhileConnected();
    PostRefresh();
    return true;
}

bool ControllerPresenter::SaveTo(const QString& fileName) {
    StoreLCDTexts();
    // Removes error information left by an earlier call, so that a description found after a
    // failed save belongs to this save.
    com::ClearErrorInfo();
    const HRESULT result = m_packet->Save(ToBstr(fileName));
    if (result != S_OK) {
        const QString reason = SaveFailureReason(result, com::TakeErrorInfo());
        m_trace.Warning("saving " + fileName.toStdString() + " failed: " + reason.toStdString());
        m_prompter.MessageForm(QStringLiteral("An error occured during save:\n\r") + reason,
                               QString(),
                               controls::kMbIconError,
                               true);
        return false;
    }
    m_modified = false;
    Changed();
    return true;
}

bool ControllerPresenter::SaveDocument() {
    // The default name stands for a document without a file of its own, so saving asks for a name
    // instead of writing to "default.qcf".
    if (m_documentName == QLatin1String(kDefaultDocument)) {
        return SaveDocumentAs();
    }
    return SaveTo(m_documentName);
}

bool ControllerPresenter::SaveDocumentAs() {
    const QString file = m_prompter.SaveFileDialog({QString(),
                                                    m_documentFolder,
                                                    m_documentName,
                                                    QString::fromLatin1(kFileFilter),
                                                    QString::fromLatin1(kFileSuffix)});
    if (file.isEmpty()) {
        return false;
    }
    const QString previous = m_documentName;
    // Set before saving because SaveTo reports the change on success, and the window then reads
    // the caption with the new name. A failed save puts the old name back.
    m_documentName = file;
    if (!SaveTo(file)) {
        m_documentName = previous;
        return false;
    }
    m_documentFolder = FolderOf(file);
    return true;
}

bool ControllerPresenter::CanClose() {
    return AskToSave();
}

bool ControllerPresenter::PrepareForKeypad() {
    if (!AskToSave(true)) {
        return false;
    }
    // With the default name in place, a later save goes through the save dialog and cannot
    // silently overwrite the file that was open before.
    m_documentName = QString::fromLatin1(kDefaultDocument);
    Changed();
    return true;
}

void ControllerPresenter::TakeKeypadImage(const std::vector<std::uint8_t>& bytes) {
    // A refused image ends here, so the document's name and modified flag stay as they were.
    if (m_packet->put_SerialPacket(com::Variant::FromBytes(bytes)) != S_OK) {
        m_trace.Warning("the keypad's image was refused");
        return;
    }
    m_modified = true;
    m_documentName = QString::fromLatin1(kDefaultDocument);
    Changed();
    PostRefresh();
}

void ControllerPresenter::SetConnected(bool connected) {
    m_connected = connected;
    Changed();
}

void ControllerPresenter::SetInSync(bool inSync) {
    m_inSync = inSync;
    Changed();
}

QString ControllerPresenter::Caption() const {
    // The folder is dropped: "C:/pads/hall.qcf" gives "Pannora - hall.qcf".
    return QStringLiteral("Pannora - ") + QFileInfo(m_documentName).fileName();
}

// `key` must be a valid index into kKeys, as it is not range-checked. In view 0 the table is not
// read and no shape is visible.
bool ControllerPresenter::ShapeVisible(int key) const {
    return (m_view == 1 || m_view == 2) && kKeys[static_cast<std::size_t>(key)].view == m_view;
}

bool ControllerPresenter::ShapeSelected(int key) const {
    // View 0 also picks the user key's tag here, but ShapeVisible is false there, so nothing is
    // reported as selected.
    const std::int32_t remembered = m_view == 1 ? m_roomAudioKeyTag : m_userKeyTag;
    return ShapeVisible(key) && KeyOfTag(remembered) == key;
}

std::vector<ControllerPresenter::KeyListEntry> ControllerPresenter::KeyList() const {
    std::vector<KeyListEntry> entries;
    if (m_view == 1) {
        // The room-audio list follows its own order table, while the user keys below appear in the
        // order of kKeys. The tag identifies the key, so list positions need not match key
        // indices.
        for (int key : kRoomAudioListOrder) {
            entries.push_back({QString::fromLatin1(kKeys[static_cast<std::size_t>(key)].listText),
                               MakeKeyTag(1, key)});
        }
    } else if (m_view == 2) {
        for (const KeyInfo& info : kKeys) {
            if (info.view == 2) {
                entries.push_back({QString::fromLatin1(info.listText), MakeKeyTag(2, info.index)});
            }
        }
    }
    return entries;
}

std::int32_t ControllerPresenter::SelectedListTag() const {
    return m_view == 1 ? m_roomAudioKeyTag : m_view == 2 ? m_userKeyTag : -1;
}

void ControllerPresenter::Changed() {
    if (m_onChanged) {
        m_onChanged();
    }
}

}  // namespace keypad
