/*
 * Tests the texts of the about box and the way the box opens, closes and deletes itself. The text
 * functions take version, os-release content and kernel as arguments, so exact strings can be
 * expected; a single test reads the running machine. The box tests build a TfrmAbout from Card()
 * and hold it in a QPointer, which turns null once the box has deleted itself.
 */
#include "console/shell/about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

using platform::version::FileVersion;

FileVersion Version2030(std::uint32_t flags, std::uint32_t mask) {
    FileVersion version;
    version.parts = {2, 0, 30, 90};
    version.flags = flags;
    version.flagsMask = mask;
    return version;
}

TEST(AboutVersionText, FlagsChooseTheSuffix) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t mask;
        const char* expected;
    };

    // Private build wins over pre-release: with both flags set and both in the mask the suffix is
    // Alpha, and only when the mask drops the private flag does Beta show.
    const Case cases[] = {
        {0, 0x3f, "Version 2.0.30 (Build 90)"},
        {FileVersion::kPreRelease, 0x3f, "Version 2.0.30 (Build 90) Beta"},
        {FileVersion::kPrivateBuild, 0x3f, "Version 2.0.30 (Build 90) Alpha"},
        {FileVersion::kPrivateBuild | FileVersion::kPreRelease,
         0x3f,
         "Version 2.0.30 (Build 90) Alpha"},
        // A flag outside the mask does not count.
        {FileVersion::kPrivateBuild | FileVersion::kPreRelease,
         FileVersion::kPreRelease,
         "Version 2.0.30 (Build 90) Beta"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::VersionText(Version2030(c.flags, c.mask)), QString::fromUtf8(c.expected))
            << c.flags << " " << c.mask;
    }
}

TEST(AboutVersionText, NoVersion_Empty) {
    EXPECT_TRUE(shell::VersionText(std::nullopt).isEmpty());
}

TEST(AboutVersionText, LargestParts_PrintedUnsigned) {
    FileVersion version;
    // 65535 is the largest 16-bit value; read as signed it would print as -1.
    version.parts = {65535, 1, 2, 65535};
    EXPECT_EQ(shell::VersionText(version), QStringLiteral("Version 65535.1.2 (Build 65535)"));
}

TEST(AboutSystemText, PrettyNameArchitectureAndKernel) {
    struct Case {
        const char* osRelease;
        const char* expected;
    };

    // The value may stand in double quotes, single quotes or none, and without the key the name
    // falls back to "Linux".
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm) x86_64 (Kernel 6.1.0-18-amd64)"},
        {"PRETTY_NAME='Alpine'\n", "Alpine x86_64 (Kernel 6.1.0-18-amd64)"},
        {"PRETTY_NAME=Plain\n", "Plain x86_64 (Kernel 6.1.0-18-amd64)"},
        // Only the key itself counts, not a longer key that starts with it.
        {"PRETTY_NAME_X=\"No\"\n", "Linux x86_64 (Kernel 6.1.0-18-amd64)"},
        {"", "Linux x86_64 (Kernel 6.1.0-18-amd64)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::SystemText(c.osRelease, "x86_64", "6.1.0-18-amd64"),
                  QString::fromUtf8(c.expected))
            << c.osRelease;
    }
}

TEST(AboutMemoryText, WholeMegabytesWithSeparators) {
    // 25 * 1024 MB is 25,600 MB, and the added 1048575 bytes are one short of another megabyte, so
    // the sum must be rounded down; rounding to the nearest would give 25,601.
    EXPECT_EQ(shell::MemoryText(25ULL * 1024 * 1048576 + 1048575),
              QStringLiteral("Total Memory:        25,600 MB RAM"));
    EXPECT_EQ(shell::MemoryText(0), QStringLiteral("Total Memory:        0 MB RAM"));
}

TEST(AboutThisComputer, MemoryAndSystemAreRead) {
    // The values depend on the machine, so only their presence can be checked.
    EXPECT_GT(shell::ThisTotalMemory(), 0u);
    EXPECT_TRUE(shell::ThisSystemText().contains(QStringLiteral("(Kernel ")));
}

shell::AboutCard Card() {
    return {QStringLiteral("About Pannora"),
            QPixmap(),
            {{QStringLiteral("Version 1.2.3 (Build 4)"), shell::AboutLine::Style::Bold},
             {QStringLiteral("https://example.invalid/"), shell::AboutLine::Style::Link}},
            QString()};
}

TEST(AboutBox, ShowsItsLinesAndClosesWhenDeactivated) {
    QPointer<shell::TfrmAbout> box = new shell::TfrmAbout(Card(), {});
    box->show();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Pannora"));
    EXPECT_EQ(box->Line(0)->text(), QStringLiteral("Version 1.2.3 (Build 4)"));
    EXPECT_TRUE(box->Line(0)->font().bold());
    EXPECT_EQ(box->Line(0)->font().pixelSize(), 16);
    // Sent straight to the box, so the test does not depend on a window manager moving the focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(box, &deactivate);
    // A deferred delete is only a posted event, and no event loop runs here to deliver it; without
    // this line the pointer would still be set although the box had closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(AboutBox, ClickOnTheCardCloses_LinkOpensThroughTheSeam) {
    QStringList opened;
    QPointer<shell::TfrmAbout> box =
        new shell::TfrmAbout(Card(), [&](const QString& link) { opened << link; });
    box->show();
    // Emitting the signal stands in for a click on the link; the callback passed to the box
    // records the address, so no browser starts, and the box must stay open.
    emit box->Line(1)->linkActivated(QStringLiteral("https://example.invalid/"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.invalid/")});
    ASSERT_FALSE(box.isNull());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(AboutBox, CtrlAltRightClick_PlaysTheCreditsInsteadOfClosing) {
    shell::AboutCard card = Card();
    // No file is there, so the box has to stay open because of the keys held, not because an
    // animation loads.
    card.creditsAnimation = QStringLiteral("/nonexistent/credits.gif");
    QPointer<shell::TfrmAbout> box = new shell::TfrmAbout(card, {});
    box->show();
    // Ctrl alone is not enough: this right click closes the box like a plain click, so a second
    // box is needed for the full combination.
    QTest::mouseClick(box, Qt::RightButton, Qt::ControlModifier, QPoint(2, 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    box = new shell::TfrmAbout(card, {});
    box->show();
    QTest::mouseClick(box, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(2, 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(box.isNull());
    box->close();
}

}  // namespace
