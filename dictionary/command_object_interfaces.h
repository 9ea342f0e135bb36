/*
 * Declares the COM contracts through which the argument lists of special command families are
 * loaded and read. Each object is stateful: a load call fixes the row, and the queries that follow
 * take no full context of their own but answer from that row. A caller therefore loads again
 * whenever a part of the load's arguments changes. Results come back through out pointers, with
 * the HRESULT telling whether they hold. The class ids at the end name the objects to create.
 */
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

// The eight command objects of Cantorel's type library. Each loads the row of its table that
// fits a command's context and answers that row's lists, types, controls, labels and help.
// The Parts give no IIDs for these interfaces: ours were generated once and are kept.
// Without a row every member but the load answers its empty value and E_POINTER; items outside
// 0 to 4 answer the same way. Lists are VARIANTs holding a SAFEARRAY of BSTR.

struct IFilterCmd : IDispatch {
    // The IID stands for this exact order of virtual methods. Reordering, inserting or changing
    // one under the same id makes a caller built against the former layout call the wrong slot.
    static constexpr IID kIid = com::MakeGuid("{CFEF8487-B63C-46A9-AF5B-9F116D2D803B}");
    using BaseInterface = IDispatch;

    // The filter type is part of the key, so a change of that alone needs another load. While
    // parsing, the editor loads for each item before it asks for that item's value count.
    virtual HRESULT LoadFilterCmd(const BSTR& cmd, const BSTR& grp, LONG filtType) = 0;
    virtual HRESULT FilterCmdID(LONG* id) = 0;
    virtual HRESULT FilterCmdArgCount(LONG* count) = 0;
    virtual HRESULT FilterCmdArgType(LONG item, LONG* type) = 0;
    virtual HRESULT FilterCmdValues(LONG item, VARIANT* values) = 0;
    virtual HRESULT FilterCmdCtrlType(LONG item, LONG* type) = 0;
    virtual HRESULT FilterCmdLabel(LONG item, BSTR* label) = 0;
    virtual HRESULT FilterCmdGroup(BSTR* group) = 0;
    // The answer is in the VARIANT_BOOL, whose true is -1, so compare it with VARIANT_FALSE and
    // not with 1; the HRESULT is no answer.
    virtual HRESULT IsFilterCmdFilterType(LONG filtType, VARIANT_BOOL* result) = 0;
    // A VARIANT carries its own type, so look at that type before reading the increment as a
    // number.
    virtual HRESULT FilterCmdArgIncrement(LONG item, VARIANT* increment) = 0;
    virtual HRESULT FilterCmdValueDescription(LONG item, BSTR* text) = 0;
};

// Items 0 and 1 are the destination channel and group; items 2 to 4 the row's own values.
struct IMatrixCmd : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{BDF65417-12F9-40C2-857D-39BE52203A0B}");
    using BaseInterface = IDispatch;

    // Group and channel are the line's own, not the destination's, which the editor passes
    // separately to its matrix load.
    virtual HRESULT LoadMatrixCmd(const BSTR& cmd,
                                  const BSTR& grp,
                                  const BSTR& chnl,
                                  LONG unitType) = 0;
    virtual HRESULT MatrixCmdID(LONG* id) = 0;
    virtual HRESULT MatrixCmdDestGroups(VARIANT* groups) = 0;
    virtual HRESULT MatrixCmdDestChannels(const BSTR& grp, VARIANT* channels) = 0;
    virtual HRESULT MatrixCmdArgCount(LONG* count) = 0;
    virtual HRESULT MatrixCmdArgType(LONG item, LONG* type) = 0;
    virtual HRESULT MatrixCmdValues(LONG item, VARIANT* values) = 0;
    virtual HRESULT MatrixCmdCtrlType(LONG item, LONG* type) = 0;
    virtual HRESULT MatrixCmdLabel(LONG item, BSTR* label) = 0;
    virtual HRESULT get_MatrixCmdDestCurrentGroup(BSTR* group) = 0;
    // The destination group is state beside the load arguments, because the channels of item 0
    // depend on the group in item 1. For a matrix line "#10 CMD 1 I 2 B" the editor takes word 5,
    // "B", as destination group, populates item 0 and only then sets item 1.
    virtual HRESULT put_MatrixCmdDestCurrentGroup(const BSTR& group) = 0;
    virtual HRESULT MatrixCmdValueDescription(LONG item, BSTR* text) = 0;
    virtual HRESULT MatrixCmdCacheID(LONG* id) = 0;
};

// Keyed by group and unit type, without a command name. When parsing, the editor loads reference
// select at item 1, with word 3 of the line as the group.
struct IRefSelCmd : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{57F1AEF8-2817-4487-B14E-553B801452E4}");
    using BaseInterface = IDispatch;

    virtual HRESULT LoadRefSelCmd(const BSTR& group, LONG unitType) = 0;
    virtual HRESULT RefGroup(BSTR* group) = 0;
    virtual HRESULT RefSelCmdID(LONG* id) = 0;
    // The unit type is an argument here as well as of the load, and nothing in the signatures ties
    // the two; pass the value the row was loaded with.
    virtual HRESULT RefChannels(LONG unitType, VARIANT* channels) = 0;
    virtual HRESULT RefArgsDescription(LONG unitType, LONG item, BSTR* text) = 0;
    virtual HRESULT RefGroups(LONG unitType, VARIANT* groups) = 0;
};

// No member takes a unit type, so a new unit type alone is no reason to load again; a new command
// or group is.
struct IMeterCmd : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{724AAA1F-E32D-4D37-B0DE-21DD0063254D}");
    using BaseInterface = IDispatch;

    virtual HRESULT LoadMeterCmd(const BSTR& cmd, const BSTR& group) = 0;
    virtual HRESULT MeterGroup(BSTR* group) = 0;
    virtual HRESULT MeterCmdID(LONG* id) = 0;
    virtual HRESULT MeterTypes(VARIANT* types) = 0;
    virtual HRESULT MeterTypesDescription(BSTR* text) = 0;
};

// Has the same load key as IRefSelCmd but lists channels only, so its description needs no item
// number. The editor loads it at item 0, not item 1.
struct IRefSetCmd : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{19D9B960-4909-4A2B-9016-DE94611028D6}");
    using BaseInterface = IDispatch;

    virtual HRESULT LoadRefSetCmd(const BSTR& group, LONG unitType) = 0;
    virtual HRESULT RefGroup(BSTR* group) = 0;
    virtual HRESULT RefSetCmdID(LONG* id) = 0;
    virtual HRESULT RefChannels(LONG unitType, VARIANT* channels) = 0;
    virtual HRESULT RefChannelsDescription(LONG unitType, BSTR* text) = 0;
};

// The group decides which channels are offered, yet follows them in the line, so the editor reads
// ahead to word 4 and loads before it takes the value of item 0.
struct IERefCmd : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{E705362F-AA12-4F3F-A18F-FCFBAF062651}");
    using BaseInterface = IDispatch;

    virtual HRESULT LoadERefCmd(const BSTR& refGrp, LONG unitType) = 0;
    virtual HRESULT RefGroup(BSTR* group) = 0;
    virtual HRESULT ERefCmdID(LONG* id) = 0;
    virtual HRESULT RefChannels(LONG unitType, VARIANT* channels) = 0;
    virtual HRESULT RefGroups(LONG unitType, VARIANT* groups) = 0;
    virtual HRESULT ERefCmdValueDescription(LONG unitType, LONG item, BSTR* text) = 0;
};

// The load takes one text and the unit type. The editor's maximum-mics load gets the fixed text
// "G" in place of the line's own group, as the gating groups share their values.
struct IMMaxCmd : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{D26576E8-3DFE-4B25-9A59-116DAED0ABE0}");
    using BaseInterface = IDispatch;

    virtual HRESULT LoadMMaxCmd(const BSTR& chnl, LONG unitType) = 0;
    virtual HRESULT MMaxChannel(BSTR* channel) = 0;
    virtual HRESULT MMaxCmdID(LONG* id) = 0;
    virtual HRESULT MMaxChannels(LONG unitType, VARIANT* channels) = 0;
    virtual HRESULT MMaxChannelsDescription(LONG unitType, BSTR* text) = 0;
};

// Matches IMMaxCmd slot for slot under a different IID. A cast between the two would run and give
// answers from the wrong table, so obtain each by its own id.
struct ILMOCmd : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{0FB80B0F-DF65-46BB-8C54-8D703E03346C}");
    using BaseInterface = IDispatch;

    virtual HRESULT LoadLMOCmd(const BSTR& chnl, LONG unitType) = 0;
    virtual HRESULT LMOChannel(BSTR* channel) = 0;
    virtual HRESULT LMOCmdID(LONG* id) = 0;
    virtual HRESULT LMOChannels(LONG unitType, VARIANT* channels) = 0;
    virtual HRESULT LMOChannelsDescription(LONG unitType, BSTR* text) = 0;
};

// A CLSID picks the class to create and an IID the interface wanted from it, so keep the pairs
// matched by name. Changing a CLSID cuts off registrations and clients that hold the former one.
inline constexpr CLSID kFilterCmdClass = com::MakeGuid("{D3F3E844-968C-4B23-860E-9A4A49672471}");
inline constexpr CLSID kMatrixCmdClass = com::MakeGuid("{93F15F12-36D5-42C5-BE42-E45C6F165784}");
inline constexpr CLSID kRefSelCmdClass = com::MakeGuid("{CDBADB0C-3FAA-4F89-8F4C-EC0B9BED0DFA}");
inline constexpr CLSID kMeterCmdClass = com::MakeGuid("{425573F4-A120-4B31-9456-84CA4E514BC6}");
inline constexpr CLSID kRefSetCmdClass = com::MakeGuid("{588EFF5C-662D-4F58-94AB-82102CBABFD6}");
inline constexpr CLSID kERefCmdClass = com::MakeGuid("{93902C47-F7A2-441F-AF8E-F647D2A5738A}");
inline constexpr CLSID kMMaxCmdClass = com::MakeGuid("{BCB874B9-AF45-41B9-A8FC-7EB8C3BE618A}");
inline constexpr CLSID kLMOCmdClass = com::MakeGuid("{40C6924D-46C1-481E-9FE2-F76DFCCB70E7}");
