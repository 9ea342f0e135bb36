#pragma once

#include <vector>

#include "conversion/objects/object_conversion.h"
#include "service/store/mem_obj.h"

class CQVXBaseObj;

// How the object tree of the embedded model reaches the conversion: each object's document
// record with what its place in the tree tells of it.
namespace mirrowen {

// The document record of object as the conversion takes it (a unit typed as the unit object).
mem::CMemObj DocumentRecord(CQVXBaseObj& object);

// The context of object (whose document record is record): its own unit type and that of its
// unit (for a filter band, its owner's unit), its unit id and number from the record's address,
// a filter band's number and owner, and the ends of its unit's matrix for a matrix or a preset.
// The caller holds the object's tree lock.
conversion::ObjectContext ContextOf(CQVXBaseObj& object,
                                    const mem::CMemObj& record,
                                    bool olderFormat);

// One object of the tree as the conversion takes it.
struct TreeObject {
    mem::CMemObj record;
    conversion::ObjectContext context;
};

// root and everything below it, each parent before its children and children in list order.
// The caller holds root's tree lock; the conversion (which logs to disk) runs after it is let go.
std::vector<TreeObject> CollectTree(CQVXBaseObj& root, bool olderFormat);

// The document records of object's filter bands, in child order.
std::vector<mem::CMemObj> FilterRecords(CQVXBaseObj& object);

}  // namespace mirrowen
