#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "service/idl/expansion_interfaces.h"
#include "service/model/base_obj_com.h"

// What the reference selection asks of its site: that the unit at an address (if there is one)
// take (output, group) as the source of its expansion reference `index`.
class SiteReferenceTargets {
  public:
    virtual void ForwardReference(eObjectType unitType,
                                  std::int32_t deviceId,
                                  std::int32_t index,
                                  std::int32_t output,
                                  std::int32_t group) = 0;

  protected:
    ~SiteReferenceTargets() = default;
};

// A unit's report of the source of one of its expansion references.
struct UnitReferenceReport {
    eObjectType unitType = ID_QVXNone;
    std::int32_t deviceId = 0;
    std::int32_t index = 0;
    std::int32_t output = 0;
    std::int32_t group = 0;
    bool confirmed = false;
    // The reporting reference channel's console-send marker.
    std::int32_t sendFromConsole = 0;
};

// The site's four expansion references (kwQVXSiteRefSel, object type 14, the site's fixed child
// 1): which unit's output each one is. Its puts tell every unit of the chosen type which source
// its reference takes (the chosen unit the output, the others none); the units' reports fill it
// back. It keeps nothing in documents and starts empty on every new connection.
//
// Threads: as every device object; members and the site's calls hold the tree lock.
class CCOMQVXSiteRefSel final
    : public TQVXBaseObj<CCOMQVXSiteRefSel, IQVXSiteRefSel, CLSID_kwQVXSiteRefSel> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXSiteRefSel";
    static constexpr int kReferences = 4;

    struct Reference {
        eObjectType deviceType = ID_QVXNone;
        std::int32_t deviceId = 0;
        std::int32_t outputRef = 0;
        std::int32_t outputRefGroup = 0;
        bool updated = false;

        bool operator==(const Reference&) const = default;
    };

    using Record = std::array<Reference, kReferences>;

    // Operations of the site (under its tree lock). The targets must outlive the selection, or
    // be taken away (null) first.
    void SetTargets(SiteReferenceTargets* targets) { m_targets = targets; }

    void OnUnitReport(const UnitReferenceReport& report);
    // A new connection: empty, and clients are told.
    void ClearForConnection();

    const Record& GetRecord() const { return m_record; }

    // IQVXSiteRefSel
    HRESULT get_DeviceID(int index, int* value) override;
    HRESULT put_DeviceID(int index, int value) override;
    HRESULT get_OutputRef(int index, int* value) override;
    HRESULT put_OutputRef(int index, int value) override;
    HRESULT get_UpdatedRef(int index, VARIANT_BOOL* value) override;
    HRESULT ClearRefs() override;
    HRESULT get_DeviceType(int index, eObjectType* value) override;
    HRESULT put_DeviceType(int index, eObjectType value) override;
    HRESULT ClearRef(int index) override;
    HRESULT get_OutputRefGroup(int index, eGroup* value) override;
    HRESULT put_OutputRefGroup(int index, eGroup value) override;
    HRESULT SetRef(int index,
                   eObjectType deviceType,
                   int deviceId,
                   eGroup outputRefGroup,
                   int outputRef) override;

    // CQVXBaseObj
    void SetConnected(bool online) override;

    bool IsDataValid() override { return true; }

    void SetDefaults() override;

    bool QueryProperty(ePropertyOrd /*propertyOrd*/) override { return false; }

    bool SendProperty(ePropertyOrd /*propertyOrd*/) override { return false; }

    // Nothing of the selection goes into a document.
    void SaveToStore(int level,
                     bool withChildren,
                     bool clearDirty,
                     mem::CMemObjCollection* store) override;
    void TakeSnapshot(bool withChildren, eObjectType exceptType) override;
    void RestoreSnapshot(bool send,
                         bool withChildren,
                         eObjectType exceptType,
                         bool fireDataChanged,
                         bool setDirty) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

    int Serialize(SerialDirection /*direction*/,
                  SerialTarget /*target*/,
                  std::uint8_t* /*buffer*/,
                  std::size_t /*size*/) override {
        return 0;
    }

  private:
    // A member's reference by index (1 to 4): none, with the range error set, outside.
    Reference* At(int index, HRESULT& hr);
    template <typename T, typename Read>
    HRESULT GetAt(int index, T* value, Read read);

    void Forward(eObjectType unitType,
                 std::int32_t deviceId,
                 std::int32_t index,
                 std::int32_t output,
                 std::int32_t group);
    // (output, group) to the selected unit of the reference's type, none to the other ids.
    void ForwardToType(int index, const Reference& ref, std::int32_t output, std::int32_t group);
    void ClearOnEveryUnit(int index);
    // Asks the unit that held a confirmed reference to let it go when another unit of its
    // type reports it.
    void ReleaseFormerUnit(const Reference& former, std::int32_t index);

    SiteReferenceTargets* m_targets = nullptr;
    Record m_record{};
    std::optional<Record> m_snapshot;
};
