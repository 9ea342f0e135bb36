#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "service/idl/site_values_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/objects/web_pages.h"

// Texts of the web designer and its page modifiers.
namespace web_text {
inline constexpr std::u16string_view kPageExists = u"Already has a page with this name.";
inline constexpr std::u16string_view kNoObject = u"No valid object.";
inline constexpr std::u16string_view kNoMorePages = u"Cannot add more pages.";
inline constexpr std::u16string_view kNoMoreValues = u"Cannot add more values.";
}  // namespace web_text

// One page being edited (kwQVXPageModifier): an independent copy that the designer stores when
// it is committed with a change. Any thread.
class CCOMQVXPageModifier final : public com::Object<com::DispatchImpl<IQVXPageModifier>,
                                                     com::SupportErrorInfoImpl<IQVXPageModifier>> {
  public:
    CCOMQVXPageModifier() = default;

    explicit CCOMQVXPageModifier(const CWebPageValues& page) : m_page(page) {}

    // A copy of the page when it was changed since it was made or last taken; none otherwise.
    std::unique_ptr<CWebPageValues> TakeChangedPage();

    // IQVXPageModifier
    HRESULT get_PageName(BSTR* value) override;
    HRESULT put_PageName(const BSTR& value) override;
    HRESULT get_KeyValue(const BSTR& key, BSTR* value) override;
    HRESULT put_KeyValue(const BSTR& key, const BSTR& value) override;
    HRESULT ClearValue(const BSTR& key) override;
    HRESULT Clear() override;

  private:
    void MarkModified();

    CWebPageValues m_page;
    std::mutex m_mutex;
    bool m_modified = false;
};

// The units' web pages of a site (kwQVXWebDesigner, object type 25, group W, channel 0): the page
// set, kept in the site document, downloaded to every unit and read back from the
// connected unit. The site's fixed child with index 3.
class CCOMQVXWebDesigner final
    : public TQVXBaseObj<CCOMQVXWebDesigner, IQVXWebDesigner, CLSID_kwQVXWebDesigner> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXWebDesigner";
    // The most page image a unit's block gives.
    static constexpr std::size_t kMaxImage = 32768;

    CCOMQVXWebDesigner();

    // The page image as it would be sent now.
    std::vector<std::uint8_t> GetImage() const { return m_pages.Serialize(); }

    // IQVXWebDesigner
    HRESULT BeginTrans() override;
    HRESULT Commit() override;
    HRESULT RollBack() override;
    HRESULT Clear() override;
    HRESULT get_HasPageModifier(const BSTR& pageName, VARIANT_BOOL* value) override;
    HRESULT get_GetPageModifier(const BSTR& pageName, IQVXPageModifier** value) override;
    HRESULT get_CreatePageModifier(const BSTR& pageName, IQVXPageModifier** value) override;
    HRESULT CommitPageModifier(IQVXPageModifier* page) override;
    HRESULT ClearPageModifier(const BSTR& pageName) override;

    // CQVXBaseObj
    using TQVXBaseObj::ReceiveComm;
    using TQVXBaseObj::SendComm;

    bool IsDataValid() override { return true; }

    void SetDefaults() override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    void ReceiveComm(bool withChildren, bool critical) override;
    void SendComm(bool withChildren, bool critical) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    RecordPlace RecordMissingPlace() const override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    // The image is built from the pages whenever it travels.
    CWebPageSet m_pages;
};
