#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>

#include "console/tools/cantorel_ids.h"
#include "service/idl/dictionary_interfaces.h"
#include "service/idl/site_values_interfaces.h"

namespace tools {

// The two pages the units serve and the controls configured on them: under which keys each
// control keeps its four commands (K, K+"U", K+"A", K+"I") and its name, how its values are laid
// out (storage kind) and which command sets its editors offer (control kind).
enum StorageKind : int {
    kStorageNone = 0,
    kStorageLine = 3,
    kStorageMute = 4,
    kStorageButton = 5,
    kStorageFaderGain = 6,
    kStorageMeter = 7,
};

enum ControlKind : int {
    kKindLine = 1,
    kKindFaderMute = 2,
    kKindVolume = 3,
    kKindUserButton = 4,
    kKindFaderGain = 5,
    kKindMeter = 6,
    kKindDialerMute = 7,
    kKindDialerUserKey = 8,
    kKindNone = 255,
};

struct WebControl {
    const char* commandKey;
    const char* nameKey;
    int storageKind;
    int controlKind;
};

inline constexpr const char* kDialerPage = "Dialer.htm";
inline constexpr const char* kFaderPage = "Fader.htm";
// The dialer's volume and mute have no name; the console always empties this key.
inline constexpr const char* kNoNameKey = "NONE";

// Line 1, line 2, user key, volume down, volume up, mute.
std::span<const WebControl> DialerControls();
// Gain, mute and meter of fader groups 1 to 8 (index 3 (n - 1) + item), then user buttons 1 to 4.
std::span<const WebControl> FaderControls();

// The fixed command ids of the web pages.
enum WebCommand : int {
    kCmdGain = 18,
    kCmdLevelReport = 30,
    kCmdMacro = 31,
    kCmdMute = 41,
    kCmdPreset = 46,
    kCmdString = 53,
    kCmdRamp = 95,
    kCmdSpeedDial = 110,
    kCmdTe = 113,
};

// The id of one of the nine names above; 0 for any other text.
int CommandIdFromName(const QString& name);
// eUnitType to the unit character written ("." for any other type) and to the device type the
// service's dictionary takes (254 for any other).
QString UnitCharFromType(int unitType);
int DeviceTypeFromUnitType(int unitType);
// A stored address's first character to eUnitType; '1' and any unknown character give 3 (Jyr).
int UnitTypeFromChar(QChar c);
// A unit-type field of the command editor to eUnitType ("G"/"g" 8, "D"/"d" 7, "A"/"a" 6, "3" 5,
// "2" 4, anything else 3).
int UnitTypeFromText(const QString& text);
// A group letter (upper case) to its eGroup code; 0 for any other text.
int GroupFromLetter(const QString& letter);

// The items of a stored value: separated by "," (and, outside quotes, by spaces); a quoted item
// runs to its closing quote, a doubled quote inside it standing for one.
QStringList SplitItems(const QString& text);
// Quotes one item, doubling a quote inside it.
QString QuoteItem(const QString& item);

// One command of the selected control: 0 press, 1 release, 2 active, 3 inactive state.
struct TTagValue {
    int Kind = 0;
    int UnitType = 5;
    QString DeviceID = QStringLiteral("0");
    int CommandID = 0;
    int Group = 0;
    int Channel = 0;
    QString Value1;
    QString Value2;
};

// What an editor shows, as ReadEditor takes it.
struct EditorFields {
    int unitType = 5;
    QString deviceId;
    QString command;
    QString group;
    QString channel;
    QString arg0;
    QString arg1;
};

inline constexpr int kSlotCount = 4;

// The command model of the web builder: its four slots, the stored value format and the page
// writes, over the service's command dictionary (one per form). No widgets; GUI thread. Service
// calls that fail throw shell::ServiceError from the page writes only; failed lookups read as
// "not found".
class WebPageModel {
  public:
    explicit WebPageModel(IQVXDictionary& dictionary) : m_dictionary(dictionary) {}

    const TTagValue& Slot(int slot) const { return m_slots.at(static_cast<std::size_t>(slot)); }

    TTagValue& Slot(int slot) { return m_slots.at(static_cast<std::size_t>(slot)); }

    // Parses a stored value into `slot`: the editor line it gives, or none when the value is
    // malformed (the slot is then reset but its editor is left as it is).
    std::optional<QString> ParseStoredCommand(int slot, const QString& text, int storageKind);
    // The editor line of a slot: "#" unit character, device id, command, channel, group, values.
    QString SlotToCommandLine(int slot);
    // Fills a slot from what its editor shows.
    void ReadEditor(int slot, const EditorFields& editor, int storageKind);
    // The stored value of a slot for a control of `controlKind`; empty for a command without a
    // layout or no command.
    QString BuildStoredCommand(int slot, int controlKind);
    // The four values of the selected control, by the press slot's kind.
    std::array<QString, kSlotCount> ControlValues(int controlKind);

    // The text last parsed into slot 0.
    const QString& CurrentText() const { return m_currentText; }

    void SetCurrentText(const QString& text) { m_currentText = text; }

    // Writes a control's four values and its name (an empty text clears its key) and commits
    // the page. Throws shell::ServiceError.
    static void WriteControl(IQVXPageModifier& page,
                             IQVXWebDesigner& designer,
                             const QString& commandKey,
                             const QString& nameKey,
                             const std::array<QString, kSlotCount>& values,
                             const QString& name);
    // The value under `key`; empty when the page does not hold it.
    static QString KeyValue(IQVXPageModifier& page, const QString& key);
    // Writes or clears one key. Throws shell::ServiceError.
    static void PutKey(IQVXPageModifier& page, const QString& key, const QString& value);

    // The four keys of a control.
    static std::array<QString, kSlotCount> CommandKeys(const QString& commandKey);

  private:
    void SetType(int unitType);
    com::ComPtr<IQVXCmdDesc> CommandByID(int id);
    com::ComPtr<IQVXCmdDesc> CommandByName(const QString& name);
    QString CommandName(int id);
    QString GroupToString(int group);
    QString ChannelToString(int group, int channel);
    int StringToGroup(const QString& text);
    int StringToChannel(int group, const QString& text);
    QString Address(const TTagValue& slot) const;

    IQVXDictionary& m_dictionary;
    std::array<TTagValue, kSlotCount> m_slots{};
    QString m_currentText;
};

}  // namespace tools
