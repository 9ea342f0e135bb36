/*
 * Drives the registry through its Registry and Key calls and checks both the answers and the text
 * files in which the hives are kept. A table of steps covers the basic key and value operations;
 * later tests cover changes of several steps, the text form, damaged hives, the choice of folder
 * and parallel writers. The isolated environment is set up before a Registry is made, because the
 * folder is picked from the environment. Since the state lives in files, a fresh Registry on the
 * same folder sees what an earlier one wrote, and a test can plant or rewrite a hive file between
 * two calls.
 */
#include "platform/registry/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/registry/hive_file.h"
#include "platform/sync/clock.h"
#include "tests/platform/hive_files.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::string_view_literals;

using hive_files::DamagedFiles;
using hive_files::ReadText;
using hive_files::WriteText;

// ---- a script of key and value operations on one hive, each with its expected outcome ----

enum class Op {
    // Create, Delete and Exists hand the path straight to the root; the other operations open the
    // key first, so a bad path gives them the error of OpenKey.
    Create,
    Open,
    Delete,
    Exists,
    Set,
    Query,
    QueryString,
    DeleteValue,
    SubKeys,
    Values
};

// One row of the script. The defaults let a row stop after the last field it needs, and {} skips a
// field in between: an empty name, which is also the name of the default value, or no value at
// all.
struct Step {
    Op op;
    std::string_view path;
    std::string_view name = {};
    // Set reads this without a check, and Query does so once the value is found, so those rows
    // must carry one.
    std::optional<Value> value = std::nullopt;  // Set: what to write; Query: what to expect
    Error expect = Error::None;
    // An Open row that succeeds must give one name here, since the step reads the first element
    // with at(0), which throws on an empty list.
    std::vector<std::string> names = {};  // SubKeys, Values; Open: the stored path
};

// Defined before the script because the rows copy it: objects in one source file are initialised
// in the order of their definition.
const Value kTen = Value::Number(10);

// The rows share one hive and run in order, so a row relies on what the rows above left behind.
// Setting COMPORT after ComPort, for instance, replaces the text but keeps the first place and
// spelling, which the Values row below it checks. A new row must fit the state at its place, and
// may change what later listings should show.
const Step kScript[] = {
    {Op::Create, "Software\\Tessaryn\\Dovrance Console"},
    // Look-up ignores case and answers with the stored spelling.
    {Op::Open,
     "SOFTWARE\\tessaryn\\DOVRANCE CONSOLE",
     {},
     {},
     Error::None,
     {"Software\\Tessaryn\\Dovrance Console"}},
    {Op::Open,
     "\\Software\\Tessaryn\\Dovrance Console\\",
     {},
     {},
     Error::None,
     {"Software\\Tessaryn\\Dovrance Console"}},
    {Op::Create, "software\\TESSARYN\\Pannora", {}, {}, Error::None},
    {Op::Open, "Software\\Tessaryn\\Pannora", {}, {}, Error::None, {"Software\\Tessaryn\\Pannora"}},
    {Op::Open, "Software\\Missing", {}, {}, Error::NotFound},
    {Op::Open, "Software\\\\Tessaryn", {}, {}, Error::InvalidName},
    {Op::Create, "Software\\\\Tessaryn", {}, {}, Error::InvalidName},
    // Values: names ignore case, the default value is "", types are kept.
    {Op::Set, "Software\\Tessaryn\\Dovrance Console", "MainApp.Left", kTen},
    {Op::Query, "software\\tessaryn\\dovrance console", "MAINAPP.LEFT", kTen},
    {Op::Query, "Software\\Tessaryn\\Dovrance Console", "MainApp.Top", {}, Error::NotFound},
    {Op::QueryString, "Software\\Tessaryn\\Dovrance Console", "MainApp.Left", {}, Error::WrongType},
    {Op::Query, "Software\\Tessaryn\\Dovrance Console", "", {}, Error::NotFound},
    {Op::Set, "Software\\Tessaryn\\Dovrance Console", "", Value::String("default")},
    {Op::Query, "Software\\Tessaryn\\Dovrance Console", "", Value::String("default")},
    {Op::Set, "Software\\Tessaryn\\Dovrance Console", "mainapp.left", Value::String("now text")},
    {Op::Query, "Software\\Tessaryn\\Dovrance Console", "MainApp.Left", Value::String("now text")},
    {Op::Set, "Software\\Tessaryn\\Missing", "x", kTen, Error::NotFound},
    // Values enumerate in the order first set, with the first spelling.
    {Op::Set, "Software\\Tessaryn\\Pannora", "ComPort", Value::String("COM1")},
    {Op::Set, "Software\\Tessaryn\\Pannora", "BaudRate", Value::String("57600")},
    {Op::Set, "Software\\Tessaryn\\Pannora", "FlowControl", Value::Number(0)},
    {Op::Set, "Software\\Tessaryn\\Pannora", "COMPORT", Value::String("COM2")},
    {Op::Values,
     "Software\\Tessaryn\\Pannora",
     {},
     {},
     Error::None,
     {"ComPort", "BaudRate", "FlowControl"}},
    {Op::DeleteValue, "Software\\Tessaryn\\Pannora", "baudrate"},
    {Op::DeleteValue, "Software\\Tessaryn\\Pannora", "BaudRate", {}, Error::NotFound},
    {Op::Values, "Software\\Tessaryn\\Pannora", {}, {}, Error::None, {"ComPort", "FlowControl"}},
    // Subkeys enumerate alphabetically without regard to case.
    {Op::Create, "Software\\Tessaryn\\zeta"},
    {Op::Create, "Software\\Tessaryn\\Alpha\\Deep\\Deeper"},
    {Op::SubKeys,
     "Software\\Tessaryn",
     {},
     {},
     Error::None,
     {"Alpha", "Dovrance Console", "Pannora", "zeta"}},
    {Op::SubKeys, "Software\\Tessaryn\\zeta", {}, {}, Error::None, {}},
    // Deleting a key takes its whole tree and nothing beside it.
    {Op::Delete, "SOFTWARE\\TESSARYN\\ALPHA"},
    {Op::Exists, "Software\\Tessaryn\\Alpha\\Deep\\Deeper", {}, {}, Error::NotFound},
    {Op::Exists, "Software\\Tessaryn\\Alpha", {}, {}, Error::NotFound},
    {Op::Exists, "Software\\Tessaryn\\Pannora"},
    {Op::Delete, "Software\\Tessaryn\\Alpha", {}, {}, Error::NotFound},
    {Op::Delete, "", {}, {}, Error::InvalidName},
    {Op::Delete, "Software"},
    {Op::SubKeys, "", {}, {}, Error::None, {}},
    {Op::Exists, "Software", {}, {}, Error::NotFound},
};

// The index counts from zero, as the rows of the script do, so a failure can be traced to its row
// even where several rows use the same path.
std::string Describe(const Step& step, std::size_t index) {
    return "step " + std::to_string(index) + " on \"" + std::string(step.path) + "\" / \"" +
           std::string(step.name) + "\"";
}

// Runs one step and returns its outcome for the caller to compare with the expected error. What a
// successful call yields (stored path, value, list of names) is compared here, because the
// returned Status no longer carries it.
Status RunStep(const Key& root, const Step& step) {
    if (step.op == Op::Create) {
        return root.CreateKey(step.path).GetStatus();
    }
    if (step.op == Op::Delete) {
        return root.DeleteKey(step.path);
    }
    // KeyExists answers with a plain bool, so a missing key is turned into NotFound and Exists
    // rows can state their outcome like the others.
    if (step.op == Op::Exists) {
        return root.KeyExists(step.path) ? Status() : Status(Error::NotFound, "missing");
    }
    // From here on a step needs an open key, and a failed open is the outcome of the step: Set on
    // Software\Tessaryn\Missing ends here with NotFound and never reaches SetValue.
    auto key = root.OpenKey(step.path);
    if (!key) {
        return key.GetStatus();
    }
    switch (step.op) {
        case Op::Open:
            // Compares with the stored spelling, not with the path asked for: opening
            // SOFTWARE\tessaryn\DOVRANCE CONSOLE must answer Software\Tessaryn\Dovrance Console.
            EXPECT_EQ(key.Value().Path(), step.names.at(0));
            return {};
        case Op::Set:
            return key.Value().SetValue(step.name, *step.value);
        case Op::Query: {
            auto value = key.Value().QueryValue(step.name);
            // Rows that expect an error hold no value to compare with, so the optional is read
            // only when the query found something.
            if (value) {
                EXPECT_EQ(value.Value(), *step.value);
            }
            return value.GetStatus();
        }
        case Op::QueryString:
            return key.Value().QueryString(step.name).GetStatus();
        case Op::DeleteValue:
            return key.Value().DeleteValue(step.name);
        case Op::SubKeys:
        case Op::Values: {
            auto names =
                step.op == Op::SubKeys ? key.Value().SubKeyNames() : key.Value().ValueNames();
            // An expected empty list is compared too, which is how the row on zeta shows that a
            // new key has no subkeys.
            if (names) {
                EXPECT_EQ(names.Value(), step.names);
            }
            return names.GetStatus();
        }
        // Create, Delete and Exists have returned above. An operation added to the enum without a
        // case lands here, and since no row expects Io, its step fails instead of passing
        // unnoticed.
        default:
            return Status(Error::Io, "unhandled step");
    }
}

TEST(Registry_Operations, ScriptGivesExpectedOutcomes) {
    test::IsolatedEnvironment env;
    // The Registry is a temporary that is gone after this line, so a Key must stay usable without
    // the object it came from.
    const Key root = Registry().Root(Hive::CurrentUser);
    for (std::size_t i = 0; i < std::size(kScript); ++i) {
        const Step& step = kScript[i];
        const Status status = RunStep(root, step);
        // A failed step does not stop the run. As later steps build on earlier ones, the first
        // failure reported is the one to look at.
        EXPECT_EQ(status.Code(), step.expect) << Describe(step, i) << ": " << status.Message();
    }
}

TEST(Registry_Operations, ErrorsNameTheKeyAndValue) {
    test::IsolatedEnvironment env;
    const auto key = Registry().CreateKey(Hive::CurrentUser, "Software\\Tessaryn\\Pannora");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key.Value().SetNumber("BaudRate", 57600));
    // The value exists but is a number: the error must be WrongType, not NotFound, and its message
    // must carry the full key name with the hive in front as well as the quoted value name.
    const auto text = key.Value().QueryString("BaudRate");
    EXPECT_EQ(text.Code(), Error::WrongType);
    EXPECT_THAT(text.GetStatus().Message(),
                HasSubstr("HKEY_CURRENT_USER\\Software\\Tessaryn\\Pannora"));
    EXPECT_THAT(text.GetStatus().Message(), HasSubstr("\"BaudRate\""));
    // ComPort was never set, so the query fails and the fallback is what comes back.
    EXPECT_EQ(key.Value().QueryString("ComPort").ValueOr("COM1"), "COM1");
    EXPECT_EQ(key.Value().QueryNumber("BaudRate").ValueOr(0), 57600U);
    // Numbers are stored as 32 unsigned bits. A window position of -1920 is written as 4294965376,
    // and the cast back to a signed type on reading gives -1920 again.
    ASSERT_TRUE(key.Value().SetNumber("MainApp.Left", static_cast<std::uint32_t>(-1920)));
    EXPECT_EQ(static_cast<std::int32_t>(key.Value().QueryNumber("MainApp.Left").Value()), -1920);
    EXPECT_EQ(key.Value().FullName(), "HKEY_CURRENT_USER\\Software\\Tessaryn\\Pannora");
}

TEST(Registry_Handle, KeyDeletedAfterOpenAnswersNotFoundAndIsNotRecreated) {
    test::IsolatedEnvironment env;
    Registry registry;
    const auto key =
        registry.CreateKey(Hive::ClassesRoot, "CLSID\\{66230E10-664D-46ec-87D8-8415ED43040C}");
    ASSERT_TRUE(key);
    // Deletes the parent of the open key, in another case, so the handle loses its path through
    // the removal of a whole tree and not through a delete of its own.
    ASSERT_TRUE(registry.DeleteKey(Hive::ClassesRoot, "clsid"));
    // A write or a CreateKey through the stale handle must not quietly bring the deleted path
    // back; the last check of the test confirms that the parent is still gone.
    EXPECT_EQ(key.Value().SetString("", "kwQVXSite Class").Code(), Error::NotFound);
    EXPECT_EQ(key.Value().CreateKey("InprocServer32").Code(), Error::NotFound);
    EXPECT_EQ(key.Value().QueryValue("").Code(), Error::NotFound);
    EXPECT_FALSE(registry.KeyExists(Hive::ClassesRoot, "CLSID"));
}

TEST(Registry_Hives, EachHiveIsItsOwnFile) {
    test::IsolatedEnvironment env;
    Registry registry;
    ASSERT_TRUE(registry.CreateKey(Hive::ClassesRoot, "Dormane.QVXSite"));
    ASSERT_TRUE(registry.CreateKey(Hive::LocalMachine, "SOFTWARE\\Tessaryn"));
    EXPECT_TRUE(registry.KeyExists(Hive::ClassesRoot, "Dormane.QVXSite"));
    EXPECT_FALSE(registry.KeyExists(Hive::CurrentUser, "Dormane.QVXSite"));
    EXPECT_FALSE(registry.KeyExists(Hive::ClassesRoot, "SOFTWARE"));
    EXPECT_TRUE(fs::exists(env.RegistryDir() / "HKCR.reg"));
    EXPECT_TRUE(fs::exists(env.RegistryDir() / "HKLM.reg"));
    // KeyExists was asked about this hive above, so the missing file also shows that a read does
    // not create one.
    EXPECT_FALSE(fs::exists(env.RegistryDir() / "HKCU.reg"));
}

// ---- changes of several steps ----

constexpr std::string_view kSiteClsid = "CLSID\\{66230E10-664D-46ec-87D8-8415ED43040C}";

// Rebuilds the registration of one class from nothing. It takes several separate writes and
// returns at a failed one, so it is meant to run inside Change, where an error status throws away
// the steps already done.
Status RegisterSite(const Key& root, std::string_view server) {
    // The old key goes first so that subkeys and values from an earlier registration do not
    // survive. The check before it is needed because DeleteKey on a missing key answers NotFound,
    // which would make a first registration fail.
    if (root.KeyExists(kSiteClsid)) {
        if (Status status = root.DeleteKey(kSiteClsid); !status) {
            return status;
        }
    }
    const auto clsid = root.CreateKey(kSiteClsid);
    if (!clsid) {
        return clsid.GetStatus();
    }
    const auto server32 = clsid.Value().CreateKey("LocalServer32");
    if (!server32) {
        return server32.GetStatus();
    }
    // The braces run all three writes, from left to right, before the loop looks at the first
    // result. That order is also the order of the stored values: the default value, then AppID.
    for (const Status& status :
         {clsid.Value().SetString("", "kwQVXSite Class"),
          clsid.Value().SetString("AppID", "{790A1598-EB83-4d44-AFBC-F57B81900FC3}"),
          server32.Value().SetString("", server)}) {
        if (!status) {
            return status;
        }
    }
    return root.CreateKey("Dormane.kwQVXSite\\CLSID")
        .Value()
        .SetString("", "{66230E10-664D-46ec-87D8-8415ED43040C}");
}

TEST(Registry_Change, ScriptIsWrittenAsOneAndReplacesTheOldKey) {
    test::IsolatedEnvironment env;
    Registry registry;
    // The Stale subkey is there to show replacement: had the script merged into the old key, it
    // would turn up beside LocalServer32 in the listing below.
    const auto old = registry.CreateKey(Hive::ClassesRoot, std::string(kSiteClsid) + "\\Stale");
    ASSERT_TRUE(old);
    // The callback gets a root Key for the change and decides its fate: a good status writes all
    // the steps, an error writes none.
    ASSERT_TRUE(registry.Change(Hive::ClassesRoot, [](const Key& root) {
        return RegisterSite(root, "/opt/tessaryn/bin/dormane");
    }));
    const auto clsid = registry.OpenKey(Hive::ClassesRoot, kSiteClsid);
    ASSERT_TRUE(clsid);
    EXPECT_THAT(clsid.Value().SubKeyNames().Value(), ElementsAre("LocalServer32"));
    EXPECT_THAT(clsid.Value().ValueNames().Value(), ElementsAre("", "AppID"));
    EXPECT_EQ(clsid.Value().OpenKey("localserver32").Value().QueryString("").Value(),
              "/opt/tessaryn/bin/dormane");
    EXPECT_TRUE(registry.KeyExists(Hive::ClassesRoot, "Dormane.kwQVXSite\\CLSID"));
}

TEST(Registry_Change, FailureWritesNothing) {
    test::IsolatedEnvironment env;
    Registry registry;
    ASSERT_TRUE(registry.CreateKey(Hive::ClassesRoot, "AppID").Value().SetString("", "kept"));
    // The whole text of the file is kept for comparison, so that even a rewrite with the same keys
    // in another form would be noticed.
    const std::string before = ReadText(env.RegistryDir() / "HKCR.reg");
    const Status status = registry.Change(Hive::ClassesRoot, [](const Key& root) {
        // Both steps succeed inside the change, so there is real work to throw away when the next
        // line returns an error.
        EXPECT_TRUE(root.DeleteKey("AppID"));
        EXPECT_TRUE(root.CreateKey("CLSID\\{X}"));
        return root.OpenKey("Missing").GetStatus();
    });
    // Change hands back the status of the callback itself, so the caller learns the real cause.
    EXPECT_EQ(status.Code(), Error::NotFound);
    EXPECT_EQ(ReadText(env.RegistryDir() / "HKCR.reg"), before);
    EXPECT_EQ(registry.OpenKey(Hive::ClassesRoot, "AppID").Value().QueryString("").Value(), "kept");
    EXPECT_FALSE(registry.KeyExists(Hive::ClassesRoot, "CLSID"));
}

TEST(Registry_Change, KeysEndWithTheChangeAndTheSameHiveCannotBeReenteredFromInside) {
    test::IsolatedEnvironment env;
    Registry registry;
    std::optional<Key> escaped;
    ASSERT_TRUE(registry.Change(Hive::CurrentUser, [&](const Key& root) {
        // Copied out of the callback to show later that a key taken from the change stops working
        // when the change ends, even though the change itself was written.
        escaped = root.CreateKey("Software").Value();
        // Another hive is a file of its own, with a lock of its own.
        EXPECT_TRUE(registry.CreateKey(Hive::ClassesRoot, "AppID"));
        // This change already holds the lock of the hive. A second change to it from inside must
        // fail with Io, since waiting for the lock would mean waiting for itself.
        const auto inner = registry.CreateKey(Hive::CurrentUser, "Other");
        EXPECT_EQ(inner.Code(), Error::Io);
        // Reads take no lock: they see the hive as it was before the change.
        EXPECT_FALSE(registry.KeyExists(Hive::CurrentUser, "Software"));
        return Status();
    }));
    // The outer change has succeeded by now, so this error comes from the handle being out of date
    // and not from a missing key: Software exists, as the next line shows.
    EXPECT_EQ(escaped->SetNumber("x", 1).Code(), Error::Io);
    EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, "Software"));
    EXPECT_FALSE(registry.KeyExists(Hive::CurrentUser, "Other"));
    EXPECT_TRUE(registry.KeyExists(Hive::ClassesRoot, "AppID"));
}

// ---- the text form ----

TEST(Registry_Text, AnyNameAndValueRoundTrips) {
    test::IsolatedEnvironment env;
    // Holds each byte from 0 to 255 once, so no byte of a binary value can be lost or changed in
    // the text form without a mismatch.
    std::vector<std::uint8_t> allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<std::uint8_t>(b));
    }
    // Mixes quotes, a backslash, line breaks, brackets, control bytes and bytes that are not valid
    // UTF-8. The zero byte is added as a char, because inside the literal it would end the text
    // there.
    const std::string odd = std::string("a\\b\"c\nd\re\tf%g[h]i\x01\x7f\xff\xc3(j") + '\0' + "k";
    // The %41 is plain text and must come back as three characters, although a percent sign has a
    // meaning of its own in key lines, as the bad percent case below shows. The raw newline would
    // split the key line if it were written as it stands.
    const std::string keyName = "K\xc3\xa4y %41 [x] \"q\" \x01\n\xfe";
    // Some names are chosen to look like syntax: a value named @ must stay apart from the default
    // value, which the file writes as a bare @, and the name made of an equals sign must not be
    // taken for the separator.
    const std::vector<std::pair<std::string, Value>> values = {
        {"", Value::String("")},
        {odd, Value::String(odd)},
        {"Grüße €", Value::String("Grüße € 𝄞")},
        {"path", Value::ExpandString("%HOME%\\bin")},
        {"zero", Value::Number(0)},
        {"max", Value::Number(0xFFFFFFFF)},
        {"empty", Value::Binary({})},
        {"bytes", Value::Binary(allBytes)},
        {"@", Value::String("not the default")},
        {" = ", Value::String(" = string \"x\"")},
    };
    {
        // Writer and handle end with this block, and the reading below starts from a new Registry,
        // so what is compared has been through the file.
        const auto key = Registry().CreateKey(Hive::CurrentUser, "Software\\" + keyName);
        ASSERT_TRUE(key);
        for (const auto& [name, value] : values) {
            ASSERT_TRUE(key.Value().SetValue(name, value)) << name;
        }
    }
    const auto key = Registry().OpenKey(Hive::CurrentUser, "Software\\" + keyName);
    ASSERT_TRUE(key) << key.GetStatus().Message();
    EXPECT_EQ(key.Value().Path(), "Software\\" + keyName);
    for (const auto& [name, value] : values) {
        const auto read = key.Value().QueryValue(name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read.Value(), value) << name;
    }
    const auto names = key.Value().ValueNames();
    ASSERT_TRUE(names);
    ASSERT_EQ(names.Value().size(), values.size());
    // The names must come back in the order in which they were set, not sorted.
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(names.Value()[i], values[i].first);
    }
    // One record a line: escaped data never breaks a line or starts a key line.
    const std::string text = ReadText(env.RegistryDir() / "HKCU.reg");
    std::istringstream lines(text);
    std::string line;
    int keyLines = 0;
    // Splitting at newlines means that a raw newline in a name or value would show up as a line of
    // its own, and as an extra key line if a bracket came next.
    while (std::getline(lines, line)) {
        keyLines += line.starts_with("[") ? 1 : 0;
        EXPECT_EQ(line.find('\r'), std::string::npos);
    }
    // Software exists only as the parent of the key and gets no line of its own, so one bracketed
    // line is expected and not two.
    EXPECT_EQ(keyLines, 1);

    // Four nested keys once the separators are taken out: a name with a leading space, one with a
    // trailing space, a lone percent sign and a lone closing bracket. Trimming or poor escaping in
    // the key line would change one of them.
    ASSERT_TRUE(Registry().CreateKey(Hive::CurrentUser, " lead\\trail \\%\\]"));
    EXPECT_EQ(Registry().OpenKey(Hive::CurrentUser, " LEAD\\TRAIL \\%\\]").Value().Path(),
              " lead\\trail \\%\\]");
}

TEST(Registry_Text, FileIsReadable) {
    test::IsolatedEnvironment env;
    const auto key = Registry().CreateKey(Hive::CurrentUser, "Software\\Tessaryn\\Pannora");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key.Value().SetString("ComPort", "COM1"));
    ASSERT_TRUE(key.Value().SetNumber("FlowControl", 0));
    ASSERT_TRUE(key.Value().SetValue("", Value::Binary({0x0a, 0xff})));
    ASSERT_TRUE(key.Value().SetValue("Path", Value::ExpandString("C:\\x")));
    const std::string text = ReadText(env.RegistryDir() / "HKCU.reg");
    // Pins the exact text of the format: values in the order set, @ for the default value, two
    // lower-case digits for a byte, and backslashes doubled inside quotes but single in the key
    // line. A change to the writer that alters any of this fails here.
    EXPECT_THAT(text,
                HasSubstr("\n[Software\\Tessaryn\\Pannora]\n"
                          "\"ComPort\" = string \"COM1\"\n"
                          "\"FlowControl\" = number 0\n"
                          "@ = binary 0a ff\n"
                          "\"Path\" = expand \"C:\\\\x\"\n"));
}

TEST(Registry_Text, HandWrittenHiveIsRead) {
    test::IsolatedEnvironment env;
    // Mixes the liberties a person may take: both kinds of line end, blank lines and comments
    // before the header, indents, missing or extra spaces around the equals sign, and a key line
    // with outer backslashes.
    WriteText(env.RegistryDir() / "HKCU.reg",
              "# written by hand\r\n"
              "\r\n"
              "  tessaryn-registry 1  \r\n"
              "[Software\\Tessaryn\\Dovrance Console]\r\n"
              "\t\"RootDir\"=string \"/opt/tessaryn/\"\r\n"
              "  # a comment between values\n"
              "\"MainApp.Top\" =  number   0x20\n"
              "\"Raw\" = binary 00 01\n"
              "[\\Software\\Tessaryn\\Dovrance Console\\File History\\]\n"
              "[Software\\ lead\\trail \\]\n"
              "[]\n"
              "@ = string \"root default\"\n");
    Registry registry;
    const auto key = registry.OpenKey(Hive::CurrentUser, "Software\\Tessaryn\\Dovrance Console");
    ASSERT_TRUE(key) << key.GetStatus().Message();
    EXPECT_EQ(key.Value().QueryString("RootDir").ValueOr(""), "/opt/tessaryn/");
    // Numbers may also be given in hexadecimal: 0x20 is read as 32.
    EXPECT_EQ(key.Value().QueryNumber("MainApp.Top").ValueOr(0), 32U);
    EXPECT_TRUE(key.Value().KeyExists("File History"));
    // The closing backslash of the key line is dropped, while the space before it stays part of
    // the name.
    EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, "Software\\ lead\\trail "));
    // An empty pair of brackets stands for the root of the hive, so the root can hold values too.
    EXPECT_EQ(registry.Root(Hive::CurrentUser).QueryString("").ValueOr(""), "root default");
    EXPECT_TRUE(DamagedFiles(env.RegistryDir()).empty());
}

// ---- damaged hives ----

struct DamagedCase {
    // Names the case in the trace when a check fails.
    const char* what;
    // A view and not a C string, because the binary case holds zero bytes that a C string would be
    // cut at.
    std::string_view text;
    const char* reason;
};

// Most cases begin with a good header so that the reader gets as far as the flaw. Limits are
// missed by one step: 4294967296 is one more than 32 bits can hold, and "a" beside "A" is a repeat
// because names ignore case. In the binary case the literal is split after \x7f, since the E that
// follows is itself a hexadecimal digit and would be drawn into the escape.
const DamagedCase kDamaged[] = {
    {"no header", "[Software]\n", "not a registry hive"},
    {"a comment, then no header",
     "# registry hive HKEY_CURRENT_USER\n\n[Software]\n",
     "line 3: not a registry hive (the first line that is neither blank nor a comment must be "
     "\"tessaryn-registry 1\")"},
    {"binary junk",
     "\x7f"
     "ELF\x02\x01\x01\n\x00\x00"sv,
     "not a registry hive"},
    {"newer format", "tessaryn-registry 2\n", "unsupported hive format"},
    {"value before key", "tessaryn-registry 1\n\"a\" = number 1\n", "line 2: value before"},
    {"unclosed key line", "tessaryn-registry 1\n[Software\n", "line 2:"},
    {"empty key part", "tessaryn-registry 1\n[Software\\\\X]\n", "empty key name"},
    {"bad percent", "tessaryn-registry 1\n[Soft%4]\n", "line 2:"},
    {"unknown type", "tessaryn-registry 1\n[A]\n\"a\" = qword 1\n", "unknown value type"},
    {"number too big", "tessaryn-registry 1\n[A]\n\"a\" = number 4294967296\n", "line 3:"},
    {"negative number", "tessaryn-registry 1\n[A]\n\"a\" = number -1\n", "line 3:"},
    {"odd hex", "tessaryn-registry 1\n[A]\n\"a\" = binary 0a f\n", "hexadecimal"},
    {"unterminated text", "tessaryn-registry 1\n[A]\n\"a\" = string \"abc\n", "unterminated"},
    {"bad escape", "tessaryn-registry 1\n[A]\n\"a\" = string \"\\q\"\n", "unknown escape"},
    {"trailing text", "tessaryn-registry 1\n[A]\n\"a\" = string \"x\" y\n", "after the value"},
    {"twice", "tessaryn-registry 1\n[A]\n\"a\" = number 1\n\"A\" = number 2\n", "appears twice"},
    {"missing equals", "tessaryn-registry 1\n[A]\n\"a\" number 1\n", "'='"},
};

// What stands in the place of the hive: a text that is no hive, or a file that no text is.
struct ContentDamage {
    std::string what;
    std::string reason;               // in the message told
    // Empty when there is nothing to compare, as for links, a socket or the oversized file.
    std::optional<std::string> text;  // the text kept aside, when it is one
    // Puts the damage at the path of the hive. The folder must exist and the path must be free.
    std::function<void(const fs::path& hive)> make;
};

// A socket of the local domain bound at `path`; it stays when its descriptor is closed.
void BindSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the closing zero byte: the copy below writes none, and the
    // zeroed struct provides it.
    ASSERT_LT(path.native().size(), sizeof address.sun_path) << path;
    path.native().copy(address.sun_path, path.native().size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

// Turns the table of bad texts and the given special files into one list, so that the test treats
// them alike. The functions run long after this one has returned, so they capture copies of their
// text or path.
std::vector<ContentDamage> ContentDamages(const std::vector<test::SpecialFile>& specials) {
    std::vector<ContentDamage> damages;
    for (const DamagedCase& c : kDamaged) {
        const std::string text(c.text);
        damages.push_back(
            {c.what, c.reason, text, [text](const fs::path& hive) { WriteText(hive, text); }});
    }
    damages.push_back({"larger than any hive",
                       "larger than " + std::to_string(kMaxHiveBytes) + " bytes",
                       std::nullopt,
                       [](const fs::path& hive) {
                           // One byte over the limit, the smallest size that must be refused. The
                           // file is made empty and then stretched, so the case needs no buffer of
                           // that size.
                           test::WriteBytes(hive, {});
                           fs::resize_file(hive, kMaxHiveBytes + 1);  // sparse
                       }});
    for (const test::SpecialFile& special : specials) {
        // The hive is a link to the special file and not the file itself. That lets the test tell
        // the link, which may be moved, from its target, which must stay untouched.
        damages.push_back(
            {special.kind,
             special.kind == "folder" ? "a folder" : "no regular file",
             std::nullopt,
             [path = special.path](const fs::path& hive) { fs::create_symlink(path, hive); }});
    }
    damages.push_back({"a socket", "no regular file", std::nullopt, BindSocket});
    damages.push_back(
        {"a loop of links", "a loop of symbolic links", std::nullopt, [](const fs::path& hive) {
             // A relative target is looked up beside the link, so the hive leads to loop and loop
             // leads back to the hive.
             fs::create_symlink("loop", hive);
             fs::create_symlink(hive.filename(), hive.parent_path() / "loop");
         }});
    return damages;
}

// A hive whose content cannot be a hive, met by a read or by a change: the file is set aside
// whole (a link as the link, what it leads to never read, moved or changed), the call goes on
// with an empty hive as on a new one and succeeds, and the damage is told once, naming the file,
// the reason and the file kept. Nothing waits on a FIFO.
TEST(Registry_Damaged, ContentThatCannotBeAHive_SetAsideAndTheCallGoesOnAndItIsToldOnce) {
    test::TempDir scratch;
    // Made once and used in all rounds, so the checks after the loops cover what both reads and
    // changes did to them.
    const std::vector<test::SpecialFile> specials = test::SpecialFiles(scratch.Path());
    for (const bool changeFirst : {false, true}) {
        for (const ContentDamage& damage : ContentDamages(specials)) {
            SCOPED_TRACE(damage.what);
            SCOPED_TRACE(changeFirst ? "a change first" : "a read first");
            test::IsolatedEnvironment env;
            const fs::path hive = env.RegistryDir() / "HKCU.reg";
            fs::create_directories(env.RegistryDir());
            damage.make(hive);
            // Taken without following links: for a linked folder this is the type of the link, and
            // the file set aside must have that same type.
            const fs::file_type made = fs::symlink_status(hive).type();
            const hive_files::ToldDamage told;
            Registry registry;
            Status first;
            // 99 means that no listing was made. It stays so when a change comes first, while a
            // read must bring it down to 0, the size of an empty hive.
            std::size_t subkeys = 99;
            // Opening a FIFO that nobody writes to blocks, so the call runs under a time limit.
            EXPECT_TRUE(test::ReturnsWithin(
                [&] {
                    if (changeFirst) {
                        first = registry.CreateKey(Hive::CurrentUser, "Software").GetStatus();
                        return;
                    }
                    const auto names = registry.Root(Hive::CurrentUser).SubKeyNames();
                    first = names.GetStatus();
                    subkeys = names.Ok() ? names.Value().size() : 99;
                },
                scratch.Path() / "fifo",
                5000));
            EXPECT_TRUE(first.Ok()) << first.Message();
            EXPECT_EQ(subkeys, changeFirst ? 99U : 0U);
            const auto aside = DamagedFiles(env.RegistryDir());
            ASSERT_EQ(aside.size(), 1U);
            EXPECT_THAT(aside[0].filename().string(), ::testing::StartsWith("HKCU.reg.damaged-"));
            EXPECT_EQ(fs::symlink_status(aside[0]).type(), made);
            if (damage.text) {
                EXPECT_EQ(ReadText(aside[0]), *damage.text);
            }
            // A read moves the damaged file away and leaves the place free, while a change also
            // writes a new hive there. Links are not followed, so even a dangling link left behind
            // would count as present.
            EXPECT_EQ(fs::exists(fs::symlink_status(hive)), changeFirst);
            const std::vector<std::string> messages = told.Messages();
            ASSERT_EQ(messages.size(), 1U);
            EXPECT_THAT(messages[0], HasSubstr("the hive file " + hive.string()));
            EXPECT_THAT(messages[0], HasSubstr(damage.reason));
            EXPECT_THAT(
                messages[0],
                HasSubstr("; it was kept as " + aside[0].string() + " and the hive starts empty"));

            // From then on the hive is an empty one that takes changes, and nothing more is told.
            EXPECT_TRUE(registry.CreateKey(Hive::CurrentUser, "Software\\Tessaryn"));
            EXPECT_TRUE(registry.Root(Hive::CurrentUser).SetString("a", "b"));
            EXPECT_EQ(registry.Root(Hive::CurrentUser).QueryString("a").ValueOr(""), "b");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(hive)));
            // Still one: the hive written since is a good one, and the later calls found nothing
            // to set aside. The first file kept must also hold its text unchanged.
            EXPECT_EQ(DamagedFiles(env.RegistryDir()).size(), 1U);
            if (damage.text) {
                EXPECT_EQ(ReadText(aside[0]), *damage.text);
            }
            EXPECT_EQ(told.Messages().size(), 1U);
        }
    }
    // What was set aside is moved, never read or changed.
    for (const test::SpecialFile& special : specials) {
        // A special that is neither a FIFO nor a folder is expected to be a character device.
        EXPECT_EQ(fs::status(special.path).type(),
                  special.kind == "fifo"     ? fs::file_type::fifo
                  : special.kind == "folder" ? fs::file_type::directory
                                             : fs::file_type::character)
            << special.kind;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), 1)
        << "the folder holds the FIFO alone";
    EXPECT_EQ(fs::status(scratch.Path() / "fifo").type(), fs::file_type::fifo);
}

// Damaged twice within one second: each file kept has a name of its own.
TEST(Registry_Damaged, DamagedTwiceInOneSecond_EachKeptUnderItsOwnName) {
    test::IsolatedEnvironment env;
    const fs::path hive = env.RegistryDir() / "HKCR.reg";
    const std::string first = "tessaryn-registry 1\n[CLSID]\n\"a\" = strin \"x\"\n";
    const std::string second = "tessaryn-registry 1\n[CLSID\n";
    const hive_files::ToldDamage told;
    Registry registry;
    // The first damage is met by a change and the second by a read, so both ways of setting a file
    // aside have to find a free name.
    WriteText(hive, first);
    EXPECT_TRUE(registry.Root(Hive::ClassesRoot).SetString("b", "y"));
    WriteText(hive, second);
    // Overwriting the file lost the b written before, and the read then starts from an empty hive,
    // so NotFound is the right answer.
    EXPECT_EQ(registry.Root(Hive::ClassesRoot).QueryValue("b").Code(), Error::NotFound);
    const auto aside = DamagedFiles(env.RegistryDir());
    ASSERT_EQ(aside.size(), 2U);
    // Compared as a set, so the test does not depend on the order in which the kept files are
    // listed. Had one replaced the other, a text would be missing.
    std::set<std::string> kept;
    for (const fs::path& file : aside) {
        kept.insert(ReadText(file));
    }
    EXPECT_EQ(kept, (std::set<std::string>{first, second}));
    // The same Registry tells twice: the message belongs to a damage, and is not held back because
    // an earlier one was told.
    EXPECT_EQ(told.Messages().size(), 2U);
}

TEST(Registry_Damaged, EmptyFileIsAnEmptyHive) {
    test::IsolatedEnvironment env;
    // A file of no bytes needs no header, unlike one that holds text without it. The read and the
    // change below must both take it as a new hive, with nothing kept aside and nothing told.
    WriteText(env.RegistryDir() / "HKLM.reg", "");
    const hive_files::ToldDamage told;
    Registry registry;
    EXPECT_TRUE(registry.Root(Hive::LocalMachine).SubKeyNames());
    EXPECT_TRUE(registry.CreateKey(Hive::LocalMachine, "SOFTWARE"));
    EXPECT_TRUE(DamagedFiles(env.RegistryDir()).empty());
    EXPECT_TRUE(told.Messages().empty());
}

// A key taken before its hive was found damaged lost its path to the damage, not to a delete:
// a change through it makes the path anew and lands, whichever call met the damage first; a
// read through it answers as on a new hive. A key deleted on purpose stays deleted.
TEST(Registry_Damaged, KeyTakenBeforeTheDamage_ItsChangeLands) {
    constexpr std::string_view kPath = "Software\\Tessaryn\\Pannora";
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "a read met the damage" : "the change met the damage");
        test::IsolatedEnvironment env;
        const hive_files::ToldDamage told;
        Registry registry;
        const auto key = registry.CreateKey(Hive::CurrentUser, kPath);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key.Value().SetString("ComPort", "/dev/ttyS0"));
        // Written behind the back of the open key, whose path is therefore gone from the file
        // without any DeleteKey.
        WriteText(env.RegistryDir() / "HKCU.reg", "tessaryn-registry 1\n[Software\n");
        if (readFirst) {
            // This read sets the file aside, so the write below meets a hive that is already
            // empty. Without the read, the write has to deal with the damage itself.
            EXPECT_EQ(key.Value().QueryString("ComPort").Code(), Error::NotFound);
        }
        // Recreates all three levels of the path before setting the value, where the same call on
        // a deliberately deleted key answers NotFound.
        EXPECT_TRUE(key.Value().SetString("BaudRate", "57600"));
        const auto again = registry.OpenKey(Hive::CurrentUser, kPath);
        ASSERT_TRUE(again) << again.GetStatus().Message();
        EXPECT_EQ(again.Value().QueryString("BaudRate").ValueOr(""), "57600");
        EXPECT_FALSE(again.Value().ValueExists("ComPort")) << "the hive started empty";
        EXPECT_EQ(DamagedFiles(env.RegistryDir()).size(), 1U);
        EXPECT_EQ(told.Messages().size(), 1U);

        // Deleted on purpose since: not made again.
        ASSERT_TRUE(registry.DeleteKey(Hive::CurrentUser, kPath));
        // Uses the handle opened after the damage, so a loss of path to damage cannot excuse this
        // one: it was lost to the delete alone.
        EXPECT_EQ(again.Value().SetString("BaudRate", "9600").Code(), Error::NotFound);
        EXPECT_FALSE(registry.KeyExists(Hive::CurrentUser, kPath));
    }
}

// A change that would make the hive larger than any hive is read is refused, so the next read
// never sets the whole hive aside; the hive stays as it was and takes smaller changes.
TEST(Registry_Damaged, ChangeBeyondTheHiveCap_RefusedAndTheHiveKept) {
    test::IsolatedEnvironment env;
    Registry registry;
    ASSERT_TRUE(registry.Root(Hive::CurrentUser).SetString("kept", "yes"));
    const fs::path hive = env.RegistryDir() / "HKCU.reg";
    const std::string before = ReadText(hive);
    // Written as hexadecimal pairs: twice the cap at least.
    const std::vector<std::uint8_t> blob(kMaxHiveBytes / 2 + 1, 0xAB);
    const Status status = registry.Root(Hive::CurrentUser).SetValue("blob", Value::Binary(blob));
    EXPECT_EQ(status.Code(), Error::Io);
    EXPECT_THAT(status.Message(), HasSubstr(hive.string()));
    // The refusal must come before the file is touched; the smaller write that follows shows that
    // the hive still takes changes.
    EXPECT_EQ(ReadText(hive), before);
    EXPECT_TRUE(registry.Root(Hive::CurrentUser).SetString("next", "fits"));
    EXPECT_EQ(registry.Root(Hive::CurrentUser).QueryString("kept").ValueOr(""), "yes");
    EXPECT_TRUE(DamagedFiles(env.RegistryDir()).empty());
}

// ---- folders ----

TEST(Registry_Folder, EnvironmentOverridePicksTheFolder) {
    test::IsolatedEnvironment env;
    test::TempDir other;
    {
        // Lasts until the end of the block, so the Registry made after it looks in the usual
        // folder again and does not find the key written here.
        test::ScopedEnv override("TESSARYN_REGISTRY_DIR", (other.Path() / "reg").string());
        Registry registry;
        EXPECT_EQ(registry.Folder(), other.Path() / "reg");
        ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, "Software\\Tessaryn"));
        EXPECT_TRUE(fs::exists(other.Path() / "reg" / "HKCU.reg"));
    }
    EXPECT_FALSE(Registry().KeyExists(Hive::CurrentUser, "Software\\Tessaryn"));
    // Removes the variable altogether, which is what brings out the default folder below the
    // configuration folder.
    test::ScopedEnv noOverride("TESSARYN_REGISTRY_DIR", std::nullopt);
    Registry registry;
    EXPECT_EQ(registry.Folder(), env.Root() / "config" / "tessaryn" / "registry");
    ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, "Software"));
    EXPECT_TRUE(fs::exists(env.Root() / "config" / "tessaryn" / "registry" / "HKCU.reg"));
}

TEST(Registry_Folder, MissingFolderReadsAsEmptyAndUnwritableFolderFails) {
    test::IsolatedEnvironment env;
    Registry missing(env.Root() / "nowhere");
    EXPECT_EQ(missing.OpenKey(Hive::CurrentUser, "Software").Code(), Error::NotFound);
    // Reading must not create the folder as a side effect; a missing folder simply counts as a set
    // of empty hives.
    EXPECT_FALSE(fs::exists(env.Root() / "nowhere"));
    // A plain file where a parent folder should be makes creating the folder fail for any user.
    // Taking away write permission would not stop root.
    WriteText(env.Root() / "file", "x");
    Registry blocked(env.Root() / "file" / "registry");
    const auto created = blocked.CreateKey(Hive::CurrentUser, "Software");
    EXPECT_EQ(created.Code(), Error::Io);
    EXPECT_THAT(created.GetStatus().Message(), HasSubstr("registry"));
}

// ---- several writers ----

constexpr int kKeysPerWriter = 40;

// Makes two changes a key, one to create it and one to set its number, so a writer goes through 80
// changes and others can slip in between them. It reports by its result and not by test checks,
// since it also runs in a forked child whose failed checks would not reach the parent.
bool WriteKeys(const std::string& owner) {
    Registry registry;
    for (int i = 0; i < kKeysPerWriter; ++i) {
        const auto key = registry.CreateKey(Hive::CurrentUser,
                                            "Software\\" + owner + "\\Key" + std::to_string(i));
        if (!key || !key.Value().SetNumber("Index", static_cast<std::uint32_t>(i))) {
            return false;
        }
    }
    return true;
}

// Checks both the number of keys and the number in each. A writer that saved an outdated copy of
// the hive would wipe out keys or values another had just added.
void ExpectAllKeys(const std::vector<std::string>& owners) {
    Registry registry;
    for (const std::string& owner : owners) {
        const auto keys = registry.Root(Hive::CurrentUser).OpenKey("Software\\" + owner);
        ASSERT_TRUE(keys) << owner;
        EXPECT_EQ(keys.Value().SubKeyNames().Value().size(),
                  static_cast<std::size_t>(kKeysPerWriter));
        for (int i = 0; i < kKeysPerWriter; ++i) {
            const auto key = keys.Value().OpenKey("Key" + std::to_string(i));
            ASSERT_TRUE(key) << owner << " " << i;
            // The fallback lies outside the range 0 to 39, so a missing value cannot pass for a
            // right one; 0 would hide the loss for the first key.
            EXPECT_EQ(key.Value().QueryNumber("Index").ValueOr(9999),
                      static_cast<std::uint32_t>(i));
        }
    }
}

TEST(Registry_Concurrency, ThreadsWritingAtOnceLoseNothing) {
    test::IsolatedEnvironment env;
    const std::vector<std::string> owners = {"T0", "T1", "T2", "T3"};
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (const std::string& owner : owners) {
        // The owner is copied into the thread, while the counter is shared by reference and must
        // outlive the threads, which the joins below make sure of.
        threads.emplace_back([&failures, owner] { failures += WriteKeys(owner) ? 0 : 1; });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    // Four writers with 40 keys each must leave 160 keys. The threads share one process, so the
    // lock has to keep threads apart and not just processes.
    ExpectAllKeys(owners);
}

TEST(Registry_Concurrency, TwoProcessesWritingAtOnceLoseNothing) {
    test::IsolatedEnvironment env;
    // A starting gate: the child waits for a byte from the pipe, so both processes begin writing
    // at about the same time.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must give up its own copy of the writing end. Otherwise the read below could
        // never see the end of the pipe, and the child would wait forever if the parent stopped
        // before sending the byte.
        close(go[1]);
        char start = 0;
        const bool started = read(go[0], &start, 1) == 1;
        // Leaves without running destructors or exit handlers, so the child does not tear down the
        // environment that the parent is still using or go on with the remaining tests.
        _exit(started && WriteKeys("Child") ? 0 : 1);
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    const bool parentOk = WriteKeys("Parent");

    auto& clock = platform::sync::RealClock();
    const auto deadline = clock.Now() + 30'000;
    int status = 0;
    pid_t done = 0;
    // With WNOHANG the call gives 0 while the child runs, its id once it has ended and -1 on an
    // error, so the loop ends on either of the last two or at the deadline.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && clock.Now() < deadline) {
        clock.SleepFor(5);
    }
    if (done == 0) {
        // A child still running now is ended and waited for, so that it neither writes on into
        // later tests nor stays behind as a zombie.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not finish";
    }
    EXPECT_TRUE(parentOk);
    // The exit code below means something only if the child ended by itself; after a signal it
    // must not be read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    ExpectAllKeys({"Parent", "Child"});
    // A reader that met a half-written hive would have set it aside as damaged, so an empty list
    // shows that neither process saw one.
    EXPECT_TRUE(DamagedFiles(env.RegistryDir()).empty());
}

}  // namespace
}  // namespace platform::registry
