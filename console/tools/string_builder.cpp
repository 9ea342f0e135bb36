/*
 * Shows the bound unit's program strings as labelled lines and writes a line back when its editing
 * ends. Text comes in through LoadStrings, which runs when the unit changes or the listener
 * reports a change, and goes out through LineLeft. ViewActivated points the listener's filter at
 * the current unit, so change notices depend on it having run. Loading uses setText, which does
 * not emit editingFinished, so a reload does not cause a write.
 */
#include "console/tools/string_builder.h"

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/user_interface.h"
#include "console/views/unit_notice.h"

namespace tools {

// With width 400, labelWidth 60, editHeight 20 and spacing 8, the edits are 400 - 68 - 16 = 316
// wide. The first label starts at 8, its edit at 30 and the next label at 58.
std::vector<StringRow> ArrangeStringRows(int width, int labelWidth, int editHeight, int spacing) {
    std::vector<StringRow> rows;
    int top = spacing;
    // The edits end as far from the right edge as the labels' right edge is from the left.
    const int editWidth = width - (spacing + labelWidth) - 2 * spacing;
    for (int k = 0; k < kProgramStringCount; ++k) {
        StringRow row;
        row.label = QRect(spacing, top, labelWidth, editHeight);
        // QRect::bottom() is top + height - 1, so 1 is added to reach the first free pixel row;
        // the 2 is the gap between label and edit.
        row.edit = QRect(spacing, row.label.bottom() + 1 + 2, editWidth, editHeight);
        top = row.edit.bottom() + 1 + spacing;
        rows.push_back(row);
    }
    return rows;
}

TQVXStringBuilder::TQVXStringBuilder(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     QWidget* parent)
    : shell::TfrmQVXView(parent), m_context(context), m_spacing(ui.Spacing) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating String Builder form"));
    }
    for (int k = 0; k < kProgramStringCount; ++k) {
        m_labels[static_cast<std::size_t>(k)] =
            new QLabel(QStringLiteral("Command %1").arg(k), this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtCommand%1").arg(k));
        // Pasted text is cut at the limit as well.
        edit->setMaxLength(kProgramStringLength);
        // Qt emits editingFinished on Return as well as on loss of focus, so both write the line.
        // The context object this is what lets the destructor cut the connection.
        connect(edit, &QLineEdit::editingFinished, this, [this, k] { LineLeft(k); });
        m_edits[static_cast<std::size_t>(k)] = edit;
    }
    connect(&QVXListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) {
                if (propId == PRP_ALL || propId == PRP_PROGRAMSTRING) {
                    shell::Guarded(m_context.prompter, [this] { LoadStrings(); });
                }
            });
    Arrange();
}

TQVXStringBuilder::~TQVXStringBuilder() {
    // An edit that loses the focus while the view goes must not write.
    for (QLineEdit* edit : m_edits) {
        edit->disconnect(this);
    }
}

// Row 0 supplies the size hints for all rows, so the constructor calls this only after it has made
// the labels and edits.
void TQVXStringBuilder::Arrange() {
    const std::vector<StringRow> rows = ArrangeStringRows(
        width(), m_labels[0]->sizeHint().width(), m_edits[0]->sizeHint().height(), m_spacing);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        m_labels[k]->setGeometry(rows[k].label);
        m_edits[k]->setGeometry(rows[k].edit);
    }
}

void TQVXStringBuilder::resizeEvent(QResizeEvent* event) {
    shell::TfrmQVXView::resizeEvent(event);
    Arrange();
}

void TQVXStringBuilder::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

void TQVXStringBuilder::UnitChanged() {
    shell::Guarded(m_context.prompter, [this] { LoadStrings(); });
}

// The old filter goes before the test for a unit, so a view without one does not keep listening to
// the unit it showed earlier.
void TQVXStringBuilder::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    QVXListener.Clear();
    if (!Unit()) {
        return;
    }
    shell::Guarded(m_context.prompter, [this] {
        const views::UnitAddress address = views::AddressOf(*Unit());
        QVXListener.AddDataFilterS(address.typeId,
                                   address.deviceId,
                                   grp_UNKNOWN,
                                   255,
                                   255,
                                   PRP_PROGRAMSTRING,
                                   QStringLiteral("SBuider: PSTRINGS"));
    });
}

void TQVXStringBuilder::LoadStrings() {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        return;
    }
    for (int k = 0; k < kProgramStringCount; ++k) {
        BSTR text;
        shell::Check(unit->get_ProgramString(static_cast<short>(k + 1), &text));
        m_edits[static_cast<std::size_t>(k)]->setText(QString::fromStdU16String(text));
    }
}

void TQVXStringBuilder::LineLeft(int k) {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        return;
    }
    // The view's own write is not read back while it is under way.
    SuspendListener(true);
    shell::Guarded(m_context.prompter, [&] {
        const BSTR text = Line(k).text().toStdU16String();
        shell::Check(unit->put_ProgramString(static_cast<short>(k + 1), text));
    });
    // Runs after a failed write too, since Guarded returns then; a listener left suspended would
    // miss later changes.
    SuspendListener(false);
}

}  // namespace tools
