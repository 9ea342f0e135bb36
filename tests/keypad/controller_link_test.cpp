// Connecting to the simulated keypad on a pseudo-terminal and transferring its image, with
// Pellitor's controller made from the serial library and the window's presenter.
#include "keypad/controller_link.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "console/cmdedit/cantorel_activation.h"
#include "console/shell/controls/elided_label.h"
#include "keypad/connection_lamp.h"
#include "keypad/controller_form.h"
#include "keypad/link_dialogs.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "serial/controller.h"
#include "serial/controller_packet.h"
#include "tests/keypad/keypad_fixture.h"
#include "tests/sim/sim_keypad.h"
#include "tests/support/clock_floor.h"
#include "tests/support/screenshot.h"

namespace keypad {
namespace {

// Upper limit for waits in real time. They return as soon as their condition holds, so the full
// ten seconds pass only when something fails.
constexpr int kIoMs = 10000;
// Also the highest value the progress bar reports during a download.
constexpr int kImageSize = 1958;

// Answers the link's dialogs from a script, and records what they were shown.
class ScriptedLinkDialogs final : public LinkDialogs {
  public:
    // Returning false is the person's Cancel. On acceptance only the port may change; the baud
    // rate stays as the link offered it.
    bool Connect(const std::vector<std::string>& ports, SerialSettings& settings) override {
        shownPorts = ports;
        ++connects;
        if (!acceptConnect) {
            return false;
        }
        if (port) {
            settings.comPort = *port;
        }
        return true;
    }

    int Sync(bool factoryDefaults) override {
        syncFactoryDefaults.push_back(factoryDefaults);
        // A question the test did not script is a failure, yet it still gets Cancel as its answer,
        // so the link can carry on and the test can end.
        if (syncAnswers.empty()) {
            ADD_FAILURE() << "unexpected synchronisation dialog";
            return controls::kIdCancel;
        }
        const int answer = syncAnswers.front();
        syncAnswers.pop_front();
        return answer;
    }

    bool acceptConnect = true;
    // The port chosen or typed; none keeps the one shown.
    std::optional<std::string> port;
    // Taken from the front, one for each synchronisation dialog. A test fills it before the
    // heartbeat that leads to the question.
    std::deque<int> syncAnswers;
    std::vector<std::string> shownPorts;
    // Gains one entry for each dialog shown, so tests also wait for it to become non-empty as the
    // sign that the question was asked.
    std::vector<bool> syncFactoryDefaults;
    int connects = 0;
};

// The default image with key 3, the first user key, given its own command and LCD text. The
// checksum is computed last because it has to cover the changed bytes.
sim::KeypadImage HelloImage() {
    sim::KeypadImage image = sim::KeypadImage::Default();
    image.Key(3,
              true,
              {.name = "PRESET", .channel = "2", .options = "1"},
              {},
              {.deviceId = '0', .lcdText = "HELLO"},
              {.deviceId = '0'});
    image.Checksum();
    return image;
}

// Copies the bytes out, so the result does not depend on the variant's lifetime. A variant that
// holds no array gives an empty vector.
std::vector<std::uint8_t> PacketBytes(IQVXControllerPacket& packet) {
    VARIANT value;
    packet.get_SerialPacket(&value);
    const com::SafeArray* array = value.Get<com::SafeArray>();
    return array ? std::vector<std::uint8_t>(array->Bytes().begin(), array->Bytes().end())
                 : std::vector<std::uint8_t>{};
}

// Offers two set-ups. Start() makes a bare link over m_form's presenter, with a controller whose
// reply waits run on the fake clock. LinkedWindow() makes a separate window that has its own link,
// packet and controller. Both talk to m_keypad and use the same prompter, scripted dialogs and
// registry.
class ControllerLinkTest : public test::KeypadFixture {
  protected:
    // A keypad made with `options`, and the link over a fresh window.
    void Start(sim::KeypadOptions options = {}) {
        // A second Start() in one test replaces the keypad with a new one on its own terminal, so
        // the scripted port is set again each time.
        m_keypad = std::make_unique<sim::SimKeypad>(std::move(options));
        m_dialogs.port = m_keypad->Path();
        // The link starts out with /dev/ttyS0 as its port. A test that later finds the keypad's
        // path in the settings has thereby shown that the dialog's answer was taken over.
        m_link = std::make_unique<ControllerLink>(ControllerLinkDeps{
            .prompter = m_prompter,
            .timers = m_timers,
            .dialogs = m_dialogs,
            .registry = m_registry,
            .presenter = m_form.Presenter(),
            .controller = m_controller,
            .ports =
                [this] {
                    return std::vector<std::string>{m_keypad->Path(), "/dev/null"};
                },
            .settings = {"/dev/ttyS0", "57600"}});
        // Keeps each value the bar takes, since a transfer puts the bar back to 0 and its peak
        // could not be read afterwards.
        QObject::connect(
            m_link.get(), &ControllerLink::barMoved, [this](int value) { m_bar.push_back(value); });
    }

    // Connects, answering "Save the current file?" with No, and steps the heartbeat wait until
    // the keypad's heartbeat is seen.
    void Connect() {
        // Queued first because ConnectOrDisconnect asks the question before it returns. Each
        // Connect() therefore adds one box to the counts the tests compare.
        m_prompter.QueueAnswer(controls::kIdNo);
        m_link->ConnectOrDisconnect();
        // A failed assertion here leaves this helper but not the calling test, which goes on with
        // its next statement.
        ASSERT_EQ(m_link->State(), ConnectionState::Connecting);
        ASSERT_TRUE(m_link->Waiting());
        StepUntilHeartbeat();
        ASSERT_EQ(m_link->State(), ConnectionState::Connected);
    }

    // The reader ends a chunk at a pause in the data, so each heartbeat is let through before
    // the next step of the wait.
    void StepUntilHeartbeat() { StepUntilHeartbeat(*m_link); }

    // Each round sends a heartbeat, waits in real time until the read counter shows its bytes,
    // then moves the timers by 200 ms. Fifty rounds come to 10000 ms, short of the link's 11000 ms
    // limit, so the loop cannot run the wait into its timeout when it starts from a fresh wait.
    void StepUntilHeartbeat(ControllerLink& link) {
        for (int round = 0; round < 50 && link.Waiting(); ++round) {
            const QString read = link.ReadPanel();
            m_keypad->SendHeartbeat();
            // The result is dropped on purpose: when the counter does not move within 500 ms, the
            // next round simply sends another heartbeat.
            static_cast<void>(QTest::qWaitFor([&] { return link.ReadPanel() != read; }, 500));
            m_timers.Advance(200);
        }
    }

    // Pannora's window with its own link to m_keypad, shown: its dialogs answered by the script
    // and its port list holding the keypad, unless a test gives its own.
    std::unique_ptr<TfrmQVXController> LinkedWindow(
        LinkDialogs* dialogs = nullptr,
        std::optional<std::vector<std::string>> ports = std::nullopt) {
        // Needs m_keypad to exist already; this helper does not create it.
        m_dialogs.port = m_keypad->Path();
        // No argument means a list with the keypad in it, while an empty vector stands for a
        // machine on which no port was found.
        const std::vector<std::string> found =
            ports.value_or(std::vector<std::string>{m_keypad->Path()});
        ControllerFormDeps deps = FormDeps(com::Make<serial::QVXControllerPacket>());
        // Unlike m_controller, this one is not handed the fixture's fake clock.
        deps.controller = com::Make<serial::QVXController>();
        deps.dialogs = dialogs ? dialogs : &m_dialogs;
        deps.registry = &m_registry;
        // Captured by value, because the window calls this after the local vector is gone.
        deps.ports = [found] { return found; };
        // front() on an empty vector is undefined, so an empty list starts the window with an
        // empty port.
        deps.serial = {found.empty() ? std::string() : found.front(), "57600"};
        auto window = std::make_unique<TfrmQVXController>(std::move(deps));
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // qWaitFor runs the event loop between its looks, which lets results queued for this thread
    // arrive while the test waits.
    bool Until(const std::function<bool()>& done) { return QTest::qWaitFor(done, kIoMs); }

    // Answers the next modal dialog of type D as a person would, once it shows.
    template <typename D>
    static void WhenShown(std::function<void(D&)> answer) {
        // One look every 5 ms makes 2000 looks in the ten seconds allowed.
        constexpr int kLooks = kIoMs / 5;
        // Polling is needed because a modal dialog holds up the call that opened it. The test
        // therefore arms this before it triggers the action. The timer has no parent and deletes
        // itself once it has answered or given up.
        auto* timer = new QTimer;
        auto looks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, looks, answer = std::move(answer)] {
            // Null both when no modal dialog is up and when the one on top is of another type, so
            // several of these can be armed at once and each waits for its own dialog.
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog && ++*looks < kLooks) {
                return;
            }
            // Stopped before answering, as the answer may run the event loop and the timer would
            // fire again. The deletion is deferred because this code runs inside the timer's own
            // signal.
            timer->stop();
            timer->deleteLater();
            if (dialog) {
                answer(*dialog);
            } else {
                ADD_FAILURE() << "the dialog never showed";
            }
        });
        timer->start(5);
    }

    // The text must match exactly, including any mnemonic sign. A click on a disabled button does
    // nothing, so callers still have to check the effect.
    static void ClickButton(QDialog& dialog, const QString& text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // The connect dialog: `port` typed into the port box over what it shows, then Connect.
    static void TypePortAndConnect(const std::string& port, std::string* shown = nullptr) {
        // The port is copied into the callback, but `shown` is written through later, when the
        // dialog opens, and must live until then.
        WhenShown<TConnectDlg>([port, shown](TConnectDlg& dialog) {
            if (shown) {
                *shown = dialog.ComPort();
            }
            QLineEdit* edit =
                dialog.findChild<QComboBox*>(QStringLiteral("cmbComPort"))->lineEdit();
            // Key clicks insert into the text that is there, so the box is emptied first. An empty
            // `port` then leaves it empty.
            edit->clear();
            QTest::keyClicks(edit, QString::fromStdString(port));
            ClickButton(dialog, QStringLiteral("Connect"));
        });
    }

    // The texts in the order shown, with the save questions among them.
    std::vector<QString> Boxes() const {
        std::vector<QString> texts;
        for (const auto& shown : m_prompter.Prompts()) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    platform::registry::Registry m_registry;
    ScriptedLinkDialogs m_dialogs;
    com::ComPtr<serial::QVXControllerPacket> m_packet = com::Make<serial::QVXControllerPacket>();
    TfrmQVXController m_form{FormDeps(m_packet)};
    // The keypad's reply waits run on the timers' fake clock; the port keeps real time.
    com::ComPtr<IQVXController> m_controller = com::Make<serial::QVXController>(
        m_timers.FakeClock(), platform::sync::RealClock(), serial::kTiming);
    std::unique_ptr<sim::SimKeypad> m_keypad;
    // Declared after the keypad, the controller, the window and the dialogs it works with, so it
    // is destroyed before them.
    std::unique_ptr<ControllerLink> m_link;
    std::vector<int> m_bar;
};

TEST_F(ControllerLinkTest, SilentPort_ElevenSecondsThenTheConnectBoxOnce) {
    Start();
    m_prompter.QueueAnswer(controls::kIdNo);  // "Save the current file?"
    m_link->ConnectOrDisconnect();
    EXPECT_EQ(m_link->State(), ConnectionState::Connecting);
    EXPECT_FALSE(m_link->ConnectItemEnabled());
    EXPECT_FALSE(m_link->TransfersEnabled());
    EXPECT_EQ(m_link->BarMaximum(), 11000);
    // 10800 ms is still inside the 11000 ms wait. The 400 ms added below bring the total to 11200
    // and end it.
    m_timers.Advance(10800);
    EXPECT_EQ(m_link->BarValue(), 10800);
    // Queued just before the step that runs out the wait, since that is what brings up the box.
    m_prompter.QueueAnswer(controls::kIdOk);
    m_timers.Advance(400);
    ASSERT_TRUE(Until([&] { return m_link->State() == ConnectionState::NotConnected; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_link->BarValue(), 0);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "Unable to connect to the controller,\n\rplease check your connection and "
              "communication settings.");
    EXPECT_FALSE(m_link->Connected());
    EXPECT_TRUE(m_link->StatusPanel().startsWith(QStringLiteral("Error : ")));
    EXPECT_TRUE(m_link->ToolConnectEnabled());
    // The settings chosen in the dialog were stored.
    const auto stored = ReadSerialSettings(m_registry, "");
    // The choice is kept although this attempt never reached the connected state.
    EXPECT_EQ(stored.comPort, m_keypad->Path());
    EXPECT_EQ(stored.baudRate, "57600");
    EXPECT_EQ(m_dialogs.shownPorts, (std::vector<std::string>{m_keypad->Path(), "/dev/null"}));
}

TEST_F(ControllerLinkTest, Configured_UploadMakesTheKeypadsImageTheDocument) {
    sim::KeypadOptions options;
    options.image = HelloImage();
    Start(options);
    // Set before connecting, because the question follows the keypad's first heartbeat.
    m_dialogs.syncAnswers = {kSyncUpload};
    Connect();
    ASSERT_TRUE(Until([&] { return !m_dialogs.syncFactoryDefaults.empty(); }));
    EXPECT_FALSE(m_dialogs.syncFactoryDefaults[0]);
    EXPECT_TRUE(m_link->Configured());
    // The panel reads like "R : 0", so skipping four characters leaves the number. It is noted
    // here to measure the bytes read from this point on.
    const long readBefore = m_link->ReadPanel().mid(4).toLong();
    // Both conditions are needed: Busy may still be false before the transfer begins, and Modified
    // turns true when the keypad's image has become the document.
    ASSERT_TRUE(Until([&] { return m_form.Presenter().Modified() && !m_link->Busy(); }));
    const sim::KeypadImage sent = HelloImage();
    EXPECT_EQ(PacketBytes(*m_packet),
              std::vector<std::uint8_t>(sent.bytes.begin(), sent.bytes.end()));
    EXPECT_GE(m_link->ReadPanel().mid(4).toLong() - readBefore, 2196);
    EXPECT_EQ(m_form.Presenter().DocumentName(), QStringLiteral("default.qcf"));
    // Modified and in sync at once: the document now equals what the keypad holds but differs from
    // what was last saved.
    EXPECT_TRUE(m_form.Presenter().InSync());
    EXPECT_TRUE(m_link->TransfersEnabled());
    EXPECT_EQ(m_link->BarValue(), 0);
    EXPECT_FALSE(m_bar.empty());
    // User 1's active LCD text is the keypad's.
    m_form.Views()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form.LCDEdit(ControllerPresenter::kActive)->text(), QStringLiteral("HELLO"));

    // An error event with code 0 changes only the status text.
    const std::size_t boxes = m_prompter.Prompts().size();
    const QString status = m_link->StatusPanel();
    m_controller->FireLastControllerError();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_prompter.Prompts().size(), boxes);
    EXPECT_NE(m_link->StatusPanel(), status);
    EXPECT_TRUE(m_link->Connected());
    EXPECT_TRUE(m_link->TransfersEnabled());
}

// A keypad that is not configured makes the dialog open in its factory defaults form, and Download
// then sends the window's document to it.
TEST_F(ControllerLinkTest, FactoryDefaults_DownloadLeavesTheKeypadHoldingTheDocument) {
    sim::KeypadOptions options;
    options.configured = false;
    Start(options);
    m_dialogs.syncAnswers = {kSyncDownload};
    Connect();
    ASSERT_TRUE(Until([&] { return !m_dialogs.syncFactoryDefaults.empty(); }));
    EXPECT_TRUE(m_dialogs.syncFactoryDefaults[0]);
    ASSERT_TRUE(m_keypad->WaitForDownloads(1, kIoMs));
    // The keypad can have its image before the link has finished its side of the transfer, so both
    // ends are waited for.
    ASSERT_TRUE(Until([&] { return !m_link->Busy(); }));
    const auto held = m_keypad->CurrentImage();
    EXPECT_EQ(std::vector<std::uint8_t>(held.begin(), held.end()), PacketBytes(*m_packet));
    ASSERT_FALSE(m_bar.empty());
    // The bar has already gone back to 0, so the peak is taken from the recorded values; it has to
    // reach the image's full 1958 bytes.
    EXPECT_EQ(*std::max_element(m_bar.begin(), m_bar.end()), kImageSize);
    EXPECT_EQ(m_link->BarValue(), 0);
    EXPECT_TRUE(m_link->TransfersEnabled());
    EXPECT_TRUE(m_form.Presenter().InSync());
}

// A step of the fake clock that a test moves on its own, and the real time each one takes at
// the tests' floor for the serial library's limits.
constexpr int kClockStepMs = 100;
constexpr int kRealStepMs = kClockStepMs / test::kSerialSpeed;

// Moves the fake clock in steps until `done`, at most `limitMs`; the reply wait may start at any
// moment, so the time it took is bounded from below by the caller.
bool AdvanceUntil(test::ManualTimerSource& timers, int limitMs, const std::function<bool()>& done) {
    // Real time is allowed first in each round, so that threads can react to the last move of the
    // clock. With a limit of 4000 the loop makes at most 41 moves of 100 ms.
    for (int elapsed = 0; elapsed <= limitMs; elapsed += kClockStepMs) {
        if (QTest::qWaitFor(done, kRealStepMs)) {
            return true;
        }
        timers.Advance(kClockStepMs);
    }
    // One last wait in real time with the clock at rest, for work that was already under way after
    // the final move.
    return QTest::qWaitFor(done, kIoMs);
}

constexpr const char* kNoCommunication =
    "Unable to communicate with the controller,\n\rplease check your connection.";

TEST_F(ControllerLinkTest, UploadUnanswered_TheBoxAfterTheReplyWaitThenAnUploadWorks) {
    sim::KeypadOptions options;
    options.image = HelloImage();
    // The keypad goes quiet when it is asked for its image, while connecting still works.
    options.faults.silentAt = {sim::KeypadStep::Upload};
    Start(options);
    m_dialogs.syncAnswers = {kSyncUpload};
    Connect();
    ASSERT_TRUE(Until([&] { return m_link->Busy(); }));
    // Nothing happens while the fake clock stands still, and no second transfer starts.
    ASSERT_TRUE(Until([&] { return m_keypad->Commands().ends_with('1'); }));
    // Taken once the upload command has arrived at the keypad, so the comparison below would show
    // even one further command.
    const std::string commands = m_keypad->Commands();
    m_link->FromController();
    m_link->ToController();
    // Gives a wrongly started transfer time to reach the keypad before the commands are compared.
    QTest::qWait(100);
    EXPECT_EQ(m_keypad->Commands(), commands);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(m_link->Busy());
    m_prompter.QueueAnswer(controls::kIdOk);
    ASSERT_TRUE(AdvanceUntil(m_timers, 4000, [&] { return !m_link->Busy(); }));
    // Leaves time for a second box to appear, which makes the exact count below meaningful.
    // Several tests here pause for the same reason.
    QTest::qWait(50);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], QString::fromUtf8(kNoCommunication));
    EXPECT_FALSE(m_link->Connected());
    EXPECT_TRUE(m_link->ToolConnectEnabled());
    EXPECT_EQ(m_link->BarValue(), 0);

    // The keypad answers again: reconnecting and uploading works.
    m_keypad->SetFaults({});
    m_dialogs.syncAnswers = {kSyncUpload};
    // The failure closed the connection, so the way back to a transfer starts with a full connect,
    // including its save question.
    Connect();
    ASSERT_TRUE(Until([&] { return m_form.Presenter().Modified() && !m_link->Busy(); }));
    const sim::KeypadImage sent = HelloImage();
    EXPECT_EQ(PacketBytes(*m_packet),
              std::vector<std::uint8_t>(sent.bytes.begin(), sent.bytes.end()));
    EXPECT_EQ(Boxes().size(), 3u);  // and the second "Save the current file?"
}

TEST_F(ControllerLinkTest, ClosingMidTransfer_JoinsTheTransferAndDisconnects) {
    sim::KeypadOptions options;
    options.faults.silentAt = {sim::KeypadStep::Upload};
    Start(options);
    m_dialogs.syncAnswers = {kSyncUpload};
    Connect();
    ASSERT_TRUE(Until([&] { return m_link->Busy(); }));
    // The transfer thread waits on the fake clock: another thread moves it while the window
    // closes, as real time would.
    std::atomic<bool> closed{false};
    // Resetting the link blocks this thread until the transfer has ended, and the transfer ends
    // when its reply wait runs out on the fake clock. Without a second thread to move that clock
    // neither would finish.
    std::thread clock([&] {
        while (!closed) {
            m_timers.FakeClock().Advance(kClockStepMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(kRealStepMs));
        }
    });
    m_link.reset();
    // Set after the link is gone, and the helper is joined before the timers are used from this
    // thread again.
    closed = true;
    clock.join();
    QCoreApplication::processEvents();
    // The controller's connection was let go: a new window connects through it again.
    Start();
    // The same m_controller serves the new link, so a connection it still held would make this
    // connect fail. The new keypad has no faults.
    m_dialogs.syncAnswers = {kSyncUpload};
    Connect();
    ASSERT_TRUE(Until([&] { return m_form.Presenter().Modified() && !m_link->Busy(); }));
}

TEST_F(ControllerLinkTest, DownloadCut_OneBoxThenADownloadWorks) {
    sim::KeypadOptions options;
    options.configured = false;
    // The keypad stops acknowledging part way through the image, so the download breaks off after
    // it has begun.
    options.faults.ackAfterChunk = 1;
    Start(options);
    m_dialogs.syncAnswers = {kSyncDownload};
    // The cut comes at the keypad's pace, so its box is answered before connecting.
    m_prompter.QueueAnswer(controls::kIdNo);  // "Save the current file?"
    m_prompter.QueueAnswer(controls::kIdOk);
    // The steps of Connect() are written out because that helper ends by asserting Connected, and
    // the cut may already have ended the connection by then.
    m_link->ConnectOrDisconnect();
    StepUntilHeartbeat();
    // Waits for the box and the disconnect together, as one can be visible slightly before the
    // other.
    ASSERT_TRUE(
        AdvanceUntil(m_timers, 8000, [&] { return Boxes().size() >= 2 && !m_link->Connected(); }));
    QTest::qWait(50);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], QString::fromUtf8(kNoCommunication));
    EXPECT_FALSE(m_link->Busy());
    EXPECT_TRUE(m_link->ToolConnectEnabled());
    // An image that arrived in part does not count as taken.
    EXPECT_EQ(m_keypad->ImagesTaken(), 0u);

    m_keypad->SetFaults({});
    m_dialogs.syncAnswers = {kSyncDownload};
    Connect();
    ASSERT_TRUE(m_keypad->WaitForDownloads(1, kIoMs));
    ASSERT_TRUE(Until([&] { return !m_link->Busy(); }));
    const auto held = m_keypad->CurrentImage();
    EXPECT_EQ(std::vector<std::uint8_t>(held.begin(), held.end()), PacketBytes(*m_packet));
    EXPECT_TRUE(m_form.Presenter().InSync());
    // The first save question, the communication box, and the save question of the second connect.
    EXPECT_EQ(Boxes().size(), 3u);
}

TEST_F(ControllerLinkTest, Dialogs_ConnectListsPortsAndRatesSyncShowsBothStates) {
    TConnectDlg connect({"/dev/ttyUSB0", "/dev/ttyS0"});
    auto* ports = connect.findChild<QComboBox*>(QStringLiteral("cmbComPort"));
    auto* rates = connect.findChild<QComboBox*>(QStringLiteral("cmbBaudRate"));
    ASSERT_TRUE(ports && rates);
    ASSERT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->itemText(0), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ports->itemText(1), QStringLiteral("/dev/ttyS0"));
    ASSERT_EQ(rates->count(), 2);
    EXPECT_EQ(rates->itemText(0), QStringLiteral("57600"));
    EXPECT_EQ(rates->itemText(1), QStringLiteral("38400"));
    // Each box's caption, ending in one colon.
    std::vector<QString> captions;
    for (const QLabel* label : connect.findChildren<QLabel*>()) {
        captions.push_back(label->text());
    }
    // findChildren returns the labels in the order of the object tree, which is of no interest
    // here, so the captions are sorted before comparing.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions,
              (std::vector<QString>{QStringLiteral("Baud Rate:"), QStringLiteral("COM Port:")}));
    connect.SetComPort("/dev/ttyS0");
    connect.SetBaudRate("38400");
    EXPECT_EQ(connect.ComPort(), "/dev/ttyS0");
    EXPECT_EQ(connect.BaudRate(), "38400");
    connect.show();
    test::SaveScreenshot(connect, QStringLiteral("pannora_connect_dialog"));

    for (const bool factory : {false, true}) {
        TSyncDlg sync(factory);
        sync.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(sync.UploadButton()->isEnabled(), !factory);
        // The hint follows the pointer, so an Enter event is sent by hand in place of a mouse.
        // With factory defaults the button is disabled, and its hint still has to change.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(sync.UploadButton(), &enter);
        // Compared with the flag itself, so the text must appear for factory defaults and must be
        // absent otherwise.
        EXPECT_EQ(sync.Hint().startsWith(QStringLiteral("Factory Defaults")), factory)
            << sync.Hint().toStdString();
        test::SaveScreenshot(sync,
                             factory ? QStringLiteral("pannora_sync_factory_defaults")
                                     : QStringLiteral("pannora_sync_configured"));
    }
}

TEST_F(ControllerLinkTest, CancelInTheSyncDialog_Disconnects) {
    Start();
    // Cancel is answered after the keypad was found, so the link has to go from Connected back to
    // NotConnected by itself.
    m_dialogs.syncAnswers = {controls::kIdCancel};
    Connect();
    ASSERT_TRUE(Until([&] { return m_link->State() == ConnectionState::NotConnected; }));
    EXPECT_FALSE(m_link->Connected());
    EXPECT_EQ(m_link->ConnectItemText(), QStringLiteral("Connect..."));
    EXPECT_EQ(Boxes().size(), 1u);  // only "Save the current file?"
}

// Connecting and disconnecting reload the key on view into its editors, and write nothing.
TEST_F(ControllerLinkTest, ConnectThenCancel_WithAKeyOnView_LeavesTheDocumentUnmodified) {
    m_form.Views()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    // Key 3 is the first user key, the one on view after the switch. Without a key in the editors
    // the reload this test is about would not happen.
    ASSERT_EQ(m_form.Presenter().CurrentKey(), 3);
    Start();
    m_dialogs.syncAnswers = {controls::kIdCancel};
    Connect();
    ASSERT_TRUE(Until([&] { return m_link->State() == ConnectionState::NotConnected; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_form.Presenter().Modified());
    EXPECT_TRUE(m_form.Presenter().CanClose());
}

TEST_F(ControllerLinkTest, FourBadImages_OneBoxConnectionStaysOpen) {
    sim::KeypadOptions options;
    // The keypad spoils the checksum of four images in a row. The link then gives up the upload
    // with a box of its own, but keeps the connection, unlike the case of a keypad that does not
    // answer.
    options.faults.badChecksums = 4;
    Start(options);
    m_dialogs.syncAnswers = {kSyncUpload};
    Connect();
    m_prompter.QueueAnswer(controls::kIdOk);
    ASSERT_TRUE(Until([&] { return m_prompter.Prompts().size() >= 2 && !m_link->Busy(); }));
    QTest::qWait(50);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], QStringLiteral("Unable to upload the Controller settings"));
    EXPECT_TRUE(m_link->Connected());
    EXPECT_TRUE(m_link->TransfersEnabled());
}

TEST_F(ControllerLinkTest, RegistryUnusable_ConnectsAndWarnsOnce) {
    // A registry folder that is a file can hold no hive.
    const std::filesystem::path blocked = m_env.Root() / "blocked";
    { std::ofstream(blocked) << "not a folder"; }
    // Replaced before Start(), so that the link is built over the registry that cannot store
    // anything.
    m_registry = platform::registry::Registry(blocked);
    Start();
    // Answers are used in the order of the boxes: the settings are stored, and the warning raised,
    // before the save question.
    m_prompter.QueueAnswer(controls::kIdOk);  // the warning
    m_prompter.QueueAnswer(controls::kIdNo);  // "Save the current file?"
    m_link->ConnectOrDisconnect();
    EXPECT_EQ(m_link->State(), ConnectionState::Connecting);
    ASSERT_FALSE(m_prompter.Prompts().empty());
    EXPECT_EQ(m_prompter.Prompts()[0].text,
              QStringLiteral("The connection settings could not be saved."));
    // The chosen port applies to this session even though it could not be written down.
    EXPECT_EQ(m_link->Settings().comPort, m_keypad->Path());
    EXPECT_EQ(m_prompter.Prompts().size(), 2u);
}

TEST_F(ControllerLinkTest, MissingPort_TheConnectBoxOnce) {
    Start();
    // Set after Start(), which would otherwise put the keypad's own path here.
    m_dialogs.port = (m_env.Root() / "ttyGone").string();
    m_prompter.QueueAnswer(controls::kIdNo);
    m_prompter.QueueAnswer(controls::kIdOk);
    m_link->ConnectOrDisconnect();
    ASSERT_TRUE(Until([&] { return m_prompter.Prompts().size() >= 2; }));
    QTest::qWait(50);
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(m_link->State(), ConnectionState::NotConnected);
}

TEST_F(ControllerLinkTest, FailedConnect_SaysWhyOnce_TheNextConnectWorks) {
    const std::filesystem::path plainFile = m_env.Root() / "not-a-terminal";
    { std::ofstream(plainFile) << "text"; }
    constexpr const char* kConnectBox =
        "Unable to connect to the controller,\n\rplease check your connection and "
        "communication settings.";

    // Each row is one port and what the window must say about it. Where `opened` is false the port
    // is refused before the save question, so that row shows one box and the others two.
    const struct {
        const char* name;
        std::string port;
        bool opened;  // tried to open, after the save question
        QString box;
        QString status;
    } cases[] = {
        {"no port",
         "  ",
         false,
         "Unable to connect to the controller:\n\rNo COM port was chosen.",
         "Error : No COM port was chosen."},
        {"missing device",
         (m_env.Root() / "ttyGone").string(),
         true,
         kConnectBox,
         "Error : Unable to open"},
        {"not a terminal", plainFile.string(), true, kConnectBox, "Error : "},
        {"separator in a name that leads nowhere",
         (m_env.Root() / "by-path" / "pci-0000:00:14.0").string(),
         false,
         "Unable to connect to the controller:\n\rA COM port's name cannot hold ':' or ','.",
         "Error : A COM port's name cannot hold ':' or ','."},
    };

    Start();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Read anew for each row, because the good connect at the end of the previous row added
        // its own save question.
        const std::size_t before = m_prompter.Prompts().size();
        m_dialogs.port = row.port;
        if (row.opened) {
            m_prompter.QueueAnswer(controls::kIdNo);  // "Save the current file?"
        }
        m_prompter.QueueAnswer(controls::kIdOk);
        m_link->ConnectOrDisconnect();
        // `opened` counts as 0 or 1 in the sum: with 5 boxes before, an opened row waits for 7 and
        // a refused one for 6.
        ASSERT_TRUE(Until([&] { return m_prompter.Prompts().size() >= before + 1 + row.opened; }));
        // The status is matched by its beginning, so a row can leave out the part of the message
        // that gives the particular cause.
        ASSERT_TRUE(Until([&] { return m_link->StatusPanel().startsWith(row.status); }))
            << m_link->StatusPanel().toStdString();
        QTest::qWait(50);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1 + row.opened);
        EXPECT_EQ(boxes.back(), row.box);
        EXPECT_EQ(m_link->State(), ConnectionState::NotConnected);
        EXPECT_TRUE(m_link->ToolConnectEnabled());

        // The keypad's port connects at once: nothing of the failed try was left open.
        m_dialogs.port = m_keypad->Path();
        // Cancel drops the connection again, which leaves the link disconnected for the next row.
        m_dialogs.syncAnswers = {controls::kIdCancel};
        Connect();
        ASSERT_TRUE(Until([&] { return m_link->State() == ConnectionState::NotConnected; }));
    }
    // A port refused before opening was not remembered.
    EXPECT_EQ(ReadSerialSettings(m_registry, "").comPort, m_keypad->Path());
}

TEST_F(ControllerLinkTest, LinkWithASeparatorInItsName_OpensTheDeviceItLeadsTo) {
    Start();
    // Colons separate the port from its parameters in the text used for opening, so this name
    // could not be put there as it is. The link resolves it to the terminal it points at.
    const std::filesystem::path link = m_env.Root() / "pci-0000:00:14.0-usb-0:1:1.0-port0";
    std::filesystem::create_symlink(m_keypad->Path(), link);
    m_dialogs.port = link.string();
    m_dialogs.syncAnswers = {controls::kIdCancel};
    Connect();
    // Checks the resolved form directly: the keypad's own path, then the rate and the fixed line
    // parameters.
    EXPECT_EQ(ControllerLink::OpenText({link.string(), "57600"}),
              QString::fromStdString(m_keypad->Path() + ":57600,N,8,1"));
    // The name as typed is the one remembered.
    EXPECT_EQ(ReadSerialSettings(m_registry, "").comPort, link.string());
}

TEST_F(ControllerLinkTest, ConnectDialog_TakesATypedPathAndShowsTheLastPort) {
    TConnectDlg connect({"/dev/ttyS0"});
    auto* ports = connect.findChild<QComboBox*>(QStringLiteral("cmbComPort"));
    ASSERT_NE(ports, nullptr);
    EXPECT_TRUE(ports->isEditable());
    // The last port used, though the list does not hold it.
    connect.SetComPort("/dev/pts/7");
    // A port outside the list is shown in the edit field without being added, so the count stays
    // at 1. A listed port selects its entry instead.
    EXPECT_EQ(connect.ComPort(), "/dev/pts/7");
    EXPECT_EQ(ports->count(), 1);
    connect.SetComPort("/dev/ttyS0");
    EXPECT_EQ(ports->currentIndex(), 0);
    ports->lineEdit()->clear();
    QTest::keyClicks(ports->lineEdit(), QStringLiteral("/dev/serial/by-id/usb-keypad-if00"));
    EXPECT_EQ(connect.ComPort(), "/dev/serial/by-id/usb-keypad-if00");
    connect.show();
    test::SaveScreenshot(connect, QStringLiteral("pannora_connect_dialog_typed"));
}

TEST_F(ControllerLinkTest, DefaultUnit_NoEndsIt_YesResetsTheKeypadAndDisconnects) {
    Start();
    m_dialogs.syncAnswers = {kSyncUpload};
    Connect();
    ASSERT_TRUE(Until([&] { return m_form.Presenter().Modified() && !m_link->Busy(); }));
    // With No the command ends there and the connection stays; with Yes, queued next, the keypad
    // is reset and let go.
    m_prompter.QueueAnswer(controls::kIdNo);
    m_link->DefaultUnit();
    EXPECT_TRUE(m_link->Connected());
    m_prompter.QueueAnswer(controls::kIdYes);
    m_link->DefaultUnit();
    EXPECT_FALSE(m_link->Connected());
    EXPECT_EQ(m_link->State(), ConnectionState::NotConnected);
    EXPECT_FALSE(m_keypad->Configured());
    // Looks for the reset line anywhere among the lines the keypad received, since connecting and
    // uploading left others there.
    bool sent = false;
    for (const std::string& line : m_keypad->Lines()) {
        sent = sent || line == "#.. PRGMWXC 1 0";
    }
    EXPECT_TRUE(sent);
}

TEST_F(ControllerLinkTest, Commands_ByState) {
    sim::KeypadOptions options;
    options.configured = false;
    Start(options);

    // The flags stand in the order in which `check` compares them, so the rows below can be read
    // from left to right.
    struct Row {
        const char* state;
        bool connectItem, transfers, toolConnect, toolDisconnect, defaultUnit;
        const char* text;
    };

    const auto check = [&](const Row& row) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(m_link->ConnectItemEnabled(), row.connectItem);
        EXPECT_EQ(m_link->TransfersEnabled(), row.transfers);
        EXPECT_EQ(m_link->ToolConnectEnabled(), row.toolConnect);
        EXPECT_EQ(m_link->ToolDisconnectEnabled(), row.toolDisconnect);
        EXPECT_EQ(m_link->DefaultUnitEnabled(), row.defaultUnit);
        EXPECT_EQ(m_link->ConnectItemText(), QString::fromLatin1(row.text));
    };
    check({"not connected", true, false, true, false, false, "Connect..."});
    m_prompter.QueueAnswer(controls::kIdNo);
    m_link->ConnectOrDisconnect();
    // While the heartbeat is awaited the item already reads "Disconnect" but is disabled like the
    // rest, so the wait cannot be broken off from there.
    check({"waiting", false, false, false, false, false, "Disconnect"});
    EXPECT_FALSE(m_link->ApplyEnabled());
    // Upload is no answer for a keypad with factory defaults: the connection stays.
    m_dialogs.syncAnswers = {kSyncUpload};
    StepUntilHeartbeat();
    ASSERT_TRUE(Until([&] { return !m_dialogs.syncFactoryDefaults.empty(); }));
    // These are the states of a connected link at rest, so they also show that the refused upload
    // started no transfer.
    check({"connected", true, true, false, true, true, "Disconnect"});
    EXPECT_EQ(ControllerLink::OpenText({"/dev/ttyS0", "57600"}),
              QStringLiteral("/dev/ttyS0:57600,N,8,1"));
}

}  // namespace
}  // namespace keypad

namespace keypad {
namespace {

// The window with a link: the lamp, the "Connection" panel and the commands follow it.
TEST_F(ControllerLinkTest, Window_LampPanelsAndCommandsFollowTheLink) {
    // Made before the window, whose port list and scripted answer take the keypad's path.
    m_keypad = std::make_unique<sim::SimKeypad>();
    auto owned = LinkedWindow();
    TfrmQVXController& window = *owned;
    auto* lamp = window.findChild<TConnectionLamp*>(QStringLiteral("ledConnectionStatus"));
    auto* panel = window.findChild<QLabel*>(QStringLiteral("Connection"));
    ASSERT_TRUE(lamp && panel);
    EXPECT_EQ(lamp->Color(), QColor(Qt::red));
    EXPECT_EQ(panel->text(), QStringLiteral("Not connected"));
    EXPECT_TRUE(window.Action(QStringLiteral("actConnect"))->isEnabled());
    EXPECT_FALSE(window.Action(QStringLiteral("actToController"))->isEnabled());

    m_prompter.QueueAnswer(controls::kIdNo);
    window.Action(QStringLiteral("actConnect"))->trigger();
    EXPECT_EQ(lamp->Color(), QColor(Qt::yellow));
    EXPECT_EQ(panel->text(), QStringLiteral("Connecting..."));
    EXPECT_FALSE(window.Action(QStringLiteral("actConnect"))->isEnabled());
    // Scripted before the heartbeats. The Connected state is checked straight after them, and the
    // effect of Cancel is then awaited through the event loop.
    m_dialogs.syncAnswers = {controls::kIdCancel};
    StepUntilHeartbeat(*window.Link());
    EXPECT_EQ(panel->text(), QStringLiteral("Connected"));
    EXPECT_EQ(lamp->Color(), QColor(0, 255, 0));
    EXPECT_EQ(window.Action(QStringLiteral("actConnect"))->text(), QStringLiteral("Disconnect"));
    // The keypad's sync question is cancelled: disconnected again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->text() == "Not connected"; }, kIoMs));
    EXPECT_EQ(lamp->Color(), QColor(Qt::red));
}

// One button for each command; the connection buttons' hints name the controller for what they
// would do now.
TEST_F(ControllerLinkTest, Window_ToolBarShowsEachCommandOnce_ConnectionHintsFollowTheLink) {
    m_keypad = std::make_unique<sim::SimKeypad>();
    auto window = LinkedWindow();
    auto* tools = window->findChild<QToolBar*>(QStringLiteral("tbTools"));
    ASSERT_NE(tools, nullptr);
    QAction& toolConnect = *window->Action(QStringLiteral("tbConnect"));
    QAction& toolDisconnect = *window->Action(QStringLiteral("tbDisconnect"));
    // Compares the buttons without separators, in order. The enabled connection button names the
    // Controller in its hint, and the disabled one speaks of a device.
    const auto check = [&](bool connected) {
        SCOPED_TRACE(connected ? "connected" : "not connected");
        QStringList texts;
        for (QAction* item : tools->actions()) {
            if (!item->isSeparator()) {
                texts << item->text();
            }
        }
        EXPECT_EQ(texts,
                  (QStringList{"&New",
                               "&Open...",
                               "&Save",
                               "Connect",
                               "Disconnect",
                               "From Controller",
                               "To Controller",
                               "Help"}));
        EXPECT_EQ(toolConnect.isEnabled(), !connected);
        EXPECT_EQ(toolDisconnect.isEnabled(), connected);
        EXPECT_EQ(toolConnect.toolTip(),
                  connected ? QStringLiteral("Connect to device")
                            : QStringLiteral("Connect to Controller"));
        EXPECT_EQ(toolDisconnect.toolTip(),
                  connected ? QStringLiteral("Disconnect from Controller")
                            : QStringLiteral("Disconnect from device"));
    };
    check(false);
    // Upload is chosen so that the link stays connected after the question, which the second check
    // needs.
    m_dialogs.syncAnswers = {kSyncUpload};
    m_prompter.QueueAnswer(controls::kIdNo);  // "Save the current file?"
    toolConnect.trigger();
    StepUntilHeartbeat(*window->Link());
    // Not being busy is also true before the upload starts, so the Disconnect button is waited for
    // as well.
    ASSERT_TRUE(Until([&] { return !window->Link()->Busy() && toolDisconnect.isEnabled(); }));
    check(true);
    toolDisconnect.trigger();
    EXPECT_EQ(window->Link()->State(), ConnectionState::NotConnected);
    check(false);
}

// As a person does on a machine whose port list finds nothing: the simulated keypad's path typed
// into the connect dialog, a download, an upload (each after the keypad was verified), a
// disconnect; then a connect with the port box emptied, and again with the path.
TEST_F(ControllerLinkTest, Window_TypedPortPath_DownloadUploadThenAnEmptyPortAndAgain) {
    sim::KeypadOptions options;
    options.image = HelloImage();
    m_keypad = std::make_unique<sim::SimKeypad>(std::move(options));
    // The real dialogs are used here, answered through their widgets. They are declared before the
    // window, which keeps a pointer to them.
    PlainLinkDialogs dialogs;
    auto window = LinkedWindow(&dialogs, std::vector<std::string>{});
    dialogs.SetParent(window.get());
    ControllerLink& link = *window->Link();
    QAction& connect = *window->Action(QStringLiteral("actConnect"));
    const std::string path = m_keypad->Path();

    // Both answers are armed before the trigger, because the connect dialog blocks inside it. The
    // second keeps looking until the synchronisation dialog shows.
    TypePortAndConnect(path);
    WhenShown<TSyncDlg>(
        [](TSyncDlg& sync) { ClickButton(sync, QStringLiteral("Download to Controller")); });
    m_prompter.QueueAnswer(controls::kIdNo);  // "Save the current file?"
    connect.trigger();
    StepUntilHeartbeat(link);
    ASSERT_TRUE(Until([&] { return m_keypad->ImagesTaken() == 1 && !link.Busy(); }));
    // One V for connecting, one more before the transfer, then 2 for the download. The upload
    // further down adds V and 1 in the same way.
    EXPECT_EQ(m_keypad->Commands(), "VV2");
    const auto held = m_keypad->CurrentImage();
    EXPECT_EQ(std::vector<std::uint8_t>(held.begin(), held.end()),
              PacketBytes(window->Presenter().Packet()));

    // An upload replaces the document, so it asks the save question too.
    m_prompter.QueueAnswer(controls::kIdNo);
    window->Action(QStringLiteral("actFromController"))->trigger();
    ASSERT_TRUE(Until([&] { return !link.Busy() && m_keypad->Commands().ends_with("V1G"); }));
    ASSERT_TRUE(Until([&] { return link.TransfersEnabled(); }));
    EXPECT_EQ(PacketBytes(window->Presenter().Packet()),
              std::vector<std::uint8_t>(held.begin(), held.end()));
    connect.trigger();
    EXPECT_EQ(link.State(), ConnectionState::NotConnected);
    // The two save questions, from the connect and from the upload; disconnecting asks nothing.
    EXPECT_EQ(m_prompter.Prompts().size(), 2u);

    // The last port is shown again; emptied, the connect says why.
    std::string shown;
    TypePortAndConnect("", &shown);
    // Only one answer is needed: an empty port is refused before the save question comes up.
    m_prompter.QueueAnswer(controls::kIdOk);
    connect.trigger();
    EXPECT_EQ(shown, path);
    ASSERT_EQ(m_prompter.Prompts().size(), 3u);
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QStringLiteral("Unable to connect to the controller:\n\rNo COM port was chosen."));
    // The whole text, which a narrow window shortens.
    const auto* status =
        dynamic_cast<controls::ElidedLabel*>(window->findChild<QLabel*>(QStringLiteral("Status")));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->FullText(), QStringLiteral("Error : No COM port was chosen."));
    EXPECT_EQ(link.State(), ConnectionState::NotConnected);

    TypePortAndConnect(path);
    WhenShown<TSyncDlg>([](TSyncDlg& sync) { ClickButton(sync, QStringLiteral("Cancel")); });
    m_prompter.QueueAnswer(controls::kIdNo);
    connect.trigger();
    StepUntilHeartbeat(link);
    EXPECT_EQ(link.State(), ConnectionState::Connected);
    ASSERT_TRUE(Until([&] { return link.State() == ConnectionState::NotConnected; }));
}

TEST_F(ControllerLinkTest, Window_ConnectedAndDuringADownload) {
    sim::KeypadOptions options;
    options.configured = false;
    m_keypad = std::make_unique<sim::SimKeypad>(std::move(options));
    auto window = LinkedWindow();
    ControllerLink& link = *window->Link();
    // Limits the handler to one picture, taken from inside the progress signal while the transfer
    // is still running.
    bool pictured = false;
    QObject::connect(&link, &ControllerLink::barMoved, [&](int value) {
        // Values of 0 are passed over, so the picture shows a bar that has begun to fill.
        if (value > 0 && link.Busy() && !pictured) {
            pictured = true;
            test::SaveScreenshot(*window, QStringLiteral("pannora_download"));
        }
    });
    m_dialogs.syncAnswers = {kSyncDownload};
    m_prompter.QueueAnswer(controls::kIdNo);  // "Save the current file?"
    window->Action(QStringLiteral("actConnect"))->trigger();
    StepUntilHeartbeat(link);
    ASSERT_TRUE(Until([&] { return m_keypad->ImagesTaken() == 1 && !link.Busy(); }));
    // Without this a download that never reported progress would go unnoticed, with no picture
    // saved.
    EXPECT_TRUE(pictured);
    EXPECT_TRUE(link.Connected());
    test::SaveScreenshot(*window, QStringLiteral("pannora_connected"));
}

}  // namespace
}  // namespace keypad
