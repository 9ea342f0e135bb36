#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <functional>
#include <map>
#include <set>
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
// channel name, each written when left other than the unit's, and kept up to date with names
// changed elsewhere, save those the user has changed and not yet written. GUI thread.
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

    // Writes and announces a channel's name as its edit is left, when it differs from the name
    // the unit holds: a name whose write failed is written again on every leave. A failed write
    // shows its error, the edit keeping its text.
    void LeaveChannelEdit(eGroup group, short channel);
    // Checks and writes the unit's name as its edit is left; offers the restart of a connected
    // unit whose name it changed.
    void LeaveUnitName();
    // Ok's part, the editor's Ok being `ok`: the edit that has the focus is left for it, its
    // name neither written nor checked on the way (the steps below do that, each once).
    void LeaveFor(QWidget& ok);
    // Ok's check of the unit's name. False when it is refused (its error shown, the focus back
    // in it, its text kept) or its write failed.
    bool AcceptUnitName();
    // Ok's write of every channel name that differs from the name the unit holds, in the page's
    // order. At the first that fails, `reveal` is run (to bring the page forward) and the edit
    // gets the focus, its text kept, before the error shows; false then.
    bool WriteChannelNames(const std::function<void()>& reveal);
    // Escape or the close box: from now on leaving an edit writes and checks nothing.
    void Abandon();

    IQVXUnitObj* Unit() const { return m_unit.Get(); }

    const LabelPageLayout& Layout() const { return m_layout; }

    // The edit of a channel name (the names to the bus as bus channels 13 to 24); null when
    // the page has none.
    QLineEdit* ChannelEdit(eGroup group, short channel) const;

    QLineEdit& UnitNameEdit() { return *m_unitName; }

    QLineEdit& SiteNameEdit() { return *m_siteName; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    using EditKey = std::pair<int, int>;

    class FlagGuard;

    void Build();
    void LoadNames();
    void LoadChannel(eGroup group, short channel);
    void ShowName(QLineEdit& edit, const QString& name);
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId);
    bool Leaves() const;
    bool Leaving(const std::function<void()>& leave);
    void WriteChannelName(eGroup group, short channel);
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
    std::map<EditKey, QString> m_held;  // the channel names the unit holds
    // The edits whose text the user has changed since it was loaded, not yet written.
    std::set<const QLineEdit*> m_typed;
    bool m_writing = false;
    bool m_refreshing = false;
    // An edit's leave is being handled (its write, its check, their boxes): an edit left meanwhile,
    // as a box takes the window's activation and the focus with it, writes and checks nothing.
    bool m_leaving = false;
    bool m_abandoned = false;
};

}  // namespace views
