#pragma once

#include <span>

#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"

namespace bench {

// A site manager's owner that lets every site be made.
class AcceptingOwner final : public shell::SiteManagerOwner {
  public:
    bool SiteCreate(IQVXSite&) override { return true; }
};

// Adds up to `count` units to the site: every device id (0 to 15) the service takes of each model
// in turn, each handed to the console's unit list too, which may refuse it by its own site rules.
inline void AddUnitsInTurn(shell::TQVXSiteItem& site, std::span<const int> models, int count) {
    int added = 0;
    for (const int type : models) {
        for (short id = 0; id < 16 && added < count; ++id) {
            com::ComPtr<IDispatch> dispatch;
            if (site.Site().get_AddUnit(static_cast<eObjectType>(type),
                                        id,
                                        dispatch.ReleaseAndGetAddressOf()) == S_OK) {
                site.Units().AddUnitObject(type, dispatch.As<IQVXUnitObj>());
                ++added;
            }
        }
    }
}

}  // namespace bench
