#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

// Kind of one argument of a unit command: how it is written in a text command and what it
// means. The numbers travel in the table image that units read, so they are fixed.
enum eArgType : std::uint8_t {
    ARG_UNDEFINED = 0,
    ARG_INTEGER = 1,
    ARG_UINTEGER = 2,
    ARG_FLOATING = 3,
    ARG_UFLOATING = 4,
    ARG_STRING = 5,
    ARG_HEXINT = 6,
    ARG_CHANNEL = 7,
    ARG_FILTERTYPE = 8,
    ARG_ABSOLREL = 9,
    ARG_WILDCARD = 10,
    ARG_FREQUENCY = 11,
    ARG_GAINSLOPE = 12,
    ARG_BANDSUB = 13,
    ARG_CHANNELMIXER = 14,
    ARG_QVXTIMET = 15,
    ARG_IPADDR = 16,
    ARG_RAMPTARGET = 17,
    ARG_QVXIP = 18,
    ARG_UNICODE = 19,
    ARG_MAC = 20,
    ARG_QVXSERIAL = 21,
    ARG_CHANNELALL = 22,
    ARG_ONOFFTOGGLE = 23,
    ARG_NODE = 29,
    ARG_MATRIXSTATUS = 34,
    ARG_GROUP = 128,
    ARG_METERTYPE = 129,
};

// FindByName and GetName results besides S_OK.
inline constexpr HRESULT kCmdTableEmptyName = MakeHresult(0x80000002u);
inline constexpr HRESULT kCmdTableNotFound = MakeHresult(0x80000006u);

// One command of a device type's dictionary, as the dictionary objects show it to clients.
// An entry whose command is 0 is the empty default: the device type does not know the command.
struct CmdDictEntry {
    std::uint16_t command = 0;
    bool inMacro = false;
    bool inPreset = false;
    bool inGpio = false;
    std::string description;
};

// One argument of a command in a device type's dictionary.
struct ArgDictEntry {
    std::uint16_t command = 0;
    std::string name;
    double min = 0;
    double max = 0;
    std::string defaultValue;
    // Index of the argument whose value decides this one's possible values; 255 for none.
    std::uint8_t dependency = 255;
    std::uint8_t second = 0;
    std::string possibleValues;
    std::string description;
};

// The unit command table: every command by number (0 to 194) with its name, argument words,
// addressing and argument descriptors, the table image that is uploaded to units with an older
// table, and the per-device-type dictionary built from the same rows. Immutable after
// construction, so one instance may be read from any thread.
class CQVXCmdTable {
  public:
    static constexpr std::uint32_t kVersion = 8;
    static constexpr std::uint16_t kHighestCommand = 194;
    // Argument entries per command in a device type's argument array.
    static constexpr std::size_t kArgsPerCommand = 20;
    static constexpr std::uint16_t kDeviceTypeGeneric = 255;

    // Loads the static rows and builds the dictionary arrays (InitDescriptorTables).
    CQVXCmdTable();
    // The dictionaries point into the object itself.
    CQVXCmdTable(const CQVXCmdTable&) = delete;
    CQVXCmdTable& operator=(const CQVXCmdTable&) = delete;

    std::uint32_t GetVersion() const { return kVersion; }

    std::uint16_t GetCount() const { return kHighestCommand; }

    // Words of a binary packet of command n; -1 for block commands and for n above 194.
    std::int16_t GetArgWords(std::uint32_t n) const;
    std::uint8_t GetChannelFlag(std::uint32_t n) const;
    std::uint8_t GetFixedGroupFlag(std::uint32_t n) const;
    std::uint8_t GetFixedGroup(std::uint32_t n) const;
    // 0 to 3, carried in the table image.
    std::uint8_t GetClass(std::uint32_t n) const;
    std::uint16_t GetDescriptorCount(std::uint32_t n) const;
    // Descriptor i of command n; 0 when i is not below the count or n is above 194.
    std::uint8_t GetDescriptorKind(std::uint32_t n, std::uint32_t i) const;
    std::uint16_t GetDescriptorSize(std::uint32_t n, std::uint32_t i) const;
    // True for the argument(s) carrying the command's value.
    bool IsValueDescriptor(std::uint32_t n, std::uint32_t i) const;

    // The command's name; kCmdTableNotFound (and an empty name) for 0 and numbers above 194.
    HRESULT GetName(std::uint32_t n, std::string_view& name) const;
    // Leading blanks of text are skipped; the first row whose name equals the rest without regard
    // to case gives its number. Empty text: kCmdTableEmptyName; no match: kCmdTableNotFound.
    HRESULT FindByName(std::string_view text, std::uint16_t& number) const;

    // Total descriptors of all rows (452 with the shipped table).
    std::size_t GetDescriptorTotal() const { return m_descriptorTotal; }

    // Bytes the image takes (5,964 with the shipped table).
    std::size_t GetImageSize() const;

    // The buffer size Serialize demands: 6 + 26 per row + 4 per descriptor + 2 + 2 per list +
    // 3 per letter pair (7,001 with the shipped table).
    std::size_t GetSizeEstimate() const { return m_sizeEstimate; }

    // Writes the table image (big-endian) into buffer; false, writing nothing, when the buffer is
    // smaller than GetSizeEstimate(). written receives GetImageSize() on success.
    bool Serialize(std::span<std::uint8_t> buffer, std::size_t& written) const;

    // The command entries of a device type (1, 2, 3, 10, 13, 16; any other value gives the
    // generic array), 195 entries indexed by command number.
    std::span<const CmdDictEntry* const> GetDeviceTypeTable(std::uint32_t deviceType) const;
    // Entry n of a device type; the empty default for an unknown command or n above 194.
    const CmdDictEntry& GetDeviceTypeEntry(std::uint32_t n, std::uint32_t deviceType) const;
    // Argument entry n x 20 + i of a device type, for a valid n and i below 20; else null.
    const ArgDictEntry* GetArgEntry(std::uint32_t n,
                                    std::uint32_t i,
                                    std::uint32_t deviceType) const;

    // Number of commands and arguments a device type's dictionary knows.
    std::size_t CountKnownCommands(std::uint32_t deviceType) const;
    std::size_t CountKnownArguments(std::uint32_t deviceType) const;

  private:
    struct Descriptor {
        std::uint8_t kind;
        std::uint16_t size;
        bool value;
    };

    struct Row {
        std::int16_t words = 0;
        std::string_view name;
        std::uint8_t channel = 0;
        std::uint8_t fixedGroupFlag = 0;
        std::uint8_t fixedGroup = 0;
        std::uint8_t cls = 0;
        std::uint16_t firstDescriptor = 0;
        std::uint16_t descriptorCount = 0;
    };

    // The dictionary of one device type: its entries and, per command and argument slot, the
    // entry that answers (the empty default where the type does not know the command).
    struct Dictionary {
        std::vector<CmdDictEntry> commands;
        std::vector<ArgDictEntry> arguments;
        std::array<const CmdDictEntry*, kHighestCommand + 1> commandSlots{};
        std::vector<const ArgDictEntry*> argumentSlots;
    };

    const Row* FindRow(std::uint32_t n) const;
    const Descriptor* FindDescriptor(std::uint32_t n, std::uint32_t i) const;
    void InitDescriptorTables();
    const Dictionary& DictionaryFor(std::uint32_t deviceType) const;

    std::array<Row, kHighestCommand + 1> m_rows{};
    std::vector<Descriptor> m_descriptors;
    std::size_t m_descriptorTotal = 0;
    std::size_t m_sizeEstimate = 0;
    CmdDictEntry m_defaultCommand;
    ArgDictEntry m_defaultArgument;
    // Dictionaries of device types 1, 2, 3, 10, 16 and the one that 13 and the generic entry
    // share.
    std::array<Dictionary, 6> m_dictionaries;
};

// The server-wide table, built on first use.
const CQVXCmdTable& CommandTable();

// True for the command numbers that may be sent: 1 to 192.
bool IsValidCmdID(std::uint32_t n);

// A valid command whose packets have a variable length (PUTGET, ERROR, LVLQUERY).
bool IsBlockCommand(std::uint32_t n);
