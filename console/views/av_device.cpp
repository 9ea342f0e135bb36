/*
 * Loads one row of the device table and carries its values onto channel objects. ReadAVDevice
 * builds the statement, runs it and lets Read unpack the record by position, so the column list
 * and Read have to change together. The row then feeds the pure helpers (channel counts, text
 * limits) and the writers for gains, microphone settings and identity. Each service call passes
 * through shell::Check, which throws on a refusal; nothing is rolled back, so writes made before a
 * failure stay in place. That is why the text check and the distance question come ahead of the
 * writes.
 */
#include "console/views/av_device.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtMath>
#include <algorithm>
#include <stdexcept>

#include "console/shell/service_error.h"

namespace views {

namespace {

// Used to form the column names. The number of entries must equal the size of
// TAVDeviceRow::GainPresets: a fifth distance here would shift the filter columns that Read takes
// next.
constexpr std::array<int, 4> kDistances{1, 3, 6, 9};
// Must equal the size of TAVDeviceRow::Filters. Nodes count from 1, array elements from 0.
constexpr int kFilterNodes = 4;

eOnOffToggle OnOff(bool on) {
    return on ? ON : OFF;
}

std::u16string Text(const QString& text) {
    return text.toStdU16String();
}

// The columns in the order Read takes them.
QString SelectStatement() {
    QStringList columns{"dp_type",
                        "dp_subtype",
                        "dp_name",
                        "dp_manufacturer",
                        "dp_model",
                        "dp_price",
                        "dp_stereo_input",
                        "dp_stereo_output",
                        "dp_channels",
                        "dp_input_gain",
                        "dp_output_gain",
                        "dp_ptt_mode",
                        "dp_ptt_threshold",
                        "dp_phantom_power"};
    // The 14 fixed columns are followed by 4 x 3 preset columns (positions 14 to 25) and 4 x 5
    // filter columns (26 to 45), 46 in all.
    for (const int distance : kDistances) {
        columns << QStringLiteral("dp_gain_use%1").arg(distance)
                << QStringLiteral("dp_gain_fine%1").arg(distance)
                << QStringLiteral("dp_gain_course%1").arg(distance);
    }
    for (int node = 1; node <= kFilterNodes; ++node) {
        columns << QStringLiteral("dp_use_filter%1").arg(node)
                << QStringLiteral("dp_filter%1_type").arg(node)
                << QStringLiteral("dp_filter%1_frequency").arg(node)
                << QStringLiteral("dp_filter%1_gain").arg(node)
                << QStringLiteral("dp_filter%1_bandwidth").arg(node);
    }
    // Column names are joined into the text, while the id stays a placeholder for ReadAVDevice to
    // bind.
    return QStringLiteral("SELECT %1 FROM DEVICE_PROPERTIES WHERE dp_id = ?")
        .arg(columns.join(QStringLiteral(", ")));
}

// The query must already stand on a record. A NULL column becomes 0, false or an empty string
// through QVariant's conversions.
TAVDeviceRow Read(const QSqlQuery& query, int id) {
    int column = 0;
    // Each call consumes one column, so the order of the assignments below is the mapping. Two
    // calls in one expression could be evaluated in either order and swap values.
    const auto next = [&] { return query.value(column++); };
    TAVDeviceRow row;
    row.Id = id;
    row.Type = next().toInt();
    row.SubType = next().toInt();
    row.Name = next().toString();
    row.Manufacturer = next().toString();
    row.Model = next().toString();
    row.Price = next().toDouble();
    row.StereoInput = next().toBool();
    row.StereoOutput = next().toBool();
    row.Channels = next().toInt();
    row.InputGain = next().toDouble();
    row.OutputGain = next().toDouble();
    row.PttMode = next().toBool();
    row.PttThreshold = next().toDouble();
    row.PhantomPower = next().toBool();
    for (TAVGainPreset& preset : row.GainPresets) {
        preset.Use = next().toBool();
        preset.Fine = next().toInt();
        preset.Coarse = next().toInt();
    }
    for (TAVFilter& filter : row.Filters) {
        filter.Use = next().toBool();
        filter.Type = next().toInt();
        filter.Frequency = next().toDouble();
        filter.Gain = next().toDouble();
        filter.Bandwidth = next().toDouble();
    }
    return row;
}

com::ComPtr<IQVXFilter> Filter(IQVXMIC& mic, int node) {
    com::ComPtr<IQVXFilter> filter;
    shell::Check(mic.get_GetFilter(node, filter.ReleaseAndGetAddressOf()));
    return filter;
}

}  // namespace

std::optional<TAVDeviceRow> ReadAVDevice(const QSqlDatabase& database, int id) {
    QSqlQuery query(database);
    if (!query.prepare(SelectStatement())) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
    query.addBindValue(id);
    if (!query.exec()) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
    // This also moves the query onto its first record, which Read depends on.
    if (!query.next()) {
        return std::nullopt;
    }
    return Read(query, id);
}

// Types count from 1: 1 gives "Microphone", 6 gives "Amplifier", while 0 or 7 gives an empty
// string.
QString DeviceTypeName(int deviceType) {
    static const std::array<const char*, 6> names{
        "Microphone", "DVD", "Video Codec", "VCR", "Sound Card", "Amplifier"};
    if (deviceType < 1 || deviceType > static_cast<int>(names.size())) {
        return {};
    }
    return QString::fromLatin1(names[static_cast<std::size_t>(deviceType - 1)]);
}

// Rounds to a whole number, then goes down to the nearest step: 30 gives 28 and 49.6 gives 50. A
// negative gain gives 0.
int QuantizeCoarseGain(double gain) {
    static constexpr std::array<int, 9> kSteps{0, 7, 14, 21, 28, 35, 41, 50, 56};
    const int rounded = qRound(gain);
    // A value past the last step falls to 0, not to 56: 56.4 rounds to 56 and stays, 57 gives 0.
    if (rounded > kSteps.back()) {
        return 0;
    }
    int step = 0;
    // The steps must stay in ascending order, because the last one not above the value wins.
    for (const int candidate : kSteps) {
        if (rounded >= candidate) {
            step = candidate;
        }
    }
    return step;
}

// The two ranges overlap: node types 1 and 2 take inputs, 3 to 5 take both, 6 takes outputs, and
// other types leave both counts at 0.
TAVDeviceChannels DeviceChannels(const TAVDeviceRow& row, int nodeType) {
    TAVDeviceChannels channels;
    if (nodeType >= 1 && nodeType <= 5) {
        channels.inputs = row.StereoInput ? 2 : 1;
    }
    if (nodeType >= 3 && nodeType <= 6) {
        // Type 6, the amplifier of DeviceTypeName, brings its own count: with Channels at 4 it
        // takes 4 outputs, where another device takes 2 or 1.
        channels.outputs = row.Type == 6 ? row.Channels : (row.StereoOutput ? 2 : 1);
    }
    return channels;
}

void CheckExtTexts(const TAVDeviceRow& row) {
    for (const QString* text : {&row.Name, &row.Manufacturer, &row.Model}) {
        // The size counts UTF-16 units. Sixteen pass, seventeen throw.
        if (text->size() > kMaxExtText) {
            throw std::runtime_error(kTooManyCharactersText);
        }
    }
}

bool ApplyDeviceGains(IQVXIOChannel& channel, int group, const TAVDeviceRow& row) {
    switch (group) {
        case grp_O:
            shell::Check(channel.put_Gain(row.OutputGain));
            return true;
        case grp_L:
            shell::Check(channel.put_Gain(row.InputGain));
            return true;
        case grp_M: {
            // A channel that does not offer IQVXMIC is reported as false before anything has been
            // written to it.
            const auto mic = com::QueryAs<IQVXMIC>(&channel);
            if (!mic) {
                return false;
            }
            shell::Check(mic->put_Gain(row.InputGain));
            // A device that is not a microphone gets coarse gain 0 and has the microphone
            // processing below switched off, so settings left from an earlier microphone do not
            // linger.
            shell::Check(mic->put_CoarseGain(static_cast<eCoarseGain>(QuantizeCoarseGain(0))));
            shell::Check(mic->put_Mute(OFF));
            shell::Check(mic->put_PhantomPower(OFF));
            shell::Check(mic->put_AEC(OFF));
            shell::Check(mic->put_AGC(OFF));
            shell::Check(mic->put_SLVL(OFF));
            shell::Check(mic->put_NCSel(OFF));
            shell::Check(mic->put_NLP(NLP_OFF));
            shell::Check(mic->put_GatingMode(AM_ON));
            shell::Check(mic->put_GateOverride(ON));
            for (int node = 1; node <= kFilterNodes; ++node) {
                shell::Check(Filter(*mic, node)->put_Type(FT_NONE));
            }
            return true;
        }
        default:
            return false;
    }
}

bool ApplyMicrophoneSettings(IQVXMIC& mic, const TAVDeviceRow& row, const MicDistancePrompt& ask) {
    // With no preset in use the question is skipped and both gains keep the values the channel
    // has.
    const bool anyInUse = std::any_of(row.GainPresets.begin(),
                                      row.GainPresets.end(),
                                      [](const TAVGainPreset& preset) { return preset.Use; });
    if (anyInUse) {
        TMicDistanceGains gains;
        for (std::size_t k = 0; k < gains.size(); ++k) {
            // The coarse value goes before the fine one here, the reverse of the member order in
            // TAVGainPreset.
            gains[k] = {row.GainPresets[k].Use, row.GainPresets[k].Coarse, row.GainPresets[k].Fine};
        }
        // Asked ahead of the first write, so that a cancelled question leaves the microphone as it
        // was.
        const MicDistanceChoice choice = ask(gains);
        if (choice.result != shell::kIdOk) {
            return false;
        }
        shell::Check(
            mic.put_CoarseGain(static_cast<eCoarseGain>(QuantizeCoarseGain(choice.CoarseGain))));
        shell::Check(mic.put_Gain(choice.FineGain));
    }
    shell::Check(mic.put_PushToTalk(OnOff(row.PttMode)));
    // With push to talk off the threshold already in the channel is left alone.
    if (row.PttMode) {
        shell::Check(mic.put_PushToTalkThreshold(row.PttThreshold));
    }
    shell::Check(mic.put_PhantomPower(OnOff(row.PhantomPower)));
    for (int node = 1; node <= kFilterNodes; ++node) {
        shell::Check(Filter(mic, node)->put_Filtsel(ON));
    }
    for (int node = 1; node <= kFilterNodes; ++node) {
        // Node 1 is stored in element 0.
        const TAVFilter& stored = row.Filters[static_cast<std::size_t>(node - 1)];
        const com::ComPtr<IQVXFilter> filter = Filter(mic, node);
        // An unused filter just loses its type; its frequency, slope and bandwidth keep their
        // former values.
        if (!stored.Use) {
            shell::Check(filter->put_Type(FT_NONE));
            continue;
        }
        shell::Check(filter->put_Type(static_cast<eFilterType>(stored.Type)));
        shell::Check(filter->put_Frequency(stored.Frequency));
        shell::Check(filter->put_GainSlope(stored.Gain));
        shell::Check(filter->put_Bandwidth(stored.Bandwidth));
    }
    return true;
}

// Type and subtype are written before the texts. Calling CheckExtTexts first keeps an overlong
// name from failing when part of the identity has already changed.
void SetExtProperties(IQVXIOChannel& channel, int group, const TAVDeviceRow& row) {
    if (group != grp_O && group != grp_M && group != grp_L) {
        return;
    }
    shell::Check(channel.put_ExtType(static_cast<short>(row.Type)));
    shell::Check(channel.put_ExtSubType(static_cast<short>(row.SubType)));
    shell::Check(channel.put_ExtName(Text(row.Name)));
    shell::Check(channel.put_ExtManufacturer(Text(row.Manufacturer)));
    shell::Check(channel.put_ExtModel(Text(row.Model)));
    shell::Check(channel.put_ExtSerialNo(std::u16string()));
}

}  // namespace views
