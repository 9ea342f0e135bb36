/*
 * Turns a kind and a text into a modal Qt box, or into a line on standard error under the
 * offscreen platform. Building the box is kept apart from showing it, so the caller of
 * MakeMessageBox owns a box that is not yet open.
 */
#include "manager/window/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <iostream>

namespace manager {

namespace {

constexpr const char* kTitle = "Dovrance Manager";

QMessageBox::Icon IconOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Information:
            return QMessageBox::Information;
        case BoxKind::Warning:
            return QMessageBox::Warning;
        case BoxKind::Error:
            return QMessageBox::Critical;
        case BoxKind::Confirmation:
            return QMessageBox::Question;
    }
    // Reached by a value outside the enumeration; the switch has no default.
    return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(BoxKind kind, const std::string& text) {
    auto box = std::make_unique<QMessageBox>(
        IconOf(kind), QString::fromLatin1(kTitle), QString::fromStdString(text), QMessageBox::Ok);
    // Outside names (folders, versions) are shown as they stand, never as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void QtMessageBoxes::Show(BoxKind kind, const std::string& text) {
    // An offscreen box could not be answered, and exec would block for good.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::cerr << kTitle << ": " << text << '\n';
        return;
    }
    MakeMessageBox(kind, text)->exec();
}

}  // namespace manager
