#pragma once

#include <cstdint>

// The enumerations of Cantorel's type library, shared with the command tools that use it.

// Unit models as the command editors number them.
enum eUnitType : std::int32_t {
    unitTypeQVXQar = 0,
    unitTypeQVXWyz = 1,
    unitTypeQVXTyk = 2,
    unitTypeDovranceJyr = 3,
    unitTypeDovrancePlux = 4,
    unitTypeDovranceMerq = 5,
    unitTypeDovranceQZ = 6,
    unitTypeDovranceSarn = 7,
    unitTypeDovranceMork = 8,
    unitTypeDovranceDulve = 9,
    unitTypeDovranceHobri = 10,
    unitTypeDovranceNirv = 11,
    unitTypeLocal = 12,
};

// A subset of unit types offered together.
enum eProdLine : std::int32_t {
    prodLine_All = 0,
    prodLine_QVX = 1,
    prodLine_Dovrance = 2,
    prodLine_Telco_All = 3,
    prodLine_Telco_QVX = 4,
    prodLine_Telco_Dovrance = 5,
};

// Data type of a value argument; 16 added marks one that may be left empty.
enum eCmdArgDataType : std::int32_t {
    cmdArgTypeNone = 0,
    cmdArgTypeStr = 1,
    cmdArgTypeInt = 2,
    cmdArgTypeFloat = 4,
    cmdArgTypeHex = 8,
    cmdArgTypeData = 15,
    cmdArgTypeBlank = 16,
    cmdArgTypeBlankStr = 17,
    cmdArgTypeBlankInt = 18,
    cmdArgTypeBlankFloat = 20,
    cmdArgTypeBlankHex = 24,
};

// The editor control that shows an argument.
enum eCtrlType : std::int32_t {
    ctrlType_None = -1,
    ctrlType_Combo = 0,
    ctrlType_Spinbox = 1,
    ctrlType_Textbox = 2,
    ctrlType_Static = 3,
};

// The commands whose arguments depend on more than their command record.
enum eCmdKind : std::uint32_t {
    cmdKindNone = 0,
    cmdKindFilter = 1,
    cmdKindMeter = 2,
    cmdKindMatrix = 3,
    cmdKindRefSel = 4,
    cmdKindRefSet = 5,
    cmdKindSigGen = 6,
    cmdKindGPIOStatus = 7,
    cmdKindERef = 8,
    cmdKindMMax = 9,
    cmdKindLMO = 10,
};
