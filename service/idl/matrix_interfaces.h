#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/object_types.h"

inline constexpr CLSID CLSID_kwQVXMatrix = com::MakeGuid("{52F18E8A-A138-4E83-B213-08E04A447EC3}");

// The whole table as a client reads it: states, then levels in dB, rows first, sized for the
// largest table.
struct sMatrixArray {
    eMatrixStatus Status[37][42];
    double Level[37][42];
};

static_assert(sizeof(sMatrixArray) == 18648);

// The unit's names of the matrix's columns and rows.
struct sMatrixLabels {
    BSTR ColLabel[42];
    BSTR RowLabel[37];
};

// The crosspoints a preset holds of a row.
struct sCrossPoint {
    VARIANT_BOOL Cross1[42];
    VARIANT_BOOL Cross2[42];
    VARIANT_BOOL Cross3[42];
    VARIANT_BOOL Included;
};

// A unit's crosspoint matrix (kwQVXMatrix): every input (row) routed to every output (column)
// with a state and a level. Crosspoints are named by (source channel, source group,
// destination channel, destination group); the context crosspoint is the one the Context
// members and the last address used name.
struct IQVXMatrix : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{C8A6BB6A-E7D9-4266-86FB-D69B89D23293}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdStatus = 1;
    static constexpr DISPID kDispIdLevel = 2;
    static constexpr DISPID kDispIdSrcChannel = 3;
    static constexpr DISPID kDispIdSrcGroup = 4;
    static constexpr DISPID kDispIdDestChannel = 5;
    static constexpr DISPID kDispIdDestGroup = 6;
    static constexpr DISPID kDispIdContextStatus = 7;
    static constexpr DISPID kDispIdContextLevel = 8;
    static constexpr DISPID kDispIdStatusRow = 9;
    static constexpr DISPID kDispIdLevelRow = 10;
    static constexpr DISPID kDispIdMatrixArray = 11;
    static constexpr DISPID kDispIdNumRows = 12;
    static constexpr DISPID kDispIdNumCols = 13;
    static constexpr DISPID kDispIdGetRowGroup = 14;
    static constexpr DISPID kDispIdGetRowChannel = 15;
    static constexpr DISPID kDispIdGetColGroup = 16;
    static constexpr DISPID kDispIdGetColChannel = 17;
    static constexpr DISPID kDispIdGetRowGateable = 18;
    static constexpr DISPID kDispIdGetRowName = 19;
    static constexpr DISPID kDispIdGetColName = 20;
    static constexpr DISPID kDispIdGetRowIndex = 21;
    static constexpr DISPID kDispIdGetColIndex = 22;
    static constexpr DISPID kDispIdMatrixLabels = 23;
    static constexpr DISPID kDispIdPresetMatrix = 24;
    static constexpr DISPID kDispIdPresetInclude = 25;
    static constexpr DISPID kDispIdMatrixClear = 26;
    static constexpr DISPID kDispIdColumnLabel = 27;
    static constexpr DISPID kDispIdRowLabel = 28;

    virtual HRESULT get_Status(int srcChannel,
                               eGroup srcGroup,
                               int destChannel,
                               eGroup destGroup,
                               eMatrixStatus* value) = 0;
    virtual HRESULT put_Status(int srcChannel,
                               eGroup srcGroup,
                               int destChannel,
                               eGroup destGroup,
                               eMatrixStatus value) = 0;
    // In dB, -60 to 12.
    virtual HRESULT get_Level(
        int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double* value) = 0;
    virtual HRESULT put_Level(
        int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double value) = 0;
    virtual HRESULT get_SrcChannel(int* value) = 0;
    virtual HRESULT put_SrcChannel(int value) = 0;
    virtual HRESULT get_SrcGroup(eGroup* value) = 0;
    virtual HRESULT put_SrcGroup(eGroup value) = 0;
    virtual HRESULT get_DestChannel(int* value) = 0;
    virtual HRESULT put_DestChannel(int value) = 0;
    virtual HRESULT get_DestGroup(eGroup* value) = 0;
    virtual HRESULT put_DestGroup(eGroup value) = 0;
    virtual HRESULT get_ContextStatus(eMatrixStatus* value) = 0;
    virtual HRESULT put_ContextStatus(eMatrixStatus value) = 0;
    virtual HRESULT get_ContextLevel(double* value) = 0;
    virtual HRESULT put_ContextLevel(double value) = 0;
    // One row: its states (VT_I2), its levels in dB (VT_R8).
    virtual HRESULT get_StatusRow(short row, com::SafeArray* value) = 0;
    virtual HRESULT get_LevelRow(short row, com::SafeArray* value) = 0;
    virtual HRESULT get_MatrixArray(sMatrixArray* value) = 0;
    virtual HRESULT get_NumRows(short* value) = 0;
    virtual HRESULT get_NumCols(short* value) = 0;
    virtual HRESULT get_GetRowGroup(short row, eGroup* value) = 0;
    virtual HRESULT get_GetRowChannel(short row, short* value) = 0;
    virtual HRESULT get_GetColGroup(short column, eGroup* value) = 0;
    virtual HRESULT get_GetColChannel(short column, short* value) = 0;
    virtual HRESULT get_GetRowGateable(short row, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_GetRowName(short row, BSTR* value) = 0;
    virtual HRESULT get_GetColName(short column, BSTR* value) = 0;
    // The first row (column) of exactly this group and channel; -1 when there is none.
    virtual HRESULT get_GetRowIndex(short channel, eGroup group, short* value) = 0;
    virtual HRESULT get_GetColIndex(short channel, eGroup group, short* value) = 0;
    virtual HRESULT get_MatrixLabels(sMatrixLabels* value) = 0;
    virtual HRESULT get_PresetMatrix(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_PresetInclude(short row, VARIANT_BOOL* value) = 0;
    virtual HRESULT put_PresetInclude(short row, VARIANT_BOOL value) = 0;
    virtual HRESULT MatrixClear() = 0;
    virtual HRESULT get_ColumnLabel(short index, BSTR* value) = 0;
    virtual HRESULT get_RowLabel(short index, BSTR* value) = 0;
};
