#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "console/shell/firmware_loader_presenter.h"
#include "console/shell/form_bases.h"
#include "console/shell/kw_qvx_listener.h"
#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace shell {

class ConsoleContext;

// "Dovrance Firmware Loader": the units of the connected site with communication, the chosen
// firmware file's version and date, one upload through the connected unit, every unit's
// progress, and one reset of the site when all have finished and one was upgraded. Closes
// itself when the connected unit leaves the connection. At most one exists. GUI thread.
class TQVXFirmLoaderFrm final : public TfrmBasePopup {
  public:
    TQVXFirmLoaderFrm(ConsoleContext& context, QWidget* owner);
    ~TQVXFirmLoaderFrm() override;

    // Opens the loader for `site` modally (the existing one when there is one); nothing for a
    // site without communication.
    static void ShowFirmwareLoader(ConsoleContext& context, IQVXSite& site, QWidget* owner);
    static TQVXFirmLoaderFrm* Instance();

    // Binds the loader to `site` and lists its units: false without communication.
    bool SetSite(IQVXSite& site);
    void ChooseFile(const QString& file);
    void BrowseFile();
    void Upload();

    const FirmwareLoaderPresenter& Presenter() const { return m_presenter; }

    QTreeWidget& Units() const { return *m_units; }

    QLineEdit& FileBox() const { return *m_file; }

    QLabel& VersionLabel() const { return *m_version; }

    QPushButton& UploadButton() const { return *m_upload; }

    QLabel& StatusPanel(int index) const { return index == 0 ? *m_statusUnit : *m_statusUpload; }

  private:
    struct Slot {
        com::ComPtr<IQVXUnitObj> unit;
        std::unique_ptr<TkwQVXListener> listener;
    };

    void UnitProgress(int slot);
    void SiteQuality(eQuality quality);
    void EnableControls(bool enable);

    ConsoleContext& m_context;
    com::ComPtr<IQVXSite> m_site;
    TkwQVXListener m_siteListener;
    std::vector<Slot> m_slots;
    FirmwareLoaderPresenter m_presenter;
    QString m_folder;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_version = nullptr;
    QTreeWidget* m_units = nullptr;
    QLabel* m_statusUnit = nullptr;
    QLabel* m_statusUpload = nullptr;
    QPushButton* m_upload = nullptr;
    int m_previousHelp = 0;
};

}  // namespace shell
