#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "console/shell/drag_objects.h"
#include "console/shell/site_manager_types.h"
#include "console/shell/user_interface.h"
#include "console/views/drag_drop_lists_rules.h"

class QAction;
class QMenu;
class QMimeData;
class QTabWidget;

namespace shell {
class ConsoleContext;
}

namespace views {

// A tree of the lists whose drags carry the data its owner makes for the current node (none:
// no drag), and which reports the end of each drag.
class TDragTree final : public QTreeWidget {
  public:
    using QTreeWidget::itemFromIndex;
    using QTreeWidget::QTreeWidget;

    std::function<std::unique_ptr<QMimeData>(QTreeWidgetItem* item)> DragData;
    std::function<void()> DragEnded;

  protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// The drag-and-drop lists (TfrmDragDropLists), docked at the right of the view panel: the
// audio-visual devices of the console's database ("AV Devices", dragged onto the unit view's
// picture) and the object library of the objects folder ("Objects", dragged onto strips, the
// matrix view and the preset list; renamed, deleted and imported here). Which tree and which
// categories it offers follow the view, the mode and the selected unit's model. Opens its
// device queries on the settings' working database at creation. GUI thread.
class TfrmDragDropLists final : public QWidget {
  public:
    static constexpr int kWidth = 185;

    TfrmDragDropLists(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      QWidget* parent = nullptr);
    ~TfrmDragDropLists() override;

    // Called by the main window after every view, selection or mode change with the view shown
    // (-1: none), the mode and the selected unit's type (0: none): shows or hides the lists
    // and their "AV Devices" page, takes the category mask, and lists the objects again.
    void UpdateForView(int viewIndex, shell::TModeType mode, int unitType);

    // Lists the objects folder again, selecting the node of `fileName` when given.
    void RefreshObjects(const QString& fileName = QString());

    // Builds the device tree from the database.
    void BuildDeviceTree();

    // Called when a drag from either tree ends, wherever it ends (the unit view clears its
    // picture's drop highlight).
    std::function<void()> OnDragEnded;

    int CategoryMask() const { return m_mask; }

    QTabWidget& Pages() { return *m_pages; }

    TDragTree& DeviceTree() { return *m_devices; }

    TDragTree& ObjectTree() { return *m_objects; }

    QMenu& ObjectsMenu() { return *m_menu; }

    // The record of a file node; nothing for a heading.
    static std::optional<shell::TQVXObjectTreeNodeData> NodeData(const QTreeWidgetItem* item);
    static std::optional<shell::TAVDeviceNodeData> DeviceData(const QTreeWidgetItem* item);

    // The drag data of a node: a file node of the object tree; a device node of the device
    // tree while the unit view shows and the device is in the database. Null otherwise.
    std::unique_ptr<QMimeData> ObjectDragData(const QTreeWidgetItem* item) const;
    std::unique_ptr<QMimeData> DeviceDragData(const QTreeWidgetItem* item) const;

    // The popup's items as it opens for the selected node.
    void PrepareObjectsMenu();

    QAction& RenameAction() { return *m_rename; }

    QAction& DeleteAction() { return *m_delete; }

    QAction& ImportAction() { return *m_import; }

    // The end of a rename of `item` to `text`: the file is renamed and the node follows, or a
    // box says why not and nothing changes. True when renamed.
    bool ObjectEdited(QTreeWidgetItem& item, const QString& text);
    // Asks, deletes the selected file and lists again with a neighbour selected.
    void DeleteObject();
    // Loads the selected matrix file into the matrix view shown, or a preset file through the
    // preset list.
    void ImportObject();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateDeviceImages();
    void FillObjectTree(const std::vector<ObjectHeading>& tree);
    std::filesystem::path ObjectPath(const QString& fileName) const;
    void ObjectsContextMenu(const QPoint& pos);
    void DragEnded();

    shell::ConsoleContext& m_context;
    const shell::TUserInterface& m_ui;
    QTabWidget* m_pages;
    QWidget* m_avPage;
    TDragTree* m_devices;
    TDragTree* m_objects;
    QMenu* m_menu;
    QAction* m_rename;
    QAction* m_delete;
    QAction* m_import;
    std::vector<QIcon> m_deviceImages;
    int m_mask = 0;
    shell::TModeType m_mode = shell::mtConfig;
    int m_viewIndex = -1;
    int m_unitType = 0;
    bool m_updating = false;
};

}  // namespace views
