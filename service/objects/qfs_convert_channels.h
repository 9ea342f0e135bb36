#pragma once

#include <cstdint>
#include <span>

#include "service/idl/object_types.h"
#include "service/objects/qfs_convert_record.h"

// The importers of the older records of a unit's channels and the objects beside them. Each is a
// field map and a copy table (qfs_convert_channels.cpp); a class with rules beyond copies says
// so here.

class CQfsConvertWxInput final : public CQfsConvertRecord {
  public:
    CQfsConvertWxInput();
};

class CQfsConvertKqInput final : public CQfsConvertRecord {
  public:
    CQfsConvertKqInput();
};

// The coarse-gain code, the PA reference number and (Wx only) the SLVL that the AGC switch
// turns off.
class CQfsConvertMic : public CQfsConvertRecord {
  protected:
    CQfsConvertMic(const OldRecordMap& map, bool withAgc)
        : CQfsConvertRecord(map), m_withAgc(withAgc) {}

    void ApplyRules(std::span<std::uint8_t> record) const override;

  private:
    bool m_withAgc;
};

class CQfsConvertWxMic final : public CQfsConvertMic {
  public:
    CQfsConvertWxMic();
};

class CQfsConvertKqMic final : public CQfsConvertMic {
  public:
    CQfsConvertKqMic();
};

// Filter select is on when the older bypass byte is clear.
class CQfsConvertFilter final : public CQfsConvertRecord {
  public:
    CQfsConvertFilter();

  protected:
    void ApplyRules(std::span<std::uint8_t> record) const override;
};

class CQfsConvertRefChannel final : public CQfsConvertRecord {
  public:
    CQfsConvertRefChannel();
};

// A delay above 25,000 is cut; a reply (`reply`) holds Max and Min right after the compressor
// and none of the client's values.
class CQfsConvertProcBlock final : public CQfsConvertRecord {
  public:
    explicit CQfsConvertProcBlock(bool reply);

  protected:
    void ApplyRules(std::span<std::uint8_t> record) const override;

  private:
    bool m_reply;
};

class CQfsConvertSignalGenerator final : public CQfsConvertRecord {
  public:
    CQfsConvertSignalGenerator();
};

// Shared by both sides of an expansion-bus channel: the audio channel takes the two names, the
// reference channel its source and, when the older name is not empty, its name.
class CQfsConvertKspan final : public CQfsConvertRecord {
  public:
    explicit CQfsConvertKspan(bool reference);

  protected:
    void ApplyRules(std::span<std::uint8_t> record) const override;

  private:
    bool m_reference;
};

class CQfsConvertTelcoRX final : public CQfsConvertRecord {
  public:
    explicit CQfsConvertTelcoRX(eObjectType unitModel);
};

class CQfsConvertTelcoTX final : public CQfsConvertRecord {
  public:
    explicit CQfsConvertTelcoTX(eObjectType unitModel);
};

// MaxMics above 4 becomes 0 on a Merq.
class CQfsConvertMixer final : public CQfsConvertRecord {
  public:
    explicit CQfsConvertMixer(eObjectType unitModel);

  protected:
    void ApplyRules(std::span<std::uint8_t> record) const override;

  private:
    eObjectType m_unitModel;
};
