#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <array>
#include <vector>

#include "console/processing/refs/aec_ref_builder_presenter.h"
#include "console/shell/qvx_view.h"
#include "console/views/matrix_adapter_com.h"
#include "console/views/scroll_matrix.h"

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace processing {

class TfrmExpansionRefs;

// View 3, "AEC Reference": for every microphone of the bound unit the output, expansion-bus
// reference or virtual reference serving as its echo-canceller reference, and for every
// virtual reference the output whose gain it tracks, beside the unit's crosspoint grid and
// the site's expansion references panel. GUI thread.
class TfrmAECRefBuilder : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 3;
    static constexpr int kHelpContext = 5;
    static constexpr int kLeftSectionWidth = 150;
    static constexpr int kSpacerHeight = 18;

    TfrmAECRefBuilder(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      QWidget* parent = nullptr);
    ~TfrmAECRefBuilder() override;

    bool IsUnitView() override { return true; }

    void SetMode(shell::TModeType mode) override;
    void SetContext(IDispatch* context) override;
    void ViewActivated() override;
    void ViewDeactivated() override;
    // Throws ServiceError ("Ref Builder Undefined for this Unit Type" for a type outside 50-55).
    void UnitChanged() override;

    // Microphone (1-8) and virtual reference (1-4) rows.
    QLabel& MicLabel(int mic) const { return *m_micLabels.at(static_cast<std::size_t>(mic - 1)); }

    QComboBox& MicList(int mic) const { return *m_micLists.at(static_cast<std::size_t>(mic - 1)); }

    QLabel& VirtualRefLabel(int ref) const {
        return *m_virtualLabels.at(static_cast<std::size_t>(ref - 1));
    }

    QComboBox& VirtualRefList(int ref) const {
        return *m_virtualLists.at(static_cast<std::size_t>(ref - 1));
    }

    QWidget& LeftSection() const { return *m_leftSection; }

    QGroupBox& ReferencesBox() const { return *m_referencesBox; }

    QGroupBox& TrackingBox() const { return *m_trackingBox; }

    QWidget& Spacer() const { return *m_spacer; }

    views::TScrollMatrix& Grid() { return m_grid; }

    views::TMatrixAdapterCom& Adapter() { return m_adapter; }

    TfrmExpansionRefs& ExpansionRefs() const { return *m_expansionRefs; }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void RefreshProperty(ePropertyOrd propId);
    void BuildReferenceLists();
    void SelectMicReferences();
    void SelectTrackedOutputs();
    void RegisterViewFilters();
    void EnableMicRows();
    void EnableVirtualRefRows();
    void FocusReference(int group, int channel);
    void MicChannelSelectionChange(int mic);
    void VirtualRefChange(int ref);
    void ArrangeRows();
    void Arrange();
    com::ComPtr<IQVXPreset> ContextPreset() const;
    int UnitType() const;

    shell::ConsoleContext& m_context;
    int m_spacing;
    views::TMatrixAdapterCom m_adapter;
    views::TScrollMatrix m_grid;
    QWidget* m_leftSection = nullptr;
    QGroupBox* m_referencesBox = nullptr;
    QGroupBox* m_trackingBox = nullptr;
    QWidget* m_spacer = nullptr;
    std::array<QLabel*, kAecMicRows> m_micLabels{};
    std::array<QComboBox*, kAecMicRows> m_micLists{};
    std::array<QLabel*, kAecVirtualRefRows> m_virtualLabels{};
    std::array<QComboBox*, kAecVirtualRefRows> m_virtualLists{};
    TfrmExpansionRefs* m_expansionRefs = nullptr;
    std::vector<AecReferenceItem> m_items;
    int m_micRows = kAecMicRows;
};

}  // namespace processing
