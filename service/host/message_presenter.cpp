/*
 * Presents a message request in one of two ways, as a modal Qt box or as a line on a stream, and
 * both give back an answer that fits the requested buttons.
 */
#include "service/host/message_presenter.h"

#include <QMessageBox>
#include <QString>

namespace host {

namespace {

QMessageBox::Icon IconOf(core::MessageIcon icon) {
    switch (icon) {
        case core::MessageIcon::Information:
            return QMessageBox::Information;
        case core::MessageIcon::Warning:
            return QMessageBox::Warning;
        case core::MessageIcon::Critical:
            return QMessageBox::Critical;
        case core::MessageIcon::Question:
            return QMessageBox::Question;
    }
    // A value that matches no case still gets its box, just without an icon.
    return QMessageBox::NoIcon;
}

}  // namespace

core::MessageAnswer ShowMessageBox(const core::MessageBoxRequest& box) {
    const bool question = box.buttons == core::MessageButtons::YesNo;
    QMessageBox dialog(IconOf(box.icon),
                       QString::fromStdString(box.caption),
                       QString::fromStdString(box.text),
                       question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // exec blocks until the box is closed but runs its own event loop, so tasks queued for this
    // thread can run meanwhile.
    const int answer = dialog.exec();
    if (!question) {
        return core::MessageAnswer::Ok;
    }
    // Anything but Yes counts as No, including a question dismissed with Escape.
    return answer == QMessageBox::Yes ? core::MessageAnswer::Yes : core::MessageAnswer::No;
}

core::MessageAnswer PrintMessage(const core::MessageBoxRequest& box, std::ostream& out) {
    // std::endl flushes, so the message is out before the caller goes on.
    out << "dormane: " << box.caption << ": " << box.text << std::endl;
    return box.buttons == core::MessageButtons::YesNo ? core::MessageAnswer::Yes
                                                      : core::MessageAnswer::Ok;
}

}  // namespace host
