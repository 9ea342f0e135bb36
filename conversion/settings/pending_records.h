#pragma once

#include <cstdint>

#include "conversion/settings/serialize_base.h"

// The settings classes whose service records are not there yet, each already a type of its own
// with the slots of CSerialize, so that the tree is complete. They hold a placeholder record
// until their own records, defaults and rules arrive: TODO(#50) VoIP, unit and site values.
namespace Settings {

struct sPendingRecord {
    std::uint32_t Size;
};

class CPendingRecord : public CSerialize<sPendingRecord> {
  public:
    bool IsValid() const override { return true; }
};

class CVoipRx : public CPendingRecord {};

class CVoipCommon : public CPendingRecord {};

class CVoipDialPlan : public CPendingRecord {};

class CVoipProxy : public CPendingRecord {};

class CUnitValues : public CPendingRecord {};

class CSiteWideValues : public CPendingRecord {};

}  // namespace Settings
