#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <system_error>

namespace diagnostics {

class ImportQuestions;

// Reports entries done of entries while a bundle is packed or unpacked.
using BundleProgress = std::function<void(int done, int total)>;

// The largest object file a bundle may unpack; an entry that inflates past it is skipped.
inline constexpr qint64 kMaxBundleEntryBytes = 16 * 1024 * 1024;

// Whether `fileName` is an object-library file: its extension begins with "Q" or "q".
bool IsObjectFileName(const QString& fileName);

// Replaces the file at `path` with `data` through the atomic write: whole or not at all.
// Nothing, or what failed in words.
std::optional<QString> WriteObjectFile(const QString& path, const QByteArray& data);

// Packs every object file of `objectsFolder` into the zip bundle `bundlePath`. The bundle is
// built in memory and put in place whole, so an old bundle of that name stays as it was when
// anything fails. The error text, or nothing on success.
std::optional<QString> PackObjectBundle(const QString& objectsFolder,
                                        const QString& bundlePath,
                                        const BundleProgress& progress);

// What an unpacking did.
struct BundleUnpackResult {
    enum class Outcome { Unpacked, Cancelled, Failed };
    Outcome outcome = Outcome::Unpacked;
    QString error;          // for Failed
    QStringList extracted;  // file names written into the folder
    QStringList skipped;    // entry names left out: no usable name, no object file, too large
};

// Unpacks the zip bundle `bundlePath` into `objectsFolder`. Each entry is flattened to its
// name after the last '/' or '\'; entries without an object file's name are skipped. For an
// entry whose file exists, or that an earlier entry flattens to, the duplicate prompt asks
// (with Ignore and "Apply to all"): Overwrite takes it (over the earlier entry), Rename asks
// the rename dialog for the full path to write instead (nothing given ends the unpacking; the
// new name is checked against the earlier entries again), Ignore leaves it, Cancel ends the
// unpacking. Nothing is written before
// every entry is answered; a cancelled unpacking writes nothing. Entries are written each
// through the atomic write, so a failed write leaves the file it would replace intact.
BundleUnpackResult UnpackObjectBundle(const QString& bundlePath,
                                      const QString& objectsFolder,
                                      ImportQuestions& questions,
                                      const BundleProgress& progress);

}  // namespace diagnostics
