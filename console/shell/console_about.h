#pragma once

#include "console/shell/about.h"

namespace shell {

class TDLLRes;

// The console's About card: bitmap 194 of the resource file, "About %s" with the product name
// (string 121), the version line, string 119, the web address of string 142 as a link, the
// small print of strings 159 to 161, a rule, this computer's system and memory lines, and
// animation 276 as the hidden credits. Without a resource file only the computed lines remain.
AboutCard ConsoleAboutCard(const TDLLRes* resources);

}  // namespace shell
