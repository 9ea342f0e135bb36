#pragma once

#include <QString>
#include <functional>

#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

class QWidget;

namespace shell {

class PresetNavigator;
class SiteNavigator;
class TfrmMain;

// What the shell calls in the console's higher libraries (views, processing, tools,
// diagnostics), which it may not include: `main.cpp` fills the table from them. A command
// whose entry point is empty stays disabled. Entries join as their libraries are built.
struct EntryPoints {
    // The channel configuration dialog of a channel, opened on the page of `propId`; modal.
    std::function<void(IQVXUnitObj& unit, eGroup group, short channel, ePropertyOrd propId)>
        ShowChannelConfig;
    // The object export dialog for a channel object (`kind` 0: the channel as a whole).
    std::function<void(IDispatch& channelObject, int kind)> ShowExportChannel;
    // The debug console (page 1) or its system checks (page 4); not modal.
    std::function<void(IQVXSite* site, IQVXUnitObj* unit, int page)> ShowDebugConsole;
    std::function<void()> CloseDebugConsole;
    std::function<void(IQVXSite* site)> DebugConsoleSiteChanged;
    // Tools of a unit or a site, each modal.
    std::function<void(IQVXUnitObj& unit)> ShowDialer;
    std::function<void(IQVXUnitObj& unit)> ShowPhonebookEdit;
    std::function<void(IQVXUnitObj& unit, int kind)> ShowExecutePresetMacro;
    std::function<void(int macro)> ShowMacroRecord;
    std::function<void(IQVXSite& site)> ShowWebBuilder;
    // The macro to record for a unit (0 or less: cancelled), then its recorder.
    std::function<int(IQVXUnitObj& unit)> SelectMacroToRecord;
    // The label editor of a site, on the page of its selected unit (none: the first page).
    std::function<void(IQVXSite& site, IQVXUnitObj* selected)> ShowLabelEditor;
    std::function<void(IQVXSite& site)> PrintSiteReport;
    // The event-log and conversion-log reports, in preview.
    std::function<void()> PrintEventLog;
    std::function<void(const QString& lines)> PrintConversionLog;
    std::function<void(IQVXSite& site, IQVXUnitObj& unit)> PrintUnitReport;
    std::function<void(IQVXUnitObj& unit)> ShowChannelRouting;
    // The site navigation renames its selected channel.
    std::function<void()> RenameSelectedChannel;
    // The expansion-bus names of a unit; modal.
    std::function<void(IQVXUnitObj& unit)> ShowEBusLabels;
    // The drag-and-drop lists at the right of the view panel: made once on `parent`, then told
    // after every view, selection or mode change the view shown (-1: none), the mode and the
    // selected unit's type (0: none).
    std::function<QWidget*(QWidget& parent)> CreateDragDropLists;
    std::function<void(int viewIndex, int mode, int unitType)> UpdateDragDropLists;
    // The preset list loads a preset file (full path) into the preset being edited.
    std::function<void(const QString& path)> LoadPresetFile;
    // The site navigation for a main window, made on `parent` (which owns it).
    std::function<SiteNavigator*(TfrmMain& window, QWidget& parent)> CreateSiteNavigation;
    // The preset-macro dialog: the macros a preset of the unit triggers; modal.
    std::function<void(IQVXUnitObj& unit, int preset)> SetPresetMacros;
    // Reports in the report preview: a macro's stored lines, the audio-visual device list.
    std::function<void(IQVXUnitObj& unit, int macro)> PrintMacroDetail;
    std::function<void()> PrintAVDevices;
    // The preset navigation for a main window, made on `parent` (which owns it).
    std::function<PresetNavigator*(TfrmMain& window, QWidget& parent)> CreatePresetNavigation;
};

}  // namespace shell
