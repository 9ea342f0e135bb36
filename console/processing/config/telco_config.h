/*
 * Declares the telephone settings page, whose radio groups are plain button lists with the value
 * stored on each button. The accessors hand out the live widgets by value rather than by position.
 * Widgets made with `new` belong to their Qt parents, while the slider pairs are members of the
 * page.
 */
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

#include "console/processing/config/base_config.h"
#include "console/processing/config/slider_edit_pair.h"
#include "service/idl/telco_interfaces.h"

namespace processing {

// The telephone line's settings: automatic disconnect, ring type and ringer test, ringer
// indication and level, hook flash, adaption, DTMF level, hook indication and its level, and
// automatic answer. GUI thread.
class TfrmTelcoConfig final : public TfrmBaseConfig {
  public:
    explicit TfrmTelcoConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The radio button of a group showing `value` (auto answer: 0 "Disabled", else rings).
    QRadioButton& AutoDisconnect(int value) { return *m_autoDisconnect.at(value); }

    // Types start at 1, so type 3 is index 2. A value without a button makes at() throw.
    QRadioButton& RingType(int value) { return *m_ringType.at(value - 1); }

    QRadioButton& Adaption(int value) { return *m_adaption.at(value); }

    // Skips the missing single ring: 0 gives index 0, 2 gives 1 and 4 gives 3.
    QRadioButton& AutoAnswer(int rings) { return *m_autoAnswer.at(rings == 0 ? 0 : rings - 1); }

    QPushButton& TestButton() { return *m_test; }

    SliderEditPair& RingerLevel() { return m_ringerLevel; }

    SliderEditPair& HookFlash() { return m_hookFlash; }

    SliderEditPair& DtmfLevel() { return m_dtmfLevel; }

    SliderEditPair& HookLevel() { return m_hookLevel; }

    QCheckBox& RingerBox() { return *m_ringer; }

    QCheckBox& HookBox() { return *m_hook; }

    void UpdateMeters(shell::TModeType mode) override;

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ListenerQuality(eQuality quality) override;

  private:
    using Buttons = std::vector<QRadioButton*>;

    Buttons MakeButtons(QGroupBox& box,
                        const std::vector<const char*>& captions,
                        const std::vector<int>& values);
    // Checks the button whose stored value matches; it writes nothing to the unit.
    void Select(const Buttons& buttons, int value);
    void WriteTelco(ePropertyOrd propId, const std::function<void(IQVXTelcoRX&)>& put);
    void AutoAnswerChosen(int rings);
    void EnableTest();

    QGroupBox* m_box;
    Buttons m_autoDisconnect;
    Buttons m_ringType;
    Buttons m_adaption;
    Buttons m_autoAnswer;
    QPushButton* m_test;
    QCheckBox* m_ringer;
    QCheckBox* m_hook;
    // These boxes must stay declared before the slider pairs: members are initialized in this
    // order, and each pair takes its box as parent.
    QGroupBox* m_ringerBox;
    QGroupBox* m_hookFlashBox;
    QGroupBox* m_dtmfBox;
    QGroupBox* m_hookBox;
    // Destroyed as members before the page deletes its child widgets; a destroyed child leaves its
    // parent, so none is deleted twice.
    SliderEditPair m_ringerLevel;
    SliderEditPair m_hookFlash;
    SliderEditPair m_dtmfLevel;
    SliderEditPair m_hookLevel;
    shell::TModeType m_testMode = shell::mtConfig;
    // Empty until RegisterFilters() has run.
    com::ComPtr<IQVXTelcoRX> m_telco;
};

}  // namespace processing
