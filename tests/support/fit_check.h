#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace test {

// One text a window does not show whole: cut by its own widget, by a widget it lies in, or
// drawn over another text or control. Or one widget pushed out, wholly or partly, of what the
// user sees of the window: its text is then its size, and its problem names the edge that hides
// it and by how many pixels.
struct FitFinding {
    QString window;
    QString widget;
    QString text;
    QString problem;
};

// Compares every text a window shows (labels, buttons, check boxes, radio buttons, group box
// titles, tabs, every item of a combo box, and the texts the program's own controls paint
// themselves, `controls::PaintsTexts`) with the room its widget gives it under its font, and
// with the texts and controls around it. Then looks that every other widget
// that shows something lies inside each widget it lies in and inside the window at its size, a
// scrolling area's contents counting as seen wherever the area can scroll to. And that the
// window's least size fits its screen, and its whole frame lies on it. Check walks every
// page of the window's tab and stacked widgets, each as a person would open it. GUI thread; the
// window is shown.
class FitCheck {
  public:
    void Check(QWidget& window, const QString& name);

    // Checks the window as it stands, then runs each step and checks again after it (a
    // unit model, a mode, a row chosen), under "name: step".
    void CheckSteps(QWidget& window,
                    const QString& name,
                    const std::vector<std::pair<QString, std::function<void()>>>& steps);

    const std::vector<FitFinding>& Findings() const { return m_findings; }

    int WindowsChecked() const { return m_windows; }

    // One line per finding: window, widget, text and problem.
    std::string Report() const;

  private:
    // The window's least size against the room its screen has, and its frame (title bar and
    // borders, as far as the window system gives one) against the screen.
    void CheckScreen(QWidget& window, const QString& name);
    void CheckPages(QWidget& window, QWidget& scope, const QString& name);
    void CheckShown(QWidget& window, QWidget& scope, const QString& name);
    void CheckPlacement(QWidget& window, const QList<QWidget*>& widgets, const QString& name);

    std::vector<FitFinding> m_findings;
    int m_windows = 0;
};

}  // namespace test
