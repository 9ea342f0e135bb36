/*
 * Declares the page that edits a microphone's gate and shows its live state. Property changes come
 * in by ordinal through the overrides, while meter updates, listener data and quality notices each
 * have their own entry point. User edits go the other way, as an ordinal paired with a put on the
 * microphone. Nearly all controls start as null pointers, so the accessors that return references
 * are usable only once the controls exist.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <array>
#include <memory>

#include "console/processing/config/base_config.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/controls/spin_edit.h"
#include "console/views/strip_blocks.h"
#include "console/views/strip_rules.h"
#include "service/idl/input_interfaces.h"

namespace processing {

// The gate of a microphone: automatic or manual gating, the automatic and manual settings,
// ambient tracking, chairman override, PA adaptive mode with its reference, the gating group,
// the gate lamp and the post-gate meter. GUI thread.
class TfrmGatingConfig final : public TfrmBaseConfig {
  public:
    // The gating kinds as the page shows them: automatic, manual on, manual off, and the
    // gating group's own manual mode.
    enum GatingKind { kAuto, kManualOn, kManualOff, kGroupManual };

    explicit TfrmGatingConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // Buttons by tag: modes 1 to 3, gating groups 1 to 8.
    QRadioButton& ModeButton(int tag) { return *m_modes.at(static_cast<std::size_t>(tag - 1)); }

    // Tags count from 1 and the array from 0, so group 8 is element 7. Tag 9 makes `at` throw
    // std::out_of_range, and so does tag 0, whose index of -1 wraps to a huge unsigned value.
    QRadioButton& GroupButton(int tag) { return *m_groups.at(static_cast<std::size_t>(tag - 1)); }

    QCheckBox& NoneBox() { return *m_none; }

    controls::TvnSpinEdit& HoldTime() { return *m_holdTime; }

    controls::TvnSpinEdit& GateRatio() { return *m_gateRatio; }

    QComboBox& ReferenceList() { return *m_reference; }

    QLabel& ReferenceLabel() { return *m_referenceLabel; }

    controls::Lamp& GateLamp() { return *m_gateLamp; }

    views::StripMeter& PostGate() { return *m_postGate; }

    // Qt reports the effective state here, so this is also false while a parent of the box is
    // disabled.
    bool AutoSettingsEnabled() const { return m_autoSettings->isEnabled(); }

    bool ManualSettingsEnabled() const { return m_manualSettings->isEnabled(); }

    void UpdateMeters(shell::TModeType mode) override;

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) override;
    void ListenerQuality(eQuality quality) override;

  private:
    void BuildControls();
    void WireWrites();
    void FillReferenceList();
    void ShowReference();
    void ShowGatingKind(GatingKind kind);
    void SetGatingMode(GatingKind kind);
    void EnableAutoSettings(bool enabled);
    void EnableManualSettings(bool enabled);
    void RefreshGatingGroup();
    void RefreshGateStatus();
    void RefreshMeter();
    // The types do not tie the ordinal to the put, so each caller must pass the ordinal of the
    // property that its put sets.
    void WriteMic(ePropertyOrd propId, const std::function<void(IQVXMIC&)>& put);
    // Hands the caller an owning pointer; no member keeps the gating group, unlike the microphone
    // in m_mic.
    com::ComPtr<IQVXGatingGroup> GatingGroup() const;

    // There are three buttons for four gating kinds: kGroupManual has the value 3, one past the
    // last index here.
    std::array<QRadioButton*, 3> m_modes{};
    QGroupBox* m_autoSettings = nullptr;
    QGroupBox* m_ambient = nullptr;
    QGroupBox* m_processing = nullptr;
    QGroupBox* m_manualSettings = nullptr;
    QGroupBox* m_manualProcess = nullptr;
    controls::TvnSpinEdit* m_gateRatio = nullptr;
    controls::TvnSpinEdit* m_holdTime = nullptr;
    controls::TvnSpinEdit* m_offAttenuation = nullptr;
    QComboBox* m_decayRate = nullptr;
    QRadioButton* m_adaptiveAmbient = nullptr;
    QRadioButton* m_manualAmbient = nullptr;
    QLabel* m_ambientLabel = nullptr;
    controls::TvnSpinEdit* m_ambientLevel = nullptr;
    QCheckBox* m_chairman = nullptr;
    QCheckBox* m_adaptiveMode = nullptr;
    QLabel* m_referenceLabel = nullptr;
    QComboBox* m_reference = nullptr;
    controls::TvnSpinEdit* m_manHoldTime = nullptr;
    controls::TvnSpinEdit* m_manOffAttenuation = nullptr;
    QComboBox* m_manDecayRate = nullptr;
    QCheckBox* m_manChairman = nullptr;
    QCheckBox* m_none = nullptr;
    std::array<QRadioButton*, 8> m_groups{};
    controls::Lamp* m_gateLamp = nullptr;
    // Owned by this member rather than by a Qt parent alone, so it is destroyed before the base
    // widget deletes its children.
    std::unique_ptr<views::StripMeter> m_postGate;
    views::ReferenceCounts m_counts;
    com::ComPtr<IQVXMIC> m_mic;
};

}  // namespace processing
