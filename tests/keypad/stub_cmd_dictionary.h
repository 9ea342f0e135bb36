/*
 * Gives tests a complete ICmdDictionary in which they replace only the members their case needs.
 * The members do not call one another and hold no state, so overriding one leaves the others
 * failing as before. Output parameters are not written: a caller that ignores the HRESULT reads
 * whatever it had put there itself. A derived override should carry the `override` keyword,
 * because a slightly different signature would otherwise only hide the member here, and calls
 * through the interface would still get E_NOTIMPL.
 */
#pragma once

#include "dictionary/cmd_dictionary_interfaces.h"
#include "platform/com/object.h"

namespace test {

// A CmdDictionary that answers nothing (E_NOTIMPL for every member): the base of a test's own
// dictionary, which overrides what its case asks.
class StubCmdDictionary : public com::Object<com::DispatchImpl<ICmdDictionary>> {
  public:
    // The flag stays as the caller set it, so this is a failure and not the answer "no". A test
    // that wants "no" has to store VARIANT_FALSE and return S_OK.
    HRESULT UnitInProdLine(LONG, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT UnitTypeID(LONG, LONG, BSTR*) override { return E_NOTIMPL; }

    // A failed count is not a count of zero. For an empty list, override this to store 0 and
    // return S_OK.
    HRESULT UnitTypeCount(LONG, LONG*) override { return E_NOTIMPL; }

    HRESULT UnitTypeName(LONG, LONG, BSTR*) override { return E_NOTIMPL; }

    // The index is left alone too, so a caller sees neither a position nor a "not found" value.
    HRESULT UnitTypeIDIndex(LONG, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ValidUnitTypeID(LONG, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT DeviceID(LONG, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT DeviceIDCount(LONG, LONG*) override { return E_NOTIMPL; }

    HRESULT DeviceIDIndex(LONG, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ValidDeviceID(LONG, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    // To let a case walk this list, override it together with GroupsCount and keep the two in
    // step; nothing here ties them to each other.
    HRESULT Groups(LONG, const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT GroupsCount(LONG, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT GroupsIndex(LONG, const BSTR&, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT HasConstGroup(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT ValidGroup(LONG, const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    // A separate member from Channels further down, although the parameter types are the same.
    // Overriding one does not answer calls to the other.
    HRESULT ChannelsFromGroup(LONG, const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT ChannelsFromGroupCount(LONG, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ChannelsFromGroupIndex(LONG, const BSTR&, const BSTR&, LONG*) override {
        return E_NOTIMPL;
    }

    HRESULT HasChannel(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT ValidChannelFromGroup(LONG, const BSTR&, const BSTR&, BSTR*) override {
        return E_NOTIMPL;
    }

    // Here the string comes first and the numbers follow, while Groups and ChannelsFromGroup start
    // with a number. Copying an override from one family to the other needs the order changed.
    HRESULT Values(const BSTR&, LONG, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT ValuesCount(const BSTR&, LONG, LONG*) override { return E_NOTIMPL; }

    HRESULT ValuesIndex(const BSTR&, LONG, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ValidValue(const BSTR&, LONG, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT ValueCtrlType(const BSTR&, LONG, LONG*) override { return E_NOTIMPL; }

    HRESULT ValueLabel(const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT CommandDescription(const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT ArgumentDescription(const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT DictionaryCmd(LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT DictionaryCmdCount(LONG*) override { return E_NOTIMPL; }

    HRESULT DictionaryCmdIndex(const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ValidDictionaryCmd(const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT DictionaryCmdSetID(LONG*) override { return E_NOTIMPL; }

    // Takes its VARIANT as input and has no output parameter, so the HRESULT is all that a caller
    // gets back. The same holds for LoadCmdSet and LoadItemValues.
    HRESULT DictionaryCmds(LONG, LONG, const VARIANT&) override { return E_NOTIMPL; }

    HRESULT LookupUnitType(const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT LookupUnitTypeName(LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT IsLocalUnit(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT UnitTypeFromIndex(LONG, LONG, LONG*) override { return E_NOTIMPL; }

    HRESULT LoadCmdSet(LONG, LONG) override { return E_NOTIMPL; }

    HRESULT ValueArgCount(const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ValueArgType(const BSTR&, LONG, LONG*) override { return E_NOTIMPL; }

    // The result is a whole VARIANT, so an override has to set its type as well as the value.
    HRESULT ValueArgIncrement(const BSTR&, LONG, VARIANT*) override { return E_NOTIMPL; }

    HRESULT IsFilterCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // The interface pointer is not even set to null, so it may be used only after the HRESULT was
    // checked. By COM's rules an override that returns an object passes a reference on to the
    // caller.
    HRESULT FilterCommand(const BSTR&, const BSTR&, LONG, IFilterCmd**) override {
        return E_NOTIMPL;
    }

    HRESULT LoadItemValues(LONG, const VARIANT&, LONG) override { return E_NOTIMPL; }

    // The only 16-bit output in this class; an override written with LONG* would not match.
    HRESULT ValuesID(LONG, std::int16_t*) override { return E_NOTIMPL; }

    HRESULT IsMatrixCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT MatrixCommand(const BSTR&, const BSTR&, const BSTR&, LONG, IMatrixCmd**) override {
        return E_NOTIMPL;
    }

    HRESULT IsRefSelCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT RefSelCommand(const BSTR&, LONG, IRefSelCmd**) override { return E_NOTIMPL; }

    HRESULT IsMeterCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // Two strings and no number, unlike the neighbouring members that hand out a command object.
    HRESULT MeterCommand(const BSTR&, const BSTR&, IMeterCmd**) override { return E_NOTIMPL; }

    HRESULT IsRefSetCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT RefSetCommand(const BSTR&, LONG, IRefSetCmd**) override { return E_NOTIMPL; }

    HRESULT IsSigGenCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT SigGenArgCount(LONG, LONG*) override { return E_NOTIMPL; }

    HRESULT IsGPIOStatusCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT GPIOStatusPinValues(LONG, LONG, VARIANT*) override { return E_NOTIMPL; }

    HRESULT IsERefCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT ERefCommand(const BSTR&, LONG, IERefCmd**) override { return E_NOTIMPL; }

    HRESULT UnitTypeDescription(LONG, BSTR*) override { return E_NOTIMPL; }

    // This VARIANT_BOOL is an input passed by value, unlike the VARIANT_BOOL* outputs of the
    // yes-or-no members. DeviceIDDescription has one as well.
    HRESULT AllUnitTypeDescriptions(LONG, VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }

    HRESULT DeviceIDDescription(LONG, VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }

    HRESULT GroupDescription(const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT AllGroupDescriptions(LONG, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT ChannelDescription(const BSTR&, LONG, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT ValueArgDescription(const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }

    // The two numbers are split by a string, so the parameters do not follow the order of
    // MatrixCommand with one added at the end.
    HRESULT MatrixCmdValueArgDescription(
        const BSTR&, const BSTR&, const BSTR&, LONG, const BSTR&, LONG, BSTR*) override {
        return E_NOTIMPL;
    }

    HRESULT MeterTypesDescription(const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT FilterCmdValueArgDescription(const BSTR&, const BSTR&, LONG, LONG, BSTR*) override {
        return E_NOTIMPL;
    }

    HRESULT ERefCmdValueArgDescription(const BSTR&, LONG, LONG, BSTR*) override {
        return E_NOTIMPL;
    }

    HRESULT RefSelCmdValueArgDescription(const BSTR&, LONG, LONG, BSTR*) override {
        return E_NOTIMPL;
    }

    // One number where RefSelCmdValueArgDescription takes two, so the overrides are not
    // interchangeable.
    HRESULT RefSetCmdValueArgDescription(const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT HasDiscreteChannel(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT HasWildCard(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT TelcoUnitTypeID(LONG, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT TelcoUnitTypeCount(LONG, LONG*) override { return E_NOTIMPL; }

    HRESULT TelcoUnitTypeIDIndex(LONG, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT TelcoUnitTypeName(LONG, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT AllowEmptyValue(const BSTR&, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT GroupsFromChannel(LONG, const BSTR&, const BSTR&, LONG, BSTR*) override {
        return E_NOTIMPL;
    }

    HRESULT GroupsFromChannelCount(LONG, const BSTR&, const BSTR&, LONG*) override {
        return E_NOTIMPL;
    }

    // Three strings in a row have the same type, so the compiler cannot notice an override that
    // names them in the wrong order.
    HRESULT GroupsFromChannelIndex(LONG, const BSTR&, const BSTR&, const BSTR&, LONG*) override {
        return E_NOTIMPL;
    }

    HRESULT ValidGroupFromChannel(LONG, const BSTR&, const BSTR&, const BSTR&, BSTR*) override {
        return E_NOTIMPL;
    }

    HRESULT Channels(LONG, const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT ChannelsCount(LONG, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ChannelsIndex(LONG, const BSTR&, const BSTR&, LONG*) override { return E_NOTIMPL; }

    HRESULT ValidChannel(LONG, const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }

    HRESULT IsMMaxCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT MMaxCommand(const BSTR&, LONG, IMMaxCmd**) override { return E_NOTIMPL; }

    HRESULT MMaxCmdValueArgDescription(const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }

    HRESULT IsLMOCmd(const BSTR&, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT LMOCommand(const BSTR&, LONG, ILMOCmd**) override { return E_NOTIMPL; }

    HRESULT LMOCmdValueArgDescription(const BSTR&, LONG, BSTR*) override { return E_NOTIMPL; }
};

}  // namespace test
