/*
 * Packs a folder of object files into a zip and unpacks such zips again, working on real files in
 * a temporary directory. The fixture supplies the folders and the bundle path, small helpers write
 * and read plain files and zips through Qt and libzip directly, and a scripted question object
 * answers what unpacking asks. A test fills the folder or the zip, queues its answers before it
 * unpacks, and then compares the files on disk, the questions recorded and the result.
 */
#include "console/diagnostics/object_library_bundle.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <deque>
#include <map>
#include <random>

#include "console/diagnostics/av_device_import.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace diagnostics {
namespace {

// Answers the duplicate prompt and the rename dialog from queues, recording what was asked.
class BundleAnswers final : public ImportQuestions {
  public:
    // Records the question before looking at the queue, so a prompt nobody expected also shows up
    // in `asked`. The parts are joined by bars, with "|all" at the end only when the apply-to-all
    // choice is offered.
    int AskDuplicate(const QString& caption, const QString& message, bool offerApplyAll) override {
        asked << caption + "|" + message + (offerApplyAll ? "|all" : "");
        // Taking the front of an empty deque is undefined, so the test is marked as failed here
        // and 4, the answer that cancels, ends the unpacking.
        if (duplicates.empty()) {
            ADD_FAILURE() << "unexpected duplicate prompt: " << message.toStdString();
            return 4;
        }
        const int answer = duplicates.front();
        duplicates.pop_front();
        return answer;
    }

    // Records only the file name, which keeps the temporary folder's path out of the expected
    // lists.
    QString AskRename(const QString& path) override {
        asked << "rename|" + QFileInfo(path).fileName();
        // An empty queue is a valid script here, unlike for duplicates: the null string stands for
        // a dialog given up, which the "rename given up" case relies on.
        if (renames.empty()) {
            return {};
        }
        const QString answer = renames.front();
        renames.pop_front();
        return answer;
    }

    // Encoded answers as the cases below use them: 1 overwrites, 2 renames, 3 ignores and 4
    // cancels. An answer for all entries goes through EncodeDuplicateResult instead.
    std::deque<int> duplicates;
    std::deque<QString> renames;
    QStringList asked;
};

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike;
// tests that care about presence list the folder as well.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the helper returns, so its content is on disk before the next step. A
// failed assertion leaves only this helper, not the calling test.
void WriteAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Builds a zip of the given entries in archive order.
void MakeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops what an earlier archive at this path held, so a loop can build its bundle
    // anew for each case.
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so `entries` has to stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
        // Without ZIP_FL_OVERWRITE a repeated full name makes this fail, so entries that are to
        // collide after flattening need different folders in their names.
        ASSERT_GE(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Returns content by entry name, sorted by name and not in archive order. An archive that cannot
// be opened gives an empty map.
std::map<QString, QByteArray> ZipEntries(const QString& path) {
    std::map<QString, QByteArray> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        QByteArray data(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        entries[QString::fromUtf8(stat.name)] = data;
    }
    // Closes the archive without writing anything back, which is enough after reading.
    zip_discard(archive);
    return entries;
}

// An object folder and an export folder in a fresh folder.
class ObjectBundleTest : public testing::Test {
  protected:
    // QFile does not create missing parent folders, so both must exist before a test writes an
    // object or a bundle.
    ObjectBundleTest() {
        QDir(Root()).mkpath("Objects");
        QDir(Root()).mkpath("Export");
    }

    QString Root() const { return QString::fromStdString(m_dir.Path().string()); }

    QString Objects() const { return Root() + "/Objects"; }

    QString Bundle() const { return Root() + "/Export/all.zip"; }

    QString Object(const QString& name) const { return Objects() + "/" + name; }

    // QDir::Name sorts with regard to case, so "B.QMC" comes before "a.QMC"; the expected lists
    // are written in that order.
    QStringList ObjectFiles() const { return QDir(Objects()).entryList(QDir::Files, QDir::Name); }

    // Progress is appended over all calls and is not cleared, so a test that unpacks more than
    // once would find the earlier steps in it too.
    BundleUnpackResult Unpack() {
        return UnpackObjectBundle(Bundle(), Objects(), m_questions, [this](int done, int total) {
            m_progress.emplace_back(done, total);
        });
    }

    test::TempDir m_dir;
    BundleAnswers m_questions;
    std::vector<std::pair<int, int>> m_progress;
};

// Seven files go in and six come out: "notes.txt" is left behind, while the lower-case "d.qpc"
// shows that the case of the extension does not matter.
TEST_F(ObjectBundleTest, Pack_EveryFileWhoseExtensionBeginsWithQ) {
    for (const char* name : {"a.QMC", "b.QLC", "c.QOC", "d.qpc", "e.QFC", "m.QXM", "notes.txt"}) {
        WriteAll(Object(name), QByteArray("content of ") + name);
    }
    std::vector<std::pair<int, int>> progress;
    EXPECT_EQ(
        PackObjectBundle(Objects(), Bundle(), [&](int d, int t) { progress.emplace_back(d, t); }),
        std::nullopt);
    const std::map<QString, QByteArray> entries = ZipEntries(Bundle());
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.count("notes.txt"), 0u);
    EXPECT_EQ(entries.at("m.QXM"), "content of m.QXM") << "kinds the page does not list too";
    EXPECT_EQ(entries.at("d.qpc"), "content of d.qpc");
    // Stops here when nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(6, 6));
}

TEST_F(ObjectBundleTest, PackFailing_OldBundleUnchanged) {
    WriteAll(Bundle(), "old bundle");
    QByteArray noise(64 * 1024, '\0');
    // The fixed seed gives the same 65536 bytes on each run, far more than the 4096 the limit
    // below lets into a file.
    std::mt19937 random(7);
    for (char& byte : noise) {
        byte = static_cast<char>(random());  // does not shrink when packed
    }
    WriteAll(Object("a.QMC"), noise);
    std::optional<QString> error;
    {
        // The limit lasts only for this block, so the checks afterwards run without it.
        test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Limits());
        error = PackObjectBundle(Objects(), Bundle(), {});
    }
    EXPECT_NE(error, std::nullopt);
    EXPECT_EQ(ReadAll(Bundle()), "old bundle");
    // Listing the whole folder also shows that the failed attempt left no partial file beside the
    // old bundle.
    EXPECT_EQ(QDir(Root() + "/Export").entryList(QDir::Files), QStringList{"all.zip"});
}

TEST_F(ObjectBundleTest, UnpackAndPackRoundTrip) {
    WriteAll(Object("a.QMC"), "A");
    WriteAll(Object("b.QOC"), "B");
    ASSERT_EQ(PackObjectBundle(Objects(), Bundle(), {}), std::nullopt);
    // With both originals gone nothing is in the way of unpacking, which is why no question may be
    // asked further down.
    QFile::remove(Object("a.QMC"));
    QFile::remove(Object("b.QOC"));
    const BundleUnpackResult result = Unpack();
    EXPECT_EQ(result.outcome, BundleUnpackResult::Outcome::Unpacked);
    EXPECT_EQ(ReadAll(Object("a.QMC")), "A");
    EXPECT_EQ(ReadAll(Object("b.QOC")), "B");
    EXPECT_TRUE(m_questions.asked.isEmpty());
    ASSERT_FALSE(m_progress.empty());
    EXPECT_EQ(m_progress.back(), std::make_pair(2, 2));
}

TEST_F(ObjectBundleTest, TwoPresentIgnoredForAll_TheOthersExtracted) {
    MakeZip(
        Bundle(),
        {{"a.QMC", "new a"}, {"b.QMC", "new b"}, {"c.QMC", "c"}, {"d.QMC", "d"}, {"e.QMC", "e"}});
    WriteAll(Object("a.QMC"), "old a");
    WriteAll(Object("c.QMC"), "old c");
    // One answer serves two collisions: "a" is asked about and "c" is not. A second prompt would
    // find the queue empty and fail the test.
    m_questions.duplicates = {EncodeDuplicateResult({DuplicateAction::Ignore, true})};
    const BundleUnpackResult result = Unpack();
    EXPECT_EQ(result.outcome, BundleUnpackResult::Outcome::Unpacked);
    EXPECT_EQ(m_questions.asked, QStringList{"Duplicate File Resolution|File \"a\" Exists|all"});
    // Ignored entries are not counted as extracted, so "a.QMC" and "c.QMC" are absent.
    EXPECT_EQ(result.extracted, (QStringList{"b.QMC", "d.QMC", "e.QMC"}));
    EXPECT_EQ(ReadAll(Object("a.QMC")), "old a");
    EXPECT_EQ(ReadAll(Object("c.QMC")), "old c");
    EXPECT_EQ(ReadAll(Object("d.QMC")), "d");
}

TEST_F(ObjectBundleTest, AnswersPerEntry) {
    struct Case {
        const char* what;
        std::deque<int> duplicates;
        std::deque<QString> renames;
        BundleUnpackResult::Outcome outcome;
        QStringList files;  // of the folder afterwards
        QByteArray a;       // a.QMC afterwards
    };

    const QString renamed = "/elsewhere/../B.QMC";  // only its file name counts
    const std::vector<Case> cases{
        {"overwrite", {1}, {}, BundleUnpackResult::Outcome::Unpacked, {"a.QMC", "b.QMC"}, "new a"},
        {"rename",
         {2},
         {renamed},
         BundleUnpackResult::Outcome::Unpacked,
         {"B.QMC", "a.QMC", "b.QMC"},
         "old a"},
        {"cancel at the second",
         {3, 4},
         {},
         BundleUnpackResult::Outcome::Cancelled,
         {"a.QMC", "b.QMC"},
         "old a"},
        {"rename given up", {2}, {}, BundleUnpackResult::Outcome::Cancelled, {"a.QMC"}, "old a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the case before would raise further questions and spoil the listing, so
        // each case starts with an empty folder.
        QDir(Objects()).removeRecursively();
        QDir(Root()).mkpath("Objects");
        MakeZip(Bundle(), {{"a.QMC", "new a"}, {"b.QMC", "new b"}});
        WriteAll(Object("a.QMC"), "old a");
        // Only "cancel at the second" has two answers, and it needs two collisions to use them: 3
        // ignores "a.QMC", then 4 cancels at "b.QMC". In the other cases "b.QMC" meets no existing
        // file.
        if (c.outcome == BundleUnpackResult::Outcome::Cancelled && c.duplicates.size() == 2) {
            WriteAll(Object("b.QMC"), "old b");
        }
        m_questions.duplicates = c.duplicates;
        m_questions.renames = c.renames;
        EXPECT_EQ(Unpack().outcome, c.outcome);
        EXPECT_EQ(ObjectFiles(), c.files);
        EXPECT_EQ(ReadAll(Object("a.QMC")), c.a);
        // Only the rename case expects this file. It lists "B.QMC" and "b.QMC" side by side, so it
        // needs a file system that tells names apart by case.
        if (c.files.contains("B.QMC")) {
            EXPECT_EQ(ReadAll(Object("B.QMC")), "new a");
        }
    }
}

// Entries of other folders that flatten to one name are asked about as a file that exists
// would be; a name given by the rename dialog is checked against the earlier entries again.
TEST_F(ObjectBundleTest, EntriesFlatteningToOneName_AskedAbout) {
    struct Case {
        const char* what;
        std::deque<int> duplicates;
        std::deque<QString> renames;
        // Content is compared along with names, because "first a" and "second a" are the only sign
        // of which entry won.
        std::map<QString, QByteArray> files;
        QStringList asked;
    };

    const QString askedA = "Duplicate File Resolution|File \"a\" Exists|all";
    const std::vector<Case> cases{
        {"overwrite", {1}, {}, {{"a.QMC", "second a"}, {"b.QMC", "b"}}, {askedA}},
        {"ignore", {3}, {}, {{"a.QMC", "first a"}, {"b.QMC", "b"}}, {askedA}},
        {"rename",
         {2},
         {"a2.QMC"},
         {{"a.QMC", "first a"}, {"a2.QMC", "second a"}, {"b.QMC", "b"}},
         {askedA, "rename|a.QMC"}},
        {"renamed onto an earlier entry",
         {2, 3},
         {"b.QMC"},
         {{"a.QMC", "first a"}, {"b.QMC", "b"}},
         {askedA, "rename|a.QMC", "Duplicate File Resolution|File \"b\" Exists|all"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Objects()).removeRecursively();
        QDir(Root()).mkpath("Objects");
        // The order matters: "b.QMC" stands before the second "a.QMC", so renaming that one to
        // "b.QMC" meets an earlier entry. Answer 2 leads to the rename, the new name is asked
        // about, and 3 then drops the entry, leaving "b" in place.
        MakeZip(Bundle(), {{"x/a.QMC", "first a"}, {"b.QMC", "b"}, {"y\\a.QMC", "second a"}});
        // The recorder only appends and the fixture is shared by all cases, so it is emptied
        // before each one.
        m_questions.asked.clear();
        m_questions.duplicates = c.duplicates;
        m_questions.renames = c.renames;
        EXPECT_EQ(Unpack().outcome, BundleUnpackResult::Outcome::Unpacked);
        EXPECT_EQ(m_questions.asked, c.asked);
        std::map<QString, QByteArray> files;
        for (const QString& name : ObjectFiles()) {
            files[name] = ReadAll(Object(name));
        }
        EXPECT_EQ(files, c.files);
    }
}

// Folder parts are cut off with either kind of slash. The other three are skipped: "run.sh" for
// its extension, "big.QMC" for being one byte over the limit, and ".." for having no usable file
// name.
TEST_F(ObjectBundleTest, HostileEntries_FlattenedOrSkippedAndNamed) {
    MakeZip(Bundle(),
            {{"../a.QMC", "a"},
             {"sub\\b.QMC", "b"},
             {"run.sh", "echo"},
             {"big.QMC", QByteArray(kMaxBundleEntryBytes + 1, '\0')},
             {"..", "dots"}});
    const BundleUnpackResult result = Unpack();
    EXPECT_EQ(result.outcome, BundleUnpackResult::Outcome::Unpacked);
    EXPECT_EQ(ObjectFiles(), (QStringList{"a.QMC", "b.QMC"}));
    EXPECT_EQ(ReadAll(Object("b.QMC")), "b");
    // "big.QMC" comes last although it stands before ".." in the archive, so this list does not
    // follow archive order.
    EXPECT_EQ(result.skipped, (QStringList{"run.sh", "..", "big.QMC"}));
    // "../a.QMC" taken literally would land in the root, one level above the object folder, so no
    // file may be there.
    EXPECT_EQ(QDir(Root()).entryList(QDir::Files), QStringList());
}

// The failure has to carry a text and must leave the object folder as empty as it was.
TEST_F(ObjectBundleTest, NotABundle_FailsAndWritesNothing) {
    WriteAll(Bundle(), "not a zip at all");
    const BundleUnpackResult result = Unpack();
    EXPECT_EQ(result.outcome, BundleUnpackResult::Outcome::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(ObjectFiles().isEmpty());
}

}  // namespace
}  // namespace diagnostics
