/*
 * Answers dictionary queries from two fixed lists, one of unit types and one of device ids per
 * type, so tests can predict each result. Lookups report a miss as -1 or a fallback id through the
 * out parameter, while the return value stays S_OK. Only the record of command set loads changes
 * between calls.
 */
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/keypad/stub_cmd_dictionary.h"

namespace test {

// The dial dictionary's telephone lists as a small table: the dial unit types 1, 2, 4, 5, 7
// and 9 with the id of their digit, and each type's device ids. Unit type ids index as their
// digit, so UnitTypeFromIndex(UnitTypeIDIndex(id)) is the type.
class FakeDialDictionary final : public StubCmdDictionary {
  public:
    HRESULT LoadCmdSet(LONG cmdSetID, LONG unitType) override {
        loaded.emplace_back(cmdSetID, unitType);
        return S_OK;
    }

    HRESULT TelcoUnitTypeCount(LONG, LONG* result) override {
        *result = static_cast<LONG>(kTelcoTypes.size());
        return S_OK;
    }

    HRESULT TelcoUnitTypeID(LONG, LONG unitType, BSTR* result) override {
        *result = std::u16string(1, static_cast<char16_t>(u'0' + unitType));
        return S_OK;
    }

    HRESULT TelcoUnitTypeName(LONG, LONG unitType, BSTR* result) override {
        *result = u"Type " + std::u16string(1, static_cast<char16_t>(u'0' + unitType));
        return S_OK;
    }

    // Gives the position in kTelcoTypes, not the digit: "5" yields 3, while "3" and an empty id
    // yield -1. Only the first character is read.
    HRESULT TelcoUnitTypeIDIndex(LONG, const BSTR& typeID, LONG* result) override {
        const auto found = std::find(
            kTelcoTypes.begin(), kTelcoTypes.end(), typeID.empty() ? -1 : typeID[0] - u'0');
        *result = found == kTelcoTypes.end() ? -1 : static_cast<LONG>(found - kTelcoTypes.begin());
        return S_OK;
    }

    HRESULT UnitTypeIDIndex(LONG, const BSTR& typeID, LONG* result) override {
        *result = typeID.empty() ? -1 : typeID[0] - u'0';
        return S_OK;
    }

    HRESULT UnitTypeFromIndex(LONG, LONG index, LONG* result) override {
        *result = index;
        return S_OK;
    }

    HRESULT DeviceIDCount(LONG unitType, LONG* result) override {
        *result = static_cast<LONG>(DeviceIds(unitType).size());
        return S_OK;
    }

    // An index outside the type's list, negative ones included after the cast, makes at() throw
    // std::out_of_range.
    HRESULT DeviceID(LONG unitType, LONG index, BSTR* result) override {
        *result = DeviceIds(unitType).at(static_cast<std::size_t>(index));
        return S_OK;
    }

    HRESULT DeviceIDIndex(LONG unitType, const BSTR& deviceID, LONG* result) override {
        const auto ids = DeviceIds(unitType);
        const auto found = std::find(ids.begin(), ids.end(), deviceID);
        *result = found == ids.end() ? -1 : static_cast<LONG>(found - ids.begin());
        return S_OK;
    }

    // Keeps an id the type has and otherwise falls back to the type's first: for type 9, "B" stays
    // "B" but "0" becomes "A".
    HRESULT ValidDeviceID(LONG unitType, const BSTR& deviceID, BSTR* result) override {
        // DeviceIds returns a new vector per call, so one copy is held to keep begin() and end()
        // on the same container.
        const auto ids = DeviceIds(unitType);
        *result = std::find(ids.begin(), ids.end(), deviceID) != ids.end() ? deviceID : ids.at(0);
        return S_OK;
    }

    std::vector<std::pair<LONG, LONG>> loaded;

  private:
    static inline const std::vector<LONG> kTelcoTypes = {1, 2, 4, 5, 7, 9};

    // No branch returns an empty list, which ValidDeviceID relies on for its at(0) fallback.
    static std::vector<std::u16string> DeviceIds(LONG unitType) {
        if (unitType == 9) {
            return {u"A", u"B"};
        }
        if (unitType == 5) {
            return {u"0", u"1", u"2", u"3"};
        }
        return {u"0", u"1"};
    }
};

}  // namespace test
