#pragma once

#include <cstdint>

#include "conversion/settings/serialize_base.h"

// The settings classes of a unit's channels, controls, telephone and values, and the site-wide
// values, each already a type of its own with the slots of CSerialize, so that the tree is
// complete. They hold a placeholder record until their own records, defaults and rules arrive:
// TODO(#48) channels, TODO(#49) controls, TODO(#50) telephone, VoIP, unit and site values.
namespace Settings {

struct sPendingRecord {
    std::uint32_t Size;
};

class CPendingRecord : public CSerialize<sPendingRecord> {
  public:
    bool IsValid() const override { return true; }
};

class CMicrophone : public CPendingRecord {};

class CLineInput : public CPendingRecord {};

class COutput : public CPendingRecord {};

class CFader : public CPendingRecord {};

class CProcessingChannel : public CPendingRecord {};

class CVirtualReference : public CPendingRecord {};

class CPAVirtualReference : public CPendingRecord {};

class CEbusReferenceChannel : public CPendingRecord {};

class CEbusAudioChannel : public CPendingRecord {};

class CPowerAmp : public CPendingRecord {};

class CMultiChannel : public CPendingRecord {};

class CGPIOCommands : public CPendingRecord {};

class CPreset : public CPendingRecord {};

class CMacro : public CPendingRecord {};

class CTimedEvent : public CPendingRecord {};

class CMatrix : public CPendingRecord {};

class CGatingGroup : public CPendingRecord {};

class CSignalGenerator : public CPendingRecord {};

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
