#pragma once

#include "console/shell/form_bases.h"

class QPlainTextEdit;
class QPushButton;

namespace shell {

class ConsoleContext;

// The "Conversion Log" window: the lines reported while older site documents are converted,
// kept while it stays open; Print hands them to the reports. At most one exists; closing frees
// it. GUI thread; the context outlives it.
class TfrmConversionLog final : public TfrmBasePopup {
  public:
    explicit TfrmConversionLog(ConsoleContext& context);

    // Appends `text` as a line of the one window, making it first when there is none, and
    // shows it without waiting.
    static void AddConversionLogLine(ConsoleContext& context, const QString& text);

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
