/*
 * Checks a movie wrapper from both sides: calls on TQVXUnitFlash must reach the player as exact
 * variable writes, and commands raised by the player must come back as typed callbacks. Outgoing
 * tests call m_flash and read m_player->writes, while incoming tests call m_player->Raise and read
 * m_events, which the callbacks fill. Read-back tests plant text in m_player->answers first. The
 * fixture has to load a file before any of this, because writes made without a movie are lost. The
 * remaining tests cover the flag and letter conversions, mouse handling and load notifications.
 */
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <functional>
#include <memory>

#include "console/shell/unit_picture/flash_text.h"
#include "console/shell/unit_picture/qvx_unit_flash.h"
#include "platform/log/logger.h"
#include "tests/console/support/console_fixture.h"
#include "tests/console/support/recording_movie_player.h"
#include "tests/console/unit_picture/unit_picture_fixture.h"

namespace {

using V = shell::unit_picture::TQVXChannelValues;

using shell::unit_picture::TQVXChannelValues;
using shell::unit_picture::TQVXFlashDataItem;
using shell::unit_picture::TQVXUnitFlash;
using test::RecordingMoviePlayer;

// Every test starts with a shown wrapper, a loaded movie and an empty list of writes. The log sink
// is attached before the wrapper is used, so records from the set-up are captured too.
class UnitFlashTest : public test::ConsoleFixture {
  protected:
    UnitFlashTest() {
        m_log.AddSink(m_capture);
        // The drag and mouse cases depend on this size, because positions are written as fractions
        // of it: 327 / 654 gives 0.50 and 152 / 608 gives 0.25.
        m_flash.resize(654, 608);
        m_flash.SetDisablePlayer(false);
        m_flash.show();
        const QString file = QString::fromStdString((m_env.Root() / "unit.svg").string());
        QFile movie(file);
        // The recording player accepts these five bytes although they are no drawing; comparing
        // the count with 5 also catches a short write.
        EXPECT_TRUE(movie.open(QIODevice::WriteOnly) && movie.write("movie") == 5);
        // Closing flushes QFile's buffer, so the bytes are in the file before the wrapper is given
        // its path.
        movie.close();
        EXPECT_EQ(m_flash.SetEmbeddedMovie(file), std::nullopt);
        // Drops whatever was written during start-up and loading, so that a test sees only its own
        // writes.
        m_player->writes.clear();
    }

    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "picture"};
    // Not owned: the factory below stores the address here and hands the player itself to the
    // wrapper. It is null until the factory has run.
    RecordingMoviePlayer* m_player = nullptr;
    // Declared last because its factory assigns m_player and it is given m_logger. Members are
    // destroyed in reverse order, so the wrapper goes before both of them.
    TQVXUnitFlash m_flash{[this](QWidget& parent) {
                              auto player = std::make_unique<RecordingMoviePlayer>(parent);
                              m_player = player.get();
                              return player;
                          },
                          m_logger};
};

// Pins the text of each write. A channel write is a kind, a group letter, a channel, a 1 and the
// data, parted by bars, with the data fields joined by carets. WriteOutput for channel 3 therefore
// gives "-10|O|3|1|False^True^-10.0^Output 3". Field order differs by kind: the name comes first
// for a mic and last for an output.
TEST_F(UnitFlashTest, EachWriteFormatsItsVariable) {
    struct Case {
        const char* what;
        std::function<void(TQVXUnitFlash&)> call;
        QString name;
        QString value;
    };

    // Numbers are written with one decimal, so 1.24 becomes 1.2 and 3 becomes 3.0. Group numbers
    // become letters, 7 giving L, and a number without a letter, such as 21, gives a question mark
    // instead of dropping the write. Skin colours keep red in the lowest byte, hence 0x000000FF
    // for red.
    const std::vector<Case> cases{
        {"mic",
         [](TQVXUnitFlash& f) { f.WriteMic(test::Values(2, "Mic 2", -12.5, {&V::AEC})); },
         "Write",
         "-3|M|2|1|Mic 2^-12.5^True^False^False"},
        {"output",
         [](TQVXUnitFlash& f) { f.WriteOutput(test::Values(3, "Output 3", -10, {&V::Mute})); },
         "Write",
         "-10|O|3|1|False^True^-10.0^Output 3"},
        {"line",
         [](TQVXUnitFlash& f) { f.WriteLineInput(test::Values(9, "L", 3, {&V::AGC})); },
         "Write",
         "-4|L|9|1|L^3.0^False^True"},
        {"telco rx",
         [](TQVXUnitFlash& f) { f.WriteTelcoRX(test::Values(1, "Rx", 0, {&V::NCSel})); },
         "Write",
         "-5|R|1|1|Rx^0.0^False^True"},
        {"bus",
         [](TQVXUnitFlash& f) { f.WriteEAudio(test::BusValues(4, "In", "Out")); },
         "Write",
         "-6|E|4|1|In^Out"},
        {"proc",
         [](TQVXUnitFlash& f) { f.WriteProcBlock(test::Values(1, "P", 1.24, {&V::DelaySelect})); },
         "Write",
         "-7|P|1|1|True^False^1.2^False^P"},
        {"fader",
         [](TQVXUnitFlash& f) { f.WriteFader(test::Values(2, "F", -60)); },
         "Write",
         "-8|F|2|1|-60.0^False^F"},
        {"telco tx",
         [](TQVXUnitFlash& f) { f.WriteTelcoTX(test::Values(1, "Tx", 0, {&V::NOM})); },
         "Write",
         "-11|T|1|1|True^False^0.0^Tx"},
        {"gate", [](TQVXUnitFlash& f) { f.WriteGateStatus(5); }, "Write", "-2|M|1|1|5"},
        {"exclude",
         [](TQVXUnitFlash& f) { f.WritePresetExclude(7, 10, true); },
         "Write",
         "-12|L|10|1|True"},
        {"device", [](TQVXUnitFlash& f) { f.WriteExtType(3, 4, 2); }, "Write", "101|M|4|1|2"},
        {"unit value", [](TQVXUnitFlash& f) { f.WriteUnitValue(186, 4); }, "Write", "186|M|1|1|4"},
        {"group 21", [](TQVXUnitFlash& f) { f.WriteExtType(21, 1, 0); }, "Write", "101|?|1|1|0"},
        {"link", [](TQVXUnitFlash& f) { f.AddLink("True", 7, 3); }, "AddLink", "L|3|True"},
        {"clear links", [](TQVXUnitFlash& f) { f.ClearLinks(); }, "ClearLinks", ""},
        {"drag find", [](TQVXUnitFlash& f) { f.DragFind(327, 152, ""); }, "DragFind", "0.50|0.25|"},
        {"drag find groups",
         [](TQVXUnitFlash& f) { f.DragFind(0, 608, "M|L"); },
         "DragFind",
         "0.00|1.00|M|L"},
        {"mouse find", [](TQVXUnitFlash& f) { f.MouseFind(654, 304); }, "MouseFind", "1.00|0.50"},
        {"skin", [](TQVXUnitFlash& f) { f.SetSkinColor(0); }, "SkinColor", "0x00000000"},
        {"skin red",
         [](TQVXUnitFlash& f) { f.SetSkinColor(TQVXUnitFlash::SkinColorOf(Qt::red)); },
         "SkinColor",
         "0x000000FF"},
        {"connect", [](TQVXUnitFlash& f) { f.SetShowConnect(true); }, "Connect", "True"},
        {"preset", [](TQVXUnitFlash& f) { f.SetPreset(21, 1, true); }, "SetPreset", "?|1|True"},
        {"preset mode", [](TQVXUnitFlash& f) { f.SetPresetMode(false); }, "PresetMode", "False"},
    };
    // The list is cleared for each case, and the size check is fatal because writes[0] is read
    // right after it. It also catches a call that writes twice.
    for (const Case& c : cases) {
        m_player->writes.clear();
        c.call(m_flash);
        ASSERT_EQ(m_player->writes.size(), 1u) << c.what;
        EXPECT_EQ(m_player->writes[0].first, c.name) << c.what;
        EXPECT_EQ(m_player->writes[0].second, c.value) << c.what;
    }
}

// Covers two separate states: a player with no movie, then no player at all. Both must lose writes
// quietly and give empty or zero read-backs.
TEST_F(UnitFlashTest, WritesWithoutAMovieOrPlayerAreLostAndReadsEmpty) {
    // An empty path unloads the movie and counts as success, not as a missing file.
    EXPECT_EQ(m_flash.SetEmbeddedMovie(""), std::nullopt);
    m_player->writes.clear();
    // The player could answer M, which is group 3, so the 0 expected below shows that the wrapper
    // does not pass on the answer while no movie is loaded.
    m_player->answers["MouseGroup"] = "M";
    m_flash.WriteGateStatus(5);
    m_flash.SetSkinColor(0xFF);
    EXPECT_TRUE(m_player->writes.empty());
    EXPECT_EQ(m_flash.GetMouseGroup(), 0);
    // The wrapper keeps the colour itself, so it can be read back even though the write was lost.
    EXPECT_EQ(m_flash.SkinColor(), 0xFFu);
    // Nothing resets m_player when the player is disabled, so the rest of the test goes through
    // m_flash only.
    m_flash.SetDisablePlayer(true);
    EXPECT_EQ(m_flash.Player(), nullptr);
    m_flash.AddLink("True", 3, 1);
    EXPECT_EQ(m_flash.GetMovieVariable("MouseGroup"), QString());
    EXPECT_EQ(m_flash.TotalFrames(), 0);
}

// The same answers are planted for the drag and the mouse variables, so both pairs of getters must
// convert alike. "Output" gives group 2 just as O does; an unknown letter, an empty text or a
// channel that is no number gives 0.
TEST_F(UnitFlashTest, ReadBacksGiveGroupAndChannelOrZero) {
    struct Case {
        QString group, channel;
        int expectedGroup, expectedChannel;
    };

    for (const Case& c : std::vector<Case>{
             {"M", "3", 3, 3}, {"Output", "12", 2, 12}, {"Q", "x", 0, 0}, {"", "0", 0, 0}}) {
        m_player->answers["DragGroup"] = c.group;
        m_player->answers["DragChannel"] = c.channel;
        m_player->answers["MouseGroup"] = c.group;
        m_player->answers["MouseChannel"] = c.channel;
        EXPECT_EQ(m_flash.GetDragGroup(), c.expectedGroup) << c.group.toStdString();
        EXPECT_EQ(m_flash.GetDragChannel(), c.expectedChannel) << c.channel.toStdString();
        EXPECT_EQ(m_flash.GetMouseGroup(), c.expectedGroup);
        EXPECT_EQ(m_flash.GetMouseChannel(), c.expectedChannel);
    }
}

// Every event a command can raise, as one line of text.
class CommandEventsTest : public UnitFlashTest {
  protected:
    // Kept out of the constructor so that a test can first raise commands while no callback is
    // assigned.
    void AssignAll() {
        m_flash.OnQVXUser = [this](const TQVXFlashDataItem& d) {
            m_events.push_back(QStringLiteral("User %1 %2 %3 %4 %5")
                                   .arg(d.PropId)
                                   .arg(d.Group)
                                   .arg(d.Channel)
                                   .arg(d.Item)
                                   .arg(d.Text));
        };
        // Builds one recorder for three callbacks of the same signature. The inner lambda copies
        // the kind pointer, which stays valid because the callers pass string literals.
        const auto click = [this](const char* kind) {
            return [this, kind](const QString& button, int group, int channel) {
                m_events.push_back(
                    QStringLiteral("%1 %2 %3 %4").arg(kind).arg(button).arg(group).arg(channel));
            };
        };
        m_flash.OnQVXUserClick = click("Click");
        m_flash.OnQVXUserRollout = click("Rollout");
        m_flash.OnQVXUserRollover = click("Rollover");
        m_flash.OnQVXMatrixClick = [this](int sg, int sc, int dg, int dc) {
            m_events.push_back(
                QStringLiteral("Matrix %1 %2 %3 %4").arg(sg).arg(sc).arg(dg).arg(dc));
        };
        m_flash.OnFSCommand = [this](const QString& command, const QString& args) {
            m_events.push_back(QStringLiteral("FS %1 %2").arg(command, args));
        };
    }

    std::vector<QString> m_events;
};

// Command arguments are split at bars into property, group letter, channel, item and text.
// "0|X|4|1|Mute" gives "Click Mute 11 4", as X is the 11th group letter. MatrixClick has its own
// order: source group and channel, then destination group and channel.
TEST_F(CommandEventsTest, CommandsBecomeTheirEvents) {
    AssignAll();

    struct Case {
        QString command, args, event;
    };

    // Surplus fields are ignored, so "a|b" at the end leaves the text a. Missing fields read as 0
    // or empty text, and an unknown letter gives group 0 without dropping the event. Names are
    // matched by case: "userclick" is no known command and goes to OnFSCommand with its arguments
    // unsplit.
    const std::vector<Case> cases{
        {"MatrixClick", "M|3|O|1", "Matrix 3 3 2 1"},
        {"MatrixClick", "Q|3|O|1|extra", "Matrix 0 3 2 1"},
        {"UserClick", "0|X|4|1|Mute", "Click Mute 11 4"},
        {"UserCallback", "1|M|2|1|a|b", "User 1 3 2 1 a"},
        {"UserCallback", "91|O|3|1|-9.5", "User 91 2 3 1 -9.5"},
        {"UserClick", "0|Q|4|1|btnZoom", "Click btnZoom 0 4"},
        {"UserClick", "", "Click  0 0"},
        {"UserCallback", "", "User 0 0 0 0 "},
        {"UserRollover", "0|M|2|1|Name", "Rollover Name 3 2"},
        {"UserRollout", "0|M|2|1|Name", "Rollout Name 3 2"},
        {"Other", "a|b", "FS Other a|b"},
        {"userclick", "0|M|1|1|x", "FS userclick 0|M|1|1|x"},
    };
    for (const Case& c : cases) {
        m_events.clear();
        m_player->Raise(c.command, c.args);
        ASSERT_EQ(m_events.size(), 1u) << c.command.toStdString() << ' ' << c.args.toStdString();
        EXPECT_EQ(m_events[0], c.event);
    }
    // Odd but acceptable input, such as empty arguments or the letter Q, must not be logged.
    EXPECT_TRUE(m_capture->Records().empty());
}

// A number field must be whole from start to end: 12x, 1.5 and 2x are refused instead of being cut
// to their leading digits. The property field of a click is checked too, although the click
// callback does not receive it.
TEST_F(CommandEventsTest, AFieldThatIsNoWholeNumberDropsTheCommandWithOneLogLine) {
    AssignAll();
    for (const auto& [command, args] :
         std::vector<std::pair<QString, QString>>{{"UserCallback", "1|M|12x|1|a"},
                                                  {"UserClick", "x|M|1|1|a"},
                                                  {"UserRollover", "0|M|1|1.5|a"},
                                                  {"MatrixClick", "M|1|O|2x"}}) {
        // Records add up over the loop, so each case compares with the count taken just before its
        // own command.
        const std::size_t logged = m_capture->Records().size();
        m_player->Raise(command, args);
        EXPECT_TRUE(m_events.empty()) << command.toStdString();
        EXPECT_EQ(m_capture->Records().size(), logged + 1) << command.toStdString();
    }
}

// An empty std::function throws when called, so raising commands with no callback set must not
// reach one. Assigning the callbacks later must not replay the earlier commands either: only the
// last one shows up.
TEST_F(CommandEventsTest, UnassignedEventsDropTheirCommands) {
    for (const char* command :
         {"UserCallback", "UserClick", "UserRollout", "UserRollover", "MatrixClick", "Other"}) {
        m_player->Raise(command, "1|M|2|1|a");
    }
    AssignAll();
    m_player->Raise("Other", "");
    EXPECT_EQ(m_events, std::vector<QString>{"FS Other "});
}

// Needs no fixture, as these are free functions on text. Flags ignore the case of "true" and also
// accept 1 and TGL_ON; the other texts tried here are false.
TEST(FlashText, FlagsAndGroupLetters) {
    using namespace shell::unit_picture;
    for (const auto& [text, expected] : std::vector<std::pair<QString, bool>>{{"true", true},
                                                                              {"True", true},
                                                                              {"TRUE", true},
                                                                              {"1", true},
                                                                              {"TGL_ON", true},
                                                                              {"yes", false},
                                                                              {"", false},
                                                                              {"False", false}}) {
        EXPECT_EQ(StrToFlashBool(text), expected) << text.toStdString();
    }
    // A letter's place in this string, counted from 1, is its group number: M is third, so group
    // 3. The loop checks both directions, which also shows that no letter is used twice.
    const QString letters = "IOMGPELAUYXFSCNTRDBV";
    for (int group = 1; group <= 20; ++group) {
        EXPECT_EQ(GroupLetter(group), letters.mid(group - 1, 1));
        EXPECT_EQ(GroupOfLetter(GroupLetter(group)), group);
    }
    // Numbers on either side of 1 to 20 share the question mark, which reads back as 0, so 21 does
    // not survive a round trip. Letters are matched by case: m is no group.
    EXPECT_EQ(GroupLetter(0), "?");
    EXPECT_EQ(GroupLetter(21), "?");
    EXPECT_EQ(GroupOfLetter(u"?"), 0);
    EXPECT_EQ(GroupOfLetter(u"m"), 0);
}

// Events are sent straight to the player widget, as a real mouse would hit it. sendEvent returns
// after delivery, so the list is complete when it is compared.
TEST_F(UnitFlashTest, WrapperPassesSettingsAndKeepsRightPressesFromThePlayer) {
    std::vector<QString> seen;
    m_flash.OnMouseDown = [&](Qt::MouseButton button, QPoint) {
        seen.push_back(QStringLiteral("down %1").arg(int(button)));
    };
    m_flash.OnMouseUp = [&](Qt::MouseButton button, QPoint) {
        seen.push_back(QStringLiteral("up %1").arg(int(button)));
    };
    m_flash.OnContextPopup = [&](QPoint) { seen.push_back("popup"); };
    m_flash.OnClick = [&] { seen.push_back("click"); };
    const auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(10, 10), QPointF(10, 10), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(m_player, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QCoreApplication::sendEvent(m_player, &menu);
    // The numbers are Qt's button values, 1 for left and 2 for right. The left press is missing
    // because it raises no OnMouseDown, while its release gives both "up" and "click". The right
    // press and the menu request are reported by the wrapper.
    EXPECT_EQ(seen, (std::vector<QString>{"up 1", "click", "down 2", "popup"}));

    seen.clear();
    // With suppression off, neither the right press nor the menu request reaches the wrapper's
    // callbacks.
    m_flash.SetSuppressMenu(false);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    QCoreApplication::sendEvent(m_player, &menu);
    EXPECT_TRUE(seen.empty());

    m_flash.SetScaleMode(shell::unit_picture::fsmShowAll);
    EXPECT_FALSE(m_player->exactFit);
    m_flash.SetColor(Qt::darkBlue);
    EXPECT_EQ(m_player->background, QColor(Qt::darkBlue));
    // The player fills the wrapper, and must still do so after the resize below.
    EXPECT_EQ(m_player->geometry(), m_flash.rect());
    m_flash.resize(327, 304);
    EXPECT_EQ(m_player->geometry(), m_flash.rect());
}

// The callbacks are set before loading the fixture's file again, since the first load ran without
// them. Exactly one state change is expected, straight to complete.
TEST_F(UnitFlashTest, ALoadedDrawingIsACompleteOneFrameMovie) {
    int progress = 0;
    std::vector<int> states;
    m_flash.OnProgress = [&](int percent) { progress = percent; };
    m_flash.OnReadyStateChange = [&](shell::unit_picture::eFlashReadyState state) {
        states.push_back(state);
    };
    const QString file = QString::fromStdString((m_env.Root() / "unit.svg").string());
    EXPECT_EQ(m_flash.SetEmbeddedMovie(file), std::nullopt);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(states, std::vector<int>{shell::unit_picture::frsComplete});
    // The property reports only that a movie is set, not its path.
    EXPECT_EQ(m_flash.EmbeddedMovie(), "[ Set ]");
    EXPECT_EQ(m_flash.TotalFrames(), 1);
    EXPECT_FALSE(m_flash.Playing());
    EXPECT_EQ(m_flash.FrameNum(), 0);
    // A failed load returns its message as the result, where success returns nullopt.
    EXPECT_EQ(m_flash.SetEmbeddedMovie(file + ".missing"),
              QString("File Not Found: " + file + ".missing"));
}

}  // namespace
