#pragma once

#include <QIcon>
#include <QPixmap>
#include <map>

#include "service/idl/object_types.h"

namespace shell {
class TDLLRes;
class TreeImages;
}  // namespace shell

namespace views {

// The small pictures of the site navigation: a unit node's by model (with the online mark over
// it) and a group node's (also its channel nodes'), both from the console's tree pictures, and
// the mark of the site being connected in the selector, the Connect command's symbol. Empty
// pictures without a resource library.
class NavigationImages {
  public:
    NavigationImages(const shell::TreeImages& tree, const shell::TDLLRes* resources);

    QIcon Unit(int unitType, bool online) const;
    QIcon Group(eGroup group) const;

    const QPixmap& ConnectingSite() const { return m_connectingSite; }

  private:
    std::map<int, QPixmap> m_units;
    std::map<int, QPixmap> m_groups;
    QPixmap m_online;
    QPixmap m_connectingSite;
};

}  // namespace views
