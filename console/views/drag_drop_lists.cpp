/*
 * Shows two trees to drag from, the AV devices read from the system database and the object files
 * found in the objects folder, and renames, deletes or imports those files. `UpdateForView`
 * settles for a view and mode whether the lists show, whether the device page is offered and which
 * files pass `m_mask`, then refreshes the files. The nodes carry their meaning in item data roles,
 * which `NodeData` and `DeviceData` turn back into records for the drags and the menu. A refresh
 * deletes the file nodes, so a selection passes across it as names, not as item pointers.
 */
#include "console/views/drag_drop_lists.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/form_bases.h"
#include "console/shell/object_file_delete.h"
#include "console/shell/service_error.h"
#include "console/shell/system_settings.h"
#include "console/shell/tree_images.h"
#include "console/shell/view_manager.h"
#include "console/views/matrix_view.h"
#include "console/views/object_names.h"

namespace views {

namespace {

// The three file roles are written by `FillObjectTree` and read by `NodeData`, which does not take
// an item without a file name for a file node.
constexpr int kObjectTypeRole = Qt::UserRole;
constexpr int kFileNameRole = Qt::UserRole + 1;
constexpr int kModelRole = Qt::UserRole + 2;
// Apart from the file roles, so that a device node never reads as a file node.
constexpr int kDeviceKindRole = Qt::UserRole + 3;
// The device type on type and subtype nodes, the device's dp_id on device nodes.
constexpr int kDeviceNumberRole = Qt::UserRole + 4;

constexpr int kUnitView = 0;
constexpr int kChannelView = 1;
constexpr int kMatrixView = 2;

// The library bitmaps of device types 1 to 6.
constexpr std::array<int, 6> kDeviceBitmaps{184, 186, 181, 180, 183, 179};

// The left join keeps a type that has no devices, as one row with null device columns. The order
// brings the rows of a type, and of a subtype within it, together, which `BuildDeviceTree` needs
// to open each node once.
constexpr char kDeviceTreeQuery[] =
    "SELECT dt_type, dt_name, dp_type, dp_subtype, dp_name, dp_id FROM DEVICE_TYPES "
    "LEFT JOIN DEVICE_PROPERTIES ON dt_type = dp_type WHERE dt_type < 100 "
    "ORDER BY dt_type, dp_subtype, dp_name";

// Edits a file node's name in at most 30 characters without the refused keys, and hands the
// text to the lists, which rename the file and the node or leave both.
class ObjectNameDelegate final : public QStyledItemDelegate {
  public:
    ObjectNameDelegate(TfrmDragDropLists& lists, TDragTree& tree)
        : QStyledItemDelegate(&tree), m_lists(lists), m_tree(tree) {}

    QWidget* createEditor(QWidget* parent,
                          const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setMaxLength(kMaxObjectNameLength);
        editor->installEventFilter(new ObjectNameKeyFilter(editor));
        return editor;
    }

    // Leaves the model alone: `ObjectEdited` sets the item's text itself, and only after the file
    // has been renamed.
    void setModelData(QWidget* editor,
                      QAbstractItemModel*,
                      const QModelIndex& index) const override {
        if (QTreeWidgetItem* item = m_tree.itemFromIndex(index)) {
            m_lists.ObjectEdited(*item, static_cast<QLineEdit*>(editor)->text());
        }
    }

  private:
    TfrmDragDropLists& m_lists;
    TDragTree& m_tree;
};

QFont ListFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
}

void SetTreeLook(TDragTree& tree, const shell::TUserInterface& ui) {
    tree.setHeaderHidden(true);
    tree.setIndentation(19);
    tree.setFont(ListFont());
    QPalette colours = tree.palette();
    colours.setColor(QPalette::Base, shell::ColorFromBgr(ui.ListColor));
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Active, QPalette::Highlight, shell::ColorFromBgr(ui.FocusColor));
    colours.setColor(
        QPalette::Inactive, QPalette::Highlight, shell::ColorFromBgr(ui.SelectionColor));
    colours.setColor(QPalette::HighlightedText, shell::ColorFromBgr(ui.SelectionFontColor));
    tree.setPalette(colours);
    tree.setDragEnabled(true);
    tree.setDragDropMode(QAbstractItemView::DragOnly);
}

}  // namespace

// Replaces the standard drag, which would carry the tree's own item data. Without data from
// `DragData` no drag starts.
void TDragTree::startDrag(Qt::DropActions) {
    std::unique_ptr<QMimeData> data = DragData ? DragData(currentItem()) : nullptr;
    if (!data) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    // Returns only when the drag is over, dropped or not, so `DragEnded` runs after each drag that
    // started.
    drag->exec(Qt::CopyAction);
    if (DragEnded) {
        DragEnded();
    }
}

TfrmDragDropLists::TfrmDragDropLists(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_ui(ui),
      m_pages(new QTabWidget(this)),
      m_avPage(new QWidget),
      m_devices(new TDragTree(m_avPage)),
      m_objects(new TDragTree),
      m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("cntrAV"));
    setFixedWidth(kWidth);
    setFont(ListFont());
    shell::SetFormColor(*this, ui.FormColor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages->setObjectName(QStringLiteral("pctrlSiteAV"));
    layout->addWidget(m_pages);

    auto* avLayout = new QVBoxLayout(m_avPage);
    avLayout->setContentsMargins(0, 0, 0, 0);
    avLayout->addWidget(m_devices);
    m_devices->setObjectName(QStringLiteral("tvwAV"));
    m_devices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetTreeLook(*m_devices, ui);
    m_pages->addTab(m_avPage, QStringLiteral("AV Devices"));

    m_objects->setObjectName(QStringLiteral("tvwObject"));
    SetTreeLook(*m_objects, ui);
    // The platform's edit key starts an edit; a double click does not.
    m_objects->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_objects->setItemDelegate(new ObjectNameDelegate(*this, *m_objects));
    m_objects->installEventFilter(new ObjectNameKeyFilter(m_objects));
    m_objects->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pages->addTab(m_objects, QStringLiteral("Objects"));

    m_menu->setObjectName(QStringLiteral("pumObjects"));
    m_rename = m_menu->addAction(QStringLiteral("Rename Object"));
    m_delete = m_menu->addAction(QStringLiteral("Delete Object"));
    m_menu->addSeparator();
    m_import = m_menu->addAction(QStringLiteral("Import Object"));
    m_import->setVisible(false);
    connect(m_rename, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = m_objects->currentItem(); item && NodeData(item)) {
            m_objects->editItem(item);
        }
    });
    connect(m_delete, &QAction::triggered, this, [this] { DeleteObject(); });
    connect(m_import, &QAction::triggered, this, [this] { ImportObject(); });
    connect(m_objects, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ObjectsContextMenu(pos);
    });

    m_objects->DragData = [this](QTreeWidgetItem* item) { return ObjectDragData(item); };
    m_objects->DragEnded = [this] { DragEnded(); };
    m_devices->DragData = [this](QTreeWidgetItem* item) { return DeviceDragData(item); };
    m_devices->DragEnded = [this] { DragEnded(); };

    // The images have to exist before the tree is built, as its nodes take their icons from them.
    CreateDeviceImages();
    m_devices->setIconSize(QSize(16, 16));
    m_objects->setIconSize(QSize(16, 16));
    // A database error is shown and leaves the device page empty, but the lists still open. The
    // objects tree waits for its first refresh.
    shell::Guarded(m_context.prompter, [this] { BuildDeviceTree(); });
    m_pages->setCurrentWidget(m_avPage);
}

TfrmDragDropLists::~TfrmDragDropLists() = default;

void TfrmDragDropLists::CreateDeviceImages() {
    // Without the library the image list stays empty and `BuildDeviceTree` gives its nodes blank
    // icons.
    if (!m_context.dllRes) {
        return;
    }
    // Pushed in type order, so type n finds its image at index n - 1.
    for (const int bitmap : kDeviceBitmaps) {
        m_deviceImages.emplace_back(
            shell::Masked(m_context.dllRes->LoadBitmap(bitmap), Qt::magenta));
    }
}

// Offers the device page only for the unit view in `mtConfig`, and the object files alone for the
// channel view in `mtConfig` and for the matrix view in modes other than `mtMacro`. Any other pair
// of view and mode hides the lists.
void TfrmDragDropLists::UpdateForView(int viewIndex, shell::TModeType mode, int unitType) {
    m_mode = mode;
    m_viewIndex = viewIndex;
    m_unitType = unitType;
    // Showing the widget runs `showEvent`, which would read the folder as well; the flag leaves
    // that to the one refresh at the end.
    m_updating = true;
    const auto unitMask = [this] {
        // A unit type without a mask of its own keeps the mask set before.
        if (const std::optional<int> mask = UnitCategoryMask(m_unitType)) {
            m_mask = *mask;
        }
    };
    bool shown = false;
    if (viewIndex == kUnitView && mode == shell::mtConfig) {
        m_pages->setTabVisible(m_pages->indexOf(m_avPage), true);
        m_pages->setCurrentWidget(m_avPage);
        unitMask();
        shell::Guarded(m_context.prompter, [this] { BuildDeviceTree(); });
        shown = true;
    } else if (viewIndex == kChannelView && mode == shell::mtConfig) {
        m_pages->setTabVisible(m_pages->indexOf(m_avPage), false);
        unitMask();
        shown = true;
    } else if (viewIndex == kMatrixView && mode != shell::mtMacro) {
        m_pages->setTabVisible(m_pages->indexOf(m_avPage), false);
        m_mask = mode == shell::mtPreset ? kPresetMask : kMatrixMask;
        shown = true;
    }
    setVisible(shown);
    m_updating = false;
    RefreshObjects();
}

void TfrmDragDropLists::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // When something other than `UpdateForView` shows the lists, the folder is read again, as
    // files may have come or gone meanwhile.
    if (!m_updating) {
        RefreshObjects();
    }
}

// Rebuilds the tree in one pass over the sorted rows, opening a node whenever the type or subtype
// changes. With both subtypes of type 1 named, rows (1, a, X), (1, a, Y), (1, b, Z) and (2, c, W)
// give type 1 with a over X and Y and b over Z, and type 2 with W directly under it. A failed
// query throws, so callers run this through `shell::Guarded`.
void TfrmDragDropLists::BuildDeviceTree() {
    m_devices->setUpdatesEnabled(false);
    m_devices->clear();
    QSqlDatabase& db = m_context.SystemSettings().Database();
    QSqlQuery subtypes(db);
    subtypes.prepare(
        QStringLiteral("SELECT ds_name FROM DEVICE_SUBTYPES WHERE ds_type = ? AND ds_subtype = ?"));
    QSqlQuery rows(db);
    if (!rows.exec(QString::fromLatin1(kDeviceTreeQuery))) {
        // Turned on again before the throw, or the tree would stay frozen.
        m_devices->setUpdatesEnabled(true);
        throw shell::SqlError(rows.lastError().text().toStdString());
    }
    QTreeWidgetItem* typeNode = nullptr;
    QTreeWidgetItem* parent = nullptr;
    QVariant lastType;
    QVariant lastSubtype;
    while (rows.next()) {
        const int type = rows.value(0).toInt();
        const QIcon icon = type >= 1 && type <= static_cast<int>(m_deviceImages.size())
                               ? m_deviceImages[static_cast<std::size_t>(type - 1)]
                               : QIcon();
        if (!typeNode || rows.value(0) != lastType) {
            typeNode = new QTreeWidgetItem(m_devices, {rows.value(1).toString()});
            typeNode->setData(0, kDeviceKindRole, int(shell::TAVDeviceNodeData::Kind::DeviceType));
            typeNode->setData(0, kDeviceNumberRole, type);
            typeNode->setIcon(0, icon);
            parent = typeNode;
            lastType = rows.value(0);
            lastSubtype = QVariant();
        }
        if (type == 1 && rows.value(3) != lastSubtype) {
            lastSubtype = rows.value(3);
            // Until a name is found the devices go straight under the type, so a subtype missing
            // from DEVICE_SUBTYPES loses only its heading.
            parent = typeNode;
            subtypes.addBindValue(type);
            subtypes.addBindValue(rows.value(3));
            if (subtypes.exec() && subtypes.next()) {
                parent = new QTreeWidgetItem(typeNode, {subtypes.value(0).toString()});
                parent->setData(0, kDeviceKindRole, int(shell::TAVDeviceNodeData::Kind::Subtype));
                parent->setData(0, kDeviceNumberRole, type);
            }
        }
        // Null for a type without devices: its node stays, with nothing under it.
        if (!rows.value(4).isNull()) {
            auto* device = new QTreeWidgetItem(parent, {rows.value(4).toString()});
            device->setData(0, kDeviceKindRole, int(shell::TAVDeviceNodeData::Kind::Device));
            device->setData(0, kDeviceNumberRole, rows.value(5).toInt());
            device->setIcon(0, icon);
        }
    }
    m_devices->setUpdatesEnabled(true);
}

// The name passes as UTF-16, so that characters outside the local 8-bit code page survive.
std::filesystem::path TfrmDragDropLists::ObjectPath(const QString& fileName) const {
    return m_context.directories.ObjectsDir() / fileName.toStdU16String();
}

// Reads the objects folder again and puts a selection back. The old choice is kept as heading text
// and file name, because `FillObjectTree` deletes the items; `SelectionAfterRefresh` weighs it
// together with `fileName`.
void TfrmDragDropLists::RefreshObjects(const QString& fileName) {
    RememberedSelection remembered;
    if (QTreeWidgetItem* current = m_objects->currentItem()) {
        if (!current->parent()) {
            remembered = {RememberedSelection::Kind::Heading, current->text(0), {}};
        } else if (const auto node = NodeData(current)) {
            remembered = {
                RememberedSelection::Kind::File, current->parent()->text(0), node->FileName};
        }
    }
    std::vector<ObjectHeading> tree;
    if (m_context.dllRes) {
        tree = views::ObjectTree(ObjectFolderListing(m_context.directories.ObjectsDir()),
                                 m_mask,
                                 m_unitType,
                                 *m_context.dllRes);
    }
    FillObjectTree(tree);
    // The positions count in `tree`, and they fit the widget because `FillObjectTree` adds its
    // nodes in the same order. A negative file index stands for the heading itself.
    if (const std::optional<TreePosition> at = SelectionAfterRefresh(tree, remembered, fileName)) {
        QTreeWidgetItem* heading = m_objects->topLevelItem(at->heading);
        m_objects->setCurrentItem(at->file < 0 ? heading : heading->child(at->file));
    }
}

void TfrmDragDropLists::FillObjectTree(const std::vector<ObjectHeading>& tree) {
    m_objects->setUpdatesEnabled(false);
    m_objects->clear();
    const shell::TreeImages& images = m_context.TreeImageList();
    for (const ObjectHeading& heading : tree) {
        auto* headingNode = new QTreeWidgetItem(m_objects, {heading.heading});
        headingNode->setIcon(0, images.Image(ObjectHeadingImage(heading.objectType)));
        // Only file nodes can be edited; a heading has no file to rename.
        headingNode->setFlags(headingNode->flags() & ~Qt::ItemIsEditable);
        for (const shell::TQVXObjectTreeNodeData& file : heading.files) {
            auto* node = new QTreeWidgetItem(headingNode, {ObjectNodeText(file.FileName)});
            node->setIcon(0, images.Image(ObjectFileImage(file.ObjectType, file.Model)));
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            node->setData(0, kObjectTypeRole, int{file.ObjectType});
            node->setData(0, kFileNameRole, file.FileName);
            node->setData(0, kModelRole, int{file.Model});
        }
        headingNode->setExpanded(true);
    }
    m_objects->setUpdatesEnabled(true);
}

// Gives nothing for a null item, a heading or a node without a file name; callers lean on this
// instead of checking the item first.
std::optional<shell::TQVXObjectTreeNodeData> TfrmDragDropLists::NodeData(
    const QTreeWidgetItem* item) {
    if (!item || !item->parent() || !item->data(0, kFileNameRole).isValid()) {
        return std::nullopt;
    }
    shell::TQVXObjectTreeNodeData node;
    node.ObjectType = static_cast<std::int16_t>(item->data(0, kObjectTypeRole).toInt());
    node.FileName = item->data(0, kFileNameRole).toString();
    node.Model = static_cast<std::int16_t>(item->data(0, kModelRole).toInt());
    return node;
}

// Serves type, subtype and device nodes alike. The search for the type starts at the item itself:
// a type node finds its own number at once, a device under a subtype finds it two levels up.
std::optional<shell::TAVDeviceNodeData> TfrmDragDropLists::DeviceData(const QTreeWidgetItem* item) {
    if (!item || !item->data(0, kDeviceKindRole).isValid()) {
        return std::nullopt;
    }
    shell::TAVDeviceNodeData node;
    node.kind = shell::TAVDeviceNodeData::Kind(item->data(0, kDeviceKindRole).toInt());
    node.number = item->data(0, kDeviceNumberRole).toInt();
    // A device is of the type of the device-type node it stands under.
    for (const QTreeWidgetItem* above = item; above; above = above->parent()) {
        if (shell::TAVDeviceNodeData::Kind(above->data(0, kDeviceKindRole).toInt()) ==
            shell::TAVDeviceNodeData::Kind::DeviceType) {
            node.deviceType = above->data(0, kDeviceNumberRole).toInt();
            break;
        }
    }
    return node;
}

std::unique_ptr<QMimeData> TfrmDragDropLists::ObjectDragData(const QTreeWidgetItem* item) const {
    const std::optional<shell::TQVXObjectTreeNodeData> node = NodeData(item);
    return node ? shell::ChannelObjectDragData(*node) : nullptr;
}

// Only a device can be dragged, and only in the unit view in `mtConfig`. The tree may be older
// than the database, so the device is looked up again; a failed or empty lookup means no drag and
// no message.
std::unique_ptr<QMimeData> TfrmDragDropLists::DeviceDragData(const QTreeWidgetItem* item) const {
    const std::optional<shell::TAVDeviceNodeData> node = DeviceData(item);
    if (!node || node->kind != shell::TAVDeviceNodeData::Kind::Device || item->childCount() > 0 ||
        m_viewIndex != kUnitView || m_mode != shell::mtConfig || isHidden()) {
        return nullptr;
    }
    QSqlQuery found(m_context.SystemSettings().Database());
    found.prepare(QStringLiteral("SELECT dp_id FROM DEVICE_PROPERTIES WHERE dp_id = ?"));
    found.addBindValue(node->number);
    if (!found.exec() || !found.next()) {
        return nullptr;
    }
    return shell::AVDeviceDragData(*node);
}

void TfrmDragDropLists::DragEnded() {
    if (OnDragEnded) {
        OnDragEnded();
    }
}

void TfrmDragDropLists::ObjectsContextMenu(const QPoint& pos) {
    if (QTreeWidgetItem* item = m_objects->itemAt(pos)) {
        // A click on empty space keeps the current item, and the menu then acts on that one.
        m_objects->setCurrentItem(item);
    }
    QApplication::processEvents();
    // Runs after the pending events and asks for the current item afresh, since those events may
    // have changed the tree.
    PrepareObjectsMenu();
    m_menu->popup(m_objects->viewport()->mapToGlobal(pos));
}

void TfrmDragDropLists::PrepareObjectsMenu() {
    const std::optional<shell::TQVXObjectTreeNodeData> node = NodeData(m_objects->currentItem());
    m_rename->setVisible(node.has_value());
    m_delete->setVisible(node.has_value());
    // Type 3 files offer the import in any view, type 11 files only when a `LoadPresetFile` entry
    // point is set.
    m_import->setVisible(node && (node->ObjectType == 3 ||
                                  (node->ObjectType == 11 &&
                                   static_cast<bool>(m_context.entryPoints.LoadPresetFile))));
}

// Renames the file first and the node after it, so that a refusal at any step leaves the two in
// agreement. Returns true only when the file was renamed; an unchanged name ends quietly, while
// the other refusals for a file node show a message.
bool TfrmDragDropLists::ObjectEdited(QTreeWidgetItem& item, const QString& text) {
    const std::optional<shell::TQVXObjectTreeNodeData> node = NodeData(&item);
    if (!node) {
        return false;
    }
    const auto error = [this](const QString& message) {
        m_context.prompter.MessageForm(
            message, QStringLiteral("Error"), shell::kMbOk | shell::kMbIconError, true);
        return false;
    };
    if (text.size() > kMaxObjectNameLength) {
        return error(QStringLiteral("Maximum label length is 30 characters"));
    }
    // A pasted "../x" would move the file out of the objects folder.
    const std::optional<QString> name = CheckedObjectName(text);
    if (!name) {
        return error(QStringLiteral("Rename failed."));
    }
    // The edited text stands for the name without its extension, which is put back here:
    // "Podium.abc" edited to "Stage" becomes "Stage.abc".
    const QString extension = node->FileName.mid(node->FileName.lastIndexOf(QLatin1Char('.')));
    const QString renamed = *name + extension;
    if (renamed == node->FileName) {
        return false;
    }
    const std::filesystem::path target = ObjectPath(renamed);
    if (std::filesystem::exists(target)) {
        return error(QStringLiteral("Rename failed, file already exists."));
    }
    if (!QFile::rename(QString::fromStdU16String(ObjectPath(node->FileName).u16string()),
                       QString::fromStdU16String(target.u16string()))) {
        return error(QStringLiteral("Rename failed."));
    }
    // The stored file name has to change with the text, as later deletes and imports find the file
    // through it.
    item.setText(0, *name);
    item.setData(0, kFileNameRole, renamed);
    return true;
}

void TfrmDragDropLists::DeleteObject() {
    QTreeWidgetItem* item = m_objects->currentItem();
    const std::optional<shell::TQVXObjectTreeNodeData> node = NodeData(item);
    if (!node || m_context.prompter.MessageForm(
                     QStringLiteral("Delete %1?").arg(ObjectNodeText(node->FileName)),
                     QStringLiteral("Confirm"),
                     shell::kMbYesNo | shell::kMbIconQuestion,
                     true) != shell::kIdYes) {
        return;
    }
    // A file that was not deleted keeps its node.
    if (!shell::DeleteObjectFile(
            m_context.prompter,
            QString::fromStdU16String(ObjectPath(node->FileName).u16string()))) {
        return;
    }
    // The neighbour is noted by name before the refresh deletes the items. The file above is
    // preferred: for the first of three, child(-1) is null and gives no data, so the file at index
    // 1 is chosen. An only file leaves the name empty.
    QTreeWidgetItem* heading = item->parent();
    const int at = heading->indexOfChild(item);
    QString neighbour;
    if (const auto previous = NodeData(heading->child(at - 1))) {
        neighbour = previous->FileName;
    } else if (const auto next = NodeData(heading->child(at + 1))) {
        neighbour = next->FileName;
    }
    RefreshObjects(neighbour);
}

void TfrmDragDropLists::ImportObject() {
    const std::optional<shell::TQVXObjectTreeNodeData> node = NodeData(m_objects->currentItem());
    if (!node) {
        return;
    }
    const std::filesystem::path path = ObjectPath(node->FileName);
    if (node->ObjectType == 3 && m_viewIndex == kMatrixView) {
        // The cast gives null when that view's form is missing or of another class, and then
        // nothing is imported.
        if (auto* view = dynamic_cast<TfrmMatrixView*>(m_context.ViewManager().Form(kMatrixView))) {
            shell::Guarded(m_context.prompter, [&] { view->ImportMatrixFile(path); });
        }
    } else if (node->ObjectType == 11 && m_context.entryPoints.LoadPresetFile) {
        shell::Guarded(m_context.prompter, [&] {
            m_context.entryPoints.LoadPresetFile(QString::fromStdU16String(path.u16string()));
        });
    }
}

}  // namespace views
