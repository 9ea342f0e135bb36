#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "conversion/settings/object_key.h"

namespace recordtest {

using T = Settings::eRecordUnitType;

constexpr T kAllModels[] = {
    T::Jyr, T::Plux, T::Merq, T::Qz, T::Sarn, T::Nirv, T::Kasdre, T::Dulve, T::Lumbrek};

// A settings object of `model` with its defaults.
template <typename C>
C Make(T model, std::uint8_t index = 1) {
    C object;
    object.Index = index;
    object.UnitType = Settings::UnitTypeCode(model);
    object.SetDefaults();
    return object;
}

// One row of a validity table: a change to a default object of the model, and whether the
// object is valid after it.
template <typename C>
struct Case {
    const char* name;
    T model;
    std::function<void(C&)> change;
    bool valid;
};

template <typename C>
void CheckTable(const std::vector<Case<C>>& cases, std::uint8_t index = 1) {
    for (const Case<C>& c : cases) {
        C object = Make<C>(c.model, index);
        if (c.change) {
            c.change(object);
        }
        EXPECT_EQ(object.IsValid(), c.valid) << c.name;
    }
}

}  // namespace recordtest
