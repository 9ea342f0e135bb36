#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"

// The site's shared values and its web pages. Errors are 0x80040202 with the reason in the
// error info.

inline constexpr CLSID CLSID_kwQVXSiteValues =
    com::MakeGuid("{FDBE3224-722E-45E8-8345-5ECB59F46C61}");

// The settings every unit of a site shares (kwQVXSiteValues): location texts, time zone and time
// servers, the three login accounts, SNMP and SMTP, and the site name. A put stores a changed
// value, marks the object dirty and sends it to every unit while the site is connected.
struct IQVXSiteValues : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{FB2842C1-D836-4879-8722-E8786B4416DD}");
    using BaseInterface = IQVXBaseObj;

    // At most 64 characters ("Too many characters.").
    virtual HRESULT get_Country(BSTR* value) = 0;
    virtual HRESULT put_Country(const BSTR& value) = 0;
    virtual HRESULT get_State(BSTR* value) = 0;
    virtual HRESULT put_State(const BSTR& value) = 0;
    virtual HRESULT get_City(BSTR* value) = 0;
    virtual HRESULT put_City(const BSTR& value) = 0;
    virtual HRESULT get_Company(BSTR* value) = 0;
    virtual HRESULT put_Company(const BSTR& value) = 0;
    virtual HRESULT get_Building(BSTR* value) = 0;
    virtual HRESULT put_Building(const BSTR& value) = 0;
    virtual HRESULT get_Region(BSTR* value) = 0;
    virtual HRESULT put_Region(const BSTR& value) = 0;
    // Dotted IPv4 texts; NTPServers sets them.
    virtual HRESULT get_Time1(BSTR* value) = 0;
    virtual HRESULT get_Time2(BSTR* value) = 0;
    virtual HRESULT get_Daylight(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Daylight(VARIANT_BOOL value) = 0;
    // Seconds from UTC, -86400 to 86400.
    virtual HRESULT get_TimeZone(int* value) = 0;
    virtual HRESULT put_TimeZone(int value) = 0;
    virtual HRESULT get_TimeZoneName(BSTR* value) = 0;
    virtual HRESULT put_TimeZoneName(const BSTR& value) = 0;
    // The three login accounts, at most 12 characters each ("Value must be <= 12 Bytes.").
    virtual HRESULT get_UserName(BSTR* value) = 0;
    virtual HRESULT put_UserName(const BSTR& value) = 0;
    virtual HRESULT get_UserPass(BSTR* value) = 0;
    virtual HRESULT put_UserPass(const BSTR& value) = 0;
    virtual HRESULT get_ManagerName(BSTR* value) = 0;
    virtual HRESULT put_ManagerName(const BSTR& value) = 0;
    virtual HRESULT get_ManagerPass(BSTR* value) = 0;
    virtual HRESULT put_ManagerPass(const BSTR& value) = 0;
    virtual HRESULT get_AdminName(BSTR* value) = 0;
    virtual HRESULT put_AdminName(const BSTR& value) = 0;
    virtual HRESULT get_AdminPass(BSTR* value) = 0;
    virtual HRESULT put_AdminPass(const BSTR& value) = 0;
    virtual HRESULT get_SNMPEnableAuthen(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_SNMPEnableAuthen(VARIANT_BOOL value) = 0;
    // A dotted IPv4 text: 0.0.0.0 or a host address.
    virtual HRESULT get_SNMPManagerIP(BSTR* value) = 0;
    virtual HRESULT put_SNMPManagerIP(const BSTR& value) = 0;
    virtual HRESULT get_SMTPServerIP(BSTR* value) = 0;
    virtual HRESULT get_SNMPManagerPort(std::uint16_t* value) = 0;
    virtual HRESULT put_SNMPManagerPort(std::uint16_t value) = 0;
    virtual HRESULT get_SNMPEnablePrivacy(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_SNMPEnablePrivacy(VARIANT_BOOL value) = 0;
    // SNMP texts: at most 30 letters and digits.
    virtual HRESULT get_SNMPPrivateCommunity(BSTR* value) = 0;
    virtual HRESULT put_SNMPPrivateCommunity(const BSTR& value) = 0;
    virtual HRESULT get_SNMPPublicCommunity(BSTR* value) = 0;
    virtual HRESULT put_SNMPPublicCommunity(const BSTR& value) = 0;
    virtual HRESULT get_SNMPContext(BSTR* value) = 0;
    virtual HRESULT put_SNMPContext(const BSTR& value) = 0;
    virtual HRESULT get_SNMPUserName(BSTR* value) = 0;
    virtual HRESULT put_SNMPUserName(const BSTR& value) = 0;
    virtual HRESULT get_SMTPServerEmail(BSTR* value) = 0;
    virtual HRESULT get_SiteName(BSTR* value) = 0;
    virtual HRESULT put_SiteName(const BSTR& value) = 0;
    // The mail server and its address, checked both before either is stored.
    virtual HRESULT SMTPServer(const BSTR& serverIP, const BSTR& serverEmail) = 0;
    // The two time servers, checked both before either is stored.
    virtual HRESULT NTPServers(const BSTR& server1, const BSTR& server2) = 0;
};

inline constexpr CLSID CLSID_kwQVXPageModifier =
    com::MakeGuid("{ABF8C5D7-9404-4265-9A50-4E4A8B1D911D}");

// One web page being edited (kwQVXPageModifier): a copy of its name and key/value pairs that the
// designer stores when it is committed.
struct IQVXPageModifier : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{518AF275-2081-4F72-9145-2FCE6D84985F}");
    using BaseInterface = IDispatch;

    // At most 127 characters.
    virtual HRESULT get_PageName(BSTR* value) = 0;
    virtual HRESULT put_PageName(const BSTR& value) = 0;
    // A key of at most 127 and a value of at most 255 characters; an empty value changes
    // nothing; a 149th key: "Cannot add more values.".
    virtual HRESULT get_KeyValue(const BSTR& key, BSTR* value) = 0;
    virtual HRESULT put_KeyValue(const BSTR& key, const BSTR& value) = 0;
    virtual HRESULT ClearValue(const BSTR& key) = 0;
    virtual HRESULT Clear() = 0;
};

inline constexpr CLSID CLSID_kwQVXWebDesigner =
    com::MakeGuid("{C5086A7B-B1A9-45F0-974B-51A66C3FA3F0}");

// The units' web pages of a site (kwQVXWebDesigner): up to 10 named pages of up to 148 key/value
// pairs, edited through page modifiers, kept in the site document and downloaded to every unit.
struct IQVXWebDesigner : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{1062B3AB-CCB7-45C4-9B9E-FC7D1924D5A3}");
    using BaseInterface = IQVXBaseObj;

    virtual HRESULT BeginTrans() = 0;
    // Downloads the pages.
    virtual HRESULT Commit() = 0;
    virtual HRESULT RollBack() = 0;
    virtual HRESULT Clear() = 0;
    // -1 when a page of that name exists, else 0.
    virtual HRESULT get_HasPageModifier(const BSTR& pageName, VARIANT_BOOL* value) = 0;
    // A modifier holding a copy of the page; S_FALSE and null for an unknown page.
    virtual HRESULT get_GetPageModifier(const BSTR& pageName, IQVXPageModifier** value) = 0;
    // A modifier of a new, empty page ("Already has a page with this name.").
    virtual HRESULT get_CreatePageModifier(const BSTR& pageName, IQVXPageModifier** value) = 0;
    // Stores a changed modifier's page and downloads the pages ("No valid object.", "Cannot add
    // more pages.").
    virtual HRESULT CommitPageModifier(IQVXPageModifier* page) = 0;
    virtual HRESULT ClearPageModifier(const BSTR& pageName) = 0;
};
