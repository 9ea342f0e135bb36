#include "console/views/label_editor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/controls/color_button.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace views {

namespace {

// The units a site's pages show, by model from the first.
constexpr eObjectType kUnitTypes[] = {ID_QVXTykUnit,
                                      ID_QVXQarUnit,
                                      ID_QVXPluxUnit,
                                      ID_DovranceQZUnit,
                                      ID_DovranceSarnUnit,
                                      ID_DovranceMorkUnit};

// The height the editor keeps at least, in the forms' pixels, where its screen has the room.
constexpr int kLeastHeight = 600;

}  // namespace

TfrmLabelEditor::TfrmLabelEditor(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 QWidget* owner)
    : shell::TfrmBasePopup(ui, owner),
      m_context(context),
      m_ui(ui),
      m_pages(new shell::VetoTabWidget(this)) {
    setWindowTitle(QStringLiteral("Label Editor"));
    m_pages->setObjectName(QStringLiteral("sLabelEditorPage"));
    m_pages->Bar().SetTabColor(shell::ColorFromBgr(m_ui.FormColor));
    setSizeGripEnabled(true);
    resize(810, 605);
    auto* ok = new controls::TColorButton(QStringLiteral("Ok"), this);
    m_ok = ok;
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setFixedSize(75, 25);
    // A press leaves the focus where it is: a question shown as the button goes down takes the
    // release, so that the click never comes. The click, like Enter in any edit, accepts.
    ok->setFocusPolicy(Qt::TabFocus);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmLabelEditor::accept);
    // The pages fill the editor as it is sized, Ok below them at its right: a row of buttons
    // that stays in sight where the pages scroll on a small screen.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 9);
    layout->setSpacing(6);
    layout->addWidget(m_pages, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 11, 0);
    row->addStretch(1);
    row->addWidget(ok);
    layout->addLayout(row);
}

void TfrmLabelEditor::Build(IQVXSite& site, const IQVXUnitObj* selected) {
    m_site = &site;
    for (const eObjectType type : kUnitTypes) {
        com::ComPtr<IDispatch> unit;
        shell::Check(site.get_GetFirstUnit(type, unit.ReleaseAndGetAddressOf()));
        while (unit) {
            const auto unitObj = unit.As<IQVXUnitObj>();
            auto* page = new TfrmLabelEditorForm(m_context, m_ui, m_pages);
            page->Setup(*unitObj);
            const int index = m_pages->addTab(page, shell::UnitCaption(unitObj.Get()));
            if (unitObj.Get() == selected) {
                m_pages->setCurrentIndex(index);
            }
            com::ComPtr<IDispatch> next;
            shell::Check(site.get_GetNextUnit(type, unit.Get(), next.ReleaseAndGetAddressOf()));
            unit = next;
        }
    }
}

// The channel names being typed on the page in sight are written first, then its unit's name is
// checked and written, then every other page's channel names: a name refused or a write that
// fails keeps the editor open to be mended, else it closes whatever the answer to the restart
// that asks.
void TfrmLabelEditor::accept() {
    const int current = m_pages->currentIndex();
    if (TfrmLabelEditorForm* page = Page(current)) {
        page->LeaveFor(*m_ok);
        if (!WriteChannelNames(current) || !page->AcceptUnitName()) {
            return;
        }
    }
    for (int index = 0; index < m_pages->count(); ++index) {
        if (index != current && !WriteChannelNames(index)) {
            return;
        }
    }
    shell::TfrmBasePopup::accept();
}

void TfrmLabelEditor::reject() {
    for (int index = 0; index < m_pages->count(); ++index) {
        if (TfrmLabelEditorForm* page = Page(index)) {
            page->Abandon();
        }
    }
    shell::TfrmBasePopup::reject();
}

bool TfrmLabelEditor::WriteChannelNames(int index) {
    TfrmLabelEditorForm* page = Page(index);
    return !page || page->WriteChannelNames([this, index] { m_pages->setCurrentIndex(index); });
}

TfrmLabelEditorForm* TfrmLabelEditor::Page(int index) const {
    return dynamic_cast<TfrmLabelEditorForm*>(m_pages->widget(index));
}

bool TfrmLabelEditor::event(QEvent* event) {
    const bool handled = shell::TfrmBasePopup::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::WindowActivate) {
        KeepLeastHeight();
    }
    return handled;
}

// The pages scroll themselves: the editor as a whole never needs to. So its least height is
// the design's only where its screen has that room beside the frame the window manager gave
// it, else the screen's room (its layout's least at the smallest); and until the window is
// framed, its layout's least alone, which fits it to its screen without scrolling it. The
// frame is known as the window manager places it, before the window is fitted to its screen
// again with that frame.
void TfrmLabelEditor::KeepLeastHeight() {
    const QWindow* handle = windowHandle();
    const QScreen* shown = screen();
    if (!handle || handle->frameMargins().isNull() || !shown || !layout()) {
        return;
    }
    const QMargins frame = handle->frameMargins();
    const int room = shown->availableGeometry().height() - frame.top() - frame.bottom();
    const int design = controls::FormScaling::ForWidget(*this, QSize(0, kLeastHeight)).height();
    const int least = std::max(layout()->totalMinimumSize().height(), std::min(design, room));
    if (minimumHeight() != least) {
        setMinimumHeight(least);
    }
}

void TfrmLabelEditor::showEvent(QShowEvent* event) {
    shell::TfrmBasePopup::showEvent(event);
    if (TfrmLabelEditorForm* page = Page(m_pages->currentIndex())) {
        page->UnitNameEdit().setFocus();
    }
}

TfrmLabelEditor* ShowLabelEditor(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 IQVXSite& site,
                                 const IQVXUnitObj* selected) {
    static QPointer<TfrmLabelEditor> open;
    if (!open) {
        auto* editor = new TfrmLabelEditor(context, ui);
        if (!shell::Guarded(context.prompter, [&] { editor->Build(site, selected); })) {
            delete editor;
            return nullptr;
        }
        open = editor;
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

}  // namespace views
