/*
 * Checks how a text such as "COM3:57600,N,8,1" is cut into its fields and how these are then laid
 * over a termios. Parsing looks at the number of parts; whether the rate and the data bits are
 * usable is decided when they are applied. Applying works on settings that already hold something,
 * so some tests fill c_cflag beforehand to see which bits are kept and which replaced.
 */
#include "serial/open_text.h"

#include <gtest/gtest.h>

namespace serial {
namespace {

TEST(OpenText_Parse, FivePartsAtLeast) {
    EXPECT_FALSE(ParseOpenText("COM3:57600"));
    EXPECT_FALSE(ParseOpenText("COM3:57600,N,8"));
    EXPECT_FALSE(ParseOpenText(""));
    // Doubled separators count as one, so these are still five parts with no empty field between
    // them.
    const auto text = ParseOpenText("COM3::57600,,N,8,1");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->port, "COM3");
    EXPECT_EQ(text->baud, "57600");
    EXPECT_EQ(text->parity, "N");
    EXPECT_EQ(text->dataBits, "8");
    EXPECT_EQ(text->stopBits, "1");
    EXPECT_EQ(text->flow, "");
    EXPECT_EQ(ParseOpenText("/dev/ttyUSB0:38400,N,8,1,H")->flow, "H");
}

TEST(OpenText_PortPath, NamesWithoutSlashLieUnderDev) {
    EXPECT_EQ(PortPath("ttyS0"), "/dev/ttyS0");
    EXPECT_EQ(PortPath("/dev/pts/4"), "/dev/pts/4");
}

// Dereferences the parse result unchecked, so the text must have at least five parts.
termios Applied(const std::string& text, tcflag_t cflagBefore = CS8) {
    termios settings{};
    settings.c_cflag = cflagBefore;
    EXPECT_TRUE(ApplyOpenText(settings, *ParseOpenText(text)));
    return settings;
}

TEST(OpenText_Apply, FieldsReachTheSettings) {
    const termios plain = Applied("p:57600,N,8,1");
    EXPECT_EQ(cfgetospeed(&plain), B57600);
    EXPECT_EQ(cfgetispeed(&plain), B57600);
    EXPECT_EQ(plain.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(plain.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(plain.c_cflag & CREAD, 0u);
    EXPECT_EQ(plain.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(plain.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(plain.c_iflag & (ICRNL | INLCR), 0u);

    struct Row {
        const char* text;
        tcflag_t cflagSet;
        tcflag_t cflagClear;
    };

    // CMSPAR fixes the parity bit: with PARODD it is a mark, without it a space. A single blank as
    // the parity field is therefore a value of its own and not a missing part.
    const Row rows[] = {
        {"p:9600,O,7,2", PARENB | PARODD | CSTOPB | CS7, CMSPAR},
        {"p:9600,E,5,1", PARENB | CS5, PARODD | CMSPAR | CSTOPB},
        {"p:9600,M,6,1", PARENB | PARODD | CMSPAR | CS6, 0},
        {"p:9600, ,8,1", PARENB | CMSPAR, PARODD},
        {"p:9600,N,8,1,H", CRTSCTS, PARENB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const termios settings = Applied(row.text);
        EXPECT_EQ(settings.c_cflag & row.cflagSet, row.cflagSet);
        EXPECT_EQ(settings.c_cflag & row.cflagClear, 0u);
    }
    const termios software = Applied("p:9600,N,8,1,S");
    EXPECT_EQ(software.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(software.c_cflag & CRTSCTS, 0u);
}

// Starts with odd parity and two stop bits. The lower-case 'n' and the stop bits "3" are not
// recognised and change nothing, while "1.5" clears CSTOPB. Flow control differs: an unknown
// letter there switches CRTSCTS off.
TEST(OpenText_Apply, UnknownLettersLeaveWhatWasFound) {
    const tcflag_t odd = PARENB | PARODD | CSTOPB | CS8;
    const termios lower = Applied("p:9600,n,8,3", odd);
    EXPECT_EQ(lower.c_cflag & (PARENB | PARODD | CSTOPB), PARENB | PARODD | CSTOPB);
    const termios oneAndAHalf = Applied("p:9600,n,8,1.5", odd);
    EXPECT_EQ(oneAndAHalf.c_cflag & CSTOPB, 0u);
    const termios flowOff = Applied("p:9600,N,8,1,x", CRTSCTS | CS8);
    EXPECT_EQ(flowOff.c_cflag & CRTSCTS, 0u);
}

// These texts have five parts and so parse; it is ApplyOpenText that refuses them.
TEST(OpenText_Apply, NonStandardRateOrDataBits_Refused) {
    for (const char* text : {"p:57601,N,8,1", "p:fast,N,8,1", "p:9600,N,9,1", "p:9600,N,4,1"}) {
        SCOPED_TRACE(text);
        termios settings{};
        EXPECT_FALSE(ApplyOpenText(settings, *ParseOpenText(text)));
    }
}

}  // namespace
}  // namespace serial
