/*
 * Implements a field that holds four inner controls at once and shows one of them, picked by
 * m_type. Calls on the editor go through Current() to the wrapper of the shown kind, which turns
 * them into calls on its Qt or spin control. Changes travel the other way: a control's signal or
 * callback reaches InnerChanged, which passes it to OnChange unless m_inUpdate says that the
 * editor itself is making the change. The wrappers belong to the editor's unique pointers, while
 * the controls are its Qt children and are deleted later, by the QWidget base.
 */
#include "console/cmdedit/argument_editor.h"

#include <QAbstractItemView>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "console/cmdedit/command_editor_error.h"

namespace cmdedit {

namespace {

constexpr int kDefaultWidth = 100;

// The editor's own setters run inside one of these, so the inner controls' change events do
// not count as the user's.
class InUpdate {
  public:
    // Keeps the flag's earlier value, so guards can nest: an inner guard restores true, and only
    // the outermost one brings back false.
    explicit InUpdate(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }

    ~InUpdate() { m_flag = m_was; }

    InUpdate(const InUpdate&) = delete;
    InUpdate& operator=(const InUpdate&) = delete;

  private:
    bool& m_flag;
    bool m_was;
};

}  // namespace

TvnTextProperties::TvnTextProperties(TvnArgumentEditor& editor)
    : TvnTypeProperties(editor), m_edit(new QLineEdit(&editor)) {
    // textEdited, unlike textChanged, is not emitted by setText, so only typing and similar edits
    // arrive here.
    QObject::connect(m_edit, &QLineEdit::textEdited, &editor, [&editor] { editor.InnerChanged(); });
}

void TvnTextProperties::SetVisible(bool visible) {
    TvnTypeProperties::SetVisible(visible);
    m_edit->setVisible(visible);
}

TvnComboProperties::TvnComboProperties(TvnArgumentEditor& editor)
    : TvnTypeProperties(editor), m_combo(new QComboBox(&editor)) {
    m_combo->setEditable(false);
    // activated comes from a choice by the user, even of the entry already selected;
    // setCurrentIndex does not emit it.
    QObject::connect(m_combo, &QComboBox::activated, &editor, [&editor] { editor.InnerChanged(); });
}

QString TvnComboProperties::GetText() const {
    if (m_combo->currentIndex() < 0) {
        return {};
    }
    const QString entry = m_combo->currentText();
    const auto equals = entry.indexOf(u'=');
    return equals < 0 ? entry : entry.left(equals);
}

// Starts from no selection, so a text that matches nothing leaves the combo empty. An exact match
// wins over an earlier prefix match: with "Mute=1" and "Mu=2", the text "Mu" notes entry 0 as a
// prefix but selects entry 1. The comparison is case-sensitive.
void TvnComboProperties::SetText(const QString& text) {
    m_combo->setCurrentIndex(-1);
    if (text.isEmpty()) {
        return;
    }
    int prefixMatch = -1;
    for (int i = 0; i < m_combo->count(); ++i) {
        const QString entry = m_combo->itemText(i);
        const auto equals = entry.indexOf(u'=');
        if (entry == text || (equals >= 0 && entry.left(equals) == text)) {
            m_combo->setCurrentIndex(i);
            return;
        }
        if (prefixMatch < 0 && entry.startsWith(text)) {
            prefixMatch = i;
        }
    }
    m_combo->setCurrentIndex(prefixMatch);
}

void TvnComboProperties::SetVisible(bool visible) {
    TvnTypeProperties::SetVisible(visible);
    m_combo->setVisible(visible);
}

QStringList TvnComboProperties::Items() const {
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i) {
        items << m_combo->itemText(i);
    }
    return items;
}

// The old selection is lost. Filling an emptied combo box makes Qt select its first entry, so a
// caller that wants another entry, or none, must set it after this call.
void TvnComboProperties::SetItems(const QStringList& items) {
    m_combo->clear();
    m_combo->addItems(items);
}

int TvnComboProperties::GetInteger(int index) const {
    switch (index) {
        case 0:
            return m_combo->currentIndex();
        case 1:
            return m_combo->view()->minimumWidth();
        default:
            ThrowUnexpectedIndex(index);
    }
}

void TvnComboProperties::SetInteger(int index, int value) {
    switch (index) {
        case 0:
            m_combo->setCurrentIndex(value);
            return;
        case 1:
            m_combo->view()->setMinimumWidth(value);
            return;
        default:
            ThrowUnexpectedIndex(index);
    }
}

TvnSpinProperties::TvnSpinProperties(TvnArgumentEditor& editor,
                                     controls::Prompter& prompter,
                                     controls::TimerSource& timers)
    : TvnTypeProperties(editor), m_spin(new controls::TvnSpinEdit(prompter, timers, &editor)) {
    m_spin->Model().SetPrecision(0);
    // Assigned after the precision is set, so that step cannot call into an editor whose
    // constructor is still running.
    m_spin->OnChange = [&editor] { editor.InnerChanged(); };
}

// The flag follows each text: an empty one turns nullable on, and "5" turns it off again even if
// it was on before.
void TvnSpinProperties::SetTextNullable(const QString& text) {
    m_spin->Model().SetNullable(text.isEmpty());
    m_spin->SetText(text);
}

void TvnSpinProperties::SetWidth(int width) {
    m_spin->resize(width, m_spin->height());
    m_spin->update();
}

void TvnSpinProperties::SetHeight(int height) {
    m_spin->resize(m_spin->width(), height);
    m_spin->update();
}

void TvnSpinProperties::SetVisible(bool visible) {
    TvnTypeProperties::SetVisible(visible);
    m_spin->setVisible(visible);
    m_spin->update();
}

double TvnSpinProperties::GetDouble(int index) const {
    const controls::SpinValueModel& model = m_spin->Model();
    switch (index) {
        case 0:
            return model.MinValue();
        case 1:
            return model.MaxValue();
        case 2:
            return model.Increment();
        case 3: {
            bool ok = false;
            const double value = m_spin->text().toDouble(&ok);
            return ok && std::isfinite(value) ? value : model.MinValue();
        }
        default:
            ThrowUnexpectedIndex(index);
    }
}

void TvnSpinProperties::SetDouble(int index, double value) {
    controls::SpinValueModel& model = m_spin->Model();
    switch (index) {
        case 0:
            model.SetMinValue(value);
            return;
        case 1:
            model.SetMaxValue(value);
            return;
        case 2:
            model.SetIncrement(value);
            return;
        case 3: {
            // Rounds by scaling: with 2 decimals and limits 0 to 100, 12.346 becomes 1234.6, then
            // 1235, then 12.35. In the default rounding mode ties go to the even number, so with 0
            // decimals 2.5 gives 2. Limits and decimals must be set before the value, and
            // std::clamp needs a minimum not above the maximum.
            const double scale = std::pow(10.0, Decimals());
            const double clamped = std::clamp(value, model.MinValue(), model.MaxValue());
            model.SetValue(std::nearbyint(clamped * scale) / scale);
            return;
        }
        default:
            ThrowUnexpectedIndex(index);
    }
}

void TvnSpinProperties::SetDecimals(int decimals) {
    m_spin->Model().SetPrecision(std::max(0, decimals));
}

void TvnSpinProperties::Configure(
    int decimals, double increment, double min, double max, double value) {
    m_spin->Configure(decimals, increment, min, max, value);
}

TvnStaticProperties::TvnStaticProperties(TvnArgumentEditor& editor)
    : TvnTypeProperties(editor), m_label(new QLabel(&editor)) {
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this, QLabel guesses the format, and a text that looks like markup would be shown as
    // rich text.
    m_label->setTextFormat(Qt::PlainText);
}

void TvnStaticProperties::SetVisible(bool visible) {
    TvnTypeProperties::SetVisible(visible);
    m_label->setVisible(visible);
}

TvnArgumentEditor::TvnArgumentEditor(controls::Prompter& prompter,
                                     controls::TimerSource& timers,
                                     QWidget* parent)
    : QWidget(parent),
      m_text(std::make_unique<TvnTextProperties>(*this)),
      m_spin(std::make_unique<TvnSpinProperties>(*this, prompter, timers)),
      m_combo(std::make_unique<TvnComboProperties>(*this)),
      m_static(std::make_unique<TvnStaticProperties>(*this)) {
    // All four controls start hidden, so that later switches need only hide the old kind and show
    // the new one.
    for (TvnTypeProperties* kind : {static_cast<TvnTypeProperties*>(m_text.get()),
                                    static_cast<TvnTypeProperties*>(m_spin.get()),
                                    static_cast<TvnTypeProperties*>(m_combo.get()),
                                    static_cast<TvnTypeProperties*>(m_static.get())}) {
        kind->SetVisible(false);
    }
    SetEditorType(etCombo);
    resize(kDefaultWidth, m_combo->Combo().sizeHint().height());
    FitHeight();
}

TvnArgumentEditor::~TvnArgumentEditor() {
    // The inner controls go with this widget; their change events must not reach it meanwhile.
    m_inUpdate = true;
    OnChange = nullptr;
    // The spin control is deleted by the QWidget base, after this class's members are gone; its
    // callback holds a reference to the editor and must not run then.
    m_spin->Spin().OnChange = nullptr;
}

TvnTypeProperties& TvnArgumentEditor::Current() const {
    switch (m_type) {
        case etText:
            return *m_text;
        case etCombo:
            return *m_combo;
        case etSpinEdit:
            return *m_spin;
        case etStatic:
            return *m_static;
    }
    ThrowUnexpectedIndex(static_cast<int>(m_type));
}

void TvnArgumentEditor::SetEditorType(TvnEditorType type) {
    // Checked before anything changes, so a bad kind throws with the current one still shown and
    // m_type still valid for Current().
    if (type < etText || type > etStatic) {
        ThrowUnexpectedIndex(static_cast<int>(type));
    }
    const InUpdate guard(m_inUpdate);
    // Current() depends on m_type, so the old kind must be hidden before the assignment and the
    // new one shown and sized after it.
    Current().SetVisible(false);
    m_type = type;
    Current().SetVisible(true);
    Current().SetWidth(width());
    Current().SetHeight(height());
}

void TvnArgumentEditor::SetText(const QString& text) {
    const InUpdate guard(m_inUpdate);
    Current().SetText(text);
}

void TvnArgumentEditor::SetTextNullable(const QString& text) {
    const InUpdate guard(m_inUpdate);
    Current().SetTextNullable(text);
    // Only the spin kind overrides SetTextNullable, and it sets the text itself. For the others
    // the base version does nothing, so the text is set here.
    if (m_type != etSpinEdit) {
        Current().SetText(text);
    }
}

void TvnArgumentEditor::SetWidth(int width) {
    resize(width, height());
    // A hidden editor gets its resize event only when shown; its kinds' widths count now.
    FitControls();
}

void TvnArgumentEditor::SetVisible(bool visible) {
    // A request to show an editor that is not allowed turns into a hide, for the widget and its
    // inner control alike.
    visible = visible && m_allowed;
    setVisible(visible);
    Current().SetVisible(visible);
}

void TvnArgumentEditor::SetAllowed(bool allowed) {
    m_allowed = allowed;
    if (!allowed) {
        SetVisible(false);
    }
}

void TvnArgumentEditor::InnerChanged() {
    if (!m_inUpdate && OnChange) {
        OnChange();
    }
}

// The size hint depends on the font, so changeEvent calls this again on a font change. Fixing the
// height also means a later resize can alter only the width.
void TvnArgumentEditor::FitHeight() {
    const int height = m_combo->Combo().sizeHint().height();
    setFixedHeight(height);
}

void TvnArgumentEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitHeight();
    }
}

void TvnArgumentEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitControls();
}

// Sizes all four kinds, not just the shown one, so the hidden ones already fit when they are
// switched to. The guard keeps any change callback caused by the resizing from counting as a user
// edit.
void TvnArgumentEditor::FitControls() {
    const InUpdate guard(m_inUpdate);
    for (TvnTypeProperties* kind : {static_cast<TvnTypeProperties*>(m_text.get()),
                                    static_cast<TvnTypeProperties*>(m_spin.get()),
                                    static_cast<TvnTypeProperties*>(m_combo.get()),
                                    static_cast<TvnTypeProperties*>(m_static.get())}) {
        kind->Control().setGeometry(0, 0, width(), height());
    }
}

}  // namespace cmdedit
