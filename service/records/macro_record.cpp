/*
 * Fills, checks and swaps a macro's record; the size check expects host order.
 */
#include "service/records/macro_record.h"

void InitMacroRecord(sMacro& macro) {
    record::Initialise(macro_record::kLayout, record::AsBytes(macro));
}

bool IsValidMacroRecord(const sMacro& macro) {
    return macro.size >= sizeof(sMacro);
}

void SwapMacroRecord(sMacro& macro) {
    record::Swap(macro_record::kLayout, record::AsBytes(macro));
}
