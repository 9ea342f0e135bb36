/*
 * Lets the names of one unit's expansion-bus channels be edited in a fixed grid of edits. Names
 * flow from the unit into the edits and m_loaded, and back to the unit when an edit is left with
 * text that differs from m_loaded. Setup has to run first, since enabling, loading and writing all
 * go through the unit it binds. m_busy links the two directions: it keeps the dialog's own write
 * from setting off a reload.
 */
#include "console/views/ebus_labels.h"

#include "console/shell/controls/color_button.h"
#include "console/shell/prompter.h"
#include "console/shell/service_error.h"
#include "console/views/name_key_filter.h"
#include "console/views/strip_rules.h"
#include "console/views/unit_notice.h"
#include "service/idl/preset_interfaces.h"

namespace views {

namespace {

constexpr int kBusPerSide = 12;
constexpr int kLabelNameLength = 16;
constexpr int kRowTop = 40;
constexpr int kLabelRowStep = 26;

}  // namespace

bool BusChannelInPreset(const shell::MatrixSnapshot& preset,
                        const std::vector<bool>& included,
                        int channel) {
    const auto isBus = [](const shell::MatrixSnapshot::Line& line, int number) {
        return line.group == grp_E && line.channel == number;
    };
    // There may be fewer flags than rows; a row without one counts as not included.
    const auto rowIncluded = [&included](std::size_t row) {
        return row < included.size() && included[row];
    };
    if (channel >= 1 && channel <= kBusPerSide) {
        // The first row that carries the channel decides, by its inclusion alone; its routing is
        // not looked at.
        for (std::size_t row = 0; row < preset.rows.size(); ++row) {
            if (isBus(preset.rows[row], channel)) {
                return rowIncluded(row);
            }
        }
        return false;
    }
    std::size_t col = 0;
    // Columns number the bus from 1 again, so channel 15 is looked up as number 3.
    while (col < preset.cols.size() && !isBus(preset.cols[col], channel - kBusPerSide)) {
        ++col;
    }
    if (col == preset.cols.size()) {
        return false;
    }
    for (std::size_t row = 0; row < preset.statuses.size(); ++row) {
        // A status row may be shorter than the column list; the missing cell reads as 0, the
        // disabled status, and so cannot count as a route.
        const int status = col < preset.statuses[row].size() ? preset.statuses[row][col] : 0;
        if (rowIncluded(row) && status != MTRX_DISABLED && status != MTRX_INVALID) {
            return true;
        }
    }
    return false;
}

TfrmEBusLabels::TfrmEBusLabels(shell::Prompter& prompter,
                               const shell::TUserInterface& ui,
                               QWidget* owner)
    : shell::TfrmBasePopup(ui, owner), m_prompter(prompter) {
    setWindowTitle(QStringLiteral("EBus Labels"));
    setFixedSize(534, 378);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    QFont bold = font;
    bold.setBold(true);
    auto* filter = new SeparatorKeyFilter(this);
    for (int side = 0; side < 2; ++side) {
        const int left = 20 + side * 260;
        auto* heading = new QLabel(
            side == 0 ? QStringLiteral("EBus Input") : QStringLiteral("EBus Output"), this);
        heading->setFont(bold);
        heading->setGeometry(left, 12, 120, 18);
        for (int i = 0; i < kBusPerSide; ++i) {
            // Side 1 with i 2 gives channel 15, captioned "To EBus Q".
            const int channel = side * kBusPerSide + i + 1;
            const QString letter(QChar(u'O' + i));
            const QString prefix =
                side == 0 ? QStringLiteral("From EBus ") : QStringLiteral("To EBus ");
            auto* label = new QLabel(prefix + letter, this);
            label->setGeometry(left, kRowTop + i * kLabelRowStep, 90, 20);
            auto* edit = new QLineEdit(this);
            edit->setObjectName(
                (side == 0 ? QStringLiteral("edtFromEBus") : QStringLiteral("edtToEBus")) + letter);
            edit->setGeometry(left + 95, kRowTop + i * kLabelRowStep, 130, 20);
            edit->setMaxLength(kLabelNameLength);
            edit->installEventFilter(filter);
            connect(edit, &QLineEdit::editingFinished, this, [this, channel] {
                shell::Guarded(m_prompter, [&] { LeaveEdit(channel); });
            });
            m_labels[static_cast<std::size_t>(channel - 1)] = label;
            m_edits[static_cast<std::size_t>(channel - 1)] = edit;
        }
    }
    auto* ok = new controls::TColorButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setGeometry(440, 345, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd) {
                if (!m_busy) {
                    shell::Guarded(m_prompter, [this] { LoadNames(); });
                }
            });
}

TfrmEBusLabels::~TfrmEBusLabels() {
    m_listener.Disconnect();
}

// The order matters: the later steps read m_unit, and listening starts last so that no notice asks
// for a reload before the first load is done.
void TfrmEBusLabels::Setup(IQVXUnitObj& unit) {
    m_unit = &unit;
    EnableForPreset();
    LoadNames();
    ListenToChannelNames(m_listener, unit, grp_E);
}

void TfrmEBusLabels::EnableForPreset() {
    VARIANT_BOOL presetMode = VARIANT_FALSE;
    shell::Check(m_unit->get_PresetMode(&presetMode));
    short listener = 0;
    shell::Check(m_unit->get_PresetListener(&listener));
    com::ComPtr<IQVXPreset> preset;
    // Without preset mode, or with no preset listened to, preset stays null; the matrix is then
    // not read and every channel is enabled.
    if (presetMode && listener > 0) {
        shell::Check(m_unit->get_QVXPreset(listener, preset.ReleaseAndGetAddressOf()));
    }
    shell::MatrixSnapshot snapshot;
    std::vector<bool> included;
    if (preset) {
        snapshot = shell::ReadMatrixSnapshot(*m_unit, true);
        for (std::size_t row = 0; row < snapshot.rows.size(); ++row) {
            VARIANT_BOOL in = VARIANT_FALSE;
            // Asked by the snapshot's own row index, from 0, because BusChannelInPreset pairs
            // included[row] with rows[row].
            shell::Check(preset->get_PresetInclude(static_cast<short>(row), &in));
            included.push_back(in != VARIANT_FALSE);
        }
    }
    for (int channel = 1; channel <= kBusChannels; ++channel) {
        const bool enabled = !preset || BusChannelInPreset(snapshot, included, channel);
        Edit(channel).setEnabled(enabled);
        Label(channel).setEnabled(enabled);
    }
}

// Renews the baseline that LeaveEdit compares with. setText does not emit editingFinished, so a
// reload never writes names back.
void TfrmEBusLabels::LoadNames() {
    for (int channel = 1; channel <= kBusChannels; ++channel) {
        BSTR name;
        shell::Check(m_unit->get_ChildLookup(grp_E, static_cast<short>(channel), &name));
        m_loaded[static_cast<std::size_t>(channel - 1)] = QString::fromStdU16String(name);
        Edit(channel).setText(m_loaded[static_cast<std::size_t>(channel - 1)]);
    }
}

void TfrmEBusLabels::LeaveEdit(int channel) {
    if (!m_unit) {
        return;
    }
    QString& loaded = m_loaded[static_cast<std::size_t>(channel - 1)];
    const QString name = Edit(channel).text();
    if (name == loaded) {
        return;
    }
    if (!IsValidChannelName(name)) {
        // Restored before the message is shown: if the message takes the focus and the edit
        // reports itself finished again, the text equals the loaded name and no second message
        // follows.
        Edit(channel).setText(loaded);
        m_prompter.MessageForm(QString::fromLatin1(kSeparatorInNameText),
                               QStringLiteral("Error"),
                               shell::kMbOk | shell::kMbIconError,
                               true);
        return;
    }
    // Stays set through both the write and the announcement, as either may bring a notice back
    // here.
    m_busy = true;

    // Clears the flag on every way out, a throw included; otherwise one failed write would stop
    // all later reloads.
    const struct BusyEnd {
        bool& busy;

        ~BusyEnd() { busy = false; }
    } busyEnd{m_busy};

    shell::Check(
        m_unit->put_ChildLookup(grp_E, static_cast<short>(channel), name.toStdU16String()));
    // Reached only once the unit has taken the name, so after a failed write leaving the edit
    // again tries once more.
    loaded = name;
    // The write addresses channels 1 to 24 but the announcement 1 to 12 on either side: channel 15
    // is written as 15 and announced as 3.
    const short announced =
        static_cast<short>(channel > kBusPerSide ? channel - kBusPerSide : channel);
    AnnounceChange(m_listener, *m_unit, grp_E, announced, 0, PRP_CHILDNAME);
}

void ShowEBusLabels(shell::Prompter& prompter,
                    const shell::TUserInterface& ui,
                    IQVXUnitObj& unit,
                    QWidget* owner) {
    auto* dialog = new TfrmEBusLabels(prompter, ui, owner);
    if (shell::Guarded(prompter, [&] { dialog->Setup(unit); })) {
        dialog->exec();
    } else {
        delete dialog;
    }
}

}  // namespace views
