/*
 * Builds a small dialog that offers the distances in use and hands back the gains stored for the
 * one picked. `Fill` keeps each distance's gain pair inside its list item, `Selected` reads it
 * from the current item, and `ShowMicDistance` runs the whole exchange modally.
 */
#include "console/views/distance_to_mic.h"

#include <QLabel>

#include "console/shell/controls/color_button.h"

namespace views {

namespace {

// In the order of the entries in `TMicDistanceGains`: `Fill` uses one index for both.
constexpr std::array<const char*, 4> kFeet{"1", "3", "6", "9"};

}  // namespace

TfrmDistanceToMic::TfrmDistanceToMic(const shell::TUserInterface& ui, QWidget* owner)
    : shell::TfrmBasePopup(ui, owner), m_distance(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Microphone Distance"));
    setFixedSize(239, 135);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    auto* title = new QLabel(QStringLiteral("Talker to Microphone Distance"), this);
    QFont bold = font;
    bold.setBold(true);
    title->setFont(bold);
    title->setGeometry(16, 10, 210, 16);
    (new QLabel(QStringLiteral("Distance"), this))->setGeometry(30, 44, 50, 16);
    m_distance->setObjectName(QStringLiteral("cbxDistance"));
    m_distance->setGeometry(84, 40, 60, 22);
    (new QLabel(QStringLiteral("Feet"), this))->setGeometry(152, 44, 40, 16);
    auto* ok = new controls::TColorButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(36, 92, 75, 25);
    ok->setDefault(true);
    auto* cancel = new controls::TColorButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(128, 92, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDistanceToMic::Fill(const TMicDistanceGains& gains) {
    m_distance->clear();
    for (std::size_t i = 0; i < gains.size(); ++i) {
        // Skipped entries shift the rows, so each item carries its own gains, coarse as x and fine
        // as y. With only entries 1 and 3 in use the list reads "3", "9", and row 1 is entry 3.
        if (gains[i].Use) {
            m_distance->addItem(
                QString::fromLatin1(kFeet[i]),
                QVariant::fromValue(QPoint(gains[i].CoarseGain, gains[i].FineGain)));
        }
    }
    m_distance->setCurrentIndex(m_distance->count() > 0 ? 0 : -1);
}

MicDistanceChoice TfrmDistanceToMic::Selected() const {
    // With no current item the data is invalid and reads as the point (0, 0), hence zero gains.
    const QPoint pair = m_distance->currentData().toPoint();
    return {result(), pair.x(), pair.y()};
}

MicDistanceChoice ShowMicDistance(const TMicDistanceGains& gains,
                                  const shell::TUserInterface& ui,
                                  QWidget* owner) {
    // The dialog frees itself when it closes: the choice is taken as it closes.
    auto* dialog = new TfrmDistanceToMic(ui, owner);
    dialog->Fill(gains);
    MicDistanceChoice choice;
    QObject::connect(dialog, &QDialog::finished, dialog, [&choice, dialog](int result) {
        // Cancelling fills in the selected gains too: callers have to look at `result` before they
        // use them.
        choice = dialog->Selected();
        choice.result = result;
    });
    dialog->exec();
    return choice;
}

}  // namespace views
