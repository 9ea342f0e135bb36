/*
 * Copies the node pictures out of the tree pictures once, in the constructor, and builds icons
 * from those copies on request. Units are looked up by unit type and groups by group code, so a
 * key outside the tables gives an empty icon. The online mark is kept apart and painted on when
 * asked for.
 */
#include "console/views/navigation_images.h"

#include <QPainter>
#include <array>
#include <utility>

#include "console/shell/dll_res.h"
#include "console/shell/main_action_looks.h"
#include "console/shell/tree_images.h"

namespace views {
namespace {

// Unit node pictures by unit type: tree pictures 0 to 5.
constexpr int kFirstUnitType = 50;
constexpr int kUnitTypeCount = 6;

// Group node pictures by group code.
constexpr std::array<std::pair<eGroup, int>, 7> kGroupImages{{
    {grp_M, 6},
    {grp_L, 7},
    {grp_O, 8},
    {grp_TELCOTX, 9},
    {grp_TELCORX, 10},
    {grp_P, 12},
    {grp_F, 13},
}};

// The connecting site shows the Connect command's symbol at the selector's item height.
constexpr int kConnectingMark = 18;

}  // namespace

NavigationImages::NavigationImages(const shell::TreeImages& tree, const shell::TDLLRes* resources) {
    // Type 50 takes picture 0 and type 55 takes picture 5.
    for (int type = kFirstUnitType; type < kFirstUnitType + kUnitTypeCount; ++type) {
        m_units[type] = tree.Picture(type - kFirstUnitType);
    }
    for (const auto& [group, index] : kGroupImages) {
        m_groups[group] = tree.Picture(index);
    }
    m_online = tree.Picture(shell::TreeImages::kOnlineMark);
    // Just the Connect symbol needs the resource library, so without it the tree pictures taken
    // above still serve.
    if (!resources) {
        return;
    }
    m_connectingSite =
        resources
            ->LoadIcon(QString::fromLatin1(shell::MainActionIcon(shell::MainAction::ConnectToSite)))
            .pixmap(kConnectingMark, kConnectingMark);
}

QIcon NavigationImages::Unit(int unitType, bool online) const {
    const auto found = m_units.find(unitType);
    if (found == m_units.end() || found->second.isNull()) {
        return {};
    }
    // Painting detaches this copy from the shared pixmap data, so the stored picture stays free of
    // the mark.
    QPixmap picture = found->second;
    if (online && !m_online.isNull()) {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, m_online);
    }
    return QIcon(picture);
}

QIcon NavigationImages::Group(eGroup group) const {
    const auto found = m_groups.find(group);
    return found == m_groups.end() || found->second.isNull() ? QIcon() : QIcon(found->second);
}

}  // namespace views
