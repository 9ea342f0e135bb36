// libmirrowen.so as an outside program sees it: loaded by file name, its functions looked up by
// name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/conversion/mirrowen/documents.h"
#include "tests/conversion/mirrowen/xml_reader.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using mirrowentest::ReadText;
using mirrowentest::Wide;

// Both converting exports take the same seven words.
using ConvertFn = bool (*)(const char16_t*,
                           std::uint32_t,
                           const char16_t*,
                           std::uint32_t,
                           const char16_t*,
                           std::uint32_t,
                           std::uint32_t);
using ValidateDocumentFn =
    bool (*)(const char16_t*, std::uint32_t, const char16_t*, std::uint32_t, std::uint32_t);

// Linux keeps one entry per live thread in /proc/self/task, so the number of entries is the
// process's thread count.
std::size_t ThreadCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), {}));
}

// Loads the library and looks up its three exports before each test. A failed assertion in SetUp
// keeps the test body from running, so the tests can call the function pointers without checking
// them.
class MirrowenLibraryTest : public ::testing::Test {
  protected:
    // The library stays loaded for the rest of the process, as in a program that uses it: its
    // module lives until the process ends.
    void SetUp() override {
        // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here
        // rather than at a later call. RTLD_LOCAL keeps its symbols out of the global scope, which
        // leaves dlsym on this handle as the way to reach them.
        m_library = dlopen(TESSARYN_MIRROWEN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        // dlsym returns an untyped pointer, so the compiler cannot check these casts. The aliases
        // must match the exported signatures exactly, or the calls pass their arguments wrongly.
        m_convertDocument = reinterpret_cast<ConvertFn>(dlsym(m_library, "ConvertDocument"));
        m_convertObjects = reinterpret_cast<ConvertFn>(dlsym(m_library, "ConvertObjects"));
        m_validate = reinterpret_cast<ValidateDocumentFn>(dlsym(m_library, "ValidateDocument"));
        ASSERT_NE(m_convertDocument, nullptr);
        ASSERT_NE(m_convertObjects, nullptr);
        ASSERT_NE(m_validate, nullptr);
    }

    fs::path Folder(const char* name) const { return mirrowentest::MakeFolder(m_dir.Path(), name); }

    test::IsolatedEnvironment m_env;
    test::TempDir m_dir;
    void* m_library = nullptr;
    ConvertFn m_convertDocument = nullptr;
    ConvertFn m_convertObjects = nullptr;
    ValidateDocumentFn m_validate = nullptr;
};

TEST_F(MirrowenLibraryTest, Exports_OnlyTheThreeFunctions) {
    for (const char* hidden : {"DllMain",
                               "DllGetClassObject",
                               "tessaryn_com_process_class_table",
                               "tessaryn_com_thread_error_info",
                               "_ZN8mirrowen14MirrowenModule15ConvertDocumentEPKDsS2_jS2_jj"}) {
        // dlsym on a handle also searches the libraries it depends on, so these names must be
        // absent there too. The last one is a mangled C++ member function, which covers internal
        // symbols as well as plain C names.
        EXPECT_EQ(dlsym(m_library, hidden), nullptr) << hidden;
    }
    const std::u16string log = Wide(m_dir.Path() / "v.log");
    // Validation returns false and creates no log file, although it is given a complete log path.
    EXPECT_FALSE(m_validate(u"x.xml", 5, log.c_str(), static_cast<std::uint32_t>(log.size()), 1));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "v.log"));
}

TEST_F(MirrowenLibraryTest, CurrentDocument_ConvertedThroughTheExportWithoutThreadsLeft) {
    const fs::path source = Folder("in") / "hall.dvn";
    // SaveSite asserts inside a helper, where a fatal failure only returns from that helper. The
    // wrapper stops the test too, so it does not go on without a source document.
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(source,
                                                   {{ID_QVXTykUnit, 1, u"MERQ-ONE"},
                                                    {ID_QVXQarUnit, 2, u"JYR-TWO"},
                                                    {ID_DovranceQZUnit, 0, u"QZ-ZERO"}}));
    const std::u16string output = Wide(Folder("out") / "hall.xml");
    const std::u16string log = Wide(m_dir.Path() / "convert.log");
    // Counted after SaveSite returns, so the comparison below spans the conversion and not the
    // making of the document.
    const std::size_t threads = ThreadCount();

    // The length given for the source is far larger than the path, yet the call must succeed, so
    // the path has to be read up to its terminating null. The output and log strings are named
    // variables because both their data and their size are passed.
    ASSERT_TRUE(m_convertDocument(Wide(source).c_str(),
                                  0xDEADBEEF,
                                  output.data(),
                                  static_cast<std::uint32_t>(output.size()),
                                  log.data(),
                                  static_cast<std::uint32_t>(log.size()),
                                  1));

    EXPECT_EQ(ThreadCount(), threads);
    const mirrowentest::XmlLeaves xml =
        mirrowentest::ReadXml(ReadText(m_dir.Path() / "out" / "hall.xml"));
    ASSERT_TRUE(xml.wellFormed);
    EXPECT_EQ(xml.Find(mirrowentest::UnitPath("Units_Jyr", ID_QVXQarUnit, 2) + "UnitValues/Name",
                       "/Name"),
              std::vector<std::string>{"JYR-TWO"});
    // SaveSite appends the unit id to each child name, so the first microphone of unit 1 was saved
    // as MICA1. Exactly one label under that unit may carry it.
    const std::vector<std::string> labels =
        xml.Find(mirrowentest::UnitPath("Units_Merq", ID_QVXTykUnit, 1) + "Microphone/", "/Label");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "MICA1"), 1);
    const std::string text = ReadText(m_dir.Path() / "convert.log");
    EXPECT_TRUE(text.starts_with("Conversion started\n")) << text;
    EXPECT_TRUE(text.ends_with("File converted\nConversion completed.\n")) << text;
}

TEST_F(MirrowenLibraryTest, LogArguments_NullOrEmptyAreNoOps) {
    const fs::path in = Folder("in");
    ASSERT_NO_FATAL_FAILURE(
        mirrowentest::SaveObject(in / "Lobby.QM1", UnitChildKind::Mic, ID_QVXQarUnit, u"LOBBY"));
    const std::u16string inText = Wide(in);
    const std::u16string outText = Wide(Folder("out"));
    const std::u16string log = Wide(m_dir.Path() / "unused.log");
    // A null log with length 10, then a real path with length 0: both convert as usual and write
    // no log, so logging is optional.
    EXPECT_TRUE(m_convertObjects(inText.c_str(), 0, outText.c_str(), 0, nullptr, 10, 1));
    EXPECT_TRUE(m_convertObjects(inText.c_str(), 0, outText.c_str(), 0, log.c_str(), 0, 1));
    EXPECT_TRUE(m_convertObjects(inText.c_str(), 0, outText.c_str(), 0, log.c_str(), 3, 0));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "unused.log"));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "unu"));
    EXPECT_TRUE(fs::exists(m_dir.Path() / "out" / "Lobby_imp.CM1"));
    // A null source makes the conversion fail even though the output folder is valid.
    EXPECT_FALSE(m_convertObjects(nullptr, 0, outText.c_str(), 0, nullptr, 0, 0));
    EXPECT_FALSE(m_convertDocument(nullptr, 0, nullptr, 0, nullptr, 0, 0));
    // An unpaired surrogate is no text.
    const char16_t broken[] = {u'/', u't', 0xD800, u'x', 0};
    EXPECT_FALSE(m_convertDocument(broken, 0, nullptr, 0, nullptr, 0, 0));
}

TEST_F(MirrowenLibraryTest, TwoThreads_BothFinishWithWholeLogLines) {
    const fs::path in = Folder("in");
    for (const char* name : {"a.QM1", "b.QM1", "c.QO1", "d.QF1"}) {
        // The fourth character is the letter after Q and selects the kind: a.QM1 gives M for Mic,
        // c.QO1 gives O for Output, and d.QF1 falls through to Fader.
        const UnitChildKind kind = name[3] == 'M'   ? UnitChildKind::Mic
                                   : name[3] == 'O' ? UnitChildKind::Output
                                                    : UnitChildKind::Fader;
        ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveObject(in / name, kind, ID_QVXQarUnit, u""));
    }
    // Two bytes are not a readable object file, so each round logs one error for it, while the
    // call still returns true and converts the other four.
    test::WriteBytes(in / "bad.QM1", {1, 2});
    const std::u16string inText = Wide(in);
    const std::u16string log = Wide(m_dir.Path() / "shared.log");
    constexpr int kRounds = 5;
    // Captures by reference, so both threads must be joined before the strings it uses go out of
    // scope. The threads share the input folder and the log but write to separate output folders.
    const auto run = [&](const char* out) {
        const std::u16string outText = Wide(Folder(out));
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_TRUE(m_convertObjects(inText.c_str(),
                                         0,
                                         outText.c_str(),
                                         0,
                                         log.c_str(),
                                         static_cast<std::uint32_t>(log.size()),
                                         i == 0 ? 1 : 0));
        }
    };
    std::thread first(run, "out1");
    std::thread second(run, "out2");
    first.join();
    second.join();

    const std::string text = ReadText(m_dir.Path() / "shared.log");
    EXPECT_TRUE(text.ends_with("Conversion completed.\n"));
    // Every line is one of the lines a conversion writes, whole.
    std::size_t errors = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // Text after the last newline would be a partly written line, so it ends the test.
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(at, end - at);
        // Advanced before the checks because the error branch leaves through continue; otherwise
        // the loop would read the same line forever.
        at = end + 1;
        if (line.starts_with("ERROR #")) {
            EXPECT_TRUE(line.ends_with(": Object: bad.QM1 Unable to open object file.")) << line;
            ++errors;
            continue;
        }
        EXPECT_TRUE(line.empty() || line == "Conversion started" ||
                    line.starts_with("Library Version: ") || line == "Files converted" ||
                    line == "Conversion completed.")
            << line;
    }
    // Two threads with five rounds each meet bad.QM1 ten times. The bound is one thread's share,
    // five, so the test does not require every round's line to remain in the shared file.
    EXPECT_GE(errors, static_cast<std::size_t>(kRounds));
    // Five rounds still leave four files, one for each readable object, so repeated rounds reuse
    // the output names and bad.QM1 produces nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path() / "out1"), {}), 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path() / "out2"), {}), 4);
}

}  // namespace
