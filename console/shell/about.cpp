/*
 * Builds the text lines for an About box and shows them in a dialog that closes itself. The text
 * functions take their input as arguments, and thin wrappers feed them from the running program,
 * /etc/os-release, uname and /proc/meminfo. Input that cannot be read ends as an empty string, a
 * fallback or 0, not as an error. The dialog lays out its card once, in the constructor; after
 * that, events drive it, either closing it or starting the credits movie on a label that stays
 * hidden until then.
 */
#include "console/shell/about.h"

#include <sys/utsname.h>

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QMovie>
#include <QVBoxLayout>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/paths/paths.h"

namespace shell {

namespace {

constexpr std::uint64_t kMegabyte = 1048576;

// A missing or unreadable file gives an empty string, which OsReleaseValue and ThisTotalMemory
// then treat as nothing found.
std::string ReadWhole(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of `key=` in an os-release text, its quotes taken off.
QString OsReleaseValue(std::string_view osRelease, std::string_view key) {
    std::istringstream lines{std::string(osRelease)};
    std::string line;
    while (std::getline(lines, line)) {
        // The length test comes first so that line[key.size()] stays in range, and the '=' test
        // keeps a longer key with the same beginning from matching. PRETTY_NAME has 11 characters,
        // so its value starts at index 12.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            QString value = QString::fromStdString(line.substr(key.size() + 1)).trimmed();
            // Quotes come off as a matching pair; the size test keeps a lone quote mark from
            // counting as both ends.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

// The font arrives by value, so the caller's own stays unchanged. Normal, Link and Rule lines get
// it back as it came.
QFont StyledFont(QFont font, AboutLine::Style style) {
    switch (style) {
        case AboutLine::Style::Bold:
            font.setBold(true);
            font.setPixelSize(16);
            break;
        case AboutLine::Style::Small:
            font.setPointSize(6);
            break;
        default:
            break;
    }
    return font;
}

}  // namespace

QString VersionText(const std::optional<platform::version::FileVersion>& version) {
    using platform::version::FileVersion;
    if (!version) {
        return {};
    }
    // The private build flag is tested first, so a version with both flags reads Alpha. Parts 2,
    // 1, 0 and 345 with just the pre-release flag give "Version 2.1.0 (Build 345) Beta".
    const char* suffix = version->HasFlag(FileVersion::kPrivateBuild) ? " Alpha"
                         : version->HasFlag(FileVersion::kPreRelease) ? " Beta"
                                                                      : "";
    return QString::asprintf("Version %d.%d.%d (Build %d)%s",
                             version->parts[0],
                             version->parts[1],
                             version->parts[2],
                             version->parts[3],
                             suffix);
}

QString ProgramVersionText() {
    return VersionText(platform::version::ReadFileVersion(platform::paths::ExecutablePath()));
}

QString SystemText(std::string_view osRelease, std::string_view machine, std::string_view kernel) {
    QString name = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (name.isEmpty()) {
        name = QStringLiteral("Linux");
    }
    // One arg call with all three values fills the places in a single pass, so a %2 inside the
    // system's name would stay as text.
    return QStringLiteral("%1 %2 (Kernel %3)")
        .arg(name,
             QString::fromUtf8(machine.data(), static_cast<qsizetype>(machine.size())),
             QString::fromUtf8(kernel.data(), static_cast<qsizetype>(kernel.size())));
}

QString ThisSystemText() {
    utsname names{};
    // When uname fails, the system's name still shows, with the architecture and the kernel left
    // empty.
    if (uname(&names) != 0) {
        return SystemText(ReadWhole("/etc/os-release"), "", "");
    }
    return SystemText(ReadWhole("/etc/os-release"), names.machine, names.release);
}

QString MemoryText(std::uint64_t totalBytes) {
    // Integer division drops a part megabyte: 17179869184 bytes give 16384, shown as 16,384. The
    // fixed English locale keeps the comma whatever the user's locale is.
    const QString megabytes =
        QLocale(QLocale::English).toString(static_cast<qulonglong>(totalBytes / kMegabyte));
    return QStringLiteral("Total Memory:        %1 MB RAM").arg(megabytes);
}

std::uint64_t ThisTotalMemory() {
    std::istringstream lines{ReadWhole("/proc/meminfo")};
    std::string key;
    std::uint64_t kilobytes = 0;
    while (lines >> key) {
        // The number counts units of 1024 bytes: 16384000 becomes 16777216000. If no number
        // follows the key, the stream has failed, so the loop ends and the result is 0.
        if (key == "MemTotal:" && (lines >> kilobytes)) {
            return kilobytes * 1024;
        }
        // Skips the rest of the line, so that the next word read is again a key.
        lines.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

TfrmAbout::TfrmAbout(const AboutCard& card,
                     std::function<void(const QString&)> openLink,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_openLink(std::move(openLink)),
      m_creditsFile(card.creditsAnimation) {
    // Closing deletes the dialog, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(card.caption);
    auto* layout = new QVBoxLayout(this);
    if (!card.picture.isNull()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(card.picture);
        layout->addWidget(picture);
    }
    for (const AboutLine& line : card.lines) {
        QLabel* label = nullptr;
        if (line.style == AboutLine::Style::Rule) {
            auto* rule = new QFrame(this);
            rule->setFrameShape(QFrame::HLine);
            layout->addWidget(rule);
        }
        // A Rule line gets a label below its drawn line too, so m_lines holds one label per card
        // line and Line(index) follows the card's order.
        label = new QLabel(this);
        label->setFont(StyledFont(font(), line.style));
        if (line.style == AboutLine::Style::Link) {
            // The text fills both the address and the caption; it is escaped so that a < or & in
            // it cannot break the markup.
            label->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(line.text.toHtmlEscaped()));
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            label->setCursor(Qt::PointingHandCursor);
            connect(label, &QLabel::linkActivated, this, [this](const QString& link) {
                if (m_openLink) {
                    m_openLink(link);
                }
            });
        } else {
            // Plain format keeps QLabel from taking a line that contains tags for rich text.
            label->setTextFormat(Qt::PlainText);
            label->setText(line.text);
        }
        layout->addWidget(label);
        m_lines.push_back(label);
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Stays out of the layout and so takes no room in the card; PlayCredits gives it its geometry.
    m_credits = new QLabel(this);
    m_credits->setStyleSheet(QStringLiteral("background: black"));
    m_credits->setAlignment(Qt::AlignCenter);
    m_credits->hide();
}

bool TfrmAbout::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        // Deletion on close is deferred to the event loop, so the object is still alive for the
        // base class call below.
        close();
    }
    return QDialog::event(event);
}

void TfrmAbout::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The modifiers must equal Ctrl and Alt exactly; with Shift held as well, the press closes the
    // box.
    if (event->button() == Qt::RightButton &&
        event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        PlayCredits();
        return;
    }
    close();
}

void TfrmAbout::PlayCredits() {
    // A request while the credits are showing is dropped, so a second movie does not start over
    // the first.
    if (m_creditsFile.isEmpty() || m_credits->isVisible()) {
        return;
    }
    auto* movie = new QMovie(m_creditsFile, QByteArray(), m_credits);
    m_credits->setGeometry(rect());
    m_credits->setMovie(movie);
    m_credits->show();
    m_credits->raise();
    // The movie is still emitting finished here, so it is deleted later rather than at once, after
    // the label has let go of it. If the box closes first, the movie goes with its parent
    // m_credits.
    connect(movie, &QMovie::finished, this, [this, movie] {
        m_credits->hide();
        m_credits->setMovie(nullptr);
        movie->deleteLater();
    });
    movie->start();
}

}  // namespace shell
