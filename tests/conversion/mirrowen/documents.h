#pragma once

// Documents for the converter's tests, saved by the service's own objects: a site of units with
// named channels and controls, and single-object files of each kind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/settings/object_key.h"
#include "platform/com/bstr.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_children.h"
#include "service/objects/unit_obj.h"

namespace mirrowentest {

inline std::u16string Wide(const std::filesystem::path& path) {
    return com::Utf8ToUtf16Lossy(path.string());
}

// The folder name below root, made.
inline std::filesystem::path MakeFolder(const std::filesystem::path& root, const char* name) {
    const std::filesystem::path path = root / name;
    std::filesystem::create_directories(path);
    return path;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::size_t CountOf(const std::string& text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

// A named object of a unit and the map its settings land in.
struct NamedChild {
    UnitChildKind kind;
    const char* map;
    const char16_t* name;
};

inline const NamedChild kNamedChildren[] = {
    {UnitChildKind::Mic, "Microphone", u"MICA"},
    {UnitChildKind::Input, "LineInput", u"LINEB"},
    {UnitChildKind::Output, "Output", u"OUTC"},
    {UnitChildKind::ProcBlock, "ProcessingChannel", u"PROCD"},
    {UnitChildKind::Fader, "Fader", u"FADE"},
    {UnitChildKind::Macro, "Macro", u"MACF"},
};

struct SiteUnit {
    eObjectType type;
    short id;
    const char16_t* name;
};

// A site of units, each named and with its first object of every named kind named with the
// unit's id appended, saved at path by the service.
inline void SaveSite(const std::filesystem::path& path,
                     const std::vector<SiteUnit>& units,
                     const std::u16string& siteName = u"Main hall") {
    RegisterServerObjectKinds();
    SiteOptions options;
    options.startTick = false;
    com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
    ASSERT_EQ(site->put_Name(siteName), S_OK);
    for (const SiteUnit& unit : units) {
        com::ComPtr<IDispatch> made;
        ASSERT_EQ(site->get_AddUnit(unit.type, unit.id, made.ReleaseAndGetAddressOf()), S_OK);
        auto* object = dynamic_cast<CCOMQVXUnitObj*>(made.Get());
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->put_Name(unit.name), S_OK);
        CQVXBaseObj::Guard guard(*object);
        for (const NamedChild& child : kNamedChildren) {
            CQVXUnitChild* found = object->FindChild(child.kind, 1);
            if (found != nullptr) {
                const std::u16string name =
                    std::u16string(child.name) + static_cast<char16_t>(u'0' + unit.id);
                EXPECT_EQ(found->SetChildName(name), S_OK) << child.map;
            }
        }
    }
    ASSERT_EQ(site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    site.Reset();
    CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
}

// The path prefix of a unit's entry in the document.
inline std::string UnitPath(const char* map, eObjectType type, int id) {
    const std::uint64_t key =
        Settings::MakeUnitKey(Settings::SettingsUnitType(type), static_cast<std::int32_t>(id));
    return std::string("SiteSettings/") + map + "/item[" + std::to_string(key) + "]/second/";
}

// A single object of kind, number 1, saved by the service as an object file.
inline void SaveObject(const std::filesystem::path& path,
                       UnitChildKind kind,
                       eObjectType unitType,
                       const std::u16string& name) {
    RegisterServerObjectKinds();
    const UnitChildFactory* factory = UnitKinds::Server()->Find(kind);
    ASSERT_NE(factory, nullptr);
    UnitChildObject made = (*factory)(unitType);
    ASSERT_NE(made.child, nullptr);
    CQVXBaseObj& object = made.child->BaseObject();
    {
        CQVXBaseObj::Guard guard(object);
        made.child->SetChannel(1);
        if (!name.empty()) {
            made.child->SetChildName(name);
        }
    }
    auto* document = dynamic_cast<IQVXBaseObj*>(&object);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->SaveDocument(Wide(path), VARIANT_FALSE, VARIANT_TRUE), S_OK);
}

// The matrix or preset 1 of a unit of the model, saved as an object file.
inline void SaveUnitPart(const std::filesystem::path& path,
                         UnitChildKind kind,
                         eObjectType unitType) {
    RegisterServerObjectKinds();
    com::ComPtr<CCOMQVXUnitObj> unit = CCOMQVXUnitObj::CreateObject();
    CQVXBaseObj* part = nullptr;
    {
        CQVXBaseObj::Guard guard(*unit);
        unit->SetTypeID(unitType);
        if (kind == UnitChildKind::Matrix) {
            part = unit->GetMatrix();
        } else {
            CQVXUnitChild* child = unit->FindChild(kind, 1);
            ASSERT_NE(child, nullptr);
            part = &child->BaseObject();
        }
    }
    auto* document = dynamic_cast<IQVXBaseObj*>(part);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->SaveDocument(Wide(path), VARIANT_FALSE, VARIANT_TRUE), S_OK);
}

}  // namespace mirrowentest
