#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/object_events.h"
#include "console/shell/prompter.h"
#include "platform/com/com_ptr.h"
#include "service/idl/expansion_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace processing {

// The panel on the right of the reference builder: for each of the site's four expansion-bus
// references, the unit and the output (or virtual reference) whose signal the bus carries.
// The references belong to the site's reference selection object. Unit entries carry the
// unit's type and device id; the unit is looked up in the site each time it is used, so an
// entry of a unit removed meanwhile finds nothing. GUI thread.
class TfrmExpansionRefs : public QWidget, private shell::BaseObjEventHandler {
  public:
    static constexpr int kRefCount = 4;
    // The design width; the panel grows beyond it where its lists' texts need more.
    static constexpr int kWidth = 169;

    struct Row {
        int unitType = 0;
        QComboBox* unitSelector = nullptr;
        QComboBox* outputSelector = nullptr;
    };

    TfrmExpansionRefs(shell::Prompter& prompter, QWidget* parent = nullptr);
    ~TfrmExpansionRefs() override;

    // Binds the panel to `site`'s reference selection and reloads it. Throws ServiceError.
    void BindSite(IQVXSite* site);
    // The four boxes and their controls; captions greyed while disabled.
    void EnablePanel(bool enabled);

    void ClearListenerFilters() { m_listener.Clear(); }

    // Called when the panel took another width to show its lists' texts whole.
    std::function<void()> OnWidthChanged;

    // Reference `index` (1-4).
    Row RowOf(int index) const { return m_rows.at(static_cast<std::size_t>(index - 1)); }

    QGroupBox& Box(int index) const { return *m_boxes.at(static_cast<std::size_t>(index - 1)); }

    QPushButton& ClearButton(int index) const {
        return *m_clearButtons.at(static_cast<std::size_t>(index - 1));
    }

  private:
    void DataChanged(ePropertyOrd propertyOrd) override;
    void Reload();
    void FillUnitLists();
    // The panel's design width, or more where the unit and output names need it.
    void FitWidth();
    void UnitChange(int index);
    void FillOutputs(Row& row, IQVXUnitObj& unit);
    void OutputChange(int index);
    void ClearRef(int index);
    com::ComPtr<IQVXUnitObj> SelectedUnit(const Row& row) const;

    shell::Prompter& m_prompter;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXSiteRefSel> m_refSel;
    std::unique_ptr<shell::BaseObjEvents> m_refSelEvents;
    shell::TkwQVXListener m_listener;
    bool m_loading = false;
    std::array<Row, kRefCount> m_rows{};
    std::array<QGroupBox*, kRefCount> m_boxes{};
    std::array<QPushButton*, kRefCount> m_clearButtons{};
};

}  // namespace processing
