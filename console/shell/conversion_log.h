#pragma once

#include "console/shell/form_bases.h"

class QPlainTextEdit;
class QPushButton;

namespace shell {

class ConsoleContext;

// The "Conversion Log" window: the lines reported while older site documents are converted,
// kept while it stays open; Print hands them to the reports. At most one exists; closing frees
// it, and so does the end of its owner. GUI thread; the context outlives it.
class TfrmConversionLog final : public TfrmBasePopup {
  public:
    TfrmConversionLog(ConsoleContext& context, QWidget* owner);

    // Appends `text` as a line of the one window, making it first when there is none, and
    // shows it without waiting. A new window belongs to `owner` (the main window) whatever
    // window is active: a document given on the command line is converted before any is, and
    // a log of no window's would outlive the main window and keep the program running.
    // Without an owner it belongs to the active window.
    static void AddConversionLogLine(ConsoleContext& context,
                                     const QString& text,
                                     QWidget* owner = nullptr);

    // The window while it exists.
    static TfrmConversionLog* Instance();

    QPlainTextEdit& Log() const { return *m_log; }

    QPushButton& PrintButton() const { return *m_print; }

  private:
    ConsoleContext& m_context;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_print = nullptr;
};

}  // namespace shell
