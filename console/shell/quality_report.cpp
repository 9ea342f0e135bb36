/*
 * Turns the live COM objects behind a site or one of its units into lines of text. QualityReport
 * picks the units to mention, UnitLines describes one of them, and CollectNotCurrent walks that
 * unit's object tree for the details. Nothing is cached: a unit's quality is read once to pick it
 * and again to describe it, so the two readings can differ.
 */
#include "console/shell/quality_report.h"

#include <QStringList>

#include "console/shell/site_item.h"
#include "console/shell/status_display.h"
#include "console/shell/unit_item.h"
#include "platform/com/com_ptr.h"

namespace shell {

namespace {

constexpr int kQualityCurrent = 6;
// A unit's objects are listed up to this many; the rest are counted.
constexpr int kObjectsListed = 12;

// A failed read gives 0, which differs from kQualityCurrent, so an object whose quality cannot be
// read is reported rather than passed over.
int QualityOf(IQVXBaseObj& object) {
    eQuality quality = QUALITY_UNKNOWN;
    return SUCCEEDED(object.get_Quality(&quality)) ? static_cast<int>(quality) : 0;
}

QString ObjectName(IQVXBaseObj& object) {
    BSTR type;
    int index = 0;
    object.get_TypeName(&type);
    object.get_Index(&index);
    return QStringLiteral("%1 %2").arg(QString::fromStdU16String(type)).arg(index);
}

// The descendants of `parent` that are not current, depth first.
void CollectNotCurrent(IQVXBaseObj& parent, QStringList& lines) {
    com::ComPtr<IDispatch> child;
    parent.get_FirstChild(child.ReleaseAndGetAddressOf());
    while (child) {
        // A child without this interface is skipped along with whatever lies below it, but the
        // walk goes on to its next sibling.
        if (com::ComPtr<IQVXBaseObj> object = child.As<IQVXBaseObj>()) {
            const int quality = QualityOf(*object);
            if (quality != kQualityCurrent) {
                lines.push_back(ObjectName(*object) + QStringLiteral(": ") + QualityWord(quality));
            }
            // Also done below a current object, since one that is not current may lie beneath it.
            CollectNotCurrent(*object, lines);
        }
        // A second pointer, because child is the position the call starts from and has to stay
        // held until the call returns.
        com::ComPtr<IDispatch> next;
        parent.get_NextChild(child.Get(), next.ReleaseAndGetAddressOf());
        child = std::move(next);
    }
}

QString UnitLines(const TQVXUnitItem& unit) {
    IQVXUnitObj* object = unit.Unit();
    if (!object) {
        return {};
    }
    const int quality = QualityOf(*object);
    QString text = QStringLiteral("%1 (Device ID %2): %3")
                       .arg(unit.Name())
                       .arg(unit.GetDeviceID())
                       .arg(QualityWord(quality));
    VARIANT_BOOL comm = VARIANT_TRUE;
    object->get_UnitComm(&comm);
    if (comm == VARIANT_FALSE) {
        text += QStringLiteral(", the unit does not answer");
    }
    if (!unit.LastError().isEmpty()) {
        text += QStringLiteral("\r    Last error: ") + unit.LastError();
    }
    QStringList objects;
    CollectNotCurrent(*object, objects);
    // With 15 objects, 12 are listed and the line after them counts 3 more.
    for (qsizetype i = 0; i < objects.size() && i < kObjectsListed; ++i) {
        text += QStringLiteral("\r    ") + objects[i];
    }
    if (objects.size() > kObjectsListed) {
        text += QStringLiteral("\r    ... and %1 more").arg(objects.size() - kObjectsListed);
    }
    return text;
}

}  // namespace

QString QualityReport(const TQVXSiteItem& site, const TQVXUnitItem* unit) {
    QStringList parts;
    if (!unit) {
        parts.push_back(QStringLiteral("Site %1: %2")
                            .arg(site.SiteName(), QualityWord(QualityOf(site.Site()))));
        if (!site.LastError().isEmpty()) {
            parts.back() += QStringLiteral("\r    Last error: ") + site.LastError();
        }
    }
    bool allCurrent = true;
    for (int i = 0; i < site.Units().Count(); ++i) {
        const TQVXUnitItem* item = site.Units().GetItem(i);
        // Matched by address, so the caller's unit has to be an item from this site's own list.
        if ((unit && item != unit) || !item->Unit()) {
            continue;
        }
        VARIANT_BOOL comm = VARIANT_TRUE;
        item->Unit()->get_UnitComm(&comm);
        if (QualityOf(*item->Unit()) == kQualityCurrent && comm != VARIANT_FALSE &&
            item->LastError().isEmpty()) {
            continue;
        }
        allCurrent = false;
        parts.push_back(UnitLines(*item));
    }
    if (allCurrent) {
        parts.push_back(unit ? QStringLiteral("The unit and its objects are current.")
                             : QStringLiteral("Every unit and object of the site is current."));
    }
    return parts.join(QStringLiteral("\r\r"));
}

}  // namespace shell
