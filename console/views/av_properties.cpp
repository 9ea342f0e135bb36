/*
 * Shows the identity of the device attached to a channel and writes back an edited serial number.
 * ShowAVProperties builds the dialog on the stack, Setup binds the channel and fills the fields,
 * and Accept writes through the same m_channel when OK is pressed. A null m_channel means that
 * there is no device to describe: the fields stay empty and OK simply closes. A file-level
 * pointer, set by the constructor and cleared by the destructor, keeps ShowAVProperties from
 * opening a second dialog.
 */
#include "console/views/av_properties.h"

#include "console/shell/service_error.h"
#include "console/views/av_device.h"

namespace views {

namespace {

constexpr int kPropertiesWidth = 433;
constexpr int kPropertiesHeight = 198;
constexpr int kCaptionX = 16;
constexpr int kValueX = 120;
constexpr int kPropertiesRowStep = 26;
constexpr int kPropertiesMargin = 16;

// Does not own the dialog, and has no lock around it.
TfrmAVProperties* g_properties = nullptr;

// The member pointer selects the getter, so name, manufacturer, model and serial number share one
// checked read.
QString Read(IQVXIOChannel& channel, HRESULT (IQVXIOChannel::*get)(BSTR*)) {
    BSTR text;
    shell::Check((channel.*get)(&text));
    return QString::fromStdU16String(text);
}

// The same three groups that SetExtProperties writes to; the two tests have to agree.
bool HasDevice(int group) {
    return group == grp_O || group == grp_M || group == grp_L;
}

}  // namespace

TfrmAVProperties::TfrmAVProperties(shell::Prompter& prompter,
                                   const shell::TUserInterface& ui,
                                   QWidget* owner)
    : shell::TfrmBasePopup(ui, owner),
      m_prompter(prompter),
      m_name(new QLabel(this)),
      m_manufacturer(new QLabel(this)),
      m_model(new QLabel(this)),
      m_type(new QLabel(this)),
      m_serial(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    g_properties = this;
    setWindowTitle(QStringLiteral("AV Device Properties"));
    setFixedSize(kPropertiesWidth, kPropertiesHeight);
    // Captions and values are paired by index, so both arrays need the same order and the five
    // entries the loop counts.
    const char* captions[] = {
        "Device Name:", "Manufacturer", "Model", "Serial Number", "Device Type"};
    QWidget* values[] = {m_name, m_manufacturer, m_model, m_serial, m_type};
    for (int row = 0; row < 5; ++row) {
        // The serial number, row 3, lands at 16 + 3 x 26 = 94.
        const int y = kPropertiesMargin + row * kPropertiesRowStep;
        (new QLabel(QString::fromLatin1(captions[row]), this))->move(kCaptionX, y);
        values[row]->setGeometry(kValueX, y - 2, kPropertiesWidth - kValueX - kPropertiesMargin, 21);
    }
    // Limits typed text as well as text set by Setup.
    m_serial->setMaxLength(kSerialNumberLength);
    const QSize button = m_ok->sizeHint();
    // Cancel is placed first, since the position of OK is worked out from it.
    m_cancel->setGeometry(kPropertiesWidth - kPropertiesMargin - button.width(),
                          kPropertiesHeight - kPropertiesMargin - button.height(),
                          button.width(),
                          button.height());
    m_ok->setGeometry(
        m_cancel->x() - 8 - button.width(), m_cancel->y(), button.width(), button.height());
    m_ok->setDefault(true);
    // Goes to Accept, not QDialog::accept, so that the write comes before closing.
    connect(m_ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmAVProperties::~TfrmAVProperties() {
    // The test keeps an older dialog from clearing the pointer of one constructed after it.
    if (g_properties == this) {
        g_properties = nullptr;
    }
}

TfrmAVProperties* TfrmAVProperties::Instance() {
    return g_properties;
}

void TfrmAVProperties::Setup(IQVXUnitObj& unit, int group, int channel) {
    // Cleared first, so that an early return or a throw leaves no former channel for Accept to
    // write to.
    m_channel = nullptr;
    if (!HasDevice(group)) {
        return;
    }
    com::ComPtr<IDispatch> object;
    shell::Check(unit.get_GetChannelObject(
        static_cast<short>(channel), group, object.ReleaseAndGetAddressOf()));
    m_channel = object.As<IQVXIOChannel>();
    if (!m_channel) {
        return;
    }
    short type = 0;
    shell::Check(m_channel->get_ExtType(&type));
    m_name->setText(Read(*m_channel, &IQVXIOChannel::get_ExtName));
    m_type->setText(DeviceTypeName(type));
    m_manufacturer->setText(Read(*m_channel, &IQVXIOChannel::get_ExtManufacturer));
    m_model->setText(Read(*m_channel, &IQVXIOChannel::get_ExtModel));
    m_serial->setText(Read(*m_channel, &IQVXIOChannel::get_ExtSerialNo));
    // With a serial number already present, OK takes the focus in place of the edit.
    if (!m_serial->text().isEmpty()) {
        m_ok->setFocus();
    }
}

void TfrmAVProperties::Accept() {
    const bool written = shell::Guarded(m_prompter, [this] {
        if (m_channel) {
            shell::Check(m_channel->put_ExtSerialNo(m_serial->text().toStdU16String()));
        }
    });
    if (written) {
        accept();
    }
}

void ShowAVProperties(shell::Prompter& prompter,
                      const shell::TUserInterface& ui,
                      IQVXUnitObj& unit,
                      int group,
                      int channel) {
    // exec runs a nested event loop, so a second request can arrive while the dialog is open; it
    // is dropped.
    if (TfrmAVProperties::Instance()) {
        return;
    }
    // As a local object the dialog also goes when Setup throws, and its destructor frees the slot
    // for the next call.
    TfrmAVProperties dialog(prompter, ui);
    dialog.Setup(unit, group, channel);
    dialog.exec();
}

}  // namespace views
