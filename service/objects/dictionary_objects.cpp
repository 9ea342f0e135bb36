/*
 * Answers client questions about commands and their arguments out of the shared command table. The
 * dictionary finds commands by number, name or walk and hands out command descriptions, which in
 * turn hand out argument descriptions; the objects keep only the numbers that pick a table entry.
 * A getter copies those numbers under the object's lock and reads the table after releasing it,
 * while a setter checks and changes them under one lock. Walks come in two forms: Next creates a
 * new description, Increment moves the caller's own. A null output pointer gives E_POINTER.
 */
#include "service/objects/dictionary_objects.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/com/variant.h"
#include "platform/text/code_page.h"
#include "service/codec/arg_possibles.h"
#include "service/codec/arg_text.h"

namespace {

// Longer names are cut to this length before the look-up, so a name of 20 characters is looked up
// by its first 15.
constexpr std::size_t kMaxNameLength = 15;
// An argument entry with this dependency has one list of possible values, whatever dependent value
// the caller passes.
constexpr short kNoDependency = 255;

// Goes through 16 unsigned bits so that a negative type is not sign-extended: -1 becomes 65535,
// not 4294967295.
std::uint32_t DeviceType(short typeId) {
    return static_cast<std::uint16_t>(typeId);
}

// An entry whose command is 0 counts as one the device type does not have. The range check must
// come first, as a negative number would turn into a huge unsigned index.
bool Exists(short commandId, short typeId) {
    return commandId >= 0 && commandId <= CQVXCmdTable::kHighestCommand &&
           CommandTable()
                   .GetDeviceTypeEntry(static_cast<std::uint32_t>(commandId), DeviceType(typeId))
                   .command != 0;
}

// The first command after `after` (from 0 when -1) that the device type knows; none past 194.
std::optional<short> NextKnown(short after, short typeId) {
    // Numbers the type lacks are stepped over: if 5 and 8 are known and 6 and 7 are not, 5 leads
    // to 8.
    for (short n = static_cast<short>(after + 1); n <= CQVXCmdTable::kHighestCommand; ++n) {
        if (Exists(n, typeId)) {
            return n;
        }
    }
    return std::nullopt;
}

// The count depends on the command alone, not on the device type, so a type may lack an entry for
// an index within the count; CCOMQVXArgDesc::Entry covers that case.
short ArgumentCount(short commandId) {
    return static_cast<short>(
        CommandTable().GetDescriptorCount(static_cast<std::uint16_t>(commandId)));
}

const CmdDictEntry& CommandEntry(short commandId, short typeId) {
    return CommandTable().GetDeviceTypeEntry(static_cast<std::uint16_t>(commandId),
                                             DeviceType(typeId));
}

HRESULT PutText(std::string_view text, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = AnsiToWide(text);
    return S_OK;
}

HRESULT PutBool(bool flag, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = com::ToVariantBool(flag);
    return S_OK;
}

HRESULT PutShort(short number, short* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = number;
    return S_OK;
}

// The last valid index of a command's arguments (0 for none).
short CutIndex(short index, short commandId) {
    // An index still in range is kept: with two arguments, 0 stays 0 and 4 becomes 1. Without the
    // zero check a command with no arguments would give -1.
    const short count = ArgumentCount(commandId);
    return count == 0 ? 0 : std::min<short>(index, static_cast<short>(count - 1));
}

}  // namespace

// Dictionary

short CCOMQVXDictionary::TypeID() const {
    // The mutex is not recursive, so a method that already holds it must read m_typeId directly.
    std::lock_guard lock(m_lock);
    return m_typeId;
}

HRESULT CCOMQVXDictionary::Error(HRESULT hr, std::u16string_view text) {
    return com::ReportError(hr, text, IQVXDictionary::kIid, CLSID_kwQVXDictionary);
}

// The same figure for every device type; a walk gives just the commands the current type has.
HRESULT CCOMQVXDictionary::get_CommandCount(short* value) {
    return PutShort(kCommandCount, value);
}

HRESULT CCOMQVXDictionary::get_FirstCommand(IQVXCmdDesc** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    const short typeId = TypeID();
    const std::optional<short> first = NextKnown(-1, typeId);
    // A type without a single command is an error here, whereas running off the end in
    // get_NextCommand is not.
    if (!first) {
        return Error(kErrNotFound, u"Invalid first command.");
    }
    return CCOMQVXCmdDesc::Create(typeId, *first, value);
}

HRESULT CCOMQVXDictionary::get_NextCommand(IQVXCmdDesc* cmd, IQVXCmdDesc** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    short current = 0;
    // Only the number is taken from the description passed in. Its device type is ignored: the
    // walk goes on in the dictionary's own type.
    if (!cmd || FAILED(cmd->get_CommandID(&current))) {
        return Error(kErrNotFound, u"Invalid command description.");
    }
    const short typeId = TypeID();
    const std::optional<short> next = NextKnown(current, typeId);
    // The end of the walk is S_OK with a null description, so a caller has to test the pointer and
    // not just the result.
    if (!next) {
        return S_OK;
    }
    return CCOMQVXCmdDesc::Create(typeId, *next, value);
}

HRESULT CCOMQVXDictionary::get_CommandByID(short cmdId, IQVXCmdDesc** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    // The two checks share an error code; the text tells a number outside the table from one this
    // device type lacks.
    if (cmdId < 0 || cmdId > CQVXCmdTable::kHighestCommand) {
        return Error(kErrRange, u"Invalid command ID.");
    }
    const short typeId = TypeID();
    if (!Exists(cmdId, typeId)) {
        return Error(kErrRange, u"Command ID not found.");
    }
    return CCOMQVXCmdDesc::Create(typeId, cmdId, value);
}

HRESULT CCOMQVXDictionary::get_CommandByName(const BSTR& name, IQVXCmdDesc** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    const std::string text = WideToAnsi(std::u16string_view(name).substr(0, kMaxNameLength));
    const short typeId = TypeID();
    std::uint16_t number = 0;
    // FindByName is given no device type, so a name it finds must still be checked against the
    // current one.
    if (CommandTable().FindByName(text, number) != S_OK ||
        !Exists(static_cast<short>(number), typeId)) {
        return Error(kErrRange, u"Command not found.");
    }
    return CCOMQVXCmdDesc::Create(typeId, static_cast<short>(number), value);
}

HRESULT CCOMQVXDictionary::get_TypeID(short* value) {
    return PutShort(TypeID(), value);
}

HRESULT CCOMQVXDictionary::put_TypeID(short value) {
    std::lock_guard lock(m_lock);
    // Any number is accepted. Descriptions handed out earlier keep the type they were created
    // with.
    m_typeId = value;
    return S_OK;
}

HRESULT CCOMQVXDictionary::get_IncrementCommand(IQVXCmdDesc* prev, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = VARIANT_FALSE;
    short current = 0;
    if (!prev || FAILED(prev->get_CommandID(&current))) {
        return Error(kErrNotFound, u"Invalid command description.");
    }
    const std::optional<short> next = NextKnown(current, TypeID());
    // The description checks the number against its own device type, which may differ from the
    // dictionary's. If it refuses, the flag stays VARIANT_FALSE and the call still returns S_OK.
    if (next && SUCCEEDED(prev->put_CommandID(*next))) {
        *value = VARIANT_TRUE;
    }
    return S_OK;
}

HRESULT CCOMQVXDictionary::get_GroupToString(short group, BSTR* value) {
    return PutText(std::string(1, GroupLetter(group)), value);
}

HRESULT CCOMQVXDictionary::get_StringToGroup(const BSTR& group, short* value) {
    // Only the first character counts; the rest of the text is ignored.
    const std::string text = WideToAnsi(std::u16string_view(group).substr(0, 1));
    return PutShort(static_cast<short>(GroupCode(text, 0)), value);
}

HRESULT CCOMQVXDictionary::get_ChannelToString(short group, short channel, BSTR* value) {
    return PutText(FormatAddressField(channel, group), value);
}

HRESULT CCOMQVXDictionary::get_StringToChannel(short group, const BSTR& channel, short* value) {
    // Text that cannot be read as a channel of this group gives 0 with S_OK, not an error.
    const std::optional<std::int32_t> number = ReadAddressField(WideToAnsi(channel), group);
    return PutShort(static_cast<short>(number.value_or(0)), value);
}

// Command description

HRESULT CCOMQVXCmdDesc::Create(short typeId, short commandId, IQVXCmdDesc** value) {
    // The state can be set without the lock because no one else holds the object yet. Detach
    // passes the single reference to the caller, who must release it. The command is not checked
    // here, so callers find it with NextKnown or Exists first.
    com::ComPtr<CCOMQVXCmdDesc> desc = com::Make<CCOMQVXCmdDesc>();
    desc->m_state = {typeId, commandId};
    *value = desc.Detach();
    return S_OK;
}

CCOMQVXCmdDesc::State CCOMQVXCmdDesc::Get() const {
    // One copy under the lock keeps type and command a matching pair even if a setter runs
    // meanwhile. Methods that already hold the lock must use m_state, as a second lock would hang.
    std::lock_guard lock(m_lock);
    return m_state;
}

HRESULT CCOMQVXCmdDesc::Error(HRESULT hr, std::u16string_view text) {
    return com::ReportError(hr, text, IQVXCmdDesc::kIid, CLSID_kwQVXCmdDesc);
}

// Passes both the dictionary entry and the command number, because some flags are fields of the
// entry for the device type and others are looked up in the table by number alone.
template <typename Read>
HRESULT CCOMQVXCmdDesc::GetFlag(VARIANT_BOOL* value, Read read) {
    const State state = Get();
    return PutBool(read(CommandEntry(state.commandId, state.typeId),
                        static_cast<std::uint32_t>(state.commandId)),
                   value);
}

HRESULT CCOMQVXCmdDesc::get_ArgumentCount(short* value) {
    return PutShort(ArgumentCount(Get().commandId), value);
}

HRESULT CCOMQVXCmdDesc::get_Description(BSTR* value) {
    const State state = Get();
    return PutText(CommandEntry(state.commandId, state.typeId).description, value);
}

HRESULT CCOMQVXCmdDesc::get_CommandID(short* value) {
    return PutShort(Get().commandId, value);
}

HRESULT CCOMQVXCmdDesc::put_CommandID(short value) {
    std::lock_guard lock(m_lock);
    // Checked under the same lock as the change, so the type cannot be switched between the two. A
    // refused number leaves the description on its old command.
    if (!Exists(value, m_state.typeId)) {
        return Error(kErrRange, u"Invalid command ID.");
    }
    m_state.commandId = value;
    return S_OK;
}

HRESULT CCOMQVXCmdDesc::get_CommandName(BSTR* value) {
    std::string_view name;
    CommandTable().GetName(static_cast<std::uint16_t>(Get().commandId), name);
    return PutText(name, value);
}

HRESULT CCOMQVXCmdDesc::get_TypeID(short* value) {
    return PutShort(Get().typeId, value);
}

HRESULT CCOMQVXCmdDesc::put_TypeID(short value) {
    std::lock_guard lock(m_lock);
    m_state.typeId = value;
    // A command the new type lacks is replaced by the first one it has. If it has none, the old
    // number stays, so the description can then name a command its type does not know.
    if (!Exists(m_state.commandId, value)) {
        m_state.commandId = NextKnown(-1, value).value_or(m_state.commandId);
    }
    return S_OK;
}

HRESULT CCOMQVXCmdDesc::get_FirstArgument(IQVXArgDesc** value) {
    if (!value) {
        return E_POINTER;
    }
    const State state = Get();
    // The argument count is not consulted: a command without arguments also gets a description, at
    // index 0, which get_Argument would refuse.
    return CCOMQVXArgDesc::Create(state.typeId, state.commandId, 0, value);
}

HRESULT CCOMQVXCmdDesc::get_Argument(short index, IQVXArgDesc** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    const State state = Get();
    // Indexes start at 0, so a command with three arguments accepts 0 to 2.
    if (index < 0 || index >= ArgumentCount(state.commandId)) {
        return Error(kErrRange, u"Invalid command argument.");
    }
    return CCOMQVXArgDesc::Create(state.typeId, state.commandId, index, value);
}

HRESULT CCOMQVXCmdDesc::get_NextArgument(IQVXArgDesc* arg, IQVXArgDesc** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    short index = 0;
    // Only the index is read from the description passed in; the command and type are those of
    // this object.
    if (!arg || FAILED(arg->get_Index(&index))) {
        return Error(kErrNotFound, u"Invalid argument description.");
    }
    const State state = Get();
    // Past the last argument the result is S_OK with a null description. With three arguments,
    // index 1 leads to 2 and index 2 ends the walk.
    if (index + 1 >= ArgumentCount(state.commandId)) {
        return S_OK;
    }
    return CCOMQVXArgDesc::Create(
        state.typeId, state.commandId, static_cast<short>(index + 1), value);
}

HRESULT CCOMQVXCmdDesc::get_HasChannelGroupValue(VARIANT_BOOL* value) {
    return GetFlag(value, [](const CmdDictEntry&, std::uint32_t n) {
        return CommandTable().GetChannelFlag(n) != 0;
    });
}

HRESULT CCOMQVXCmdDesc::get_CanBeInMacro(VARIANT_BOOL* value) {
    return GetFlag(value, [](const CmdDictEntry& entry, std::uint32_t) { return entry.inMacro; });
}

HRESULT CCOMQVXCmdDesc::get_CanBeInPreset(VARIANT_BOOL* value) {
    return GetFlag(value, [](const CmdDictEntry& entry, std::uint32_t) { return entry.inPreset; });
}

HRESULT CCOMQVXCmdDesc::get_ConstGroup(VARIANT_BOOL* value) {
    return GetFlag(value, [](const CmdDictEntry&, std::uint32_t n) {
        return CommandTable().GetFixedGroupFlag(n) != 0;
    });
}

HRESULT CCOMQVXCmdDesc::get_GroupValue(short* value) {
    return PutShort(CommandTable().GetFixedGroup(static_cast<std::uint16_t>(Get().commandId)),
                    value);
}

HRESULT CCOMQVXCmdDesc::get_CanBeInGPIO(VARIANT_BOOL* value) {
    return GetFlag(value, [](const CmdDictEntry& entry, std::uint32_t) { return entry.inGpio; });
}

HRESULT CCOMQVXCmdDesc::get_IncrementArgument(IQVXArgDesc* prev, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = VARIANT_FALSE;
    short index = 0;
    if (!prev || FAILED(prev->get_Index(&index))) {
        return Error(kErrNotFound, u"Invalid argument description.");
    }
    // put_Index answers a refusal with S_FALSE, which SUCCEEDED would accept, hence the comparison
    // with S_OK. It checks against the command of prev, which may have fewer arguments than this
    // one. With no arguments the bound is -1, so index 0 does not move.
    if (index < ArgumentCount(Get().commandId) - 1 &&
        prev->put_Index(static_cast<short>(index + 1)) == S_OK) {
        *value = VARIANT_TRUE;
    }
    return S_OK;
}

// Argument description

HRESULT CCOMQVXArgDesc::Create(short typeId, short commandId, short index, IQVXArgDesc** value) {
    com::ComPtr<CCOMQVXArgDesc> desc = com::Make<CCOMQVXArgDesc>();
    // The index is stored unchecked: get_Argument and get_NextArgument test it beforehand, and
    // get_FirstArgument passes 0.
    desc->m_state = {typeId, commandId, index};
    *value = desc.Detach();
    return S_OK;
}

CCOMQVXArgDesc::State CCOMQVXArgDesc::Get() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

const ArgDictEntry& CCOMQVXArgDesc::Entry(const State& state) {
    // Static, so that the reference returned stays valid after the call. Thanks to it the getters
    // need no null check and answer with the defaults of an empty entry.
    static const ArgDictEntry kNone;
    const ArgDictEntry* entry =
        CommandTable().GetArgEntry(static_cast<std::uint16_t>(state.commandId),
                                   static_cast<std::uint16_t>(state.index),
                                   DeviceType(state.typeId));
    return entry ? *entry : kNone;
}

bool CCOMQVXArgDesc::IsStatusPinArg(const State& state, VARIANT_BOOL isStatusPin) {
    // Any non-zero flag counts as true, so a caller passing 1 instead of VARIANT_TRUE (-1) is
    // understood too.
    return isStatusPin != VARIANT_FALSE &&
           CommandTable().GetDescriptorKind(static_cast<std::uint16_t>(state.commandId),
                                            static_cast<std::uint16_t>(state.index)) ==
               ARG_ONOFFTOGGLE;
}

HRESULT CCOMQVXArgDesc::get_ArgumentType(short* value) {
    const State state = Get();
    return PutShort(CommandTable().GetDescriptorKind(static_cast<std::uint16_t>(state.commandId),
                                                     static_cast<std::uint16_t>(state.index)),
                    value);
}

HRESULT CCOMQVXArgDesc::get_Description(VARIANT_BOOL isStatusPin, BSTR* value) {
    const State state = Get();
    // The entry's own text is replaced for a status pin, in step with get_PossibleValues, which
    // then lists only 0 and 1.
    if (IsStatusPinArg(state, isStatusPin)) {
        return PutText("0 for disabled or 1 for enabled.", value);
    }
    return PutText(Entry(state).description, value);
}

HRESULT CCOMQVXArgDesc::get_Min(double* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = Entry(Get()).min;
    return S_OK;
}

HRESULT CCOMQVXArgDesc::get_Max(double* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = Entry(Get()).max;
    return S_OK;
}

HRESULT CCOMQVXArgDesc::get_Name(BSTR* value) {
    return PutText(Entry(Get()).name, value);
}

HRESULT CCOMQVXArgDesc::get_Size(short* value) {
    const State state = Get();
    return PutShort(
        static_cast<short>(CommandTable().GetDescriptorSize(
            static_cast<std::uint16_t>(state.commandId), static_cast<std::uint16_t>(state.index))),
        value);
}

HRESULT CCOMQVXArgDesc::get_CommandID(short* value) {
    return PutShort(Get().commandId, value);
}

HRESULT CCOMQVXArgDesc::put_CommandID(short value) {
    std::lock_guard lock(m_lock);
    // Refusals here and in put_Index are S_FALSE without error information, unlike the command
    // description's put_CommandID; the state stays as it was.
    if (!Exists(value, m_state.typeId)) {
        return S_FALSE;
    }
    m_state.commandId = value;
    // The new command may have fewer arguments, so the index is pulled back to its last one where
    // needed.
    m_state.index = CutIndex(m_state.index, value);
    return S_OK;
}

HRESULT CCOMQVXArgDesc::get_Index(short* value) {
    return PutShort(Get().index, value);
}

HRESULT CCOMQVXArgDesc::put_Index(short value) {
    std::lock_guard lock(m_lock);
    if (value < 0 || value >= ArgumentCount(m_state.commandId)) {
        return S_FALSE;
    }
    m_state.index = value;
    return S_OK;
}

HRESULT CCOMQVXArgDesc::get_PossibleValues(VARIANT_BOOL isStatusPin, BSTR* value) {
    const State state = Get();
    if (IsStatusPinArg(state, isStatusPin)) {
        return PutText("0,1", value);
    }
    return PutText(Entry(state).possibleValues, value);
}

HRESULT CCOMQVXArgDesc::get_DefaultValue(BSTR* value) {
    return PutText(Entry(Get()).defaultValue, value);
}

HRESULT CCOMQVXArgDesc::get_Dependency(short* value) {
    return PutShort(Entry(Get()).dependency, value);
}

HRESULT CCOMQVXArgDesc::get_PossiblesByDependency(const BSTR& depVal, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    // Cleared first, so that the S_FALSE exit below leaves an empty text rather than the caller's
    // old one.
    value->clear();
    const State state = Get();
    const ArgDictEntry& entry = Entry(state);
    // Without a dependency depVal is not looked at and the entry's plain list is the answer.
    if (entry.dependency == kNoDependency) {
        return PutText(entry.possibleValues, value);
    }
    const std::optional<std::string> possibles = PossiblesByDependency(
        CommandTable().GetDescriptorKind(static_cast<std::uint16_t>(state.commandId),
                                         static_cast<std::uint16_t>(state.index)),
        static_cast<std::uint16_t>(state.commandId),
        static_cast<std::uint32_t>(state.index),
        WideToAnsi(depVal),
        DeviceType(state.typeId));
    // No list for this dependent value is reported as S_FALSE, which callers using only SUCCEEDED
    // will not notice.
    if (!possibles) {
        return S_FALSE;
    }
    return PutText(*possibles, value);
}

HRESULT CCOMQVXArgDesc::get_TypeID(short* value) {
    return PutShort(Get().typeId, value);
}

HRESULT CCOMQVXArgDesc::put_TypeID(short value) {
    std::lock_guard lock(m_lock);
    m_state.typeId = value;
    if (!Exists(m_state.commandId, value)) {
        m_state.commandId = NextKnown(-1, value).value_or(m_state.commandId);
    }
    // Must follow the choice of command above, since the limit is the argument count of the
    // command finally kept.
    m_state.index = CutIndex(m_state.index, m_state.commandId);
    return S_OK;
}
