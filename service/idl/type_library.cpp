/*
 * Holds two constant tables, one of the library's creatable classes and one of interfaces, and
 * hands each out as a read-only view. A class row pairs a name with its class ID, ProgID and
 * description, all as text; an interface row pairs a name with its interface ID. The tables are
 * fixed at compile time and sit in an unnamed namespace, so other code reaches them through the
 * two accessors at the end. Nothing here registers or creates an object, and no call has to come
 * before another. The IDs repeat constants in the interface headers, so a changed ID must be
 * changed in both places.
 */
#include "service/idl/type_library.h"

#include <array>

namespace idl {

namespace {

// Three classes spell their ProgIDs or descriptions apart from their coclass names; clients
// and the release manager look them up by exactly these spellings.
constexpr std::array kCoClasses{
    CoClass{"kwQVXSite", "{66230E10-664D-46ec-87D8-8415ED43040C}", "kwQVXSite", "kwQVXSite Class"},
    CoClass{"kwQVXUnitObj",
            "{AED21AEC-A48F-4984-96A9-90A29B2AEBAB}",
            "kwQVXUnitObj",
            "kwQVXUnitObj Class"},
    CoClass{"kwQVXSiteRefSel",
            "{79A0056D-BDB0-472a-82F7-6961D6FEACB8}",
            "kwQVXSiteRefSel",
            "kwQVXSiteRefSel Class"},
    CoClass{"kwQVXSiteValues",
            "{FDBE3224-722E-45E8-8345-5ECB59F46C61}",
            "kwQVXSiteValues",
            "kwQVXSiteValues Class"},
    CoClass{"kwQVXClipBoard",
            "{DB4BA4F1-4B53-4c8e-A7AC-E732B46151AA}",
            "kwQVXClipBoard",
            "kwQVXClipBoard Class"},
    CoClass{"kwQVXListener",
            "{E9C47F57-A507-47ce-A5CD-A32C68402A9D}",
            "kwQVXListener",
            "QVXListener Class"},
    CoClass{"kwQVXDictionary",
            "{9FB53AC8-61C7-4f92-9077-80DF6C24C4D2}",
            "kwQVXDictionary",
            "kwQVXDictionary Class"},
    CoClass{"kwQVXCmdDesc",
            "{2D6123EE-1061-11D4-960D-00AA0036109E}",
            "kwQVXCmdDesc",
            "kwQVXCmdDesc Class"},
    CoClass{"kwQVXArgDesc",
            "{0B855CE7-ABA7-4886-A66B-A81A97098B42}",
            "kwQVXArgDesc",
            "kwQVXArgDesc Class"},
    CoClass{
        "kwQVXMeter", "{E5109381-2023-11D4-B326-444553540000}", "kwQVXMeter", "kwQVXMeter Class"},
    CoClass{"kwQVXOutput",
            "{19274E0B-248F-4b2d-9E6B-4F57BD6AD16D}",
            "kwQVXOutput",
            "kwQVXOutput Class"},
    CoClass{
        "kwQVXInput", "{21F54C05-7B45-48e5-B3D4-AF56FA4C833D}", "kwQVXInput", "kwQVXInput Class"},
    CoClass{"kwQVXMIC", "{DF431BB7-4380-4b78-9600-61C6FDE92C5A}", "kwQVXMIC", "kwQVXMIC Class"},
    CoClass{"kwQVXFilter",
            "{5D8E3AAB-5452-40f1-A5B0-2B2F51ADC668}",
            "kwQVXFilter",
            "kwQVXFilter Class"},
    CoClass{
        "kwQVXFader", "{F6B95CBB-A4B6-4d63-94E8-4F648A32C04B}", "kwQVXFader", "kwQVXFader Class"},
    CoClass{"kwQVXProcBlock",
            "{1AE67266-C87D-4948-9ADF-62F9EB54A629}",
            "kwQVXProcBlock",
            "kwQVXProcBlock Class"},
    CoClass{"kwQVXMatrix",
            "{52F18E8A-A138-4e83-B213-08E04A447EC3}",
            "kwQVXMatrix",
            "kwQVXMatrix Class"},
    CoClass{"kwQVXGatingGroup",
            "{9A552938-C422-401d-841C-96B9E9A70ADC}",
            "kwQVXGatingGroup",
            "kwQVXGatingGroup Class"},
    CoClass{"kwQVXEAudioChannel",
            "{BCD61B9E-F009-4838-81DE-34FCE3B1E031}",
            "kwQVXEAudioChannel",
            "kwQVXEAudioChannel Class"},
    CoClass{"kwQVXERefChannel",
            "{BBD45B9E-F009-4838-81DE-34FBE3A1E030}",
            "kwQVXERefChannel",
            "kwQVXERefChannel Class"},
    CoClass{"kwQVXTelcoRX",
            "{73B5F04C-E668-4d19-B3CD-F4A6791DDE45}",
            "kwQVXTelcoRX",
            "kwQVXTelcoRX Class"},
    CoClass{"kwQVXTelcoTX",
            "{2D7186A9-DFFC-4a55-A6C0-D22326E0AFFA}",
            "kwQVXTelcoTX",
            "kwQVXTelcoTX Class"},
    CoClass{"kwQVXVirtualRef",
            "{0CB7F7EB-C9F4-49cf-8B25-202B7705E227}",
            "kwQVXVirtualRef",
            "kwQVXVirtualRef Class"},
    CoClass{"kwQVXGPIO", "{5B3487EC-540C-43c1-B429-C66C2C058E0E}", "kwQVXGPIO", "kwQVXGPIO Class"},
    CoClass{"kwQVXPreset",
            "{2277D7B9-CE10-4415-AAA0-265EF95D7A86}",
            "kwQVXPreset",
            "kwQVXPreset Class"},
    CoClass{
        "kwQVXMacro", "{109324E0-64F6-42bc-A0D8-C439CD4D7F14}", "kwQVXMacro", "kwQVXMacro Class"},
    CoClass{"kwQVXTimedEvents",
            "{8F6E4323-0883-4D8F-84BD-AC610D704172}",
            "QVXTimedEvents",
            "kwQVXTimedEvents Class"},
    CoClass{"kwQVXPhoneBook",
            "{1F979394-8975-4d11-8BEC-6F99D2F450C9}",
            "QVXPhoneBook",
            "QVXPhoneBook Class"},
    CoClass{"kwQVXWebDesigner",
            "{C5086A7B-B1A9-45F0-974B-51A66C3FA3F0}",
            "kwQVXWebDesigner",
            "kwQVXWebDesigner Class"},
    CoClass{"kwQVXPageModifier",
            "{ABF8C5D7-9404-4265-9A50-4E4A8B1D911D}",
            "kwQVXPageModifier",
            "kwQVXPageModifier Class"},
};

// Rows are not parallel to the class table: row 0 there is kwQVXSite, row 0 here is IQVXUnitObj,
// so pair them by name and never by index. An interface ID is also distinct from its class's ID,
// often by a single digit: IQVXTelcoRX has 73B5F04B where kwQVXTelcoRX has 73B5F04C. Hexadecimal
// letters appear in both cases (4b78, 4D19), which makes no difference to the GUID value but does
// to a plain text comparison. The array length is deduced from the rows, so adding one needs no
// count to be updated.
constexpr std::array kInterfaces{
    Interface{"IQVXUnitObj", "{AED21AEB-A48F-4984-96A9-90A29B2AEBAB}"},
    Interface{"_IQVXUnitEvents", "{58F321A2-BFDC-44DA-89DB-2860F6EE6D85}"},
    Interface{"IQVXTykUnit", "{B5E85AB9-75F8-494E-AC77-05018B954C58}"},
    Interface{"IQVXQarUnit", "{6C3B0663-31D8-4E7D-B4EB-C195029E2FEB}"},
    Interface{"IQVXWyzUnit", "{A4DB5336-EDF7-4500-885F-504014564165}"},
    Interface{"IQVXOutput", "{19274E0A-248F-4B2D-9E6B-4F57BD6AD16D}"},
    Interface{"IQVXInput", "{55EF488F-E182-48FA-BA68-BCB50FE1736C}"},
    Interface{"IQVXMIC", "{DF431BB6-4380-4b78-9600-61C6FDE92C5A}"},
    Interface{"IQVXFilter", "{5D8E3AAA-5452-40F1-A5B0-2B2F51ADC668}"},
    Interface{"IQVXVirtualRef", "{0CB7F7EA-C9F5-49CF-8B25-202B7705E227}"},
    Interface{"IQVXFader", "{F6B95CBA-A4B5-4D63-94E8-4F648A32C04B}"},
    Interface{"IQVXProcBlock", "{1AE67265-C87D-4948-9ADF-62F9EB54A629}"},
    Interface{"IQVXSignalGenerator", "{9CB268A3-34A5-480A-81CE-95E94BE869FE}"},
    Interface{"IQVXMatrix", "{C8A6BB6A-E7D9-4266-86FB-D69B89D23293}"},
    Interface{"IQVXMeter", "{BB318BBD-A70D-40FB-BB57-FB1CE4D69440}"},
    Interface{"IQVXMeterView", "{1581B0E2-B115-4DE9-AADD-DC5FCFDAFDCC}"},
    Interface{"IQVXEAudioChannel", "{BCD61B9F-F009-4838-81DE-34FCE3B1E031}"},
    Interface{"IQVXERefChannel", "{BBD45B9D-F009-4838-81DE-34FBE3A1E030}"},
    Interface{"IQVXSiteRefSel", "{C43D0908-C2D8-4FE7-9A73-A70E90731D0A}"},
    Interface{"IQVXTelcoRX", "{73B5F04B-E668-4D19-B3CD-F4A6791DDE45}"},
    Interface{"IQVXTelcoTX", "{2D7186A8-DFFC-4A55-A6C0-D22326E0AFFA}"},
    Interface{"IQVXGatingGroup", "{9A552937-C422-401D-841C-96B9E9A70ADC}"},
    Interface{"IQVXGPIO", "{5B3487EB-540C-43C1-B429-C66C2C058E0E}"},
    Interface{"IQVXTimedEvents", "{3E0C6A52-7B1D-4F7E-9C2A-61D84B5E0F13}"},
    Interface{"IQVXMacro", "{6B1F0E27-94C3-4A58-8D2E-07A9C4E1B35D}"},
    Interface{"IQVXSiteValues", "{FB2842C1-D836-4879-8722-E8786B4416DD}"},
    Interface{"IQVXWebDesigner", "{1062B3AB-CCB7-45C4-9B9E-FC7D1924D5A3}"},
    Interface{"IQVXPageModifier", "{518AF275-2081-4F72-9145-2FCE6D84985F}"},
    Interface{"IQVXPhoneBook", "{5C4E8A71-2B9D-4F3E-A6C1-7D08E9B25F14}"},
};

}  // namespace

// Gives the class rows in table order, starting with kwQVXSite. Take the ProgID from its own field
// instead of building it from the class name: the row for kwQVXTimedEvents carries
// "QVXTimedEvents", so a lookup by the class name would miss it.
std::span<const CoClass> CoClasses() {
    // The array converts to a span that points at the table itself, with no copy. The table has
    // static storage duration, so a caller may keep the span for the life of the program, and the
    // const element type stops writes through it.
    return kCoClasses;
}

// Gives the interface rows under the same lifetime rule as CoClasses. The rows mix callable
// interfaces with an event interface, _IQVXUnitEvents, which clients implement as a sink, so code
// that walks them must not assume that every row is something an object offers for calls.
std::span<const Interface> Interfaces() {
    // The span takes its length from the array, so a new row reaches callers without a change
    // here.
    return kInterfaces;
}

}  // namespace idl
