/*
 * Declares eight objects that describe commands to callers through COM dispatch interfaces. Their
 * methods return an HRESULT and write the result through an out pointer. Filter and meter objects
 * hold record types of their own, while the other six hold a CmdObjectRecord, whose numbered value
 * blocks mean something different in each class. Because a getter reads whatever row the latest
 * load left behind, using one object for two commands means loading again in between.
 */
#pragma once

#include <string>

#include "dictionary/command_object_interfaces.h"
#include "dictionary/command_object_tables.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"

// The command objects: each loads one row of its command-object table and answers from it.
// Apartment objects: no locks, one thread at a time.
namespace dict {

// The increment of a value block: VT_I4 (last - first) / Steps for Int and Hex, VT_R4 for
// Float, with the list split at item width 16; empty for any other type, a list of fewer than
// two members or no steps.
void ArgIncrement(const ValueArgRecord& block, com::Variant& increment);

// Item numbers run straight over the value blocks of the row, starting at 0.
class CFilterCmd
    : public com::Object<com::DispatchImpl<IFilterCmd>, com::SupportErrorInfoImpl<IFilterCmd>> {
  public:
    // Returns E_POINTER when no row matches, so the result is worth checking here.
    HRESULT LoadFilterCmd(const BSTR& cmd, const BSTR& grp, LONG filtType) override;
    HRESULT FilterCmdID(LONG* id) override;
    HRESULT FilterCmdArgCount(LONG* count) override;
    HRESULT FilterCmdArgType(LONG item, LONG* type) override;
    HRESULT FilterCmdValues(LONG item, VARIANT* values) override;
    HRESULT FilterCmdCtrlType(LONG item, LONG* type) override;
    HRESULT FilterCmdLabel(LONG item, BSTR* label) override;
    HRESULT FilterCmdGroup(BSTR* group) override;
    HRESULT IsFilterCmdFilterType(LONG filtType, VARIANT_BOOL* result) override;
    HRESULT FilterCmdArgIncrement(LONG item, VARIANT* increment) override;
    HRESULT FilterCmdValueDescription(LONG item, BSTR* text) override;

  private:
    // Null without a row or for an item outside the slots.
    const ValueArgRecord* Block(LONG item) const;

    // Null until a load finds a row, and null again after a load that finds none. The class never
    // frees it.
    const FilterCmdRecord* m_row = nullptr;
};

// Numbers its arguments from the destination: item 0 is the destination channel, item 1 the
// destination group, and the row's own value blocks start at item 2. The channels offered for item
// 0 follow from the current destination group.
class CMatrixCmd
    : public com::Object<com::DispatchImpl<IMatrixCmd>, com::SupportErrorInfoImpl<IMatrixCmd>> {
  public:
    HRESULT LoadMatrixCmd(const BSTR& cmd,
                          const BSTR& grp,
                          const BSTR& chnl,
                          LONG unitType) override;
    HRESULT MatrixCmdID(LONG* id) override;
    HRESULT MatrixCmdDestGroups(VARIANT* groups) override;
    // Works for the group passed in and leaves the current destination group alone.
    HRESULT MatrixCmdDestChannels(const BSTR& grp, VARIANT* channels) override;
    HRESULT MatrixCmdArgCount(LONG* count) override;
    HRESULT MatrixCmdArgType(LONG item, LONG* type) override;
    HRESULT MatrixCmdValues(LONG item, VARIANT* values) override;
    HRESULT MatrixCmdCtrlType(LONG item, LONG* type) override;
    HRESULT MatrixCmdLabel(LONG item, BSTR* label) override;
    HRESULT get_MatrixCmdDestCurrentGroup(BSTR* group) override;
    // Stores the text without checking that such a group exists. MatrixCmdValues and
    // MatrixCmdValueDescription use it for item 0, and MatrixCmdCacheID uses its first character.
    HRESULT put_MatrixCmdDestCurrentGroup(const BSTR& group) override;
    HRESULT MatrixCmdValueDescription(LONG item, BSTR* text) override;
    HRESULT MatrixCmdCacheID(LONG* id) override;

  private:
    // Block item - 2 of the row, for items 2 to 4.
    const ValueArgRecord* Block(LONG item) const;

    const CmdObjectRecord* m_row = nullptr;
    // Unit type of the last load that found a row; a miss does not change it. It selects the
    // channel list of a destination group.
    std::int32_t m_unitType = 0;
    // Set by the caller only. Loading another command does not clear it.
    std::u16string m_destGroup;
};

// The reference objects share their row and group; each interface reads its blocks its way.
class CRefSelCmd
    : public com::Object<com::DispatchImpl<IRefSelCmd>, com::SupportErrorInfoImpl<IRefSelCmd>> {
  public:
    HRESULT LoadRefSelCmd(const BSTR& group, LONG unitType) override;
    HRESULT RefGroup(BSTR* group) override;
    HRESULT RefSelCmdID(LONG* id) override;
    HRESULT RefChannels(LONG unitType, VARIANT* channels) override;
    // Item 0 describes the reference groups and item 1 the channels; the unit type is not used.
    HRESULT RefArgsDescription(LONG unitType, LONG item, BSTR* text) override;
    HRESULT RefGroups(LONG unitType, VARIANT* groups) override;

  private:
    const CmdObjectRecord* m_row = nullptr;
    // Group of the last successful load, so after a miss it can be set while m_row is null.
    std::u16string m_group;
};

// Has no items: a meter row carries one list of types and one text for it.
class CMeterCmd
    : public com::Object<com::DispatchImpl<IMeterCmd>, com::SupportErrorInfoImpl<IMeterCmd>> {
  public:
    HRESULT LoadMeterCmd(const BSTR& cmd, const BSTR& group) override;
    HRESULT MeterGroup(BSTR* group) override;
    HRESULT MeterCmdID(LONG* id) override;
    HRESULT MeterTypes(VARIANT* types) override;
    HRESULT MeterTypesDescription(BSTR* text) override;

  private:
    const MeterCmdRecord* m_row = nullptr;
    std::u16string m_group;
};

// Reads block 0 only, which holds the channels.
class CRefSetCmd
    : public com::Object<com::DispatchImpl<IRefSetCmd>, com::SupportErrorInfoImpl<IRefSetCmd>> {
  public:
    HRESULT LoadRefSetCmd(const BSTR& group, LONG unitType) override;
    HRESULT RefGroup(BSTR* group) override;
    HRESULT RefSetCmdID(LONG* id) override;
    HRESULT RefChannels(LONG unitType, VARIANT* channels) override;
    HRESULT RefChannelsDescription(LONG unitType, BSTR* text) override;

  private:
    const CmdObjectRecord* m_row = nullptr;
    std::u16string m_group;
};

class CERefCmd
    : public com::Object<com::DispatchImpl<IERefCmd>, com::SupportErrorInfoImpl<IERefCmd>> {
  public:
    HRESULT LoadERefCmd(const BSTR& refGrp, LONG unitType) override;
    HRESULT RefGroup(BSTR* group) override;
    HRESULT ERefCmdID(LONG* id) override;
    HRESULT RefChannels(LONG unitType, VARIANT* channels) override;
    HRESULT RefGroups(LONG unitType, VARIANT* groups) override;
    // Item 0 describes the channels and item 1 the groups, the opposite of RefArgsDescription in
    // CRefSelCmd.
    HRESULT ERefCmdValueDescription(LONG unitType, LONG item, BSTR* text) override;

  private:
    const CmdObjectRecord* m_row = nullptr;
    std::u16string m_group;
};

// Looked up by channel, not by group; block 0 holds the values it offers.
class CMMaxCmd
    : public com::Object<com::DispatchImpl<IMMaxCmd>, com::SupportErrorInfoImpl<IMMaxCmd>> {
  public:
    HRESULT LoadMMaxCmd(const BSTR& chnl, LONG unitType) override;
    HRESULT MMaxChannel(BSTR* channel) override;
    HRESULT MMaxCmdID(LONG* id) override;
    HRESULT MMaxChannels(LONG unitType, VARIANT* channels) override;
    HRESULT MMaxChannelsDescription(LONG unitType, BSTR* text) override;

  private:
    const CmdObjectRecord* m_row = nullptr;
    // Changes only when a load finds a row, as m_group does in the reference objects.
    std::u16string m_channel;
};

// Twin of CMMaxCmd over another table, with a different closing note in its description.
class CLMOCmd : public com::Object<com::DispatchImpl<ILMOCmd>, com::SupportErrorInfoImpl<ILMOCmd>> {
  public:
    HRESULT LoadLMOCmd(const BSTR& chnl, LONG unitType) override;
    HRESULT LMOChannel(BSTR* channel) override;
    HRESULT LMOCmdID(LONG* id) override;
    HRESULT LMOChannels(LONG unitType, VARIANT* channels) override;
    HRESULT LMOChannelsDescription(LONG unitType, BSTR* text) override;

  private:
    const CmdObjectRecord* m_row = nullptr;
    std::u16string m_channel;
};

}  // namespace dict
