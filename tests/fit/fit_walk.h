#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fit_check.h"

class QWidget;

namespace test {

// Opens windows as an operator would and runs the fit check over each: a modal one inside its
// own event loop (then rejected), the others once the command returned (then closed). Keeps
// the windows a walk could not open, for its summary. GUI thread.
class FitWalk {
  public:
    FitCheck& Fit() { return m_fit; }

    // Runs `open` and checks every window it brought up; a failure when none came up, unless
    // `mayOpenNone` (a kind of channel some models lack).
    void CheckOpened(const QString& name,
                     const std::function<void()>& open,
                     bool mayOpenNone = false);

    // Runs `open` and gives `look` every window it brought up, as it stands once shown; a
    // failure when none came up.
    void LookAtOpened(const QString& name,
                      const std::function<void()>& open,
                      const std::function<void(QWidget& window)>& look);

    void NotOpened(const QString& name) { m_notOpened.push_back(name); }

    // How many windows were checked, and which could not be opened.
    std::string Summary() const;

    // A failure listing every finding, by window, widget, text and problem.
    void ExpectNoFindings() const;

  private:
    void Opened(const QString& name,
                const std::function<void()>& open,
                const std::function<void(QWidget& window)>& look,
                bool mayOpenNone);

    FitCheck m_fit;
    std::vector<QString> m_notOpened;
};

}  // namespace test
