#pragma once

#include <cstdint>

#include "conversion/settings/serialize_base.h"

// The settings classes whose service records are not there yet, each already a type of its own
// with the slots of CSerialize, so that the tree is complete. They hold a placeholder record
// until their own records, defaults and rules arrive: TODO(#49) presets and phone-book entries
// (on the preset and telephone records), TODO(#50) telephone, VoIP, unit and site values.
namespace Settings {

struct sPendingRecord {
    std::uint32_t Size;
};

class CPendingRecord : public CSerialize<sPendingRecord> {
  public:
    bool IsValid() const override { return true; }
};

class CPreset : public CPendingRecord {};

class CPhonebookEntry : public CPendingRecord {};

class CTelcoRx : public CPendingRecord {};

class CTelcoTx : public CPendingRecord {};

class CVoipRx : public CPendingRecord {};

class CVoipTx : public CPendingRecord {};

class CVoipCommon : public CPendingRecord {};

class CVoipDialPlan : public CPendingRecord {};

class CVoipProxy : public CPendingRecord {};

class CUnitValues : public CPendingRecord {};

class CSiteWideValues : public CPendingRecord {};

}  // namespace Settings
