#pragma once

#include <QString>
#include <QVariant>
#include <vector>

#include "console/shell/form_bases.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace shell {

class ConsoleContext;

// One row of the log as the viewer shows it.
struct LogViewRow {
    QString time;
    QString message;
    QVariant eventCode;
    QString extraData;
    QString title;
};

// The "Event Log" dialog: the console's event log as it stood when the dialog opened, oldest
// first, read-only; the code (with its title), message and extra data of the current row;
// Clear empties the log after a question; Print hands it to the reports. GUI thread; the
// context outlives it.
class TfrmLogViewer final : public TfrmBasePopup {
  public:
    TfrmLogViewer(ConsoleContext& context, QWidget* owner);

    // Makes the dialog and shows it modally.
    static void ShowEventLog(ConsoleContext& context, QWidget* owner);

    QTableView& Grid() const { return *m_grid; }

    QLineEdit& EventCodeBox() const { return *m_eventCode; }

    QLineEdit& MessageBox() const { return *m_message; }

    QWidget& ExtraDataPanel() const { return *m_extraPanel; }

    QPlainTextEdit& ExtraDataBox() const { return *m_extraData; }

    QPushButton& PrintButton() const { return *m_print; }

    void Clear();
    // Fills the boxes from the current row.
    void EnableEditBoxes();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Reload();
    const LogViewRow* CurrentRow() const;

    ConsoleContext& m_context;
    QStandardItemModel* m_model = nullptr;
    std::vector<LogViewRow> m_rows;
    QTableView* m_grid = nullptr;
    QLineEdit* m_eventCode = nullptr;
    QLineEdit* m_message = nullptr;
    QWidget* m_extraPanel = nullptr;
    QPlainTextEdit* m_extraData = nullptr;
    QPushButton* m_print = nullptr;
};

}  // namespace shell
