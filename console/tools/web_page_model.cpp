/*
 * Converts the commands of web page controls between three forms: the quoted, comma-separated
 * value kept under a page key, a four-slot model, and the line a command editor shows.
 * ParseStoredCommand fills a slot from a stored value and returns its editor line; ReadEditor
 * fills a slot from an editor, after which ControlValues builds the stored values that
 * WriteControl puts on the page and commits. All slots share one dictionary that works on one unit
 * type at a time, so SetType has to run before names, groups or channels are looked up for a slot.
 */
#include "console/tools/web_page_model.h"

#include "console/shell/service_error.h"

namespace tools {

namespace {

// Row order is the control index, so rows cannot be moved without changing which control a button
// selects.
constexpr WebControl kDialer[] = {
    {"T1", "LN1", kStorageLine, kKindLine},
    {"T2", "LN2", kStorageLine, kKindLine},
    {"P1", "LP1", kStorageButton, kKindDialerUserKey},
    {"VD1", kNoNameKey, kStorageButton, kKindVolume},
    {"VU1", kNoNameKey, kStorageButton, kKindVolume},
    {"M1", kNoNameKey, kStorageButton, kKindDialerMute},
};

// Group 3's mute is index 3 * (3 - 1) + 1 = 7, the row F3M. The gain, mute and meter of one group
// share a name key, so naming one of them names all three.
constexpr WebControl kFader[] = {
    {"F1G", "FL1", kStorageFaderGain, kKindFaderGain},
    {"F1M", "FL1", kStorageMute, kKindFaderMute},
    {"F1T", "FL1", kStorageMeter, kKindMeter},
    {"F2G", "FL2", kStorageFaderGain, kKindFaderGain},
    {"F2M", "FL2", kStorageMute, kKindFaderMute},
    {"F2T", "FL2", kStorageMeter, kKindMeter},
    {"F3G", "FL3", kStorageFaderGain, kKindFaderGain},
    {"F3M", "FL3", kStorageMute, kKindFaderMute},
    {"F3T", "FL3", kStorageMeter, kKindMeter},
    {"F4G", "FL4", kStorageFaderGain, kKindFaderGain},
    {"F4M", "FL4", kStorageMute, kKindFaderMute},
    {"F4T", "FL4", kStorageMeter, kKindMeter},
    {"F5G", "FL5", kStorageFaderGain, kKindFaderGain},
    {"F5M", "FL5", kStorageMute, kKindFaderMute},
    {"F5T", "FL5", kStorageMeter, kKindMeter},
    {"F6G", "FL6", kStorageFaderGain, kKindFaderGain},
    {"F6M", "FL6", kStorageMute, kKindFaderMute},
    {"F6T", "FL6", kStorageMeter, kKindMeter},
    {"F7G", "FL7", kStorageFaderGain, kKindFaderGain},
    {"F7M", "FL7", kStorageMute, kKindFaderMute},
    {"F7T", "FL7", kStorageMeter, kKindMeter},
    {"F8G", "FL8", kStorageFaderGain, kKindFaderGain},
    {"F8M", "FL8", kStorageMute, kKindFaderMute},
    {"F8T", "FL8", kStorageMeter, kKindMeter},
    {"U1", "UL1", kStorageButton, kKindUserButton},
    {"U2", "UL2", kStorageButton, kKindUserButton},
    {"U3", "UL3", kStorageButton, kKindUserButton},
    {"U4", "UL4", kStorageButton, kKindUserButton},
};

struct NamedCommand {
    const char* name;
    int id;
};

// Read in both directions, id to name and name to id, when the dictionary has no answer. The names
// are matched with upper and lower case distinct.
constexpr NamedCommand kCommands[] = {
    {"GAIN", kCmdGain},
    {"LVLREPORT", kCmdLevelReport},
    {"MACRO", kCmdMacro},
    {"MUTE", kCmdMute},
    {"PRESET", kCmdPreset},
    {"STRING", kCmdString},
    {"RAMP", kCmdRamp},
    {"SPEEDDIAL", kCmdSpeedDial},
    {"TE", kCmdTe},
};

// The name of one of the nine fixed ids; empty for any other id.
QString FixedCommandName(int id) {
    for (const NamedCommand& command : kCommands) {
        if (command.id == id) {
            return QString::fromLatin1(command.name);
        }
    }
    return {};
}

// The character goes into stored addresses and editor lines, the number to the dictionary. They
// are the same value in two notations, the letters going on from 9: 'A' is 10, 'D' 13, 'G' 16.
struct UnitCodes {
    char unitChar;
    int deviceType;
};

// By eUnitType 0 (Qar) to 8 (Kasdre).
constexpr UnitCodes kUnitCodes[] = {
    {'5', 5},
    {'6', 6},
    {'7', 7},
    {'1', 1},
    {'2', 2},
    {'3', 3},
    {'A', 10},
    {'D', 13},
    {'G', 16},
};

// Also used for the group letters, where unitType holds a group code instead of a unit type.
struct CharToType {
    char c;
    int unitType;
};

// '1' has no row because the fallback of UnitTypeFromChar already gives its type, 3.
constexpr CharToType kUnitChars[] = {
    {'5', 0},
    {'6', 1},
    {'7', 2},
    {'2', 4},
    {'3', 5},
    {'A', 6},
    {'D', 7},
    {'G', 8},
};

constexpr CharToType kUnitTexts[] = {
    {'G', 8},
    {'g', 8},
    {'D', 7},
    {'d', 7},
    {'A', 6},
    {'a', 6},
    {'3', 5},
    {'2', 4},
};

constexpr CharToType kGroupLetters[] = {
    {'A', 8},  {'B', 19}, {'C', 14}, {'D', 18}, {'E', 6},  {'F', 12}, {'G', 4},
    {'I', 1},  {'L', 7},  {'M', 3},  {'N', 15}, {'O', 2},  {'P', 5},  {'R', 17},
    {'S', 13}, {'T', 16}, {'U', 9},  {'V', 20}, {'X', 11}, {'Y', 10},
};

// An unused slot starts with this type and device "0". Type 5 is written as '3', so its editor
// line begins "#30".
constexpr int kDefaultUnitType = 5;
constexpr int kJyr = 3;
// The same code as letter R in kGroupLetters. Line keys store no group, so the parser fills in
// this one.
constexpr int kTelcoReceiveGroup = 17;

// The whole text has to be a number: "95" gives 95, while "9x" and an empty text give 0, which
// callers take as no command id.
int ToNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// An empty item is still written, as two quotes, so later items keep their position. The parser
// finds fields by index: 0 address, 1 command code, 2 group, 3 channel, 4 value count, 5 values.
QString Joined(std::initializer_list<QString> items) {
    QStringList quoted;
    for (const QString& item : items) {
        quoted << QuoteItem(item);
    }
    return quoted.join(u',');
}

// Covers tabs, line ends and other control characters as well as the space.
bool IsSeparator(QChar c) {
    return c <= u' ';
}

}  // namespace

std::span<const WebControl> DialerControls() {
    return kDialer;
}

std::span<const WebControl> FaderControls() {
    return kFader;
}

int CommandIdFromName(const QString& name) {
    for (const NamedCommand& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            return command.id;
        }
    }
    return 0;
}

QString UnitCharFromType(int unitType) {
    // The type is used as an index into kUnitCodes, so it is checked at both ends first.
    if (unitType < 0 || unitType >= static_cast<int>(std::size(kUnitCodes))) {
        return QStringLiteral(".");
    }
    return QString(QLatin1Char(kUnitCodes[unitType].unitChar));
}

int DeviceTypeFromUnitType(int unitType) {
    if (unitType < 0 || unitType >= static_cast<int>(std::size(kUnitCodes))) {
        return 254;
    }
    return kUnitCodes[unitType].deviceType;
}

int UnitTypeFromChar(QChar c) {
    for (const CharToType& entry : kUnitChars) {
        if (c == QLatin1Char(entry.c)) {
            return entry.unitType;
        }
    }
    return kJyr;
}

int UnitTypeFromText(const QString& text) {
    for (const CharToType& entry : kUnitTexts) {
        // Compares the whole text, not its first character, so "G1" matches no row and gives 3.
        if (text == QString(QLatin1Char(entry.c))) {
            return entry.unitType;
        }
    }
    return kJyr;
}

int GroupFromLetter(const QString& letter) {
    for (const CharToType& entry : kGroupLetters) {
        if (letter == QString(QLatin1Char(entry.c))) {
            return entry.unitType;
        }
    }
    return 0;
}

// Scans once from left to right. Each pass of the outer loop takes at least one character, either
// from the item or the comma after it, so it ends on any input. Commas with nothing between them
// give an empty item: "a,,b" becomes a, empty, b. Blanks alone also separate, so "a b" gives two
// items.
QStringList SplitItems(const QString& text) {
    QStringList items;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    const auto skipBlanks = [&] {
        while (pos < size && IsSeparator(text[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    while (pos < size) {
        QString item;
        if (text[pos] == u'\'') {
            ++pos;
            while (pos < size) {
                if (text[pos] == u'\'') {
                    // Two quotes in a row stand for one quote in the text and must be tested
                    // before the closing quote, or 'O''Hare' would end after the O. A missing
                    // closing quote lets the item run to the end of the text.
                    if (pos + 1 < size && text[pos + 1] == u'\'') {
                        item += u'\'';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text[pos++];
            }
        } else {
            while (pos < size && text[pos] != u',' && !IsSeparator(text[pos])) {
                item += text[pos++];
            }
        }
        items << item;
        skipBlanks();
        if (pos < size && text[pos] == u',') {
            ++pos;
            // The loop stops at the end of the text, so the empty item after a final comma has to
            // be added here: "a," gives a and an empty item.
            if (pos == size) {
                items << QString();
            }
            skipBlanks();
        }
    }
    return items;
}

// O'Hare becomes 'O''Hare', which SplitItems turns back into O'Hare.
QString QuoteItem(const QString& item) {
    QString doubled = item;
    doubled.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// Changes the one dictionary that all four slots use. The type stays set until the next call, so a
// method working on a slot calls this again instead of relying on the previous one.
void WebPageModel::SetType(int unitType) {
    m_dictionary.put_TypeID(static_cast<short>(DeviceTypeFromUnitType(unitType)));
}

com::ComPtr<IQVXCmdDesc> WebPageModel::CommandByID(int id) {
    com::ComPtr<IQVXCmdDesc> desc;
    // Ids outside the positive short range are refused before the cast, which would otherwise wrap
    // them onto another command: 65554 would become 18, the id of GAIN.
    if (id <= 0 || id > 0x7FFF ||
        FAILED(
            m_dictionary.get_CommandByID(static_cast<short>(id), desc.ReleaseAndGetAddressOf()))) {
        return {};
    }
    return desc;
}

com::ComPtr<IQVXCmdDesc> WebPageModel::CommandByName(const QString& name) {
    com::ComPtr<IQVXCmdDesc> desc;
    if (FAILED(
            m_dictionary.get_CommandByName(name.toStdU16String(), desc.ReleaseAndGetAddressOf()))) {
        return {};
    }
    return desc;
}

QString WebPageModel::CommandName(int id) {
    const com::ComPtr<IQVXCmdDesc> desc = CommandByID(id);
    BSTR name;
    if (!desc || FAILED(desc->get_CommandName(&name))) {
        // The nine fixed ids keep their meaning on units whose dictionary lacks them (a line
        // key's TE on a unit without a telephone interface still reads back as TE).
        return FixedCommandName(id);
    }
    return QString::fromStdU16String(name);
}

QString WebPageModel::GroupToString(int group) {
    BSTR text;
    if (FAILED(m_dictionary.get_GroupToString(static_cast<short>(group), &text))) {
        return {};
    }
    return QString::fromStdU16String(text);
}

QString WebPageModel::ChannelToString(int group, int channel) {
    BSTR text;
    if (FAILED(m_dictionary.get_ChannelToString(
            static_cast<short>(group), static_cast<short>(channel), &text))) {
        return {};
    }
    return QString::fromStdU16String(text);
}

// A failed lookup gives 0, which SlotToCommandLine reads as no group and so leaves out both
// channel and group.
int WebPageModel::StringToGroup(const QString& text) {
    short group = 0;
    if (FAILED(m_dictionary.get_StringToGroup(text.toStdU16String(), &group))) {
        return 0;
    }
    return group;
}

int WebPageModel::StringToChannel(int group, const QString& text) {
    short channel = 0;
    if (FAILED(m_dictionary.get_StringToChannel(
            static_cast<short>(group), text.toStdU16String(), &channel))) {
        return 0;
    }
    return channel;
}

std::optional<QString> WebPageModel::ParseStoredCommand(int slot,
                                                        const QString& text,
                                                        int storageKind) {
    TTagValue& tag = Slot(slot);
    // Kept before any check, so CurrentText returns the stored text even when it turns out to be
    // malformed.
    if (slot == 0) {
        m_currentText = text;
    }
    // The slot is given defaults first because several paths below return early or fill just some
    // fields. With these defaults the editor line is "#30 <NONE>".
    tag.Kind = storageKind;
    tag.UnitType = kDefaultUnitType;
    tag.DeviceID = QStringLiteral("0");
    tag.CommandID = 0;
    tag.Group = 0;
    tag.Channel = 0;
    QString name = QStringLiteral("<NONE>");
    int id = 0;
    if (text.isEmpty()) {
        return SlotToCommandLine(slot);
    }
    const QStringList items = SplitItems(text);
    // Reached for a text of nothing but blanks, which counts as no command, not as malformed.
    if (items.isEmpty()) {
        return SlotToCommandLine(slot);
    }
    // An address is one unit character and one device character: "31" is unit type 5, device "1".
    // Any other length makes the value malformed.
    if (items[0].size() != 2) {
        return std::nullopt;
    }
    tag.UnitType = UnitTypeFromChar(items[0][0]);
    tag.DeviceID = items[0].mid(1, 1);
    // Must come before the switch, whose command and channel lookups depend on the unit's type.
    SetType(tag.UnitType);
    // Reads items 2 and 3 without a check of its own, so each case that calls it first makes sure
    // there are at least four items. The group is set first because the channel text is looked up
    // within it.
    const auto groupAndChannel = [&] {
        tag.Group = GroupFromLetter(items[2]);
        tag.Channel = StringToChannel(tag.Group, items[3]);
    };
    switch (storageKind) {
        // A line key stores just its address, so group, channel and command are fixed here. The id
        // stays 0 and is found from the name TE after the switch.
        case kStorageLine:
            tag.Group = kTelcoReceiveGroup;
            tag.Channel = 1;
            name = QStringLiteral("TE");
            break;
        case kStorageMute:
        case kStorageButton: {
            if (items.size() < 4) {
                return std::nullopt;
            }
            const QString& code = items[1];
            // Letters stand for the two commonest codes, M for 41 and G for 18; other commands are
            // stored by number, such as "31" for MACRO.
            if (code == QLatin1String("M")) {
                id = kCmdMute;
            } else if (code == QLatin1String("G") || code == QLatin1String("%s")) {
                id = kCmdGain;
            } else {
                id = ToNumber(code);
            }
            if (id <= 0) {
                break;
            }
            com::ComPtr<IQVXCmdDesc> desc = CommandByID(id);
            if (desc) {
                name = CommandName(id);
            } else {
                // When the dictionary lacks the stored id, the descriptor of GAIN decides how
                // group and channel are read. The slot still keeps the stored id.
                name = QStringLiteral("GAIN");
                desc = CommandByName(name);
            }
            if (!desc) {
                break;
            }
            // Preset to false because the results of the two calls are not checked; a call that
            // fails without writing then counts as a no.
            VARIANT_BOOL constGroup = VARIANT_FALSE;
            VARIANT_BOOL hasGroup = VARIANT_FALSE;
            desc->get_ConstGroup(&constGroup);
            desc->get_HasChannelGroupValue(&hasGroup);
            // A command with a constant group takes it from the dictionary and ignores item 2.
            // BuildStoredCommand leaves that item empty for PRESET and SPEEDDIAL.
            if (constGroup != VARIANT_FALSE) {
                short group = 0;
                desc->get_GroupValue(&group);
                tag.Group = group;
                tag.Channel = StringToChannel(tag.Group, items[3]);
            } else if (hasGroup != VARIANT_FALSE) {
                groupAndChannel();
            } else {
                tag.Channel = 0;
            }
            break;
        }
        case kStorageFaderGain: {
            if (items.size() < 4) {
                return std::nullopt;
            }
            groupAndChannel();
            // Both "R" and the number 95 mean a ramp here. "R" leaves the id at 0, to be found
            // from the name RAMP after the switch.
            if (items[1] == QLatin1String("R")) {
                name = QStringLiteral("RAMP");
            } else if (items[1] == QLatin1String("G")) {
                name = QStringLiteral("GAIN");
            }
            id = ToNumber(items[1]);
            // A code that is neither R nor a number counts as GAIN.
            if (id <= 0 && name != QLatin1String("RAMP")) {
                name = QStringLiteral("GAIN");
            }
            if (id > 0) {
                const QString known = CommandName(id);
                if (!known.isEmpty()) {
                    name = known;
                }
            }
            break;
        }
        case kStorageMeter:
            if (items.size() < 4) {
                return std::nullopt;
            }
            // Item 1 is not looked at: a meter has one command, whatever code is stored.
            groupAndChannel();
            name = QStringLiteral("LVLREPORT");
            break;
        default:
            break;
    }
    // Item 4 says how many values item 5 holds. With "1" the whole item is the value, spaces
    // included, as a macro name may need; with "2" it is split at the space, so "5 10" gives
    // Value1 "5" and Value2 "10". Any other count leaves both empty.
    const QString count = items.size() >= 5 ? items[4] : QString();
    tag.Value1.clear();
    tag.Value2.clear();
    if (items.size() >= 6 && count == QLatin1String("1")) {
        tag.Value1 = items[5];
    } else if (items.size() >= 6 && count == QLatin1String("2")) {
        const QStringList parts = items[5].split(u' ');
        if (parts.size() >= 2) {
            tag.Value1 = parts[0];
        }
        if (parts.size() == 2) {
            tag.Value2 = parts[1];
        }
    }
    // Cases that set a name but no id are resolved here, by the dictionary if it knows the name,
    // else by the fixed table, where "<NONE>" gives 0.
    if (!name.isEmpty() && id == 0) {
        if (const com::ComPtr<IQVXCmdDesc> desc = CommandByName(name)) {
            short known = 0;
            desc->get_CommandID(&known);
            id = known;
        } else {
            id = CommandIdFromName(name);
        }
    }
    tag.CommandID = id;
    return SlotToCommandLine(slot);
}

// With type 5, device "1", GAIN, channel text "2", group text "A" and values "5" and "10", the
// line is "#31 GAIN 2 A 5 10". The channel comes before the group, the reverse of the stored
// order. Both value separators are written even when the values are empty.
QString WebPageModel::SlotToCommandLine(int slot) {
    const TTagValue& tag = Slot(slot);
    QString line = u'#' + UnitCharFromType(tag.UnitType) + tag.DeviceID;
    const QString none = QStringLiteral(" <NONE>");
    if (tag.CommandID <= 0) {
        return line + none;
    }
    SetType(tag.UnitType);
    const QString name = CommandName(tag.CommandID);
    if (name.isEmpty()) {
        return line + none;
    }
    line += u' ' + name;
    if (tag.Group != 0) {
        line += u' ' + ChannelToString(tag.Group, tag.Channel);
        // These two commands show their channel but not their group.
        if (name != QLatin1String("SPEEDDIAL") && name != QLatin1String("PRESET")) {
            line += u' ' + GroupToString(tag.Group);
        }
    }
    return line + u' ' + tag.Value1 + u' ' + tag.Value2;
}

void WebPageModel::ReadEditor(int slot, const EditorFields& editor, int storageKind) {
    TTagValue& tag = Slot(slot);
    if (editor.command == QLatin1String("<NONE>")) {
        // Kind 0 marks the slot as unused: ControlValues then leaves its value empty, and writing
        // an empty value clears the key.
        tag.Kind = 0;
        tag.DeviceID = QStringLiteral("0");
        tag.CommandID = 0;
        tag.Channel = 0;
        tag.Value1.clear();
        tag.Value2.clear();
        return;
    }
    tag.Kind = storageKind;
    tag.UnitType = editor.unitType;
    // The lookups of command, group and channel below need the type the editor shows, not the one
    // the slot had before.
    SetType(tag.UnitType);
    tag.DeviceID = editor.deviceId;
    if (editor.command.isEmpty()) {
        tag.Kind = 0;
    } else if (editor.command == QLatin1String("TE")) {
        // A line key is stored as its address alone, so TE needs no id; ControlValues goes by the
        // slot's kind.
        tag.CommandID = 0;
    } else if (const com::ComPtr<IQVXCmdDesc> desc = CommandByName(editor.command)) {
        short id = 0;
        desc->get_CommandID(&id);
        tag.CommandID = id;
    }
    tag.Group = StringToGroup(editor.group);
    // Uses the group just found, so the two lookups cannot change places.
    tag.Channel = StringToChannel(tag.Group, editor.channel);
    tag.Value1 = editor.arg0;
    tag.Value2 = editor.arg1;
    // A ramp whose first value is 0 gets 0 as its second value too, whatever the editor shows
    // there.
    if (tag.CommandID == kCmdRamp && tag.Value1 == QLatin1String("0")) {
        tag.Value2 = QStringLiteral("0");
    }
}

QString WebPageModel::Address(const TTagValue& slot) const {
    return UnitCharFromType(slot.UnitType) + slot.DeviceID;
}

// For address "31", group text "A" and channel text "2", a mute with Value1 "1" gives
// '31','M','A','2','1','1'. The item positions and the value count must match what
// ParseStoredCommand reads.
QString WebPageModel::BuildStoredCommand(int slot, int controlKind) {
    const TTagValue& tag = Slot(slot);
    SetType(tag.UnitType);
    const QString a = Address(tag);
    const QString grp = GroupToString(tag.Group);
    const QString ch = ChannelToString(tag.Group, tag.Channel);
    const QString one = QStringLiteral("1");
    const QString two = QStringLiteral("2");
    const QString both = tag.Value1 + u' ' + tag.Value2;
    switch (tag.CommandID) {
        case kCmdGain:
            // For these two control kinds the gain is stored without count and values, four items
            // in all; other kinds get the count 2 and both values.
            if (controlKind == kKindUserButton || controlKind == kKindFaderGain) {
                return Joined({a, QStringLiteral("G"), grp, ch});
            }
            return Joined({a, QStringLiteral("G"), grp, ch, two, both});
        case kCmdMute:
            return Joined({a, QStringLiteral("M"), grp, ch, one, tag.Value1});
        case kCmdMacro:
        case kCmdString:
            // Group and channel are written as empty items so that the count and the value stay at
            // positions 4 and 5.
            return Joined({a, QString::number(tag.CommandID), {}, {}, one, tag.Value1});
        case kCmdPreset:
        case kCmdSpeedDial:
            return Joined({a, QString::number(tag.CommandID), {}, ch, one, tag.Value1});
        case kCmdRamp:
            // Written as a number, which the parser accepts for button and fader gain storage
            // alike; the letter R is understood for fader gain alone.
            return Joined({a, QStringLiteral("95"), grp, ch, two, both});
        // An empty result makes PutKey clear the key. Commands without a layout, TE and LVLREPORT
        // among them, end here, as does id 0.
        default:
            return {};
    }
}

std::array<QString, kSlotCount> WebPageModel::ControlValues(int controlKind) {
    std::array<QString, kSlotCount> values;
    const TTagValue& press = Slot(0);
    // The press slot decides for the whole control: if its kind is 0, all four values stay empty,
    // even when other slots hold a command. Line and meter controls fill just the first value, so
    // writing them clears the other three keys.
    switch (press.Kind) {
        case kStorageLine:
            values[0] = QuoteItem(Address(press));
            break;
        case kStorageMute:
        case kStorageButton:
        case kStorageFaderGain:
            for (int slot = 0; slot < kSlotCount; ++slot) {
                if (Slot(slot).Kind != 0) {
                    values[static_cast<std::size_t>(slot)] = BuildStoredCommand(slot, controlKind);
                }
            }
            break;
        case kStorageMeter:
            // The meter value is built here and not by BuildStoredCommand, so the dictionary has
            // to be set to the unit's type before the group and channel texts are asked for.
            SetType(press.UnitType);
            values[0] = Joined({Address(press),
                                QStringLiteral("T"),
                                GroupToString(press.Group),
                                ChannelToString(press.Group, press.Channel)});
            break;
        default:
            break;
    }
    return values;
}

// The order follows the slots, press, release, active, inactive: F3M gives F3M, F3MU, F3MA and
// F3MI. WriteControl pairs keys and values by this index.
std::array<QString, kSlotCount> WebPageModel::CommandKeys(const QString& commandKey) {
    return {commandKey,
            commandKey + QStringLiteral("U"),
            commandKey + QStringLiteral("A"),
            commandKey + QStringLiteral("I")};
}

QString WebPageModel::KeyValue(IQVXPageModifier& page, const QString& key) {
    BSTR value;
    if (FAILED(page.get_KeyValue(key.toStdU16String(), &value))) {
        return {};
    }
    return QString::fromStdU16String(value);
}

// An empty value removes the key instead of storing an empty text, so an unused command leaves
// nothing behind on the page.
void WebPageModel::PutKey(IQVXPageModifier& page, const QString& key, const QString& value) {
    if (value.isEmpty()) {
        shell::Check(page.ClearValue(key.toStdU16String()));
    } else {
        shell::Check(page.put_KeyValue(key.toStdU16String(), value.toStdU16String()));
    }
}

void WebPageModel::WriteControl(IQVXPageModifier& page,
                                IQVXWebDesigner& designer,
                                const QString& commandKey,
                                const QString& nameKey,
                                const std::array<QString, kSlotCount>& values,
                                const QString& name) {
    // All five keys are set before the single commit. If one of them throws, the commit is
    // skipped, but the keys already set stay changed in the page modifier.
    const std::array<QString, kSlotCount> keys = CommandKeys(commandKey);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        PutKey(page, keys[i], values[i]);
    }
    PutKey(page, nameKey, name);
    shell::Check(designer.CommitPageModifier(&page));
}

}  // namespace tools
