/*
 * Tests SimKeypad from the far end of its serial path, then the options of its program. A typical
 * test builds a keypad, opens its Path() with a RawPort, sends one-letter commands and compares
 * the raw bytes that come back, then asks the keypad object what it recorded. The keypad works in
 * real time beside the test, so reads wait up to a deadline, and silence is shown by nothing
 * arriving for a short while. The two option tests at the end need no keypad.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/sim/keypad_options.h"
#include "tests/sim/sim_keypad.h"
#include "tests/support/temp_dir.h"

namespace sim {
namespace {

using Steady = std::chrono::steady_clock;

// The serial port's side, written and read as raw bytes (the keypad is tested without the
// serial library).
class RawPort {
  public:
    explicit RawPort(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        // Raw mode turns off echo, line buffering and the translation of line ends. Without it the
        // terminal layer would change "\r\n" and the binary bytes of an image on their way.
        termios settings{};
        ::tcgetattr(m_fd, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(m_fd, TCSANOW, &settings);
    }

    ~RawPort() { ::close(m_fd); }

    // As the serial library writes: an odd length gets one zero byte.
    void Send(std::string text) {
        // A command line is 17 characters and goes out as 18 bytes; "#.. UID\r\n" is 9 and goes
        // out as 10. A 128-byte chunk stays as it is.
        if (text.size() % 2 != 0) {
            text.push_back('\0');
        }
        // A failed assertion leaves only this method; the calling test runs on.
        ASSERT_EQ(::write(m_fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void Command(char code) { Send(std::string("#.. PRGMWXC 1 ") + code + "\r\n"); }

    // Reads until `count` bytes came or 5 s passed.
    std::string Read(std::size_t count) {
        const auto deadline = Steady::now() + std::chrono::seconds(5);
        std::string bytes;
        while (bytes.size() < count && Steady::now() < deadline) {
            pollfd entry{.fd = m_fd, .events = POLLIN, .revents = 0};
            // Waiting in slices of 50 ms lets the loop look at the deadline again. A timeout or an
            // interrupted poll just goes round once more.
            if (::poll(&entry, 1, 50) <= 0) {
                continue;
            }
            char buffer[4096];
            // Asks for no more than is still wanted, so later bytes stay in the port for the next
            // read. With 10 of 17 bytes in hand it asks for at most 7.
            const ssize_t got = ::read(m_fd, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got > 0) {
                bytes.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return bytes;
    }

    // As many bytes as `expected` holds, then whatever else comes within 100 ms: nothing more
    // than expected, and nothing at all when nothing is expected.
    std::string Expect(const std::string& expected) {
        std::string got = expected.empty() ? std::string() : Read(expected.size());
        // Surplus bytes make the result longer than expected, so the caller's comparison fails on
        // them as well as on missing ones.
        got += ReadFor(100);
        return got;
    }

    // Whatever comes within `ms`.
    std::string ReadFor(int ms) {
        std::string bytes;
        pollfd entry{.fd = m_fd, .events = POLLIN, .revents = 0};
        // The wait starts anew after each piece, so ms is the longest gap allowed between bytes,
        // not the total time. The loop ends once the line has been quiet that long.
        while (::poll(&entry, 1, ms) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

  private:
    int m_fd;
};

// The keypad's answers have the same form as the commands, 17 characters, which is why the tests
// read 17 bytes for one answer.
std::string Reply(char code) {
    return std::string("#.. PRGMWXC 1 ") + code + "\r\n";
}

std::string Bytes(const KeypadImage& image) {
    return {image.bytes.begin(), image.bytes.end()};
}

// Short silences keep the many keypads built here quick: 10 ms around an image instead of the
// default 100. The configured flag and the image keep their defaults, and the fault tests count on
// a keypad that answers Verify with 'G'.
KeypadOptions Quick(KeypadFaults faults = {}) {
    KeypadOptions options;
    options.quietMs = 10;
    options.splitPauseMs = 50;
    options.faults = std::move(faults);
    return options;
}

TEST(SimKeypad_Verify, AckWhenConfigured_ErrorInTheFactoryState) {
    for (const bool configured : {true, false}) {
        KeypadOptions options = Quick();
        options.configured = configured;
        SimKeypad keypad(options);
        RawPort port(keypad.Path());
        port.Command('V');
        EXPECT_EQ(port.Read(17), Reply(configured ? 'G' : 'E'));
    }
}

TEST(SimKeypad_Inbound, PaddedLinesRecorded) {
    SimKeypad keypad(Quick());
    RawPort port(keypad.Path());
    port.Command('V');
    port.Read(17);
    port.Send("#.. UID\r\n");
    // The UID line is not counted as a command, so this wait is over with the 'V' alone. The loop
    // below waits for the second line itself, using ReadFor as a 10 ms pause.
    ASSERT_TRUE(keypad.WaitForCommands(1, 5000));
    const auto deadline = Steady::now() + std::chrono::seconds(5);
    while (keypad.Lines().size() < 2 && Steady::now() < deadline) {
        port.ReadFor(10);
    }
    EXPECT_EQ(keypad.Lines(), (std::vector<std::string>{"#.. PRGMWXC 1 V", "#.. UID"}));
    const auto received = keypad.Received();
    ASSERT_GE(received.size(), 18u);
    // The 'V' line fills bytes 0 to 16, so index 17 is the zero byte added by Send. It is kept in
    // the raw record but must not appear at the head of the next line.
    EXPECT_EQ(received[17], 0);
    EXPECT_EQ(keypad.Commands(), "V");
}

TEST(SimKeypad_Upload, ImageThenAcceptOrAgain) {
    KeypadImage mine = KeypadImage::Default();
    // Offset 32 + 960 + 10 = 1002. The edit makes the image differ from the default, so the test
    // shows that the image given in the options is the one sent. The checksum is made after the
    // edit.
    mine.Text(32 + 240 * 4 + 10, "PRESET");
    mine.Checksum();
    KeypadOptions options = Quick();
    options.image = mine;
    SimKeypad keypad(options);
    RawPort port(keypad.Path());
    port.Command('1');
    EXPECT_EQ(port.Read(KeypadImage::kSize), Bytes(mine));
    port.Command('1');
    EXPECT_EQ(port.Read(KeypadImage::kSize), Bytes(mine));
    // The accepting 'G' is the third command. No answer is read for it, so the test waits on the
    // keypad's own count instead.
    port.Command('G');
    EXPECT_TRUE(keypad.WaitForCommands(3, 5000));
    EXPECT_EQ(keypad.Commands(), "11G");
}

// What the keypad sends unasked (a heartbeat, a split image's second part) is followed by the
// settling silence before its next image, so that the reader ends a chunk between them.
TEST(SimKeypad_Upload, AfterUnaskedTextTheImageWaitsTheSettle) {
    KeypadFaults faults;
    // Only the first image is split; its second part then counts as unasked text before the second
    // image.
    faults.splitImages = 1;
    KeypadOptions options = Quick(faults);
    options.settleMs = 300;
    SimKeypad keypad(options);
    RawPort port(keypad.Path());
    const std::string image = Bytes(KeypadImage::Default());
    // Taken before the heartbeat, so the time measured can only be longer than the keypad's own
    // silence. Both checks are lower bounds, and a slow machine cannot fail them.
    const auto before = Steady::now();
    keypad.SendHeartbeat();
    ASSERT_EQ(port.Read(9), "#.. UID\r\n");
    port.Command('1');
    ASSERT_EQ(port.Read(KeypadImage::kSize), image);
    EXPECT_GE(Steady::now() - before, std::chrono::milliseconds(options.settleMs));
    port.Command('1');
    ASSERT_EQ(port.Read(KeypadImage::kSize), image);
    // With a settle of 300 ms and a split pause of 50 ms this is 650 ms: one settle after the
    // heartbeat, the pause inside the first image, and one settle after its second part.
    EXPECT_GE(Steady::now() - before,
              std::chrono::milliseconds(2 * options.settleMs + options.splitPauseMs));
}

TEST(SimKeypad_Download, ChunksEachAnsweredThenTaken) {
    KeypadOptions options = Quick();
    // Starts in the factory state so that the last check shows the download itself made the keypad
    // configured.
    options.configured = false;
    SimKeypad keypad(options);
    RawPort port(keypad.Path());
    KeypadImage image = KeypadImage::Default();
    image.Text(32 + 240 * 7 + 10, "MACRO");
    image.Checksum();
    port.Command('2');
    ASSERT_EQ(port.Read(17), Reply('P'));
    const std::string bytes = Bytes(image);
    // The next chunk goes out only after the answer to the one before. At the end substr shortens
    // the chunk by itself if fewer than 128 bytes are left.
    for (std::size_t sent = 0; sent < bytes.size(); sent += 128) {
        port.Send(bytes.substr(sent, 128));
        ASSERT_EQ(port.Read(17), Reply('P')) << "after byte " << sent;
    }
    // The answer to the last chunk does not have to mean that the image is stored already, so the
    // test waits for the download to be counted before it looks at the result.
    ASSERT_TRUE(keypad.WaitForDownloads(1, 5000));
    EXPECT_EQ(keypad.ImagesTaken(), 1u);
    const auto taken = keypad.CurrentImage();
    EXPECT_EQ(Bytes(image), std::string(taken.begin(), taken.end()));
    EXPECT_TRUE(keypad.Configured());
}

TEST(SimKeypad_Reset, BackToTheDefaultImageAndFactoryState) {
    KeypadImage mine = KeypadImage::Default();
    // One changed byte is enough to tell this image from the default that the reset must bring
    // back.
    mine.bytes[31] = '2';
    mine.Checksum();
    KeypadOptions options = Quick();
    options.image = mine;
    SimKeypad keypad(options);
    RawPort port(keypad.Path());
    port.Command('0');
    // Reading the answer first puts the reset behind us before the keypad's state is queried from
    // the test's side.
    EXPECT_EQ(port.Read(17), Reply('G'));
    EXPECT_FALSE(keypad.Configured());
    const auto image = keypad.CurrentImage();
    EXPECT_EQ(std::string(image.begin(), image.end()), Bytes(KeypadImage::Default()));
    port.Command('V');
    EXPECT_EQ(port.Read(17), Reply('E'));
}

TEST(SimKeypad_Heartbeat, OnDemandAndPeriodic) {
    {
        SimKeypad keypad(Quick());
        RawPort port(keypad.Path());
        keypad.SendHeartbeat();
        EXPECT_EQ(port.Read(9), "#.. UID\r\n");
    }
    KeypadOptions options = Quick();
    options.heartbeatPeriodMs = 20;
    SimKeypad keypad(options);
    RawPort port(keypad.Path());
    // No command is sent, so both 9-byte heartbeats must come from the 20 ms period alone.
    EXPECT_EQ(port.Read(18), "#.. UID\r\n#.. UID\r\n");
}

TEST(SimKeypad_Faults, EachBendsItsStep) {
    struct Row {
        const char* spec;
        char command;
        std::string expected;  // empty: nothing comes
    };

    const KeypadImage image = KeypadImage::Default();
    std::string badChecksum = Bytes(image);
    // Swaps the byte between '1' and '2', so it differs from the good image whatever it was. This
    // row expects the fault to make the same change, and no other.
    badChecksum[1952] = badChecksum[1952] == '1' ? '2' : '1';
    // The noise comes before the real answer and does not replace it. A short image lacks just its
    // last byte, while a split one arrives complete, as Read waits across the pause. With
    // ack-after-chunk=0 the 'G' answers the command itself, before any chunk. The late row checks
    // only that the answer still comes, not how long it took.
    const Row rows[] = {
        {"silent=verify", 'V', ""},
        {"error=verify", 'V', Reply('E')},
        {"error=upload", '1', Reply('E')},
        {"silent=upload", '1', ""},
        {"ack-after-chunk=0", '2', Reply('G')},
        {"error=download", '2', Reply('E')},
        {"silent=download", '2', ""},
        {"error=reset", '0', Reply('E')},
        {"garbage", 'V', "%% keypad noise %%\r\n" + Reply('G')},
        {"bad-checksum=1", '1', badChecksum},
        {"short-image=1", '1', Bytes(image).substr(0, KeypadImage::kSize - 1)},
        {"split-image=1", '1', Bytes(image)},
        {"late=30", 'V', Reply('G')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spec);
        KeypadFaults faults;
        std::string error;
        ASSERT_TRUE(ApplyKeypadFault(row.spec, faults, error)) << error;
        // A new keypad for each row, so that no fault or half-finished download carries over to
        // the next.
        SimKeypad keypad(Quick(faults));
        RawPort port(keypad.Path());
        port.Command(row.command);
        EXPECT_EQ(port.Expect(row.expected), row.expected);
    }
}

TEST(SimKeypad_Faults, ChunkFaults) {
    struct Row {
        const char* spec;
        std::string first;   // the answer to chunk 1
        std::string second;  // to chunk 2
    };

    const Row rows[] = {
        {"ack-after-chunk=2", Reply('P'), Reply('G')},
        {"error=chunk", Reply('E'), ""},
        {"silent=chunk", "", ""},
    };
    const std::string bytes = Bytes(KeypadImage::Default());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spec);
        KeypadFaults faults;
        std::string error;
        ASSERT_TRUE(ApplyKeypadFault(row.spec, faults, error));
        SimKeypad keypad(Quick(faults));
        RawPort port(keypad.Path());
        port.Command('2');
        // A fault at the chunk step leaves the answer to the '2' command alone; it shows only from
        // the first chunk on.
        ASSERT_EQ(port.Read(17), Reply('P'));
        port.Send(bytes.substr(0, 128));
        EXPECT_EQ(port.Expect(row.first), row.first);
        port.Send(bytes.substr(128, 128));
        // After an error the keypad no longer answers chunks, so nothing is expected for the
        // second one.
        EXPECT_EQ(port.Expect(row.second), row.second);
        // Only 256 bytes were sent, less than an image, so even the early 'G' must not count as an
        // image taken.
        EXPECT_EQ(keypad.ImagesTaken(), 0u);
    }
}

TEST(SimKeypad_Options, ParsedAndAllInTheHelp) {
    KeypadProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseKeypadOptions({"--heartbeat",
                                    "1000",
                                    "--factory",
                                    "--fault",
                                    "bad-checksum=2",
                                    "--fault",
                                    "silent=chunk",
                                    "--split-pause",
                                    "300"},
                                   options,
                                   error))
        << error;
    EXPECT_EQ(options.keypad.heartbeatPeriodMs, 1000);
    EXPECT_FALSE(options.keypad.configured);
    EXPECT_EQ(options.keypad.faults.badChecksums, 2);
    EXPECT_TRUE(options.keypad.faults.silentAt.count(KeypadStep::Chunk));
    EXPECT_EQ(options.keypad.splitPauseMs, 300);

    // The cases are a missing value, a negative time, an unknown step, a value on a fault that
    // takes none, a fault without its value, an unknown fault and an unknown option. The first
    // entry names its type because the compiler cannot deduce one from the nested braces alone.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--heartbeat"},
                                                {"--heartbeat", "-5"},
                                                {"--fault", "silent=nowhere"},
                                                {"--fault", "garbage=1"},
                                                {"--fault", "late"},
                                                {"--fault", "unknown"},
                                                {"--port", "1"}}) {
        KeypadProgramOptions ignored;
        EXPECT_FALSE(ParseKeypadOptions(bad, ignored, error)) << bad.front();
    }
    const std::string help = KeypadHelp();
    // The list is kept by hand: a new option or fault is checked against the help only once it is
    // added here.
    for (const char* option : {"--heartbeat",
                               "--image",
                               "--factory",
                               "--quiet",
                               "--split-pause",
                               "--fault",
                               "--help",
                               "silent=STEP",
                               "error=STEP",
                               "ack-after-chunk=N",
                               "bad-checksum=N",
                               "short-image=N",
                               "split-image=N",
                               "garbage",
                               "late=MS"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(SimKeypad_Options, ImageFileMustBeOneWholeImage) {
    test::TempDir dir;
    KeypadImage hello = KeypadImage::Default();
    hello.Key(3, true, {.name = "PRESET"}, {}, {.lcdText = "HELLO"}, {});
    hello.Checksum();
    const auto whole = dir.Path() / "hello.qcf";
    const auto shortFile = dir.Path() / "short.qcf";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is parsed.
    std::ofstream(whole, std::ios::binary)
        .write(reinterpret_cast<const char*>(hello.bytes.data()), KeypadImage::kSize);
    std::ofstream(shortFile, std::ios::binary) << "!!7A6";

    KeypadProgramOptions options;
    std::string error;
    // With --factory first, the configured flag checked below can only come from --image.
    ASSERT_TRUE(ParseKeypadOptions({"--factory", "--image", whole.string()}, options, error))
        << error;
    EXPECT_TRUE(options.keypad.configured);
    EXPECT_EQ(options.keypad.image.bytes, hello.bytes);

    // One file opens but has the wrong size, the other cannot be opened. Both errors must name the
    // file, and the default image must survive.
    for (const auto& bad : {shortFile, dir.Path() / "missing.qcf"}) {
        KeypadProgramOptions untouched;
        EXPECT_FALSE(ParseKeypadOptions({"--image", bad.string()}, untouched, error));
        EXPECT_NE(error.find(bad.filename().string()), std::string::npos) << error;
        EXPECT_EQ(untouched.keypad.image.bytes, KeypadImage::Default().bytes);
    }
}

}  // namespace
}  // namespace sim
