#pragma once

#include <QTabWidget>

#include "console/shell/form_bases.h"
#include "console/views/label_editor_page.h"
#include "service/idl/site_interfaces.h"

namespace views {

// The label editor: one page per unit of a site, modeless. GUI thread.
class TfrmLabelEditor : public shell::TfrmBasePopup {
  public:
    TfrmLabelEditor(shell::ConsoleContext& context,
                    const shell::TUserInterface& ui,
                    QWidget* owner = nullptr);

    // Makes a page for every unit of `site`. Throws ServiceError.
    void Build(IQVXSite& site);

    IQVXSite* Site() const { return m_site.Get(); }

    QTabWidget& Pages() { return *m_pages; }

    TfrmLabelEditorForm* Page(int index) const;

  private:
    shell::ConsoleContext& m_context;
    const shell::TUserInterface m_ui;
    QTabWidget* m_pages;
    com::ComPtr<IQVXSite> m_site;
};

// Opens the label editor for `site`, or brings forward the one open (still on the site it was
// opened for); returns it.
TfrmLabelEditor* ShowLabelEditor(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 IQVXSite& site);

}  // namespace views
