#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>

#include "console/shell/controls/spin_edit.h"

namespace cmdedit {

enum TvnEditorType { etText = 0, etCombo = 1, etSpinEdit = 2, etStatic = 3 };

class TvnArgumentEditor;

// One kind of inner control of an argument editor: how the editor's text, size and visibility
// reach it.
class TvnTypeProperties {
  public:
    explicit TvnTypeProperties(TvnArgumentEditor& editor) : m_editor(editor) {}

    virtual ~TvnTypeProperties() = default;

    virtual QString GetText() const = 0;
    virtual void SetText(const QString& text) = 0;

    virtual void SetTextNullable(const QString&) {}

    virtual int GetWidth() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetHeight(int height) = 0;

    virtual void SetVisible(bool visible) { m_visible = visible; }

    virtual QWidget& Control() = 0;

  protected:
    TvnArgumentEditor& m_editor;
    bool m_visible = false;
};

class TvnTextProperties final : public TvnTypeProperties {
  public:
    explicit TvnTextProperties(TvnArgumentEditor& editor);

    QString GetText() const override { return m_edit->text(); }

    void SetText(const QString& text) override { m_edit->setText(text); }

    int GetWidth() const override { return m_edit->width(); }

    void SetWidth(int width) override { m_edit->resize(width, m_edit->height()); }

    int GetHeight() const override { return m_edit->height(); }

    void SetHeight(int height) override { m_edit->resize(m_edit->width(), height); }

    void SetVisible(bool visible) override;

    QWidget& Control() override { return *m_edit; }

    int MaxLen() const { return m_edit->maxLength(); }

    void SetMaxLen(int maxLen) { m_edit->setMaxLength(maxLen); }

    QLineEdit& Edit() { return *m_edit; }

  private:
    QLineEdit* m_edit;
};

class TvnComboProperties final : public TvnTypeProperties {
  public:
    explicit TvnComboProperties(TvnArgumentEditor& editor);

    // The selected entry up to its first "="; empty when nothing is selected.
    QString GetText() const override;
    // Selects the entry whose whole text, or its text before "=", equals `text`; when none does,
    // the first entry that begins with it; an empty text selects nothing.
    void SetText(const QString& text) override;

    int GetWidth() const override { return m_combo->width(); }

    void SetWidth(int width) override { m_combo->resize(width, m_combo->height()); }

    int GetHeight() const override { return m_combo->height(); }

    void SetHeight(int height) override { m_combo->resize(m_combo->width(), height); }

    void SetVisible(bool visible) override;

    QWidget& Control() override { return *m_combo; }

    QStringList Items() const;
    void SetItems(const QStringList& items);
    // Index 0: ItemIndex, index 1: DropdownWidth (the popup's minimum width); any other index is
    // "Unexpected index: N".
    int GetInteger(int index) const;
    void SetInteger(int index, int value);

    int ItemIndex() const { return GetInteger(0); }

    void SetItemIndex(int index) { SetInteger(0, index); }

    int DropdownWidth() const { return GetInteger(1); }

    void SetDropdownWidth(int width) { SetInteger(1, width); }

    QComboBox& Combo() { return *m_combo; }

  private:
    QComboBox* m_combo;
};

class TvnSpinProperties final : public TvnTypeProperties {
  public:
    TvnSpinProperties(TvnArgumentEditor& editor,
                      controls::Prompter& prompter,
                      controls::TimerSource& timers);

    QString GetText() const override { return m_spin->text(); }

    void SetText(const QString& text) override { m_spin->SetText(text); }

    // Nullable exactly when the text is empty, then the text.
    void SetTextNullable(const QString& text) override;

    int GetWidth() const override { return m_spin->width(); }

    void SetWidth(int width) override;

    int GetHeight() const override { return m_spin->height(); }

    void SetHeight(int height) override;
    void SetVisible(bool visible) override;

    QWidget& Control() override { return *m_spin; }

    // Index 0 ValueMin, 1 ValueMax, 2 Increment, 3 Value; any other is "Unexpected index: N".
    double GetDouble(int index) const;
    void SetDouble(int index, double value);

    double ValueMin() const { return GetDouble(0); }

    void SetValueMin(double value) { SetDouble(0, value); }

    double ValueMax() const { return GetDouble(1); }

    void SetValueMax(double value) { SetDouble(1, value); }

    double Increment() const { return GetDouble(2); }

    void SetIncrement(double value) { SetDouble(2, value); }

    // Read: the text as a number (the minimum when it is none). Write: clamped, rounded to
    // Decimals places and shown with them.
    double Value() const { return GetDouble(3); }

    void SetValue(double value) { SetDouble(3, value); }

    int Decimals() const { return m_spin->Model().Precision(); }

    void SetDecimals(int decimals);

    void SetNullable(bool nullable) { m_spin->Model().SetNullable(nullable); }

    // Decimals, increment, limits and value in one step, without a change event.
    void Configure(int decimals, double increment, double min, double max, double value);

    controls::TvnSpinEdit& Spin() { return *m_spin; }

  private:
    controls::TvnSpinEdit* m_spin;
};

class TvnStaticProperties final : public TvnTypeProperties {
  public:
    explicit TvnStaticProperties(TvnArgumentEditor& editor);

    QString GetText() const override { return m_label->text(); }

    void SetText(const QString& text) override { m_label->setText(text); }

    int GetWidth() const override { return m_label->width(); }

    void SetWidth(int width) override { m_label->resize(width, m_label->height()); }

    int GetHeight() const override { return m_label->height(); }

    void SetHeight(int height) override { m_label->resize(m_label->width(), height); }

    void SetVisible(bool visible) override;

    QWidget& Control() override { return *m_label; }

    int Len() const { return static_cast<int>(m_label->text().size()); }

    void SetAlignment(Qt::Alignment alignment) { m_label->setAlignment(alignment); }

  private:
    QLabel* m_label;
};

// The field of one value argument: a text edit, a combo box, a spin edit or a static text, the
// kind switched at run time. Each kind keeps its own value while another is shown. Its height
// is the combo box's. GUI thread only; the prompter and timer source outlive it.
class TvnArgumentEditor : public QWidget {
  public:
    TvnArgumentEditor(controls::Prompter& prompter,
                      controls::TimerSource& timers,
                      QWidget* parent = nullptr);
    ~TvnArgumentEditor() override;

    // A user edit of the inner control (never the editor's own setters).
    std::function<void()> OnChange;

    TvnEditorType EditorType() const { return m_type; }

    // A kind outside the four is "Unexpected index: N".
    void SetEditorType(TvnEditorType type);

    QString Text() const { return Current().GetText(); }

    void SetText(const QString& text);
    void SetTextNullable(const QString& text);

    int Width() const { return Current().GetWidth(); }

    void SetWidth(int width);

    void SetNullable(bool nullable) { m_spin->SetNullable(nullable); }

    // The editor and the current kind's inner control; nothing shows an editor that is not
    // allowed.
    void SetVisible(bool visible);

    // Set at creation. Clearing it hides the editor at once; setting it again shows nothing
    // until the next population or visibility change.
    bool Allowed() const { return m_allowed; }

    void SetAllowed(bool allowed);

    TvnTextProperties& PropertiesText() { return *m_text; }

    TvnComboProperties& PropertiesCombo() { return *m_combo; }

    TvnSpinProperties& PropertiesSpin() { return *m_spin; }

    TvnStaticProperties& PropertiesStatic() { return *m_static; }

    // For the kinds' inner controls: a change that is the user's.
    void InnerChanged();

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TvnTypeProperties& Current() const;
    void FitHeight();
    void FitControls();

    std::unique_ptr<TvnTextProperties> m_text;
    std::unique_ptr<TvnSpinProperties> m_spin;
    std::unique_ptr<TvnComboProperties> m_combo;
    std::unique_ptr<TvnStaticProperties> m_static;
    TvnEditorType m_type = etCombo;
    bool m_inUpdate = false;
    bool m_allowed = true;
};

}  // namespace cmdedit
