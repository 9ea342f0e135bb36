#include "console/shell/controls/application_style.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <cerrno>
#include <vector>

#include "platform/log/logger.h"
#include "tests/support/temp_dir.h"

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

// A program prepared so (the test binary is, as the programs are) lives through a write past
// its file-size limit (ulimit -f): the write fails with EFBIG, which its save tells, where the
// limit's signal would end it. In a process of its own, which only makes system calls.
TEST(ApplicationStyle, AWritePastTheFileSizeLimitFailsAndTheProgramLives) {
    const test::TempDir dir;
    const std::string path = (dir.Path() / "big").string();
    const std::vector<char> bytes(8192, 'x');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit small{4096, RLIM_INFINITY};
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || setrlimit(RLIMIT_FSIZE, &small) != 0 ||
            write(fd, bytes.data(), 4096) != 4096) {
            _exit(2);
        }
        _exit(write(fd, bytes.data(), bytes.size()) < 0 && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace controls
