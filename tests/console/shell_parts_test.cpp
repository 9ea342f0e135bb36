// The shell's smaller parts that later forms build on: the drag objects as MIME data, a
// navigation tree's saved state, the control-list helpers, the non-blocking wait, the
// auto-answer text of a telephone channel and the two run-time password dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>

#include "console/shell/drag_objects.h"
#include "console/shell/form_bases.h"
#include "console/shell/password_dialogs.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/tree_state.h"
#include "console/shell/widget_utilities.h"
#include "service/idl/telco_interfaces.h"
#include "tests/console/support/manual_timer_source.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace shell {
namespace {

// Checks the shell's small helpers one by one, mostly as round trips in which one helper writes a
// value and its partner reads it back, with the reader also given input it must not accept. The
// TreeStateTest tests start from the same small tree, built anew for each of them. The password
// tests work the other way round: running a dialog blocks the caller, so AnswerDialog has to queue
// its answer before the call, and OpenDialog then finds the window from inside the dialog's own
// event loop.
TEST(DragObjects, EachKindReadsBackOnlyAsItself) {
    const TQVXObjectTreeNodeData node{ID_QVXMatrix, false, QStringLiteral("Hall.QXMa"), 51};
    const std::unique_ptr<QMimeData> channel = ChannelObjectDragData(node);
    const std::unique_ptr<QMimeData> device =
        AVDeviceDragData({TAVDeviceNodeData::Kind::Device, 17});
    const std::unique_ptr<QMimeData> import = ImportObjectDragData(QStringLiteral("Lobby.QOC"));

    EXPECT_EQ(ChannelObjectFromMime(channel.get()), node);
    EXPECT_EQ(AVDeviceFromMime(device.get()),
              (TAVDeviceNodeData{TAVDeviceNodeData::Kind::Device, 17}));
    EXPECT_EQ(ImportObjectFromMime(import.get()), QStringLiteral("Lobby.QOC"));

    // Data of one kind gives an empty result in another kind's reader, so a drop target can try
    // the readers in turn. A null pointer counts as no data.
    EXPECT_FALSE(ChannelObjectFromMime(import.get()));
    EXPECT_FALSE(ImportObjectFromMime(channel.get()));
    EXPECT_FALSE(AVDeviceFromMime(channel.get()));
    EXPECT_FALSE(ChannelObjectFromMime(nullptr));
}

// Data of the right type that another program, or a truncated copy, put there reads as nothing.
TEST(DragObjects, DamagedOrEscapingDataIsRefused) {
    const std::unique_ptr<QMimeData> good =
        ChannelObjectDragData({ID_QVXOutput, false, QStringLiteral("Out.QOC"), -1});
    // The bad payloads below start from these valid bytes, so the single change made to them is
    // what causes the refusal.
    const QByteArray bytes = good->data(QString::fromLatin1(kChannelObjectMimeType));

    struct Case {
        const char* name;
        QByteArray payload;
    };

    // One byte too few and one zero byte too many both fail, so the reader must use up the payload
    // exactly. The last case swaps only the first byte for 7, which is where the version stands.
    const Case cases[] = {
        {"empty", {}},
        {"truncated", bytes.left(bytes.size() - 1)},
        {"trailing byte", bytes + QByteArray(1, '\0')},
        {"other version", QByteArray(1, '\x07') + bytes.mid(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        // With the right MIME type set, the refusal has to come from reading the payload and not
        // from a missing format.
        data.setData(QString::fromLatin1(kChannelObjectMimeType), c.payload);
        EXPECT_FALSE(ChannelObjectFromMime(&data));
    }
    // A name that climbs to a parent folder, at its start or in its middle, an absolute path and
    // an empty name are turned down by both readers that carry a name.
    for (const char* name : {"../Private/qvxDefault.db", "/etc/passwd", "a/../../b", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ImportObjectFromMime(ImportObjectDragData(QString::fromUtf8(name)).get()));
        EXPECT_FALSE(ChannelObjectFromMime(
            ChannelObjectDragData({ID_QVXOutput, false, QString::fromUtf8(name), -1}).get()));
    }
    // Two dots within a longer part climb nowhere, so the check must look at whole path parts; a
    // plain search for ".." would wrongly refuse this name.
    EXPECT_TRUE(IsObjectLibraryName(QStringLiteral("Sub/Out..old.QOC")));
}

// Two sites with three top nodes of two children each.
class TreeStateTest : public ::testing::Test {
  protected:
    // Builds nine nodes. Counted from the top with children after their parent, Unit 0 is 0, Unit
    // 1 is 3 and Unit 2 is 6, which are the positions the tests below expect.
    TreeStateTest() {
        for (int top = 0; top < 3; ++top) {
            auto* item = new QStandardItem(QStringLiteral("Unit %1").arg(top));
            for (int child = 0; child < 2; ++child) {
                item->appendRow(new QStandardItem(QStringLiteral("Channel %1").arg(child)));
            }
            m_model.appendRow(item);
        }
        m_tree.setModel(&m_model);
        // The view is kept too low for all nine rows, so an expanded tree can scroll and the top
        // row can differ from row 0.
        m_tree.resize(200, 60);
        m_tree.show();
    }

    QModelIndex Top(int row) const { return m_model.index(row, 0); }

    QStandardItemModel m_model;
    // The view does not own its model. Declared after m_model, it is destroyed first and never
    // outlives the rows it shows.
    QTreeView m_tree;
};

TEST_F(TreeStateTest, SavedStateComesBackAfterTheTreeChanged) {
    m_tree.expand(Top(1));
    m_tree.setCurrentIndex(m_model.index(1, 0, Top(1)));
    TTreeState state;
    SaveTreeState(m_tree, state);
    // One flag for each node, whether or not it can be expanded: only Unit 1, at position 3, is
    // open. Its second child is at 3 + 1 + 1 = 5, the selected index.
    EXPECT_EQ(state.expanded,
              (std::vector<bool>{false, false, false, true, false, false, false, false, false}));
    EXPECT_EQ(state.selectedIndex, 5);
    EXPECT_GE(state.topIndex, 0);

    // Expansion and selection are both moved away from the saved state, so the restore has to
    // close Unit 2 as well as open Unit 1.
    m_tree.collapseAll();
    m_tree.expand(Top(2));
    m_tree.setCurrentIndex(Top(0));
    RestoreTreeState(m_tree, state);
    EXPECT_TRUE(m_tree.isExpanded(Top(1)));
    EXPECT_FALSE(m_tree.isExpanded(Top(2)));
    EXPECT_EQ(m_tree.currentIndex(), m_model.index(1, 0, Top(1)));
    // Repainting must be on again after a restore, or the tree would stay frozen on screen.
    EXPECT_TRUE(m_tree.updatesEnabled());
}

TEST_F(TreeStateTest, StateOfAnotherShapeIsNotApplied) {
    m_tree.expand(Top(0));
    TTreeState state;
    SaveTreeState(m_tree, state);
    // The model now has ten nodes against nine saved flags. The state is dropped as a whole,
    // although Unit 0 itself has not moved.
    m_model.appendRow(new QStandardItem(QStringLiteral("Unit 3")));
    m_tree.collapseAll();
    RestoreTreeState(m_tree, state);
    EXPECT_FALSE(m_tree.isExpanded(Top(0)));
}

TEST_F(TreeStateTest, TopNodeIsRemembered) {
    m_tree.expandAll();
    m_tree.scrollTo(m_model.index(0, 0, Top(2)), QAbstractItemView::PositionAtTop);
    TTreeState state;
    SaveTreeState(m_tree, state);
    // A saved top of 0 would make the final comparison pass without any scrolling back, so the
    // test stops here in that case.
    ASSERT_GT(state.topIndex, 0);
    m_tree.scrollToTop();
    RestoreTreeState(m_tree, state);
    // Saving a second time is how the test reads the top row after the restore.
    TTreeState again;
    SaveTreeState(m_tree, again);
    EXPECT_EQ(again.topIndex, state.topIndex);
}

TEST(WidgetUtilities, ListsSkipMissingControls) {
    QWidget form;
    auto* label = new QWidget(&form);
    auto* edit = new QLineEdit(&form);
    // A child of a hidden form is never visible, so without showing the form the checks below
    // would pass even if nothing were hidden.
    form.show();
    SetControlsVisible({label, nullptr, edit}, false);
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(edit->isVisible());
    // The null entry comes first here, so the helper must go on past it to reach the edit.
    SetEditsReadOnly({nullptr, edit}, true);
    EXPECT_TRUE(edit->isReadOnly());
}

TEST(WidgetUtilities, DragImagesReachEveryChild) {
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* edit = new QLineEdit(panel);
    QWidget other;
    // The edit is a grandchild of the form, so the setting has to go down the whole tree. A
    // separate window is left alone.
    EnableDragImages(form);
    EXPECT_TRUE(ShowsDragImages(form));
    EXPECT_TRUE(ShowsDragImages(*panel));
    EXPECT_TRUE(ShowsDragImages(*edit));
    EXPECT_FALSE(ShowsDragImages(other));
}

TEST(WidgetUtilities, ListRedrawLocksOnlyWhileVisible) {
    QTreeView hidden;
    // A list that was never shown keeps its updates on, as the lock takes hold only on a visible
    // one.
    LockListRedraw(hidden, true);
    EXPECT_TRUE(hidden.updatesEnabled());

    QTreeView list;
    list.show();
    LockListRedraw(list, true);
    EXPECT_FALSE(list.updatesEnabled());
    LockListRedraw(list, false);
    EXPECT_TRUE(list.updatesEnabled());
}

TEST(WidgetUtilities, WaitSecondsRunsTheNextStepLaterWithoutBlocking) {
    test::ManualTimerSource timers;
    int runs = 0;
    // 1.0005 seconds are 1000.5 ms, rounded up to 1001: nothing has run at 1000 ms, and the step
    // runs one millisecond later. It runs once, as the further 5000 ms show.
    const std::unique_ptr<ConsoleTimer> wait = WaitSeconds(timers, 1.0005, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    timers.Advance(1000);
    EXPECT_EQ(runs, 0);
    timers.Advance(1);
    EXPECT_EQ(runs, 1);
    timers.Advance(5000);
    EXPECT_EQ(runs, 1);

    std::unique_ptr<ConsoleTimer> cancelled = WaitSeconds(timers, 0.5, [&] { ++runs; });
    // The caller owns the wait, and letting go of the timer cancels it. The step was due at 500
    // ms, well within the next advance.
    cancelled.reset();
    timers.Advance(1000);
    EXPECT_EQ(runs, 1);
}

class RingsTextTest : public test::ServiceSiteFixture {};

TEST_F(RingsTextTest, RingsShownOnlyWhileAutoAnswerIsOn) {
    com::ComPtr<IQVXSite> site = CreateSite();
    com::ComPtr<IQVXUnitObj> unit = AddUnit(*site, ID_QVXTykUnit, 0);
    com::ComPtr<IQVXTelcoRX> telco;
    ASSERT_EQ(unit->get_QVXTelcoRX(telco.ReleaseAndGetAddressOf()), S_OK);
    // The ring count is set while auto-answer is to be off. It is stored all the same, and the
    // text shows it once auto-answer is turned on.
    ASSERT_EQ(telco->put_AutoAnswerRings(3), S_OK);
    ASSERT_EQ(telco->put_AutoAnswer(0), S_OK);
    EXPECT_EQ(RingsText(*telco), QStringLiteral("Disabled"));
    ASSERT_EQ(telco->put_AutoAnswer(1), S_OK);
    EXPECT_EQ(RingsText(*telco), QStringLiteral("3-Rings"));
}

// Skips hidden popups, so a dialog that was already answered is not taken for the open one.
// Returns null when none is visible.
TfrmBasePopup* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = dynamic_cast<TfrmBasePopup*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Types into the dialog's edits in order, saves its picture and presses its OK or Cancel.
void AnswerDialog(const QStringList& texts, const char* screenshot, bool ok) {
    // Runs only when an event loop does, which is after this function has returned; the values are
    // therefore copied. The screenshot name is copied as a pointer only, so callers pass literals.
    QTimer::singleShot(0, [=] {
        TfrmBasePopup* dialog = OpenDialog();
        ASSERT_TRUE(dialog);
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), texts.size());
        for (qsizetype i = 0; i < edits.size(); ++i) {
            // The first edit holds the user name in plain text; the edits after it must hide what
            // is typed.
            if (i > 0) {
                EXPECT_EQ(edits[i]->echoMode(), QLineEdit::Password);
            }
            edits[i]->setText(texts[i]);
        }
        if (*screenshot) {
            test::SaveScreenshot(*dialog, QString::fromLatin1(screenshot));
        }
        ok ? dialog->accept() : dialog->reject();
    });
}

TEST(PasswordDialogs, UserPasswordDialogAnswersTypedValuesOrCancel) {
    const TUserInterface ui;
    QString user = QStringLiteral("operator");
    QString password;
    AnswerDialog(
        {QStringLiteral("admin"), QStringLiteral("s3cret")}, "console-user-password-dialog", true);
    EXPECT_TRUE(RunUserPasswordDialog(
        ui, nullptr, QStringLiteral("Remote Site Authentication"), QString(), user, password));
    EXPECT_EQ(user, QStringLiteral("admin"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));

    // Asked again after a refusal: the notice stands above the fields.
    const QString refused = QStringLiteral("The unit refused the user name or password.");
    // Queued before AnswerDialog, as it must look at the dialog while it is still open. The
    // captures by reference hold because the test is still inside the blocking call when this
    // runs.
    QTimer::singleShot(0, [&] {
        TfrmBasePopup* dialog = OpenDialog();
        ASSERT_TRUE(dialog);
        auto* notice = dialog->findChild<QLabel*>(QStringLiteral("lblNotice"));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text(), refused);
        EXPECT_LT(notice->geometry().bottom(), dialog->findChild<QLineEdit*>()->geometry().top());
        // The title bar has room for the whole caption in bold beside the window's icon and
        // buttons, and the fields stay in the middle.
        QFont bold = dialog->font();
        bold.setBold(true);
        const QFontMetrics title(bold);
        EXPECT_GE(dialog->width(),
                  title.horizontalAdvance(dialog->windowTitle()) + 4 * title.height());
        const QRect field = dialog->findChild<QLineEdit*>()->geometry();
        // QRect::right() is the last column inside the field. In a dialog 300 wide, a field from
        // 50 to 249 leaves 300 - 249 - 1 = 50 on the right. A difference of one covers an odd
        // width.
        EXPECT_LE(std::abs(field.left() - (dialog->width() - field.right() - 1)), 1);
    });
    AnswerDialog({QStringLiteral("admin"), QStringLiteral("right")},
                 "console-user-password-dialog-refused",
                 true);
    EXPECT_TRUE(RunUserPasswordDialog(
        ui, nullptr, QStringLiteral("Remote Site Authentication"), refused, user, password));
    EXPECT_EQ(password, QStringLiteral("right"));

    AnswerDialog({QStringLiteral("x"), QStringLiteral("y")}, "", false);
    // Cancel drops the typed values, empties the user name and puts a marker text in the password,
    // so callers must look at the return value first.
    EXPECT_FALSE(RunUserPasswordDialog(
        ui, nullptr, QStringLiteral("File Password"), QString(), user, password));
    EXPECT_EQ(user, QString());
    EXPECT_EQ(password, QStringLiteral("{CANCEL}"));
}

TEST(PasswordDialogs, ChangePasswordDialogChecksBeforeItAnswers) {
    const TUserInterface ui;
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("old");
    int result = 0;
    // The new password and its repetition differ. The call fails with -3 and the caller's password
    // keeps its old value.
    AnswerDialog({QStringLiteral("admin"), QStringLiteral("new"), QStringLiteral("other")},
                 "console-change-password-dialog",
                 true);
    EXPECT_FALSE(RunChangePasswordDialog(
        ui, QStringLiteral("Change Password"), user, password, 20, false, result));
    EXPECT_EQ(result, -3);
    EXPECT_EQ(password, QStringLiteral("old"));

    AnswerDialog({QStringLiteral("admin"), QStringLiteral("new"), QStringLiteral("new")}, "", true);
    EXPECT_TRUE(RunChangePasswordDialog(
        ui, QStringLiteral("Change Password"), user, password, 20, false, result));
    // The result still held -3 from the first call, so a success has to write the 0.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(password, QStringLiteral("new"));
}

}  // namespace
}  // namespace shell
