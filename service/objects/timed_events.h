#pragma once

#include <cstdint>
#include <string_view>

#include "service/idl/control_interfaces.h"
#include "service/objects/control_child.h"
#include "service/records/timed_event_record.h"

namespace platform::log {
class Logger;
}

// The ten timed events of a unit (kwQVXTimedEvents, object type 26, group Q, channel 0): each a
// stored command run at a start time with an optional repetition, read and written one at a
// time with the command as text, sent singly (TEP) or as the 330-byte table, and read back.
class CCOMQVXTimedEvents final
    : public TQVXUnitControl<CCOMQVXTimedEvents, IQVXTimedEvents, CLSID_kwQVXTimedEvents> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXTimedEvents";

    CCOMQVXTimedEvents();

    // Where the validity check prints an event's command at debug level; none by default. The
    // logger must outlive the object.
    void SetLogger(const platform::log::Logger* logger) { m_logger = logger; }

    // The table (under the tree lock).
    const timed_event::Table& GetTable() const { return m_table; }

    // IQVXTimedEvents
    HRESULT Clear() override;
    HRESULT get_TimedEvent(short index, sTimedEv* value) override;
    HRESULT put_TimedEvent(short index, const sTimedEv& value) override;
    HRESULT get_ContextEvent(LONG* value) override;

    // CQVXBaseObj
    bool IsDataValid() override;
    void SetDefaults() override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    RecordPlace RecordMissingPlace() const override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    bool IsValidEvent(const sTimedEventRecord& event) const;
    std::unique_ptr<CQVXBinPacket> CreateEventPacket() const;
    void ReceiveTable(const CQVXBinPacket& packet);
    void ReceiveEvent(const CQVXBinPacket& packet);

    timed_event::Table m_table{};
    std::int32_t m_contextEvent = 1;
    const platform::log::Logger* m_logger = nullptr;
};
