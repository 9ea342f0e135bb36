#include "console/views/navigation_images.h"

#include <QPainter>
#include <array>
#include <utility>

#include "console/shell/dll_res.h"

namespace views {
namespace {

// Unit node pictures by unit type.
constexpr std::array<std::pair<int, int>, 6> kUnitBitmaps{{
    {50, 170},
    {51, 168},
    {52, 169},
    {53, 227},
    {54, 284},
    {55, 285},
}};

// Group node pictures by group code.
constexpr std::array<std::pair<eGroup, int>, 7> kGroupBitmaps{{
    {grp_M, 166},
    {grp_L, 158},
    {grp_O, 159},
    {grp_TELCOTX, 167},
    {grp_TELCORX, 165},
    {grp_P, 160},
    {grp_F, 162},
}};

constexpr int kOnlineBitmap = 271;
// The tool bar's strip of 24-pixel buttons; the connecting site shows its fifth picture.
constexpr int kToolStripBitmap = 172;
constexpr int kToolButton = 24;
constexpr int kConnectPicture = 4;

}  // namespace

QPixmap Masked(QPixmap picture, const QColor& transparent) {
    if (!picture.isNull()) {
        picture.setMask(picture.createMaskFromColor(transparent));
    }
    return picture;
}

NavigationImages::NavigationImages(const shell::TDLLRes* resources) {
    if (!resources) {
        return;
    }
    for (const auto& [unitType, bitmap] : kUnitBitmaps) {
        m_units[unitType] = Masked(resources->LoadBitmap(bitmap), Qt::magenta);
    }
    for (const auto& [group, bitmap] : kGroupBitmaps) {
        m_groups[group] = Masked(resources->LoadBitmap(bitmap), Qt::magenta);
    }
    m_online = Masked(resources->LoadBitmap(kOnlineBitmap), Qt::green);
    const QPixmap strip = resources->LoadBitmap(kToolStripBitmap);
    if (strip.width() >= (kConnectPicture + 1) * kToolButton) {
        m_connectingSite = Masked(
            strip.copy(kConnectPicture * kToolButton, 0, kToolButton, kToolButton), Qt::magenta);
    }
}

QIcon NavigationImages::Unit(int unitType, bool online) const {
    const auto found = m_units.find(unitType);
    if (found == m_units.end() || found->second.isNull()) {
        return {};
    }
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
