#include "console/shell/form_bases.h"

#include <QApplication>

#include "console/shell/controls/form_scaling.h"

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

void TfrmQVXForm::showEvent(QShowEvent* event) {
    setFixedSize(size());
    if (QWidget* owner = parentWidget()) {
        move(owner->geometry().center() - rect().center());
        // Centred on an owner near the screen's edge it would reach past it.
        controls::FormScaling::KeepWithinScreen(*this);
    }
    QDialog::showEvent(event);
}

}  // namespace shell
