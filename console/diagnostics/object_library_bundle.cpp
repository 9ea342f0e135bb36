/*
 * Packs a folder's object files into a zip bundle and unpacks such a bundle into a folder, using
 * libzip. Packing builds the archive in a memory buffer, reads the finished bytes back and writes
 * them in one atomic step. Unpacking takes two passes: the first settles a target for each usable
 * entry, asking about clashes, and the second inflates and writes the marked entries. The order
 * matters, because a cancel in the first pass must leave the folder untouched.
 */
#include "console/diagnostics/object_library_bundle.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <vector>

#include "console/diagnostics/av_device_import.h"
#include "platform/file/atomic_write.h"

namespace diagnostics {

namespace {

// Discards instead of closing, so an early return while packing drops the pending changes. Only an
// explicit zip_close commits an archive.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

using Archive = std::unique_ptr<zip_t, ZipCloser>;
using Source = std::unique_ptr<zip_source_t, SourceFreer>;
using EntryFile = std::unique_ptr<zip_file_t, FileCloser>;

// A libzip error record, released with the object.
class ZipError {
  public:
    ZipError() { zip_error_init(&m_error); }

    explicit ZipError(int code) { zip_error_init_with_code(&m_error, code); }

    ~ZipError() { zip_error_fini(&m_error); }

    // A copy would share the text that the record owns, and both destructors would release it.
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;

    zip_error_t* get() { return &m_error; }

  private:
    zip_error_t m_error;
};

QString ZipErrorText(zip_error_t* error) {
    // The returned text belongs to the error record, so it is copied before the record goes.
    return QString::fromUtf8(zip_error_strerror(error));
}

// The file name an entry unpacks to: its name after the last folder separator of either kind.
QString FlatName(const QString& entryName) {
    // Without a separator both searches give -1, and the name is taken from position 0, which is
    // the whole of it. "a/b\c.qx" gives "c.qx", and a name ending in a separator gives an empty
    // one.
    const int slash = std::max(entryName.lastIndexOf('/'), entryName.lastIndexOf('\\'));
    return entryName.mid(slash + 1);
}

bool UsableName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           IsObjectFileName(name);
}

// The whole entry, or nothing when it cannot be read or grows past the cap.
std::optional<QByteArray> ReadEntry(zip_t* archive, zip_uint64_t index) {
    EntryFile file(zip_fopen_index(archive, index, 0));
    if (!file) {
        return std::nullopt;
    }
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), chunk, sizeof chunk);
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            return data;
        }
        // Counts the bytes really inflated, not a size the archive declares, and tests before
        // appending, so the buffer never exceeds the cap. An entry of exactly the cap still
        // passes.
        if (data.size() + read > kMaxBundleEntryBytes) {
            return std::nullopt;
        }
        data.append(chunk, static_cast<qsizetype>(read));
    }
}

struct Entry {
    zip_uint64_t index;
    QString target;  // full path to write
};

}  // namespace

std::optional<QString> WriteObjectFile(const QString& path, const QByteArray& data) {
    const std::optional<std::string> failed = platform::file::WriteAtomicallyOrSayWhy(
        QFile::encodeName(path).toStdString(),
        {reinterpret_cast<const std::uint8_t*>(data.constData()),
         static_cast<std::size_t>(data.size())});
    if (!failed) {
        return std::nullopt;
    }
    return QString::fromStdString(*failed);
}

bool IsObjectFileName(const QString& fileName) {
    // The suffix is what follows the last dot: "a.b.qx" counts as an object file, "a.qx.bak" does
    // not, and a name without a dot has an empty suffix and fails.
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.startsWith('Q', Qt::CaseInsensitive);
}

std::optional<QString> PackObjectBundle(const QString& objectsFolder,
                                        const QString& bundlePath,
                                        const BundleProgress& progress) {
    QStringList files;
    // Subfolders are not entered, and sorting by name fixes the order of the entries in the
    // bundle.
    for (const QString& name : QDir(objectsFolder).entryList(QDir::Files, QDir::Name)) {
        if (IsObjectFileName(name)) {
            files << name;
        }
    }
    ZipError error;
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, error.get()));
    if (!buffer) {
        return ZipErrorText(error.get());
    }
    zip_source_keep(buffer.get());  // the archive's close releases it once; the bytes stay here
    Archive archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, error.get()));
    if (!archive) {
        // A failed open does not take over a reference, so the one added by zip_source_keep is
        // dropped here; the Source holder drops the other.
        zip_source_free(buffer.get());
        return ZipErrorText(error.get());
    }
    // The contents must live until the archive is closed.
    std::vector<QByteArray> contents;
    contents.reserve(static_cast<std::size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        QFile file(QDir(objectsFolder).filePath(files[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            return "Cannot read " + file.fileName();
        }
        contents.push_back(file.readAll());
        // With a last argument of 0, libzip neither copies nor frees these bytes. It reads them
        // only when the archive is closed.
        zip_source_t* data = zip_source_buffer(
            archive.get(), contents.back().constData(), contents.back().size(), 0);
        if (!data || zip_file_add(archive.get(),
                                  files[i].toUtf8().constData(),
                                  data,
                                  ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over the source only when the add succeeds, so a failed add leaves
            // it to be freed here. Freeing a null source does nothing.
            zip_source_free(data);
            return ZipErrorText(zip_get_error(archive.get()));
        }
        if (progress) {
            progress(i + 1, static_cast<int>(files.size()));
        }
    }
    // The entries are compressed and written into the buffer here. If this fails the archive stays
    // open, and its holder discards it.
    if (zip_close(archive.get()) < 0) {
        return ZipErrorText(zip_get_error(archive.get()));
    }
    // A successful close has already freed the handle, so the holder must let go of it without
    // discarding it a second time.
    archive.release();
    zip_stat_t stat;
    // The kept reference outlives the archive, and the source must be opened before it can be
    // read.
    if (zip_source_stat(buffer.get(), &stat) < 0 || zip_source_open(buffer.get()) < 0) {
        return ZipErrorText(zip_source_error(buffer.get()));
    }
    QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), stat.size);
    zip_source_close(buffer.get());
    // Catches both a short read and the -1 of a failed one.
    if (read != static_cast<zip_int64_t>(stat.size)) {
        return ZipErrorText(zip_source_error(buffer.get()));
    }
    return WriteObjectFile(bundlePath, bytes);
}

BundleUnpackResult UnpackObjectBundle(const QString& bundlePath,
                                      const QString& objectsFolder,
                                      ImportQuestions& questions,
                                      const BundleProgress& progress) {
    // The outcome starts as Unpacked; only the cancel and failure paths change it.
    BundleUnpackResult result;
    int errorCode = 0;
    Archive archive(zip_open(QFile::encodeName(bundlePath).constData(), ZIP_RDONLY, &errorCode));
    if (!archive) {
        ZipError error(errorCode);
        result.outcome = BundleUnpackResult::Outcome::Failed;
        result.error = ZipErrorText(error.get());
        return result;
    }
    const QDir folder(objectsFolder);
    std::vector<Entry> marked;
    // Entries of a bundle may flatten to one name: an earlier one marked for a target makes it
    // taken, as a file there does.
    const auto markedFor = [&marked](const QString& path) {
        return std::find_if(marked.begin(), marked.end(), [&path](const Entry& entry) {
            return entry.target == path;
        });
    };
    std::optional<DuplicateAnswer> forAll;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString entryName =
            QString::fromUtf8(zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS));
        const QString name = FlatName(entryName);
        if (!UsableName(name)) {
            if (!entryName.endsWith('/')) {
                result.skipped << entryName;  // folders are no loss
            }
            continue;
        }
        QString target = folder.filePath(name);
        bool taken = QFileInfo::exists(target);
        // Until the entry's target is free or answered for; a renamed one is checked again
        // against the earlier entries (the rename dialog asked about the files).
        for (;;) {
            // Take "a/x.qx" and "b/x.qx" with no such file in the folder: the first is marked at
            // once, the second finds it here and goes to the duplicate question.
            const auto earlier = markedFor(target);
            if (!taken && earlier == marked.end()) {
                marked.push_back({index, target});
                break;
            }
            DuplicateAnswer answer;
            // A remembered answer replaces the duplicate question for later clashes, but a
            // remembered Rename still asks for a new name each time.
            if (forAll) {
                answer = *forAll;
            } else {
                answer = DecodeDuplicateResult(questions.AskDuplicate(
                    QStringLiteral("Duplicate File Resolution"),
                    QStringLiteral("File \"%1\" Exists").arg(QFileInfo(target).completeBaseName()),
                    true));
                if (answer.applyToAll) {
                    forAll = answer;
                }
            }
            if (answer.action == DuplicateAction::Cancel) {
                result.outcome = BundleUnpackResult::Outcome::Cancelled;
                return result;
            }
            if (answer.action == DuplicateAction::Overwrite) {
                // Erasing comes before push_back, which could invalidate the iterator. The
                // replaced entry is then never read and appears in neither result list.
                if (earlier != marked.end()) {
                    marked.erase(earlier);
                }
                marked.push_back({index, target});
            } else if (answer.action == DuplicateAction::Rename) {
                // Only the last part of the answer is kept, so a folder given there is dropped and
                // the target is built in objectsFolder again. An answer ending in a separator
                // counts as empty and cancels.
                const QString renamed = FlatName(questions.AskRename(target));
                if (renamed.isEmpty()) {
                    result.outcome = BundleUnpackResult::Outcome::Cancelled;
                    return result;
                }
                target = folder.filePath(renamed);
                taken = false;
                continue;
            }
            // Ignore arrives here with nothing marked, so the entry is listed neither as extracted
            // nor as skipped.
            break;
        }
    }
    // Progress counts the marked entries, not all entries of the archive.
    const int total = static_cast<int>(marked.size());
    for (int done = 0; done < total; ++done) {
        const Entry& entry = marked[static_cast<std::size_t>(done)];
        const std::optional<QByteArray> data = ReadEntry(archive.get(), entry.index);
        // An unreadable or oversized entry is only noted and the loop goes on, whereas a failed
        // write ends the unpacking. Files written before that failure stay in place and remain
        // listed as extracted.
        if (!data) {
            result.skipped << QString::fromUtf8(
                zip_get_name(archive.get(), entry.index, ZIP_FL_ENC_GUESS));
        } else if (const std::optional<QString> failed = WriteObjectFile(entry.target, *data)) {
            result.outcome = BundleUnpackResult::Outcome::Failed;
            result.error = *failed;
            return result;
        } else {
            result.extracted << QFileInfo(entry.target).fileName();
        }
        if (progress) {
            progress(done + 1, total);
        }
    }
    return result;
}

}  // namespace diagnostics
