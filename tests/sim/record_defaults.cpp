#include "tests/sim/record_defaults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "service/records/site_values_record.h"
#include "service/store/byte_order.h"
#include "service/store/stored_command.h"

namespace sim {

namespace {

struct Model {
    std::uint8_t deviceType;
    // The unit's name is this and its device id ("JYR-02"): a name as an installer gives it,
    // which the converter takes as valid, unlike the factory's default name.
    const char* label;
    int outputs;
    int speakerOutput;  // the output named "Speaker" with -10 dB, 0 for none
    std::uint8_t timeoutMeterChannel;
    std::uint8_t timeoutMeterGroup;
    int mics;
    int lines;  // numbered after the microphones
    std::uint8_t paRefChannel;
    std::uint8_t paRefGroup;
    int faders;
    int blocks;
    int virtualRefs;  // eight gating groups on every model with microphones
    int telephones;   // one telephone line (receive and transmit), or none
};

constexpr std::array<Model, 6> kModels{{
    {1, "JYR", 12, 0, 12, 2, 8, 4, 12, 2, 4, 8, 4, 0},
    {2, "PLUX", 2, 0, 1, 16, 0, 2, 0, 0, 0, 0, 0, 1},
    {3, "MERQ", 9, 9, 8, 2, 4, 4, 8, 2, 4, 4, 4, 1},
    {10, "QZ", 0, 0, 1, 3, 8, 4, 1, 6, 4, 8, 0, 0},
    {13, "SARN", 13, 13, 12, 2, 8, 4, 12, 2, 4, 8, 4, 1},
    {16, "KASDRE", 12, 0, 12, 2, 8, 4, 12, 2, 4, 8, 4, 0},
}};

constexpr std::uint8_t kMorkDeviceType = 16;

const Model* FindModel(std::uint8_t deviceType) {
    for (const Model& model : kModels) {
        if (model.deviceType == deviceType) {
            return &model;
        }
    }
    return nullptr;
}

void PutText(std::vector<std::uint8_t>& record, std::size_t offset, const std::string& text) {
    std::memcpy(record.data() + offset, text.data(), text.size());
}

// UTF-16 big-endian, as texts of records travel.
void PutWideText(std::vector<std::uint8_t>& record, std::size_t offset, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        byte_order::StoreBe16(record.data() + offset + 2 * i, static_cast<std::uint8_t>(text[i]));
    }
}

std::vector<std::uint8_t> SettingsRecord(const UnitIdentity& unit, const Model* model) {
    std::vector<std::uint8_t> r(kSettingsRecordSize, 0);
    byte_order::StoreBe32(&r[0], kSettingsRecordSize);
    char name[16];
    std::snprintf(
        name, sizeof name, "%s-%02u", model ? model->label : "UNIT", unit.deviceId % 100u);
    PutText(r, 4, name);
    byte_order::StoreBe32(&r[20], unit.unitId);
    r[24] = unit.deviceId;
    r[25] = 2;  // audio master
    r[26] = unit.version[0];
    r[27] = unit.version[1];
    r[28] = unit.version[2];
    r[29] = model ? model->timeoutMeterChannel : 12;
    r[30] = model ? model->timeoutMeterGroup : kGroupOutput;
    r[31] = 2;  // time-out meter position
    PutText(r, 33, "6382");
    byte_order::StoreBe16(&r[38], 3);  // front-panel time-out
    byte_order::StoreBe32(&r[41], 57600);
    r[45] = 1;  // flow control
    r[49] = 1;  // DHCP on; every address 0.0.0.0
    std::memset(&r[135], 0xFF, 6);
    r[141] = unit.dictionaryVersion;
    byte_order::StoreBe16(&r[142], 0xFFFF);  // log mask
    r[144] = 1;                              // telnet on
    byte_order::StoreBe16(&r[145], 23);
    r[298] = 2;   // control master
    r[299] = 32;  // LCD contrast
    r[301] = 1;   // serial echo
    r[302] = 1;   // country code
    return r;
}

// The head of a channel record: size, name, mute off, gain, limits 20 and -65 dB.
void PutChannelHead(std::vector<std::uint8_t>& r, const std::string& name, std::int16_t gain) {
    byte_order::StoreBe32(&r[0], static_cast<std::uint32_t>(r.size()));
    PutWideText(r, 4, name);
    byte_order::StoreBe16(&r[39], static_cast<std::uint16_t>(gain));
    byte_order::StoreBe16(&r[41], 2000);
    byte_order::StoreBe16(&r[43], static_cast<std::uint16_t>(-6500));
}

std::vector<std::uint8_t> OutputRecord(const Model& model, int output) {
    std::vector<std::uint8_t> r(kOutputRecordSize, 0);
    const bool speaker = output == model.speakerOutput;
    PutChannelHead(
        r, speaker ? "Speaker" : "Output " + std::to_string(output), speaker ? -1000 : 0);
    r[189] = 1;  // NOM
    return r;
}

// Band records of no type with the band in, as filters start.
void AppendBands(std::vector<std::uint8_t>& r, std::size_t total) {
    while (r.size() < total) {
        r.insert(r.end(), 10, 0);
        r.back() = 1;
    }
}

// Automatic gain control at 189: off, -25 dB, 0 dB, 2 s, 6 dB.
void PutAgc(std::vector<std::uint8_t>& r) {
    r[190] = static_cast<std::uint8_t>(-25);
    byte_order::StoreBe16(&r[192], 200);
    byte_order::StoreBe16(&r[194], 600);
}

std::vector<std::uint8_t> LineInputRecord(int input) {
    std::vector<std::uint8_t> r(kLineInputRecordSize, 0);
    PutChannelHead(r, "Input " + std::to_string(input), 0);
    PutAgc(r);
    return r;
}

// The microphone record followed by its four filter bands (no type, band in).
std::vector<std::uint8_t> MicRecord(const Model& model, int mic) {
    std::vector<std::uint8_t> r(kMicRecordSize - kMicBandsSize, 0);
    PutChannelHead(r, "Input " + std::to_string(mic), 0);
    PutAgc(r);
    r[196] = 1;                          // phantom power
    byte_order::StoreBe16(&r[198], 15);  // gate ratio
    byte_order::StoreBe16(&r[200], 1);   // gating mode auto
    byte_order::StoreBe16(&r[202], 30);
    byte_order::StoreBe16(&r[204], 1200);
    byte_order::StoreBe16(&r[206], 2);
    r[208] = 5;  // gating group
    byte_order::StoreBe16(&r[209], 3000);
    r[211] = 1;  // adaptive ambient
    r[212] = model.paRefChannel;
    r[213] = model.paRefGroup;
    r[214] = 1;  // PA adaptive mode
    const bool echo = model.deviceType != kMorkDeviceType;
    r[217] = echo ? 1 : 0;  // AEC
    r[218] = echo ? 1 : 0;  // NLP
    r[219] = 6;             // noise cancellation depth
    byte_order::StoreBe16(&r[222], static_cast<std::uint16_t>(-9000));
    r[224] = 56;  // coarse gain
    AppendBands(r, kMicRecordSize);
    return r;
}

std::vector<std::uint8_t> FaderRecord(int fader) {
    std::vector<std::uint8_t> r(kFaderRecordSize, 0);
    PutChannelHead(r, "Fader " + std::to_string(fader), 0);
    return r;
}

// The telephone receive record: "Telco RX", auto-answer after 2 rings, ringer 1 on, auto
// disconnect 3, hook flash 250, level control, Vorellphase and audible connect on, NC 6.
std::vector<std::uint8_t> TelcoRxRecord() {
    std::vector<std::uint8_t> r(kTelcoRxRecordSize, 0);
    PutChannelHead(r, "Telco RX", 0);
    r[47] = 2;
    r[48] = 1;
    r[49] = 1;
    r[50] = 3;
    byte_order::StoreBe16(&r[51], 250);
    r[100] = 1;
    r[118] = 1;
    r[122] = 1;
    r[131] = 6;
    return r;
}

// The telephone transmit record: "Telco TX", NOM on.
std::vector<std::uint8_t> TelcoTxRecord() {
    std::vector<std::uint8_t> r(kTelcoTxRecordSize, 0);
    PutChannelHead(r, "Telco TX", 0);
    r[45] = 1;
    return r;
}

bool HasTelephone(std::uint8_t deviceType) {
    return deviceType == 2 || deviceType == 3 || deviceType == 13;
}

// The block's record (compressor ratio 1, attack 10 ms, release 500 ms) and its 15 bands.
std::vector<std::uint8_t> ProcBlockRecord(int block) {
    std::vector<std::uint8_t> r(kProcBlockRecordSize - kProcBlockBandsSize, 0);
    PutChannelHead(r, std::string("Process ") + static_cast<char>('@' + block), 0);
    r[51] = 1;
    byte_order::StoreBe16(&r[54], 1000);
    byte_order::StoreBe16(&r[56], 500);
    AppendBands(r, kProcBlockRecordSize);
    return r;
}

// Size, name, first-microphone priority on, last-microphone mode 0, four microphones.
std::vector<std::uint8_t> GatingGroupRecord(int group) {
    std::vector<std::uint8_t> r(kGatingGroupRecordSize, 0);
    byte_order::StoreBe32(&r[0], kGatingGroupRecordSize);
    PutWideText(r,
                4,
                "Group " + (group > 4 ? std::string(1, static_cast<char>(group + 60))
                                      : std::to_string(group)));
    r[38] = 1;
    r[40] = 4;
    return r;
}

std::vector<std::uint8_t> VirtualRefRecord(int ref) {
    std::vector<std::uint8_t> r(kVirtualRefRecordSize, 0);
    byte_order::StoreBe32(&r[0], kVirtualRefRecordSize);
    PutWideText(r, 4, "Virtual Ref. " + std::to_string(ref));
    return r;
}

// "From Exp. O" and "To Exp. O" for channel 1, up to Z for channel 12.
std::vector<std::uint8_t> BusAudioRecord(int channel) {
    std::vector<std::uint8_t> r(kBusAudioRecordSize, 0);
    byte_order::StoreBe32(&r[0], kBusAudioRecordSize);
    const std::string letter(1, static_cast<char>('N' + channel));
    PutWideText(r, 4, "From Exp. " + letter);
    PutWideText(r, 38, "To Exp. " + letter);
    return r;
}

// "Ebus Ref. n", fed by nothing.
std::vector<std::uint8_t> BusRefRecord(int ref) {
    std::vector<std::uint8_t> r(kBusRefRecordSize, 0);
    byte_order::StoreBe32(&r[0], kBusRefRecordSize);
    PutWideText(r, 4, "Ebus Ref. " + std::to_string(ref));
    return r;
}

// The matrix a fresh unit holds, cell by cell. Microphone rows route to their own output without
// gating and gate to a few shared outputs; the line inputs and the telephone feed a handful of
// outputs; every row after them is kept from feeding itself (its own bus channel, block or
// fader column). Levels are 0 dB.
std::uint8_t DefaultCrosspoint(std::uint8_t deviceType, int row, int column) {
    auto in = [column](std::initializer_list<int> columns) {
        return std::find(columns.begin(), columns.end(), column) != columns.end();
    };
    auto from = [column](int first, int last) { return column >= first && column <= last; };
    switch (deviceType) {
        case 1:
        case 16: {
            const bool sarnLike = deviceType == 1;
            if (row < 8) {
                return column == row ? 3 : (sarnLike ? in({8, 9, 10, 12}) : in({12})) ? 4 : 0;
            }
            if (row < 12) {
                const bool skipOwn = column == row && (row < 11 || !sarnLike);
                return (from(8, 11) || column == 16) && !skipOwn ? 1 : 0;
            }
            if (column == row) {
                return 6;
            }
            return ((row == 12 && sarnLike && from(8, 10)) || (row == 16 && from(8, 11))) ? 1 : 0;
        }
        case 3:
            if (row < 4) {
                return column == row ? 3 : in({4, 5, 6, 9, 10}) ? 4 : 0;
            }
            if (row < 8) {
                return (from(4, 9) || column == 14) && !(column == row && row < 7) ? 1 : 0;
            }
            if (column == row + 1) {
                return 6;
            }
            if (row == 8) {
                return from(4, 8) || column == 14 ? 1 : 0;
            }
            return ((row == 9 && (from(4, 6) || column == 9)) || (row == 13 && from(4, 9))) ? 1 : 0;
        case 2:
            if (row >= 2 && column == row) {
                return 6;
            }
            if (row < 2) {
                return in({2, 7}) || column == 1 - row ? 1 : 0;
            }
            if (row == 2) {
                return in({0, 1, 7}) ? 1 : 0;
            }
            return (row == 3 || row == 7) && from(0, 2) ? 1 : 0;
        case 13:
            if (row < 8) {
                return column == row ? 3 : in({8, 9, 10, 13, 14}) ? 4 : 0;
            }
            if (row < 12) {
                return (from(8, 13) || column == 18) && !(column == row && row < 11) ? 1 : 0;
            }
            if (column == row + 1) {
                return 6;
            }
            if (row == 12) {
                return from(8, 12) || column == 18 ? 1 : 0;
            }
            return ((row == 13 && (from(8, 10) || column == 13)) || (row == 17 && from(8, 13))) ? 1
                                                                                                : 0;
        case 10:
            if (row < 8) {
                return column == 0 ? 4 : 0;
            }
            if (row < 12) {
                return column == 4 ? 1 : 0;
            }
            return column == row - 12 ? 6 : 0;
        default:
            return 0;
    }
}

std::vector<std::uint8_t> MatrixTable(std::uint8_t deviceType) {
    const MatrixMap map = MatrixMapOf(deviceType);
    std::vector<std::uint8_t> r;
    r.reserve(map.rows.size() * map.columns.size() * 3);
    for (std::size_t row = 0; row < map.rows.size(); ++row) {
        for (std::size_t column = 0; column < map.columns.size(); ++column) {
            r.push_back(
                DefaultCrosspoint(deviceType, static_cast<int>(row), static_cast<int>(column)));
            r.push_back(0);
            r.push_back(0);
        }
    }
    return r;
}

// The pin of entry `entry` (from 1) of a port's status or edge list: port 1 has its status pins
// 2, 4, ... 16 and then 17 to 24, every other list takes the even (status) or odd (edge) pins.
int PinOfEntry(int port, bool status, int entry) {
    if (!status) {
        return 2 * entry - 1;
    }
    return port == 1 && entry > 8 ? entry + 8 : 2 * entry;
}

// Per port: the status active, status inactive, Low2High and High2Low lists, 16 bytes a command.
std::vector<std::uint8_t> GpioTable(std::uint8_t deviceType) {
    struct List {
        bool status;
        bool active;
    };

    constexpr List kLists[] = {{true, true}, {true, false}, {false, false}, {false, true}};
    constexpr int kStatusEntries[] = {16, 11};
    constexpr int kEdgeEntries[] = {8, 11};
    std::vector<std::uint8_t> table;
    table.reserve(kGpioTableSize);
    for (int port = 1; port <= 2; ++port) {
        for (const List& list : kLists) {
            const int entries = (list.status ? kStatusEntries : kEdgeEntries)[port - 1];
            for (int entry = 1; entry <= entries; ++entry) {
                sStoredCommand command{};
                BuildStoredCommand(command,
                                   port,
                                   PinOfEntry(port, list.status, entry),
                                   list.active ? 1 : 0,
                                   deviceType);
                SwapStoredCommand(command);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(&command);
                table.insert(table.end(), bytes, bytes + sizeof command);
            }
        }
    }
    return table;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DefaultRecord(const UnitIdentity& unit,
                                                       std::uint8_t group,
                                                       std::uint8_t channel) {
    const Model* model = FindModel(unit.deviceType);
    if (group == kGroupUnit && channel == 0) {
        return SettingsRecord(unit, model);
    }
    if (group == kGroupOutput && model && channel >= 1 && channel <= model->outputs) {
        return OutputRecord(*model, channel);
    }
    if (group == kGroupMic && model && channel >= 1 && channel <= model->mics) {
        return MicRecord(*model, channel);
    }
    if (group == kGroupLineInput && model && channel > model->mics &&
        channel <= model->mics + model->lines) {
        return LineInputRecord(channel);
    }
    if (group == kGroupGpio && channel == 0) {
        return GpioTable(unit.deviceType);
    }
    if (group == kGroupUnit && channel == kChannelSiteValues) {
        sSiteValues values{};
        InitSiteValuesRecord(values);
        SwapSiteValuesRecord(values);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&values);
        return std::vector<std::uint8_t>(bytes, bytes + sizeof values);
    }
    if (group == kGroupWeb && channel == 0) {
        return std::vector<std::uint8_t>(4, 0);  // no pages
    }
    if (group == kGroupTimedEvents && channel == 0) {
        return std::vector<std::uint8_t>(kTimedEventsTableSize, 0);
    }
    if (group == kGroupFader && model && channel >= 1 && channel <= model->faders) {
        return FaderRecord(channel);
    }
    if (group == kGroupProcBlock && model && channel >= 1 && channel <= model->blocks) {
        return ProcBlockRecord(channel);
    }
    if (group == kGroupGating && model && model->mics > 0 && channel >= 1 && channel <= 8) {
        return GatingGroupRecord(channel);
    }
    if (group == kGroupVirtualRef && model && channel >= 1 && channel <= model->virtualRefs) {
        return VirtualRefRecord(channel);
    }
    if (HasTelephone(unit.deviceType)) {
        if (group == kGroupTelcoRx && channel == 1) {
            return TelcoRxRecord();
        }
        if (group == kGroupTelcoTx && channel == 1) {
            return TelcoTxRecord();
        }
        if (group == kGroupPhoneBook && channel == 0) {
            return std::vector<std::uint8_t>(4, 0);  // no entries
        }
    }
    if (group == kGroupBusAudio && model && channel >= 1 && channel <= kBusAudioChannels) {
        return BusAudioRecord(channel);
    }
    if (group == kGroupBusRef && model && channel >= 1 && channel <= kBusReferences) {
        return BusRefRecord(channel);
    }
    if (group == kGroupMatrix && model && channel == 0) {
        return MatrixTable(unit.deviceType);
    }
    return std::nullopt;
}

MatrixMap MatrixMapOf(std::uint8_t deviceType) {
    MatrixMap map;
    const Model* model = FindModel(deviceType);
    if (model == nullptr) {
        return map;
    }
    auto add = [](auto& list, std::uint8_t group, int first, int count) {
        for (int i = 0; i < count; ++i) {
            list.emplace_back(group, static_cast<std::uint8_t>(first + i));
        }
    };
    add(map.rows, kGroupMic, 1, model->mics);
    add(map.rows, kGroupLineInput, model->mics + 1, model->lines);
    add(map.rows, kGroupTelcoRx, 1, model->telephones);
    add(map.rows, kGroupBusAudio, 1, kBusAudioChannels);
    add(map.rows, kGroupProcBlock, 1, model->blocks);
    add(map.rows, kGroupFader, 1, model->faders);
    add(map.columns, kGroupOutput, 1, model->outputs);
    add(map.columns, kGroupTelcoTx, 1, model->telephones);
    add(map.columns, kGroupBusAudio, 1, kBusAudioChannels);
    add(map.columns, kGroupProcBlock, 1, model->blocks);
    add(map.columns, kGroupFader, 1, model->faders);
    add(map.columns, kGroupVirtualRef, 1, model->virtualRefs);
    return map;
}

std::vector<std::uint32_t> DefaultSigGenWords(std::uint8_t deviceType) {
    const Model* model = FindModel(deviceType);
    const std::uint32_t group = model && model->mics == 0 ? 1 : 3;
    return {0x01000001u | (group << 16), static_cast<std::uint32_t>(-2000), 100000};
}

int OutputCount(std::uint8_t deviceType) {
    const Model* model = FindModel(deviceType);
    return model ? model->outputs : 0;
}

bool IsKnownDeviceType(std::uint8_t deviceType) {
    return FindModel(deviceType) != nullptr;
}

}  // namespace sim
