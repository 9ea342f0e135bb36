#include <algorithm>
#include <vector>

#include "dictionary/cmd_editor.h"
#include "dictionary/command_line.h"
#include "dictionary/dictionary_calls.h"
#include "dictionary/range_list.h"
#include "dictionary/special_lists.h"
#include "dictionary/unit_types.h"

// The editor's fields as one command line and back: "#", unit character, device id, then the
// command, the channel when it takes one, the group when it is not fixed, and the value items
// that have a list.
namespace dict {
namespace {

using D = ICmdDictionary;

constexpr std::u16string_view kNoCommand = u"<NONE>";

// Word positions that serve one command shape each: the reference group of a reference select
// (3), the signal type of a signal generator and the group value of an expansion reference (4),
// the filter type of a filter and the destination group of a matrix line (5).
constexpr std::size_t kRefSelGroupWord = 3;
constexpr std::size_t kSignalTypeWord = 4;
constexpr std::size_t kERefGroupWord = 4;
constexpr std::size_t kFilterTypeOrDestGroupWord = 5;

}  // namespace

HRESULT CCmdEditor::get_CmdString(BSTR* line) {
    if (!line) {
        return E_POINTER;
    }
    line->clear();
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return S_OK;
    }
    D& d = *dictionary;
    BSTR text = u"#";
    text += UnitTypeToChar(m_unitType);
    text += m_deviceId + u" " + m_command;
    if (AskFlag(d, &D::HasChannel, m_command)) {
        text += u" " + m_channel;
    }
    if (!AskFlag(d, &D::HasConstGroup, m_command)) {
        text += u" " + m_group;
    }
    const std::size_t count = ValueItemCount(d, m_group, m_channel);
    for (std::size_t item = 0; item < count; ++item) {
        if (Ask(d, &D::ValuesCount, m_command, static_cast<LONG>(item)) != 0) {
            text += u" " + m_values[item];
        }
    }
    *line = std::move(text);
    return S_OK;
}

HRESULT CCmdEditor::put_CmdString(const BSTR& line) {
    if (!ParseCommand(line)) {
        ParseCommand(kNoCommand);
    }
    return S_OK;
}

bool CCmdEditor::ParseCommand(std::u16string_view line) {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return false;
    }
    D& d = *dictionary;
    const auto split = SplitCommandLine(line);
    if (!split) {
        return false;
    }
    const std::vector<std::u16string_view>& words = *split;
    if (words.size() < 2) {
        SetCommand(BSTR(kNoCommand));
        return true;
    }
    const auto word = [&words](std::size_t at) { return BSTR(words[at]); };
    const auto has = [&words](std::size_t at) { return at < words.size(); };

    // "#", the unit character, the device id; a character that names no unit type would address
    // another model.
    const std::u16string_view address = words[0];
    const LONG unitType = address.size() >= 2 ? UnitTypeFromChar(address[1]) : -1;
    if (unitType < 0) {
        return false;
    }
    SetUnitType(unitType);
    SetDeviceId(BSTR(address.substr(std::min<std::size_t>(2, address.size()))));

    const BSTR command = word(1);
    if (Ask(d, &D::DictionaryCmdIndex, command) < 0) {
        return false;
    }
    std::size_t next = 2;
    BSTR channel;
    BSTR group;
    Values values;
    std::size_t count = 0;
    if (AskFlag(d, &D::HasChannel, command) && has(next)) {
        channel = word(next++);
    }
    SetCommand(command);
    if (has(next)) {
        if (!AskFlag(d, &D::HasConstGroup, m_command)) {
            group = word(next++);
        }
        if (has(kFilterTypeOrDestGroupWord)) {
            ApplyFilterType(EqualNoCase(m_command, u"FILTER")
                                ? LeadingInteger(words[kFilterTypeOrDestGroupWord]).value_or(0)
                                : m_filterType,
                            group);
            if (AskFlag(d, &D::IsMatrixCmd, m_command)) {
                const BSTR destGroup = word(kFilterTypeOrDestGroupWord);
                m_matrixDestGroup = destGroup.empty() ? BSTR(u"A") : destGroup;
                PopulateArg(argArg0);
                SetValue(1, destGroup);
            }
            if (AskFlag(d, &D::IsSigGenCmd, m_command)) {
                ApplySignalType(words[kSignalTypeWord]);
            }
        }
        if (has(next)) {
            const LONG best = BestUnitType();
            count = ValueItemCount(d, group, channel);
            for (std::size_t item = 0; item < count; ++item) {
                const LONG itemNumber = static_cast<LONG>(item);
                special_lists::LoadFilter(d, m_command, group, m_filterType, itemNumber);
                special_lists::LoadMatrix(d, m_command, group, channel, best, m_matrixDestGroup);
                if (item == 0) {
                    // The group value decides the reference channels of item 0, which is set
                    // before it.
                    if (has(kERefGroupWord) && AskFlag(d, &D::IsERefCmd, m_command)) {
                        m_eRefGroup = word(kERefGroupWord);
                        special_lists::LoadERef(d, m_command, m_eRefGroup, best);
                    }
                    special_lists::LoadRefSet(d, m_command, best);
                    // Every gating group has the same maximum-mics values.
                    special_lists::LoadMMax(d, m_command, u"G", best);
                    // The port follows the pin.
                    if (has(next + 1) && AskFlag(d, &D::IsGPIOStatusCmd, m_command)) {
                        m_gpioPort = LeadingInteger(words[next + 1]).value_or(0);
                        special_lists::LoadGpioPins(d, m_command, best, m_gpioPort);
                    }
                }
                if (item == 1 && has(kRefSelGroupWord)) {
                    special_lists::LoadRefSel(d, m_command, word(kRefSelGroupWord), best);
                }
                if (Ask(d, &D::ValuesCount, m_command, itemNumber) != 0 && has(next)) {
                    values[item] = word(next++);
                }
            }
        }
    }
    // Group and channel before the values, so each value is checked against the lists of this
    // line's group and channel rather than lost to those of the editor's previous line.
    if (!group.empty()) {
        SetGroup(group);
    }
    if (!channel.empty()) {
        SetChannel(channel);
    }
    for (std::size_t item = 0; item < count; ++item) {
        SetValue(item, values[item]);
    }
    if (count >= 1 && AskFlag(d, &D::IsMatrixCmd, m_command)) {
        SetValue(count - 1, values[count - 1]);
    }
    return true;
}

}  // namespace dict
