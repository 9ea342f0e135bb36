/*
 * Builds the side panel in which the user picks a site, a unit and a channel, as cards on one page
 * and as a tree on the other. SetSite fills both pages for a site, and AddBranch reads a unit's
 * groups and channel names into the tree. A user's choice of node runs through NodeChanged, which
 * selects the unit and then reports the channel. Two guards keep the panel's own changes apart
 * from the user's: m_quiet silences NodeChanged altogether, while m_updating stops it just for
 * unit nodes. Renames go to the unit before the tree shows them.
 */
#include "console/views/site_navigation.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "console/shell/console_context.h"
#include "console/shell/form_bases.h"
#include "console/shell/main_window.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/startup_splash.h"
#include "console/shell/tree_state.h"
#include "console/shell/unit_item.h"
#include "console/shell/veto_tab_widget.h"
#include "console/views/site_selector.h"
#include "console/views/strip_rules.h"
#include "console/views/unit_cards.h"
#include "console/views/unit_notice.h"

namespace views {
namespace {

// What this role holds depends on the node's level: the unit item's address at the top, the group
// number below it, and the channel number at the bottom.
constexpr int kDataRole = Qt::UserRole;
constexpr int kItemAll = 255;
// A unit item's state while its unit talks to the console.
constexpr int kOnline = 2;

// Two unit types share one list of groups. A type with no partner is entered twice, as 52 is.
struct ModelGroups {
    std::array<int, 2> unitTypes;
    std::vector<eGroup> groups;
};

// The order within a list is the order of the group nodes under a unit. Type 54, for example,
// matches the first entry and gets seven groups.
const std::array<ModelGroups, 4> kModelGroups{{
    {{50, 54}, {grp_M, grp_L, grp_TELCORX, grp_O, grp_TELCOTX, grp_P, grp_F}},
    {{51, 55}, {grp_M, grp_L, grp_O, grp_P, grp_F}},
    {{52, 52}, {grp_L, grp_TELCORX, grp_O, grp_TELCOTX}},
    {{53, 53}, {grp_M, grp_L, grp_P, grp_F}},
}};

// Accepts a node of any level and climbs to its root, where the unit's address is stored. A null
// node gives null.
shell::TQVXUnitItem* UnitOfNode(const QTreeWidgetItem* node) {
    while (node && node->parent()) {
        node = node->parent();
    }
    return node ? reinterpret_cast<shell::TQVXUnitItem*>(node->data(0, kDataRole).value<quintptr>())
                : nullptr;
}

// Units are level 0, groups 1 and channels 2. A null node also counts as 0, so a caller that tests
// for 2 needs no null check of its own.
int NodeLevel(const QTreeWidgetItem* node) {
    int level = 0;
    for (; node && node->parent(); node = node->parent()) {
        ++level;
    }
    return level;
}

// The node of a model index of the tree, found by the rows from the top.
QTreeWidgetItem* NodeOf(const QTreeWidget& tree, const QModelIndex& index) {
    if (!index.isValid()) {
        return nullptr;
    }
    // The parent of a top row is an invalid index and comes back as null, which ends the recursion
    // and makes the row a top-level one.
    QTreeWidgetItem* parent = NodeOf(tree, index.parent());
    return parent ? parent->child(index.row()) : tree.topLevelItem(index.row());
}

// Pairs compare by type first and by device id second, so (50, 9) comes before (51, 1).
std::pair<int, int> UnitKey(const shell::TQVXUnitItem* unit) {
    return {unit->TypeID(), unit->GetDeviceID()};
}

}  // namespace

std::vector<eGroup> NavigationGroups(int unitType) {
    for (const ModelGroups& model : kModelGroups) {
        if (std::ranges::find(model.unitTypes, unitType) != model.unitTypes.end()) {
            return model.groups;
        }
    }
    // An unlisted type has no groups, so AddBranch gives such a unit a root without children.
    return {};
}

// Does nothing for a view outside the main window or when the window has no navigation. The
// channel is selected before view 1 is shown, and not quietly. A channel that has no node does not
// stop the view from being shown.
void OpenChannelFromView(QWidget& view, int group, int channel) {
    auto* window = dynamic_cast<shell::TfrmMain*>(view.window());
    shell::SiteNavigator* navigation = window ? window->SiteNavigation() : nullptr;
    if (!navigation) {
        return;
    }
    navigation->SelectChannelNode(window->SiteMan().SelectedUnit(), group, channel, false);
    window->ShowView(1);
}

// Raises the updating counter for its lifetime: selections the navigation makes itself.
class TfrmSiteNavigation::Counter {
  public:
    // A count rather than a flag, because the guards nest: SetSite holds one while SelectUnit
    // raises another, and the inner one's end must not lift the outer one.
    explicit Counter(int& counter) : m_counter(counter) { ++m_counter; }

    ~Counter() { m_counter = std::max(0, m_counter - 1); }

    // A copy would lower the counter a second time for a single raise.
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

  private:
    int& m_counter;
};

// The in-place editor of a channel node: at most 16 characters, and the text goes through the
// navigation's checks instead of straight into the node.
class TfrmSiteNavigation::NameDelegate final : public QStyledItemDelegate {
  public:
    NameDelegate(TfrmSiteNavigation& navigation, QObject* parent)
        : QStyledItemDelegate(parent), m_navigation(navigation) {}

    QWidget* createEditor(QWidget* parent,
                          const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setMaxLength(kMaxNameLength);
        return editor;
    }

    // Leaves the model untouched. ChannelNodeEdited sets the node's text itself once the new name
    // has passed its checks and been written to the unit.
    void setModelData(QWidget* editor,
                      QAbstractItemModel*,
                      const QModelIndex& index) const override {
        // The cast relies on createEditor, which makes a QLineEdit for every node.
        m_navigation.ChannelNodeEdited(NodeOf(m_navigation.Tree(), index),
                                       static_cast<QLineEdit*>(editor)->text());
    }

  private:
    TfrmSiteNavigation& m_navigation;
};

TfrmSiteNavigation::TfrmSiteNavigation(shell::ConsoleContext& context,
                                       shell::TQVXSiteManager& manager,
                                       const shell::TUserInterface& ui,
                                       QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_manager(manager),
      m_ui(ui),
      m_images(context.TreeImageList(), context.dllRes) {
    if (m_context.splash) {
        m_context.splash->BootLog(QStringLiteral("Creating Site Navigation form"));
    }
    CreateControls();
    ApplyColors();
    // The cards live in m_host, so they can be made only after CreateControls has built it.
    m_cards = std::make_unique<TUnitViewPanelList>(*m_host, m_manager, m_context.dllRes, m_ui);
}

TfrmSiteNavigation::~TfrmSiteNavigation() {
    // The cards go first, while m_host still exists; QWidget deletes the child widgets after this
    // body has run.
    m_cards.reset();
}

void TfrmSiteNavigation::CreateControls() {
    setFixedWidth(kWidth);
    setFont(QFont(QStringLiteral("Arial"), 8));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* siteLabel = new QLabel(QStringLiteral("Site Selection"), this);
    QFont bold = font();
    bold.setBold(true);
    siteLabel->setFont(bold);
    m_selector = new TSiteSelector(m_ui, m_images.ConnectingSite(), this);
    m_selector->setObjectName(QStringLiteral("cbxSiteSelect"));
    // Compares the entry's stored address with that of the connecting site and does not read
    // through the stored one.
    m_selector->IsConnecting = [this](const QVariant& data) {
        const shell::TQVXSiteItem* connecting = m_manager.ConnectingSite();
        return connecting && data.value<quintptr>() == reinterpret_cast<quintptr>(connecting);
    };
    // Qt emits activated for a user's choice and not for setCurrentIndex, so AddSite, RemoveSite
    // and RefreshSiteList can move the shown entry without selecting a site.
    connect(m_selector, &QComboBox::activated, this, &TfrmSiteNavigation::ChooseSite);
    auto* unitLabel = new QLabel(QStringLiteral("Current Unit"), this);
    unitLabel->setFont(bold);
    m_currentUnit = new QLabel(this);
    QFont unitFont(QStringLiteral("Arial"), 10);
    unitFont.setBold(true);
    unitFont.setItalic(true);
    m_currentUnit->setFont(unitFont);

    m_pages = new shell::VetoTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pctrlSite"));
    m_pages->Bar().SetTabColor(shell::ColorFromBgr(m_ui.FormColor));
    m_scroll = new QScrollArea(m_pages);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_host = new QWidget(m_scroll);
    m_host->setObjectName(QStringLiteral("panSiteView"));
    m_scroll->setWidget(m_host);
    m_scroll->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_scroll, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (OnPopupSiteMenu) {
            OnPopupSiteMenu(m_scroll->mapToGlobal(pos));
        }
    });
    m_pages->addTab(m_scroll, QStringLiteral("Site View"));

    m_tree = new QTreeWidget(m_pages);
    m_tree->setObjectName(QStringLiteral("tvwSite"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    // Editing starts with the platform's edit key or through EditSelectedName. A double click is
    // thus free to open the channel.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_tree->setItemDelegate(new NameDelegate(*this, m_tree));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees Return before the tree does and turns it into opening the channel.
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // Code that moves the current node for its own purposes raises m_quiet so that the move is
        // not taken for a choice.
        if (!m_quiet) {
            NodeChanged(node);
        }
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TfrmSiteNavigation::OpenChannel);
    connect(
        m_tree, &QWidget::customContextMenuRequested, this, &TfrmSiteNavigation::TreeContextMenu);
    m_pages->addTab(m_tree, QStringLiteral("Tree View"));

    layout->addWidget(siteLabel);
    layout->addWidget(m_selector);
    layout->addWidget(unitLabel);
    layout->addWidget(m_currentUnit);
    layout->addWidget(m_pages, 1);
    // Both page tabs whole, also when the user's font is larger than the form was drawn for.
    const QMargins margins = layout->contentsMargins();
    setFixedWidth(std::max(
        kWidth, m_pages->tabBar()->sizeHint().width() + margins.left() + margins.right() + 4));
}

void TfrmSiteNavigation::ApplyColors() {
    shell::SetFormColor(*this, m_ui.FormColor);
    const QColor list = shell::ColorFromBgr(m_ui.ListColor);
    // The tree and the host of the cards get the same colors. Both Base and Window are set, so the
    // color applies whichever of the two roles a widget paints its background with.
    for (QWidget* widget : {static_cast<QWidget*>(m_tree), m_host}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, list);
        palette.setColor(QPalette::Window, list);
        // The selected node has one color while the tree is active and another while it is not.
        palette.setColor(
            QPalette::Active, QPalette::Highlight, shell::ColorFromBgr(m_ui.FocusColor));
        palette.setColor(
            QPalette::Inactive, QPalette::Highlight, shell::ColorFromBgr(m_ui.SelectionColor));
        palette.setColor(QPalette::HighlightedText, shell::ColorFromBgr(m_ui.SelectionFontColor));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
    QPalette caption = m_currentUnit->palette();
    caption.setColor(QPalette::WindowText, shell::ColorFromBgr(m_ui.CaptionColor));
    m_currentUnit->setPalette(caption);
}

// Sites.

int TfrmSiteNavigation::SelectorIndexOf(const shell::TQVXSiteItem* site) const {
    // Matches by address without reading the site, and gives -1 when no entry has it.
    for (int index = 0; index < m_selector->count(); ++index) {
        if (m_selector->itemData(index).value<quintptr>() == reinterpret_cast<quintptr>(site)) {
            return index;
        }
    }
    return -1;
}

// Keeps the list sorted by name without regard to case. An equal name goes after those already
// there: with alpha and Beta listed, ALPHA is inserted at index 1.
void TfrmSiteNavigation::InsertSelectorEntry(shell::TQVXSiteItem* site) {
    const QString name = site->SiteName();
    int index = 0;
    while (index < m_selector->count() &&
           QString::compare(m_selector->itemText(index), name, Qt::CaseInsensitive) <= 0) {
        ++index;
    }
    m_selector->insertItem(index, name, QVariant::fromValue(reinterpret_cast<quintptr>(site)));
}

void TfrmSiteNavigation::AddSite(shell::TQVXSiteItem* site) {
    if (!site) {
        return;
    }
    InsertSelectorEntry(site);
    m_selector->setCurrentIndex(SelectorIndexOf(site));
    // The counterpart of RemoveSite, which hides the panel when the last site goes.
    show();
}

void TfrmSiteNavigation::RemoveSite(shell::TQVXSiteItem* site) {
    // Without this, the next SetSite would save the tree's state into the removed site.
    if (site == m_site) {
        m_site = nullptr;
    }
    const int index = SelectorIndexOf(site);
    if (index >= 0) {
        m_selector->removeItem(index);
        // Shows the entry before the removed one, or the new first entry if the first was removed.
        // This changes the display alone and does not run ChooseSite.
        m_selector->setCurrentIndex(std::max(0, index - 1));
    }
    if (m_selector->count() == 0) {
        hide();
        m_cards->Clear();
        m_tree->clear();
        m_currentUnit->clear();
    }
}

void TfrmSiteNavigation::RefreshSiteList(shell::TQVXSiteItem* site) {
    // Taken before the list is cleared, since clearing loses the current entry.
    const QVariant before = m_selector->currentData();
    m_selector->clear();
    shell::TQVXSites& sites = m_manager.Sites();
    for (int index = 0; index < sites.Count(); ++index) {
        InsertSelectorEntry(sites.GetItem(index));
    }
    int chosen = SelectorIndexOf(site);
    // The given site comes first, then the entry shown before, and failing both the first in the
    // list.
    if (chosen < 0 && before.isValid()) {
        chosen = m_selector->findData(before);
    }
    m_selector->setCurrentIndex(std::max(0, chosen));
}

void TfrmSiteNavigation::ChooseSite(int index) {
    // m_choosing turns away a call that arrives while a choice is still being carried out, for
    // example out of SetSelected.
    if (m_choosing || index < 0 || index >= m_selector->count()) {
        return;
    }
    m_choosing = true;
    auto* site =
        reinterpret_cast<shell::TQVXSiteItem*>(m_selector->itemData(index).value<quintptr>());
    // The entry holds a bare address, so it is looked up among the manager's sites before it is
    // used as a pointer.
    if (m_manager.Sites().Contains(site)) {
        site->SetSelected(true);
        m_selector->setToolTip(site->SiteName());
        // The index is looked up again rather than reused, so that it fits the list as it stands
        // after the selection.
        m_selector->setCurrentIndex(SelectorIndexOf(site));
    }
    m_choosing = false;
}

void TfrmSiteNavigation::SetSite(shell::TQVXSiteItem* site, shell::TQVXUnitItem* unit) {
    if (m_site) {
        // The state has to be saved while the old nodes are still in the tree; it is kept in the
        // site and restored when that site is set again.
        shell::SaveTreeState(*m_tree, m_site->treeState);
    }
    m_site = site;
    m_cards->Clear();
    {
        const Counter updating(m_updating);
        m_tree->setUpdatesEnabled(false);
        // Clearing the tree can move its current node, which must not pass for a user's choice.
        m_quiet = true;
        m_tree->clear();
        m_quiet = false;
        // A null site has no units, so cards and tree simply stay empty.
        const int count = site ? site->Units().Count() : 0;
        for (int index = 0; index < count; ++index) {
            // Only the last unit passes sort as true: of three units, the one at index 2. The
            // cards are not asked to sort after every addition.
            AddUnit(site->Units().GetItem(index), index == count - 1);
        }
        m_tree->setUpdatesEnabled(true);
        SelectUnit(unit);
        if (site) {
            m_quiet = true;
            // Comes after the branches exist, since the state applies to their nodes, and runs
            // quietly so that a restored selection is not reported as a new one.
            shell::RestoreTreeState(*m_tree, site->treeState);
            m_quiet = false;
        }
    }
}

// Units.

void TfrmSiteNavigation::SelectUnit(shell::TQVXUnitItem* unit) {
    // Makes NodeChanged ignore the unit node that setCurrentItem picks below; the unit is being
    // shown here, not chosen anew.
    const Counter updating(m_updating);
    if (!unit) {
        m_currentUnit->clear();
        return;
    }
    shell::Guarded(m_context.prompter,
                   [&] { m_currentUnit->setText(shell::UnitCaption(unit->Unit())); });
    if (TUnitViewPanel* card = m_cards->FindByUnit(unit->Unit())) {
        card->SetSelected(true);
    }
    QTreeWidgetItem* node = FindUnitNode(unit);
    // If the current node already lies in this unit's branch it stays, so a selected channel is
    // not replaced by the unit's root.
    if (node && UnitOfNode(m_tree->currentItem()) != unit) {
        m_tree->setCurrentItem(node);
    }
}

void TfrmSiteNavigation::AddUnit(shell::TQVXUnitItem* unit, bool sort) {
    if (!unit) {
        return;
    }
    m_cards->Add(unit, sort);
    shell::Guarded(m_context.prompter, [&] { AddBranch(unit); });
}

// Builds the whole branch apart from the tree and inserts it at the end, so the tree receives it
// complete with its groups and channels.
void TfrmSiteNavigation::AddBranch(shell::TQVXUnitItem* unit) {
    IQVXUnitObj& object = *unit->Unit();
    const auto count = [&object](eGroup group) {
        short value = 0;
        shell::Check(object.get_ChannelCount(group, &value));
        return int{value};
    };
    auto* root = new QTreeWidgetItem(QStringList(shell::UnitCaption(&object)));
    root->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(unit)));
    root->setIcon(0, m_images.Unit(unit->TypeID(), unit->State() == kOnline));
    // Roots in (type, device id) order; the pairs are unique within a site.
    int position = 0;
    while (position < m_tree->topLevelItemCount() &&
           UnitKey(UnitOfNode(m_tree->topLevelItem(position))) < UnitKey(unit)) {
        ++position;
    }
    for (const eGroup group : NavigationGroups(unit->TypeID())) {
        auto* groupNode = new QTreeWidgetItem(root, QStringList(shell::GroupName(group)));
        groupNode->setData(0, kDataRole, int{group});
        groupNode->setIcon(0, m_images.Group(group));
        // The channels of grp_L are numbered on from those of grp_M. With 8 in grp_M and 4 in
        // grp_L they run from 9 to 12; with none in grp_L the range is 9 to 8 and the loop does
        // not run. Other groups start at 1.
        const int first = group == grp_L ? count(grp_M) + 1 : 1;
        const int last = group == grp_L ? count(grp_M) + count(grp_L) : count(group);
        for (int channel = first; channel <= last; ++channel) {
            BSTR name;
            shell::Check(object.get_ChildLookup(group, static_cast<short>(channel), &name));
            auto* node = new QTreeWidgetItem(groupNode, QStringList(shell::FromBstr(name)));
            node->setData(0, kDataRole, channel);
            node->setIcon(0, groupNode->icon(0));
            // Channel nodes alone become editable, so unit and group captions cannot be changed in
            // place.
            node->setFlags(node->flags() | Qt::ItemIsEditable);
        }
    }
    m_tree->insertTopLevelItem(position, root);
}

void TfrmSiteNavigation::RemoveUnit(shell::TQVXUnitItem* unit) {
    m_cards->Remove(unit);
    // Deleting a tree item also takes it out of the tree along with its children. If the unit has
    // no node, this deletes null, which does nothing.
    delete FindUnitNode(unit);
}

void TfrmSiteNavigation::UpdateUnitName(shell::TQVXUnitItem* unit) {
    m_cards->RefreshCaptions();
    shell::Guarded(m_context.prompter, [&] {
        const QString caption = shell::UnitCaption(unit->Unit());
        if (QTreeWidgetItem* node = FindUnitNode(unit)) {
            node->setText(0, caption);
        }
        // The label names the selected unit, whichever of its nodes the tree has selected.
        if (m_manager.SelectedUnit() == unit) {
            m_currentUnit->setText(caption);
        }
    });
}

void TfrmSiteNavigation::UpdateUnitState(shell::TQVXUnitItem* unit) {
    // A null unit yields a null card here, so FindByUnit is not called for it.
    if (TUnitViewPanel* card = unit ? m_cards->FindByUnit(unit->Unit()) : nullptr) {
        shell::Guarded(m_context.prompter, [card] { card->RefreshPicture(); });
    }
    if (unit) {
        MarkUnitNode(unit, unit->State() == kOnline);
    }
}

// Asks the units themselves whether they have communication, whereas UpdateUnitState goes by the
// state kept in the unit item.
void TfrmSiteNavigation::UpdateCommState() {
    m_selector->update();
    for (int index = 0; index < m_cards->Count(); ++index) {
        TUnitViewPanel* card = m_cards->Items(index);
        shell::Guarded(m_context.prompter, [card] { card->RefreshPicture(); });
    }
    for (int index = 0; index < m_tree->topLevelItemCount(); ++index) {
        const shell::TQVXUnitItem* unit = UnitOfNode(m_tree->topLevelItem(index));
        // Starts as false, so a query that sets nothing leaves the unit marked as offline.
        VARIANT_BOOL hasComm = VARIANT_FALSE;
        shell::Guarded(m_context.prompter,
                       [&] { shell::Check(unit->Unit()->get_HasComm(&hasComm)); });
        MarkUnitNode(unit, hasComm != VARIANT_FALSE);
    }
}

void TfrmSiteNavigation::MarkUnitNode(const shell::TQVXUnitItem* unit, bool online) {
    if (QTreeWidgetItem* node = FindUnitNode(unit)) {
        node->setIcon(0, m_images.Unit(unit->TypeID(), online));
    }
}

// Channels.

QTreeWidgetItem* TfrmSiteNavigation::FindUnitNode(const shell::TQVXUnitItem* unit) const {
    // The loop does not start for a null unit, which therefore has no node.
    for (int index = 0; unit && index < m_tree->topLevelItemCount(); ++index) {
        if (UnitOfNode(m_tree->topLevelItem(index)) == unit) {
            return m_tree->topLevelItem(index);
        }
    }
    return nullptr;
}

QTreeWidgetItem* TfrmSiteNavigation::FindChannelNode(const shell::TQVXUnitItem* unit,
                                                     int group,
                                                     int channel) const {
    // Matches the stored number, not the row: with 8 channels in grp_M, the first child of grp_L
    // is in row 0 but holds 9. A null parent gives null, so a missing unit or group passes through
    // the nested calls below.
    const auto child = [](QTreeWidgetItem* parent, int data) -> QTreeWidgetItem* {
        for (int index = 0; parent && index < parent->childCount(); ++index) {
            if (parent->child(index)->data(0, kDataRole).toInt() == data) {
                return parent->child(index);
            }
        }
        return nullptr;
    };
    return child(child(FindUnitNode(unit), group), channel);
}

void TfrmSiteNavigation::SetChannelText(shell::TQVXUnitItem* unit,
                                        int group,
                                        const QString& text,
                                        int channel) {
    // Changes the shown text and nothing in the unit. Setting it directly does not go through the
    // delegate, so no rename is triggered.
    if (QTreeWidgetItem* node = FindChannelNode(unit, group, channel)) {
        node->setText(0, text);
    }
}

void TfrmSiteNavigation::SelectChannelNode(shell::TQVXUnitItem* unit,
                                           int group,
                                           int channel,
                                           bool quiet) {
    QTreeWidgetItem* node = FindChannelNode(unit, group, channel);
    if (!node) {
        return;
    }
    // The earlier value is put back afterwards, so a call made within a quiet stretch does not end
    // it. If the node is already current, the tree emits no change and nothing is reported, quiet
    // or not.
    const bool wasQuiet = m_quiet;
    m_quiet = quiet;
    m_tree->setCurrentItem(node);
    m_quiet = wasQuiet;
}

bool TfrmSiteNavigation::IsChannelSelected() const {
    const QTreeWidgetItem* node = m_tree->currentItem();
    // The level test also rejects a null node, before its parent is read below.
    if (m_pages->currentIndex() != kTreePage || !m_tree->isVisible() || NodeLevel(node) != 2) {
        return false;
    }
    // A node can remain current inside a collapsed branch, where the user does not see it. Such a
    // channel does not count as selected.
    for (const QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) {
        if (!parent->isExpanded()) {
            return false;
        }
    }
    return true;
}

void TfrmSiteNavigation::EditSelectedName() {
    QTreeWidgetItem* node = m_tree->currentItem();
    // Leaves units and groups alone, as well as a tree with no current node.
    if (NodeLevel(node) == 2) {
        m_tree->editItem(node);
    }
}

void TfrmSiteNavigation::ShowError(const QString& text) {
    m_context.prompter.MessageForm(
        text, QStringLiteral("Error"), shell::kMbOk | shell::kMbIconError, true);
}

void TfrmSiteNavigation::ChannelNodeEdited(QTreeWidgetItem* node, const QString& text) {
    // The level is tested first because the node may be null. An unchanged name is neither written
    // to the unit nor announced.
    if (NodeLevel(node) != 2 || text == node->text(0)) {
        return;
    }
    // The editor already stops at this length; the check also holds for text from elsewhere. A
    // name of 16 passes and one of 17 is refused, with the node keeping its old text.
    if (text.size() > kMaxNameLength) {
        ShowError(QStringLiteral("Maximum label length is 16 characters"));
        return;
    }
    if (!IsValidChannelName(text)) {
        ShowError(QString::fromLatin1(kSeparatorInNameText));
        return;
    }
    shell::TQVXUnitItem* unit = UnitOfNode(node);
    const auto group = static_cast<eGroup>(node->parent()->data(0, kDataRole).toInt());
    const auto channel = static_cast<short>(node->data(0, kDataRole).toInt());
    shell::Guarded(m_context.prompter, [&] {
        IQVXUnitObj& object = *unit->Unit();
        // The unit is written before the node, so the tree does not show a name that has yet to be
        // sent.
        shell::Check(object.put_ChildLookup(group, channel, text.toStdU16String()));
        node->setText(0, text);
        com::ComPtr<IQVXListener> listener;
        shell::Check(object.get_GetListener(listener.ReleaseAndGetAddressOf()));
        // A unit may have no listener, in which case the rename stands but no event is fired.
        if (listener) {
            const UnitAddress address = AddressOf(object);
            shell::Check(listener->FireDataChanged(address.typeId,
                                                   address.deviceId,
                                                   group,
                                                   channel,
                                                   kItemAll,
                                                   nullptr,
                                                   PRP_CHILDNAME));
        }
    });
}

void TfrmSiteNavigation::NodeChanged(QTreeWidgetItem* node) {
    // The node is null when the tree loses its current item, as on clearing. A node that is
    // current without being selected is no choice either.
    if (!node || !node->isSelected()) {
        return;
    }
    shell::TQVXUnitItem* unit = UnitOfNode(node);
    const int level = NodeLevel(node);
    // Applies to unit nodes alone; a channel node that becomes current during an update is still
    // handled unless m_quiet is set.
    if (level == 0 && m_updating > 0) {
        return;
    }
    // Choosing a group or a channel also selects the unit it belongs to. This comes before the
    // channel is reported, so the handler runs with the unit already selected.
    if (unit) {
        unit->SetSelected(true);
    }
    if (level == 2 && OnSelectChannel) {
        OnSelectChannel(node->parent()->data(0, kDataRole).toInt(),
                        node->data(0, kDataRole).toInt());
    }
}

// Shared by the double click and the Return key. On a unit or group node it does nothing.
void TfrmSiteNavigation::OpenChannel(QTreeWidgetItem* node) {
    if (NodeLevel(node) == 2 && OnShowView) {
        OnShowView(1);
    }
}

void TfrmSiteNavigation::TreeContextMenu(const QPoint& pos) {
    if (QTreeWidgetItem* node = m_tree->itemAt(pos)) {
        // The clicked node becomes current before the menu opens, so the menu refers to it. A
        // click on empty space keeps the present selection.
        m_tree->setCurrentItem(node);
    }
    if (OnPopupSiteMenu) {
        // The tree reports the position relative to its viewport, so that is the widget to map
        // from.
        OnPopupSiteMenu(m_tree->viewport()->mapToGlobal(pos));
    }
}

bool TfrmSiteNavigation::eventFilter(QObject* watched, QEvent* event) {
    // While a name is edited its keys go to the editor, not to the tree.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            NodeLevel(m_tree->currentItem()) == 2) {
            OpenChannel(m_tree->currentItem());
            // Ends the key's handling here. Return on a unit or group falls through to the tree's
            // own behavior.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmSiteNavigation::ShowRouting(bool show, shell::TQVXUnitItem* unit, int group, int channel) {
    // When switching off, the unit, group and channel are not looked at and the highlights of all
    // the cards are cleared.
    if (!show) {
        m_cards->ClearHighlights();
        return;
    }
    shell::Guarded(m_context.prompter, [&] { m_cards->ShowRoutingAll(unit, group, channel); });
}

}  // namespace views
