// The fit check itself, on small windows whose faults are known: it finds each kind of cut and
// overlap, and nothing where every text has its room.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

#include "tests/support/fit_check.h"

namespace {

struct Case {
    const char* name;
    std::function<void(QWidget& window)> build;
    const char* problem;  // the start of the one finding's problem; none when it all fits
};

TEST(FitCheckSelf, FindsEachKindOfCutAndOverlap) {
    const Case cases[] = {
        {"fitting label",
         [](QWidget& w) { (new QLabel(QStringLiteral("Gain"), &w))->setGeometry(10, 10, 80, 16); },
         nullptr},
        {"narrow label",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Clear Matrix"), &w))->setGeometry(10, 10, 30, 16);
         },
         "cut: needs"},
        {"narrow button",
         [](QWidget& w) {
             (new QPushButton(QStringLiteral("Dovrance Console"), &w))->setGeometry(10, 10, 40, 24);
         },
         "cut: needs"},
        {"narrow check box",
         [](QWidget& w) {
             (new QCheckBox(QStringLiteral("Enable Compressor"), &w))->setGeometry(10, 10, 50, 18);
         },
         "cut: needs"},
        {"narrow group box title",
         [](QWidget& w) {
             (new QGroupBox(QStringLiteral("Compression"), &w))->setGeometry(10, 10, 30, 80);
         },
         "cut: needs"},
        {"combo box item wider than the box",
         [](QWidget& w) {
             auto* combo = new QComboBox(&w);
             combo->addItems({QStringLiteral("1"), QStringLiteral("A much longer unit name")});
             combo->setGeometry(10, 10, 60, 22);
         },
         "cut: needs"},
        {"label beyond its panel",
         [](QWidget& w) {
             auto* panel = new QWidget(&w);
             panel->setGeometry(10, 10, 60, 40);
             (new QLabel(QStringLiteral("Threshold"), panel))->setGeometry(30, 10, 80, 16);
         },
         "cut by the edge"},
        {"two labels over each other",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Input"), &w))->setGeometry(10, 10, 60, 16);
             (new QLabel(QStringLiteral("Output"), &w))->setGeometry(20, 12, 60, 16);
         },
         "overlaps"},
        {"label under a button",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Attack"), &w))->setGeometry(10, 10, 60, 16);
             (new QPushButton(QStringLiteral("Ok"), &w))->setGeometry(20, 5, 60, 24);
         },
         "overlaps"},
        {"cut text on a tab not shown first",
         [](QWidget& w) {
             auto* tabs = new QTabWidget(&w);
             tabs->setGeometry(0, 0, 300, 150);
             tabs->addTab(new QWidget, QStringLiteral("First"));
             auto* second = new QWidget;
             (new QLabel(QStringLiteral("Release time"), second))->setGeometry(5, 5, 20, 16);
             tabs->addTab(second, QStringLiteral("Second"));
         },
         "cut: needs"},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(320, 200);
        c.build(window);
        window.show();
        test::FitCheck fit;
        fit.Check(window, QString::fromLatin1(c.name));
        if (!c.problem) {
            EXPECT_TRUE(fit.Findings().empty()) << c.name << "\n" << fit.Report();
            continue;
        }
        ASSERT_EQ(fit.Findings().size(), 1U) << c.name << "\n" << fit.Report();
        EXPECT_TRUE(fit.Findings()[0].problem.startsWith(QString::fromLatin1(c.problem)))
            << c.name << "\n"
            << fit.Report();
    }
}

}  // namespace
