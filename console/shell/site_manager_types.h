#pragma once

#include <vector>

namespace shell {

// What the console is doing: editing the configuration, recording a macro, working with
// presets, debugging.
enum TModeType { mtConfig, mtMacro, mtPreset, mtDebug };

// The kind of change OnSiteUpdate reports (sdName is never raised).
enum TSiteData { sdName, sdState, sdAdd, sdDelete };

// How a connection synchronises: not chosen, ask the operator, send the document to the units
// (push), take the configuration from the units (pull).
enum TSyncType { stNotSet, stPrompt, stDocument, stDevice };

// The kind of change OnUnitUpdate reports.
enum TUnitData { udID, udName, udPreset, udState, udAdd, udDelete };

// The saved state of a site's navigation tree: one expanded flag per node in node order, the
// selected node and the top node (-1: none). SaveTreeState and RestoreTreeState fill and apply
// it for the site navigation.
struct TTreeState {
    std::vector<bool> expanded;
    int selectedIndex = -1;
    int topIndex = -1;
};

}  // namespace shell
