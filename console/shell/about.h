#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/version/file_version.h"

class QLabel;

namespace shell {

// "Version %d.%d.%d (Build %d)" of the four parts, then " Alpha" for a private build, else
// " Beta" for a pre-release; empty without a version.
QString VersionText(const std::optional<platform::version::FileVersion>& version);

// The version text of the running program's own file.
QString ProgramVersionText();

// The operating-system line: os-release's PRETTY_NAME (quotes taken off; "Linux" without
// one), the machine's architecture and "(Kernel %s)".
QString SystemText(std::string_view osRelease, std::string_view machine, std::string_view kernel);

// The system line of this computer (/etc/os-release, uname).
QString ThisSystemText();

// "Total Memory:        %s MB RAM" with `totalBytes` in whole megabytes and thousands
// separators.
QString MemoryText(std::uint64_t totalBytes);

// The total memory of this computer (/proc/meminfo); 0 when it cannot be read.
std::uint64_t ThisTotalMemory();

// One line of the card.
struct AboutLine {
    enum class Style { Normal, Bold, Small, Link, Rule };
    QString text;
    Style style = Style::Normal;
};

// What the About box shows: its caption, a picture at the top and lines below it, and a
// hidden credits animation (a movie file Qt can read; none when empty).
struct AboutCard {
    QString caption;
    QPixmap picture;
    std::vector<AboutLine> lines;
    QString creditsAnimation;
};

// The About box of the console and of the keypad editor: a picture and its lines. A click on a
// link line opens it through `openLink`; the right button with Ctrl and Alt alone plays the
// credits over the whole card once, hidden again when it stops; any other click or the loss of
// activation closes the box, which frees itself on close. Not modal. GUI thread.
class TfrmAbout final : public QDialog {
    Q_OBJECT

  public:
    TfrmAbout(const AboutCard& card,
              std::function<void(const QString&)> openLink,
              QWidget* parent = nullptr);

    // The label of line `index`, for tests and the screenshots.
    QLabel* Line(std::size_t index) const { return m_lines.at(index); }

    // The credits' surface: visible while they play.
    QLabel* Credits() const { return m_credits; }

  protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void PlayCredits();

    std::function<void(const QString&)> m_openLink;
    std::vector<QLabel*> m_lines;
    QString m_creditsFile;
    QLabel* m_credits = nullptr;
};

}  // namespace shell
