#pragma once

#include <cstdint>

// Enumerations of the service's type library that every device object shares. Their numbers
// travel in records, packets, events and documents, so they are fixed.

// Quality of an object's data, from unknown to current; 3 and 4 count as pending.
enum eQuality : std::int32_t {
    QUALITY_UNKNOWN = 0,
    QUALITY_DEFAULT = 1,
    QUALITY_CACHE = 2,
    QUALITY_PENDING_UP = 3,
    QUALITY_PENDING_DOWN = 4,
    QUALITY_CURRENT_ERROR = 5,
    QUALITY_CURRENT = 6,
};

constexpr bool IsPendingQuality(std::int32_t quality) {
    return quality == QUALITY_PENDING_UP || quality == QUALITY_PENDING_DOWN;
}

// Object types of the device objects, of the unit models (50 to 57) and the wildcards.
enum eObjectType : std::int32_t {
    ID_QVXAll = -1,
    ID_QVXNone = 0,
    ID_QVXSite = 2,
    ID_QVXMatrix = 3,
    ID_QVXFilter = 4,
    ID_QVXOutput = 5,
    ID_QVXMeterView = 6,
    ID_QVXProcBlock = 7,
    ID_QVXGatingGroup = 8,
    ID_QVXEAudioChannel = 9,
    ID_QVXERefChannel = 10,
    ID_QVXPreset = 11,
    ID_QVXMacro = 12,
    ID_QVXSignalGenerator = 13,
    ID_QVXSiteRefSel = 14,
    ID_QVXGPIO = 15,
    ID_QVXMIC = 16,
    ID_QVXInput = 17,
    ID_QVXVirtualRef = 19,
    ID_QVXTelcoTX = 20,
    ID_QVXTelcoRX = 21,
    ID_QVXUnitObj = 22,
    ID_QVXPhoneBook = 23,
    ID_QVXFader = 24,
    ID_QVXWebDesigner = 25,
    ID_QVXTimedEvents = 26,
    ID_QVXSiteValues = 27,
    ID_QVXTykUnit = 50,
    ID_QVXQarUnit = 51,
    ID_QVXWyzUnit = 52,
    ID_QVXPluxUnit = 52,
    ID_DovranceQZUnit = 53,
    ID_DovranceSarnUnit = 54,
    ID_DovranceMorkUnit = 55,
    ID_DovranceDulveUnit = 56,
    ID_DovranceHobriUnit = 57,
};

// Group codes of a unit address; the comment gives the letter of text commands.
enum eGroup : std::int32_t {
    grp_UNKNOWN = 0,
    grp_I = 1,         // I, any input: matches microphone and line inputs
    grp_O = 2,         // O, outputs
    grp_M = 3,         // M, microphone inputs
    grp_G = 4,         // G, gating groups
    grp_P = 5,         // P, processing blocks
    grp_E = 6,         // E, expansion-bus audio
    grp_L = 7,         // L, line inputs
    grp_A = 8,         // A, expansion-bus references
    grp_U = 9,         // U, the unit
    grp_GPIO = 10,     // Y
    grp_X = 11,        // X, matrix
    grp_F = 12,        // F, faders
    grp_S = 13,        // S, presets
    grp_C = 14,        // C, macros
    grp_N = 15,        // N, operating system
    grp_TELCOTX = 16,  // T
    grp_TELCORX = 17,  // R
    grp_D = 18,        // D, dictionary
    grp_B = 19,        // phone book
    grp_V = 20,        // virtual references
    grp_Q = 21,        // Q, timed events
    grp_W = 22,        // W, web pages
    grp_ALL = 255,
};

// The routing state of a matrix crosspoint.
enum eMatrixStatus : std::int32_t {
    MTRX_DISABLED = 0,
    MTRX_ENABLED = 1,
    MTRX_TOGGLE = 2,  // only as a command
    MTRX_NONGATED = 3,
    MTRX_GATED = 4,
    MTRX_PREAEC = 5,
    MTRX_INVALID = 6,  // a prohibited crosspoint
};
