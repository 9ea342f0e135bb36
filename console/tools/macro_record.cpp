/*
 * Covers a macro recording from the choice of the macro to its end. The select form lists the
 * unit's macros and returns the chosen number. The panel then starts recording through the site
 * manager, floats above the console while the operator works, and on Stop ends the recording and
 * hands the number to the take-over callback. m_mayClose holds the panel open in between: it is
 * set when the start fails or after the recording has stopped.
 */
#include "console/tools/macro_record.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"
#include "console/tools/macro_builder_presenter.h"

namespace tools {

namespace {

constexpr LONG kMacroGroup = 14;
constexpr int kPanelRaise = 20;

}  // namespace

// The raise is halved together with the free height, so 20 lifts the panel by 10. A main form of
// 1000 x 800 at 100,50 and a panel of 200 x 100 give x = 100 + 400 = 500 and y = 50 + 680 / 2 =
// 390, where the exact middle would be 400.
QPoint MacroRecordPanelPosition(const QRect& mainForm, const QSize& panel) {
    return {mainForm.left() + (mainForm.width() - panel.width()) / 2,
            mainForm.top() + (mainForm.height() - panel.height() - kPanelRaise) / 2};
}

TfrmMacroRecordSelect::TfrmMacroRecordSelect(const shell::TUserInterface& ui, QWidget* owner)
    : shell::TfrmBasePopup(ui, owner) {
    // SelectMacroToRecord keeps this form on its stack and reads Selected() after it has closed,
    // so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Macro"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Macro to record"), this));
    cmbMacroSelect = new QComboBox(this);
    cmbMacroSelect->setMinimumWidth(200);
    cmbMacroSelect->setMaxVisibleItems(16);
    layout->addWidget(cmbMacroSelect);
    auto* buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("Start"), this);
    btnStart->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Asks the unit for the presence and name of macros 1 to count. An error part way leaves the
// entries added so far, so the caller should not run the form after a throw.
void TfrmMacroRecordSelect::Fill(IQVXUnitObj& unit, int preselect) {
    cmbMacroSelect->clear();
    short count = 0;
    shell::Check(unit.get_ChannelCount(kMacroGroup, &count));
    for (short c = 1; c <= count; ++c) {
        VARIANT_BOOL present = VARIANT_FALSE;
        shell::Check(unit.get_HasMacro(c, &present));
        com::Bstr name;
        shell::Check(unit.get_ChildLookup(kMacroGroup, c, &name));
        cmbMacroSelect->addItem(MacroBuilderPresenter::MacroCaption(
                                    c, QString::fromStdU16String(name), present != VARIANT_FALSE),
                                static_cast<int>(c));
    }
    // The search goes by the macro number kept as data, not by row. With no macros the list stays
    // without a current entry and Selected() gives 0.
    const int at = cmbMacroSelect->findData(preselect);
    cmbMacroSelect->setCurrentIndex(at >= 0 ? at : 0);
}

int TfrmMacroRecordSelect::Selected() const {
    return cmbMacroSelect->currentIndex() >= 0 ? cmbMacroSelect->currentData().toInt() : 0;
}

TfrmMacroRecord::TfrmMacroRecord(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 shell::TQVXSiteManager& siteMan,
                                 std::function<void(int macro)> takeOver,
                                 QWidget* owner)
    : shell::TfrmBasePopup(ui, owner),
      m_context(context),
      m_siteMan(siteMan),
      m_takeOver(std::move(takeOver)) {
    // With CustomizeWindowHint the title bar has just what is asked for here, so it offers no
    // close button.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Macro Record"));
    // The console must stay usable while it records what the operator does.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    lblRecording = new QLabel(QStringLiteral("Recording Macro"), this);
    lblRecording->setAlignment(Qt::AlignHCenter);
    layout->addWidget(lblRecording);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setToolTip(QStringLiteral("Stop macro recording"));
    layout->addWidget(btnStop, 0, Qt::AlignHCenter);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        shell::Guarded(m_context.prompter, [this] { btnStopClick(); });
    });
}

bool TfrmMacroRecord::Start(int number) {
    m_number = number;
    lblRecording->setText(QStringLiteral("Recording Macro %1").arg(number));
    bool started = false;
    shell::Guarded(m_context.prompter,
                   [this, number, &started] { started = m_siteMan.StartMacroRecording(number); });
    if (!started) {
        // Has to be set before close(), because closeEvent refuses to close the panel without it.
        m_mayClose = true;
        close();
    }
    return started;
}

// When StopMacroRecording throws, nothing below runs and the panel stays open, so the operator can
// press Stop again.
void TfrmMacroRecord::btnStopClick() {
    const bool recorded = m_siteMan.StopMacroRecording();
    m_mayClose = true;
    done(recorded ? QDialog::Accepted : QDialog::Rejected);
    // The members can still be used after done(), as Qt puts a delete on close off until the event
    // loop runs. With nothing recorded the callback is not called.
    if (recorded && m_takeOver) {
        m_takeOver(m_number);
    }
}

void TfrmMacroRecord::keyPressEvent(QKeyEvent* event) {
    // Only Stop ends a recording.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would turn Escape into reject() and take the panel away.
        event->accept();
        return;
    }
    shell::TfrmBasePopup::keyPressEvent(event);
}

void TfrmMacroRecord::closeEvent(QCloseEvent* event) {
    // Closing by the window manager would leave the console recording with no way to stop.
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    shell::TfrmBasePopup::closeEvent(event);
}

void TfrmMacroRecord::showEvent(QShowEvent* event) {
    shell::TfrmBasePopup::showEvent(event);
    // The owner may be a widget inside the main form, so the position is taken from its window.
    // Without an owner the panel stays where the system puts it.
    if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        move(MacroRecordPanelPosition(main->frameGeometry(), frameGeometry().size()));
        // Centred on a main window partly off its screen it would leave the screen too.
        controls::FormScaling::KeepWithinScreen(*this);
    }
}

}  // namespace tools
