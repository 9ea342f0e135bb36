/*
 * Copies what the conversion needs out of the live object tree. CollectTree descends depth first
 * and pairs each object's DocumentRecord with its ContextOf, while FilterRecords takes only the
 * filters directly below one object. ContextOf reads numbers from the record but types, owners and
 * matrix ends from the live object, so both must belong to the same object.
 */
#include "conversion/mirrowen/site_walk.h"

#include "service/idl/object_types.h"
#include "service/model/base_obj.h"
#include "service/objects/matrix.h"
#include "service/objects/unit_obj.h"

namespace mirrowen {
namespace {

std::int32_t UnitTypeOf(CQVXBaseObj* object) {
    // An object without a parent thus gets 0 as its parent's unit type.
    return object != nullptr ? static_cast<std::int32_t>(object->GetUnitModel()) : 0;
}

// The matrix of the unit a matrix or preset belongs to.
const CCOMQVXMatrix* MatrixOf(CQVXBaseObj& object) {
    // A matrix answers for itself; a preset is led through its parent, and the result is null when
    // that parent is no unit.
    if (const auto* matrix = dynamic_cast<const CCOMQVXMatrix*>(&object)) {
        return matrix;
    }
    auto* unit = dynamic_cast<CCOMQVXUnitObj*>(object.GetParent());
    return unit != nullptr ? dynamic_cast<const CCOMQVXMatrix*>(unit->GetMatrix()) : nullptr;
}

conversion::MatrixEnd EndOf(const CCOMQVXMatrix::Channel& channel) {
    return {static_cast<std::uint8_t>(channel.group), static_cast<std::uint8_t>(channel.channel)};
}

}  // namespace

mem::CMemObj DocumentRecord(CQVXBaseObj& object) {
    mem::CMemObj record = object.SaveToMemObj(nullptr, SerialTarget::DOC);
    // A unit carries its model as its type; the conversion knows units by the unit object's.
    if (dynamic_cast<CCOMQVXUnitObj*>(&object) != nullptr) {
        record.SetType(ID_QVXUnitObj);
    }
    return record;
}

conversion::ObjectContext ContextOf(CQVXBaseObj& object,
                                    const mem::CMemObj& record,
                                    bool olderFormat) {
    conversion::ObjectContext context;
    context.unitType = UnitTypeOf(&object);
    context.parentUnitType = UnitTypeOf(object.GetParent());
    context.unitId = record.GetIndex(0);
    context.index = record.GetIndex(1);
    context.olderFormat = olderFormat;
    const eObjectType type = object.GetTypeID();
    if (type == ID_QVXFilter) {
        CQVXBaseObj* owner = object.GetParent();
        // Replaces the value set above, because a filter's parent is its owner and the unit is one
        // step further up. A record with indexes 4, 2, 3 gives unit id 4, owner index 2 and filter
        // number 3.
        context.parentUnitType = owner != nullptr ? UnitTypeOf(owner->GetParent()) : 0;
        context.filterNumber = record.GetIndex(2);
        context.ownerType = owner != nullptr ? static_cast<std::int32_t>(owner->GetTypeID()) : 0;
        context.ownerIndex = record.GetIndex(1);
    } else if (type == ID_QVXMatrix || type == ID_QVXPreset) {
        // Without a matrix both lists stay empty; otherwise an end's position in its list is its
        // row or column number.
        if (const CCOMQVXMatrix* matrix = MatrixOf(object)) {
            for (std::size_t row = 0; row < matrix->GetRowCount(); ++row) {
                context.matrixRows.push_back(EndOf(matrix->GetInputMap(row)));
            }
            for (std::size_t column = 0; column < matrix->GetColumnCount(); ++column) {
                context.matrixColumns.push_back(EndOf(matrix->GetOutputMap(column)));
            }
        }
    }
    return context;
}

namespace {

void Collect(CQVXBaseObj& object, bool olderFormat, std::vector<TreeObject>& objects) {
    mem::CMemObj record = DocumentRecord(object);
    conversion::ObjectContext context = ContextOf(object, record, olderFormat);
    // The record is moved away only here, after ContextOf has read its indexes. Adding the object
    // before the loop puts parents ahead of their children.
    objects.push_back({std::move(record), std::move(context)});
    for (CQVXBaseObj* child : object.GetChildren()) {
        if (child != nullptr) {
            Collect(*child, olderFormat, objects);
        }
    }
}

}  // namespace

std::vector<TreeObject> CollectTree(CQVXBaseObj& root, bool olderFormat) {
    std::vector<TreeObject> objects;
    Collect(root, olderFormat, objects);
    return objects;
}

std::vector<mem::CMemObj> FilterRecords(CQVXBaseObj& object) {
    std::vector<mem::CMemObj> records;
    for (CQVXBaseObj* child : object.GetChildren()) {
        // Looks at direct children only, and skips empty places in the list.
        if (child != nullptr && child->GetTypeID() == ID_QVXFilter) {
            records.push_back(DocumentRecord(*child));
        }
    }
    return records;
}

}  // namespace mirrowen
