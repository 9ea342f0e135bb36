#pragma once

#include <QString>

class QWidget;

namespace shell {

class TQVXSiteItem;
class TQVXUnitItem;

// The site navigation at the main window's left, as the main window's handlers of the site
// manager's events drive it. It lives in a library above the shell, which makes it through
// `EntryPoints::CreateSiteNavigation`. GUI thread.
class SiteNavigator {
  public:
    virtual ~SiteNavigator() = default;

    virtual QWidget& Widget() = 0;

    virtual void AddSite(TQVXSiteItem* site) = 0;
    virtual void RemoveSite(TQVXSiteItem* site) = 0;
    virtual void RefreshSiteList(TQVXSiteItem* site) = 0;
    virtual void SetSite(TQVXSiteItem* site, TQVXUnitItem* unit) = 0;
    virtual void SelectUnit(TQVXUnitItem* unit) = 0;
    virtual void AddUnit(TQVXUnitItem* unit, bool sort) = 0;
    virtual void RemoveUnit(TQVXUnitItem* unit) = 0;
    virtual void UpdateUnitName(TQVXUnitItem* unit) = 0;
    virtual void UpdateUnitState(TQVXUnitItem* unit) = 0;
    virtual void UpdateCommState() = 0;
    virtual void SetChannelText(TQVXUnitItem* unit,
                                int group,
                                const QString& text,
                                int channel) = 0;
    virtual void ShowRouting(bool show, TQVXUnitItem* unit, int group, int channel) = 0;
    // `quiet`: the selection runs none of the tree's own handling.
    virtual void SelectChannelNode(TQVXUnitItem* unit, int group, int channel, bool quiet) = 0;
    virtual bool IsChannelSelected() const = 0;
    virtual void EditSelectedName() = 0;
};

}  // namespace shell
