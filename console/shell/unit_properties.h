#pragma once

#include <QValidator>
#include <array>
#include <memory>

#include "console/shell/form_bases.h"
#include "console/shell/unit_properties_presenter.h"
#include "service/idl/site_interfaces.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace controls {
class TIPAddressEdit;
}

namespace shell {

class ConsoleContext;

// A unit's network name as typed or pasted: letters (made upper case), digits and '-', at
// most 15 characters; anything else is refused whole.
class DeviceNameValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// "Unit Properties": a unit's name and device id, audio master, room, front panel, telephone
// country, IP and serial settings, IP filters and default meter. OK validates and applies;
// Cancel with changes asks first (Yes applies, the result stays Cancel). GUI thread.
class TfrmUnitProperties final : public TfrmQVXForm {
  public:
    // `site`: where the restart command goes (the selected site); `freeIds` the free device ids
    // of the unit's type there.
    TfrmUnitProperties(ConsoleContext& context,
                       IQVXUnitObj& unit,
                       bool isNew,
                       IQVXSite* site,
                       std::uint16_t freeIds,
                       QWidget* owner);
    ~TfrmUnitProperties() override;

    // Runs the dialog modally: true on OK, with the Device ID list's text read as hexadecimal
    // in `deviceId` (unchanged when the list is empty, which also gives false).
    static bool ShowUnitProperties(ConsoleContext& context,
                                   IQVXUnitObj& unit,
                                   bool isNew,
                                   IQVXSite* site,
                                   std::uint16_t freeIds,
                                   int& deviceId,
                                   QWidget* owner);

    UnitPropertiesPresenter& Presenter() { return *m_presenter; }

    UnitForm Form() const;

    QTabWidget& Pages() const { return *m_pages; }

    QLineEdit& NameEdit() const { return *m_name; }

    QLineEdit& PinEdit() const { return *m_pin; }

    QLineEdit& RoomEdit() const { return *m_room; }

    QComboBox& DeviceIdBox() const { return *m_deviceId; }

    QComboBox& MeterBox() const { return *m_meter; }

    QComboBox& ChannelBox() const { return *m_channel; }

    QComboBox& CountryBox() const { return *m_country; }

    QCheckBox& DhcpBox() const { return *m_dhcp; }

    QCheckBox& DnsBox() const { return *m_dns; }

    controls::TIPAddressEdit& IpEdit() const { return *m_ip; }

    controls::TIPAddressEdit& FilterEdit(int number) const;

    void Ok();

  protected:
    void done(int result) override;

  private:
    QWidget* GeneralPage();
    QWidget* CommPage();
    void ShowForm(const UnitForm& form);
    void ShowAddressEnabling();
    void ShowChannels(int channel);
    bool ValidateAndApply();
    void ShowFault(const UnitFault& fault);
    void Track(QObject* control, UnitPropertiesPresenter::Change change);

    ConsoleContext& m_context;
    std::unique_ptr<UnitPropertiesPresenter> m_presenter;
    com::ComPtr<IQVXSite> m_site;
    int m_previousHelp = 0;
    bool m_loading = false;

    QTabWidget* m_pages = nullptr;
    QLabel* m_unitId = nullptr;
    QLabel* m_mac = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_deviceId = nullptr;
    QComboBox* m_audioMaster = nullptr;
    QLineEdit* m_room = nullptr;
    QLabel* m_countryLabel = nullptr;
    QComboBox* m_country = nullptr;
    QComboBox* m_lock = nullptr;
    QLineEdit* m_pin = nullptr;
    QComboBox* m_meter = nullptr;
    QComboBox* m_channel = nullptr;
    std::array<QLabel*, 6> m_versions{};
    QLabel* m_telcoDateLabel = nullptr;
    QCheckBox* m_dhcp = nullptr;
    controls::TIPAddressEdit* m_ip = nullptr;
    controls::TIPAddressEdit* m_subnet = nullptr;
    controls::TIPAddressEdit* m_gateway = nullptr;
    QCheckBox* m_dns = nullptr;
    controls::TIPAddressEdit* m_dnsAddress = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_flow = nullptr;
    QComboBox* m_echo = nullptr;
    std::array<controls::TIPAddressEdit*, 4> m_filters{};
};

}  // namespace shell
