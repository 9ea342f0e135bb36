/*
 * Covers message boxes from the flag word to the answer the caller gets. Flags are split into an
 * icon and a row of buttons, the box is laid out from its text and scale, and the prompter returns
 * the result of the button chosen. A modal call blocks until the box is answered, so the test
 * schedules its click beforehand. With no person at the screen, the prompter writes to standard
 * error and answers by itself.
 */
#include "console/shell/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "console/shell/message_form.h"
#include "console/shell/qt_prompter.h"
#include "tests/support/screenshot.h"

namespace shell {
namespace {

struct FlagCase {
    int flags;
    MessageIcon icon;
    MessageButtons buttons;
};

// The flag word is the sum of a button row and an icon, and each part is read independently of the
// other. A value that names no known row, such as 1, falls back to a single Ok button and no icon.
TEST(SplitMessageFlags, IconAndButtonRowAsTheMessageFormSplitsThem) {
    const FlagCase cases[] = {
        {0, MessageIcon::None, MessageButtons::Ok},
        {kMbIconError, MessageIcon::Error, MessageButtons::Ok},
        {kMbYesNo + kMbIconQuestion, MessageIcon::Question, MessageButtons::YesNo},
        {kMbYesNo + kMbIconWarning, MessageIcon::Warning, MessageButtons::YesNo},
        {kMbYesNoCancel + kMbIconQuestion, MessageIcon::Question, MessageButtons::YesNoCancel},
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
    // A carriage return with its line feed counts as one break, so the two pairs give two breaks
    // and not four; a lone carriage return gives one as well.
    EXPECT_EQ(WithLineBreaks(QStringLiteral("Event Code: -111\r\n\r\nlost\rend")),
              QStringLiteral("Event Code: -111\n\nlost\nend"));
}

// The prompter does not hand out its box, so it is searched for among the application's top-level
// windows. Returns the first visible one, or null if there is none.
TfrmMessages* VisibleBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = dynamic_cast<TfrmMessages*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST(QtPrompter, NotModalBoxStaysOnTopAndAnswersAtOnce) {
    QtPrompter prompter(true);
    // A box that is not modal returns kIdNotModal at once and stays open, which is why it can be
    // looked up afterwards.
    EXPECT_EQ(prompter.MessageForm(QStringLiteral("The Connected unit has disconnected."),
                                   QStringLiteral("Warning"),
                                   kMbIconWarning,
                                   false),
              kIdNotModal);
    TfrmMessages* box = VisibleBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(box->Flags().icon, MessageIcon::Warning);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    test::SaveScreenshot(*box, QStringLiteral("console-message-warning"));
    // Must be closed here, or VisibleBox() could return this box to a later test.
    box->close();
}

// Each button answers its result; a box closed otherwise answers as its last button.
TEST(QtPrompter, ModalBoxReturnsTheButtonClicked) {
    struct Case {
        int flags;
        int button;  // index in the row; -1: closed
        int result;
        const char* screenshot;
    };

    const Case cases[] = {
        {kMbOk + kMbIconInformation, 0, kIdOk, "console-message-information"},
        {kMbYesNo + kMbIconQuestion, 0, kIdYes, "console-message-question"},
        {kMbYesNo + kMbIconWarning, 1, kIdNo, "console-message-warning-yes-no"},
        {kMbYesNoCancel + kMbIconError, 2, kIdCancel, "console-message-error"},
        {kMbYesNoCancel + kMbIconQuestion, -1, kIdCancel, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        QtPrompter prompter(true);
        QString shown;
        // MessageForm blocks in its own event loop, so the answer is queued first; the zero timer
        // fires once that loop runs and the box is visible. The captured locals outlive the call,
        // since the lambda runs inside it.
        QTimer::singleShot(0, [&] {
            TfrmMessages* box = VisibleBox();
            ASSERT_TRUE(box);
            shown = box->lblText->text();
            if (c.screenshot) {
                test::SaveScreenshot(*box, QString::fromLatin1(c.screenshot));
            }
            if (c.button < 0) {
                // Stands for closing the box without a button. With Yes, No and Cancel the answer
                // is that of the last one, kIdCancel.
                box->reject();
            } else {
                box->Buttons().at(static_cast<std::size_t>(c.button))->click();
            }
        });
        EXPECT_EQ(prompter.MessageForm(QStringLiteral("Save changes?\rThe site has changed."),
                                       QStringLiteral("Confirm"),
                                       c.flags,
                                       true),
                  c.result);
        // Read from the label while the box was open, it shows that MessageForm turns the carriage
        // return into a line break.
        EXPECT_EQ(shown, QStringLiteral("Save changes?\nThe site has changed."));
    }
}

// The details (a code, the service's own words) stand below the text, smaller.
TEST(TfrmMessages, DetailsStandBelowTheTextInASmallerFont) {
    TfrmMessages box(QStringLiteral("This file is not a site document.\r/home/ann/notes.txt"),
                     QStringLiteral("Error"),
                     kMbIconError,
                     nullptr,
                     QStringLiteral("Failed to copy data from file stream (Error 0x80040201); "
                                    "ErrorCode:400"));
    ASSERT_TRUE(box.lblDetails);
    // The geometry is read before show(), so the constructor must already have laid out the
    // labels.
    EXPECT_GT(box.lblDetails->geometry().top(), box.lblText->geometry().bottom());
    EXPECT_LT(box.lblDetails->font().pointSizeF(), box.lblText->font().pointSizeF());
    EXPECT_GE(box.width() - box.lblDetails->geometry().right(), 0);
    box.show();
    test::SaveScreenshot(box, QStringLiteral("console-message-details"));
    // Without details no label is made and the pointer stays null, so code that uses lblDetails
    // has to check it.
    EXPECT_FALSE(TfrmMessages(QStringLiteral("x"), QStringLiteral("Error"), 0, nullptr).lblDetails);
}

TEST(MessageFormSize, TextPlusMarginsAtLeastTheButtons) {
    // The width is the larger of text + 95 and buttons + 20, the height is text + 122: 100 + 95 =
    // 195 and 20 + 122 = 142. In the second case the buttons win with 241 + 20 = 261. At a scale
    // of 1.25 only the margins grow, as text and button sizes come in already scaled: 100 + 118.75
    // rounds to 219 and 20 + 152.5 to 173.
    EXPECT_EQ(MessageFormSize({100, 20}, 75, 1.0), QSize(195, 142));
    EXPECT_EQ(MessageFormSize({10, 20}, 241, 1.0), QSize(261, 142));
    EXPECT_EQ(MessageFormSize({100, 20}, 94, 1.25), QSize(219, 173)) << "margins scaled";
    EXPECT_EQ(MessageFormSize({10, 20}, 302, 1.25), QSize(327, 173));
}

TEST(QtPrompter, WithoutAPersonTheBoxIsWrittenAndAnsweredWithItsFirstButton) {
    QtPrompter prompter(false);
    // Capturing has to begin before the first call and ends with GetCapturedStderr below, which
    // returns the text of all three dialogs together.
    testing::internal::CaptureStderr();
    EXPECT_EQ(prompter.MessageForm(QStringLiteral("Overwrite?"),
                                   QStringLiteral("Confirm"),
                                   kMbYesNo + kMbIconQuestion,
                                   true),
              kIdYes);
    EXPECT_EQ(prompter.DetailedMessageForm(QStringLiteral("This file is not a site document."),
                                           QStringLiteral("Error 0x80040201"),
                                           QStringLiteral("Error"),
                                           kMbIconError),
              kIdOk);
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("secret");
    // There is no first button to fall back on for a login, so it counts as cancelled and returns
    // false.
    EXPECT_FALSE(
        prompter.UserPasswordDialog(QStringLiteral("Remote Site Authentication"),
                                    QStringLiteral("The unit refused the user name or password."),
                                    user,
                                    password));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Confirm: Overwrite?"), std::string::npos) << written;
    EXPECT_NE(written.find("Error: This file is not a site document. (Error 0x80040201)"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("The unit refused the user name or password. no display"),
              std::string::npos)
        << written;
    // The values passed in are overwritten: the user name is emptied and the password becomes the
    // cancel marker, so a caller cannot go on with the old ones.
    EXPECT_TRUE(user.isEmpty());
    EXPECT_EQ(password, QStringLiteral("{CANCEL}"));
    EXPECT_EQ(VisibleBox(), nullptr);
}

}  // namespace
}  // namespace shell
