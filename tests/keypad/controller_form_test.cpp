/*
 * Builds the real controller window around an in-memory packet and checks what a person sees,
 * types and clicks in it. The fixture shows the window once, and each test then picks a view, acts
 * on widgets and reads the result from the widgets, the presenter, the recorded message boxes or
 * the packet itself. Answers to boxes have to be queued before the call that raises them. Layout
 * and painting are tested by geometry and by grabbed pixels, so those tests need the window shown
 * and its events processed first. The last tests render a single key outline without the window.
 */
#include "keypad/controller_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>

#include "console/cmdedit/cantorel_activation.h"
#include "console/shell/about.h"
#include "keypad/connection_lamp.h"
#include "keypad/controller_shape.h"
#include "platform/com/object.h"
#include "serial/controller_packet.h"
#include "tests/keypad/keypad_fixture.h"
#include "tests/support/screenshot.h"

namespace {

using keypad::ControllerFormDeps;
using keypad::ControllerPresenter;
using keypad::TfrmQVXController;
using keypad::TQvxControllerShape;

// Member order matters here: the window's initialiser uses m_packet and its help callback writes
// to m_helpOpened, so both are declared before m_form and outlive it.
class ControllerFormTest : public test::KeypadFixture {
  protected:
    // Showing the window and draining the events settles layout and visibility before the test
    // body. The checks for hidden outlines would pass for nothing on a window that was never
    // shown, because isVisible() also depends on the ancestors.
    ControllerFormTest() {
        m_form.show();
        QCoreApplication::processEvents();
    }

    // Views are chosen by tab index: 0 for the dial, 1 for room audio, 2 for the user keys. The
    // events are processed so that geometry and visibility are current on return.
    void ShowView(int view) {
        m_form.Views()->setCurrentIndex(view);
        QCoreApplication::processEvents();
    }

    com::ComPtr<serial::QVXControllerPacket> m_packet = com::Make<serial::QVXControllerPacket>();
    std::vector<std::filesystem::path> m_helpOpened;
    // The lambda is called on the spot, so that the help callback is already replaced when the
    // window is constructed.
    TfrmQVXController m_form{[this] {
        ControllerFormDeps deps = FormDeps(m_packet);
        // Reports success and keeps the path, which lets a test prove that no page was opened.
        deps.openHelp = [this](const auto& file) {
            m_helpOpened.push_back(file);
            return true;
        };
        return deps;
    }()};
};

TEST_F(ControllerFormTest, ThreeViews_OutlinesListAndDialBoxes) {
    test::SaveScreenshot(m_form, QStringLiteral("pannora_view_dial"));
    EXPECT_TRUE(m_form.DialUnitTypes()->isEnabled());
    EXPECT_FALSE(m_form.KeyList()->isEnabled());
    EXPECT_GT(m_form.DialUnitTypes()->count(), 0);
    for (int key = 0; key < keypad::kKeyCount; ++key) {
        EXPECT_FALSE(m_form.Shape(key)->isVisible()) << key;
    }
    ShowView(1);
    test::SaveScreenshot(m_form, QStringLiteral("pannora_view_room_audio"));
    EXPECT_EQ(m_form.KeyList()->currentText(), QStringLiteral("Mute"));
    // White marks the key on view and yellow another key of the same view. Clicking outline 1
    // below moves the white pen there and takes the key list along to "Volume Up".
    EXPECT_EQ(m_form.Shape(0)->PenColor(), QColor(255, 255, 255));
    EXPECT_EQ(m_form.Shape(1)->PenColor(), QColor(255, 255, 0));
    EXPECT_FALSE(m_form.DialUnitTypes()->isEnabled());
    QTest::mouseClick(m_form.Shape(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form.KeyList()->currentText(), QStringLiteral("Volume Up"));
    EXPECT_EQ(m_form.Shape(1)->PenColor(), QColor(255, 255, 255));
    ShowView(2);
    test::SaveScreenshot(m_form, QStringLiteral("pannora_view_user"));
    EXPECT_EQ(m_form.KeyList()->currentText(), QStringLiteral("User 1"));
    EXPECT_TRUE(m_form.LCDEdit(ControllerPresenter::kActive)->isEnabled());
    // No box came up: the editors load every key quietly.
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

// Each row is named, its fields captioned above them (a value by the dictionary's name for it),
// and its unit-type field is as wide as its entries.
TEST_F(ControllerFormTest, EditorRows_NamedCaptionedAndWideEnoughForTheirUnitTypes) {
    ShowView(1);
    // Listed in the order of the editor values 0 to 3, because the loop casts its index to that
    // enumeration.
    const char* const names[] = {"Press", "Release", "Active State", "Inactive State"};
    for (int context = 0; context < 4; ++context) {
        cmdedit::TvnSingleCommandEditor& row =
            m_form.Editor(static_cast<ControllerPresenter::Editor>(context)).Control();
        SCOPED_TRACE(names[context]);
        EXPECT_EQ(row.Model().Label(0).text(), QString::fromLatin1(names[context]));
        // Starts at 1, since label 0 holds the row's own name. Fields hidden for the current
        // command are skipped.
        for (int position = 1; position < cmdedit::kFieldCount; ++position) {
            if (!row.FieldVisible(position)) {
                continue;
            }
            const QLabel& caption = row.Model().Label(position);
            // isVisibleTo asks about the caption relative to its row, so the answer does not
            // depend on whether the row itself is on screen.
            EXPECT_TRUE(caption.isVisibleTo(&row)) << position;
            EXPECT_FALSE(caption.text().startsWith(QStringLiteral("Arg"))) << position;
            EXPECT_TRUE(row.rect().contains(caption.geometry())) << position;
        }
        const QComboBox& types = row.Model().Combo(1);
        ASSERT_GT(types.count(), 0);
        // The style's size for empty contents is the width that frame and arrow take. An entry 80
        // wide with 30 of those extras needs a field of at least 110.
        QStyleOptionComboBox option;
        option.initFrom(&types);
        const int chrome = types.style()
                               ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, 0), &types)
                               .width();
        for (int i = 0; i < types.count(); ++i) {
            EXPECT_LE(types.fontMetrics().horizontalAdvance(types.itemText(i)) + chrome,
                      types.width())
                << types.itemText(i).toStdString();
        }
    }
    // The Mute key's press command: its value is captioned by its name.
    EXPECT_EQ(m_form.Editor(ControllerPresenter::kPress)
                  .Control()
                  .Model()
                  .Label(cmdedit::kFirstArgumentPosition)
                  .text(),
              QStringLiteral("Mute"));
}

// The status bar's panels without a connection error, and a round lamp drawn whole.
TEST_F(ControllerFormTest, StatusBar_PanelsAndARoundLamp) {
    // The whole list is compared, so a missing, reordered or additional label in the status bar
    // fails the test.
    QStringList texts;
    for (const QLabel* label : m_form.statusBar()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_EQ(texts, (QStringList{"Status : Initializing...", "R : 0", "W : 0", "Not connected"}));
    auto* lamp = m_form.findChild<keypad::TConnectionLamp*>(QStringLiteral("ledConnectionStatus"));
    ASSERT_NE(lamp, nullptr);
    // A layout that squeezes the lamp below its size hint would cut off the circle.
    EXPECT_GE(lamp->height(), lamp->sizeHint().height());
    EXPECT_GE(lamp->width(), lamp->sizeHint().width());
    EXPECT_TRUE(m_form.statusBar()->rect().contains(lamp->geometry()));
    const QImage image = lamp->grab().toImage();
    // A red centre with a corner that is not red tells a disc from a filled square.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::red));
}

// The tool bar's commands show their symbols; Save As and Help carry the keys people expect.
TEST_F(ControllerFormTest, ToolBarSymbolsAndMenuKeys) {
    const auto* tools = m_form.findChild<QToolBar*>(QStringLiteral("tbTools"));
    ASSERT_NE(tools, nullptr);
    for (const QAction* action : tools->actions()) {
        EXPECT_TRUE(action->isSeparator() || !action->icon().isNull())
            << action->objectName().toStdString();
    }
    EXPECT_EQ(m_form.Action(QStringLiteral("actSaveAs"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_EQ(m_form.Action(QStringLiteral("actHelp"))->shortcut(),
              QKeySequence(QStringLiteral("F1")));
}

TEST_F(ControllerFormTest, LCDText_SixteenCharactersAndNoHash) {
    ShowView(2);
    QLineEdit* edit = m_form.LCDEdit(ControllerPresenter::kActive);
    edit->setFocus();
    // Seventeen letters are typed and the last one, Q, has to be dropped.
    QTest::keyClicks(edit, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
    edit->clear();
    // Read after the overlong typing, so the counts below hold whether or not the seventeenth
    // letter beeped.
    const int beeps = m_prompter.Beeps();
    QTest::keyClicks(edit, QStringLiteral("A#B"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB"));
    EXPECT_EQ(m_prompter.Beeps(), beeps + 1);
    // A paste that holds '#' is refused whole, with the beep.
    QApplication::clipboard()->setText(QStringLiteral("X#Y"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("AB"));
    EXPECT_EQ(m_prompter.Beeps(), beeps + 2);
    EXPECT_FALSE(m_form.Presenter().InSync());
}

TEST_F(ControllerFormTest, LCDText_StoredWhenTheEditLosesTheFocus) {
    ShowView(2);
    QLineEdit* edit = m_form.LCDEdit(ControllerPresenter::kActive);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("HELLO"));
    // Typing alone leaves the document unmodified; the text is stored at the focus-out event
    // below.
    EXPECT_FALSE(m_form.Presenter().Modified());
    // The event is sent straight to the field, which avoids depending on the platform to activate
    // the window and move the focus.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(edit, &focusOut);
    EXPECT_TRUE(m_form.Presenter().Modified());
    // Reads the text back through the packet's own interfaces, which proves that it reached the
    // document and not just the widget.
    com::ComPtr<IQVXControllerUserKey> key;
    com::ComPtr<IQVXControllerCmdResponse> active;
    m_packet->get_QVXControllerUserKey(QVXControllerUserKey_User1, key.ReleaseAndGetAddressOf());
    key->get_QVXControllerCmdResponseEnable(active.ReleaseAndGetAddressOf());
    BSTR text;
    active->get_LCDText(&text);
    EXPECT_EQ(text, u"HELLO");
}

TEST_F(ControllerFormTest, ComeForward_RestoresAMinimisedWindow) {
    m_form.showMinimized();
    QCoreApplication::processEvents();
    // Stops the test where the platform did not minimise the window, as the later checks would
    // then pass without anything being restored.
    ASSERT_TRUE(m_form.isMinimized());
    m_form.ComeForward();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_form.isMinimized());
    EXPECT_TRUE(m_form.isVisible());
}

TEST_F(ControllerFormTest, HelpMissing_WarnsAtStartAndHelpDoesNothing) {
    // The answer waits in the prompter before StartWarnings raises its box.
    m_prompter.QueueAnswer(1);
    m_form.StartWarnings();
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, QStringLiteral("Html Help is not installed"));
    m_form.ShowHelp();
    EXPECT_TRUE(m_helpOpened.empty());
}

TEST_F(ControllerFormTest, Help_NothingToShowIt_SaysSoInABox) {
    // The page is written before the window is made, and the stream closes at the end of its
    // statement. With the page in place StartWarnings has nothing to report.
    const std::filesystem::path page = m_env.Root() / "Fennick_Help.html";
    { std::ofstream(page) << "<html></html>"; }
    ControllerFormDeps deps = FormDeps(com::Make<serial::QVXControllerPacket>());
    deps.helpFile = page;
    // Returning false stands for a system that could not show the page, which is what makes
    // ShowHelp raise its box.
    deps.openHelp = [](const auto&) { return false; };
    TfrmQVXController form(std::move(deps));
    form.StartWarnings();
    EXPECT_TRUE(m_prompter.Prompts().empty());
    m_prompter.QueueAnswer(controls::kIdOk);
    form.ShowHelp();
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_TRUE(m_prompter.Prompts()[0].text.startsWith(
        QStringLiteral("The help page cannot be shown: no web browser was found")));
    EXPECT_TRUE(m_prompter.Prompts()[0].text.endsWith(QString::fromStdString(page.string())));
}

TEST_F(ControllerFormTest, About_ShowsTheVersionLabel) {
    m_form.ShowAbout();
    auto* about = m_form.findChild<shell::TfrmAbout*>(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Pannora"));
    // A test binary carries no version note: the label is empty.
    EXPECT_EQ(about->Line(0)->text(), shell::ProgramVersionText());
    test::SaveScreenshot(*about, QStringLiteral("pannora_about"));
    about->close();
}

// Where a picture label draws its picture.
QRect DrawnPicture(const QLabel& label) {
    // A scaling label stretches its picture over the contents. Otherwise the picture keeps its own
    // size and is aligned, measured in device-independent units: 200 pixels at a ratio of 2 take
    // up 100.
    if (label.hasScaledContents()) {
        return label.contentsRect();
    }
    return QStyle::alignedRect(Qt::LeftToRight,
                               label.alignment(),
                               label.pixmap().deviceIndependentSize().toSize(),
                               label.contentsRect());
}

// Runs again with fonts a quarter larger, where the form scaling grows the keypad and its key
// outlines: the pictures must grow with them.
using KeypadPictureTest = ControllerFormTest;

TEST_F(KeypadPictureTest, PicturesFillTheirPlacesAndTheOutlinesLieOnTheKeypad) {
    const auto* keypad = m_form.findChild<QLabel*>(QStringLiteral("imgKeypad"));
    const auto* dialKeys = m_form.findChild<QLabel*>(QStringLiteral("imgDialKeys"));
    ASSERT_TRUE(keypad && dialKeys);
    for (const QLabel* picture : {keypad, dialKeys}) {
        EXPECT_EQ(DrawnPicture(*picture), picture->contentsRect())
            << picture->objectName().toStdString();
    }
    // Grows into the rectangle around the user keys' outlines. It must not stay empty, or the
    // check on the dial keys' picture would prove nothing.
    QRect userKeys;
    for (int view = 1; view <= 2; ++view) {
        ShowView(view);
        for (int key = 0; key < keypad::kKeyCount; ++key) {
            const TQvxControllerShape& shape = *m_form.Shape(key);
            if (!shape.isVisible()) {
                continue;
            }
            // Both rectangles have to be in the same coordinates, so the outlines must be
            // positioned relative to the keypad picture.
            EXPECT_TRUE(DrawnPicture(*keypad).contains(shape.geometry()))
                << shape.Caption().toStdString();
            if (keypad::IsUserKey(key)) {
                userKeys |= shape.geometry();
            }
        }
    }
    // The dial keys' picture hides the user keys' bars of the keypad picture.
    ASSERT_FALSE(userKeys.isEmpty());
    EXPECT_TRUE(dialKeys->geometry().contains(userKeys));
}

// The outline drawn on black: which rows hold the caption's pixels.
QImage RenderShape(const QString& caption) {
    TQvxControllerShape shape(caption);
    shape.resize(120, 60);
    QImage image(shape.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Rendering without the window background flag then
    // leaves black wherever the outline paints nothing.
    image.fill(Qt::black);
    shape.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Counts pixels brighter than grey 60 inside the outline. The margin goes 3 pixels beyond the
// pen's width, so the pen's own edge is not counted.
int LitPixelsInside(const QImage& image) {
    int lit = 0;
    const int margin = TQvxControllerShape::kPenWidth + 3;
    for (int y = margin; y < image.height() - margin; ++y) {
        for (int x = margin; x < image.width() - margin; ++x) {
            lit += qGray(image.pixel(x, y)) > 60 ? 1 : 0;
        }
    }
    return lit;
}

TEST(KeyOutline, CaptionBottomCentredInsideThePen_EmptyDrawsOnlyTheRectangle) {
    const QImage empty = RenderShape(QString());
    EXPECT_EQ(LitPixelsInside(empty), 0);
    EXPECT_GT(qGray(empty.pixel(60, 1)), 60);
    // The caption's pixels: what the captioned outline lights beyond the empty one. A caption
    // with a descender reaches lowest.
    const QImage captioned = RenderShape(QStringLiteral("Up 1"));
    // The bounds start inside out, so the first caption pixel sets them. With no such pixel top
    // stays 60 and bottom 0, and the assertion after the loops fails.
    int top = captioned.height();
    int bottom = 0;
    int left = captioned.width();
    int right = 0;
    for (int y = 0; y < captioned.height(); ++y) {
        for (int x = 0; x < captioned.width(); ++x) {
            if (qGray(captioned.pixel(x, y)) > qGray(empty.pixel(x, y)) + 30) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_LT(top, bottom);
    // The bottom pen's inner edge, below the middle of the outline.
    int penTop = empty.height() - 1;
    // Climbs from the last row while the row above is lit. If rows 57 to 59 are pen, penTop ends
    // at 57 and the caption may reach row 55, leaving row 56 clear.
    while (penTop > 0 && qGray(empty.pixel(empty.width() / 2, penTop - 1)) > 30) {
        --penTop;
    }
    // In the lower half, a clear row above the pen, and centred within a pixel or two.
    EXPECT_GT(top, captioned.height() / 3);
    EXPECT_LT(bottom, penTop - 1);
    // At a width of 120 the caption's middle has to lie between 57 and 63.
    EXPECT_NEAR((left + right) / 2.0, captioned.width() / 2.0, 3.0);
}

}  // namespace
