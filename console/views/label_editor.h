#pragma once

#include "console/shell/form_bases.h"
#include "console/shell/veto_tab_widget.h"
#include "console/views/label_editor_page.h"
#include "service/idl/site_interfaces.h"

namespace views {

// The label editor: one page per unit of a site, modeless; at least 600 pixels high where its
// screen has that room, its pages scrolling themselves on a smaller one. GUI thread.
class TfrmLabelEditor : public shell::TfrmBasePopup {
  public:
    TfrmLabelEditor(shell::ConsoleContext& context,
                    const shell::TUserInterface& ui,
                    QWidget* owner = nullptr);

    // Makes a page for every unit of `site`; the page of `selected` (when it is one of them)
    // becomes the active one. Throws ServiceError.
    void Build(IQVXSite& site, const IQVXUnitObj* selected = nullptr);

    IQVXSite* Site() const { return m_site.Get(); }

    shell::VetoTabWidget& Pages() { return *m_pages; }

    TfrmLabelEditorForm* Page(int index) const;

    // Ok, however it is pressed: writes every channel name that differs from the unit's and
    // checks and writes the unit's name, then closes; a name refused or not written keeps it
    // open, the focus in that name.
    void accept() override;
    // Escape or the close box: closes, writing and checking nothing more.
    void reject() override;

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    bool WriteChannelNames(int index);
    void KeepLeastHeight();

    shell::ConsoleContext& m_context;
    const shell::TUserInterface m_ui;
    shell::VetoTabWidget* m_pages;
    QWidget* m_ok = nullptr;
    com::ComPtr<IQVXSite> m_site;
};

// Opens the label editor for `site` on the page of its `selected` unit, or brings forward the
// one open (still on the site and page it was opened for); returns it.
TfrmLabelEditor* ShowLabelEditor(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 IQVXSite& site,
                                 const IQVXUnitObj* selected = nullptr);

}  // namespace views
