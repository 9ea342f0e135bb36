// The console's registry values in a hive file that cannot be read: the registry sets it aside
// and tells it once, naming the file kept aside, whichever of the start-up's calls meets it first
// (the first run and data path of the data folder, the window placement, the file history, the
// main window's key), and the call goes on with the settings anew. A hive file this user may not
// read is no damage: it stops the start-up, saying what to do.

#include "console/shell/registry_damage.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlQuery>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "console/shell/console_registry.h"
#include "console/shell/controls/damage_teller.h"
#include "console/shell/data_folder.h"
#include "console/shell/file_history.h"
#include "console/shell/global_texts.h"
#include "console/shell/message_form.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_log.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/startup_error.h"
#include "console/shell/window_placement.h"
#include "tests/console/support/data_folder_fixture.h"
#include "tests/support/file_faults.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

class RegistryDamageTest : public test::DataFolderFixture {
  protected:
    fs::path Hive() const { return m_env.RegistryDir() / "HKCU.reg"; }

    // Overwrites the current user's hive with text that is no hive.
    void Damage() const {
        fs::create_directories(m_env.RegistryDir());
        std::ofstream(Hive(), std::ios::trunc) << "tessaryn-registry 1\n[Software\n";
    }

    // The files the registry set aside.
    std::vector<fs::path> KeptAside() const {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(m_env.RegistryDir())) {
            if (entry.path().filename().string().starts_with("HKCU.reg.damaged-")) {
                kept.push_back(entry.path());
            }
        }
        return kept;
    }

    reg::Key ConsoleKey() const { return ConsoleRegistry().Key(); }
};

TEST_F(RegistryDamageTest, TheFirstCallToMeetADamagedHiveTellsItOnceAndGoesOn) {
    const struct {
        const char* name;
        std::function<void()> meet;
    } cases[] = {
        {"the data folder's first run",
         [this] {
             Damage();
             EXPECT_TRUE(PrepareDataFolder(m_dirs, ConsoleRegistry(), m_prompter));
             EXPECT_EQ(ReadNumber("FirstRun"), 0u) << "written anew";
         }},
        {"the last data path",
         [this] {
             Damage();
             EXPECT_EQ(ConsoleRegistry().ReadLastDataPath(), "");
         }},
        {"the main window's key",
         [this] {
             Damage();
             EXPECT_EQ(ConsoleRegistry().Key().Path(), kConsoleKey);
         }},
        {"the window placement, through a key taken before",
         [this] {
             const reg::Key key = ConsoleKey();
             Damage();
             EXPECT_EQ(LoadWindowPlacement(key), WindowPlacement{}) << "the defaults";
             EXPECT_EQ(ReadNumber("MainApp.Width"), 1024u) << "the defaults written are kept";
             SaveWindowGeometry(key, QRect(10, 20, 800, 600));
             EXPECT_EQ(ReadNumber("MainApp.Width"), 800u);
         }},
        {"the file history",
         [this] {
             const TFileHistory history{ConsoleRegistry()};
             Damage();
             EXPECT_TRUE(history.Entries().isEmpty());
             history.AddToFileHistory(QStringLiteral("/d/site.dvn"));
             EXPECT_EQ(history.Entries(), QStringList{QStringLiteral("/d/site.dvn")});
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(m_env.RegistryDir());
        for (const fs::path& kept : KeptAside()) {
            fs::remove(kept);
        }
        fs::remove(Hive());
        {
            const controls::ScopedDamageTeller passOver([](const QString&) {});
        }
        c.meet();
        std::vector<QString> told;
        {
            // Damage met before the teller is given is told when it is.
            const controls::ScopedDamageTeller teller(
                [&told](const QString& message) { told.push_back(message); });
            const std::vector<fs::path> kept = KeptAside();
            ASSERT_EQ(kept.size(), 1u);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].indexOf(QString::fromStdString(kept[0].string())), -1)
                << told[0].toStdString();
            EXPECT_NE(told[0].indexOf(QStringLiteral("the hive starts empty")), -1);
            EXPECT_EQ(ConsoleRegistry().Key().Path(), kConsoleKey);
            EXPECT_EQ(told.size(), 1u) << "told once";
        }
    }
}

// Told by the console: one row of the event log, the registry's message (which names the file
// kept) as its details, and a warning box with both, the message a line per part.
TEST_F(RegistryDamageTest, TheConsoleTellsItInTheEventLogAndABox) {
    ASSERT_TRUE(Prepare());
    const QString message = QStringLiteral(
        "registry: HKEY_CURRENT_USER: the hive file /x/HKCU.reg cannot be read as a hive (line "
        "2: unclosed key); it was kept as /x/HKCU.reg.damaged-20260101T000000Z and the hive "
        "starts empty");
    m_prompter.QueueAnswer(kIdOk);
    RegistryDamageReport(m_context)(message);

    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text,
              QStringLiteral("The console's stored settings could not be read and start anew.\r"
                             "registry: HKEY_CURRENT_USER: the hive file /x/HKCU.reg cannot be "
                             "read as a hive (line 2: unclosed key)\r"
                             "it was kept as /x/HKCU.reg.damaged-20260101T000000Z and the hive "
                             "starts empty"));
    EXPECT_EQ(m_prompter.Prompts()[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(m_prompter.Prompts()[0].flags, kMbIconWarning);
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    QSqlQuery rows(db.Database());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT EventCode, Message, ExtraData FROM Log")));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), TQvxLog::kSettingsDamaged);
    EXPECT_EQ(rows.value(1).toString(),
              QStringLiteral("The console's stored settings could not be read and start anew"));
    EXPECT_EQ(rows.value(2).toString(), message);
    EXPECT_FALSE(rows.next());
}

// The box breaks the registry's message into lines that fit the screen, however long its
// paths: it is never wider than the screen, and no word of it is lost.
TEST_F(RegistryDamageTest, TheBoxWrapsItsTextWithinTheScreen) {
    ASSERT_TRUE(Prepare());
    const std::string folder = "/home/operator-with-a-long-name/.config/tessaryn/registry";
    const QString message = QString::fromStdString(
        "registry: HKEY_CURRENT_USER: the hive file " + folder +
        "/HKCU.reg cannot be read as a hive (line 3: not a registry hive (the first line that is "
        "neither blank nor a comment must be \"tessaryn-registry 1\")); it was kept as " +
        folder + "/HKCU.reg.damaged-20260101T000000Z and the hive starts empty");
    m_prompter.QueueAnswer(kIdOk);
    RegistryDamageReport(m_context)(message);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    const QString text = m_prompter.Prompts()[0].text;

    const TfrmMessages box(text, QStringLiteral("Warning"), kMbIconWarning, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(box.width(), screen.width());
    EXPECT_LE(box.lblText->geometry().right(), box.width());
    EXPECT_GT(box.lblText->text().count(QLatin1Char('\n')), text.count(QLatin1Char('\r')))
        << "broken into more lines than the message has";
    const auto words = [](QString all) {
        all.remove(QRegularExpression(QStringLiteral("\\s")));
        return all;
    };
    EXPECT_EQ(words(box.lblText->text()), words(text));
}

// The console's settings file that this user may not read (one the superuser's run left behind,
// say), or whose folder this user may not open: the start-up stops saying which file and why,
// that it was left as it was, whose it must be and with what mode (and whose it is), and that the
// console ends; nothing is set aside or written.
TEST_F(RegistryDamageTest, SettingsFileThisUserMayNotRead_StopsSayingWhichWhyAndWhatToDo) {
    ASSERT_TRUE(Prepare());
    // The way to the folder is open to the user the superuser acts as meanwhile.
    fs::permissions(
        m_env.Root(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(chmod(Hive().c_str(), 0200), 0);
    const std::vector<std::uint8_t> kept = test::FileBytes(Hive());
    const bool superuser = geteuid() == 0;
    const std::string user = superuser ? "nobody" : getpwuid(geteuid())->pw_name;
    const std::string owner = superuser ? "root's" : "yours";

    const struct {
        const char* name;
        mode_t folderMode;
        fs::path denied;
        std::string advice;
    } cases[] = {
        {"the file",
         0755,
         Hive(),
         "It must be yours (" + user +
             ") and readable and writable by you only (mode 600); it is " + owner + ", mode 200"},
        {"its folder",
         0,
         m_env.RegistryDir(),
         "Its folder " + m_env.RegistryDir().string() + " must be yours (" + user +
             ") and open to you only (mode 700); it is " + owner + ", mode 000"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stopped;
        {
            const test::BlockedFolder blocked(m_env.RegistryDir(), c.folderMode);
            if (!blocked.Blocks()) {
                GTEST_SKIP() << "the folder cannot be blocked here";
            }
            try {
                ConsoleRegistry().ReadFirstRun(m_dirs);
                ADD_FAILURE() << "read";
            } catch (const StartupError& error) {
                stopped = error.what();
            }
        }
        const std::string mode = c.folderMode == 0 ? "700" : "600";
        EXPECT_EQ(stopped,
                  "The console's stored settings cannot be read from " + Hive().string() +
                      ": Permission denied.\rThe file was left as it was.\r" + c.advice +
                      ". Give it back, as its owner or with sudo:\r  chown " + user + " " +
                      c.denied.string() + "\r  chmod " + mode + " " + c.denied.string() +
                      "\rthen start the console again.\rThe console will end.");
        EXPECT_EQ(test::FileBytes(Hive()), kept);
        EXPECT_TRUE(KeptAside().empty());
    }
}

}  // namespace
}  // namespace shell
