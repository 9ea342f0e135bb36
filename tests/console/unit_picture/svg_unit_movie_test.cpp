/*
 * Drives the unit picture as its host does and checks what it answers, draws and sends back.
 * Values go in through the Write, Set and Add calls of the flash control; the movie inside it
 * turns them into areas and parts, which the tests look up by channel and kind to find where to
 * click or which pixel to sample. User actions come back as strings in the picture's event list,
 * which tests clear before the step they examine. Tests of focus and keys first wait for an active
 * window. A second fixture compares six drawings with the channels of real units made by the
 * service.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "tests/console/support/console_fixture.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/support/wheel_notch.h"
#include "tests/console/unit_picture/unit_picture_fixture.h"
#include "tests/support/screenshot.h"

namespace {

using V = shell::unit_picture::TQVXChannelValues;

using shell::unit_picture::AreaPartKind;
using shell::unit_picture::ChannelId;

// The number of the movie resource that the fixture loads. A test that needs another drawing calls
// Load again.
constexpr int kSarn = 281;
// The property id of the mute switch. It picks the lamp among a channel's parts and comes back as
// the first field of the UserCallback event.
constexpr int kMute = 63;

class PictureTest : public test::ConsoleFixture {
  protected:
    PictureTest() { m_picture.Load(kSarn); }

    // Grabs the picture anew on each call, so the colour reflects what has been written up to that
    // moment. The point is in the picture's own pixels and is rounded to a whole one.
    QColor PixelAt(QPointF at) { return m_picture.Grab().pixelColor(at.toPoint()); }

    // Shows the picture with a control beside it that the focus may move on to, in an active
    // window; whether the window became active.
    bool ShowBesideAControl() {
        // The line edit is a child of the flash control and a sibling of the movie, so focus can
        // leave the movie without leaving the window. The window has to be active, because Qt
        // gives keyboard focus to widgets of the active window.
        m_elsewhere = std::make_unique<QLineEdit>(&m_picture.flash);
        m_elsewhere->show();
        m_picture.flash.activateWindow();
        return QTest::qWaitForWindowActive(&m_picture.flash);
    }

    test::UnitPicture m_picture;
    // Declared after the picture so that it is destroyed first. In the reverse order the flash
    // control would delete its child and this pointer would delete it a second time.
    std::unique_ptr<QLineEdit> m_elsewhere;
};

// Thresholds rather than exact colours leave room for shading and smoothed edges.
bool Reddish(const QColor& c) {
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

bool Greenish(const QColor& c) {
    return c.green() > 180 && c.red() < 100;
}

TEST_F(PictureTest, MouseFindAnswersTheChannelUnderThePoint) {
    auto& flash = m_picture.flash;
    // Areas are keyed by group letter and channel number, and the centre of one is a point that
    // surely belongs to it.
    const QPointF centre = m_picture.Movie().Areas().at({'M', 3}).center();
    flash.MouseFind(int(centre.x()), int(centre.y()));
    EXPECT_EQ(flash.GetMovieVariable("MouseGroup"), "M");
    EXPECT_EQ(flash.GetMovieVariable("MouseChannel"), "3");
    EXPECT_EQ(flash.GetMouseGroup(), grp_M);
    EXPECT_EQ(flash.GetMouseChannel(), 3);
    // A point near the corner lies in no area. The earlier answer must be reset, the channel
    // variable to "0" and the group to 0, or a caller would go on acting on M3.
    flash.MouseFind(1, 1);
    EXPECT_EQ(flash.GetMovieVariable("MouseGroup"), "");
    EXPECT_EQ(flash.GetMovieVariable("MouseChannel"), "0");
    EXPECT_EQ(flash.GetMouseGroup(), 0);
}

TEST_F(PictureTest, DragFindConsidersItsGroupsAndHighlightsTheArea) {
    auto& flash = m_picture.flash;
    const QPointF centre = m_picture.Movie().Areas().at({'M', 3}).center();

    struct Case {
        QString groups;
        QString group, channel;
    };

    // The groups are a list separated by "|". The point stays over M3 throughout, so it is found
    // when M is listed and ignored when just O is. The highlight must exist exactly when a group
    // was found, so a miss also removes what an earlier hit left.
    for (const Case& c : std::vector<Case>{{"O", "", "0"}, {"M|L|O", "M", "3"}, {"", "", "0"}}) {
        flash.DragFind(int(centre.x()), int(centre.y()), c.groups);
        EXPECT_EQ(flash.GetMovieVariable("DragGroup"), c.group) << c.groups.toStdString();
        EXPECT_EQ(flash.GetMovieVariable("DragChannel"), c.channel) << c.groups.toStdString();
        const auto highlight = m_picture.Movie().DragHighlight();
        EXPECT_EQ(highlight.has_value(), !c.group.isEmpty());
    }
    flash.DragFind(int(centre.x()), int(centre.y()), "M");
    const QRectF area = m_picture.Movie().Areas().at({'M', 3});
    // The highlight is sampled on the area's top edge, where high red and high green together mean
    // a yellowish outline. After the highlight is withdrawn, green at the same pixel has to fall
    // below 180.
    const QColor edge = PixelAt(QPointF(area.center().x(), area.top()));
    EXPECT_GT(edge.red(), 200);
    EXPECT_GT(edge.green(), 180);
    flash.DragFind(int(centre.x()), int(centre.y()), "");
    EXPECT_FALSE(m_picture.Movie().DragHighlight());
    EXPECT_LT(PixelAt(QPointF(area.center().x(), area.top())).green(), 180);
}

TEST_F(PictureTest, WrittenValuesShowOnThePicture) {
    auto& flash = m_picture.flash;
    const QRectF mute = m_picture.Part({'O', 3}, AreaPartKind::Lamp, kMute);
    EXPECT_FALSE(Reddish(PixelAt(mute.center() + QPointF(0, mute.height() / 3))));
    flash.WriteOutput(test::Values(3, "Output 3", -10, {&V::Mute}));
    // Sampled two pixels inside the corner, so the lit colour must fill the lamp out to its edges.
    EXPECT_TRUE(Reddish(PixelAt(mute.topLeft() + QPointF(2, 2))));

    const QRectF presence = m_picture.Part({'L', 11}, AreaPartKind::Presence);
    const QRectF inputThree = m_picture.Part({'M', 3}, AreaPartKind::Presence);
    // Value 186 is a bit mask in which bit n-1 stands for input n. 4 is bit 2 and lights input 3,
    // a microphone; 1 << 10 lights input 11, a line input, so both groups share one mask. A write
    // replaces the whole mask, which is why input 3 goes dark again.
    flash.WriteUnitValue(186, 4);
    EXPECT_TRUE(Greenish(PixelAt(inputThree.center())));
    EXPECT_FALSE(Greenish(PixelAt(presence.center())));
    flash.WriteUnitValue(186, 1 << 10);
    EXPECT_FALSE(Greenish(PixelAt(inputThree.center())));
    EXPECT_TRUE(Greenish(PixelAt(presence.center())));

    flash.WriteExtType(grp_M, 2, 1);
    // A non-zero type adds exactly one part, the device box. Channel 1 of the same group was not
    // written to and serves as the measure; type 0 must bring channel 2 back to the same number of
    // parts.
    EXPECT_EQ(m_picture.Movie().Parts({'M', 2}).size(),
              m_picture.Movie().Parts({'M', 1}).size() + 1);
    const QRectF box = m_picture.Part({'M', 2}, AreaPartKind::DeviceBox);
    EXPECT_FALSE(box.isEmpty());
    flash.WriteExtType(grp_M, 2, 0);
    EXPECT_EQ(m_picture.Movie().Parts({'M', 2}).size(), m_picture.Movie().Parts({'M', 1}).size());
}

// Counts the paint events of the object it filters.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        // Returning false lets the event go on to the movie, which still has to paint itself.
        return false;
    }

    int paints = 0;
};

TEST_F(PictureTest, WritesArePaintedOncePerPassOfTheEventLoop) {
    // Handles paints still pending from loading, which would otherwise be counted as caused by the
    // writes.
    QCoreApplication::processEvents();
    PaintCounter counter;
    m_picture.Movie().installEventFilter(&counter);
    for (int n = 1; n <= 8; ++n) {
        m_picture.flash.WriteMic(test::Values(n, "Mic", -1));
    }
    m_picture.flash.WriteUnitValue(186, 3);
    m_picture.flash.AddLink("True", grp_M, 1);
    // Ten writes have been made and none may paint at once; they just mark the picture for an
    // update.
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return counter.paints > 0; }));
    // One more pass after the first paint would bring out a second one, if the writes had not been
    // merged.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(PictureTest, PresetModeGivesPresetButtonsToSourcesOnly) {
    // Counts both kinds of preset button, so a source has 2 in preset mode: one to include it and
    // one to exclude it.
    const auto count = [&](ChannelId id) {
        int buttons = 0;
        for (const auto& part : m_picture.Movie().Parts(id)) {
            buttons += part.kind == AreaPartKind::Include || part.kind == AreaPartKind::Exclude;
        }
        return buttons;
    };
    const std::vector<ChannelId> sources{{'M', 1}, {'L', 9}, {'R', 1}, {'E', 12}};
    // Group E appears in both lists because it holds two directions: on this drawing its channels
    // 1 to 12 are inputs and count as sources, while the numbers from 13 on are outputs.
    const std::vector<ChannelId> others{{'O', 1}, {'T', 1}, {'P', 1}, {'F', 1}, {'E', 13}};
    // Switching on and then off also shows that the buttons are taken away again.
    for (const bool on : {true, false}) {
        m_picture.flash.SetPresetMode(on);
        for (const ChannelId id : sources) {
            EXPECT_EQ(count(id), on ? 2 : 0) << id.group << id.channel;
        }
        for (const ChannelId id : others) {
            EXPECT_EQ(count(id), 0) << id.group << id.channel;
        }
    }
}

TEST_F(PictureTest, LinksAreDrawnWhileConnectIsOnUntilCleared) {
    auto& flash = m_picture.flash;
    const auto areas = m_picture.Movie().Areas();
    // A line between the two centres passes through their midpoint, so one pixel there tells
    // whether the link is drawn. The picture without links supplies the colour to compare with.
    const QPointF middle = (areas.at({'M', 1}).center() + areas.at({'O', 1}).center()) / 2;
    const QImage before = m_picture.Grab();
    // "True" marks the channel where the links start and "False" a channel they lead to, so these
    // two calls leave one target.
    flash.AddLink("True", grp_M, 1);
    flash.AddLink("False", grp_O, 1);
    EXPECT_EQ(m_picture.Movie().State().LinkTargets().size(), 1u);
    const QImage linked = m_picture.Grab();
    EXPECT_NE(linked.pixelColor(middle.toPoint()), before.pixelColor(middle.toPoint()));
    flash.SetShowConnect(false);
    EXPECT_EQ(m_picture.Grab().pixelColor(middle.toPoint()), before.pixelColor(middle.toPoint()));
    // Links are shown again before they are cleared. With them still hidden, the last comparison
    // would pass even if ClearLinks did nothing.
    flash.SetShowConnect(true);
    flash.ClearLinks();
    EXPECT_EQ(m_picture.Grab().pixelColor(middle.toPoint()), before.pixelColor(middle.toPoint()));
}

TEST_F(PictureTest, ALampClickSendsTheSwitchedStateBetweenRollovers) {
    // Written without flags, so the mute is off and a click has to send True. The picture reports
    // the wanted state and the fields property, group and channel; the pointer's arrival and
    // departure frame it as rollover and rollout.
    m_picture.flash.WriteOutput(test::Values(3, "Output 3", -10));
    const QRectF mute = m_picture.Part({'O', 3}, AreaPartKind::Lamp, kMute);
    m_picture.Move(mute.center());
    m_picture.Click(mute.center());
    m_picture.Move(QPointF(1, 1));
    EXPECT_EQ(m_picture.events,
              (std::vector<QString>{
                  "UserRollover MUTE O3", "UserCallback 63|O|3|1|True", "UserRollout MUTE O3"}));
}

TEST_F(PictureTest, NamesAndGainsAreEditedInPlace) {
    m_picture.flash.WriteMic(test::Values(2, "Mic 2", -12.5));
    const QRectF name = m_picture.Part({'M', 2}, AreaPartKind::Name);
    m_picture.DoubleClick(name.center());
    // The editor is created as a child of the movie, so it can be found by its type.
    auto* editor = m_picture.Movie().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Mic 2");
    editor->clear();
    // Both "|" and "^" are dropped while typing, which turns "Lec|ter^n" into "Lectern". A "|" in
    // a name would be mistaken for a field separator in the callback string.
    QTest::keyClicks(editor, "Lec|ter^n");
    EXPECT_EQ(editor->text(), "Lectern");
    // Seven characters plus the sixteen typed here would make 23; the editor stops at 16.
    QTest::keyClicks(editor, "-and-a-long-tail");
    EXPECT_EQ(editor->text().size(), 16);
    editor->setText("Lectern");
    // Removes the events of the mouse, so the comparison covers just what Return sends.
    m_picture.events.clear();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(m_picture.events, std::vector<QString>{"UserCallback 1|M|2|1|Lectern"});

    const QRectF gain = m_picture.Part({'M', 2}, AreaPartKind::Gain);
    m_picture.DoubleClick(gain.center());
    // Searched for anew, because the earlier pointer belongs to the name editor.
    editor = m_picture.Movie().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // The "x" is refused and the value is sent with one decimal, so -6.24 becomes -6.2.
    QTest::keyClicks(editor, "-6.24x");
    m_picture.events.clear();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(m_picture.events, std::vector<QString>{"UserCallback 91|M|2|1|-6.2"});
}

// The wheel over a gain steps it only once the user chose that gain by a click, which gives the
// picture the focus and frames the gain; a click on another part, or the focus moved on, ends
// the choice. Elsewhere the wheel goes on to what holds the picture.
TEST_F(PictureTest, TheWheelStepsOnlyTheChosenGainByHalfADecibel) {
    m_picture.flash.WriteOutput(test::Values(2, "Output 2", 0));
    m_picture.flash.WriteOutput(test::Values(3, "Output 3", -10));
    auto& movie = m_picture.Movie();
    ASSERT_TRUE(ShowBesideAControl());
    QLineEdit& elsewhere = *m_elsewhere;
    const QRectF gain = m_picture.Part({'O', 3}, AreaPartKind::Gain);
    const auto turn = [&](QRectF over, int delta) { test::TurnWheel(movie, over.center(), delta); };
    const auto click = [&](QRectF on) {
        QTest::mouseClick(&movie, Qt::LeftButton, {}, on.center().toPoint());
    };
    // The frame is drawn just outside the gain, so the pixel above its top edge is sampled. The
    // plain colour is taken before the first click, while nothing is chosen yet.
    const auto framed = [&] { return PixelAt(QPointF(gain.center().x(), gain.top() - 1)); };
    const QColor unframed = framed();

    // Ways to arrive at the wheel without this gain being chosen. They run in order on the same
    // picture, so the later ones also show that an earlier choice is given up. Two of them choose
    // the gain first and then lose it, through the focus or through a click on another part.
    const struct {
        const char* before;
        std::function<void()> act;
    } unchosen[] = {
        {"nothing clicked", [] {}},
        {"the focus given by keys", [&] { movie.setFocus(Qt::TabFocusReason); }},
        {"a click on the channel's mute",
         [&] {
             click(m_picture.Part({'O', 3}, AreaPartKind::Lamp, kMute));
         }},
        {"a click on another gain",
         [&] {
             click(m_picture.Part({'O', 2}, AreaPartKind::Gain));
         }},
        {"the chosen gain's focus moved on",
         [&] {
             click(gain);
             elsewhere.setFocus(Qt::TabFocusReason);
         }},
        {"a click on the chosen gain's name",
         [&] {
             click(gain);
             click(m_picture.Part({'O', 3}, AreaPartKind::Name));
         }},
    };

    for (const auto& c : unchosen) {
        SCOPED_TRACE(c.before);
        c.act();
        m_picture.events.clear();
        turn(gain, 120);
        // Other events, such as rollovers from the clicks, are allowed; just a callback would mean
        // that the value was stepped.
        EXPECT_TRUE(std::none_of(m_picture.events.begin(),
                                 m_picture.events.end(),
                                 [](const QString& e) { return e.startsWith("UserCallback"); }));
        // Compared with the channel rather than with an empty choice, because the click on the
        // other gain leaves O2 chosen.
        EXPECT_NE(movie.ChosenGain(), (ChannelId{'O', 3}));
        EXPECT_EQ(framed(), unframed);
    }

    click(gain);
    EXPECT_EQ(movie.ChosenGain(), (ChannelId{'O', 3}));
    EXPECT_NE(framed(), unframed) << "the chosen gain is framed";
    m_picture.events.clear();
    // A notch of 120 is worth half a decibel. Both steps start from the written -10 and give -9.5
    // and -10.5, because the picture sends the wanted value but does not adopt it; the host has to
    // write it back.
    for (const int delta : {120, -120}) {
        turn(gain, delta);
    }
    // O3 is still the chosen gain, so a notch over the gain of O2 must add no event.
    turn(m_picture.Part({'O', 2}, AreaPartKind::Gain), 120);
    EXPECT_EQ(m_picture.events,
              (std::vector<QString>{"UserCallback 91|O|3|1|-9.5", "UserCallback 91|O|3|1|-10.5"}));
}

TEST_F(PictureTest, ButtonsSendTheirNames) {
    auto& flash = m_picture.flash;
    // The device box exists once an external type is written, and the include and exclude buttons
    // exist in preset mode. Without these two calls the parts looked up below would not be there.
    flash.WriteExtType(grp_O, 1, 3);
    flash.SetPresetMode(true);

    struct Case {
        ChannelId id;
        AreaPartKind kind;
        QString event;
    };

    for (const Case& c :
         std::vector<Case>{{{'M', 2}, AreaPartKind::Zoom, "UserClick btnZoom M2"},
                           {{'O', 1}, AreaPartKind::DeviceBox, "UserClick btnBox O1"},
                           {{'L', 10}, AreaPartKind::Include, "UserClick btnSetPreset L10"},
                           {{'R', 1}, AreaPartKind::Exclude, "UserClick btnClearPreset R1"}}) {
        m_picture.events.clear();
        m_picture.Click(m_picture.Part(c.id, c.kind).center());
        ASSERT_FALSE(m_picture.events.empty());
        EXPECT_EQ(m_picture.events.back(), c.event);
        // Rollover events may come before the click, so the last event is compared and the clicks
        // are counted separately: one press must not be sent twice.
        EXPECT_EQ(std::count_if(m_picture.events.begin(),
                                m_picture.events.end(),
                                [](const QString& e) { return e.startsWith("UserClick"); }),
                  1);
    }
}

TEST_F(PictureTest, TheKasdreHasNoEchoOrNoiseSwitches) {
    // Collects the property ids in the order of the parts, so the comparisons below fix the order
    // of the lamps as well as their selection.
    const auto lamps = [&](ChannelId id) {
        std::vector<int> ordinals;
        for (const auto& part : m_picture.Movie().Parts(id)) {
            if (part.kind == AreaPartKind::Lamp) {
                ordinals.push_back(part.propId);
            }
        }
        return ordinals;
    };
    EXPECT_EQ(lamps({'M', 1}), (std::vector<int>{63, 87, 90}));
    EXPECT_EQ(lamps({'L', 9}), (std::vector<int>{63, 64}));
    EXPECT_EQ(lamps({'P', 1}), (std::vector<int>{128, 121, 63}));
    EXPECT_EQ(lamps({'O', 1}), (std::vector<int>{159, 63}));
    EXPECT_EQ(lamps({'R', 1}), (std::vector<int>{63, 90}));
    EXPECT_TRUE(lamps({'E', 1}).empty());
    // The lambda reads the movie that is loaded at the time of the call, so it can be used again
    // for the second drawing, where a microphone keeps just its mute.
    m_picture.Load(280);
    EXPECT_EQ(lamps({'M', 1}), (std::vector<int>{63}));
}

TEST_F(PictureTest, ResourceErrorsNameWhatWentWrong) {
    auto& flash = m_picture.flash;
    // This library loads properly but holds entries that cannot be used as movies, so the errors
    // come from the single entries and not from the library.
    shell::TDLLRes bad(TESSARYN_UNIT_PICTURE_RESOURCES, m_picture.logger);
    ASSERT_TRUE(bad.IsLoaded());
    shell::TDLLRes missing(m_env.Root() / "Orrisk.rcc", m_picture.logger);
    // A null library and one whose file does not exist give the same answer. Both are turned down
    // before the current movie is touched, so the picture loaded by the fixture remains.
    EXPECT_EQ(flash.LoadMovieFromResource(nullptr, kSarn), "Pointer Error looking for Resource");
    EXPECT_EQ(flash.LoadMovieFromResource(&missing, kSarn), "Pointer Error looking for Resource");
    EXPECT_TRUE(flash.MovieSet());
    EXPECT_EQ(flash.LoadMovieFromResource(&m_picture.resources, 999), "Resource Data not Found");
    EXPECT_EQ(flash.LoadMovieFromResource(&bad, 1), "Resource has no Data");
    EXPECT_EQ(flash.LoadMovieFromResource(&bad, 2), " Resource Data could not be Loaded");
    EXPECT_EQ(flash.LoadMovieFromResource(&bad, 3), " Resource Data could not be Loaded");
    // By the end of the failed loads the earlier movie is gone. A write must still return normally
    // in that state, and the frame count is 0.
    EXPECT_FALSE(flash.MovieSet());
    flash.WriteGateStatus(1);
    EXPECT_EQ(flash.TotalFrames(), 0);
}

TEST_F(PictureTest, RuntimeMoviesAreLookedForInTheMovieFolderFirst) {
    auto& flash = m_picture.flash;
    // The ASSERT leaves just the lambda, so a file that cannot be opened is recorded as a failure
    // while the test runs on.
    const auto write = [](const std::filesystem::path& path, const QByteArray& data) {
        std::filesystem::create_directories(path.parent_path());
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    // Two drawings that can be told apart: the first has outputs and the second has none, so
    // looking for area O1 tells which file was loaded.
    const QByteArray sarn = m_picture.resources.LoadMovie(kSarn);
    const QByteArray qz = m_picture.resources.LoadMovie(224);
    const auto folder = m_env.Root() / "Flash";
    // The same name exists in the movie folder and in its parent with different content. A bare
    // name must find the one in the folder, while "alone.svg" exists just in the parent and is
    // reached by its full path.
    write(folder / "unit.svg", sarn);
    write(m_env.Root() / "unit.svg", qz);
    write(m_env.Root() / "alone.svg", qz);
    const QString root = QString::fromStdString(m_env.Root().string());
    flash.SetMovieDir(QString::fromStdString(folder.string()));
    EXPECT_EQ(flash.SetRuntimeMovie("unit.svg"), std::nullopt);
    EXPECT_EQ(flash.RuntimeMovie(), QString::fromStdString((folder / "unit.svg").string()));
    EXPECT_TRUE(m_picture.Movie().Areas().contains({'O', 1}));
    EXPECT_EQ(flash.SetRuntimeMovie(root + "/alone.svg"), std::nullopt);
    EXPECT_EQ(flash.RuntimeMovie(), root + "/alone.svg");
    EXPECT_FALSE(m_picture.Movie().Areas().contains({'O', 1}));
    // The message names the path inside the movie folder, which tells the user where a bare name
    // was expected.
    EXPECT_EQ(flash.SetRuntimeMovie("none.svg"),
              "File Not Found: " + QString::fromStdString((folder / "none.svg").string()));
    EXPECT_EQ(flash.EmbeddedMovie(), "");
    EXPECT_EQ(flash.SetEmbeddedMovie(root + "/unit.svg"), std::nullopt);
    // An embedded movie has no path to show, so a fixed marker is returned in place of the file
    // name it came from.
    EXPECT_EQ(flash.EmbeddedMovie(), "[ Set ]");
    EXPECT_EQ(flash.RuntimeMovie(), "");
    EXPECT_EQ(flash.SetEmbeddedMovie(""), std::nullopt);
    EXPECT_FALSE(flash.MovieSet());
}

TEST_F(PictureTest, ASarnWithValuesReadsWell) {
    auto& flash = m_picture.flash;
    for (int n = 1; n <= 8; ++n) {
        // Different channels get different flags, so lit and unlit lamps stand side by side in the
        // screenshot; a null entry stands for a flag left off.
        flash.WriteMic(test::Values(n,
                                    QStringLiteral("Mic %1").arg(n),
                                    -3.5 * n,
                                    {(n == 4) ? &V::Mute : nullptr,
                                     (n % 2 == 1) ? &V::AEC : nullptr,
                                     (n == 2) ? &V::NCSel : nullptr}));
        flash.WriteProcBlock(test::Values(
            n,
            QStringLiteral("Proc %1").arg(n),
            0,
            {(n == 1) ? &V::DelaySelect : nullptr, (n == 3) ? &V::CompSelect : nullptr}));
    }
    // Line inputs continue the numbering of the eight microphones and run from 9 to 12.
    for (int n = 9; n <= 12; ++n) {
        flash.WriteLineInput(
            test::Values(n, QStringLiteral("Line %1").arg(n), 2, {(n == 10) ? &V::AGC : nullptr}));
    }
    for (int n = 1; n <= 12; ++n) {
        // One write carries the names of both directions of a bus.
        flash.WriteEAudio(test::BusValues(
            n, QStringLiteral("Bus in %1").arg(n), QStringLiteral("Bus out %1").arg(n)));
    }
    for (int n = 1; n <= 13; ++n) {
        flash.WriteOutput(
            test::Values(n,
                         QStringLiteral("Output %1").arg(n),
                         -10,
                         {(n == 3) ? &V::Mute : nullptr, (n < 3) ? &V::NOM : nullptr}));
    }
    for (int n = 1; n <= 4; ++n) {
        flash.WriteFader(test::Values(n, QStringLiteral("Fader %1").arg(n), -20));
    }
    flash.WriteTelcoRX(test::Values(1, "Phone in", 0));
    flash.WriteTelcoTX(test::Values(1, "Phone out", -6));
    flash.WriteGateStatus(0b101);
    // Bits 0, 2 and 10 light the presence of inputs 1, 3 and 11.
    flash.WriteUnitValue(186, 0b10000000101);
    flash.WriteUnitValue(192, 0b100);
    flash.WriteUnitValue(187, 0b11);
    flash.WriteUnitValue(190, 1);
    flash.WriteExtType(grp_M, 1, 1);
    flash.WriteExtType(grp_O, 2, 6);
    flash.AddLink("True", grp_M, 1);
    flash.AddLink("False", grp_O, 1);
    flash.AddLink("False", grp_O, 2);
    flash.SetPresetMode(true);
    flash.SetPreset(grp_M, 1, true);
    flash.WritePresetExclude(grp_M, 4, true);
    // The drag highlight is added last, so the screenshot shows it together with links, presets
    // and device boxes, and the lookup has to work with all of them on the picture.
    const QPointF drop = m_picture.Movie().Areas().at({'O', 5}).center();
    flash.DragFind(int(drop.x()), int(drop.y()), "O|M|L");
    EXPECT_EQ(flash.GetDragChannel(), 5);
    const QRectF box = m_picture.Part({'O', 2}, AreaPartKind::DeviceBox);
    EXPECT_FALSE(box.isEmpty());
    test::SaveScreenshot(flash, "unit-picture-sarn-values");
    // Half the width and height of the drawing's 654 by 608, to show whether the text can still be
    // read when the picture shrinks.
    flash.resize(327, 304);
    test::SaveScreenshot(flash, "unit-picture-sarn-values-half");
}

// The six drawings against units of their models made by the service.
class DrawingsTest : public test::ServiceSiteFixture {};

TEST_F(DrawingsTest, EachDrawingHasOneAreaPerChannelOfItsModel) {
    struct Model {
        eObjectType type;
        int movie;
        std::vector<eGroup> groups;
    };

    // Groups are listed per model because the models differ: some have no telephone channels, one
    // has no microphones and one has no outputs.
    const std::vector<eGroup> full{
        grp_O, grp_M, grp_P, grp_E, grp_L, grp_F, grp_TELCOTX, grp_TELCORX};
    const std::vector<eGroup> noTelco{grp_O, grp_M, grp_P, grp_E, grp_L, grp_F};
    const std::vector<Model> models{
        {ID_QVXTykUnit, 101, full},
        {ID_QVXQarUnit, 107, noTelco},
        {ID_QVXPluxUnit, 115, {grp_O, grp_E, grp_L, grp_TELCOTX, grp_TELCORX}},
        {ID_DovranceQZUnit, 224, {grp_M, grp_P, grp_E, grp_L, grp_F}},
        {ID_DovranceSarnUnit, 281, full},
        {ID_DovranceMorkUnit, 280, noTelco},
    };
    const auto site = CreateSite();
    // The units share one site, so each gets a device id of its own.
    short deviceId = 1;
    test::UnitPicture picture;
    for (const Model& model : models) {
        const auto unit = AddUnit(*site, model.type, deviceId++);
        std::set<ChannelId> expected;
        for (const eGroup group : model.groups) {
            short count = 0;
            short first = 0;
            ASSERT_EQ(unit->get_ChannelCount(group, &count), S_OK);
            ASSERT_EQ(unit->get_FirstChannel(group, &first), S_OK);
            // The bus group counts pairs: with a count of 12 its areas run from 1 to 24, inputs
            // first and outputs after them. Elsewhere the count covers the channels themselves, so
            // a first channel of 9 and a count of 4 end at 12. Starting at 1 or above keeps a
            // channel 0 out of the expected set.
            const int last = group == grp_E ? 2 * count : first + count - 1;
            for (int channel = std::max<int>(first, 1); channel <= last; ++channel) {
                const QString letter = shell::unit_picture::GroupLetter(group);
                expected.insert({static_cast<char>(letter.front().toLatin1()), channel});
            }
        }
        picture.Load(model.movie);
        // Checked at full and at half size, since areas have to follow the scale and could run
        // into each other or over the border through rounding.
        for (const QSize size : {QSize(654, 608), QSize(327, 304)}) {
            picture.flash.resize(size);
            std::set<ChannelId> found;
            std::vector<QRectF> areas;
            for (const auto& [id, area] : picture.Movie().Areas()) {
                found.insert(id);
                EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(area));
                // Each area is compared with the ones before it, which covers every pair once.
                // Areas that merely share an edge do not count as intersecting in Qt.
                for (const QRectF& other : areas) {
                    EXPECT_FALSE(other.intersects(area))
                        << model.movie << ' ' << id.group << id.channel;
                }
                areas.push_back(area);
            }
            EXPECT_EQ(found, expected) << model.movie;
        }
        // The loop ended at half size, and the screenshot is wanted at full size.
        picture.flash.resize(654, 608);
        test::SaveScreenshot(picture.flash, QStringLiteral("unit-picture-%1").arg(model.movie));
    }
}

}  // namespace

namespace {

// Space with the pointer over a part of the picture: over a gain it chooses it as a click does;
// over a switch or a button it neither switches nor sends anything, whatever gain is chosen.
TEST_F(PictureTest, SpaceChoosesTheGainUnderThePointerAndSwitchesNothing) {
    auto& flash = m_picture.flash;
    auto& movie = m_picture.Movie();
    flash.WriteOutput(test::Values(2, "Output 2", 0));
    flash.WriteOutput(test::Values(3, "Output 3", -10));
    flash.WriteMic(test::Values(2, "Mic 2", -6));
    // Creates the device box and the preset buttons that the list of parts below refers to.
    flash.WriteExtType(grp_O, 1, 3);
    flash.SetPresetMode(true);
    flash.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&flash));
    // Chooses the gain of O2 and gives the movie the focus. The checks below can then tell an
    // untouched choice from one that was dropped or moved.
    QTest::mouseClick(&movie,
                      Qt::LeftButton,
                      {},
                      m_picture.Part({'O', 2}, AreaPartKind::Gain).center().toPoint());
    ASSERT_TRUE(movie.hasFocus());
    const auto space = [&](QRectF over) {
        // Space acts on the part under the pointer, so the real cursor is moved there first.
        // Events are cleared after the move, so that a rollover it may cause is not taken for an
        // effect of the key.
        QCursor::setPos(movie.mapToGlobal(over.center().toPoint()));
        m_picture.events.clear();
        QTest::keyClick(&movie, Qt::Key_Space);
    };

    const struct {
        const char* name;
        ChannelId id;
        AreaPartKind kind;
        // Stays 0 for parts that are not lamps, which are found by channel and kind alone.
        int propId = 0;
    } parts[] = {
        {"an output's mute", {'O', 3}, AreaPartKind::Lamp, kMute},
        {"an output's NOM", {'O', 3}, AreaPartKind::Lamp, 159},
        {"a microphone's echo canceller", {'M', 2}, AreaPartKind::Lamp, 87},
        {"a processing block's delay", {'P', 1}, AreaPartKind::Lamp, 128},
        {"a zoom button", {'M', 2}, AreaPartKind::Zoom},
        {"a device box", {'O', 1}, AreaPartKind::DeviceBox},
        {"a preset's include", {'L', 10}, AreaPartKind::Include},
        {"a preset's exclude", {'R', 1}, AreaPartKind::Exclude},
        {"a name", {'M', 2}, AreaPartKind::Name},
    };

    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        space(m_picture.Part(p.id, p.kind, p.propId));
        EXPECT_EQ(m_picture.events, std::vector<QString>{});
        EXPECT_EQ(movie.ChosenGain(), (ChannelId{'O', 2}));
    }

    const QRectF gain = m_picture.Part({'O', 3}, AreaPartKind::Gain);
    // Over a gain the choice moves from O2 to O3 and nothing is sent. The wheel then proves that
    // the choice is as good as one made by a click: -10 goes up to -9.5.
    space(gain);
    EXPECT_EQ(m_picture.events, std::vector<QString>{});
    EXPECT_EQ(movie.ChosenGain(), (ChannelId{'O', 3}));
    test::TurnWheel(movie, gain.center(), 120);
    EXPECT_EQ(m_picture.events, std::vector<QString>{"UserCallback 91|O|3|1|-9.5"});
}

// The name or gain editor holds the focus within the picture: the chosen gain stays while it is
// open, and goes as soon as the focus moves on from the editor out of the picture. Return hands
// the focus back to the picture rather than to the control after the editor, and the choice
// stays.
TEST_F(PictureTest, TheChoiceGoesWhenTheFocusLeavesThroughTheEditor) {
    m_picture.flash.WriteOutput(test::Values(3, "Output 3", -10));
    auto& movie = m_picture.Movie();
    ASSERT_TRUE(ShowBesideAControl());
    QLineEdit& elsewhere = *m_elsewhere;
    const QPoint gain = m_picture.Part({'O', 3}, AreaPartKind::Gain).center().toPoint();

    const struct {
        const char* name;
        std::function<void(QLineEdit&)> leave;
        bool chosen;
    } cases[] = {
        {"the focus moved on from the editor",
         [&](QLineEdit&) { elsewhere.setFocus(Qt::TabFocusReason); },
         false},
        {"Return in the editor",
         [](QLineEdit& editor) { QTest::keyClick(&editor, Qt::Key_Return); },
         true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The single click chooses the gain and the double click then opens its editor, so the
        // choice exists before the focus goes into the editor.
        QTest::mouseClick(&movie, Qt::LeftButton, {}, gain);
        QTest::mouseDClick(&movie, Qt::LeftButton, {}, gain);
        auto* editor = movie.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // If the editor did not have the focus, leaving it would prove nothing.
        ASSERT_TRUE(editor->hasFocus());
        // Qt passes the focus of a closing widget on to the next one in the tab order. Putting the
        // other control there makes a picture that fails to take the focus back show up in the
        // checks below.
        QWidget::setTabOrder(editor, &elsewhere);
        EXPECT_EQ(movie.ChosenGain(), (ChannelId{'O', 3}));
        c.leave(*editor);
        EXPECT_EQ(movie.ChosenGain().has_value(), c.chosen);
        EXPECT_EQ(movie.hasFocus(), c.chosen);
        // Drops what closing the editor may have sent, so that the count covers the wheel alone:
        // one callback while the gain is chosen, none after the choice has gone.
        m_picture.events.clear();
        test::TurnWheel(movie, QPointF(gain), 120);
        EXPECT_EQ(m_picture.events.size(), c.chosen ? 1u : 0u);
    }
}

}  // namespace

namespace {

// The name and gain editors open over the part they edit, at every font: the picture places them
// in its own pixels.
TEST_F(PictureTest, TheEditorsOpenOverTheirParts) {
    m_picture.flash.WriteOutput(test::Values(3, "Output 3", -10));
    auto& movie = m_picture.Movie();
    for (const AreaPartKind kind : {AreaPartKind::Name, AreaPartKind::Gain}) {
        const QRectF part = m_picture.Part({'O', 3}, kind);
        m_picture.DoubleClick(part.center());
        const auto* editor = movie.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // The editor is a child of the movie, so its geometry and the part use the same
        // coordinates. Rounding goes outwards to whole pixels, so the editor covers the part
        // completely.
        EXPECT_EQ(editor->geometry(), part.toAlignedRect());
        // Clicks away from the editor before the next part is opened, so that the next search by
        // type does not come upon the earlier one.
        m_picture.Click(QPointF(1, 1));
    }
}

}  // namespace
