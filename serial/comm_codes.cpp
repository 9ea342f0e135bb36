/*
 * Translates error and state numbers into texts, names and HRESULTs, and an HRESULT back into a
 * name. The lookups by number go through FindError or FindState, which return null for a number
 * outside the table, and each caller then supplies its own fallback. The way back is a search
 * through the named errors.
 */
#include "serial/comm_codes.h"

#include "serial/comm_code_table.h"

namespace serial {

namespace {

constexpr std::string_view kUnknownErrorName = "QVXCOMM_E_UNKNOWNERROR";
constexpr std::string_view kUnknownStateName = "QVXCOMM_S_UNKNOWNSTATE";

// The last error whose result has a name of its own; the later ones share the unknown name.
constexpr std::int32_t kLastNamedError = QVXComm_AlreadyOpen;

const CommErrorEntry* FindError(std::int32_t error) {
    const auto table = CommErrorTable();
    // The sign is tested first, since a negative number cast to size_t would become a huge index.
    if (error < 0 || static_cast<std::size_t>(error) >= table.size()) {
        return nullptr;
    }
    return &table[static_cast<std::size_t>(error)];
}

const CommStateEntry* FindState(std::int32_t state) {
    const auto table = CommStateTable();
    if (state < 0 || static_cast<std::size_t>(state) >= table.size()) {
        return nullptr;
    }
    return &table[static_cast<std::size_t>(state)];
}

}  // namespace

std::string_view CommErrorText(std::int32_t error) {
    const CommErrorEntry* entry = FindError(error);
    return entry ? entry->text : "Unknown error";
}

std::string_view CommStateText(std::int32_t state) {
    const CommStateEntry* entry = FindState(state);
    return entry ? entry->text : "Unknown state";
}

HRESULT CommErrorToHResult(std::int32_t error) {
    const CommErrorEntry* entry = FindError(error);
    // A number outside the table gives E_NOTIMPL, which no row holds, so CommHResultName turns it
    // into the unknown name.
    return entry ? entry->result : E_NOTIMPL;
}

std::string_view CommErrorName(std::int32_t error) {
    const CommErrorEntry* entry = FindError(error);
    return entry ? entry->name : kUnknownErrorName;
}

std::string_view CommStateName(std::int32_t state) {
    const CommStateEntry* entry = FindState(state);
    return entry ? entry->name : kUnknownStateName;
}

std::string_view CommHResultName(HRESULT result) {
    const auto table = CommErrorTable();
    // Indexes without a bounds check, so the table must reach past kLastNamedError. 0x80040405
    // matches at row 12 and gives QVXCOMM_E_NOOPEN.
    for (std::int32_t error = 0; error <= kLastNamedError; ++error) {
        if (table[static_cast<std::size_t>(error)].result == result) {
            return table[static_cast<std::size_t>(error)].name;
        }
    }
    return kUnknownErrorName;
}

}  // namespace serial
