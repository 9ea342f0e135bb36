/*
 * Lays out a table of seven level meters in titled boxes and connects each to the telephone
 * receive or transmit channel. The constructor only builds them; RegisterFilters fetches both
 * channels and connects the meters. After that, mode and quality changes lead to ShowTelcoMeters,
 * which applies one live state to the whole set.
 */
#include "console/processing/config/telco_meters_config.h"

#include <QGroupBox>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "service/idl/telco_interfaces.h"

namespace processing {

namespace {

// One row of the table: title, channel side, measured quantity, scale and place. The row's index
// is also the index in m_meters and the MeterIndex value, so the three orders must change
// together.
struct MeterPlace {
    const char* title;
    bool transmit;
    eMeterType type;
    double levelMin;
    double levelMax;
    // Boxes are 88 wide and 92 apart: the fifth column starts at 376 and ends at 464, within the
    // page's 472.
    QPoint at;
};

// By `MeterIndex`.
constexpr std::array<MeterPlace, 7> kMeters = {{
    {"TERL", false, MT_ERL, -30, 20, {8, 8}},
    {"TERLE", false, MT_ERLE, -30, 20, {100, 8}},
    {"TTER", false, MT_ERL_ERLE, -50, 0, {192, 8}},
    {"Transmit Input", true, MT_INPUT, -30, 20, {284, 8}},
    {"Transmit Output", true, MT_POSTGAIN, -30, 20, {376, 8}},
    {" Recv Input ", false, MT_INPUT, -30, 20, {284, 250}},
    {" Recv Output ", false, MT_POSTGAIN, -30, 20, {376, 250}},
}};

// The telephone signal flow, beside the receive meters.
constexpr int kFlowPicture = 275;

}  // namespace

TfrmTelcoMetersConfig::TfrmTelcoMetersConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, QSize(472, 490), parent) {
    MakePicture(*this, context.dllRes, kFlowPicture, QPoint(8, 250), "imgMeterFlow");
    for (std::size_t i = 0; i < kMeters.size(); ++i) {
        const MeterPlace& place = kMeters[i];
        auto* box = new QGroupBox(QString::fromLatin1(place.title), this);
        // Wide enough for the longest title, "Transmit Output".
        box->setGeometry(QRect(place.at, QSize(88, 232)));
        // The page's array owns the meter, while the box around it belongs to the page as its Qt
        // parent.
        m_meters[i] = std::make_unique<views::StripMeter>(context.timers,
                                                          *box,
                                                          QRect(36, 24, 12, 160),
                                                          place.levelMin,
                                                          place.levelMax,
                                                          QStringLiteral(" dB"));
    }
}

TfrmTelcoMetersConfig::~TfrmTelcoMetersConfig() {
    // Done in the destructor's body, while m_meters still exists, because ListenerQuality walks
    // those meters.
    Listener().Clear();
}

void TfrmTelcoMetersConfig::RegisterFilters() {
    AddQualityFilter(QStringLiteral("TelcMtr: Qty"));
    com::ComPtr<IQVXTelcoRX> receive;
    com::ComPtr<IQVXTelcoTX> transmit;
    shell::Check(Unit()->get_QVXTelcoRX(receive.ReleaseAndGetAddressOf()));
    shell::Check(Unit()->get_QVXTelcoTX(transmit.ReleaseAndGetAddressOf()));
    for (std::size_t i = 0; i < kMeters.size(); ++i) {
        IQVXChannel* channel = kMeters[i].transmit ? static_cast<IQVXChannel*>(transmit.Get())
                                                   : static_cast<IQVXChannel*>(receive.Get());
        // A side that yields no object leaves only its own meters unconnected; the others still
        // run.
        if (!channel) {
            continue;
        }
        m_meters[i]->Connect(*channel, kMeters[i].type);
        m_meters[i]->SetRunning(Mode() == shell::mtConfig);
    }
    ShowTelcoMeters();
}

// There are no settings to read: the meters get their channels in RegisterFilters.
void TfrmTelcoMetersConfig::LoadAll() {}

void TfrmTelcoMetersConfig::UpdateMeters(shell::TModeType) {
    ShowTelcoMeters();
}

void TfrmTelcoMetersConfig::ListenerQuality(eQuality) {
    ShowTelcoMeters();
}

void TfrmTelcoMetersConfig::ShowTelcoMeters() {
    // Asked once for all meters, so they cannot disagree. The callers' mode and quality arguments
    // are not used.
    const bool live = MetersLive();
    for (const auto& meter : m_meters) {
        meter->ApplyDisplayRule(live);
    }
}

}  // namespace processing
