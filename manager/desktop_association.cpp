/*
 * Builds and removes the two files that tie a file extension to a program on an XDG desktop. The
 * class name fixes both file names and the MIME type, so Write and Remove must be given the same
 * one. Each format has its own escaping: XML for the MIME package, string and Exec rules for the
 * desktop entry. Refresh is a separate step, to be run after the files have changed.
 */
#include "manager/desktop_association.h"

#include <QStandardPaths>
#include <QString>
#include <system_error>

#include "manager/whole_file.h"

namespace manager {

namespace fs = std::filesystem;

namespace {

// Works byte by byte on ASCII ranges, so the locale plays no part: "Abc.Doc 1" gives "abc-doc-1".
// Slashes and dots become '-' too, so the name stays inside its folder. Class names that differ
// only in case or punctuation share one stem and so the same files.
std::string FileStem(std::string_view className) {
    std::string stem;
    for (const char c : className) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool upper = c >= 'A' && c <= 'Z';
        stem += keep ? c : upper ? static_cast<char>(c - 'A' + 'a') : '-';
    }
    return stem;
}

// One pass over the input, so the ampersands of the inserted entities are not escaped again.
std::string XmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would count as control characters.
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') {
            return true;
        }
    }
    return false;
}

// A desktop entry's string value: its backslashes doubled.
std::string EntryValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        value += c;
        if (c == '\\') {
            value += '\\';
        }
    }
    return value;
}

// The program as the first argument of an Exec line: quoted, with the characters that keep a
// meaning inside quotes escaped and '%' doubled, so no path can add arguments or field codes.
std::string ExecArgument(std::string_view program) {
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
        if (c == '%') {
            quoted += '%';
        }
    }
    quoted += '"';
    // Two layers of escaping, because a reader first undoes the string value and then the quoting.
    // A '$' in the path ends up as two backslashes and '$', a single backslash as four, and '%' as
    // "%%".
    return EntryValue(quoted);
}

Outcome RemoveFile(const fs::path& file) {
    std::error_code ec;
    // A missing file sets no error, so removing it counts as success.
    fs::remove(file, ec);
    if (ec) {
        return Outcome::Failure(file.string() + " could not be removed: " + ec.message());
    }
    return Outcome::Success();
}

}  // namespace

DesktopAssociation::DesktopAssociation(fs::path dataHome) : m_dataHome(std::move(dataHome)) {}

std::string DesktopAssociation::MimeType(std::string_view className) {
    return "application/x-" + FileStem(className);
}

fs::path DesktopAssociation::MimePackageFile(std::string_view className) const {
    return m_dataHome / "mime" / "packages" / (FileStem(className) + ".xml");
}

fs::path DesktopAssociation::DesktopEntryFile(std::string_view className) const {
    return m_dataHome / "applications" / (FileStem(className) + ".desktop");
}

Outcome DesktopAssociation::Write(std::string_view extension,
                                  std::string_view className,
                                  std::string_view description,
                                  const fs::path& program) const {
    const std::string programText = program.string();
    // A line break in either text would end its line in the entry and let the rest be read as
    // another key.
    if (HasControlCharacter(programText) || HasControlCharacter(description)) {
        return Outcome::Failure("the desktop entry for " + programText + " cannot be written");
    }
    const std::string mimeType = MimeType(className);
    const std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        XmlEscaped(mimeType) +
        "\">\n"
        "    <comment>" +
        XmlEscaped(description) +
        "</comment>\n"
        "    <glob pattern=\"*" +
        XmlEscaped(extension) +
        "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    // %f stands outside the quoted program, where the desktop replaces it with the file to open.
    // NoDisplay keeps the entry out of menus while it still serves the MIME type.
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        EntryValue(description) +
        "\n"
        "Exec=" +
        ExecArgument(programText) +
        " %f\n"
        "MimeType=" +
        mimeType +
        ";\n"
        "NoDisplay=true\n";
    // When the package fails, the entry is not tried. When only the entry fails, the package stays
    // behind, and the caller has to call Remove, as RegisterFileAssociation does.
    if (Outcome written = WriteWholeFile(MimePackageFile(className), package); !written) {
        return written;
    }
    return WriteWholeFile(DesktopEntryFile(className), entry);
}

Outcome DesktopAssociation::Remove(std::string_view className) const {
    // Both removals run before either result is looked at, so one failure does not leave the other
    // file in place. If both fail, the package's reason is returned.
    Outcome package = RemoveFile(MimePackageFile(className));
    Outcome entry = RemoveFile(DesktopEntryFile(className));
    return package ? entry : package;
}

void DesktopAssociation::Refresh(ProgramRunner& runner, const platform::log::Logger& logger) const {
    const std::pair<const char*, fs::path> tools[] = {
        {"update-mime-database", m_dataHome / "mime"},
        {"update-desktop-database", m_dataHome / "applications"},
    };
    for (const auto& [tool, folder] : tools) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (program.isEmpty()) {
            continue;
        }
        // A failed tool is logged and the loop goes on, since the two caches do not depend on each
        // other.
        if (Outcome run = runner.RunToEnd(program.toStdString(), {folder.string()}); !run) {
            logger.Warning(run.Reason());
        }
    }
}

}  // namespace manager
