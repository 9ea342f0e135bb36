/*
 * Shows and edits the compressor settings of one channel, with a plot of the resulting transfer
 * curve and two level meters. `RegisterFilters` fetches the channel's processing block into
 * `m_block`, on which the reads, writes and meters depend, so it must run before `LoadAll`. Values
 * from the service reach the controls through `RefreshProperty`, and the user's edits go back
 * through `WriteBlock`, or `WriteSuspended` for the enable box. Both directions redraw the curve
 * from the edits when the gain, threshold or ratio changes. The meters follow the link state
 * through `RefreshMeters`.
 */
#include "console/processing/config/compressor_config.h"

#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace processing {

namespace {

const QString kCompressorTag = QStringLiteral("Compress:");

// Builds a pair's ranges with `roundEdit` set for each setting on this page. Only the ratio passes
// false for `typing`.
PairSpec Spec(double minValue,
              double maxValue,
              double step,
              double arrowStep,
              double pageStep,
              int precision,
              const char* unitText,
              bool typing = true) {
    PairSpec spec{minValue, maxValue, step, arrowStep, pageStep, precision, typing, unitText};
    spec.roundEdit = true;
    return spec;
}

// Rounds to the nearest integer, halves away from zero: 12.6 gives 13 and -2.5 gives -3. The
// settings sent through it range from -60 to 2000, well inside a `short`.
short Whole(double value) {
    return static_cast<short>(std::lround(value));
}

}  // namespace

TfrmCompressorConfig::TfrmCompressorConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, QSize(534, 563), parent),
      m_enable(new QCheckBox(QStringLiteral("Enable Compressor"), this)),
      m_gain(context.prompter,
             context.timers,
             *MakeBox(*this, " Post Cmprs Gain ", QRect(8, 36, 110, 298)),
             [] {
                 // The lambda lets the one vertical pair change its orientation before the
                 // constructor receives the spec.
                 PairSpec spec = Spec(0, 20, 0.5, 1, 5, 1, " dB");
                 spec.orientation = Qt::Vertical;
                 return spec;
             }()),
      m_threshold(context.prompter,
                  context.timers,
                  *MakeBox(*this, " Threshold ", QRect(126, 36, 400, 70)),
                  Spec(-60, 20, 1, 1, 10, 0, " dBu")),
      m_ratio(context.prompter,
              context.timers,
              *MakeBox(*this, " Ratio ", QRect(126, 112, 400, 70)),
              Spec(1, 20, 1, 1, 10, 0, "", false)),
      m_attack(context.prompter,
               context.timers,
               *MakeBox(*this, " Attack ", QRect(126, 188, 400, 70)),
               Spec(0, 100, 0.1, 0.5, 10, 1, " ms")),
      m_release(context.prompter,
                context.timers,
                *MakeBox(*this, " Release ", QRect(126, 264, 400, 70)),
                Spec(100, 2000, 1, 5, 100, 0, " ms")),
      m_curve(new TransferCurvePlot(this)) {
    m_enable->setGeometry(8, 8, 140, 18);
    // From the enable box's caption to the page's right edge: five buttons, each caption clear
    // of the next button's circle.
    auto& groupBox = *MakeBox(*this, " Group ", QRect(150, 0, 376, 34));
    const char* captions[] = {"None", "Group 1", "Group 2", "Group 3", "Group 4"};
    // The buttons start at 6, 66, 138, 210 and 282, and the last column ends at 354, inside the
    // box's 376. A wider caption has to fit in the 22 that remain.
    int left = 6;
    for (std::size_t tag = 0; tag < m_groups.size(); ++tag) {
        const int width = tag == 0 ? 60 : 72;
        m_groups[tag] = new QRadioButton(QString::fromLatin1(captions[tag]), &groupBox);
        // Under the box's title, a line clear of its letters.
        m_groups[tag]->setGeometry(left, 16, width - 2, 16);
        left += width;
        // `clicked` comes from the user's action and not from `setChecked`, so showing a loaded
        // group does not write it back. The button's index is the group number sent, with 0 for
        // "None".
        connect(m_groups[tag], &QRadioButton::clicked, this, [this, tag] {
            WriteBlock(PRP_COMPGROUP, [tag](IQVXProcBlock& block) {
                shell::Check(block.put_CompGroup(static_cast<short>(tag)));
            });
        });
    }
    m_groups[0]->setChecked(true);
    // Wide enough for its scale's numbers beside the ticks; as tall as the boxes beside it.
    m_gain.Place(QRect(10, 20, 50, 238), QRect(16, 264, 84, 21));
    for (SliderEditPair* pair : {&m_threshold, &m_attack, &m_release}) {
        pair->Place(QRect(10, 20, 280, 40), QRect(300, 28, 90, 21));
    }
    // The ratio reads "1:" in front of its value, clear of the edit and of its slider, which
    // gives up the room.
    m_ratio.Place(QRect(10, 20, 274, 40), QRect(300, 28, 90, 21));
    auto* ratioLabel = new QLabel(QStringLiteral("1:"), m_ratio.edit.parentWidget());
    ratioLabel->setGeometry(286, 30, 12, 16);
    ratioLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_attack.edit.Model().SetIncrement(0.5);
    m_attack.Show(1);
    m_release.Show(100);
    // "Compression" needs a wider box than the gain box above it: the two meters start below
    // the release box, beside the curve, which gives them the room.
    m_curve->setGeometry(142, 340, 384, 215);
    auto& inputBox = *MakeBox(*this, " Input ", QRect(8, 340, 54, 214));
    auto& compressionBox = *MakeBox(*this, "Compression", QRect(66, 340, 72, 214));
    m_input = std::make_unique<views::StripMeter>(
        context.timers, inputBox, QRect(22, 24, 10, 142), -30, 20, QStringLiteral(" dB"));
    m_compression = std::make_unique<views::StripMeter>(
        context.timers, compressionBox, QRect(22, 24, 10, 142), -40, 0, QStringLiteral(" dB"));
    // The scale runs from -40 to 0, so the bar hangs from the top and grows downwards as the
    // reduction deepens.
    m_compression->bar.SetOrientation(controls::morDown);
    // Each level under its bar stays inside its narrow box.
    for (views::StripMeter* meter : {m_input.get(), m_compression.get()}) {
        QWidget& level = meter->display;
        // Moves a level left only if it would pass the box's edge less 2: 52 in the input box,
        // which is 54 wide, and 70 in the compression box, which is 72.
        const int right = level.parentWidget()->width() - 2;
        level.move(std::min(level.x(), right - level.width()), level.y());
    }

    connect(m_enable, &QCheckBox::clicked, this, [this](bool on) {
        WriteSuspended(m_block.Get(), PRP_COMPSELECT, [&] {
            shell::Check(m_block->put_CompSelect(OnOff(on)));
        });
    });
    // `WriteBlock` handles a service error itself, so the curve is redrawn after a failed write
    // too, from the value in the edit.
    m_gain.OnEdit = [this](double value) {
        WriteBlock(PRP_COMPGAIN,
                   [value](IQVXProcBlock& b) { shell::Check(b.put_CompGain(value)); });
        DrawTransferCurve();
    };
    m_threshold.OnEdit = [this](double value) {
        WriteBlock(PRP_THRESHOLD,
                   [value](IQVXProcBlock& b) { shell::Check(b.put_Threshold(Whole(value))); });
        DrawTransferCurve();
    };
    m_ratio.OnEdit = [this](double value) {
        WriteBlock(PRP_RATIO,
                   [value](IQVXProcBlock& b) { shell::Check(b.put_Ratio(Whole(value))); });
        DrawTransferCurve();
    };
    // Attack and release are not inputs of `TransferCurve`, so these two handlers leave the plot
    // alone.
    m_attack.OnEdit = [this](double value) {
        WriteBlock(PRP_ATTACK, [value](IQVXProcBlock& b) { shell::Check(b.put_Attack(value)); });
    };
    m_release.OnEdit = [this](double value) {
        WriteBlock(PRP_RELEASE,
                   [value](IQVXProcBlock& b) { shell::Check(b.put_Release(Whole(value))); });
    };
}

void TfrmCompressorConfig::RegisterFilters() {
    // Binding again releases the former block before the new one is stored. With no block the
    // filters are still registered, but loads and writes do nothing.
    shell::Check(Unit()->get_QVXProcBlock(Channel(), m_block.ReleaseAndGetAddressOf()));
    for (const ePropertyOrd propId : {PRP_COMPSELECT,
                                      PRP_COMPGROUP,
                                      PRP_COMPGAIN,
                                      PRP_THRESHOLD,
                                      PRP_ATTACK,
                                      PRP_RATIO,
                                      PRP_RELEASE}) {
        AddDataFilter(Group(), Channel(), propId, kCompressorTag);
    }
    AddQualityFilter(QStringLiteral("Compress: Qty"));
    if (m_block) {
        m_input->Connect(*m_block, MT_INPUT);
        m_compression->Connect(*m_block, MT_POSTGAIN);
        // The meters run only in configuration mode, while `RefreshMeters` decides separately,
        // from the link state as well, how they are displayed.
        m_input->SetRunning(Mode() == shell::mtConfig);
        m_compression->SetRunning(Mode() == shell::mtConfig);
    }
    RefreshMeters();
}

void TfrmCompressorConfig::LoadAll() {
    RefreshProperty(PRP_ALL);
}

void TfrmCompressorConfig::RefreshProperty(ePropertyOrd propId) {
    if (!m_block) {
        return;
    }
    IQVXProcBlock& block = *m_block;
    // PRP_ALL matches each test below, so a full load reads the seven settings in one pass;
    // PRP_RATIO, for example, reads the ratio alone and then redraws the curve.
    const auto is = [propId](ePropertyOrd own) { return propId == PRP_ALL || propId == own; };
    if (is(PRP_COMPSELECT)) {
        eOnOffToggle on = OFF;
        shell::Check(block.get_CompSelect(&on));
        m_enable->setChecked(shell::OleToBool(on));
    }
    if (is(PRP_COMPGROUP)) {
        short group = 0;
        shell::Check(block.get_CompGroup(&group));
        if (group >= 0 && group < static_cast<short>(m_groups.size())) {
            QRadioButton* button = m_groups[static_cast<std::size_t>(group)];
            button->setChecked(true);
            // The dialog binds a page before showing it, so the first load leaves the focus alone.
            // A later notice of a group change moves it to the new button.
            if (isVisible()) {
                button->setFocus();
            }
        } else {
            // No button for the value: none is shown selected.
            for (QRadioButton* button : m_groups) {
                // Qt refuses to uncheck the checked button of an auto-exclusive set, so
                // exclusivity is lifted around the call and restored for the user's next click.
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(true);
            }
        }
    }
    if (is(PRP_COMPGAIN)) {
        double gain = 0;
        shell::Check(block.get_CompGain(&gain));
        m_gain.Show(gain);
    }
    if (is(PRP_THRESHOLD)) {
        short threshold = 0;
        shell::Check(block.get_Threshold(&threshold));
        m_threshold.Show(threshold);
    }
    if (is(PRP_ATTACK)) {
        double attack = 0;
        shell::Check(block.get_Attack(&attack));
        m_attack.Show(attack);
    }
    if (is(PRP_RATIO)) {
        short ratio = 0;
        shell::Check(block.get_Ratio(&ratio));
        m_ratio.Show(ratio);
    }
    if (is(PRP_RELEASE)) {
        short release = 0;
        shell::Check(block.get_Release(&release));
        m_release.Show(release);
    }
    // Comes after the reads because the curve takes its values from the edits, which must show the
    // new numbers first. `is` already covers PRP_ALL, so the other two need only their own
    // ordinals, and a full load draws once.
    if (is(PRP_COMPGAIN) || propId == PRP_THRESHOLD || propId == PRP_RATIO) {
        DrawTransferCurve();
    }
}

void TfrmCompressorConfig::UpdateMeters(shell::TModeType) {
    RefreshMeters();
}

void TfrmCompressorConfig::ListenerQuality(eQuality) {
    RefreshMeters();
}

void TfrmCompressorConfig::DrawTransferCurve() {
    m_curve->SetCurve(
        TransferCurve(m_gain.edit.Value(), m_threshold.edit.Value(), m_ratio.edit.Value()));
}

// Asks for the link state once and applies the same answer to both meters. An error from
// `MetersLive` goes up to the caller; for quality notices that is the base's `Guarded`.
void TfrmCompressorConfig::RefreshMeters() {
    const bool live = MetersLive();
    m_input->ApplyDisplayRule(live);
    m_compression->ApplyDisplayRule(live);
    if (!live) {
        // No reduction while nothing is measured.
        m_compression->display.SetValue(m_compression->bar.Model().LevelMax());
    }
}

void TfrmCompressorConfig::WriteBlock(ePropertyOrd propId,
                                      const std::function<void(IQVXProcBlock&)>& put) {
    // `Write` returns on a null object before it calls the lambda, so `*m_block` is reached only
    // when there is a block.
    Write(m_block.Get(), propId, [&] { put(*m_block); });
}

}  // namespace processing
