/*
 * Runs the modal dialog that maps a dropped device's inputs and outputs to channels of a unit.
 * Setup must come before the dialog is shown: it builds one list per device channel, and each list
 * entry carries its group and channel as a QPoint. OK reads these points back into slots, refuses
 * duplicates and only then stores the result. A file-level pointer records the open dialog, so a
 * second request is turned away while one is up.
 */
#include "console/views/drop_assignment.h"

#include <algorithm>
#include <stdexcept>

#include "console/shell/service_error.h"

namespace views {

namespace {

constexpr int kComboHeight = 22;
constexpr int kComboWidth = 145;
constexpr int kMargin = 16;
// Left edge of the second column: 16 + 145 + 16 = 177.
constexpr int kRightColumn = kMargin + kComboWidth + kMargin;
constexpr int kAssignmentRowStep = 40;
constexpr int kCaptionAbove = 13;
constexpr int kButtonGap = 8;
constexpr int kMaxInputs = 2;
constexpr int kMaxOutputs = 8;

// Set by the constructor and cleared by the destructor; it does not own the dialog.
TfrmDropAssignment* g_assignment = nullptr;

short Count(IQVXUnitObj& unit, int group, bool first) {
    short value = 0;
    shell::Check(first ? unit.get_FirstChannel(group, &value)
                       : unit.get_ChannelCount(group, &value));
    return value;
}

QString ChildName(IQVXUnitObj& unit, int group, int channel) {
    BSTR name;
    shell::Check(unit.get_ChildLookup(group, static_cast<short>(channel), &name));
    return QString::fromStdU16String(name);
}

void AddChannel(QComboBox& list, const char* format, IQVXUnitObj& unit, int group, int channel) {
    // The number goes in first and the name last, so a percent sign in a channel name is never
    // taken for a place marker. The point holds the group in x and the channel in y, which AddList
    // and Accept rely on.
    list.addItem(QString::fromLatin1(format).arg(channel).arg(ChildName(unit, group, channel)),
                 QVariant::fromValue(QPoint(group, channel)));
}

}  // namespace

bool HasDuplicateChannels(const TDropAssignments& assignments) {
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        for (std::size_t j = i + 1; j < assignments.size(); ++j) {
            // Group 0 is skipped because several slots may stay unassigned. Both group and channel
            // must match, so an input and an output with the same number do not clash.
            if (assignments[i].group != 0 && assignments[i] == assignments[j]) {
                return true;
            }
        }
    }
    return false;
}

TfrmDropAssignment::TfrmDropAssignment(shell::Prompter& prompter,
                                       const shell::TUserInterface& ui,
                                       QWidget* owner)
    : shell::TfrmBasePopup(ui, owner),
      m_prompter(prompter),
      m_label(new QLabel(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    g_assignment = this;
    setWindowTitle(QStringLiteral("AV Channel Assignment"));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDropAssignment::~TfrmDropAssignment() {
    if (g_assignment == this) {
        g_assignment = nullptr;
    }
}

TfrmDropAssignment* TfrmDropAssignment::Instance() {
    return g_assignment;
}

// Call once per dialog, since each call adds lists and removes none. The channel dropped on is
// preselected in the first output list if its group is grp_O, otherwise in the first input list;
// the other lists start unassigned.
void TfrmDropAssignment::Setup(
    const QString& deviceName, IQVXUnitObj& unit, int outputs, int inputs, int channel, int group) {
    m_label->setText(QStringLiteral("AV Device: ") + deviceName);
    const int width = (inputs > 1 || outputs > 1) ? 2 * (kMargin + kComboWidth) + kMargin
                                                  : 2 * kMargin + kComboWidth;
    // Checked before the first list is made, so a refused device leaves no partial set of lists.
    if (inputs > kMaxInputs || outputs > kMaxOutputs) {
        throw std::runtime_error(kTooManyDropChannelsText);
    }
    const bool droppedOnOutput = group == grp_O;
    const int dropped = channel;
    for (int index = 0; index < inputs; ++index) {
        AddList(true, index, unit, index == 0 && !droppedOnOutput ? dropped : 0);
    }
    // Rounded up so that outputs start on a fresh row, even after an odd number of inputs. With 1
    // input and 3 outputs, inputRows is 1 and the outputs take positions 2, 3 and 4: two on the
    // second row and one on the third.
    const int inputRows = (inputs + 1) / 2;
    for (int index = 0; index < outputs; ++index) {
        AddList(false, inputRows * 2 + index, unit, index == 0 && droppedOnOutput ? dropped : 0);
    }
    const int rows = inputRows + (outputs + 1) / 2;
    // At least one row is reserved, so the buttons keep clear of the label when the device has no
    // channels.
    const int lastRowY = kAssignmentRowStep * std::max(rows, 1);
    const int height = lastRowY + kAssignmentRowStep + m_ok->sizeHint().height() + kMargin;
    setFixedSize(width, height);
    m_label->setGeometry(0, kMargin / 2, width, kCaptionAbove + 4);
    const QSize button = m_ok->sizeHint();
    m_cancel->setGeometry(width - kMargin - button.width(),
                          height - kMargin - button.height(),
                          button.width(),
                          button.height());
    m_ok->setGeometry(m_cancel->x() - kButtonGap - button.width(),
                      m_cancel->y(),
                      button.width(),
                      button.height());
}

// The index is only a place in the grid: even ones go left, odd ones right, and index 4 lands at y
// = 40 * (1 + 2) = 120. The slot a list fills comes from its order in m_lists instead, so inputs
// must be added before outputs.
void TfrmDropAssignment::AddList(bool input, int index, IQVXUnitObj& unit, int preselect) {
    const int x = index % 2 == 0 ? kMargin : kRightColumn;
    const int y = kAssignmentRowStep * (1 + index / 2);
    auto* caption = new QLabel(input ? QStringLiteral("Input") : QStringLiteral("Output"), this);
    // Above its list, whatever the font's height.
    caption->adjustSize();
    caption->move(x, y - std::max(kCaptionAbove, caption->height()));
    auto* list = new QComboBox(this);
    list->setGeometry(x, y, kComboWidth, kComboHeight);
    // Stays item 0 and is current from the start, as a combo box selects the first item it
    // receives. Its zero group is what marks a slot as unassigned.
    list->addItem(QStringLiteral("<Not Assigned>"), QVariant::fromValue(QPoint(0, 0)));
    LONG unitType = 0;
    shell::Check(unit.get_TypeID(&unitType));
    if (input) {
        // A unit of type 52 offers no input channels, so its input lists hold only the unassigned
        // entry.
        if (unitType != 52) {
            for (int c = Count(unit, grp_M, true); c <= Count(unit, grp_M, false); ++c) {
                AddChannel(*list, "Input %1: %2", unit, grp_M, c);
            }
            const int firstLine = Count(unit, grp_L, true);
            // Line channels are numbered from their first channel: a first of 7 and a count of 4
            // give 7 to 10.
            for (int c = firstLine; c < firstLine + Count(unit, grp_L, false); ++c) {
                AddChannel(*list, "Input %1: %2", unit, grp_L, c);
            }
        }
    } else {
        const int count = Count(unit, grp_O, false);
        // A count of 9 lists outputs 1 to 8; other counts are listed in full.
        for (int c = 1; c <= (count == 9 ? 8 : count); ++c) {
            AddChannel(*list, "Output %1: %2", unit, grp_O, c);
        }
    }
    // Compares the channel number alone and takes the first entry that has it, passing over item
    // 0. Without a match the list stays unassigned.
    if (preselect != 0) {
        for (int item = 1; item < list->count(); ++item) {
            if (list->itemData(item).toPoint().y() == preselect) {
                list->setCurrentIndex(item);
                break;
            }
        }
    }
    m_lists.push_back(list);
}

TDropChannel TfrmDropAssignment::GetAssignment(int index) const {
    if (index < 0 || index >= kDropAssignmentSlots) {
        return {};
    }
    return m_assignments[static_cast<std::size_t>(index)];
}

// Works on a local copy, so a refused choice leaves m_assignments untouched and the dialog open
// for correction. Slots without a list stay at group 0.
void TfrmDropAssignment::Accept() {
    TDropAssignments chosen{};
    for (std::size_t slot = 0; slot < m_lists.size() && slot < chosen.size(); ++slot) {
        const QPoint data = m_lists[slot]->currentData().toPoint();
        chosen[slot] = {data.x(), data.x() == 0 ? 0 : data.y()};
    }
    if (HasDuplicateChannels(chosen)) {
        m_prompter.MessageForm(QString::fromLatin1(kDuplicateChannelsText),
                               QStringLiteral("Error"),
                               shell::kMbOk | shell::kMbIconError,
                               true);
        return;
    }
    m_assignments = chosen;
    accept();
}

std::optional<TDropAssignments> ShowDropAssignment(shell::Prompter& prompter,
                                                   const shell::TUserInterface& ui,
                                                   const QString& deviceName,
                                                   IQVXUnitObj& unit,
                                                   int outputs,
                                                   int inputs,
                                                   int channel,
                                                   int group) {
    // An empty result means either that a dialog was already open or that this one was cancelled;
    // callers cannot tell which.
    if (TfrmDropAssignment::Instance()) {
        return std::nullopt;
    }
    // Lives on the stack, so its destructor clears the open-dialog pointer on every way out,
    // including an exception from Setup. The assignments are copied into the result before that
    // happens.
    TfrmDropAssignment dialog(prompter, ui);
    dialog.Setup(deviceName, unit, outputs, inputs, channel, group);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Assignments();
}

}  // namespace views
