#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace manager {

// Splits one line into fields: runs of blanks and control characters separate fields, and so
// does `separator` with any blanks around it. Leading blanks are skipped, two separators with
// only blanks between them enclose an empty field, and a separator at the very end adds an
// empty last field. Quotation marks have no special meaning. A line of blanks has no fields.
std::vector<std::string> SplitFields(std::string_view line, char separator = ',');

}  // namespace manager
