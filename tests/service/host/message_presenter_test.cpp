/*
 * Checks the two ways of presenting a message: a real Qt box whose clicked button becomes the
 * answer, and a line of text on a stream that answers by itself. The box test drives the dialog
 * from a timer, since the call under test returns only once the box is closed.
 */
#include "service/host/message_presenter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <sstream>

#include "tests/support/screenshot.h"

namespace host {
namespace {

using core::MessageAnswer;
using core::MessageBoxRequest;

TEST(ShowMessageBox, QuestionReturnsTheButtonClicked) {
    QString shown;
    // Must be queued before the box opens: the callback runs inside the box's own event loop, and
    // its click on Yes is what lets ShowMessageBox return.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                shown = box->text();
                test::SaveScreenshot(*box, QStringLiteral("dormane-message"));
                box->button(QMessageBox::Yes)->click();
            }
        }
    });
    const MessageBoxRequest question{"Dormane",
                                     "Clients are still connected. Exit anyway?",
                                     core::MessageIcon::Question,
                                     core::MessageButtons::YesNo};
    EXPECT_EQ(ShowMessageBox(question), MessageAnswer::Yes);
    EXPECT_EQ(shown, QStringLiteral("Clients are still connected. Exit anyway?"));
}

// Both calls share one stream, so the final check also covers their order and the line end after
// each entry.
TEST(PrintMessage, WritesOneEntryAndAnswersAsWithoutAsking) {
    std::ostringstream out;
    EXPECT_EQ(
        PrintMessage({"Dormane", "Exit?", core::MessageIcon::Question, core::MessageButtons::YesNo},
                     out),
        MessageAnswer::Yes);
    EXPECT_EQ(
        PrintMessage(
            {"Dormane", "Started.", core::MessageIcon::Information, core::MessageButtons::Ok}, out),
        MessageAnswer::Ok);
    EXPECT_EQ(out.str(), "dormane: Dormane: Exit?\ndormane: Dormane: Started.\n");
}

}  // namespace
}  // namespace host
