/*
 * Answers questions about unit types, device ids, groups, channels, argument values and command
 * sets, and makes the command objects. A list question goes to a numbered cache slot, which is
 * filled on a miss, and the answer is then read by index, counted or searched. The validating
 * members build on these: they look for the position, then fall back to the first entry. Clients
 * follow the lists through events that carry a key. Different lists share slots, so one question
 * can displace another's list. Command sets, and the values of some command kinds, must be loaded
 * before they are asked for.
 */
#include "dictionary/cmd_dictionary.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dictionary/command_objects.h"
#include "dictionary/command_sets.h"
#include "dictionary/command_table.h"
#include "dictionary/out_params.h"
#include "dictionary/range_list.h"
#include "dictionary/unit_types.h"
#include "dictionary/variant_list.h"

namespace dict {
namespace {

// Slot numbers start at 1, because ArgCache subtracts 1 to reach its array. The group slot and the
// channel slot each serve two families of list. Argument values take one slot per item from 7 on,
// so item 0 is slot 7 and item 4 is slot 11, the last one before the telco slots.
constexpr std::size_t kUnitTypeSlot = 1;
constexpr std::size_t kUnitNameSlot = 2;
constexpr std::size_t kDeviceIdSlot = 3;
constexpr std::size_t kCommandSetSlot = 4;
constexpr std::size_t kGroupSlot = 5;
constexpr std::size_t kChannelSlot = 6;
constexpr std::size_t kFirstValueSlot = 7;
constexpr std::size_t kTelcoTypeSlot = 12;
constexpr std::size_t kTelcoNameSlot = 13;
// Given to Ensure in place of an argument type when a build is to go unannounced.
constexpr LONG kNoEvent = -1;
// Counted in UTF-16 units; applied by Truncated to the single-entry descriptions.
constexpr std::size_t kTextLimit = 255;

const CommandRecord* Find(const BSTR& cmd) {
    return FindCommandByName(cmd);
}

// An unknown name gives 0, so its key is the bare offset of the list, such as CacheKey(unitType,
// 4) for groups. Members that turn an unknown command away announce exactly that key.
std::int32_t IdOf(const BSTR& cmd) {
    const CommandRecord* command = Find(cmd);
    return command ? command->Id : 0;
}

std::int32_t GroupIdOf(const BSTR& group) {
    const GroupRecord* record = FindGroupByName(group);
    return record ? record->Id : 0;
}

bool IsKind(const BSTR& cmd, eCmdKind kind) {
    const CommandRecord* command = Find(cmd);
    return command && command->Kind == kind;
}

// Must be tested before a slot number is computed from item, as ArgCache does not check its range.
// Item -1 would wrap round to slot 6, which holds the channels.
bool IsValueItem(LONG item) {
    return item >= 0 && item < static_cast<LONG>(kValueArgSlots);
}

const ValueArgRecord* ItemOf(const BSTR& cmd, LONG item) {
    return CommandValueArg(Find(cmd), item);
}

// The kinds whose value lists come from a command object, loaded by the client.
bool LoadedByClient(const CommandRecord* command, LONG item) {
    // An unknown command counts as cmdKindNone and so is not loaded by the client. For meter and
    // GPIO status commands just item 0 comes from the client; their other items are read from the
    // table.
    switch (command ? command->Kind : cmdKindNone) {
        case cmdKindFilter:
        case cmdKindMatrix:
        case cmdKindRefSel:
        case cmdKindRefSet:
        case cmdKindERef:
        case cmdKindMMax:
        case cmdKindLMO:
            return true;
        case cmdKindMeter:
        case cmdKindGPIOStatus:
            return item == 0;
        default:
            return false;
    }
}

// In ValueList the test for client-loaded kinds has already dealt with filter and matrix, so there
// this guards against the null command. In ValuesCount it makes a text box of those two kinds
// count 0 instead of its Steps.
bool HasNoTableValues(const CommandRecord* command) {
    return !command || command->Kind == cmdKindFilter || command->Kind == cmdKindMatrix;
}

// The line's telco line for the telco members: 1 and 4 the QVX, 2 and 5 the Dovrance, any
// other all telco types.
LONG TelcoLine(LONG prodLine) {
    // A telco line maps to itself, so mapping twice changes nothing. TelcoUnitTypeID and
    // TelcoUnitTypeName rely on this when they pass an already mapped line to TelcoList.
    if (prodLine == prodLine_QVX || prodLine == prodLine_Telco_QVX) {
        return prodLine_Telco_QVX;
    }
    if (prodLine == prodLine_Dovrance || prodLine == prodLine_Telco_Dovrance) {
        return prodLine_Telco_Dovrance;
    }
    return prodLine_Telco_All;
}

// Type ids, device ids and groups are searched by this one character: "A7" is looked up as "A". An
// empty text stays empty, since substr accepts position 0 of an empty string.
std::u16string FirstCharacter(const BSTR& text) {
    return text.substr(0, 1);
}

std::u16string Truncated(std::u16string text) {
    // The minimum matters: a plain resize to 255 would pad a shorter text with null characters. A
    // text of 300 units loses its last 45.
    text.resize(std::min(text.size(), kTextLimit));
    return text;
}

// Makes an object, lets load fill it and hands the caller the one reference, which the caller must
// release. The pointer is tested first so that no object is made without a place to put it. load
// returns nothing, so S_OK says that the object was made, not what the load found.
template <typename I, typename Object, typename Load>
HRESULT MakeCommandObject(I** result, Load load) {
    if (!result) {
        return E_POINTER;
    }
    com::ComPtr<Object> object = com::Make<Object>();
    load(*object);
    *result = object.Detach();
    return S_OK;
}

}  // namespace

// Tells the event sinks which list a question was about. The key can be equal for two different
// lists, so a sink has to read it together with the argument type.
void CCmdDictionary::FireCacheChange(LONG argType, std::uint32_t key) {
    Fire<_ICmdDictionaryEvents>([&](_ICmdDictionaryEvents* sink) {
        return sink->OnCmdArgCacheChange(argType, static_cast<LONG>(key));
    });
}

// The common path of the cached lists: look in the slot, build on a miss, store, announce. The
// returned reference is to the slot, not to the list, so its contents change as soon as another
// list is stored there; read it before asking for a list that shares the slot. A build that leaves
// the list empty is stored with count 0, which Has treats as a miss, so the next question builds
// and announces again.
template <typename Build>
const CacheSlot& CCmdDictionary::Ensure(
    std::size_t slot, std::uint32_t key, const ListInputs& inputs, LONG argType, Build build) {
    if (!m_cache.Has(slot, key, inputs)) {
        com::Variant list;
        build(list);
        m_cache.Store(slot, key, inputs, std::move(list));
        // The event follows the store, so a sink that asks for the same list from its handler
        // finds it in the slot instead of starting another build.
        if (argType != kNoEvent) {
            FireCacheChange(argType, key);
        }
    }
    return m_cache.Slot(slot);
}

const CacheSlot& CCmdDictionary::UnitTypeList(LONG prodLine) {
    return Ensure(kUnitTypeSlot,
                  CacheKey(prodLine, 1),
                  {ListFamily::UnitTypes, prodLine, 0, {}},
                  argUnitType,
                  [&](com::Variant& list) { BuildUnitTypeList(prodLine, list); });
}

const CacheSlot& CCmdDictionary::DeviceIdList(LONG unitType) {
    return Ensure(kDeviceIdSlot,
                  CacheKey(unitType, 3),
                  {ListFamily::DeviceIds, unitType, 0, {}},
                  argDeviceID,
                  [&](com::Variant& list) { BuildDeviceIDList(unitType, list); });
}

// The command id is shifted by 4 here and by 8 in GroupsFromChannelList, and both lists live in
// slot 5. Command 9 here and command 5 there both give 13 in the lower half; the family in the
// inputs keeps them apart.
const CacheSlot& CCmdDictionary::GroupList(LONG unitType, const BSTR& cmd) {
    const std::int32_t id = IdOf(cmd);
    return Ensure(kGroupSlot,
                  CacheKey(unitType, id + 4),
                  {ListFamily::Groups, unitType, id, {}},
                  argGroup,
                  [&](com::Variant& list) {
                      ListToVariantArray(CommandGroupListByName(unitType, cmd), list);
                  });
}

// Shares slot 6 with ChannelList. Group 2 gives 2 + 8 = 10 here and command 1 gives 1 + 9 = 10
// there, so for one unit type the keys match and the family decides.
const CacheSlot& CCmdDictionary::GroupChannelList(LONG unitType, const BSTR& group) {
    const std::int32_t id = GroupIdOf(group);
    return Ensure(kChannelSlot,
                  CacheKey(unitType, id + 8),
                  {ListFamily::GroupChannels, unitType, id, {}},
                  argChannel,
                  [&](com::Variant& list) {
                      // The dict:: prefix is needed: inside the class the bare name would find
                      // this member and not the free function that reads the group's channels.
                      ListToVariantArray(dict::GroupChannelList(FindGroupByName(group), unitType),
                                         list);
                  });
}

// Goes through the command's groups and keeps the letters of those whose channel list contains
// chnl. The key has no room for the channel, so it is stored in the inputs: asking for channel "1"
// and then "2" repeats the key but still rebuilds the list.
const CacheSlot& CCmdDictionary::GroupsFromChannelList(LONG unitType,
                                                       const BSTR& cmd,
                                                       const BSTR& chnl) {
    const std::int32_t id = IdOf(cmd);
    return Ensure(
        kGroupSlot,
        CacheKey(unitType, id + 8),
        {ListFamily::GroupsFromChannel, unitType, id, chnl},
        argGroup,
        [&](com::Variant& list) {
            std::vector<com::Bstr> letters;
            for (const std::u16string_view letter :
                 SplitText(CommandGroupListByName(unitType, cmd), u',')) {
                if (ListHasMember(dict::GroupChannelList(FindGroupByName(letter), unitType),
                                  chnl)) {
                    letters.emplace_back(letter);
                }
            }
            // With no matching group the list stays an empty variant, which gives count 0.
            if (!letters.empty()) {
                StringsToVariantArray(letters, list);
            }
        });
}

// Gathers the channels of the groups the command has on this unit type into one list, in contrast
// to GroupChannelList, which answers for a single group.
const CacheSlot& CCmdDictionary::ChannelList(LONG unitType, const BSTR& cmd) {
    const std::int32_t id = IdOf(cmd);
    return Ensure(kChannelSlot,
                  CacheKey(unitType, id + 9),
                  {ListFamily::CommandChannels, unitType, id, {}},
                  argChannel,
                  [&](com::Variant& list) {
                      // Declared outside the loop so that the channels of each group are merged
                      // into those already gathered from the groups before it.
                      std::u16string merged;
                      for (const std::u16string_view letter :
                           SplitText(CommandGroupListByName(unitType, cmd), u',')) {
                          const std::vector<std::u16string> members =
                              SplitList(dict::GroupChannelList(FindGroupByName(letter), unitType));
                          MergeChannelLists(members, merged);
                      }
                      std::vector<com::Bstr> channels;
                      for (const std::u16string_view channel : SplitText(merged, u',')) {
                          channels.emplace_back(channel);
                      }
                      if (!channels.empty()) {
                          StringsToVariantArray(channels, list);
                      }
                  });
}

// Ids and names have a slot each, so alternating between the two does not rebuild them. The mapped
// line serves as key and input, which lets a product line and its telco line share one list.
const CacheSlot& CCmdDictionary::TelcoList(LONG prodLine, bool names) {
    const LONG line = TelcoLine(prodLine);
    return Ensure(names ? kTelcoNameSlot : kTelcoTypeSlot,
                  static_cast<std::uint32_t>(line),
                  {names ? ListFamily::TelcoNames : ListFamily::TelcoTypes, line, 0, {}},
                  kNoEvent,
                  [&](com::Variant& list) {
                      if (names) {
                          BuildUnitNameList(line, list);
                      } else {
                          BuildUnitTypeList(line, list);
                      }
                  });
}

// Returns the slot for one argument of a command; item must have passed IsValueItem. It does not
// use Ensure because an empty result may have to stay out of the cache: with storeEmpty false the
// slot then keeps what it held before. The event goes out in both cases.
const CacheSlot& CCmdDictionary::ValueList(const BSTR& cmd, LONG item, bool storeEmpty) {
    const std::size_t slot = kFirstValueSlot + static_cast<std::size_t>(item);
    const CommandRecord* command = Find(cmd);
    // These lists cannot be built here. The slot is returned as it stands and without an event, so
    // the client must have called LoadItemValues for this command first, and the callers announce
    // the key themselves.
    if (LoadedByClient(command, item)) {
        return m_cache.Slot(slot);
    }
    const std::int32_t id = command ? command->Id : 0;
    const std::uint32_t key = CacheKey(id, 6);
    // Unlike the key, the inputs include the item; the key of one command is the same for its
    // arguments, and the event tells them apart by argArg0 + item.
    const ListInputs inputs{ListFamily::Values, id, item, {}};
    if (!m_cache.Has(slot, key, inputs)) {
        com::Variant list;
        if (!HasNoTableValues(command)) {
            ListToVariantArray(CommandValueArg(command, item)->Values, list);
        }
        if (storeEmpty || !list.IsEmpty()) {
            m_cache.Store(slot, key, inputs, std::move(list));
        }
        FireCacheChange(argArg0 + item, key);
    }
    return m_cache.Slot(slot);
}

// Unit types.

HRESULT CCmdDictionary::UnitInProdLine(LONG unitType, LONG prodLine, VARIANT_BOOL* result) {
    // Without dict:: the name would resolve to this member, which takes other parameters.
    return PutBool(result, dict::UnitInProdLine(unitType, prodLine));
}

HRESULT CCmdDictionary::UnitTypeID(LONG prodLine, LONG unitType, BSTR* result) {
    // The local unit has the fixed id "." and needs no list, yet the event is sent with the key a
    // list build would have used, so a client sees the same announcement.
    if (unitType == unitTypeLocal) {
        FireCacheChange(argUnitType, CacheKey(prodLine, 1));
        return Put<BSTR>(result, u".");
    }
    // Tested before the list is requested, so a unit type from another product line builds
    // nothing, fires nothing and gives an empty text.
    if (!dict::UnitInProdLine(unitType, prodLine)) {
        return Put<BSTR>(result, {});
    }
    return Put(result,
               VariantArrayItem(UnitTypeList(prodLine).list, UnitTypeIndex(prodLine, unitType)));
}

HRESULT CCmdDictionary::UnitTypeCount(LONG prodLine, LONG* result) {
    return Put(result, static_cast<LONG>(UnitTypeList(prodLine).count));
}

// Works like UnitTypeID but on the name list in its own slot, and silently: neither the local unit
// nor a build sends an event.
HRESULT CCmdDictionary::UnitTypeName(LONG prodLine, LONG unitType, BSTR* result) {
    if (unitType == unitTypeLocal) {
        return Put<BSTR>(result, u"Local");
    }
    if (!dict::UnitInProdLine(unitType, prodLine)) {
        return Put<BSTR>(result, {});
    }
    const CacheSlot& slot = Ensure(kUnitNameSlot,
                                   CacheKey(prodLine, 2),
                                   {ListFamily::UnitNames, prodLine, 0, {}},
                                   kNoEvent,
                                   [&](com::Variant& list) { BuildUnitNameList(prodLine, list); });
    return Put(result, VariantArrayItem(slot.list, UnitTypeIndex(prodLine, unitType)));
}

HRESULT CCmdDictionary::UnitTypeIDIndex(LONG prodLine, const BSTR& typeID, LONG* result) {
    // The local unit sits one place after the product line's own types. With five types, at
    // positions 0 to 4, a text starting with "." gives 5.
    if (!typeID.empty() && typeID.front() == u'.') {
        FireCacheChange(argUnitType, CacheKey(prodLine, 1));
        return Put(result, static_cast<LONG>(UnitTypeRange(prodLine).count));
    }
    return Put(result, VariantArrayFind(UnitTypeList(prodLine).list, FirstCharacter(typeID)));
}

// A known id is returned as the caller wrote it, although just its first character was compared.
// Otherwise the text is converted to a unit type and UnitTypeID supplies the id, which is empty if
// that type is not in the product line.
HRESULT CCmdDictionary::ValidUnitTypeID(LONG prodLine, const BSTR& typeID, BSTR* result) {
    // Starts at -1 so that the entry counts as not found unless the search writes a position. The
    // other validating members do the same.
    LONG position = -1;
    UnitTypeIDIndex(prodLine, typeID, &position);
    if (position >= 0) {
        return Put(result, typeID);
    }
    return UnitTypeID(prodLine, UnitTypeFromCharText(typeID), result);
}

HRESULT CCmdDictionary::LookupUnitType(const BSTR& unitTypeName, LONG* result) {
    // A leading "." is enough for the local unit; whatever follows it is ignored.
    if (!unitTypeName.empty() && unitTypeName.front() == u'.') {
        return Put<LONG>(result, unitTypeLocal);
    }
    return Put<LONG>(result, UnitTypeFromName(unitTypeName));
}

HRESULT CCmdDictionary::LookupUnitTypeName(LONG unitType, BSTR* result) {
    return Put<BSTR>(result, BSTR(DictUnitTypeName(UnitTypeIndex(prodLine_All, unitType))));
}

HRESULT CCmdDictionary::IsLocalUnit(LONG unitType, VARIANT_BOOL* result) {
    return PutBool(result, IsLocalUnitType(unitType));
}

HRESULT CCmdDictionary::UnitTypeFromIndex(LONG prodLine, LONG index, LONG* result) {
    return Put<LONG>(result, dict::UnitTypeFromIndex(prodLine, index));
}

// Device ids.

HRESULT CCmdDictionary::DeviceID(LONG unitType, LONG index, BSTR* result) {
    // The local unit behaves as a list with the single entry ".", without occupying the slot. This
    // member ignores index for it, while DeviceIDCount answers 1 and DeviceIDIndex answers 0; the
    // three have to agree.
    if (unitType == unitTypeLocal) {
        FireCacheChange(argDeviceID, CacheKey(unitType, 3));
        return Put<BSTR>(result, u".");
    }
    return Put(result, VariantArrayItem(DeviceIdList(unitType).list, index));
}

HRESULT CCmdDictionary::DeviceIDCount(LONG unitType, LONG* result) {
    if (unitType == unitTypeLocal) {
        FireCacheChange(argDeviceID, CacheKey(unitType, 3));
        return Put<LONG>(result, 1);
    }
    return Put(result, static_cast<LONG>(DeviceIdList(unitType).count));
}

// For the local unit the answer is 0 whatever text is given, which is why ValidDeviceID has to
// replace the text with "." itself.
HRESULT CCmdDictionary::DeviceIDIndex(LONG unitType, const BSTR& deviceID, LONG* result) {
    if (unitType == unitTypeLocal) {
        FireCacheChange(argDeviceID, CacheKey(unitType, 3));
        return Put<LONG>(result, 0);
    }
    return Put(result, VariantArrayFind(DeviceIdList(unitType).list, FirstCharacter(deviceID)));
}

// Keeps a device id whose first character is in the list; for the local unit it turns every text
// into ".". An unknown id is replaced by the first entry, and a unit type without device ids gives
// an empty text.
HRESULT CCmdDictionary::ValidDeviceID(LONG unitType, const BSTR& deviceID, BSTR* result) {
    LONG position = -1;
    DeviceIDIndex(unitType, deviceID, &position);
    if (position >= 0) {
        return Put<BSTR>(result, unitType == unitTypeLocal ? BSTR(u".") : deviceID);
    }
    LONG count = 0;
    DeviceIDCount(unitType, &count);
    if (count < 1) {
        return Put<BSTR>(result, {});
    }
    return DeviceID(unitType, 0, result);
}

// Groups.

HRESULT CCmdDictionary::Groups(LONG unitType, const BSTR& cmd, LONG index, BSTR* result) {
    // An unknown command is turned away before the slot is touched, so the list held there
    // survives, but the question is still announced under the key of id 0.
    if (!Find(cmd)) {
        FireCacheChange(argGroup, CacheKey(unitType, 4));
        return Put<BSTR>(result, {});
    }
    return Put(result, VariantArrayItem(GroupList(unitType, cmd).list, index));
}

HRESULT CCmdDictionary::GroupsCount(LONG unitType, const BSTR& cmd, LONG* result) {
    // An empty name is answered without an event, while a name that is not found is announced
    // first.
    if (cmd.empty()) {
        return Put<LONG>(result, 0);
    }
    if (!Find(cmd)) {
        FireCacheChange(argGroup, CacheKey(unitType, 4));
        return Put<LONG>(result, 0);
    }
    return Put(result, static_cast<LONG>(GroupList(unitType, cmd).count));
}

HRESULT CCmdDictionary::GroupsIndex(LONG unitType,
                                    const BSTR& cmd,
                                    const BSTR& group,
                                    LONG* result) {
    if (!Find(cmd)) {
        FireCacheChange(argGroup, CacheKey(unitType, 4));
        return Put<LONG>(result, -1);
    }
    return Put(result, VariantArrayFind(GroupList(unitType, cmd).list, FirstCharacter(group)));
}

// Returns the group text unchanged if its first character is among the command's groups, otherwise
// the first group. The count is asked before entry 0 is read, so a command without groups, or an
// unknown one, gives an empty text.
HRESULT CCmdDictionary::ValidGroup(LONG unitType,
                                   const BSTR& cmd,
                                   const BSTR& group,
                                   BSTR* result) {
    LONG position = -1;
    GroupsIndex(unitType, cmd, group, &position);
    if (position >= 0) {
        return Put(result, group);
    }
    LONG count = 0;
    GroupsCount(unitType, cmd, &count);
    return count >= 1 ? Groups(unitType, cmd, 0, result) : Put<BSTR>(result, {});
}

HRESULT CCmdDictionary::HasConstGroup(const BSTR& cmd, VARIANT_BOOL* result) {
    const CommandRecord* command = Find(cmd);
    return PutBool(result, command && command->HasConstGroup);
}

HRESULT CCmdDictionary::GroupsFromChannel(
    LONG unitType, const BSTR& cmd, const BSTR& chnl, LONG index, BSTR* result) {
    // The announced key has 8 in its lower half, where Groups uses 4, so a client can tell which
    // of the two group questions was asked.
    if (!Find(cmd)) {
        FireCacheChange(argGroup, CacheKey(unitType, 8));
        return Put<BSTR>(result, {});
    }
    return Put(result, VariantArrayItem(GroupsFromChannelList(unitType, cmd, chnl).list, index));
}

// The counterpart of GroupsCount, with the same difference between an empty name, which is silent,
// and an unknown one, which is announced.
HRESULT CCmdDictionary::GroupsFromChannelCount(LONG unitType,
                                               const BSTR& cmd,
                                               const BSTR& chnl,
                                               LONG* result) {
    if (cmd.empty()) {
        return Put<LONG>(result, 0);
    }
    if (!Find(cmd)) {
        FireCacheChange(argGroup, CacheKey(unitType, 8));
        return Put<LONG>(result, 0);
    }
    return Put(result, static_cast<LONG>(GroupsFromChannelList(unitType, cmd, chnl).count));
}

HRESULT CCmdDictionary::GroupsFromChannelIndex(
    LONG unitType, const BSTR& cmd, const BSTR& chnl, const BSTR& group, LONG* result) {
    if (!Find(cmd)) {
        FireCacheChange(argGroup, CacheKey(unitType, 8));
        return Put<LONG>(result, -1);
    }
    return Put(
        result,
        VariantArrayFind(GroupsFromChannelList(unitType, cmd, chnl).list, FirstCharacter(group)));
}

// Follows ValidGroup, but the fallback is the first group that has the given channel on this unit
// type, not simply the command's first group.
HRESULT CCmdDictionary::ValidGroupFromChannel(
    LONG unitType, const BSTR& cmd, const BSTR& chnl, const BSTR& group, BSTR* result) {
    LONG position = -1;
    GroupsFromChannelIndex(unitType, cmd, chnl, group, &position);
    if (position >= 0) {
        return Put(result, group);
    }
    LONG count = 0;
    GroupsFromChannelCount(unitType, cmd, chnl, &count);
    return count >= 1 ? GroupsFromChannel(unitType, cmd, chnl, 0, result) : Put<BSTR>(result, {});
}

// Channels.

HRESULT CCmdDictionary::ChannelsFromGroup(LONG unitType,
                                          const BSTR& group,
                                          LONG index,
                                          BSTR* result) {
    if (!FindGroupByName(group)) {
        FireCacheChange(argChannel, CacheKey(unitType, 8));
        return Put<BSTR>(result, {});
    }
    return Put(result, VariantArrayItem(GroupChannelList(unitType, group).list, index));
}

// Reads the number straight from the group record and does not build the channel list. The slot
// therefore stays as it was, and the question is announced again on each call until another member
// has stored the list.
HRESULT CCmdDictionary::ChannelsFromGroupCount(LONG unitType, const BSTR& group, LONG* result) {
    const GroupRecord* record = FindGroupByName(group);
    const std::uint32_t key = CacheKey(unitType, (record ? record->Id : 0) + 8);
    if (!record) {
        FireCacheChange(argChannel, key);
        return Put<LONG>(result, 0);
    }
    if (!m_cache.Has(kChannelSlot, key, {ListFamily::GroupChannels, unitType, record->Id, {}})) {
        FireCacheChange(argChannel, key);
    }
    // ChannelCounts is indexed by unit type, so the range test has to come first; a unit type
    // outside the table, such as a negative one, counts 0 channels.
    const LONG count =
        IsTableUnitType(unitType) ? record->ChannelCounts[static_cast<std::size_t>(unitType)] : 0;
    return Put(result, count);
}

HRESULT CCmdDictionary::ChannelsFromGroupIndex(LONG unitType,
                                               const BSTR& group,
                                               const BSTR& channel,
                                               LONG* result) {
    if (!FindGroupByName(group)) {
        FireCacheChange(argChannel, CacheKey(unitType, 8));
        return Put<LONG>(result, -1);
    }
    // Channels are compared as whole texts here, not by first character as groups are, because a
    // channel can be longer than one character.
    return Put(result, VariantArrayIndexOf(GroupChannelList(unitType, group).list, channel));
}

// Keeps a channel the group has, and otherwise gives the group's first one. The number comes from
// the record while the fallback entry comes from the built list.
HRESULT CCmdDictionary::ValidChannelFromGroup(LONG unitType,
                                              const BSTR& group,
                                              const BSTR& channel,
                                              BSTR* result) {
    LONG position = -1;
    ChannelsFromGroupIndex(unitType, group, channel, &position);
    if (position >= 0) {
        return Put(result, channel);
    }
    LONG count = 0;
    ChannelsFromGroupCount(unitType, group, &count);
    return count >= 1 ? ChannelsFromGroup(unitType, group, 0, result) : Put<BSTR>(result, {});
}

HRESULT CCmdDictionary::HasChannel(const BSTR& cmd, VARIANT_BOOL* result) {
    const CommandRecord* command = Find(cmd);
    return PutBool(result, command && command->HasChannel);
}

HRESULT CCmdDictionary::Channels(LONG unitType, const BSTR& cmd, LONG index, BSTR* result) {
    if (!Find(cmd)) {
        FireCacheChange(argChannel, CacheKey(unitType, 9));
        return Put<BSTR>(result, {});
    }
    return Put(result, VariantArrayItem(ChannelList(unitType, cmd).list, index));
}

HRESULT CCmdDictionary::ChannelsCount(LONG unitType, const BSTR& cmd, LONG* result) {
    // An unknown command counts 0 without an event, whereas Channels and ChannelsIndex announce
    // it.
    if (!Find(cmd)) {
        return Put<LONG>(result, 0);
    }
    return Put(result, static_cast<LONG>(ChannelList(unitType, cmd).count));
}

HRESULT CCmdDictionary::ChannelsIndex(LONG unitType,
                                      const BSTR& cmd,
                                      const BSTR& channel,
                                      LONG* result) {
    if (!Find(cmd)) {
        FireCacheChange(argChannel, CacheKey(unitType, 9));
        return Put<LONG>(result, -1);
    }
    return Put(result, VariantArrayIndexOf(ChannelList(unitType, cmd).list, channel));
}

// Same fallback as ValidChannelFromGroup, but over the merged channels of the command's groups.
HRESULT CCmdDictionary::ValidChannel(LONG unitType,
                                     const BSTR& cmd,
                                     const BSTR& channel,
                                     BSTR* result) {
    LONG position = -1;
    ChannelsIndex(unitType, cmd, channel, &position);
    if (position >= 0) {
        return Put(result, channel);
    }
    LONG count = 0;
    ChannelsCount(unitType, cmd, &count);
    return count >= 1 ? Channels(unitType, cmd, 0, result) : Put<BSTR>(result, {});
}

HRESULT CCmdDictionary::HasDiscreteChannel(const BSTR& cmd, VARIANT_BOOL* result) {
    const CommandRecord* command = Find(cmd);
    return PutBool(result, command && command->HasDiscreteChannel);
}

HRESULT CCmdDictionary::HasWildCard(const BSTR& grp, VARIANT_BOOL* result) {
    return PutBool(result, GroupHasWildCard(FindGroupByName(grp)));
}

// Values.

HRESULT CCmdDictionary::Values(const BSTR& cmd, LONG item, LONG index, BSTR* result) {
    // An item out of range ends here, before it can be turned into the slot of another list.
    if (!IsValueItem(item)) {
        return Put<BSTR>(result, {});
    }
    const CacheSlot& slot = ValueList(cmd, item, true);
    // ValueList stays silent for client-loaded values, so they are announced here on every call; a
    // table list is announced just when it is built.
    if (LoadedByClient(Find(cmd), item)) {
        FireCacheChange(argArg0 + item, slot.key);
    }
    return Put(result, VariantArrayItem(slot.list, index));
}

HRESULT CCmdDictionary::ValuesCount(const BSTR& cmd, LONG item, LONG* result) {
    if (!IsValueItem(item)) {
        return Put<LONG>(result, 0);
    }
    const CommandRecord* command = Find(cmd);
    const ValueArgRecord* block = CommandValueArg(command, item);
    const std::size_t slotIndex = kFirstValueSlot + static_cast<std::size_t>(item);
    // A text box is counted from its record, without building a list. The event carries whatever
    // key the slot holds at that moment.
    if (block && block->CtrlType == ctrlType_Textbox) {
        FireCacheChange(argArg0 + item, m_cache.Slot(slotIndex).key);
        return Put<LONG>(result, HasNoTableValues(command) ? 0 : block->Steps);
    }
    // Has to be worked out before ValueList runs, because that call fills the slot and the list
    // would then look as if it had been there all along.
    const bool built = !LoadedByClient(command, item) &&
                       !m_cache.Has(slotIndex,
                                    CacheKey(command ? command->Id : 0, 6),
                                    {ListFamily::Values, command ? command->Id : 0, item, {}});
    const CacheSlot& slot = ValueList(cmd, item, true);
    // A build announces itself; the count is announced on every other call too.
    if (!built) {
        FireCacheChange(argArg0 + item, slot.key);
    }
    return Put(result, static_cast<LONG>(slot.count));
}

HRESULT CCmdDictionary::ValuesIndex(const BSTR& cmd, LONG item, const BSTR& value, LONG* result) {
    if (!IsValueItem(item)) {
        return Put<LONG>(result, -1);
    }
    // A search does not store an empty list, so looking for a value leaves the slot untouched when
    // the command has no table values.
    const CacheSlot& slot = ValueList(cmd, item, false);
    if (LoadedByClient(Find(cmd), item)) {
        FireCacheChange(argArg0 + item, slot.key);
    }
    return Put(result, VariantArrayIndexOf(slot.list, value));
}

// Returns value if it is acceptable and a replacement if not. Texts are checked against the list;
// numbers against its first and last entries, which are taken as the lower and upper bound, so the
// list has to be in ascending order. An unknown command or item, or another data type, gives S_OK
// and leaves the result as the caller passed it.
HRESULT CCmdDictionary::ValidValue(const BSTR& cmd, LONG item, const BSTR& value, BSTR* result) {
    if (!result) {
        return E_POINTER;
    }
    const ValueArgRecord* block = ItemOf(cmd, item);
    if (!block) {
        return S_OK;
    }
    // The blank flag is a bit within DataType, so it is masked off before the remaining type is
    // compared.
    const bool allowEmpty = (block->DataType & cmdArgTypeBlank) != 0;
    const std::int32_t base = block->DataType & ~cmdArgTypeBlank;
    LONG count = 0;
    if (base == cmdArgTypeStr) {
        LONG position = -1;
        ValuesIndex(cmd, item, value, &position);
        // A text box accepts text that is not in its list.
        if (position >= 0 || block->CtrlType == ctrlType_Textbox) {
            *result = value;
            return S_OK;
        }
        ValuesCount(cmd, item, &count);
        // If blank is allowed, an unknown text becomes blank and not the first value; the same
        // happens if there are no values to fall back on.
        if (!allowEmpty && count >= 1) {
            return Values(cmd, item, 0, result);
        }
        result->clear();
        return S_OK;
    }
    if (base != cmdArgTypeInt && base != cmdArgTypeFloat) {
        return S_OK;
    }
    // Must come before the range check, where an empty text has no number and would be replaced by
    // the first value.
    if (allowEmpty && value.empty()) {
        result->clear();
        return S_OK;
    }
    ValuesCount(cmd, item, &count);
    BSTR first;
    BSTR last;
    Values(cmd, item, 0, &first);
    Values(cmd, item, count - 1, &last);
    // Reads both types as double so that one comparison serves them. A text that is not a number
    // gives no value and ends in the fallback to the first entry.
    const auto read = [&](const BSTR& text) -> std::optional<double> {
        if (base == cmdArgTypeInt) {
            const auto v = TextToInteger(text);
            return v ? std::optional<double>(*v) : std::nullopt;
        }
        return TextToFloat(text);
    };
    const std::optional<double> lo = read(first);
    const std::optional<double> hi = read(last);
    std::optional<double> v;
    if (!value.empty()) {
        v = read(value);
    }
    // With bounds "0" and "10", "5" is returned as written, "12" becomes "10", and "-3", "abc" or
    // an empty text becomes "0". If a bound cannot be read, the first entry is returned too.
    if (lo && hi && v && *lo <= *v && *v <= *hi) {
        *result = value;
    } else if (lo && hi && v && *v > *hi) {
        // A number above the range becomes the last value, not the first.
        *result = last;
    } else {
        *result = first;
    }
    return S_OK;
}

HRESULT CCmdDictionary::ValueCtrlType(const BSTR& cmd, LONG item, LONG* result) {
    const ValueArgRecord* block = ItemOf(cmd, item);
    return Put<LONG>(result, block ? block->CtrlType : ctrlType_None);
}

HRESULT CCmdDictionary::ValueLabel(const BSTR& cmd, LONG item, BSTR* result) {
    const ValueArgRecord* block = ItemOf(cmd, item);
    return Put<BSTR>(result, block ? block->Label : BSTR());
}

HRESULT CCmdDictionary::ValueArgDescription(const BSTR& cmd, LONG item, BSTR* result) {
    const ValueArgRecord* block = ItemOf(cmd, item);
    return Put<BSTR>(result, block ? block->ValueDescription : BSTR());
}

HRESULT CCmdDictionary::ValueArgCount(const BSTR& cmd, LONG* result) {
    const CommandRecord* command = Find(cmd);
    // These kinds report no arguments whatever their record says; for signal generators the number
    // depends on the signal type and comes from SigGenArgCount.
    const bool none = !command || command->Kind == cmdKindFilter ||
                      command->Kind == cmdKindMatrix || command->Kind == cmdKindSigGen;
    return Put<LONG>(result, none ? 0 : static_cast<LONG>(command->ValueArgCount));
}

HRESULT CCmdDictionary::ValueArgType(const BSTR& cmd, LONG item, LONG* result) {
    const ValueArgRecord* block = ItemOf(cmd, item);
    return Put<LONG>(result, block ? block->DataType : cmdArgTypeNone);
}

// For an unknown command or item, and for filter commands, the variant is left as the caller
// passed it, still with S_OK, so the caller should initialise it.
HRESULT CCmdDictionary::ValueArgIncrement(const BSTR& cmd, LONG item, VARIANT* result) {
    if (!result) {
        return E_POINTER;
    }
    const ValueArgRecord* block = ItemOf(cmd, item);
    if (!block || IsKind(cmd, cmdKindFilter)) {
        return S_OK;
    }
    ArgIncrement(*block, *result);
    return S_OK;
}

HRESULT CCmdDictionary::AllowEmptyValue(const BSTR& cmd, LONG item, VARIANT_BOOL* result) {
    const ValueArgRecord* block = ItemOf(cmd, item);
    return PutBool(result, block && (block->DataType & cmdArgTypeBlank) != 0);
}

// Puts a list the client obtained elsewhere into the slot of its item, which Values, ValuesCount
// and ValuesIndex then read. val identifies the list and goes into the upper half of the key.
// Nothing is announced here; those three send the key when they are asked.
HRESULT CCmdDictionary::LoadItemValues(LONG item, const VARIANT& varValues, LONG val) {
    if (!IsValueItem(item)) {
        return S_OK;
    }
    const std::size_t slot = kFirstValueSlot + static_cast<std::size_t>(item);
    const std::uint32_t key = CacheKey(val, 6);
    const ListInputs inputs{ListFamily::LoadedValues, val, 0, {}};
    // Two command objects can give one cache id (the maximum-mics and last-mic-on rows share
    // their codes; a matrix id can equal a GPIO one), so a held list is kept only when it is the
    // same list.
    if (VariantArrayCount(varValues) == 0) {
        // An empty list clears the slot, so values of an earlier command cannot be read as
        // belonging to this one; the key goes back to 0.
        m_cache.Store(slot, 0, {}, com::Variant());
    } else if (!m_cache.Has(slot, key, inputs) || !(m_cache.Slot(slot).list == varValues)) {
        m_cache.Store(slot, key, inputs, varValues);
    }
    return S_OK;
}

HRESULT CCmdDictionary::ValuesID(LONG item, std::int16_t* result) {
    if (!IsValueItem(item)) {
        return Put<std::int16_t>(result, 0);
    }
    const CacheSlot& slot = m_cache.Slot(kFirstValueSlot + static_cast<std::size_t>(item));
    return Put(result, static_cast<std::int16_t>(slot.key & 0xFFFF));
}

HRESULT CCmdDictionary::CommandDescription(const BSTR& cmd, BSTR* result) {
    const CommandRecord* command = Find(cmd);
    return Put<BSTR>(result, command ? command->Description : BSTR());
}

HRESULT CCmdDictionary::ArgumentDescription(const BSTR& cmd, BSTR* result) {
    const CommandRecord* command = Find(cmd);
    return Put<BSTR>(result, command ? command->ArgumentDescription : BSTR());
}

// Command sets.

HRESULT CCmdDictionary::DictionaryCmd(LONG index, BSTR* result) {
    // Reads the command set that was loaded last and never builds one. Before LoadCmdSet or
    // DictionaryCmds has run, the slot is empty.
    return Put(result, VariantArrayItem(m_cache.Slot(kCommandSetSlot).list, index));
}

HRESULT CCmdDictionary::DictionaryCmdCount(LONG* result) {
    const CacheSlot& slot = m_cache.Slot(kCommandSetSlot);
    // Sent on every call, as the commands have no build that could announce them.
    FireCacheChange(argCommand, slot.key);
    return Put(result, static_cast<LONG>(slot.count));
}

HRESULT CCmdDictionary::DictionaryCmdIndex(const BSTR& cmd, LONG* result) {
    return Put(result, VariantArrayIndexOf(m_cache.Slot(kCommandSetSlot).list, cmd));
}

// Keeps a command that is in the loaded set and otherwise gives the set's first one, or an empty
// text if nothing is loaded. The slot's count is read directly, which avoids the event
// DictionaryCmdCount would send.
HRESULT CCmdDictionary::ValidDictionaryCmd(const BSTR& cmd, BSTR* result) {
    LONG position = -1;
    DictionaryCmdIndex(cmd, &position);
    if (position >= 0) {
        return Put(result, cmd);
    }
    return m_cache.Slot(kCommandSetSlot).count >= 1 ? DictionaryCmd(0, result)
                                                    : Put<BSTR>(result, {});
}

HRESULT CCmdDictionary::DictionaryCmdSetID(LONG* result) {
    return Put<LONG>(result, static_cast<LONG>(m_cache.Slot(kCommandSetSlot).key >> 16));
}

// Stores the client's list of commands for a set and unit type. If a list for the same pair is
// already held, it stays and varCmds is not compared with it; LoadCmdSet gets round this by
// clearing the cache first. An empty list does not count as held and is replaced.
HRESULT CCmdDictionary::DictionaryCmds(LONG cmdSetID, LONG unitType, const VARIANT& varCmds) {
    const std::uint32_t key = CacheKey(unitType, cmdSetID);
    const ListInputs inputs{ListFamily::Commands, unitType, cmdSetID, {}};
    if (!m_cache.Has(kCommandSetSlot, key, inputs)) {
        m_cache.Store(kCommandSetSlot, key, inputs, varCmds);
    }
    return S_OK;
}

HRESULT CCmdDictionary::LoadCmdSet(LONG cmdSetID, LONG unitType) {
    // Empties all thirteen slots, not just the one for commands, so values given through
    // LoadItemValues have to be loaded again afterwards. This happens before the set is looked up,
    // so the cache is empty even when the call ends with E_NOINTERFACE.
    m_cache.Clear();
    const CmdSetIDs set = GetCmdSetIDs(cmdSetID, unitType);
    if (!set.offered) {
        return E_NOINTERFACE;
    }
    com::Variant names;
    // A set that is offered but has no ids leaves names an empty variant, which is stored with
    // count 0, and the call still succeeds.
    if (!set.ids.empty()) {
        std::vector<com::Bstr> texts;
        for (const std::int16_t id : set.ids) {
            const CommandRecord* command = FindCommandById(id);
            // An id without a record adds a blank entry instead of being skipped, so position n in
            // the list stays the nth id of the set.
            texts.push_back(command ? command->Name : com::Bstr());
        }
        StringsToVariantArray(texts, names);
    }
    return DictionaryCmds(cmdSetID, unitType, names);
}

// Kinds and command objects.

HRESULT CCmdDictionary::IsFilterCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindFilter));
}

HRESULT CCmdDictionary::IsMatrixCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindMatrix));
}

HRESULT CCmdDictionary::IsRefSelCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindRefSel));
}

HRESULT CCmdDictionary::IsMeterCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindMeter));
}

HRESULT CCmdDictionary::IsRefSetCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindRefSet));
}

HRESULT CCmdDictionary::IsSigGenCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindSigGen));
}

HRESULT CCmdDictionary::IsGPIOStatusCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindGPIOStatus));
}

HRESULT CCmdDictionary::IsERefCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindERef));
}

HRESULT CCmdDictionary::IsMMaxCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindMMax));
}

HRESULT CCmdDictionary::IsLMOCmd(const BSTR& cmd, VARIANT_BOOL* result) {
    return PutBool(result, IsKind(cmd, cmdKindLMO));
}

// Type 3 takes three arguments, types 1, 2, 4 and 5 take two, and any other number gives 0.
HRESULT CCmdDictionary::SigGenArgCount(LONG signalType, LONG* result) {
    LONG count = 0;
    if (signalType == 3) {
        count = 3;
    } else if (signalType == 1 || signalType == 2 || signalType == 4 || signalType == 5) {
        count = 2;
    }
    return Put(result, count);
}

HRESULT CCmdDictionary::GPIOStatusPinValues(LONG unitType, LONG port, VARIANT* result) {
    if (!result) {
        return E_POINTER;
    }
    std::u16string_view pins;
    // The port is decided first: any port but 1 gives "22" whatever the unit type is. On port 1 a
    // unit type not named below leaves the text empty.
    if (port != 1) {
        pins = u"22";
    } else if (unitType == unitTypeDovrancePlux) {
        pins = u"2,4,6,8,10,12,14,16|24";
    } else if (unitType == unitTypeDovranceMerq) {
        pins = u"2,4,6,8,10,12,14,16,21,22,23,24";
    } else if (unitType == unitTypeDovranceJyr ||
               (unitType >= unitTypeDovranceQZ && unitType <= unitTypeDovranceNirv)) {
        pins = u"2,4,6,8,10,12,14,16";
    }
    ListToVariantArray(pins, *result);
    return S_OK;
}

HRESULT CCmdDictionary::FilterCommand(const BSTR& cmd,
                                      const BSTR& grp,
                                      LONG filterType,
                                      IFilterCmd** result) {
    // The lambda captures by reference, which is sound because MakeCommandObject runs it before
    // returning.
    return MakeCommandObject<IFilterCmd, CFilterCmd>(
        result, [&](CFilterCmd& o) { o.LoadFilterCmd(cmd, grp, filterType); });
}

HRESULT CCmdDictionary::MatrixCommand(
    const BSTR& cmd, const BSTR& grp, const BSTR& chnl, LONG unitType, IMatrixCmd** result) {
    return MakeCommandObject<IMatrixCmd, CMatrixCmd>(
        result, [&](CMatrixCmd& o) { o.LoadMatrixCmd(cmd, grp, chnl, unitType); });
}

HRESULT CCmdDictionary::RefSelCommand(const BSTR& grp, LONG unitType, IRefSelCmd** result) {
    return MakeCommandObject<IRefSelCmd, CRefSelCmd>(
        result, [&](CRefSelCmd& o) { o.LoadRefSelCmd(grp, unitType); });
}

HRESULT CCmdDictionary::MeterCommand(const BSTR& cmd, const BSTR& grp, IMeterCmd** result) {
    return MakeCommandObject<IMeterCmd, CMeterCmd>(result,
                                                   [&](CMeterCmd& o) { o.LoadMeterCmd(cmd, grp); });
}

HRESULT CCmdDictionary::RefSetCommand(const BSTR& grp, LONG unitType, IRefSetCmd** result) {
    return MakeCommandObject<IRefSetCmd, CRefSetCmd>(
        result, [&](CRefSetCmd& o) { o.LoadRefSetCmd(grp, unitType); });
}

HRESULT CCmdDictionary::ERefCommand(const BSTR& grp, LONG unitType, IERefCmd** result) {
    return MakeCommandObject<IERefCmd, CERefCmd>(
        result, [&](CERefCmd& o) { o.LoadERefCmd(grp, unitType); });
}

HRESULT CCmdDictionary::MMaxCommand(const BSTR& chnl, LONG unitType, IMMaxCmd** result) {
    return MakeCommandObject<IMMaxCmd, CMMaxCmd>(
        result, [&](CMMaxCmd& o) { o.LoadMMaxCmd(chnl, unitType); });
}

HRESULT CCmdDictionary::LMOCommand(const BSTR& chnl, LONG unitType, ILMOCmd** result) {
    return MakeCommandObject<ILMOCmd, CLMOCmd>(result,
                                               [&](CLMOCmd& o) { o.LoadLMOCmd(chnl, unitType); });
}

// Uses a temporary object to produce one text. The destination group is set after the load and
// before the text is read, and that order has to stay. ComPtr releases the object on return; the
// text is a separate string and outlives it. The other description members below follow the same
// pattern without the extra step.
HRESULT CCmdDictionary::MatrixCmdValueArgDescription(const BSTR& cmd,
                                                     const BSTR& grp,
                                                     const BSTR& chnl,
                                                     LONG unitType,
                                                     const BSTR& destGrp,
                                                     LONG item,
                                                     BSTR* result) {
    const com::ComPtr<CMatrixCmd> object = com::Make<CMatrixCmd>();
    object->LoadMatrixCmd(cmd, grp, chnl, unitType);
    object->put_MatrixCmdDestCurrentGroup(destGrp);
    BSTR text;
    object->MatrixCmdValueDescription(item, &text);
    return Put(result, std::move(text));
}

// Describes the meter types as a whole, so there is no item to choose.
HRESULT CCmdDictionary::MeterTypesDescription(const BSTR& cmd, const BSTR& grp, BSTR* result) {
    const com::ComPtr<CMeterCmd> object = com::Make<CMeterCmd>();
    object->LoadMeterCmd(cmd, grp);
    BSTR text;
    object->MeterTypesDescription(&text);
    return Put(result, std::move(text));
}

HRESULT CCmdDictionary::FilterCmdValueArgDescription(
    const BSTR& cmd, const BSTR& grp, LONG filterType, LONG item, BSTR* result) {
    const com::ComPtr<CFilterCmd> object = com::Make<CFilterCmd>();
    object->LoadFilterCmd(cmd, grp, filterType);
    BSTR text;
    object->FilterCmdValueDescription(item, &text);
    return Put(result, std::move(text));
}

// The unit type is needed twice, once to load the object and once to ask for the description; both
// calls must get the same one. The reference and microphone descriptions below do this too.
HRESULT CCmdDictionary::ERefCmdValueArgDescription(const BSTR& refGrp,
                                                   LONG unitType,
                                                   LONG item,
                                                   BSTR* result) {
    const com::ComPtr<CERefCmd> object = com::Make<CERefCmd>();
    object->LoadERefCmd(refGrp, unitType);
    BSTR text;
    object->ERefCmdValueDescription(unitType, item, &text);
    return Put(result, std::move(text));
}

HRESULT CCmdDictionary::RefSelCmdValueArgDescription(const BSTR& refGrp,
                                                     LONG unitType,
                                                     LONG item,
                                                     BSTR* result) {
    const com::ComPtr<CRefSelCmd> object = com::Make<CRefSelCmd>();
    object->LoadRefSelCmd(refGrp, unitType);
    BSTR text;
    object->RefArgsDescription(unitType, item, &text);
    return Put(result, std::move(text));
}

HRESULT CCmdDictionary::RefSetCmdValueArgDescription(const BSTR& refGrp,
                                                     LONG unitType,
                                                     BSTR* result) {
    const com::ComPtr<CRefSetCmd> object = com::Make<CRefSetCmd>();
    object->LoadRefSetCmd(refGrp, unitType);
    BSTR text;
    object->RefChannelsDescription(unitType, &text);
    return Put(result, std::move(text));
}

// The text in grp is passed where MMaxCommand passes its channel; LMOCmdValueArgDescription does
// the same with respect to LMOCommand.
HRESULT CCmdDictionary::MMaxCmdValueArgDescription(const BSTR& grp, LONG unitType, BSTR* result) {
    const com::ComPtr<CMMaxCmd> object = com::Make<CMMaxCmd>();
    object->LoadMMaxCmd(grp, unitType);
    BSTR text;
    object->MMaxChannelsDescription(unitType, &text);
    return Put(result, std::move(text));
}

HRESULT CCmdDictionary::LMOCmdValueArgDescription(const BSTR& grp, LONG unitType, BSTR* result) {
    const com::ComPtr<CLMOCmd> object = com::Make<CLMOCmd>();
    object->LoadLMOCmd(grp, unitType);
    BSTR text;
    object->LMOChannelsDescription(unitType, &text);
    return Put(result, std::move(text));
}

// Descriptions.

HRESULT CCmdDictionary::UnitTypeDescription(LONG unitType, BSTR* result) {
    // Types outside the table, the local unit among them, have no character of their own and are
    // shown with ".".
    const std::u16string_view character =
        IsTableUnitType(unitType) ? UnitTypeToChar(unitType) : u".";
    return Put(
        result,
        Truncated(std::u16string(character) + u" - " + std::u16string(DictUnitTypeName(unitType))));
}

HRESULT CCmdDictionary::AllUnitTypeDescriptions(LONG prodLine,
                                                VARIANT_BOOL incLocal,
                                                BSTR* result) {
    // The local unit adds one more index after the range: with five types the loop runs from 0 to
    // 5, and 5 is the position UnitTypeIDIndex gives for ".".
    const std::size_t count = UnitTypeRange(prodLine).count + (incLocal ? 1 : 0);
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        BSTR line;
        UnitTypeDescription(dict::UnitTypeFromIndex(prodLine, static_cast<LONG>(i)), &line);
        // The break goes before each line but the first, so the text does not end in an empty
        // line. Each line is limited to 255 units, the joined text is not.
        if (i > 0) {
            text += u"\r\n";
        }
        text += line;
    }
    return Put(result, std::move(text));
}

// Puts the unit type on the first line and its device id ranges on the second. The wording " = Any
// Device ID" is attached directly to the formatted ranges, so it reads as an explanation of their
// last entry.
HRESULT CCmdDictionary::DeviceIDDescription(LONG unitType, VARIANT_BOOL incLocal, BSTR* result) {
    const std::u16string_view character =
        IsTableUnitType(unitType) ? UnitTypeToChar(unitType) : u".";
    std::u16string text = std::u16string(character) + u" - " +
                          std::u16string(DictUnitTypeName(unitType)) + u"\r\nDevice ID: " +
                          FormatRangeList(DeviceIDRangeList(unitType)) + u" = Any Device ID";
    if (incLocal) {
        text += u"\r\n. = Local Device ID";
    }
    return Put(result, std::move(text));
}

HRESULT CCmdDictionary::GroupDescription(const BSTR& grp, BSTR* result) {
    const GroupRecord* group = FindGroupByName(grp);
    // An unknown group gives an empty text, which AllGroupDescriptions takes as its signal to
    // stop.
    if (!group) {
        return Put<BSTR>(result, {});
    }
    return Put(
        result,
        Truncated(std::u16string(group->Letter) + u" - " + std::u16string(group->Description)));
}

// Joins the descriptions of the command's groups, one to a line. The result is written just once,
// at the end; with no groups it stays as the caller passed it, and the call still returns S_OK.
HRESULT CCmdDictionary::AllGroupDescriptions(LONG unitType, const BSTR& cmd, BSTR* result) {
    if (!result) {
        return E_POINTER;
    }
    LONG count = 0;
    GroupsCount(unitType, cmd, &count);
    if (count == 0) {
        return S_OK;
    }
    std::u16string text;
    for (LONG i = 0; i < count; ++i) {
        BSTR letter;
        BSTR line;
        Groups(unitType, cmd, i, &letter);
        GroupDescription(letter, &line);
        // All or nothing: if the second of three groups has no description, the first one's text
        // is dropped as well and the result is left alone.
        if (line.empty()) {
            return S_OK;
        }
        if (i > 0) {
            text += u"\r\n";
        }
        text += line;
    }
    *result = std::move(text);
    return S_OK;
}

HRESULT CCmdDictionary::ChannelDescription(const BSTR& cmd,
                                           LONG unitType,
                                           const BSTR& grp,
                                           BSTR* result) {
    std::u16string shown = FormatRangeList(dict::GroupChannelList(FindGroupByName(grp), unitType));
    // Removes trailing characters that occur in the given set, in whatever order they stand, so
    // "1, 2, *" shrinks to "1, 2".
    const auto trim = [&shown](std::u16string_view characters) {
        while (!shown.empty() && characters.find(shown.back()) != std::u16string_view::npos) {
            shown.pop_back();
        }
    };
    const CommandRecord* command = Find(cmd);
    // A command with discrete channels does not offer the wildcard, so the asterisk and the
    // separator before it are cut off. For other commands a closing asterisk stays and is
    // explained: "1, 2, *" becomes "1, 2, * = All Channels".
    if (command && command->HasDiscreteChannel) {
        trim(u", *");
    } else if (!shown.empty() && shown.back() == u'*') {
        shown += u" = All Channels";
    } else {
        trim(u", *");
    }
    // Tested after the trimming, since a list made up of the wildcard alone can become empty
    // there; the label is then left out as well.
    if (shown.empty()) {
        return Put<BSTR>(result, {});
    }
    return Put(result, Truncated(u"Channels: " + shown));
}

// Telco lists.

HRESULT CCmdDictionary::TelcoUnitTypeID(LONG prodLine, LONG unitType, BSTR* result) {
    // The line is mapped first because the membership test, the list and the index must refer to
    // the same line. An index from the caller's own product line could point at another entry of
    // the telco list.
    const LONG line = TelcoLine(prodLine);
    if (!dict::UnitInProdLine(unitType, line)) {
        return Put<BSTR>(result, {});
    }
    return Put(result,
               VariantArrayItem(TelcoList(line, false).list, UnitTypeIndex(line, unitType)));
}

// Counts the id list; like the other telco questions it sends no event.
HRESULT CCmdDictionary::TelcoUnitTypeCount(LONG prodLine, LONG* result) {
    return Put(result, static_cast<LONG>(TelcoList(prodLine, false).count));
}

HRESULT CCmdDictionary::TelcoUnitTypeIDIndex(LONG prodLine, const BSTR& typeID, LONG* result) {
    return Put(result, VariantArrayFind(TelcoList(prodLine, false).list, FirstCharacter(typeID)));
}

HRESULT CCmdDictionary::TelcoUnitTypeName(LONG prodLine, LONG unitType, BSTR* result) {
    const LONG line = TelcoLine(prodLine);
    if (!dict::UnitInProdLine(unitType, line)) {
        return Put<BSTR>(result, {});
    }
    // Reads the name list from its own slot, at the same index TelcoUnitTypeID uses for the id.
    return Put(result, VariantArrayItem(TelcoList(line, true).list, UnitTypeIndex(line, unitType)));
}

}  // namespace dict
