#include "tests/sim/record_defaults.h"

#include <array>
#include <cstring>
#include <string>

#include "service/store/byte_order.h"

namespace sim {

namespace {

struct Model {
    std::uint8_t deviceType;
    const char* defaultName;
    int outputs;
    int speakerOutput;  // the output named "Speaker" with -10 dB, 0 for none
    std::uint8_t timeoutMeterChannel;
    std::uint8_t timeoutMeterGroup;
};

constexpr std::array<Model, 6> kModels{{
    {1, "DovranceJyr-00", 12, 0, 12, 2},
    {2, "DovrancePlux-00", 2, 0, 1, 16},
    {3, "DovranceMerq-00", 9, 9, 8, 2},
    {10, "DovranceQz-00", 0, 0, 1, 3},
    {13, "DovranceSarn-00", 13, 13, 12, 2},
    {16, "DovranceMork-00", 12, 0, 12, 2},
}};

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
    PutText(r, 4, model ? model->defaultName : "Dovrance-00");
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

std::vector<std::uint8_t> OutputRecord(const Model& model, int output) {
    std::vector<std::uint8_t> r(kOutputRecordSize, 0);
    byte_order::StoreBe32(&r[0], kOutputRecordSize);
    const bool speaker = output == model.speakerOutput;
    PutWideText(r, 4, speaker ? "Speaker" : "Output " + std::to_string(output));
    byte_order::StoreBe16(&r[39], static_cast<std::uint16_t>(speaker ? -1000 : 0));
    byte_order::StoreBe16(&r[41], 2000);
    byte_order::StoreBe16(&r[43], static_cast<std::uint16_t>(-6500));
    r[189] = 1;  // NOM
    return r;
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
    return std::nullopt;
}

int OutputCount(std::uint8_t deviceType) {
    const Model* model = FindModel(deviceType);
    return model ? model->outputs : 0;
}

bool IsKnownDeviceType(std::uint8_t deviceType) {
    return FindModel(deviceType) != nullptr;
}

}  // namespace sim
