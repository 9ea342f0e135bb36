/*
 * Implements ICmdDictionary as a COM object whose public members answer queries about unit types,
 * devices, commands, groups, channels and values. The private list helpers return references to
 * cache slots, and Ensure is the step that fills a slot when it does not yet hold the wanted list
 * and then announces it through FireCacheChange. The state shared by the calls is m_cache, so a
 * query can change what a slot holds even when it looks like a plain read. Some members take lists
 * in from the client instead of answering, and later queries depend on what was loaded.
 */
#pragma once

#include <cstdint>

#include "dictionary/arg_cache.h"
#include "dictionary/cmd_dictionary_interfaces.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"

namespace dict {

// CmdDictionary: what may stand in each field of a command line, from the command, group and
// command-object tables, with the lists it builds kept in its cache. An apartment object: it
// takes no locks and serves one thread at a time. OnCmdArgCacheChange fires synchronously on the
// calling thread inside the member that builds (or is asked for) a list, so a sink may call back.
class CCmdDictionary
    : public com::Object<com::DispatchImpl<ICmdDictionary>,
                         com::SupportErrorInfoImpl<ICmdDictionary>,
                         com::ConnectionPointContainerImpl<_ICmdDictionaryEvents>> {
  public:
    // Takes the unit type before the product line, the reverse of the members that follow. Both
    // are LONG, so swapped arguments compile without a warning.
    HRESULT UnitInProdLine(LONG unitType, LONG prodLine, VARIANT_BOOL* result) override;
    HRESULT UnitTypeID(LONG prodLine, LONG unitType, BSTR* result) override;
    HRESULT UnitTypeCount(LONG prodLine, LONG* result) override;
    HRESULT UnitTypeName(LONG prodLine, LONG unitType, BSTR* result) override;
    HRESULT UnitTypeIDIndex(LONG prodLine, const BSTR& typeID, LONG* result) override;
    HRESULT ValidUnitTypeID(LONG prodLine, const BSTR& typeID, BSTR* result) override;
    // Takes a position in the list, unlike UnitTypeID, whose second argument is a unit type. The
    // two calls look alike but cannot be looped over in the same way.
    HRESULT DeviceID(LONG unitType, LONG index, BSTR* result) override;
    HRESULT DeviceIDCount(LONG unitType, LONG* result) override;
    HRESULT DeviceIDIndex(LONG unitType, const BSTR& deviceID, LONG* result) override;
    HRESULT ValidDeviceID(LONG unitType, const BSTR& deviceID, BSTR* result) override;
    // The group list depends on both the unit type and the command, the same two inputs GroupList
    // takes. Changing either one means a different list, so an index obtained for one command must
    // not be reused for another.
    HRESULT Groups(LONG unitType, const BSTR& cmd, LONG index, BSTR* result) override;
    HRESULT GroupsCount(LONG unitType, const BSTR& cmd, LONG* result) override;
    HRESULT GroupsIndex(LONG unitType, const BSTR& cmd, const BSTR& group, LONG* result) override;
    HRESULT HasConstGroup(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT ValidGroup(LONG unitType, const BSTR& cmd, const BSTR& group, BSTR* result) override;
    // Depends on the unit type and the group but not on the command, which is why GroupChannelList
    // has no cmd parameter. The Channels family further down starts from the command instead and
    // uses no group.
    HRESULT ChannelsFromGroup(LONG unitType, const BSTR& group, LONG index, BSTR* result) override;
    HRESULT ChannelsFromGroupCount(LONG unitType, const BSTR& group, LONG* result) override;
    HRESULT ChannelsFromGroupIndex(LONG unitType,
                                   const BSTR& group,
                                   const BSTR& channel,
                                   LONG* result) override;
    HRESULT HasChannel(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT ValidChannelFromGroup(LONG unitType,
                                  const BSTR& group,
                                  const BSTR& channel,
                                  BSTR* result) override;
    // The item number selects which value of the command is meant, and the index selects an entry
    // within that item's list. Both are LONG and stand side by side, so keep their order when
    // forwarding them.
    HRESULT Values(const BSTR& cmd, LONG item, LONG index, BSTR* result) override;
    HRESULT ValuesCount(const BSTR& cmd, LONG item, LONG* result) override;
    HRESULT ValuesIndex(const BSTR& cmd, LONG item, const BSTR& value, LONG* result) override;
    HRESULT ValidValue(const BSTR& cmd, LONG item, const BSTR& value, BSTR* result) override;
    HRESULT ValueCtrlType(const BSTR& cmd, LONG item, LONG* result) override;
    HRESULT ValueLabel(const BSTR& cmd, LONG item, BSTR* result) override;
    HRESULT CommandDescription(const BSTR& cmd, BSTR* result) override;
    HRESULT ArgumentDescription(const BSTR& cmd, BSTR* result) override;
    HRESULT DictionaryCmd(LONG index, BSTR* result) override;
    HRESULT DictionaryCmdCount(LONG* result) override;
    HRESULT DictionaryCmdIndex(const BSTR& cmd, LONG* result) override;
    HRESULT ValidDictionaryCmd(const BSTR& cmd, BSTR* result) override;
    HRESULT DictionaryCmdSetID(LONG* result) override;
    // Takes a command list in through varCmds, despite a name that reads like a getter: there is
    // no result parameter. The set id and unit type come in the same order as in LoadCmdSet.
    HRESULT DictionaryCmds(LONG cmdSetID, LONG unitType, const VARIANT& varCmds) override;
    HRESULT LookupUnitType(const BSTR& unitTypeName, LONG* result) override;
    HRESULT LookupUnitTypeName(LONG unitType, BSTR* result) override;
    HRESULT IsLocalUnit(LONG unitType, VARIANT_BOOL* result) override;
    HRESULT UnitTypeFromIndex(LONG prodLine, LONG index, LONG* result) override;
    // Unlike a failed lookup, a set that is not offered for the unit type is reported through the
    // HRESULT, so callers have to check the return value here.
    HRESULT LoadCmdSet(LONG cmdSetID, LONG unitType) override;
    HRESULT ValueArgCount(const BSTR& cmd, LONG* result) override;
    HRESULT ValueArgType(const BSTR& cmd, LONG item, LONG* result) override;
    HRESULT ValueArgIncrement(const BSTR& cmd, LONG item, VARIANT* result) override;
    HRESULT IsFilterCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    // Selected by command, group and filter type without a unit type, whereas MatrixCommand and
    // RefSelCommand need one.
    HRESULT FilterCommand(const BSTR& cmd,
                          const BSTR& grp,
                          LONG filterType,
                          IFilterCmd** result) override;
    // Supplies the values that ValueList hands back for the kinds served by command objects. For
    // those kinds the load has to come before Values, ValuesCount, ValuesIndex or ValidValue is
    // asked about the item.
    HRESULT LoadItemValues(LONG item, const VARIANT& varValues, LONG val) override;
    HRESULT ValuesID(LONG item, std::int16_t* result) override;
    HRESULT IsMatrixCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT MatrixCommand(const BSTR& cmd,
                          const BSTR& grp,
                          const BSTR& chnl,
                          LONG unitType,
                          IMatrixCmd** result) override;
    HRESULT IsRefSelCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT RefSelCommand(const BSTR& grp, LONG unitType, IRefSelCmd** result) override;
    HRESULT IsMeterCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT MeterCommand(const BSTR& cmd, const BSTR& grp, IMeterCmd** result) override;
    HRESULT IsRefSetCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT RefSetCommand(const BSTR& grp, LONG unitType, IRefSetCmd** result) override;
    HRESULT IsSigGenCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT SigGenArgCount(LONG signalType, LONG* result) override;
    HRESULT IsGPIOStatusCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT GPIOStatusPinValues(LONG unitType, LONG port, VARIANT* result) override;
    HRESULT IsERefCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT ERefCommand(const BSTR& grp, LONG unitType, IERefCmd** result) override;
    HRESULT UnitTypeDescription(LONG unitType, BSTR* result) override;
    HRESULT AllUnitTypeDescriptions(LONG prodLine, VARIANT_BOOL incLocal, BSTR* result) override;
    HRESULT DeviceIDDescription(LONG unitType, VARIANT_BOOL incLocal, BSTR* result) override;
    HRESULT GroupDescription(const BSTR& grp, BSTR* result) override;
    HRESULT AllGroupDescriptions(LONG unitType, const BSTR& cmd, BSTR* result) override;
    // Puts the command before the unit type, while AllGroupDescriptions just above puts the unit
    // type first.
    HRESULT ChannelDescription(const BSTR& cmd,
                               LONG unitType,
                               const BSTR& grp,
                               BSTR* result) override;
    HRESULT ValueArgDescription(const BSTR& cmd, LONG item, BSTR* result) override;
    // Carries two groups: grp belongs with chnl and selects the matrix command as in
    // MatrixCommand, while destGrp is an additional input for the description. Both are BSTR, so a
    // mix-up is not caught by the compiler.
    HRESULT MatrixCmdValueArgDescription(const BSTR& cmd,
                                         const BSTR& grp,
                                         const BSTR& chnl,
                                         LONG unitType,
                                         const BSTR& destGrp,
                                         LONG item,
                                         BSTR* result) override;
    HRESULT MeterTypesDescription(const BSTR& cmd, const BSTR& grp, BSTR* result) override;
    HRESULT FilterCmdValueArgDescription(
        const BSTR& cmd, const BSTR& grp, LONG filterType, LONG item, BSTR* result) override;
    HRESULT ERefCmdValueArgDescription(const BSTR& refGrp,
                                       LONG unitType,
                                       LONG item,
                                       BSTR* result) override;
    HRESULT RefSelCmdValueArgDescription(const BSTR& refGrp,
                                         LONG unitType,
                                         LONG item,
                                         BSTR* result) override;
    HRESULT RefSetCmdValueArgDescription(const BSTR& refGrp, LONG unitType, BSTR* result) override;
    HRESULT HasDiscreteChannel(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT HasWildCard(const BSTR& grp, VARIANT_BOOL* result) override;
    HRESULT TelcoUnitTypeID(LONG prodLine, LONG unitType, BSTR* result) override;
    HRESULT TelcoUnitTypeCount(LONG prodLine, LONG* result) override;
    HRESULT TelcoUnitTypeIDIndex(LONG prodLine, const BSTR& typeID, LONG* result) override;
    HRESULT TelcoUnitTypeName(LONG prodLine, LONG unitType, BSTR* result) override;
    HRESULT AllowEmptyValue(const BSTR& cmd, LONG item, VARIANT_BOOL* result) override;
    // The reverse question to ChannelsFromGroup: here the channel is given and the groups are
    // listed. The command is an input as well, so the answer is not simply the inverse of the
    // channel list of a group.
    HRESULT GroupsFromChannel(
        LONG unitType, const BSTR& cmd, const BSTR& chnl, LONG index, BSTR* result) override;
    HRESULT GroupsFromChannelCount(LONG unitType,
                                   const BSTR& cmd,
                                   const BSTR& chnl,
                                   LONG* result) override;
    HRESULT GroupsFromChannelIndex(
        LONG unitType, const BSTR& cmd, const BSTR& chnl, const BSTR& group, LONG* result) override;
    HRESULT ValidGroupFromChannel(
        LONG unitType, const BSTR& cmd, const BSTR& chnl, const BSTR& group, BSTR* result) override;
    HRESULT Channels(LONG unitType, const BSTR& cmd, LONG index, BSTR* result) override;
    HRESULT ChannelsCount(LONG unitType, const BSTR& cmd, LONG* result) override;
    HRESULT ChannelsIndex(LONG unitType,
                          const BSTR& cmd,
                          const BSTR& channel,
                          LONG* result) override;
    HRESULT ValidChannel(LONG unitType,
                         const BSTR& cmd,
                         const BSTR& channel,
                         BSTR* result) override;
    HRESULT IsMMaxCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT MMaxCommand(const BSTR& chnl, LONG unitType, IMMaxCmd** result) override;
    // Takes a group in the position where MMaxCommand takes a channel. The types are the same, so
    // passing the wrong one compiles. The LMO pair below is declared the same way.
    HRESULT MMaxCmdValueArgDescription(const BSTR& grp, LONG unitType, BSTR* result) override;
    HRESULT IsLMOCmd(const BSTR& cmd, VARIANT_BOOL* result) override;
    HRESULT LMOCommand(const BSTR& chnl, LONG unitType, ILMOCmd** result) override;
    HRESULT LMOCmdValueArgDescription(const BSTR& grp, LONG unitType, BSTR* result) override;

  private:
    // Left incomplete here, so this header can name it only through pointers and references, and
    // its members can change without touching the class declaration.
    struct Command;

    // The key is unsigned here but the event declares newCacheID as LONG. A key of 0x80000000 or
    // above therefore has no equal positive value in the event, and the two should be compared as
    // 32-bit patterns.
    void FireCacheChange(LONG argType, std::uint32_t key);
    // The slot after making sure it holds the list of (key, inputs): built by build() and
    // announced with argType (none when negative) when it did not.
    template <typename Build>
    const CacheSlot& Ensure(
        std::size_t slot, std::uint32_t key, const ListInputs& inputs, LONG argType, Build build);

    // Returns a reference to a slot, not a copy. Take what is needed from it before asking for
    // another list of the same kind, since a slot filled for other inputs no longer holds this
    // one.
    const CacheSlot& UnitTypeList(LONG prodLine);
    const CacheSlot& DeviceIdList(LONG unitType);
    const CacheSlot& GroupList(LONG unitType, const BSTR& cmd);
    const CacheSlot& GroupChannelList(LONG unitType, const BSTR& group);
    // Needs all three inputs to identify a list: two calls that differ only in chnl ask for
    // different lists, so leaving the channel out of the inputs would let one answer for the
    // other.
    const CacheSlot& GroupsFromChannelList(LONG unitType, const BSTR& cmd, const BSTR& chnl);
    const CacheSlot& ChannelList(LONG unitType, const BSTR& cmd);
    // One helper serves two lists per product line, chosen by names. The flag has to be reflected
    // in the slot, key or inputs, or the id list and the name list of the same product line would
    // be taken for each other.
    const CacheSlot& TelcoList(LONG prodLine, bool names);
    // The value list of an item: built from the table, or what the client loaded for the kinds
    // served by command objects. storeEmpty: whether an empty built list is stored.
    const CacheSlot& ValueList(const BSTR& cmd, LONG item, bool storeEmpty);

    // Held by value, so each dictionary has its own lists and slot references end with the object.
    // The list helpers are non-const because answering may fill a slot.
    ArgCache m_cache;
};

}  // namespace dict
