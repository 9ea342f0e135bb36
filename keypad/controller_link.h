#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/shell/controls/prompter.h"
#include "console/shell/controls/timer_source.h"
#include "keypad/serial_settings.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"
#include "serial/controller_interfaces.h"
#include "serial/serial_interfaces.h"

namespace keypad {

class ControllerPresenter;

// The "Connection" panel and the lamp: not connected (red), connecting (yellow), connected
// (lime).
enum class ConnectionState { NotConnected = 0, Connecting = 1, Connected = 2 };

// The synchronisation dialog's answers besides controls::kIdCancel.
inline constexpr int kSyncUpload = 11;
inline constexpr int kSyncDownload = 12;

// The link's two dialogs: real ones in the window, answered by tests.
class LinkDialogs {
  public:
    virtual ~LinkDialogs() = default;

    // The connect dialog over `ports` (in their order) with `settings` chosen; true on Connect,
    // with the user's port and baud rate in `settings`.
    virtual bool Connect(const std::vector<std::string>& ports, SerialSettings& settings) = 0;
    // The synchronisation dialog, in its factory-defaults state when asked: kSyncUpload,
    // kSyncDownload or controls::kIdCancel.
    virtual int Sync(bool factoryDefaults) = 0;
};

struct ControllerLinkDeps {
    controls::Prompter& prompter;
    controls::TimerSource& timers;
    LinkDialogs& dialogs;
    const platform::registry::Registry& registry;
    ControllerPresenter& presenter;
    // Null when the start could not make it: every command then does nothing.
    com::ComPtr<IQVXController> controller;
    // Pellitor's port list, in its order.
    std::function<std::vector<std::string>()> ports;
    SerialSettings settings;
};

// Pannora's side of the serial link to the keypad: connecting and the heartbeat wait, the
// question whether the keypad is configured, uploads and downloads on a worker thread, "Default
// Unit", and what the status bar, the transfer bar, the lamp and the commands show. Pellitor's
// events (on its threads) only update atomics and queue calls; everything else runs on the GUI
// thread. The window re-reads the getters on `changed`.
class ControllerLink final : public QObject {
    Q_OBJECT

  public:
    explicit ControllerLink(ControllerLinkDeps deps, QObject* parent = nullptr);
    // Joins a running transfer and closes the connection.
    ~ControllerLink() override;

    // The Connect item: the connect dialog, the heartbeat wait; or Disconnect.
    void ConnectOrDisconnect();
    // "From Controller": asks to save, then uploads.
    void FromController();
    // "To Controller" and "Apply".
    void ToController();
    void DefaultUnit();

    ConnectionState State() const { return m_state; }

    // "Status : …" or, after a connection error, "Error : …".
    QString StatusPanel() const { return m_statusPanel; }

    QString ReadPanel() const;
    QString WritePanel() const;

    int BarMaximum() const { return m_barMaximum; }

    int BarValue() const { return m_barValue; }

    bool Connected() const { return m_connected; }

    bool Busy() const { return m_busy; }

    bool Waiting() const { return m_waitTimer != nullptr; }

    bool Configured() const { return m_configured; }

    bool WaitCursor() const { return m_waitCursor; }

    const SerialSettings& Settings() const { return m_settings; }

    static QString OpenText(const SerialSettings& settings);

    // The commands.
    bool ConnectItemEnabled() const { return m_commandsEnabled; }

    QString ConnectItemText() const;

    bool TransfersEnabled() const { return m_commandsEnabled && m_connected; }

    bool ToolConnectEnabled() const { return m_commandsEnabled && !m_connected; }

    bool ToolDisconnectEnabled() const { return m_commandsEnabled && m_connected; }

    bool DefaultUnitEnabled() const { return m_commandsEnabled && m_connected; }

    bool ApplyEnabled() const;

  signals:
    void changed();
    // Every new position of the transfer bar.
    void barMoved(int value);

  private:
    class Events;
    friend class Events;

    // Event side (any thread): atomics and queued calls only.
    void OnHeartbeat();
    void OnError(const std::string& text, eQVXCommError code);
    void OnStatus(const std::string& text);
    void OnRead(long count);
    void OnWrite(long count, bool binary);
    void OnImage(std::vector<std::uint8_t> bytes);

    // GUI thread.
    bool ConnectSerial();
    // A connect given up before anything was opened: why, in the status bar and one box.
    void RefuseConnect(const QString& reason);
    void DisconnectSerial();
    // Closes and destroys the serial connection, whatever state it is in.
    void CloseConnection();
    void StartWait();
    void WaitStep();
    void EndWait(bool heartbeat);
    void QueryForController();
    void StartTransfer(bool upload);
    void EndTransfer(HRESULT result);
    void ApplyImage(const std::vector<std::uint8_t>& bytes);
    void RunErrorTable(eQVXCommError code, const QString& text);
    void AdvanceBar(int bytes);
    void ResetBar(int maximum);
    void ShowConnectionState(ConnectionState state);
    void EnableConnectionCommands(bool enabled);
    void ShowStatus();
    void FireLastError(bool serial);
    void Post(std::function<void()> call);
    void Changed();

    ControllerLinkDeps m_deps;
    com::ComPtr<IQVXSerial> m_serial;
    com::ComPtr<Events> m_events;
    SerialSettings m_settings;

    // Written by Pellitor's threads.
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_heartbeatSeen{false};
    std::atomic<bool> m_busy{false};
    std::atomic<long> m_readCount{0};
    std::atomic<long> m_writeCount{0};
    std::atomic<int> m_errorEvents{0};
    std::atomic<bool> m_closingConnection{false};
    mutable std::mutex m_textMutex;
    QString m_statusText = QStringLiteral("Initializing...");

    // GUI thread only.
    bool m_configured = false;
    bool m_commandsEnabled = true;
    bool m_waitCursor = false;
    bool m_errorSinceTransferStart = false;
    bool m_queryAfterWait = false;
    ConnectionState m_state = ConnectionState::NotConnected;
    QString m_statusPanel;
    int m_barMaximum = 0;
    int m_barValue = 0;
    std::unique_ptr<controls::ConsoleTimer> m_waitTimer;
    int m_waitRounds = 0;
    std::thread m_transfer;
};

}  // namespace keypad
