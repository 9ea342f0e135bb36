#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CQVXBinPacket;

// One unit command as a text line, "#" + device type + device id + " " + name + arguments (for
// example "#30 GAIN 3 M -12.00 A"), and its conversion to and from a binary packet through the
// command table. Arguments are kept as texts, one per argument descriptor of the command, in the
// table's order; undefined (kind 0) descriptors are padding of the binary form and have no word in
// the line. Not thread-safe.
class CQVXTextPacket {
  public:
    // Reads a command line (up to its first NUL). False, with the packet invalid, for a first
    // word that is not '#' and two unit characters (a device id that is no hexadecimal digit,
    // '.' or '*' included), a name of more than 16 characters or not in the table, more words
    // than the command has arguments, or an argument text that does not read by its kind.
    bool Parse(std::string_view text);
    // Builds the command line; empty for an invalid command.
    const std::string& Format();
    // Validates and formats the line into buffer with its terminating NUL; false when invalid or
    // when it does not fit.
    bool GetText(char* buffer, std::size_t size);

    // Fills packet (device type, device id, command, flags, argument words); false, with packet
    // unchanged, without a command or when an argument cannot be converted.
    bool ToBinPacket(CQVXBinPacket* packet) const;
    // Takes device type, device id, command and arguments from packet. networkOrder false reads
    // the argument words in the memory order of this machine, as older stored data has them.
    bool FromBinPacket(const CQVXBinPacket* packet, bool networkOrder);

    // False for an invalid number. Sizes the arguments by the table and gives each its default
    // text for the device type; the fixed group, or channel and group arguments among the first
    // two, set channel and group.
    bool SetCommand(std::uint16_t command);
    // False when index has no argument. A group letter or channel among the first two arguments
    // also sets the packet's group or channel.
    bool SetArgText(std::size_t index, std::string_view text);
    std::string GetArgText(std::size_t index) const;  // empty beyond the arguments
    // The value of an argument's text by its kind; nullopt beyond the arguments or for a text
    // that does not read (garbage, overflow).
    std::optional<std::uint32_t> GetArgValue(std::size_t index) const;
    // Writes the argument's text from value by its kind; false beyond the arguments.
    bool SetArgValue(std::size_t index, std::uint32_t value);
    // Valid when the command is valid and every argument has a text that reads by its kind (only
    // a ramp target may be empty).
    bool Validate();
    // The value of the first on/off/toggle argument; -1 when there is none.
    std::int32_t GetFirstValueArg() const;
    // Sets the first on/off/toggle argument; nothing for -1.
    void SetFirstValueArg(std::int32_t value);

    std::uint8_t GetDeviceType() const { return m_deviceType; }

    void SetDeviceType(std::uint8_t deviceType) { m_deviceType = deviceType; }

    std::uint8_t GetDeviceId() const { return m_deviceId; }

    void SetDeviceId(std::uint8_t deviceId) { m_deviceId = deviceId; }

    std::uint16_t GetCommand() const { return m_command; }

    std::int32_t GetChannel() const { return m_channel; }

    std::int32_t GetGroup() const { return m_group; }

    std::size_t GetArgCount() const { return m_args.size(); }

    bool IsValid() const { return m_valid; }

  private:
    std::uint8_t Kind(std::size_t index) const;
    std::uint16_t Size(std::size_t index) const;
    // The argument among the first two that carries the packet's channel (group false) or group.
    std::optional<std::size_t> AddressArg(bool group) const;
    // The group a channel argument is read and written for: the fixed group for the packet's own
    // channel, else the following group letter's, else the packet's.
    std::int32_t GroupForChannel(std::size_t index) const;
    // The last argument of REFSEL, a channel written in hexadecimal.
    bool IsHexChannel(std::size_t index) const;
    void TakeAddressFromArgs();
    bool ArgReads(std::size_t index) const;
    bool PackArgs(std::vector<std::uint8_t>& area, bool& absolute) const;

    std::uint8_t m_deviceType = 3;
    std::uint8_t m_deviceId = 0;
    std::uint16_t m_command = 0;
    std::int32_t m_channel = 0;
    std::int32_t m_group = 0;
    std::vector<std::string> m_args;
    bool m_channelAddressed = false;
    bool m_fixedGroup = false;
    std::int32_t m_fixedGroupCode = 0;
    bool m_valid = false;
    std::string m_text;
};
