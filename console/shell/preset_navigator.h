#pragma once

class QWidget;

namespace shell {

class TQVXSiteItem;

// The preset navigation at the main window's left, shown in preset mode, as the main window's
// mode answers drive it. It lives in a library above the shell, which makes it through
// `EntryPoints::CreatePresetNavigation`. GUI thread.
class PresetNavigator {
  public:
    virtual ~PresetNavigator() = default;

    virtual QWidget& Widget() = 0;

    // Binds the site's selected unit and opens the edit of its preset 1.
    virtual void SetUnit(TQVXSiteItem* site) = 0;
    // Ends the edit of the current preset; false when the operator closed the save question,
    // which keeps the preset in its edit (and the console in preset mode).
    virtual bool EndPresetEdit() = 0;
};

}  // namespace shell
