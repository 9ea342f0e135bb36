// The rules of the site and unit property dialogs without a display: zone texts and their
// offsets, the clock command, the validation orders and texts, meters, channels and device ids.

#include <gtest/gtest.h>

#include "console/shell/site_properties_presenter.h"
#include "console/shell/unit_properties.h"
#include "console/shell/unit_properties_presenter.h"

namespace shell {
namespace {

// The offset is hours plus minutes over sixty, and the sign covers both parts: +05:45 gives 5 +
// 45/60 = 5.75, and -03:30 gives -(3 + 30/60) = -3.5. In "(GMT) Nothing between" the parenthesis
// follows the first T at once, so there is nothing to read and the result is 0. A text without a
// capital T also gives 0 and raises no error, so callers cannot tell such a text from UTC.
TEST(SitePropertiesRules, ZoneOffsetsReadTheTextBetweenTheFirstTAndTheParenthesis) {
    const struct {
        const char* display;
        double hours;
    } cases[] = {
        {"(GMT+05:45) Asia/Kathmandu", 5.75},
        {"(GMT-03:30) America/St_Johns", -3.5},
        {"(GMT+00:00) UTC", 0},
        {"(GMT) Nothing between", 0},
        {"no capital tee here", 0},
        {"", 0},
    };

    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ZoneOffsetHours(QString::fromLatin1(c.display)), c.hours) << c.display;
    }
    EXPECT_EQ(ZoneDisplayText("Asia/Kathmandu"), QStringLiteral("(GMT+05:45) Asia/Kathmandu"));
    // The names go in out of order and come back sorted by offset, west to east. St_Johns keeps
    // summer time, yet its text must read -03:30 on whatever day the test runs, so the display
    // uses the standard offset and not the one in force today.
    const QStringList zones = ZoneList({"Asia/Kathmandu", "America/St_Johns", "UTC"});
    EXPECT_EQ(zones,
              QStringList({QStringLiteral("(GMT-03:30) America/St_Johns"),
                           QStringLiteral("(GMT+00:00) UTC"),
                           QStringLiteral("(GMT+05:45) Asia/Kathmandu")}));
}

// ZoneList sorts the three names by offset, so the expected indexes mean 0 St_Johns, 1 UTC and 2
// Kathmandu. In the first case the stored text is cut short but still finds entry 2, although the
// computer's zone would have given 1: the stored text is tried first. Where neither the stored
// text nor the computer's zone can be found, the answer is index 1.
TEST(SitePropertiesRules, StoredZoneFallsBackToTheComputersZoneThenTheSecondEntry) {
    const QStringList zones = ZoneList({"America/St_Johns", "UTC", "Asia/Kathmandu"});

    const struct {
        const char* stored;
        QByteArray computer;
        int expected;
    } cases[] = {
        {"(GMT+05:45) Asia/Kath", "UTC", 2},
        {"(GMT+01:00) Somewhere/Else", "Asia/Kathmandu", 2},
        {"", "America/St_Johns", 0},
        {"(GMT+01:00) Somewhere/Else", "", 1},
        {"(GMT+01:00) Somewhere/Else", "Europe/Nowhere", 1},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(FindZone(zones, QString::fromLatin1(c.stored), c.computer), c.expected)
            << c.stored << " / " << c.computer.constData();
    }
    // With no zones there is no second entry to fall back on, so the result is -1 and must not be
    // used as an index unchecked.
    EXPECT_EQ(FindZone({}, QStringLiteral("x"), "UTC"), -1);
}

// A new site takes the computer's zone wherever the system names one: by its own entry, else
// by another name of it or by its offset; only a zone the system cannot name falls back.
TEST(SitePropertiesRules, ComputersZoneIsFoundByItsNameThenByItsOffset) {
    // UTC-14:00 and UTC-13:00 sort to the front, which makes the fallback entry one that no
    // computer zone in the cases could reach by its offset. Several entries share an offset on
    // purpose: at zero, Europe/Lisbon must find UTC and not Africa/Abidjan, and at three hours
    // Etc/GMT-3 must find UTC+03:00 and not Europe/Istanbul. The sign in Etc names is reversed, so
    // Etc/GMT-3 lies three hours east.
    const QStringList zones = ZoneList({"UTC-14:00",
                                        "UTC-13:00",
                                        "Africa/Abidjan",
                                        "UTC",
                                        "UTC+00:00",
                                        "Europe/Berlin",
                                        "America/New_York",
                                        "Asia/Kolkata",
                                        "Europe/Istanbul",
                                        "UTC+03:00"});

    const struct {
        QByteArray computer;
        const char* expected;
    } cases[] = {
        {"Etc/UTC", "(GMT+00:00) UTC"},
        {"UTC", "(GMT+00:00) UTC"},
        {"Europe/Berlin", "(GMT+01:00) Europe/Berlin"},
        {"America/New_York", "(GMT-05:00) America/New_York"},
        {"Asia/Kolkata", "(GMT+05:30) Asia/Kolkata"},
        // Not listed: another zone of the same offset.
        {"Asia/Calcutta", "(GMT+05:30) Asia/Kolkata"},
        {"Europe/Lisbon", "(GMT+00:00) UTC"},
        {"Etc/GMT-3", "(GMT+03:00) UTC+03:00"},
        // No zone the system can name: the second entry.
        {"", "(GMT-13:00) UTC-13:00"},
        {"Europe/Nowhere", "(GMT-13:00) UTC-13:00"},
    };

    for (const auto& c : cases) {
        const int found = FindZone(zones, QString(), c.computer);
        // Comparing texts keeps the cases independent of the sorted positions. QStringList::value
        // gives an empty string for an index out of range, so a result of -1 fails the comparison
        // instead of reading outside the list.
        EXPECT_EQ(zones.value(found), QString::fromLatin1(c.expected)) << c.computer.constData();
    }
}

// The last number is the weekday, with Sunday as 1 and Saturday as 7. QDate::dayOfWeek counts from
// Monday as 1 to Sunday as 7, so its number cannot be sent unchanged: Wednesday 31 December 2008
// is 3 there and 4 in the command, and Sunday 13 December 2026 is 7 there and 1 here. Hours,
// minutes and seconds keep their leading zeros.
TEST(SitePropertiesRules, ClockCommandCarriesDateTimeAndWeekdayFromSunday) {
    EXPECT_EQ(ClockCommand(QDate(2008, 12, 31), QTime(23, 59, 58)),
              QStringLiteral("#** CLOCK 31 12 2008 23 59 58 4"));
    EXPECT_EQ(ClockCommand(QDate(2026, 12, 13), QTime(1, 2, 3)),
              QStringLiteral("#** CLOCK 13 12 2026 01 02 03 1"));
    EXPECT_EQ(ClockCommand(QDate(2026, 12, 19), QTime(0, 0, 0)),
              QStringLiteral("#** CLOCK 19 12 2026 00 00 00 7"));
}

TEST(SitePropertiesRules, ValidationStopsAtTheFirstFaultInOrder) {
    const QString smtpWithoutMail = QStringLiteral(
        "If the SMTP Server IP Address is set\r\nthen the Email Address cannot be blank");
    const QString mailWithoutSmtp = QStringLiteral(
        "If the Email Address is set then the\r\nSMTP Server IP Address must be set");

    // Builds each case from a default form, which is itself accepted, so the fault found comes
    // from the fields the case changes.
    const auto with = [](auto change) {
        SiteForm form;
        change(form);
        return form;
    };

    const struct {
        const char* name;
        SiteForm form;
        QString expected;  // empty: accepted
    } cases[] = {
        {"all zero", SiteForm(), {}},
        {"server 1 broadcast",
         with([](SiteForm& f) { f.time1 = f.time2 = QStringLiteral("10.0.0.255"); }),
         QStringLiteral("Invalid Time Server 1 address")},
        {"server 2 network zero",
         with([](SiteForm& f) {
             f.time1 = QStringLiteral("0.0.0.0");
             f.time2 = QStringLiteral("0.1.2.3");
         }),
         QStringLiteral("Invalid Time Server 2 address")},
        {"manager",
         with([](SiteForm& f) { f.snmpIP = QStringLiteral("255.1.1.1"); }),
         QStringLiteral("Invalid Manager IP Address")},
        {"smtp",
         with([](SiteForm& f) { f.smtpIP = QStringLiteral("1.1.1.255"); }),
         QStringLiteral("Invalid SMTP Server IP Address")},
        {"smtp without mail",
         with([](SiteForm& f) {
             // The rule that ties the SMTP address to the mail address applies only with master
             // set. The case "mail fields without master" has the same mail address as "mail
             // without smtp" and is accepted, because master keeps its default.
             f.master = 1;
             f.smtpIP = QStringLiteral("10.0.0.5");
         }),
         smtpWithoutMail},
        {"mail without smtp",
         with([](SiteForm& f) {
             f.master = 1;
             f.email = QStringLiteral("a@b.c");
         }),
         mailWithoutSmtp},
        {"mail fields without master",
         with([](SiteForm& f) { f.email = QStringLiteral("a@b.c"); }),
         {}},
        {"both set",
         with([](SiteForm& f) {
             f.master = 1;
             f.smtpIP = QStringLiteral("10.0.0.5");
             f.email = QStringLiteral("a@b.c");
         }),
         {}},
    };

    for (const auto& c : cases) {
        const auto fault = ValidateSiteForm(c.form);
        // An accepted form yields no fault, which is turned into an empty text here so that one
        // comparison serves both outcomes.
        EXPECT_EQ(fault ? fault->text : QString(), c.expected) << c.name;
    }
}

TEST(SitePropertiesRules, AccountFailuresHaveTheirTexts) {
    EXPECT_EQ(AccountFailureText(-3),
              QStringLiteral("New password and Confirm password don't match!"));
    EXPECT_EQ(AccountFailureText(-2),
              QStringLiteral("Username and password can not contain spaces"));
    EXPECT_EQ(AccountFailureText(-1), QStringLiteral("Username or password can not be blank"));
    EXPECT_TRUE(AccountFailureText(0).isEmpty());
}

TEST(UnitPropertiesRules, MeterListsFollowTheUnitType) {
    const struct {
        int type;
        std::size_t count;
    } cases[] = {{50, 13}, {51, 9}, {52, 7}, {53, 8}, {54, 13}, {55, 9}, {49, 0}};

    // Type 49 lies outside the types that have meters and gives an empty list, not an error.
    for (const auto& c : cases) {
        EXPECT_EQ(MeterList(c.type).size(), c.count) << c.type;
    }
    const auto qz = MeterList(53);
    // SelectMeter returns an index into the list it is given, so the list and the type passed must
    // belong together. A pair that matches nothing falls back to index 1 on type 53 but to index 0
    // on type 51.
    EXPECT_EQ(SelectMeter(qz, 53, 9, 9), 1) << "no match on type 53: the input post-gain meter";
    EXPECT_STREQ(qz[1].text, "(I) Input Post Gain");
    EXPECT_EQ(SelectMeter(MeterList(51), 51, 9, 9), 0);
    EXPECT_EQ(SelectMeter(MeterList(51), 51, 3, 2), 1) << "group 3 with position 2: input";
    EXPECT_EQ(SelectMeter(MeterList(51), 51, 7, 1), 0) << "group 7 with position 1: input";
    EXPECT_EQ(SelectMeter(MeterList(51), 51, 5, 3), 7);
    EXPECT_EQ(MeterText(2, 1), QStringLiteral("(O) Output Level"));
    EXPECT_EQ(MeterText(12, 2), QStringLiteral("(F) Fader Post Gain"));
    EXPECT_EQ(MeterText(4, 1), QStringLiteral("Invalid Meter"));
    // Only the first argument differs between these two calls, and it alone turns the channel
    // labels from letters into digits.
    EXPECT_EQ(MeterChannels(5, 1, 3), QStringList({"A", "B", "C"}));
    EXPECT_EQ(MeterChannels(1, 1, 3), QStringList({"1", "2", "3"}));
}

// A set bit marks a free id. The mask ~0b101 clears bits 0 and 2, so ids 0 and 2 are missing; type
// 51 stops at 7 although the higher bits are set too. Ids are written as hexadecimal digits:
// 0xC000 has bits 14 and 15 set, which gives E and F on type 52. The cast cuts the wider
// complement down to the sixteen bits of the mask.
TEST(UnitPropertiesRules, DeviceIdsAreTheFreeOnesBelowTheTypesLimit) {
    EXPECT_EQ(DeviceIdList(51, static_cast<std::uint16_t>(~0b101u)),
              QStringList({"1", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(DeviceIdList(52, 0xC000), QStringList({"E", "F"}));
    EXPECT_TRUE(DeviceIdList(50, 0).isEmpty());
}

TEST(UnitPropertiesRules, ValidationStopsAtTheFirstFaultInOrder) {
    UnitForm good;
    good.name = QStringLiteral("ROOM");
    good.pin = QStringLiteral("1234");
    good.ip = QStringLiteral("192.168.1.20");
    good.subnet = QStringLiteral("255.255.255.0");
    good.gateway = QStringLiteral("0.0.0.0");
    const auto with = [&good](auto change) {
        UnitForm form = good;
        change(form);
        return form;
    };

    const struct {
        const char* name;
        UnitForm form;
        const char* expected;
    } cases[] = {
        {"good", good, ""},
        {"empty name", with([](UnitForm& f) { f.name.clear(); }), "Device Name cannot be blank."},
        {"digit first",
         with([](UnitForm& f) { f.name = QStringLiteral("7ROOM"); }),
         "Numbers are not allowed in the first position of a network name."},
        {"minus first",
         with([](UnitForm& f) { f.name = QStringLiteral("-ROOM"); }),
         "A minus sign (-) in the first position of a network name is only for gateway use."},
        {"short pin",
         with([](UnitForm& f) { f.pin = QStringLiteral("12"); }),
         "Front panel pin must be 4 digits"},
        {"zero address", with([](UnitForm& f) { f.ip.clear(); }), "Invalid IP Address"},
        {"subnet",
         with([](UnitForm& f) { f.subnet = QStringLiteral("255.0.255.0"); }),
         "Invalid Subnet"},
        {"gateway",
         with([](UnitForm& f) { f.gateway = QStringLiteral("10.0.0.255"); }),
         "Invalid Gateway Address"},
        {"dns on, zero", with([](UnitForm& f) { f.dns = true; }), "Invalid DNS Address"},
        {"dhcp skips addresses",
         with([](UnitForm& f) {
             // With dhcp on, the blank address and subnet that would otherwise be refused are
             // passed over. The IP filters stay under check, as the next case shows with a filter
             // ending in 255.
             f.dhcp = true;
             f.ip.clear();
             f.subnet.clear();
         }),
         ""},
        {"dhcp still checks filters",
         with([](UnitForm& f) {
             f.dhcp = true;
             f.ip.clear();
             f.filters[2] = QStringLiteral("10.1.1.255");
         }),
         "Invalid IP Filter"},
    };

    for (const auto& c : cases) {
        const auto fault = ValidateUnitForm(c.form);
        EXPECT_EQ(fault ? fault->text : QString(), QString::fromLatin1(c.expected)) << c.name;
    }
    UnitForm filter = good;
    filter.filters[2] = QStringLiteral("255.1.1.1");
    // The fault also names the field at fault. Filter index 2 is reported as Filter1 + 2, so the
    // filter enumerators must stay consecutive and in the order of the filters array.
    EXPECT_EQ(ValidateUnitForm(filter)->field,
              static_cast<UnitField>(static_cast<int>(UnitField::Filter1) + 2));
}

// Fifteen characters are the limit: the fifteen letters up to O pass, and one more makes the text
// Invalid. Lower case is not refused but rewritten.
TEST(UnitPropertiesRules, DeviceNameTakesLettersDigitsAndMinusInUpperCase) {
    DeviceNameValidator validator;

    const struct {
        const char* input;
        QValidator::State state;
        const char* result;
    } cases[] = {
        {"room-1", QValidator::Acceptable, "ROOM-1"},
        {"room 1", QValidator::Invalid, "room 1"},
        {"ROOM_1", QValidator::Invalid, "ROOM_1"},
        {"ABCDEFGHIJKLMNO", QValidator::Acceptable, "ABCDEFGHIJKLMNO"},
        {"ABCDEFGHIJKLMNOP", QValidator::Invalid, "ABCDEFGHIJKLMNOP"},
    };

    for (const auto& c : cases) {
        // validate takes its text by reference and changes it in place, so each case needs a
        // string of its own that can be written to.
        QString input = QString::fromLatin1(c.input);
        int pos = 0;
        EXPECT_EQ(validator.validate(input, pos), c.state) << c.input;
        if (c.state == QValidator::Acceptable) {
            EXPECT_EQ(input, QString::fromLatin1(c.result));
        }
    }
}

}  // namespace
}  // namespace shell
