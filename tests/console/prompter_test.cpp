#include "console/shell/prompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "console/shell/qt_prompter.h"
#include "tests/support/screenshot.h"

namespace shell {
namespace {

struct FlagCase {
    int flags;
    MessageIcon icon;
    MessageButtons buttons;
};

TEST(SplitMessageFlags, IconAndButtonRowAsTheMessageFormSplitsThem) {
    const FlagCase cases[] = {
        {0, MessageIcon::None, MessageButtons::Ok},
        {kMbIconError, MessageIcon::Error, MessageButtons::Ok},
        {kMbYesNo + kMbIconQuestion, MessageIcon::Question, MessageButtons::YesNo},
        {kMbYesNo + kMbIconWarning, MessageIcon::Warning, MessageButtons::YesNo},
        {kMbIconInformation, MessageIcon::Information, MessageButtons::Ok},
        {kMbYesNoCancel + kMbIconError, MessageIcon::Error, MessageButtons::YesNoCancel},
        {kMbYesNoCancel, MessageIcon::None, MessageButtons::YesNoCancel},
        {1, MessageIcon::None, MessageButtons::Ok},
    };
    for (const FlagCase& c : cases) {
        const MessageFlags split = SplitMessageFlags(c.flags);
        EXPECT_EQ(split.icon, c.icon) << c.flags;
        EXPECT_EQ(split.buttons, c.buttons) << c.flags;
    }
}

TEST(WithLineBreaks, CarriageReturnsBecomeLineBreaks) {
    EXPECT_EQ(WithLineBreaks(QStringLiteral("Event Code: -111\r\n\r\nlost\rend")),
              QStringLiteral("Event Code: -111\n\nlost\nend"));
}

QMessageBox* VisibleBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST(QtPrompter, NotModalBoxStaysOnTopAndAnswersAtOnce) {
    QtPrompter prompter(true);
    EXPECT_EQ(prompter.MessageForm(QStringLiteral("The Connected unit has disconnected."),
                                   QStringLiteral("Warning"),
                                   kMbIconWarning,
                                   false),
              kIdNotModal);
    QMessageBox* box = VisibleBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    test::SaveScreenshot(*box, QStringLiteral("console-message-warning"));
    box->close();
}

TEST(QtPrompter, ModalQuestionReturnsTheButtonClicked) {
    QtPrompter prompter(true);
    QString shown;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = VisibleBox();
        ASSERT_TRUE(box);
        shown = box->text();
        test::SaveScreenshot(*box, QStringLiteral("console-message-question"));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompter.MessageForm(QStringLiteral("Save changes?\rThe site has changed."),
                                   QStringLiteral("Confirm"),
                                   kMbYesNoCancel + kMbIconQuestion,
                                   true),
              kIdNo);
    EXPECT_EQ(shown, QStringLiteral("Save changes?\nThe site has changed."));
}

TEST(QtPrompter, WithoutAPersonTheBoxIsWrittenAndAnsweredWithItsFirstButton) {
    QtPrompter prompter(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(prompter.MessageForm(QStringLiteral("Overwrite?"),
                                   QStringLiteral("Confirm"),
                                   kMbYesNo + kMbIconQuestion,
                                   true),
              kIdYes);
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("secret");
    EXPECT_FALSE(
        prompter.UserPasswordDialog(QStringLiteral("Remote Site Authentication"), user, password));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Confirm: Overwrite?"), std::string::npos) << written;
    EXPECT_TRUE(user.isEmpty());
    EXPECT_EQ(password, QStringLiteral("{CANCEL}"));
    EXPECT_EQ(VisibleBox(), nullptr);
}

}  // namespace
}  // namespace shell
