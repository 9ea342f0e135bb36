#pragma once

#include <QString>
#include <functional>
#include <utility>

namespace controls {

// Where the unit text stands: after the number (utaLeft) or before it (utaRight).
enum TUnitTextAlignment { utaLeft = 0, utaRight = 1 };

// The value, limits and text of the spin edit, without a widget. The widget pushes the user's
// typing in (`TextTyped`, `MarkTyped`) and shows what `OnTextRewritten` hands out.
class SpinValueModel {
  public:
    SpinValueModel();

    // Fires after a changed value has been stored and the text rewritten, unless `Configure`
    // runs.
    std::function<void()> OnChange;
    // Fires whenever the text is rewritten from the value.
    std::function<void(const QString&)> OnTextRewritten;

    double Value() const { return m_value; }

    void SetValue(double x);

    double MinValue() const { return m_minValue; }

    void SetMinValue(double minValue);

    double MaxValue() const { return m_maxValue; }

    void SetMaxValue(double maxValue);

    // An increment of 0 is stored as 1.0.
    double Increment() const { return m_increment; }

    void SetIncrement(double increment);

    int Precision() const { return m_precision; }

    void SetPrecision(int precision);

    bool IncOnly() const { return m_incOnly; }

    void SetIncOnly(bool incOnly);

    bool Nullable() const { return m_nullable; }

    void SetNullable(bool nullable);

    const QString& UnitText() const { return m_unitText; }

    void SetUnitText(const QString& unitText);

    TUnitTextAlignment UnitTextAlignment() const { return m_alignment; }

    void SetUnitTextAlignment(TUnitTextAlignment alignment);

    // Sets increment, precision, limits and value in that order without firing OnChange.
    void Configure(int precision, double increment, double minValue, double maxValue, double value);

    // MinValue − Increment: the value of an empty Nullable field.
    double EmptyValue() const { return m_minValue - m_increment; }

    double LastAccepted() const { return m_lastAccepted; }

    // The text the field shows (as last written or typed).
    const QString& Text() const { return m_text; }

    // The value from a text: empty and Nullable gives the empty value; otherwise the number,
    // or MinValue when it cannot be read.
    void SetText(const QString& text);

    // The user changed the text; the typed mark is set.
    void TextTyped(const QString& text);

    // A key went down: the typed mark is set.
    void MarkTyped() { m_typed = true; }

    bool Typed() const { return m_typed; }

    // Sets the value from typed text when the typed mark is set and it reads differently.
    void CommitTyped();

    // Enter: the value from the text.
    void Enter() { CommitTyped(); }

    // Escape: back to the last accepted value.
    void Escape() { SetValue(m_lastAccepted); }

    // Leaving the field: commits typed text and rewrites it.
    void LeaveField();
    // One step up (+1) or down (−1) after committing typed text.
    void Step(int direction);

    // Whether `key` may enter `text` whose selection starts at `selStart` and is `selLength`
    // long.
    static bool IsValidChar(QChar key, const QString& text, int selStart, int selLength);

    // The number part of the shown text: (start, length).
    std::pair<int, int> NumberPart() const;

  private:
    double ReadText();
    void RewriteText();
    double Limited(double x) const;

    double m_value = 0;
    double m_minValue = 0;
    double m_maxValue = 0;
    double m_increment = 1.0;
    int m_precision = 1;
    bool m_incOnly = false;
    bool m_nullable = false;
    QString m_unitText;
    TUnitTextAlignment m_alignment = utaLeft;
    double m_lastAccepted = 0;
    bool m_typed = false;
    bool m_configuring = false;
    QString m_text;
};

}  // namespace controls
