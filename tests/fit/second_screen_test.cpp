// The console on several screens: the main window opens again on the screen it was closed on
// (on the primary where that screen is gone), and a dialog is fitted once, to the screen of the
// window it is opened from. Run on a primary of 800 by 600 with a screen of 1600 by 1000 on its
// right and one of 1024 by 768 on its left, at negative coordinates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdint>
#include <string>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/form_bases.h"
#include "console/shell/global_texts.h"
#include "console/shell/main_window.h"
#include "platform/registry/registry.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/fit_check.h"

namespace {

constexpr int kWindowStateMaximised = 2;

const char* const kPrimary = "screen1";
const char* const kRight = "screen2";
const char* const kLeft = "screen3";

QScreen* Screen(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name)) {
            return screen;
        }
    }
    return nullptr;
}

class SecondScreenTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 3) << "run on three screens";
        ASSERT_EQ(QGuiApplication::primaryScreen()->name(), QLatin1String(kPrimary));
    }

    void TearDown() override { m_host.Close(); }

    // The placement the main window was closed with.
    static void StorePlacement(const QRect& place, int state) {
        const platform::registry::Key key =
            platform::registry::Registry()
                .CreateKey(platform::registry::Hive::CurrentUser, shell::kConsoleKey)
                .Value();
        const auto store = [&key](const char* name, int value) {
            key.SetNumber(name, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
        };
        store("MainApp.Left", place.left());
        store("MainApp.Top", place.top());
        store("MainApp.Width", place.width());
        store("MainApp.Height", place.height());
        store("MainApp.WindowState", state);
    }

    shell::TfrmMain& OpenShown() {
        shell::TfrmMain& window = m_host.Open();
        window.show();
        QApplication::processEvents();
        return window;
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(SecondScreenTest, TheMainWindowOpensOnTheScreenItWasClosedOn) {
    struct Case {
        const char* name;
        QRect stored;
        int state;
        const char* screen;
        bool keepsItsPlace;  // else moved the least that keeps it on that screen
    };

    const Case cases[] = {
        {"on the screen on the right", {1000, 100, 1024, 734}, 0, kRight, true},
        {"on the screen on the left", {-1000, 20, 900, 700}, 0, kLeft, true},
        {"mostly on the screen on the right", {700, 40, 900, 600}, 0, kRight, false},
        {"reaching past the right screen's corner", {2000, 500, 1024, 734}, 0, kRight, false},
        {"on a screen that is gone", {5000, 100, 700, 500}, 0, kPrimary, false},
        {"maximised on the screen on the left",
         {-1000, 20, 900, 700},
         kWindowStateMaximised,
         kLeft,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePlacement(c.stored, c.state);
        shell::TfrmMain& window = OpenShown();
        ASSERT_TRUE(window.screen());
        EXPECT_EQ(window.screen()->name().toStdString(), std::string(c.screen));
        EXPECT_EQ(window.isMaximized(), c.state == kWindowStateMaximised);
        if (window.isMaximized()) {
            continue;
        }
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(window.screen()->availableGeometry().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.keepsItsPlace) {
            // The place stored is its frame's, the size its client area's.
            EXPECT_EQ(QRect(window.pos(), window.size()), c.stored);
        }
    }
}

// A dialog of the form base, its contents 700 pixels tall over a row of OK and Cancel: taller
// than the primary has room for, not the other screens.
class TallDialog : public shell::TfrmQVXForm {
  public:
    explicit TallDialog(QWidget* owner) : TfrmQVXForm(shell::TUserInterface(), owner) {
        auto* layout = new QVBoxLayout(this);
        auto* contents = new QWidget(this);
        contents->setMinimumSize(400, 700);
        layout->addWidget(contents);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_ok = new QPushButton(QStringLiteral("OK"), this);
        buttons->addWidget(m_ok);
        buttons->addWidget(new QPushButton(QStringLiteral("Cancel"), this));
        layout->addLayout(buttons);
    }

    QPushButton& Ok() const { return *m_ok; }

  private:
    QPushButton* m_ok = nullptr;
};

TEST_F(SecondScreenTest, ADialogIsFittedToTheScreenOfTheWindowItIsOpenedFrom) {
    struct Case {
        const char* screen;
        bool scrolls;
    };

    const Case cases[] = {{kRight, false}, {kLeft, false}, {kPrimary, true}};
    shell::TfrmMain& window = OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect owner = Screen(c.screen)->availableGeometry();
        window.setGeometry(QRect(owner.topLeft() + QPoint(20, 40), QSize(700, 500)));
        QApplication::processEvents();
        ASSERT_EQ(window.screen()->name().toStdString(), std::string(c.screen));

        TallDialog dialog(&window);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.screen()->name().toStdString(), std::string(c.screen));
        EXPECT_EQ(controls::FormScaling::ScrolledContents(dialog) != nullptr, c.scrolls);
        EXPECT_TRUE(owner.contains(dialog.frameGeometry()));
        EXPECT_TRUE(
            dialog.rect().contains(QRect(dialog.Ok().mapTo(&dialog, QPoint()), dialog.Ok().size())))
            << "OK in sight";
        test::FitCheck fit;
        fit.Check(dialog, QString::fromLatin1(c.screen));
        EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
    }
}

}  // namespace
