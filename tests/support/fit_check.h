#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace test {

// One text a window does not show whole: cut by its own widget, by a widget it lies in, or
// drawn over or touching another text or control. Or one widget pushed out, wholly or partly, of
// what the user sees of the window (its problem names the edge that hides it and by how many
// pixels), off the picture it is placed over, or out of line with the caption beside it.
struct FitFinding {
    QString window;
    QString widget;
    QString text;
    QString problem;
};

// Compares every text a window shows (labels, buttons, check boxes, radio buttons, group box
// titles, tabs, every item of a combo box, the cells of a table in sight, and the texts the
// program's own controls paint themselves, `controls::PaintsTexts`) with the room its widget
// gives it under its font, and with the texts and controls around it: none drawn over another,
// and no letters touching another's or a control. A field placed beside a caption stands in
// line with the caption's text, and a control or caption placed over a picture lies on what the
// picture shows. Then looks that every other widget
// that shows something lies inside each widget it lies in and inside the window at its size, a
// scrolling area's contents counting as seen wherever the area can scroll to. And that the
// window's least size fits its screen, and its whole frame lies on it; that the window and the
// contents it scrolls have the room their layouts need, and a dialog's buttons stay in sight
// where its contents scroll. Check walks every page of the window's tab and stacked widgets,
// each as a person would open it. GUI thread; the window is shown.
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
    // The window, and the contents it scrolls, no smaller than their layouts' least sizes (the
    // end of what they hold would be cut off), and a dialog's row of buttons not scrolled with
    // its contents, but in sight below them.
    void CheckReach(QWidget& window, const QString& name);
    void CheckPages(QWidget& window, QWidget& scope, const QString& name);
    void CheckShown(QWidget& window, QWidget& scope, const QString& name);
    void CheckPlacement(QWidget& window, const QList<QWidget*>& widgets, const QString& name);
    // Each field placed by hand beside a caption stands in line with the caption's text.
    void CheckRows(const std::vector<std::pair<const QWidget*, QRect>>& captions,
                   const QString& name);
    // Each control and caption placed over a picture lies on what the picture shows.
    void CheckPictures(const QList<QWidget*>& widgets, const QString& name);

    std::vector<FitFinding> m_findings;
    int m_windows = 0;
};

}  // namespace test
