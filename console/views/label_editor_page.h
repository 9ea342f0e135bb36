#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <map>
#include <utility>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/user_interface.h"
#include "console/views/label_editor_layout.h"
#include "platform/com/com_ptr.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
}

namespace views {

// The reason a unit name is refused on leaving its edit; empty for a good one.
QString UnitNameError(const QString& name);

// One unit's page of the label editor: the site's and the unit's names and one edit per
// channel name, each written when left changed, and kept up to date with names changed
// elsewhere. GUI thread.
class TfrmLabelEditorForm : public QWidget {
  public:
    static constexpr int kRowHeight = 19;
    static constexpr int kHelpContext = 36;

    TfrmLabelEditorForm(shell::ConsoleContext& context,
                        const shell::TUserInterface& ui,
                        QWidget* parent = nullptr);
    ~TfrmLabelEditorForm() override;

    // Builds and fills the page for `unit` and listens to its names. Throws ServiceError.
    void Setup(IQVXUnitObj& unit);

    // Writes and announces a channel's name when its edit was left changed.
    void LeaveChannelEdit(eGroup group, short channel);
    // Checks and writes the unit's name as its edit is left, unless it is being checked already
    // (its error up, or Ok checking it); offers the restart of a connected unit whose name it
    // changed.
    void LeaveUnitName();
    // The same as the editor's Ok is pressed, the edit that has the focus left for `ok` first
    // (a channel name typed there is written) and the name checked once. False when the name
    // is refused: its error is shown and it has the focus again, its text kept.
    bool AcceptUnitName(QWidget& ok);

    IQVXUnitObj* Unit() const { return m_unit.Get(); }

    const LabelPageLayout& Layout() const { return m_layout; }

    // The edit of a channel name (the names to the bus as bus channels 13 to 24); null when
    // the page has none.
    QLineEdit* ChannelEdit(eGroup group, short channel) const;

    QLineEdit& UnitNameEdit() { return *m_unitName; }

    QLineEdit& SiteNameEdit() { return *m_siteName; }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    using EditKey = std::pair<int, int>;

    class FlagGuard;

    void Build();
    void LoadNames();
    void LoadChannel(eGroup group, short channel);
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId);
    bool CheckUnitName();
    void WriteUnitName(const QString& name);

    shell::ConsoleContext& m_context;
    const shell::TUserInterface m_ui;
    QScrollArea* m_scroll;
    QWidget* m_box;
    QLineEdit* m_siteName = nullptr;
    QLineEdit* m_unitName = nullptr;
    shell::TkwQVXListener m_listener;
    com::ComPtr<IQVXUnitObj> m_unit;
    LabelPageLayout m_layout;
    std::map<EditKey, QLineEdit*> m_edits;
    std::map<EditKey, QString> m_loaded;
    bool m_writing = false;
    bool m_refreshing = false;
    bool m_checkingName = false;
};

}  // namespace views
