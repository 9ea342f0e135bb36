#include "console/shell/form_bases.h"

#include <QApplication>
#include <QLayout>

namespace shell {

namespace {

// The window a popup stays above: its owner's, else the active one (or none).
QWidget* OwnerWindow(QWidget* owner) {
    if (owner) {
        return owner->window();
    }
    return QApplication::activeWindow();
}

}  // namespace

void SetFormColor(QWidget& widget, std::uint32_t bgr) {
    QPalette colours = widget.palette();
    colours.setColor(QPalette::Window, ColorFromBgr(bgr));
    widget.setPalette(colours);
    widget.setAutoFillBackground(true);
}

TfrmBasePopup::TfrmBasePopup(const TUserInterface& ui, QWidget* owner)
    : QDialog(
          OwnerWindow(owner),
          Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormColor(*this, ui.FormColor);
    QFont font = this->font();
    font.setFamily(ui.FontName);
    setFont(font);
}

TfrmQVXForm::TfrmQVXForm(const TUserInterface& ui, QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    SetFormColor(*this, ui.FormColor);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    setFont(font);
}

void TfrmQVXForm::setVisible(bool visible) {
    if (visible && isWindow() && !m_sizeFixed) {
        // Fixed at the size it is laid out or drawn at before it is shown, so that it is fitted
        // to its owner's screen once, as it shows: taller than that screen, it keeps this size
        // in its scrolling contents. Qt then centres it on its owner.
        m_sizeFixed = true;
        ensurePolished();
        if (layout()) {
            layout()->activate();
        }
        if (!testAttribute(Qt::WA_Resized)) {
            adjustSize();
        }
        setFixedSize(size());
    }
    QDialog::setVisible(visible);
}

void TfrmQVXForm::showEvent(QShowEvent* event) {
    // A page embedded in another form keeps the size it first shows at.
    if (!isWindow()) {
        setFixedSize(size());
    }
    QDialog::showEvent(event);
}

}  // namespace shell
