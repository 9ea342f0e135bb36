#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/cmd_table.h"

namespace platform::log {
class Logger;
}

// Brings the command dictionary of units up to date: a unit asked with DVER whose answer is
// below the table's version receives the table image as one PUTGET write of channel 0, group 18.
// One instance serves every unit of every site; any thread.
class CQVXSoftDict {
  public:
    // The unit whose dictionary is checked: its road for packets towards the site.
    class Unit {
      public:
        virtual ~Unit() = default;
        // Takes the packet (moved out) when it was handed on; a refused one stays.
        virtual bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) = 0;
    };

    static constexpr int kPriority = 1;
    static constexpr std::uint8_t kDictionaryGroup = 18;

    // `table` must outlive the dictionary; `logger` (optional) gets "Dictionary Not Loaded".
    explicit CQVXSoftDict(const CQVXCmdTable& table = CommandTable(),
                          const platform::log::Logger* logger = nullptr);
    virtual ~CQVXSoftDict();

    CQVXSoftDict(const CQVXSoftDict&) = delete;
    CQVXSoftDict& operator=(const CQVXSoftDict&) = delete;

    // Sends a DVER query through the unit; whether it was handed on.
    virtual bool QueryUnitVersion(Unit& unit);
    // The unit's DVER reply: sends the image when the version in argument 0 is older than the
    // table's. False only when the image cannot be built.
    virtual bool OnUnitVersion(Unit& unit, const CQVXBinPacket& reply);

    // The table image, built on the first call (exactly once, whatever the threads); empty when
    // the table could not write itself.
    std::span<const std::uint8_t> Image();

  private:
    const CQVXCmdTable& m_table;
    const platform::log::Logger* m_logger;
    std::once_flag m_built;
    std::vector<std::uint8_t> m_image;
};
