#pragma once

#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "console/shell/controls/lamp.h"
#include "console/shell/controls/timer_source.h"
#include "console/shell/form_bases.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/tools/dialer_presenter.h"
#include "console/tools/event_time.h"
#include "console/tools/phonebook.h"

namespace shell {
class ConsoleContext;
}

namespace tools {

// The dialer's keys, by the tag each key carries.
enum class DialerKey {
    Star = 10,
    Hash = 11,
    OnOff = 12,
    MuteTx = 13,
    MuteRx = 14,
    Redial = 15,
    Flash = 16,
    Clear = 17,
    Close = 18,
    Phonebook = 19,
    Null = 20,
};

// "Dialer": the telephone keypad of a unit: a clock, the call status and number, the keys
// 0-9, "*" and "#", ON/OFF, FLASH, REDIAL, CLEAR, RE_NULL, the two mute keys with their
// lights, and the unit's phone book, whose rows dial on a double click. Works only through the
// unit's telephone receive and transmit objects; reports reach it through its listener. The
// clock shows `now`; its timer runs on the context's timer source. GUI thread.
class TfrmDialer : public shell::TfrmBasePopup {
  public:
    static constexpr int kHelpContext = 123;
    static constexpr platform::sync::Tick kTickMs = 1000;

    TfrmDialer(shell::ConsoleContext& context,
               const shell::TUserInterface& ui,
               WallClock now = SystemWallClock(),
               QWidget* owner = nullptr);
    ~TfrmDialer() override;

    void BindDialer(IQVXUnitObj& unit);

    // The key with `tag` (0 to 9 the digits, else a DialerKey).
    QToolButton& Key(int tag) const;
    void KeyClick(int tag);

    const DialerPresenter& Presenter() const { return m_presenter; }

    QLabel* txtLEDClock;
    QLabel* txtLEDCallStatus;
    QLabel* txtLEDCallNumber;
    controls::Lamp* ledOnOff;
    controls::Lamp* ledMuteRx;
    controls::Lamp* ledMuteTx;
    QTreeWidget* lstVwPhonebook;
    shell::TkwQVXListener qvxDialerListener;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildForm();
    void LoadPhonebook();
    void Tick();
    void ShowStatus();
    void ShowNumber();
    void SetStatusText(const QString& text);
    void AppendDigit(const QString& text, bool dial);
    void Dial(const QString& text);
    void SetHook(bool on);
    void HookKey();
    void ToggleMute(IQVXChannel* channel);
    void ClearKey();
    void RowChosen();
    void RowDoubleClicked();
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId);
    void UpdateLights();
    bool Connected() const;
    bool OffHook() const;
    static bool Muted(IQVXChannel* channel);
    bool Run(const std::function<void()>& body);

    shell::ConsoleContext& m_context;
    const shell::TUserInterface& m_ui;
    WallClock m_now;
    DialerPresenter m_presenter;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXTelcoRX> m_telcoRx;
    com::ComPtr<IQVXTelcoTX> m_telcoTx;
    std::unique_ptr<TPhonebook> m_phonebook;
    QStringList m_names;
    std::vector<QToolButton*> m_keys;
    std::unique_ptr<controls::ConsoleTimer> m_tmrDial;
};

}  // namespace tools
