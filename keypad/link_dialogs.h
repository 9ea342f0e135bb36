#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "keypad/controller_link.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace keypad {

// "Connect": the port list in Pellitor's order, where any other device path may be typed, and
// the baud rates "57600" and "38400".
class TConnectDlg final : public QDialog {
    Q_OBJECT

  public:
    TConnectDlg(const std::vector<std::string>& ports, QWidget* parent = nullptr);

    // The chosen or typed port.
    std::string ComPort() const;
    // Selects the equal entry, or types the text when the list has none.
    void SetComPort(const std::string& port);
    std::string BaudRate() const;
    void SetBaudRate(const std::string& rate);

  private:
    QComboBox* m_cmbComPort;
    QComboBox* m_cmbBaudRate;
};

// "Sync to Controller": upload (11), download (12) or cancel, with a hint pane. In the
// factory-defaults state the upload is disabled and the pane keeps its fixed text.
class TSyncDlg final : public QDialog {
    Q_OBJECT

  public:
    explicit TSyncDlg(bool factoryDefaults, QWidget* parent = nullptr);

    QPushButton* UploadButton() const { return m_upload; }

    QString Hint() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPushButton* m_upload;
    QLabel* m_hint;
};

// The two dialogs shown modally over `parent`.
class PlainLinkDialogs final : public LinkDialogs {
  public:
    explicit PlainLinkDialogs(QWidget* parent = nullptr) : m_parent(parent) {}

    void SetParent(QWidget* parent) { m_parent = parent; }

    bool Connect(const std::vector<std::string>& ports, SerialSettings& settings) override;
    int Sync(bool factoryDefaults) override;

  private:
    QWidget* m_parent;
};

}  // namespace keypad
