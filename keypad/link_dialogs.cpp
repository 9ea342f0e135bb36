/*
 * Builds the connect and sync dialogs and runs them modally for the controller link.
 * PlainLinkDialogs creates a fresh dialog for each call, fills it from the caller's values and
 * turns the outcome into a plain result. The connect dialog hands back port and baud rate as text,
 * while the sync dialog ends with a code per button. In the sync dialog an event filter on the
 * buttons feeds the hint pane.
 */
#include "keypad/link_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/shell/controls/prompter.h"

namespace keypad {

namespace {

constexpr const char* kBaudRates[] = {"57600", "38400"};
constexpr int kPortCharactersShown = 32;
constexpr const char* kFactoryDefaults =
    "Factory Defaults have been detected on the Fennick.  The device requires an initial file "
    "download for configuration.  Proceed with downloading current file?";

// findText answers -1 for a text the list lacks, and setting that index leaves nothing selected. A
// rate of "9600" therefore shows an empty baud rate box, and BaudRate then gives an empty string.
void Select(QComboBox& box, const std::string& text) {
    box.setCurrentIndex(box.findText(QString::fromStdString(text)));
}

// A port the list does not hold (a pseudo-terminal, a link under /dev/serial) stays typed in.
void SelectOrType(QComboBox& box, const std::string& text) {
    // Select must come first: in an editable box, changing the index to -1 also clears the edit
    // text, which would wipe a port typed in before.
    Select(box, text);
    if (box.currentIndex() < 0) {
        box.setEditText(QString::fromStdString(text));
    }
}

}  // namespace

TConnectDlg::TConnectDlg(const std::vector<std::string>& ports, QWidget* parent)
    : QDialog(parent), m_cmbComPort(new QComboBox(this)), m_cmbBaudRate(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Connect"));
    m_cmbComPort->setObjectName(QStringLiteral("cmbComPort"));
    m_cmbComPort->setEditable(true);
    // Without NoInsert, pressing Enter after typing a path would add it to the port list.
    m_cmbComPort->setInsertPolicy(QComboBox::NoInsert);
    // Room for a typed path such as a link under /dev/serial/by-id.
    m_cmbComPort->setMinimumContentsLength(kPortCharactersShown);
    // Makes the length set above decide the width, so a long entry in the list does not stretch
    // the dialog.
    m_cmbComPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cmbBaudRate->setObjectName(QStringLiteral("cmbBaudRate"));
    for (const std::string& port : ports) {
        m_cmbComPort->addItem(QString::fromStdString(port));
    }
    for (const char* rate : kBaudRates) {
        m_cmbBaudRate->addItem(QString::fromLatin1(rate));
    }
    auto* group = new QGroupBox(QStringLiteral("Connection Settings"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("COM Port:"), m_cmbComPort);
    form->addRow(QStringLiteral("Baud Rate:"), m_cmbBaudRate);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

std::string TConnectDlg::ComPort() const {
    // In an editable box this is the text in the edit field, so a typed path counts as much as a
    // chosen entry.
    return m_cmbComPort->currentText().toStdString();
}

void TConnectDlg::SetComPort(const std::string& port) {
    SelectOrType(*m_cmbComPort, port);
}

std::string TConnectDlg::BaudRate() const {
    return m_cmbBaudRate->currentText().toStdString();
}

void TConnectDlg::SetBaudRate(const std::string& rate) {
    Select(*m_cmbBaudRate, rate);
}

TSyncDlg::TSyncDlg(bool factoryDefaults, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      m_upload(new QPushButton(QStringLiteral("Upload from Controller"), this)),
      m_hint(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Sync to Controller"));
    auto* download = new QPushButton(QStringLiteral("Download to Controller"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // eventFilter reads this property by name from the button under the mouse. A new button needs
    // both the property and the filter; with the filter alone it would blank the pane.
    m_upload->setProperty("hint", QStringLiteral("Upload the controller settings to Pannora."));
    download->setProperty(
        "hint", QStringLiteral("Download the current Pannora QCF file to the controller."));
    cancel->setProperty("hint", QStringLiteral("Cancel connecting to the controller."));
    // The codes passed to done become the result of exec, so they must differ from
    // QDialog::Rejected (0), which Cancel, Escape and closing the window give.
    connect(m_upload, &QPushButton::clicked, this, [this] { done(kSyncUpload); });
    connect(download, &QPushButton::clicked, this, [this] { done(kSyncDownload); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_upload, download, cancel}) {
        button->installEventFilter(this);
        buttons->addWidget(button);
    }
    m_hint->setWordWrap(true);
    m_hint->setMinimumWidth(220);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_hint, 1);
    if (factoryDefaults) {
        // The disabled button doubles as the mark of the factory-defaults state: eventFilter
        // checks it before changing the pane, so enabling it again would let hints replace the
        // fixed text.
        m_upload->setEnabled(false);
        m_hint->setText(QString::fromLatin1(kFactoryDefaults));
    }
}

QString TSyncDlg::Hint() const {
    return m_hint->text();
}

// Only watches and passes each event on, so the buttons keep working as usual. Leaving a button is
// not handled, and its hint stays until another button is entered.
bool TSyncDlg::eventFilter(QObject* watched, QEvent* event) {
    // The fixed text of the factory-defaults state stays.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) &&
        m_upload->isEnabled()) {
        m_hint->setText(watched->property("hint").toString());
    }
    return QDialog::eventFilter(watched, event);
}

// The settings are both the start values and the answer; they change only when the dialog is
// accepted, and saving them is left to the caller.
bool PlainLinkDialogs::Connect(const std::vector<std::string>& ports, SerialSettings& settings) {
    TConnectDlg dialog(ports, m_parent);
    dialog.SetComPort(settings.comPort);
    dialog.SetBaudRate(settings.baudRate);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    settings.comPort = dialog.ComPort();
    settings.baudRate = dialog.BaudRate();
    return true;
}

int PlainLinkDialogs::Sync(bool factoryDefaults) {
    TSyncDlg dialog(factoryDefaults, m_parent);
    const int result = dialog.exec();
    // A rejected dialog gives 0, which is translated to the prompter's cancel code; the upload and
    // download codes pass through unchanged.
    return result == QDialog::Rejected ? controls::kIdCancel : result;
}

}  // namespace keypad
