#include "console/shell/controls/application_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include "platform/log/logger.h"

namespace controls {
namespace {

// The forms' fonts resolve to faces of their widths on a machine set up by install-deps; a
// face that is missing is reported.
TEST(ApplicationStyle, FontsOfTheFormsResolveToFacesOfTheirWidths) {
    struct Case {
        const char* family;
        bool drawnMetrics;
    };

    for (const Case& c :
         {Case{"Arial", true}, Case{"Arial Narrow", true}, Case{"Tessaryn No Such Face", false}}) {
        EXPECT_EQ(HasDrawnMetrics(QFont(QString::fromLatin1(c.family), kFormPointSize)),
                  c.drawnMetrics)
            << c.family;
    }
}

TEST(ApplicationStyle, TheApplicationFontIsArialAtTheFormsSize) {
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(QApplication::font().pointSize(), kFormPointSize);
}

TEST(ApplicationStyle, AStandInFaceIsLoggedAndAFaceOfTheWidthsIsNot) {
    const QFont kept = QApplication::font();
    for (const bool missing : {false, true}) {
        platform::log::Log log;
        auto capture = std::make_shared<platform::log::CaptureSink>();
        log.AddSink(capture);
        QApplication::setFont(
            QFont(missing ? QStringLiteral("Tessaryn No Such Face") : QStringLiteral("Arial"),
                  kFormPointSize));
        LogFontStandIn(platform::log::Logger(log, "console"));
        const auto records = capture->Records();
        ASSERT_EQ(records.size(), missing ? 1U : 0U);
        if (missing) {
            EXPECT_NE(records[0].message.find("Tessaryn No Such Face"), std::string::npos);
        }
    }
    QApplication::setFont(kept);
}

}  // namespace
}  // namespace controls
