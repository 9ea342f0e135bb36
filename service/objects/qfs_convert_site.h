#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "service/model/qfs_base.h"

// The importer of the site's older record (kind 5): sixteen fields every such record holds, then
// seven that later records added. A later field the record ends before counts as zero or empty
// and is no read error; one that is there but cut short is.
class CQfsConvertSite final : public CQfsBase {
  public:
    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override;

    // Narrow texts as the record holds them, each within its field's size less one.
    const std::string& Name() const { return m_name; }

    const std::string& Author() const { return m_author; }

    const std::string& Company() const { return m_company; }

    const std::string& Building() const { return m_building; }

    const std::string& Description() const { return m_description; }

    // Empty unless the record's text begins with a digit.
    const std::string& VersionText() const { return m_version; }

    const std::string& TcpAddress() const { return m_tcpAddress; }

    // The signed 16-bit field as the port it encodes.
    std::uint16_t TcpPort() const { return m_tcpPort; }

  private:
    void TakeRequired();
    void TakeOptional(std::size_t index);

    std::string m_name;
    std::string m_author;
    std::string m_company;
    std::string m_building;
    std::string m_description;
    std::string m_version;
    std::string m_tcpAddress;
    std::uint16_t m_tcpPort = 0;
};
