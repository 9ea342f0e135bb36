/*
 * Answers queries about a command and its arguments (type, control, label, values, help text) from
 * a table row that the object looked up earlier. Every object works in two stages: a Load method
 * stores a row pointer, and the getters read through it until the next load. Answer, AnswerList
 * and AnswerText write the result through the caller's pointer and choose the HRESULT, while
 * BlockOf and RowBlock turn an item number into a value block or null. Getters that need a row
 * return E_POINTER while none is held, so a load has to come first.
 */
#include "dictionary/command_objects.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dictionary/range_list.h"
#include "dictionary/variant_list.h"

namespace dict {
namespace {

// Limits the formatted list only. Prefix and suffix come on top, so a text that starts with
// "Reference Groups: " (18 characters) can reach 273.
constexpr std::size_t kShownTextLimit = 255;

// The answer of a member: the value, with S_OK when the object holds a row and E_POINTER (and
// the member's empty value, which the caller passes) when not.
template <typename T>
HRESULT Answer(T* out, bool hasRow, T value, T empty) {
    // Only a null out leaves nothing written; without a row the empty value is stored and the same
    // E_POINTER returned. Both values are evaluated before this function runs, so hasRow does not
    // protect them: callers have to test the row or block again inside the expression they pass.
    if (!out) {
        return E_POINTER;
    }
    *out = hasRow ? std::move(value) : std::move(empty);
    return hasRow ? S_OK : E_POINTER;
}

// The output is emptied before the block is checked, so an item out of range leaves the caller
// with an empty variant and not with old content.
HRESULT AnswerList(VARIANT* out, const ValueArgRecord* block) {
    if (!out) {
        return E_POINTER;
    }
    *out = com::Variant();
    if (!block) {
        return E_POINTER;
    }
    ListToVariantArray(block->Values, *out);
    return S_OK;
}

// Succeeds without asking for a row, because it serves texts kept in the object itself, such as
// the group of the last successful load or the chosen destination group.
HRESULT AnswerText(BSTR* out, std::u16string text) {
    if (!out) {
        return E_POINTER;
    }
    *out = std::move(text);
    return S_OK;
}

const ValueArgRecord* BlockOf(const std::array<ValueArgRecord, kValueArgSlots>* blocks, LONG item) {
    // Negative items are refused while the number is still signed; cast to size_t, -1 would become
    // a huge index. The upper limit is the number of slots and not the row's ArgCount, so an
    // unused slot still yields its block.
    if (!blocks || item < 0 || item >= static_cast<LONG>(kValueArgSlots)) {
        return nullptr;
    }
    return &(*blocks)[static_cast<std::size_t>(item)];
}

// Takes a null row as well, so getters can pass m_row on unchecked after a load that found
// nothing.
const ValueArgRecord* RowBlock(const CmdObjectRecord* row, LONG item) {
    return BlockOf(row ? &row->ValueArgs : nullptr, item);
}

// "prefix" and the block's list for display; empty when the list is.
std::u16string Described(std::u16string_view prefix, const ValueArgRecord* block) {
    if (!block) {
        return {};
    }
    std::u16string shown = FormatRangeList(block->Values);
    // Without this test an empty list would be shown as a bare prefix.
    if (shown.empty()) {
        return {};
    }
    // Cutting before the prefix is joined keeps the prefix whole. The smaller size is taken
    // because resize to a larger one would pad the text with null characters.
    shown.resize(std::min(shown.size(), kShownTextLimit));
    return std::u16string(prefix) + shown;
}

std::u16string Described(std::u16string_view prefix,
                         const ValueArgRecord* block,
                         std::u16string_view suffix) {
    std::u16string text = Described(prefix, block);
    // An empty text means that there was no block or no list, and the suffix must not stand alone
    // then.
    return text.empty() ? text : text + std::u16string(suffix);
}

// The channel range list of a group on a unit type with the wildcard last; none when the text
// names no group.
std::optional<std::u16string> DestinationChannels(std::u16string_view group,
                                                  std::int32_t unitType) {
    const GroupRecord* record = FindGroupByName(group);
    if (!record) {
        return std::nullopt;
    }
    std::u16string list(GroupChannelList(record, unitType));
    // The items are views into list. The append below may move its buffer, so they serve only the
    // test that follows and must not be read later.
    const std::vector<std::u16string_view> items = SplitText(list, u',');
    // The list always ends with "*", once.
    if (items.empty() || items.back() != u"*") {
        // "1,2,3" becomes "1,2,3,*", while "1,2,*" stays as it is.
        list += u",*";
    }
    return list;
}

}  // namespace

void ArgIncrement(const ValueArgRecord& block, com::Variant& increment) {
    // Emptied first, so that the early return, an unparsable member and an unsupported type all
    // leave an empty variant.
    increment = com::Variant();
    const std::vector<std::u16string> members = SplitList(block.Values, 16);
    // A single member has no distance to divide, and zero steps would be a division by zero.
    if (members.size() < 2 || block.Steps == 0) {
        return;
    }
    switch (block.DataType) {
        case cmdArgTypeInt:
        case cmdArgTypeHex: {
            const auto first = TextToInteger(members.front());
            const auto last = TextToInteger(members.back());
            if (first && last) {
                // The difference is taken in 64 bits because a wide range overflows 32: from
                // -2000000000 to 2000000000 it is 4000000000. The result loses its fraction, so 0
                // to 10 in 4 steps gives 2.
                increment = com::Variant(
                    static_cast<std::int32_t>((std::int64_t{*last} - *first) / block.Steps));
            }
            break;
        }
        case cmdArgTypeFloat: {
            const auto first = TextToFloat(members.front());
            const auto last = TextToFloat(members.back());
            if (first && last) {
                // 0.0 to 18.0 in 36 steps gives 0.5.
                increment = com::Variant(static_cast<float>((*last - *first) / block.Steps));
            }
            break;
        }
        default:
            break;
    }
}

// Filter.

const ValueArgRecord* CFilterCmd::Block(LONG item) const {
    // Filter rows have a record type of their own, so RowBlock does not fit. The item is the slot
    // number itself, without the shift that CMatrixCmd applies.
    return BlockOf(m_row ? &m_row->ValueArgs : nullptr, item);
}

HRESULT CFilterCmd::LoadFilterCmd(const BSTR& cmd, const BSTR& grp, LONG filtType) {
    // A failed lookup also drops the row of an earlier load. This is the one Load method here that
    // reports a miss; the others return S_OK and leave it to the getters.
    m_row = FindFilterRow(cmd, grp, filtType);
    return m_row ? S_OK : E_POINTER;
}

HRESULT CFilterCmd::FilterCmdID(LONG* id) {
    // Naming LONG as the template argument makes the field and the literal convert to it instead
    // of taking part in type deduction, where differing types would not compile.
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CFilterCmd::FilterCmdArgCount(LONG* count) {
    return Answer<LONG>(count, m_row, m_row ? m_row->ArgCount : 0, 0);
}

HRESULT CFilterCmd::FilterCmdArgType(LONG item, LONG* type) {
    // A null block stands for no row as well as for an item outside the slots; the caller sees
    // E_POINTER for both.
    const ValueArgRecord* block = Block(item);
    return Answer<LONG>(type, block, block ? block->DataType : 0, 0);
}

HRESULT CFilterCmd::FilterCmdValues(LONG item, VARIANT* values) {
    return AnswerList(values, Block(item));
}

HRESULT CFilterCmd::FilterCmdCtrlType(LONG item, LONG* type) {
    const ValueArgRecord* block = Block(item);
    return Answer<LONG>(type, block, block ? block->CtrlType : ctrlType_None, ctrlType_None);
}

HRESULT CFilterCmd::FilterCmdLabel(LONG item, BSTR* label) {
    const ValueArgRecord* block = Block(item);
    return Answer<BSTR>(label, block, block ? block->Label : BSTR(), BSTR());
}

HRESULT CFilterCmd::FilterCmdGroup(BSTR* group) {
    return Answer<BSTR>(group, m_row, m_row ? m_row->Group : BSTR(), BSTR());
}

HRESULT CFilterCmd::IsFilterCmdFilterType(LONG filtType, VARIANT_BOOL* result) {
    // Both ends belong to the range: limits 2 and 5 accept 5 and refuse 6. A type outside gives
    // VARIANT_FALSE with S_OK, whereas VARIANT_FALSE with E_POINTER means that no row is loaded.
    const bool inRange = m_row && m_row->MinFiltType <= filtType && filtType <= m_row->MaxFiltType;
    return Answer<VARIANT_BOOL>(result, m_row, com::ToVariantBool(inRange), VARIANT_FALSE);
}

HRESULT CFilterCmd::FilterCmdArgIncrement(LONG item, VARIANT* increment) {
    if (!increment) {
        return E_POINTER;
    }
    *increment = com::Variant();
    const ValueArgRecord* block = Block(item);
    if (!block) {
        return E_POINTER;
    }
    // S_OK follows even when no increment can be worked out, as for a string argument, so callers
    // have to look for an empty variant.
    ArgIncrement(*block, *increment);
    return S_OK;
}

HRESULT CFilterCmd::FilterCmdValueDescription(LONG item, BSTR* text) {
    const ValueArgRecord* block = Block(item);
    return Answer<BSTR>(text, block, block ? block->ValueDescription : BSTR(), BSTR());
}

// Matrix.

const ValueArgRecord* CMatrixCmd::Block(LONG item) const {
    // Items 0 and 1, the destination channel and group, have no slot and yield null, which tells
    // the callers to supply their own answer. Item 2 maps to slot 0.
    return item >= 2 ? RowBlock(m_row, item - 2) : nullptr;
}

HRESULT CMatrixCmd::LoadMatrixCmd(const BSTR& cmd,
                                  const BSTR& grp,
                                  const BSTR& chnl,
                                  LONG unitType) {
    // A miss sets the row to null but keeps the old unit type, and S_OK is returned either way;
    // the miss shows when a getter such as MatrixCmdID returns E_POINTER. The chosen destination
    // group survives every load.
    m_row = FindMatrixRow(cmd, grp, chnl, unitType);
    if (m_row) {
        m_unitType = unitType;
    }
    return S_OK;
}

HRESULT CMatrixCmd::MatrixCmdID(LONG* id) {
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CMatrixCmd::MatrixCmdDestGroups(VARIANT* groups) {
    if (!groups) {
        return E_POINTER;
    }
    *groups = com::Variant();
    if (!m_row) {
        return E_POINTER;
    }
    ListToVariantArray(m_row->GroupList, *groups);
    return S_OK;
}

HRESULT CMatrixCmd::MatrixCmdDestChannels(const BSTR& grp, VARIANT* channels) {
    if (!channels) {
        return E_POINTER;
    }
    *channels = com::Variant();
    // The group is found by the name passed in and is not compared with the row's GroupList. The
    // unit type is the one of the last successful load.
    const std::optional<std::u16string> list = DestinationChannels(grp, m_unitType);
    if (!m_row || !list) {
        return E_POINTER;
    }
    ListToVariantArray(*list, *channels);
    return S_OK;
}

HRESULT CMatrixCmd::MatrixCmdArgCount(LONG* count) {
    // The two destination arguments are added to the row's own count: an ArgCount of 1 is answered
    // as 3.
    return Answer<LONG>(count, m_row, m_row ? m_row->ArgCount + 2 : 0, 0);
}

HRESULT CMatrixCmd::MatrixCmdArgType(LONG item, LONG* type) {
    // Block is null for items 0 and 1 and also for items out of range, so this separate test has
    // to tell the two cases apart.
    const bool known = m_row && item >= 0 && item < static_cast<LONG>(kValueArgSlots);
    const ValueArgRecord* block = Block(item);
    return Answer<LONG>(type, known, block ? block->DataType : cmdArgTypeStr, 0);
}

HRESULT CMatrixCmd::MatrixCmdValues(LONG item, VARIANT* values) {
    // The answer depends on the group set through put_MatrixCmdDestCurrentGroup, so that call has
    // to come first.
    if (item == 0) {
        return MatrixCmdDestChannels(m_destGroup, values);
    }
    if (item == 1) {
        return MatrixCmdDestGroups(values);
    }
    return AnswerList(values, Block(item));
}

HRESULT CMatrixCmd::MatrixCmdCtrlType(LONG item, LONG* type) {
    const bool known = m_row && item >= 0 && item < static_cast<LONG>(kValueArgSlots);
    const ValueArgRecord* block = Block(item);
    return Answer<LONG>(type, known, block ? block->CtrlType : ctrlType_Combo, ctrlType_None);
}

HRESULT CMatrixCmd::MatrixCmdLabel(LONG item, BSTR* label) {
    const bool known = m_row && item >= 0 && item < static_cast<LONG>(kValueArgSlots);
    const ValueArgRecord* block = Block(item);
    // The destination channel and group have no block of their own; their names are the
    // command's own value labels.
    BSTR text = block ? block->Label : BSTR(item == 0 ? u"Dest Chnl" : u"Dest Grp");
    // A negative item has picked up "Dest Grp" above too; known is false then, and Answer hands
    // out an empty label instead.
    return Answer<BSTR>(label, known, std::move(text), BSTR());
}

HRESULT CMatrixCmd::get_MatrixCmdDestCurrentGroup(BSTR* group) {
    return AnswerText(group, m_destGroup);
}

HRESULT CMatrixCmd::put_MatrixCmdDestCurrentGroup(const BSTR& group) {
    m_destGroup = group;
    return S_OK;
}

HRESULT CMatrixCmd::MatrixCmdValueDescription(LONG item, BSTR* text) {
    const bool known = m_row && item >= 0 && item < static_cast<LONG>(kValueArgSlots);
    std::u16string description;
    // When the chosen group is not found the description stays empty, yet S_OK is returned because
    // the item itself is valid.
    if (known && item == 0) {
        if (const std::optional<std::u16string> list =
                DestinationChannels(m_destGroup, m_unitType)) {
            std::u16string shown = FormatRangeList(*list);
            shown.resize(std::min(shown.size(), kShownTextLimit));
            description = u"Channels: " + shown;
        }
    } else if (known && item == 1) {
        description = u"Destination Group:";
        // The line break is added before the lookup, so a letter without a group record leaves an
        // empty line in the text.
        for (const std::u16string_view letter : SplitText(m_row->GroupList, u',')) {
            description += u"\r\n";
            if (const GroupRecord* group = FindGroupByName(letter)) {
                description += std::u16string(letter) + u" - " + std::u16string(group->Description);
            }
        }
    } else if (const ValueArgRecord* block = Block(item)) {
        description = block->ValueDescription;
    }
    return Answer<BSTR>(text, known, std::move(description), BSTR());
}

HRESULT CMatrixCmd::MatrixCmdCacheID(LONG* id) {
    // front() must not be called on an empty string, so an unset group counts as 0.
    const std::uint16_t first = m_destGroup.empty() ? 0 : m_destGroup.front();
    // Row code plus the character code of the group's first letter: 40 and "O" (79) give 119. The
    // cast keeps the low 16 bits, so a sum of 65579 would become 43.
    const auto cacheId = static_cast<std::uint16_t>((m_row ? m_row->RowCode : 0) + first);
    return Answer<LONG>(id, m_row, cacheId, 0);
}

// Reference select: block 0 the reference groups, block 1 the channels.

HRESULT CRefSelCmd::LoadRefSelCmd(const BSTR& group, LONG unitType) {
    // The group is stored only on a hit. After a miss RefGroup still returns the earlier group
    // with S_OK, while the getters that read the row return E_POINTER.
    m_row = FindRefRow(RefSelCmdTable(), group, unitType);
    if (m_row) {
        m_group = group;
    }
    return S_OK;
}

HRESULT CRefSelCmd::RefGroup(BSTR* group) {
    return AnswerText(group, m_group);
}

HRESULT CRefSelCmd::RefSelCmdID(LONG* id) {
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CRefSelCmd::RefChannels(LONG, VARIANT* channels) {
    // The unit type argument is ignored, since the row was already chosen for a unit type at load.
    return AnswerList(channels, RowBlock(m_row, 1));
}

HRESULT CRefSelCmd::RefArgsDescription(LONG, LONG item, BSTR* text) {
    // Items other than 0 and 1 are no error: with a row loaded they give an empty text and S_OK.
    std::u16string description;
    if (item == 0) {
        description = Described(u"Reference Groups: ", RowBlock(m_row, 0));
    } else if (item == 1) {
        description = Described(u"Reference Channels: ", RowBlock(m_row, 1));
    }
    return Answer<BSTR>(text, m_row, std::move(description), BSTR());
}

HRESULT CRefSelCmd::RefGroups(LONG, VARIANT* groups) {
    return AnswerList(groups, RowBlock(m_row, 0));
}

// Meter.

HRESULT CMeterCmd::LoadMeterCmd(const BSTR& cmd, const BSTR& group) {
    // Meter rows are found by command and group alone; no unit type takes part.
    m_row = FindMeterRow(cmd, group);
    if (m_row) {
        m_group = group;
    }
    return S_OK;
}

HRESULT CMeterCmd::MeterGroup(BSTR* group) {
    return AnswerText(group, m_group);
}

HRESULT CMeterCmd::MeterCmdID(LONG* id) {
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CMeterCmd::MeterTypes(VARIANT* types) {
    if (!types) {
        return E_POINTER;
    }
    *types = com::Variant();
    if (!m_row) {
        return E_POINTER;
    }
    ListToVariantArray(m_row->MeterTypes, *types);
    return S_OK;
}

HRESULT CMeterCmd::MeterTypesDescription(BSTR* text) {
    // This text is stored in the row, unlike the reference descriptions, which are built from a
    // value list.
    return Answer<BSTR>(text, m_row, m_row ? m_row->MeterTypesText : BSTR(), BSTR());
}

// Reference set: block 0 the reference outputs.

HRESULT CRefSetCmd::LoadRefSetCmd(const BSTR& group, LONG unitType) {
    m_row = FindRefRow(RefSetCmdTable(), group, unitType);
    if (m_row) {
        m_group = group;
    }
    return S_OK;
}

HRESULT CRefSetCmd::RefGroup(BSTR* group) {
    return AnswerText(group, m_group);
}

HRESULT CRefSetCmd::RefSetCmdID(LONG* id) {
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CRefSetCmd::RefChannels(LONG, VARIANT* channels) {
    return AnswerList(channels, RowBlock(m_row, 0));
}

HRESULT CRefSetCmd::RefChannelsDescription(LONG, BSTR* text) {
    // Described runs even when no row is loaded; RowBlock then passes null and the text comes out
    // empty.
    return Answer<BSTR>(text, m_row, Described(u"Reference Output: ", RowBlock(m_row, 0)), BSTR());
}

// Expansion reference: block 0 the channels, block 1 the reference groups.

HRESULT CERefCmd::LoadERefCmd(const BSTR& refGrp, LONG unitType) {
    m_row = FindRefRow(ERefCmdTable(), refGrp, unitType);
    if (m_row) {
        m_group = refGrp;
    }
    return S_OK;
}

HRESULT CERefCmd::RefGroup(BSTR* group) {
    return AnswerText(group, m_group);
}

HRESULT CERefCmd::ERefCmdID(LONG* id) {
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CERefCmd::RefChannels(LONG, VARIANT* channels) {
    // The slots are the reverse of CRefSelCmd, which keeps groups in 0 and channels in 1, so
    // getters cannot be copied between the two unchanged.
    return AnswerList(channels, RowBlock(m_row, 0));
}

HRESULT CERefCmd::RefGroups(LONG, VARIANT* groups) {
    return AnswerList(groups, RowBlock(m_row, 1));
}

HRESULT CERefCmd::ERefCmdValueDescription(LONG, LONG item, BSTR* text) {
    std::u16string description;
    if (item == 0) {
        description = Described(u"Reference Channels: ", RowBlock(m_row, 0));
    } else if (item == 1) {
        description = Described(u"Reference Groups: ", RowBlock(m_row, 1));
    }
    return Answer<BSTR>(text, m_row, std::move(description), BSTR());
}

// Maximum mics and last mic on.

HRESULT CMMaxCmd::LoadMMaxCmd(const BSTR& chnl, LONG unitType) {
    // Rows are keyed by channel and unit type here, not by group, and the channel is kept only on
    // a hit.
    m_row = FindMMaxRow(MMaxCmdTable(), chnl, unitType);
    if (m_row) {
        m_channel = chnl;
    }
    return S_OK;
}

HRESULT CMMaxCmd::MMaxChannel(BSTR* channel) {
    return AnswerText(channel, m_channel);
}

HRESULT CMMaxCmd::MMaxCmdID(LONG* id) {
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CMMaxCmd::MMaxChannels(LONG, VARIANT* channels) {
    return AnswerList(channels, RowBlock(m_row, 0));
}

HRESULT CMMaxCmd::MMaxChannelsDescription(LONG, BSTR* text) {
    return Answer<BSTR>(
        text, m_row, Described(u"Value :", RowBlock(m_row, 0), u" (0 for unlimited mics)"), BSTR());
}

HRESULT CLMOCmd::LoadLMOCmd(const BSTR& chnl, LONG unitType) {
    // Uses the same lookup as CMMaxCmd; only the table differs.
    m_row = FindMMaxRow(LMOCmdTable(), chnl, unitType);
    if (m_row) {
        m_channel = chnl;
    }
    return S_OK;
}

HRESULT CLMOCmd::LMOChannel(BSTR* channel) {
    return AnswerText(channel, m_channel);
}

HRESULT CLMOCmd::LMOCmdID(LONG* id) {
    return Answer<LONG>(id, m_row, m_row ? m_row->RowCode : 0, 0);
}

HRESULT CLMOCmd::LMOChannels(LONG, VARIANT* channels) {
    return AnswerList(channels, RowBlock(m_row, 0));
}

HRESULT CLMOCmd::LMOChannelsDescription(LONG, BSTR* text) {
    return Answer<BSTR>(
        text,
        m_row,
        Described(u"Value :", RowBlock(m_row, 0), u" for last designated mic or 0 for off"),
        BSTR());
}

}  // namespace dict
