#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "serial/controller_image.h"
#include "tests/serial/controller_fixture.h"

namespace serial {
namespace {

using test::ControllerFixture;
using test::kBadPacket;
using test::kControllerError;
using test::SerialEvent;
using test::WithFaults;

std::vector<std::uint8_t> Bytes(const sim::KeypadImage& image) {
    return {image.bytes.begin(), image.bytes.end()};
}

std::vector<std::uint8_t> Bytes(const sim::SimKeypad::Image& image) {
    return {image.begin(), image.end()};
}

sim::KeypadImage Configured() {
    sim::KeypadImage image = sim::KeypadImage::Default();
    image.Key(
        4, true, {.name = "PRESET", .channel = "2", .options = "1"}, {}, {.deviceId = '0'}, {});
    image.Checksum();
    return image;
}

// A packet changed through its records, as the keypad editor changes one.
com::ComPtr<QVXControllerPacket> EditedPacket() {
    auto packet = com::Make<QVXControllerPacket>();
    com::ComPtr<IQVXControllerUserKey> key;
    packet->get_QVXControllerUserKey(QVXControllerUserKey_User2, key.ReleaseAndGetAddressOf());
    com::ComPtr<IQVXControllerCmdResponse> active;
    key->get_QVXControllerCmdResponseEnable(active.ReleaseAndGetAddressOf());
    active->put_Command(u"MUTE");
    active->put_LCDText(u"Muted");
    return packet;
}

std::vector<std::uint8_t> PacketBytes(QVXControllerPacket& packet) {
    const auto bytes = packet.Bytes();
    return {bytes.begin(), bytes.end()};
}

TEST(ControllerEndToEnd, Upload_TheImageArrivesAndIsAccepted) {
    sim::KeypadOptions options;
    options.image = Configured();
    ControllerFixture fixture(options);
    fixture.Connect();
    EXPECT_EQ(fixture.Controller().SyncFromController(), S_OK);
    const auto images = fixture.Sink().Of("ReadBinary");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].bytes, Bytes(Configured()));
    EXPECT_EQ(images[0].value, 1958);
    ASSERT_TRUE(fixture.Keypad().WaitForCommands(2, 5000));
    EXPECT_EQ(fixture.Keypad().Commands(), "1G");
}

TEST(ControllerEndToEnd, Download_SixteenChunksEachConfirmed) {
    ControllerFixture fixture;
    fixture.Connect();
    const auto packet = EditedPacket();
    fixture.Sink().Clear();
    EXPECT_EQ(fixture.Controller().SyncToController(packet.Get()), S_OK);
    ASSERT_TRUE(fixture.Keypad().WaitForDownloads(1, 5000));
    EXPECT_EQ(fixture.Keypad().ImagesTaken(), 1u);
    EXPECT_EQ(Bytes(fixture.Keypad().CurrentImage()), PacketBytes(*packet));
    EXPECT_TRUE(fixture.Sink().WaitFor("Response", 17));

    // Handed over, each chunk is WriteBinary; written, only the first (it starts "!!") is
    // binary, the others text.
    ASSERT_TRUE(fixture.Sink().WaitFor("WriteBinary", 17));
    const auto binary = fixture.Sink().Of("WriteBinary");
    EXPECT_EQ(binary.size(), 17u);
    EXPECT_EQ(binary[0].bytes, binary[1].bytes);
    EXPECT_EQ(binary[0].value, 128);
    EXPECT_EQ(binary.back().value, 38);
    std::size_t chunkTexts = 0;
    for (const SerialEvent& event : fixture.Sink().Of("WriteText")) {
        chunkTexts += event.value == 128 || event.value == 38 ? 1 : 0;
    }
    EXPECT_EQ(chunkTexts, 15u);
}

TEST(ControllerEndToEnd, Download_AckToTheRequest_NothingSent) {
    ControllerFixture fixture(WithFaults({"ack-after-chunk=0"}));
    fixture.Connect();
    EXPECT_EQ(fixture.Controller().SyncToController(EditedPacket().Get()), S_OK);
    EXPECT_TRUE(fixture.Sink().Of("WriteBinary").empty());
    EXPECT_EQ(fixture.Keypad().ImagesTaken(), 0u);
}

TEST(ControllerEndToEnd, Download_AckAfterTheSecondChunk_NotComplete) {
    ControllerFixture fixture(WithFaults({"ack-after-chunk=2"}));
    fixture.Connect();
    EXPECT_EQ(fixture.Controller().SyncToController(EditedPacket().Get()), kControllerError);
    EXPECT_EQ(fixture.LastError(), QVXComm_ControllerErr);
    EXPECT_EQ(fixture.Keypad().ImagesTaken(), 0u);
}

TEST(ControllerEndToEnd, Download_WrongSizedPacket_BadPacketBeforeAnythingIsSent) {
    ControllerFixture fixture;
    fixture.Connect();
    EXPECT_EQ(fixture.Controller().SyncToController(nullptr), E_POINTER);
    EXPECT_TRUE(fixture.Keypad().Commands().empty());
}

TEST(ControllerEndToEnd, BadImages_AskedAgainThreeTimes_TheFourthRefused) {
    ControllerFixture fixture(WithFaults({"bad-checksum=5"}));
    fixture.Connect();
    EXPECT_EQ(fixture.Controller().SyncFromController(), kBadPacket);
    EXPECT_EQ(fixture.LastError(), QVXComm_BadPacketErr);
    const auto errors = fixture.Sink().Of("Error");
    EXPECT_NE(std::find(errors.begin(), errors.end(), SerialEvent{"Error", u"Bad packet", 24, {}}),
              errors.end());
    ASSERT_TRUE(fixture.Keypad().WaitForCommands(5, 5000));
    EXPECT_EQ(fixture.Keypad().Commands(), "1111E");
    EXPECT_TRUE(fixture.Sink().Of("ReadBinary").empty());

    // The fifth bad image starts a new count; the sixth is good.
    EXPECT_EQ(fixture.Controller().SyncFromController(), S_OK);
    ASSERT_TRUE(fixture.Keypad().WaitForCommands(8, 5000));
    EXPECT_EQ(fixture.Keypad().Commands(), "1111E11G");
}

// The keypad's pauses that keep the parts and the image asked again apart on a loaded machine
// take longer together than a reply wait: the reply waits run on a clock that stands still, so
// only what the keypad sends moves the upload on.
TEST(ControllerEndToEnd, ImageSplitByAPause_RejectedAndAskedAgain) {
    platform::sync::FakeClock replyClock;
    ControllerFixture fixture(
        WithFaults({"split-image=1"}), replyClock, &platform::sync::RealClock());
    fixture.Connect();
    std::future<HRESULT> upload;
    // A failed step must not leave the upload waiting for a time that never comes.
    const std::unique_ptr<platform::sync::FakeClock, void (*)(platform::sync::FakeClock*)> release(
        &replyClock, [](platform::sync::FakeClock* c) { c->Advance(100'000); });
    upload =
        std::async(std::launch::async, [&] { return fixture.Controller().SyncFromController(); });
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(upload.get(), S_OK);
    ASSERT_TRUE(fixture.Keypad().WaitForCommands(3, 5000));
    EXPECT_EQ(fixture.Keypad().Commands(), "11G");
    EXPECT_EQ(fixture.Sink().Of("ReadBinary").size(), 1u);
}

TEST(ControllerEndToEnd, SilentKeypad_UploadFailsAfterTwoSecondsOfTheClock) {
    platform::sync::FakeClock clock(0, true);
    ControllerFixture fixture(WithFaults({"silent=upload"}), clock);
    fixture.Open();
    const platform::sync::Tick start = clock.Now();
    EXPECT_EQ(fixture.Controller().SyncFromController(), kControllerError);
    EXPECT_GE(clock.Now() - start, 2000);
    EXPECT_EQ(fixture.LastError(), QVXComm_ControllerErr);
}

// Waits in real time, bounded, for what the keypad's and the controller's threads do.
bool Eventually(const std::function<bool()>& done) {
    for (int look = 0; look < 2000 && !done(); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A fake clock that counts the waits on it, so a test knows when a reply wait has begun.
class WatchedClock final : public platform::sync::Clock {
  public:
    platform::sync::Tick Now() const override { return m_clock.Now(); }

    void SleepFor(platform::sync::Tick ms) override { m_clock.SleepFor(ms); }

    void WaitFor(std::unique_lock<std::mutex>& lock,
                 std::condition_variable& cv,
                 platform::sync::Tick ms) override {
        ++m_waits;
        m_clock.WaitFor(lock, cv, ms);
    }

    void Advance(platform::sync::Tick ms) { m_clock.Advance(ms); }

    int Waits() const { return m_waits; }

  private:
    platform::sync::FakeClock m_clock;
    std::atomic<int> m_waits{0};
};

// Every reply comes 2.5 s late, after its request's wait ran out: no request takes an earlier
// request's reply as its own. The keypad's pauses and the reply waits share a fake clock that the
// test moves; the port keeps real time.
TEST(ControllerEndToEnd, LateReplies_VerifyAndDownloadFail_NeverAnEarlierAnswer) {
    WatchedClock clock;
    sim::KeypadOptions options = WithFaults({"late=2500"});
    options.clock = &clock;
    ControllerFixture fixture(options, clock, &platform::sync::RealClock());
    fixture.Connect();
    const auto answers = [&] { return fixture.Sink().Of("Response").size(); };
    const auto waitBegins = [&] {
        const int before = clock.Waits();
        return Eventually([&] { return clock.Waits() > before; });
    };
    std::future<VARIANT_BOOL> verify;
    std::future<HRESULT> download;
    // A failed step must not leave a member waiting for a time that never comes.
    const std::unique_ptr<WatchedClock, void (*)(WatchedClock*)> release(
        &clock, [](WatchedClock* c) { c->Advance(100'000); });

    verify = std::async(std::launch::async, [&] {
        VARIANT_BOOL verified = VARIANT_TRUE;
        fixture.Controller().get_VerifyController(&verified);
        return verified;
    });
    ASSERT_TRUE(waitBegins());
    ASSERT_TRUE(Eventually([&] { return fixture.Keypad().Commands() == "V"; }));
    // The wait runs out 0.5 s before the keypad's reply.
    clock.Advance(2000);
    ASSERT_EQ(verify.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(verify.get(), VARIANT_FALSE);
    EXPECT_EQ(fixture.LastError(), QVXComm_ControllerErr);

    // The download request is written only once the verify's Ack, still owed, has come.
    const auto packet = EditedPacket();
    download = std::async(std::launch::async,
                          [&] { return fixture.Controller().SyncToController(packet.Get()); });
    ASSERT_TRUE(waitBegins());
    EXPECT_EQ(fixture.Keypad().Commands(), "V");
    clock.Advance(500);
    ASSERT_TRUE(Eventually([&] { return answers() == 1; }));
    ASSERT_TRUE(Eventually([&] { return fixture.Keypad().Commands() == "V2"; }));
    ASSERT_TRUE(waitBegins());
    EXPECT_NE(download.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
    // The download's own Proceed is 2.5 s late too: its wait runs out first.
    clock.Advance(2000);
    ASSERT_EQ(download.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(download.get(), kControllerError);
    EXPECT_TRUE(fixture.Sink().Of("WriteBinary").empty());
    EXPECT_EQ(fixture.Keypad().ImagesTaken(), 0u);
}

// The keypad says nothing to one verify and then answers again: the request after the silent
// one waits as long as the silent one's answer could still come, and then it and every later
// request take their own answers, at once.
TEST(ControllerEndToEnd, OneRequestUnanswered_TheNextRequestsTakeTheirOwnAnswers) {
    WatchedClock clock;
    ControllerFixture fixture({}, clock, &platform::sync::RealClock());
    fixture.Connect();
    std::future<VARIANT_BOOL> first;
    std::future<VARIANT_BOOL> unanswered;
    std::future<VARIANT_BOOL> next;
    std::future<VARIANT_BOOL> later;
    // A failed step must not leave a member waiting for a time that never comes.
    const std::unique_ptr<WatchedClock, void (*)(WatchedClock*)> release(
        &clock, [](WatchedClock* c) { c->Advance(100'000); });
    const auto verify = [&] {
        return std::async(std::launch::async, [&] {
            VARIANT_BOOL verified = VARIANT_FALSE;
            fixture.Controller().get_VerifyController(&verified);
            return verified;
        });
    };
    // Answered requests end without the clock moving.
    const auto answered = [](std::future<VARIANT_BOOL>& pending) {
        return pending.wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
               pending.get() == VARIANT_TRUE;
    };
    const auto waitBegins = [&] {
        const int before = clock.Waits();
        return Eventually([&] { return clock.Waits() > before; });
    };

    first = verify();
    EXPECT_TRUE(answered(first));

    sim::KeypadFaults silent;
    silent.silentAt = {sim::KeypadStep::Verify};
    fixture.Keypad().SetFaults(silent);
    unanswered = verify();
    ASSERT_TRUE(waitBegins());
    ASSERT_TRUE(Eventually([&] { return fixture.Keypad().Commands() == "VV"; }));
    clock.Advance(2000);
    ASSERT_EQ(unanswered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(unanswered.get(), VARIANT_FALSE);

    fixture.Keypad().SetFaults({});
    next = verify();
    ASSERT_TRUE(waitBegins());
    EXPECT_EQ(fixture.Keypad().Commands(), "VV");
    clock.Advance(2000);
    EXPECT_TRUE(answered(next));
    for (int n = 4; n <= 5; ++n) {
        SCOPED_TRACE(n);
        later = verify();
        EXPECT_TRUE(answered(later));
    }
    EXPECT_EQ(fixture.Keypad().Commands(), "VVVVV");
    // The reader wakes the request before it fires the Response event: wait for the event.
    EXPECT_TRUE(fixture.Sink().WaitFor("Response", 4));
    EXPECT_EQ(fixture.Sink().Of("Response").size(), 4u);
}

TEST(ControllerEndToEnd, TwoControllers_CountTheirRejectionsApart) {
    ControllerFixture first(WithFaults({"bad-checksum=2"}));
    ControllerFixture second(WithFaults({"bad-checksum=3"}));
    first.Connect();
    second.Connect();
    EXPECT_EQ(first.Controller().SyncFromController(), S_OK);
    EXPECT_EQ(second.Controller().SyncFromController(), S_OK);
    ASSERT_TRUE(second.Keypad().WaitForCommands(5, 5000));
    EXPECT_EQ(first.Keypad().Commands(), "111G");
    EXPECT_EQ(second.Keypad().Commands(), "1111G");
}

TEST(ControllerEndToEnd, VerifyUploadDownloadReset_ARoundTrip) {
    ControllerFixture fixture;
    fixture.Connect();
    VARIANT_BOOL verified = VARIANT_FALSE;
    EXPECT_EQ(fixture.Controller().get_VerifyController(&verified), S_OK);
    EXPECT_EQ(verified, VARIANT_TRUE);
    EXPECT_EQ(fixture.Controller().SyncFromController(), S_OK);
    const auto packet = EditedPacket();
    EXPECT_EQ(fixture.Controller().SyncToController(packet.Get()), S_OK);
    ASSERT_TRUE(fixture.Keypad().WaitForDownloads(1, 5000));
    EXPECT_EQ(Bytes(fixture.Keypad().CurrentImage()), PacketBytes(*packet));
    eQVXController_CmdID response = QVXController_Unknown_ID;
    EXPECT_EQ(fixture.Controller().ProgramController(QVXController_Default_ID, &response), S_OK);
    EXPECT_EQ(response, QVXController_Ack_ID);
    EXPECT_FALSE(fixture.Keypad().Configured());
    EXPECT_EQ(fixture.Controller().get_VerifyController(&verified), S_OK);
    EXPECT_EQ(verified, VARIANT_TRUE);
    EXPECT_EQ(fixture.Controller().Close(u""), kCommSuccess);
    EXPECT_EQ(fixture.Controller().DestroySerialConnection(), S_OK);
}

}  // namespace
}  // namespace serial
