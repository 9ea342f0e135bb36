/*
 * Counts nested refreshes and lets a write through only at zero, so with two refreshes open,
 * ending the inner one still blocks writes.
 */
#include "console/processing/config/page_protocol.h"

#include <QtGlobal>

#include "console/shell/service_error.h"

namespace processing {

void PageProtocol::SetUpdating(bool enter) {
    if (enter) {
        ++m_count;
        return;
    }
    if (m_count == 0) {
        qWarning("TfrmBaseConfig.SetUpdating: Updating mismatch.");
        return;
    }
    --m_count;
}

bool PageProtocol::Write(IQVXBaseObj& object,
                         ePropertyOrd propId,
                         const std::function<void()>& put) const {
    if (IsUpdating()) {
        return false;
    }
    // The put comes first so that subscribers re-read the new value; if it throws, nothing is
    // announced.
    put();
    shell::Check(object.FireDataChanged(propId));
    return true;
}

}  // namespace processing
