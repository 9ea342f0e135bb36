#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <map>

#include "service/idl/object_types.h"

namespace shell {
class TDLLRes;
}

namespace views {

// `picture` with every pixel of the colour `transparent` see-through; a null one stays null.
QPixmap Masked(QPixmap picture, const QColor& transparent);

// The small pictures of the site navigation, from the resource library: a unit node's by
// model (with the online mark over it), a group node's (also its channel nodes'), and the mark
// of the site being connected in the selector. Empty pictures without a resource library.
class NavigationImages {
  public:
    explicit NavigationImages(const shell::TDLLRes* resources);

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
