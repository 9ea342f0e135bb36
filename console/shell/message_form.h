#pragma once

#include <QDialog>
#include <QLabel>
#include <QSize>
#include <QWidget>

#include "console/shell/controls/color_button.h"
#include "console/shell/prompter.h"

namespace shell {

// The size of a message form: text height + 122 high, text width + 95 wide, and at least the
// span of the shown buttons + 20 wide; its margins are of the forms' pixels, scaled by `ratio`
// (FormScaling::Ratio), while the text and the buttons come as they are drawn.
QSize MessageFormSize(QSize text, int buttonSpan, double ratio);

// The console's message box: a text, one of four icons and one of three button rows (OK,
// Yes/No, Yes/No/Cancel), centred on the main window. exec() answers kIdOk, kIdYes, kIdNo or
// kIdCancel by button; closed otherwise it answers as its last button. GUI thread.
class TfrmMessages : public QDialog {
  public:
    // `details`, when given, stand below the text in a smaller, grey font.
    TfrmMessages(const QString& text,
                 const QString& caption,
                 int flags,
                 QWidget* mainWindow,
                 const QString& details = {});

    MessageFlags Flags() const { return m_flags; }

    // The buttons of the shown row, in order.
    const std::vector<controls::TColorButton*>& Buttons() const { return m_buttons; }

    QLabel* lblText;
    QLabel* lblDetails = nullptr;
    QLabel* imgIcon;

    // Closed without a button: the answer of the row's last button.
    void reject() override { done(m_lastResult); }

  private:
    void AddButton(QWidget* row, const QString& caption, int result, QSize size);

    MessageFlags m_flags;
    std::vector<controls::TColorButton*> m_buttons;
    int m_lastResult = kIdOk;
};

// `text` with a line break wherever a line of it would be wider than `width` pixels in `font`:
// at a blank where the line has one, within a word (a long path) where it has none.
QString WrappedText(const QString& text, const QFont& font, int width);

// The picture of a message icon, drawn at `size` pixels; null for none.
QPixmap MessageIconPicture(MessageIcon icon, int size);

}  // namespace shell
