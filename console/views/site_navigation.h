#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "console/shell/site_navigator.h"
#include "console/shell/user_interface.h"
#include "console/views/navigation_images.h"
#include "service/idl/object_types.h"

class QLabel;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {
class ConsoleContext;
class TQVXSiteManager;
class VetoTabWidget;
}  // namespace shell

namespace views {

class TSiteSelector;
class TUnitViewPanelList;

// The groups of a unit type's tree branch, in node order.
std::vector<eGroup> NavigationGroups(int unitType);

// A view's jump to a channel's strip: the navigation of the main window the view lies in
// selects the channel's node of the selected unit (its own handling runs), then the channel
// view shows. Nothing outside a main window with a navigation.
void OpenChannelFromView(QWidget& view, int group, int channel);

// The strip at the main window's left: a selector of the open sites, the chosen site's units
// as cards ("Site View") and as a tree of units, groups and channels ("Tree View"), the
// current unit's caption. It reports the operator's choices through the site manager's
// selection, renames channels in the tree and marks on the cards where a channel is routed.
// The main window drives it from its handlers of the site manager's events. GUI thread.
class TfrmSiteNavigation final : public QWidget, public shell::SiteNavigator {
  public:
    static constexpr int kWidth = 177;
    static constexpr int kMaxNameLength = 16;
    static constexpr int kSitePage = 0;
    static constexpr int kTreePage = 1;

    TfrmSiteNavigation(shell::ConsoleContext& context,
                       shell::TQVXSiteManager& manager,
                       const shell::TUserInterface& ui,
                       QWidget* parent = nullptr);
    ~TfrmSiteNavigation() override;

    QWidget& Widget() override { return *this; }

    void AddSite(shell::TQVXSiteItem* site) override;
    void RemoveSite(shell::TQVXSiteItem* site) override;
    void RefreshSiteList(shell::TQVXSiteItem* site) override;
    void SetSite(shell::TQVXSiteItem* site, shell::TQVXUnitItem* unit) override;
    void SelectUnit(shell::TQVXUnitItem* unit) override;
    void AddUnit(shell::TQVXUnitItem* unit, bool sort) override;
    void RemoveUnit(shell::TQVXUnitItem* unit) override;
    void UpdateUnitName(shell::TQVXUnitItem* unit) override;
    void UpdateUnitState(shell::TQVXUnitItem* unit) override;
    void UpdateCommState() override;
    void SetChannelText(shell::TQVXUnitItem* unit,
                        int group,
                        const QString& text,
                        int channel) override;
    void ShowRouting(bool show, shell::TQVXUnitItem* unit, int group, int channel) override;
    void SelectChannelNode(shell::TQVXUnitItem* unit, int group, int channel, bool quiet) override;
    bool IsChannelSelected() const override;
    void EditSelectedName() override;

    QTreeWidgetItem* FindUnitNode(const shell::TQVXUnitItem* unit) const;
    QTreeWidgetItem* FindChannelNode(const shell::TQVXUnitItem* unit, int group, int channel) const;
    // Editing of a channel node ended with `text`: the name is checked, written to the unit and
    // announced, or refused with the old text kept.
    void ChannelNodeEdited(QTreeWidgetItem* node, const QString& text);
    // The operator chose the entry `index` of the selector.
    void ChooseSite(int index);
    // A channel node opened (double click or Return): the channel view.
    void OpenChannel(QTreeWidgetItem* node);

    shell::TQVXSiteItem* ShownSite() const { return m_site; }

    TSiteSelector& Selector() const { return *m_selector; }

    QLabel& CurrentUnitLabel() const { return *m_currentUnit; }

    shell::VetoTabWidget& Pages() const { return *m_pages; }

    QTreeWidget& Tree() const { return *m_tree; }

    TUnitViewPanelList& Cards() const { return *m_cards; }

    // What the navigation asks of the window it lies in.
    std::function<void(int view)> OnShowView;
    std::function<void(const QPoint& globalPos)> OnPopupSiteMenu;
    std::function<void(int group, int channel)> OnSelectChannel;

  private:
    class Counter;
    class NameDelegate;

    void CreateControls();
    void ApplyColors();
    void NodeChanged(QTreeWidgetItem* node);
    void AddBranch(shell::TQVXUnitItem* unit);
    void MarkUnitNode(const shell::TQVXUnitItem* unit, bool online);
    void TreeContextMenu(const QPoint& pos);
    int SelectorIndexOf(const shell::TQVXSiteItem* site) const;
    void InsertSelectorEntry(shell::TQVXSiteItem* site);
    void ShowError(const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;

    shell::ConsoleContext& m_context;
    shell::TQVXSiteManager& m_manager;
    const shell::TUserInterface m_ui;
    const NavigationImages m_images;
    shell::TQVXSiteItem* m_site = nullptr;
    int m_updating = 0;
    bool m_quiet = false;
    bool m_choosing = false;
    TSiteSelector* m_selector = nullptr;
    QLabel* m_currentUnit = nullptr;
    shell::VetoTabWidget* m_pages = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_host = nullptr;
    QTreeWidget* m_tree = nullptr;
    std::unique_ptr<TUnitViewPanelList> m_cards;
};

}  // namespace views
