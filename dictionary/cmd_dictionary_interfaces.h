/*
 * Defines the contract between the command dictionary and its clients: ICmdDictionary for calls
 * into it, _ICmdDictionaryEvents for notifications out of it, and the identifiers by which both
 * are found. Earlier choices feed later calls: a unit type and command narrow the groups, a group
 * narrows the channels, and a command with an item number leads to the values. Commands with a
 * structure of their own are recognised by the Is...Cmd tests, and for many of these kinds a
 * further member returns a command object. The order of the members is part of the contract,
 * because the DISPIDs are derived from it.
 */
#pragma once

#include "dictionary/command_object_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

// Cantorel's type library: the command dictionary and its event interface. Members are called
// through their C++ names; their DISPIDs follow the interface order from 1. Texts come in as
// const references and go out through pointers; a failed lookup answers an empty text, 0, -1,
// false or unit type 12 with S_OK. Lists are VARIANTs holding a SAFEARRAY of BSTR.

inline constexpr GUID kCantorelTypeLib = com::MakeGuid("{6F7665D4-C7B1-497D-B762-472289763599}");
// Identifies the class a client creates, while the kIid constants identify the interfaces it then
// talks through. The values are separate, and clients built against any of them stop finding the
// object if it changes.
inline constexpr CLSID kCmdDictionaryClass =
    com::MakeGuid("{5385C5C2-1D55-472D-9A8A-F9AE7334C90E}");

// The kind of list a cache-change event announces: unit types, device ids, commands, groups,
// channels, then value items 0 to 4.
enum eCmdArgType : LONG {
    // The numbers travel in the event as plain LONGs, so sinks depend on them. Renumbering or
    // inserting a kind in the middle would make existing sinks refresh the wrong field.
    argUnitType = 0,
    argDeviceID = 1,
    argCommand = 2,
    argGroup = 3,
    argChannel = 4,
    // Value items follow on from here, so the kind for an item is argArg0 plus the item number:
    // item 3 gives 5 + 3 = 8, which is argArg3. Items above 4 have no kind, and 5 + 5 = 10 lies
    // outside the enum.
    argArg0 = 5,
    argArg1 = 6,
    argArg2 = 7,
    argArg3 = 8,
    argArg4 = 9,
};

// Implemented by the client, not by the dictionary. A sink runs inside the dictionary call that
// raised the event, so that call does not return until the sink does.
struct _ICmdDictionaryEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{A8468B87-46C3-4680-B984-4F1B1652ACF5}");
    using BaseInterface = IDispatch;

    // Lets a sink reached through IDispatch::Invoke recognise the event by number. It must stay in
    // step with the position of the method in this interface.
    static constexpr DISPID kDispIdOnCmdArgCacheChange = 1;

    // The dictionary built (or was asked for) the list of one argument kind under the key.
    virtual HRESULT OnCmdArgCacheChange(LONG argType, LONG newCacheID) = 0;
};

// DISPIDs are counted by position: UnitInProdLine is 1, UnitTypeID is 2, and HasConstGroup, the
// fourteenth member, is 14. Inserting or moving a member renumbers those behind it and breaks
// clients that bind by number, so an addition belongs at the end.
struct ICmdDictionary : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{F207678B-F768-4B75-878D-EE444A503CD7}");
    using BaseInterface = IDispatch;

    // VARIANT_TRUE is -1, not 1. Test this and the other VARIANT_BOOL results against
    // VARIANT_FALSE, since a comparison with 1 fails for a true answer.
    virtual HRESULT UnitInProdLine(LONG unitType, LONG prodLine, VARIANT_BOOL* result) = 0;
    virtual HRESULT UnitTypeID(LONG prodLine, LONG unitType, BSTR* result) = 0;
    virtual HRESULT UnitTypeCount(LONG prodLine, LONG* result) = 0;
    virtual HRESULT UnitTypeName(LONG prodLine, LONG unitType, BSTR* result) = 0;
    // Success of the lookup shows in the result, not in the HRESULT: compare the index with -1
    // before using it, as a text that is not found still returns S_OK.
    virtual HRESULT UnitTypeIDIndex(LONG prodLine, const BSTR& typeID, LONG* result) = 0;
    virtual HRESULT ValidUnitTypeID(LONG prodLine, const BSTR& typeID, BSTR* result) = 0;
    virtual HRESULT DeviceID(LONG unitType, LONG index, BSTR* result) = 0;
    virtual HRESULT DeviceIDCount(LONG unitType, LONG* result) = 0;
    virtual HRESULT DeviceIDIndex(LONG unitType, const BSTR& deviceID, LONG* result) = 0;
    // Answers a text where DeviceIDIndex answers a position. An empty result stands for a failed
    // lookup, so the caller checks for emptiness instead of an error code.
    virtual HRESULT ValidDeviceID(LONG unitType, const BSTR& deviceID, BSTR* result) = 0;
    virtual HRESULT Groups(LONG unitType, const BSTR& cmd, LONG index, BSTR* result) = 0;
    virtual HRESULT GroupsCount(LONG unitType, const BSTR& cmd, LONG* result) = 0;
    virtual HRESULT GroupsIndex(LONG unitType,
                                const BSTR& cmd,
                                const BSTR& group,
                                LONG* result) = 0;
    virtual HRESULT HasConstGroup(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT ValidGroup(LONG unitType, const BSTR& cmd, const BSTR& group, BSTR* result) = 0;
    virtual HRESULT ChannelsFromGroup(LONG unitType,
                                      const BSTR& group,
                                      LONG index,
                                      BSTR* result) = 0;
    virtual HRESULT ChannelsFromGroupCount(LONG unitType, const BSTR& group, LONG* result) = 0;
    // Group comes before channel here, but GroupsFromChannelIndex takes the channel before the
    // group. Both are texts, so only the parameter order tells them apart.
    virtual HRESULT ChannelsFromGroupIndex(LONG unitType,
                                           const BSTR& group,
                                           const BSTR& channel,
                                           LONG* result) = 0;
    // Looks at the command alone, so it can be asked before a unit type or group has been chosen.
    virtual HRESULT HasChannel(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT ValidChannelFromGroup(LONG unitType,
                                          const BSTR& group,
                                          const BSTR& channel,
                                          BSTR* result) = 0;
    virtual HRESULT Values(const BSTR& cmd, LONG item, LONG index, BSTR* result) = 0;
    virtual HRESULT ValuesCount(const BSTR& cmd, LONG item, LONG* result) = 0;
    virtual HRESULT ValuesIndex(const BSTR& cmd, LONG item, const BSTR& value, LONG* result) = 0;
    virtual HRESULT ValidValue(const BSTR& cmd, LONG item, const BSTR& value, BSTR* result) = 0;
    virtual HRESULT ValueCtrlType(const BSTR& cmd, LONG item, LONG* result) = 0;
    virtual HRESULT ValueLabel(const BSTR& cmd, LONG item, BSTR* result) = 0;
    virtual HRESULT CommandDescription(const BSTR& cmd, BSTR* result) = 0;
    virtual HRESULT ArgumentDescription(const BSTR& cmd, BSTR* result) = 0;
    // This member and the three after it take neither a command set nor a unit type. Their answers
    // depend on the state of the dictionary, so the same call can answer differently after
    // LoadCmdSet or DictionaryCmds.
    virtual HRESULT DictionaryCmd(LONG index, BSTR* result) = 0;
    virtual HRESULT DictionaryCmdCount(LONG* result) = 0;
    virtual HRESULT DictionaryCmdIndex(const BSTR& cmd, LONG* result) = 0;
    virtual HRESULT ValidDictionaryCmd(const BSTR& cmd, BSTR* result) = 0;
    virtual HRESULT DictionaryCmdSetID(LONG* result) = 0;
    virtual HRESULT DictionaryCmds(LONG cmdSetID, LONG unitType, const VARIANT& varCmds) = 0;
    // Unit type 12 is also the answer for a failed lookup, so a result of 12 does not by itself
    // show that the name was found.
    virtual HRESULT LookupUnitType(const BSTR& unitTypeName, LONG* result) = 0;
    virtual HRESULT LookupUnitTypeName(LONG unitType, BSTR* result) = 0;
    virtual HRESULT IsLocalUnit(LONG unitType, VARIANT_BOOL* result) = 0;
    // Turns a position within a product line into the unit type that the device, group and channel
    // members expect. The index must not be passed to those members directly.
    virtual HRESULT UnitTypeFromIndex(LONG prodLine, LONG index, LONG* result) = 0;
    // E_NOINTERFACE when the set is not offered for the unit type.
    virtual HRESULT LoadCmdSet(LONG cmdSetID, LONG unitType) = 0;
    virtual HRESULT ValueArgCount(const BSTR& cmd, LONG* result) = 0;
    virtual HRESULT ValueArgType(const BSTR& cmd, LONG item, LONG* result) = 0;
    // The result is a VARIANT, unlike the LONG of ValueArgType, so its type tag has to be examined
    // before a number is read from it.
    virtual HRESULT ValueArgIncrement(const BSTR& cmd, LONG item, VARIANT* result) = 0;
    virtual HRESULT IsFilterCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    // As with the other members that return an interface, COM convention gives the caller a
    // reference of its own, to be released when done. Check the pointer as well as the HRESULT,
    // because a failed lookup can return S_OK.
    virtual HRESULT FilterCommand(const BSTR& cmd,
                                  const BSTR& grp,
                                  LONG filterType,
                                  IFilterCmd** result) = 0;
    virtual HRESULT LoadItemValues(LONG item, const VARIANT& varValues, LONG val) = 0;
    // Answers in 16 bits, so the receiving variable must be a std::int16_t; a pointer to LONG does
    // not convert.
    virtual HRESULT ValuesID(LONG item, std::int16_t* result) = 0;
    virtual HRESULT IsMatrixCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT MatrixCommand(
        const BSTR& cmd, const BSTR& grp, const BSTR& chnl, LONG unitType, IMatrixCmd** result) = 0;
    virtual HRESULT IsRefSelCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    // Has no command parameter and so cannot tell whether the command at hand is of this kind. The
    // caller settles that with IsRefSelCmd first. The same holds for RefSetCommand, ERefCommand,
    // MMaxCommand and LMOCommand.
    virtual HRESULT RefSelCommand(const BSTR& grp, LONG unitType, IRefSelCmd** result) = 0;
    virtual HRESULT IsMeterCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT MeterCommand(const BSTR& cmd, const BSTR& grp, IMeterCmd** result) = 0;
    virtual HRESULT IsRefSetCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT RefSetCommand(const BSTR& grp, LONG unitType, IRefSetCmd** result) = 0;
    virtual HRESULT IsSigGenCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    // Signal generator commands have no command object in this interface. The number of arguments
    // depends on the signal type, so it has to be asked again when the signal type changes.
    virtual HRESULT SigGenArgCount(LONG signalType, LONG* result) = 0;
    virtual HRESULT IsGPIOStatusCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    // Answers the pin values directly as a VARIANT instead of through a command object, for one
    // port of one unit type.
    virtual HRESULT GPIOStatusPinValues(LONG unitType, LONG port, VARIANT* result) = 0;
    virtual HRESULT IsERefCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT ERefCommand(const BSTR& grp, LONG unitType, IERefCmd** result) = 0;
    virtual HRESULT UnitTypeDescription(LONG unitType, BSTR* result) = 0;
    virtual HRESULT AllUnitTypeDescriptions(LONG prodLine, VARIANT_BOOL incLocal, BSTR* result) = 0;
    virtual HRESULT DeviceIDDescription(LONG unitType, VARIANT_BOOL incLocal, BSTR* result) = 0;
    virtual HRESULT GroupDescription(const BSTR& grp, BSTR* result) = 0;
    virtual HRESULT AllGroupDescriptions(LONG unitType, const BSTR& cmd, BSTR* result) = 0;
    virtual HRESULT ChannelDescription(const BSTR& cmd,
                                       LONG unitType,
                                       const BSTR& grp,
                                       BSTR* result) = 0;
    virtual HRESULT ValueArgDescription(const BSTR& cmd, LONG item, BSTR* result) = 0;
    virtual HRESULT MatrixCmdValueArgDescription(const BSTR& cmd,
                                                 const BSTR& grp,
                                                 const BSTR& chnl,
                                                 LONG unitType,
                                                 const BSTR& destGrp,
                                                 LONG item,
                                                 BSTR* result) = 0;
    virtual HRESULT MeterTypesDescription(const BSTR& cmd, const BSTR& grp, BSTR* result) = 0;
    virtual HRESULT FilterCmdValueArgDescription(
        const BSTR& cmd, const BSTR& grp, LONG filterType, LONG item, BSTR* result) = 0;
    // Selected by reference group and unit type as in ERefCommand, with the item choosing the
    // argument to describe. RefSetCmdValueArgDescription has no item parameter.
    virtual HRESULT ERefCmdValueArgDescription(const BSTR& refGrp,
                                               LONG unitType,
                                               LONG item,
                                               BSTR* result) = 0;
    virtual HRESULT RefSelCmdValueArgDescription(const BSTR& refGrp,
                                                 LONG unitType,
                                                 LONG item,
                                                 BSTR* result) = 0;
    virtual HRESULT RefSetCmdValueArgDescription(const BSTR& refGrp,
                                                 LONG unitType,
                                                 BSTR* result) = 0;
    virtual HRESULT HasDiscreteChannel(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT HasWildCard(const BSTR& grp, VARIANT_BOOL* result) = 0;
    virtual HRESULT TelcoUnitTypeID(LONG prodLine, LONG unitType, BSTR* result) = 0;
    virtual HRESULT TelcoUnitTypeCount(LONG prodLine, LONG* result) = 0;
    virtual HRESULT TelcoUnitTypeIDIndex(LONG prodLine, const BSTR& typeID, LONG* result) = 0;
    virtual HRESULT TelcoUnitTypeName(LONG prodLine, LONG unitType, BSTR* result) = 0;
    // Tells whether an empty text is acceptable for the item. It matters next to ValidValue, where
    // an empty result also stands for a failed lookup, so the caller needs this answer to tell the
    // two apart.
    virtual HRESULT AllowEmptyValue(const BSTR& cmd, LONG item, VARIANT_BOOL* result) = 0;
    virtual HRESULT GroupsFromChannel(
        LONG unitType, const BSTR& cmd, const BSTR& chnl, LONG index, BSTR* result) = 0;
    virtual HRESULT GroupsFromChannelCount(LONG unitType,
                                           const BSTR& cmd,
                                           const BSTR& chnl,
                                           LONG* result) = 0;
    virtual HRESULT GroupsFromChannelIndex(
        LONG unitType, const BSTR& cmd, const BSTR& chnl, const BSTR& group, LONG* result) = 0;
    virtual HRESULT ValidGroupFromChannel(
        LONG unitType, const BSTR& cmd, const BSTR& chnl, const BSTR& group, BSTR* result) = 0;
    // Lists channels for a command without a group having been chosen, whereas ChannelsFromGroup
    // needs the group. A caller that starts from the channel can go on to GroupsFromChannel with
    // the same unit type and command.
    virtual HRESULT Channels(LONG unitType, const BSTR& cmd, LONG index, BSTR* result) = 0;
    virtual HRESULT ChannelsCount(LONG unitType, const BSTR& cmd, LONG* result) = 0;
    virtual HRESULT ChannelsIndex(LONG unitType,
                                  const BSTR& cmd,
                                  const BSTR& channel,
                                  LONG* result) = 0;
    virtual HRESULT ValidChannel(LONG unitType,
                                 const BSTR& cmd,
                                 const BSTR& channel,
                                 BSTR* result) = 0;
    virtual HRESULT IsMMaxCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT MMaxCommand(const BSTR& chnl, LONG unitType, IMMaxCmd** result) = 0;
    virtual HRESULT MMaxCmdValueArgDescription(const BSTR& grp, LONG unitType, BSTR* result) = 0;
    virtual HRESULT IsLMOCmd(const BSTR& cmd, VARIANT_BOOL* result) = 0;
    virtual HRESULT LMOCommand(const BSTR& chnl, LONG unitType, ILMOCmd** result) = 0;
    virtual HRESULT LMOCmdValueArgDescription(const BSTR& grp, LONG unitType, BSTR* result) = 0;
};
