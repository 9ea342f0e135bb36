#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "console/shell/qvx_view.h"
#include "console/tools/gating_controller.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/preset_interfaces.h"

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace tools {

// View 5, "Gating": the bound unit's microphone inputs assigned to the four internal and
// four global gating groups, each group's name, first-microphone priority, maximum
// microphones and last-microphone mode, the gate lamps, and in preset mode which groups and
// rows the preset being edited holds. Every change is written to the unit at once. GUI thread.
class TfrmGatingBuilder : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 5;
    static constexpr int kHelpContext = 32;
    static constexpr int kMaxInputs = 8;
    static constexpr int kNameLength = 16;

    // One gating group's line.
    struct GroupLine {
        QLineEdit* name = nullptr;
        QCheckBox* firstMic = nullptr;
        QComboBox* maxMics = nullptr;
        QComboBox* lastMic = nullptr;
        QCheckBox* inPreset = nullptr;
    };

    TfrmGatingBuilder(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      QWidget* parent = nullptr);
    ~TfrmGatingBuilder() override;

    bool IsUnitView() override { return true; }

    void SetMode(shell::TModeType mode) override;
    void ViewActivated() override;
    void UnitChanged() override;

    // Input row 1-8 and group line 1-8.
    TGatingController& Row(int input) const {
        return *m_rows.at(static_cast<std::size_t>(input - 1));
    }

    const GroupLine& Line(int group) const {
        return m_lines.at(static_cast<std::size_t>(group - 1));
    }

    QGroupBox& ControllersBox() const { return *m_controllersBox; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    class UpdatingGuard;

    void BuildGroupBox(QGroupBox& box, int firstGroup);
    void RegisterFilters();
    void ShowMode();
    void RefreshPresetColumn();
    void Refresh(int group, int index);
    void RefreshGateLeds();
    void RefreshGroup(int group);
    void RebuildLastMicLists();
    void RebuildLastMicList(int group, const std::vector<TMixerSelect>& inputs);
    void RefreshInputButtons(int input, bool focus);
    void RefreshInputName(int input);
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId);
    bool InputIncluded(int input) const;
    void UserAction(const std::function<void()>& action);

    void NameLeft(int group);
    void FirstMicClicked(int group);
    void MaxMicsChanged(int group);
    void LastMicChanged(int group);
    void PresetBoxClicked(int group);
    void MixerSelectClicked(int input, int group);
    void Configure(int input);

    short MicInputs() const;
    com::ComPtr<IQVXGatingGroup> Group(int group) const;
    com::ComPtr<IQVXMIC> Mic(int input) const;
    // The preset the unit has open for editing; none without one.
    com::ComPtr<IQVXPreset> OpenPreset() const;

    shell::ConsoleContext& m_context;
    int m_spacing;
    shell::TModeType m_mode = shell::mtConfig;
    int m_updating = 0;
    bool m_presetColumn = false;
    QGroupBox* m_controllersBox = nullptr;
    QWidget* m_titles = nullptr;
    std::array<QGroupBox*, 2> m_groupBoxes{};
    std::array<QLabel*, 2> m_presetLabels{};
    std::array<TGatingController*, kMaxInputs> m_rows{};
    std::array<GroupLine, kGatingGroupCount> m_lines{};
};

}  // namespace tools
