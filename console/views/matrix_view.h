#pragma once

#include <QAction>
#include <QMenu>
#include <filesystem>

#include "console/shell/controls/color_button.h"
#include "console/shell/qvx_view.h"
#include "console/shell/user_interface.h"
#include "console/views/matrix_adapter_com.h"
#include "console/views/scroll_matrix.h"

namespace shell {
class ConsoleContext;
}

class QMimeData;

namespace views {

// View 2, "Matrix": the selected unit's whole matrix in one scrolling grid over the view's own
// data source; routing, levels, copy and paste of cells and of the whole matrix, clearing,
// the preset being recorded (rows chosen by their boxes), matrix files dropped from the
// object library. GUI thread.
class TfrmMatrixView : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 2;
    static constexpr int kHelpContext = 42;

    TfrmMatrixView(shell::ConsoleContext& context,
                   const shell::TUserInterface& ui,
                   QWidget* parent = nullptr);
    ~TfrmMatrixView() override;

    bool IsUnitView() override { return true; }

    void SetMode(shell::TModeType mode) override;
    void SetContext(IDispatch* context) override;
    void ViewActivated() override;
    void UnitChanged() override;

    // Loads a matrix object file into the unit's matrix and tells every listener.
    void ImportMatrixFile(const std::filesystem::path& path);
    // Asks, then clears the unit's matrix.
    void ClearMatrix();
    // Sets the menu's items for the mode of this moment.
    void PrepareMenu();

    TScrollMatrix& Grid() { return m_grid; }

    TMatrixAdapterCom& Adapter() { return m_adapter; }

    controls::TColorButton& ClearButton() { return m_clearButton; }

    QMenu& Menu() { return m_menu; }

    // The menu's items by caption ("Cross Point", "Copy Cell", ..., "Export as object").
    QAction* MenuItem(const QString& caption) const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateMenu();
    // Under the legend in the grid's legend square.
    void PlaceClearButton();
    void DataChanged(ePropertyOrd propId);
    void RepaintStatusRow();
    bool AcceptsDrag(const QMimeData* mime) const;
    com::ComPtr<IQVXMatrix> UnitMatrix() const;

    shell::ConsoleContext& m_context;
    TMatrixAdapterCom m_adapter;
    TScrollMatrix m_grid;
    controls::TColorButton m_clearButton;
    QMenu m_menu;
    QAction* m_ebusSeparator = nullptr;
    QAction* m_exportSeparator = nullptr;
};

}  // namespace views
