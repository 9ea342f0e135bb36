#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "service/model/qfs_base.h"

// The older records of the objects whose content is a list of packets (presets and macros): a
// head of fixed size, a 16-bit content length, the content in the older packet layout, a
// description of at most 255 characters and one unused byte.
class CQfsConvertContent : public CQfsBase {
  public:
    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override;

    // The older content; empty when the record holds none or more than the object can keep.
    std::span<const std::uint8_t> Content() const;
    std::string Description() const;

  protected:
    CQfsConvertContent(std::uint16_t headSize, std::size_t maxContent)
        : m_headSize(headSize), m_maxContent(maxContent) {}

    std::uint16_t m_headSize;

  private:
    std::size_t m_maxContent;
    std::uint16_t m_contentLength = 0;
};

// An older preset (kind 16): the head holds the name from byte 0 and the pin masks high and low
// at bytes 27 and 29.
class CQfsConvertPreset final : public CQfsConvertContent {
  public:
    CQfsConvertPreset();

    std::string Name() const;
    std::uint16_t PinHigh() const;
    std::uint16_t PinLow() const;
};

// An older macro (kind 17): the head is the name.
class CQfsConvertMacro final : public CQfsConvertContent {
  public:
    CQfsConvertMacro();

    std::string Name() const;
};
