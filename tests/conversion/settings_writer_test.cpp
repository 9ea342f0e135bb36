/*
 * Checks the XML text that the settings writer produces, byte for byte, and how it behaves when a
 * write fails. Small serializable structs stand in for real settings; WrittenDocument collects the
 * writer's output in a string, and Body cuts out the lines inside the root so that a table of
 * forms can be compared as short texts. Further tests compare whole documents, swap the global
 * locale, make the sink or the root callback fail, and write real files in a temporary folder. The
 * locale and the umask are process-wide, so the tests that change them put them back before
 * checking results.
 */
#include "conversion/settings/settings_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <locale>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/settings/hexbinary.h"
#include "conversion/settings/object_key.h"
#include "conversion/settings/xml_archive.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

using boost::serialization::make_nvp;
using Settings::CXmlArchive;

// Test-only settings classes over the element kinds and containers the document has.
struct CInner {
    std::int32_t N = 0;

    // The name given to make_nvp becomes the element name, so renaming it changes the expected
    // texts below. The version argument is ignored.
    void serialize(CXmlArchive& archive, unsigned int) { archive << make_nvp("N", N); }
};

// Writes nothing, which gives a class element whose end tag follows its start tag on the same
// line.
struct CEmpty {
    void serialize(CXmlArchive&, unsigned int) {}
};

// Holds the same class twice, to show that class attributes appear on the first element of a class
// and not on the second.
struct CTwoInner {
    CInner First;
    CInner Second;

    void serialize(CXmlArchive& archive, unsigned int) {
        archive << make_nvp("First", First);
        archive << make_nvp("Second", Second);
    }
};

// Puts a value of any type under a root as the element Value. It must stay an aggregate, because
// ValueBody builds it with CHolder<T>{value}.
template <typename T>
struct CHolder {
    T Value;

    void serialize(CXmlArchive& archive, unsigned int) { archive << make_nvp("Value", Value); }
};

// Built-in arrays need a holder of their own: an array member cannot be initialised from another
// array, so ValueBody's way of copying a value in would not compile for them.
template <typename T, std::size_t N>
struct CArrayHolder {
    T Value[N];

    void serialize(CXmlArchive& archive, unsigned int) { archive << make_nvp("Value", Value); }
};

struct CTestRoot {
    // WriteSettingsFile is called without an element name, and the single-object file test expects
    // this text as the root element.
    static constexpr char kClassName[] = "CTestRoot";

    std::u16string Name;
    CInner Child;

    void serialize(CXmlArchive& archive, unsigned int) {
        archive << make_nvp("Name", Name);
        archive << make_nvp("Child", Child);
    }
};

}  // namespace

// The macro specialises a Boost template, so it has to stand at global scope, which is why the
// unnamed namespace closes here and opens again afterwards. It must also come before the first use
// of the version. Types not listed here, such as CHolder and CEmpty, are written with version 0.
BOOST_CLASS_VERSION(CInner, 200)
BOOST_CLASS_VERSION(CTestRoot, 200)

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!DOCTYPE boost_serialization>\n"
    "<boost_serialization signature=\"serialization::archive\" version=\"5\">\n";
constexpr std::string_view kTrailer = "</boost_serialization>\n";

// Runs the callback against a sink that appends, since the document may arrive in several pieces.
// A failed write is recorded as a test failure, but the text gathered so far is still returned, so
// the caller's comparison shows how far it got.
std::string WrittenDocument(const Settings::RootWriter& writeRoot) {
    std::string out;
    EXPECT_TRUE(Settings::WriteSettingsStream(
        [&out](std::string_view bytes) {
            out += bytes;
            return true;
        },
        writeRoot));
    return out;
}

// Lets the test choose the root element's name, independent of the class being written.
template <typename Root>
std::string WrittenDocument(const char* name, const Root& root) {
    return WrittenDocument([&](CXmlArchive& archive) { Settings::WriteRootElement(archive, name, root); });
}

// The lines between the root's start tag and its end tag.
template <typename Root>
std::string Body(const Root& root) {
    const std::string document = WrittenDocument("Root", root);
    // If the root tag or its line feed is not found, find returns npos and adding 1 wraps round to
    // 0, so the test for start == 0 below covers both cases.
    const std::size_t start = document.find('\n', document.find("<Root")) + 1;
    // The line feed before the end tag is part of the search, so the body comes back without a
    // final line feed, as the expected texts are written.
    const std::size_t end = document.rfind("\n</Root>");
    // With nothing between the two root tags, end would be start - 1 and the length end - start
    // would wrap to npos, making substr return the rest of the document. Returning the whole text
    // with a prefix instead makes the comparison fail and shows what was written.
    if (start == 0 || end == std::string::npos || end < start) {
        return "malformed: " + document;
    }
    return document.substr(start, end - start);
}

// The holder is the root and takes class_id 0, so the first class met inside the value gets
// class_id 1 in the expected texts.
template <typename T>
std::string ValueBody(const T& value) {
    return Body(CHolder<T>{value});
}

struct FormCase {
    const char* name;
    // Called inside the test's loop, not while the table is being built.
    std::function<std::string()> write;
    std::string expected;
};

// The key cases show how the parts of a key are placed: 3 * 2^40 + 1 * 2^32 = 3302829850624 for
// the unit, and adding 16 * 2^24 + 2 * 2^16 = 268566528 gives 3303098417152 for the object below
// it. Doubles are expected with up to 17 significant digits, so 0.1 becomes 0.10000000000000001
// while 1.5 and 20 stay short.
TEST(SettingsWriter_Forms, EveryKindAndContainer_ItsText) {
    // Narrow text is expected to be read one byte per character, so byte E9 becomes U+00E9,
    // written in UTF-8 as C3 A9. Control characters that XML 1.0 does not allow become U+FFFD, the
    // bytes EF BF BD, while tab and carriage return pass through unchanged.
    const FormCase cases[] = {
        {"u8", [] { return ValueBody(std::uint8_t{200}); }, "\t<Value>200</Value>"},
        {"s8", [] { return ValueBody(std::int8_t{-6}); }, "\t<Value>-6</Value>"},
        {"u16", [] { return ValueBody(std::uint16_t{65535}); }, "\t<Value>65535</Value>"},
        {"s16", [] { return ValueBody(std::int16_t{-32768}); }, "\t<Value>-32768</Value>"},
        {"u32", [] { return ValueBody(std::uint32_t{4294967295}); }, "\t<Value>4294967295</Value>"},
        {"s32",
         [] { return ValueBody(std::int32_t{-2147483647 - 1}); },
         "\t<Value>-2147483648</Value>"},
        {"key of Merq unit 1",
         [] { return ValueBody(Settings::MakeUnitKey(3, 1)); },
         "\t<Value>3302829850624</Value>"},
        {"key of its microphone 2",
         [] { return ValueBody(Settings::MakeObjectKey(0, 3, 1, 16, 2, 0, 0)); },
         "\t<Value>3303098417152</Value>"},
        {"double 0.1", [] { return ValueBody(0.1); }, "\t<Value>0.10000000000000001</Value>"},
        {"double 1.5", [] { return ValueBody(1.5); }, "\t<Value>1.5</Value>"},
        {"double 20", [] { return ValueBody(20.0); }, "\t<Value>20</Value>"},
        {"double 22.7", [] { return ValueBody(22.7); }, "\t<Value>22.699999999999999</Value>"},
        {"double 1e20", [] { return ValueBody(1e20); }, "\t<Value>1e+20</Value>"},
        {"wide escapes",
         [] { return ValueBody(std::u16string(u"a&<b>")); },
         "\t<Value>a&amp;&lt;b&gt;</Value>"},
        {"quotes",
         [] { return ValueBody(std::u16string(u"\"x'")); },
         "\t<Value>&quot;x&apos;</Value>"},
        {"narrow escapes",
         [] { return ValueBody(std::string("\"&'")); },
         "\t<Value>&quot;&amp;&apos;</Value>"},
        {"empty text", [] { return ValueBody(std::u16string()); }, "\t<Value></Value>"},
        {"wide U+00E9",
         [] { return ValueBody(std::u16string(u"\u00E9")); },
         "\t<Value>\xC3\xA9</Value>"},
        {"narrow byte E9",
         [] { return ValueBody(std::string("\xE9")); },
         "\t<Value>\xC3\xA9</Value>"},
        {"wide U+0001",
         [] { return ValueBody(std::u16string(u"\u0001")); },
         "\t<Value>\xEF\xBF\xBD</Value>"},
        {"narrow control byte, tab, CR",
         [] { return ValueBody(std::string("\x1F\t\r", 3)); },
         "\t<Value>\xEF\xBF\xBD\t\r</Value>"},
        {"lone surrogates",
         [] {
             return ValueBody(std::u16string{0xD800, u'a', 0xDC00});
         },
         "\t<Value>\xEF\xBF\xBD"
         "a\xEF\xBF\xBD</Value>"},
        {"U+FFFE and U+FFFF",
         [] {
             // Both are single, well-formed UTF-16 units, but XML 1.0 excludes them, so they are
             // replaced just like the lone surrogates.
             return ValueBody(std::u16string{0xFFFE, 0xFFFF});
         },
         "\t<Value>\xEF\xBF\xBD\xEF\xBF\xBD</Value>"},
        {"surrogate pair",
         [] { return ValueBody(std::u16string(u"\U0001F600")); },
         "\t<Value>\xF0\x9F\x98\x80</Value>"},
        {"byte block",
         [] {
             // A byte block counts as a class and so carries class attributes. Its bytes are
             // upper-case pairs with the leading zero kept: 0x0A, 0xFF gives 0AFF.
             return ValueBody(Settings::hexbinary{{0x0A, 0xFF}});
         },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<hexbinary>0AFF</hexbinary>\n"
         "\t</Value>"},
        {"empty byte block",
         [] { return ValueBody(Settings::hexbinary{}); },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<hexbinary></hexbinary>\n"
         "\t</Value>"},
        {"class without children",
         [] { return ValueBody(CEmpty{}); },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\"></Value>"},
        {"class met twice",
         [] {
             // Ids follow the order of first meeting: CTwoInner takes 1 and CInner takes 2 at
             // First. Second is the same class again, so its tag is bare.
             return ValueBody(CTwoInner{{1}, {2}});
         },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<First class_id=\"2\" tracking_level=\"0\" version=\"200\">\n"
         "\t\t\t<N>1</N>\n"
         "\t\t</First>\n"
         "\t\t<Second>\n"
         "\t\t\t<N>2</N>\n"
         "\t\t</Second>\n"
         "\t</Value>"},
        {"list of a version-200 class",
         [] {
             // item_version repeats the item class's version. The empty list in the next case
             // still writes 200, although it has no item to take it from.
             return ValueBody(std::list<CInner>{{1}, {2}});
         },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<count>2</count>\n"
         "\t\t<item_version>200</item_version>\n"
         "\t\t<item class_id=\"2\" tracking_level=\"0\" version=\"200\">\n"
         "\t\t\t<N>1</N>\n"
         "\t\t</item>\n"
         "\t\t<item>\n"
         "\t\t\t<N>2</N>\n"
         "\t\t</item>\n"
         "\t</Value>"},
        {"empty list",
         [] { return ValueBody(std::list<CInner>{}); },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<count>0</count>\n"
         "\t\t<item_version>200</item_version>\n"
         "\t</Value>"},
        {"list of narrow texts",
         [] {
             // Texts are not classes, so the items have no attributes and item_version is 0.
             return ValueBody(std::list<std::string>{"0A", ""});
         },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<count>2</count>\n"
         "\t\t<item_version>0</item_version>\n"
         "\t\t<item>0A</item>\n"
         "\t\t<item></item>\n"
         "\t</Value>"},
        {"map from object key",
         [] {
             // The keys are given in descending order, but std::map iterates in ascending order,
             // so unit 0 with N = 2 comes out first. The items are key-value pairs, a class of
             // their own with id 2 and version 0; that is why item_version is 0 here and CInner's
             // 200 appears on second.
             return ValueBody(std::map<std::uint64_t, CInner>{{Settings::MakeUnitKey(3, 1), {1}},
                                                              {Settings::MakeUnitKey(3, 0), {2}}});
         },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<count>2</count>\n"
         "\t\t<item_version>0</item_version>\n"
         "\t\t<item class_id=\"2\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t\t<first>3298534883328</first>\n"
         "\t\t\t<second class_id=\"3\" tracking_level=\"0\" version=\"200\">\n"
         "\t\t\t\t<N>2</N>\n"
         "\t\t\t</second>\n"
         "\t\t</item>\n"
         "\t\t<item>\n"
         "\t\t\t<first>3302829850624</first>\n"
         "\t\t\t<second>\n"
         "\t\t\t\t<N>1</N>\n"
         "\t\t\t</second>\n"
         "\t\t</item>\n"
         "\t</Value>"},
        {"map from signed 16-bit number to narrow text",
         [] {
             // Keys sort and print as signed numbers, so -1 comes before 2.
             return ValueBody(std::map<std::int16_t, std::string>{{2, "b"}, {-1, "a"}});
         },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<count>2</count>\n"
         "\t\t<item_version>0</item_version>\n"
         "\t\t<item class_id=\"2\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t\t<first>-1</first>\n"
         "\t\t\t<second>a</second>\n"
         "\t\t</item>\n"
         "\t\t<item>\n"
         "\t\t\t<first>2</first>\n"
         "\t\t\t<second>b</second>\n"
         "\t\t</item>\n"
         "\t</Value>"},
        {"map of maps of narrow texts",
         [] {
             // Each distinct map and pair type takes its own id in the order met: outer map 1,
             // outer pair 2, inner map 3, inner pair 4.
             return ValueBody(
                 std::map<std::string, std::map<std::string, std::string>>{{"P", {{"k", "v"}}}});
         },
         "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t<count>1</count>\n"
         "\t\t<item_version>0</item_version>\n"
         "\t\t<item class_id=\"2\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t\t<first>P</first>\n"
         "\t\t\t<second class_id=\"3\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t\t\t<count>1</count>\n"
         "\t\t\t\t<item_version>0</item_version>\n"
         "\t\t\t\t<item class_id=\"4\" tracking_level=\"0\" version=\"0\">\n"
         "\t\t\t\t\t<first>k</first>\n"
         "\t\t\t\t\t<second>v</second>\n"
         "\t\t\t\t</item>\n"
         "\t\t\t</second>\n"
         "\t\t</item>\n"
         "\t</Value>"},
        {"vector of numbers",
         [] {
             // Unlike a list, a vector of numbers has no class attributes on its own element, yet
             // it still writes item_version.
             return ValueBody(std::vector<std::uint32_t>{1, 4294967295});
         },
         "\t<Value>\n"
         "\t\t<count>2</count>\n"
         "\t\t<item_version>0</item_version>\n"
         "\t\t<item>1</item>\n"
         "\t\t<item>4294967295</item>\n"
         "\t</Value>"},
        {"vector of signed 16-bit numbers",
         [] { return ValueBody(std::vector<std::int16_t>{-5}); },
         "\t<Value>\n"
         "\t\t<count>1</count>\n"
         "\t\t<item_version>0</item_version>\n"
         "\t\t<item>-5</item>\n"
         "\t</Value>"},
        {"fixed array of numbers",
         [] {
             // A fixed array writes a count but neither class attributes nor item_version. The
             // one-byte elements come out as numbers, not as characters.
             return Body(CArrayHolder<std::uint8_t, 3>{{255, 0, 7}});
         },
         "\t<Value>\n"
         "\t\t<count>3</count>\n"
         "\t\t<item>255</item>\n"
         "\t\t<item>0</item>\n"
         "\t\t<item>7</item>\n"
         "\t</Value>"},
        {"fixed array of wide texts",
         [] {
             return Body(CArrayHolder<std::u16string, 2>{{u"A&", u""}});
         },
         "\t<Value>\n"
         "\t\t<count>2</count>\n"
         "\t\t<item>A&amp;</item>\n"
         "\t\t<item></item>\n"
         "\t</Value>"},
        {"fixed array of a class",
         [] {
             // The array itself uses up no class id, so CInner takes 1 here, where in a list it
             // takes 2.
             return Body(CArrayHolder<CInner, 2>{{{1}, {2}}});
         },
         "\t<Value>\n"
         "\t\t<count>2</count>\n"
         "\t\t<item class_id=\"1\" tracking_level=\"0\" version=\"200\">\n"
         "\t\t\t<N>1</N>\n"
         "\t\t</item>\n"
         "\t\t<item>\n"
         "\t\t\t<N>2</N>\n"
         "\t\t</item>\n"
         "\t</Value>"},
    };
    for (const FormCase& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every form that
        // differs.
        EXPECT_EQ(c.write(), c.expected) << c.name;
    }
}

// Compares the header, the trailer and the root's own tag as well, which Body cuts away in the
// table test.
TEST(SettingsWriter_Document, TestRoot_ExactBytes) {
    const std::string document = WrittenDocument("TestRoot", CTestRoot{u"Lobby", {1}});
    EXPECT_EQ(document,
              std::string(kHeader) +
                  "<TestRoot class_id=\"0\" tracking_level=\"0\" version=\"200\">\n"
                  "\t<Name>Lobby</Name>\n"
                  "\t<Child class_id=\"1\" tracking_level=\"0\" version=\"200\">\n"
                  "\t\t<N>1</N>\n"
                  "\t</Child>\n"
                  "</TestRoot>\n" +
                  std::string(kTrailer));
}

TEST(SettingsWriter_Document, LongTexts_WrittenWholeAcrossChunks) {
    // Texts many times the writer's buffer, ending in line feeds that must all survive.
    CHolder<std::list<std::string>> root;
    std::string expected = std::string(kHeader) +
                           "<Root class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
                           "\t<Value class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
                           "\t\t<count>3</count>\n"
                           "\t\t<item_version>0</item_version>\n";
    for (std::size_t length : {4095u, 4096u, 20000u}) {
        // The length includes the line feed that replaces the last letter, so 4095 means 4094
        // letters and one line feed.
        std::string text(length, 'x');
        text.back() = '\n';
        root.Value.push_back(text);
        // Letters and line feeds need no escaping, so the text goes into the expected document as
        // it is, and its end tag starts a new line.
        expected += "\t\t<item>" + text + "</item>\n";
    }
    expected += "\t</Value>\n</Root>\n" + std::string(kTrailer);
    EXPECT_EQ(WrittenDocument("Root", root), expected);
}

// Groups digits by threes with '.' and uses ',' as the decimal point.
template <typename Char>
class CGroupingPunct : public std::numpunct<Char> {
  protected:
    Char do_thousands_sep() const override { return '.'; }

    Char do_decimal_point() const override { return ','; }

    // The string holds one character with the value 3, not the digit '3', because a grouping is
    // read as character values. The last group size repeats, so a stream using this locale would
    // print 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(SettingsWriter_Locale, GlobalLocaleGroupsDigits_NumbersStillPlain) {
    // The locale owns the facets made with new and deletes them when no locale uses them any more.
    // Both character types are replaced, so narrow and wide streams would show the grouping alike.
    const std::locale grouping(std::locale(std::locale::classic(), new CGroupingPunct<char>),
                               new CGroupingPunct<wchar_t>);
    // A stream takes the global locale when it is constructed, so the documents have to be written
    // between this call and the restoring one. The checks come afterwards, when the test framework
    // prints under the normal locale again.
    const std::locale saved = std::locale::global(grouping);
    const std::string key = ValueBody(Settings::MakeUnitKey(3, 1));
    const std::string number = ValueBody(std::int32_t{-1234567});
    const std::string real = ValueBody(1234.5);
    // 1001 items give a count with four digits, the shortest number that grouping would change, to
    // 1.001. The list is the root itself here.
    const std::string classAttributes = Body(std::list<CInner>(1001));
    std::locale::global(saved);

    EXPECT_EQ(key, "\t<Value>3302829850624</Value>");
    EXPECT_EQ(number, "\t<Value>-1234567</Value>");
    EXPECT_EQ(real, "\t<Value>1234.5</Value>");
    EXPECT_NE(classAttributes.find("<count>1001</count>"), std::string::npos);
}

TEST(SettingsWriter_Failure, SinkFailsMidWrite_FalseAndNothingThrown) {
    // The limits stop the write at different stages: at the first bytes, inside the header, whose
    // first two lines take 88 bytes, and among the items, which hold 200 * 100 = 20000 bytes of
    // text.
    for (std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{5000}}) {
        std::size_t taken = 0;
        const bool written = Settings::WriteSettingsStream(
            [&taken, limit](std::string_view bytes) {
                // The total never goes down, so once the limit is passed every later call is
                // refused too.
                taken += bytes.size();
                return taken <= limit;
            },
            [](CXmlArchive& archive) {
                CHolder<std::list<std::string>> root;
                root.Value.assign(200, std::string(100, 'x'));
                Settings::WriteRootElement(archive, "Root", root);
            });
        EXPECT_FALSE(written) << limit;
    }
}

TEST(SettingsWriter_Failure, RootThrowsOrBadElementName_False) {
    // This sink accepts everything, so a false result must come from the root callback.
    const auto sink = [](std::string_view) { return true; };
    EXPECT_FALSE(Settings::WriteSettingsStream(
        sink, [](CXmlArchive&) { throw std::runtime_error("conversion failed"); }));
    // A space is not allowed in an XML element name, so the writer has to refuse the name rather
    // than produce a malformed document.
    EXPECT_FALSE(Settings::WriteSettingsStream(sink, [](CXmlArchive& archive) {
        Settings::WriteRootElement(archive, "Bad name", CInner{});
    }));
}

namespace fs = std::filesystem;

// Returns a set because directory iteration has no defined order. Subfolders are listed as well as
// files.
std::set<std::string> FileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string FileText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = test::FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

mode_t Mode(const fs::path& path) {
    // The keyword struct is needed because the function stat hides the type of the same name.
    // Zeroing matters too: if the call fails, the mode reads as 0 and cannot match the expected
    // 0600.
    struct stat status {};

    stat(path.c_str(), &status);
    // Drops the file type bits and keeps the permissions.
    return status.st_mode & 0777;
}

const CTestRoot kRoot{u"Lobby", {1}};

TEST(SettingsWriter_File, SingleObject_RootNamedAfterItsClassAndOwnerOnly) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "Lobby_imp.CM1";
    // An older file with wider permissions is already in place, so the test shows that both its
    // content and its mode are replaced.
    test::WriteBytes(path, {1, 2, 3});
    chmod(path.c_str(), 0644);
    // Under this mask a file created with the usual 0666 would end up as 0644, so a result of 0600
    // has to come from the writer.
    const mode_t oldMask = umask(022);
    const bool written = Settings::WriteSettingsFile(path, kRoot);
    umask(oldMask);

    EXPECT_TRUE(written);
    EXPECT_EQ(FileText(path), WrittenDocument("CTestRoot", kRoot));
    EXPECT_EQ(Mode(path), 0600u);
    // A temporary file left behind would show up as a second name.
    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"Lobby_imp.CM1"});
}

TEST(SettingsWriter_File, BlockedOrMissingFolder_FalseAndNoFileLeft) {
    test::TempDir dir;
    const fs::path blocked = dir.Path() / "blocked";
    fs::create_directory(blocked);
    test::WriteBytes(dir.Path() / "file", {1});
    {
        test::BlockedFolder block(blocked);
        // Where the block has no effect the write could succeed, so the check is skipped. The
        // inner scope ends the block before the folder is listed.
        if (block.Blocks()) {
            EXPECT_FALSE(Settings::WriteSettingsDocument(blocked / "s.xml", "SiteSettings", kRoot));
        }
    }
    EXPECT_TRUE(FileNames(blocked).empty());
    // The parent folder does not exist here, and in the next call the parent is a regular file.
    // The listing at the end shows that the writer neither created the folder nor left a file.
    EXPECT_FALSE(Settings::WriteSettingsFile(dir.Path() / "none" / "s.xml", kRoot));
    EXPECT_FALSE(Settings::WriteSettingsFile(dir.Path() / "file" / "s.xml", kRoot));
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"blocked", "file"}));
}

TEST(SettingsWriter_File, FullDiskMidWrite_OldDocumentByteIdenticalAndNoTemporary) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "site.xml";
    const std::vector<std::uint8_t> old(3000, 'o');
    test::WriteBytes(path, old);
    CHolder<std::list<std::string>> root;
    // 500 * 100 = 50000 bytes of text go well past the 16384-byte limit set below, so the write
    // breaks off partway, not at its start.
    root.Value.assign(500, std::string(100, 'x'));
    bool written = true;
    {
        // The limit holds for this scope and is gone before the old file is read back and
        // compared.
        test::FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(full.Limits());
        written = Settings::WriteSettingsDocument(path, "SiteSettings", root);
    }
    EXPECT_FALSE(written);
    // The old bytes can only survive if the new document does not overwrite them before it is
    // complete.
    EXPECT_EQ(test::FileBytes(path), old);
    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"site.xml"});
}

}  // namespace
