/*
 * Keeps a number within its limits and in step with the text that shows it. Each new value passes
 * through Limited in SetValue, which stores it, rebuilds the text and reports the change. Typed
 * text waits under the m_typed mark until CommitTyped reads it back through ReadText. An empty
 * nullable field is held as a number one increment below the minimum.
 */
#include "console/shell/controls/spin_value_model.h"

#include <algorithm>
#include <cmath>

namespace controls {

SpinValueModel::SpinValueModel() {
    RewriteText();
}

double SpinValueModel::Limited(double x) const {
    // Both limits at 0 switch clamping off, though a nullable field still turns a result below 0
    // into the empty value.
    if (!(m_minValue == 0 && m_maxValue == 0)) {
        if (x > m_maxValue) {
            x = m_maxValue;
        } else if (x < m_minValue) {
            x = m_nullable ? EmptyValue() : m_minValue;
        }
    }
    // In the default rounding mode halves go to the even multiple: with increment 2, 5 gives 2.5,
    // then 2, then 4.
    if (m_incOnly && m_increment != 0) {
        x = m_increment * std::nearbyint(x / m_increment);
    }
    if (m_incOnly) {
        const double r = x - m_increment * std::trunc(x / m_increment);
        if (r != 0) {
            x = x - r < m_minValue ? m_minValue : x - r;
        }
    }
    // Rounding can shift the empty value, so it is restored here: minimum 1 and increment 4 give
    // −3, which rounds to −4 and returns as −3.
    if (m_nullable && x < m_minValue) {
        x = EmptyValue();
    }
    return x;
}

void SpinValueModel::SetValue(double x) {
    x = Limited(x);
    // An unchanged value still rewrites the text, or typed text that was limited back to it would
    // stay on show.
    if (x == m_value) {
        RewriteText();
        return;
    }
    m_value = x;
    RewriteText();
    m_lastAccepted = x;
    if (!m_configuring && OnChange) {
        OnChange();
    }
}

void SpinValueModel::SetMinValue(double minValue) {
    m_minValue = minValue;
    SetValue(m_value);
}

void SpinValueModel::SetMaxValue(double maxValue) {
    m_maxValue = maxValue;
    SetValue(m_value);
}

void SpinValueModel::SetIncrement(double increment) {
    m_increment = increment == 0 ? 1.0 : increment;
}

void SpinValueModel::SetPrecision(int precision) {
    m_precision = precision;
    RewriteText();
}

void SpinValueModel::SetIncOnly(bool incOnly) {
    m_incOnly = incOnly;
    if (incOnly) {
        SetValue(m_value);
    }
}

void SpinValueModel::SetNullable(bool nullable) {
    m_nullable = nullable;
    RewriteText();
}

void SpinValueModel::SetUnitText(const QString& unitText) {
    m_unitText = unitText;
    RewriteText();
}

void SpinValueModel::SetUnitTextAlignment(TUnitTextAlignment alignment) {
    m_alignment = alignment;
    RewriteText();
}

void SpinValueModel::Configure(
    int precision, double increment, double minValue, double maxValue, double value) {
    m_configuring = true;
    // The increment goes first because Limited, run by the later setters, rounds with it and
    // derives the empty value from it.
    SetIncrement(increment);
    SetPrecision(precision);
    SetMinValue(minValue);
    SetMaxValue(maxValue);
    SetValue(value);
    m_configuring = false;
}

void SpinValueModel::RewriteText() {
    if (m_nullable && m_value < m_minValue) {
        m_text.clear();
    } else {
        const QString number = QString::number(m_value, 'f', m_precision);
        m_text = m_alignment == utaLeft ? number + m_unitText : m_unitText + number;
    }
    m_typed = false;
    if (OnTextRewritten) {
        OnTextRewritten(m_text);
    }
}

double SpinValueModel::ReadText() {
    QString text = m_text.trimmed();
    if (text.isEmpty()) {
        return m_nullable ? EmptyValue() : m_lastAccepted;
    }
    const QString unit = m_unitText.trimmed();
    if (!unit.isEmpty()) {
        if (m_alignment == utaLeft && text.endsWith(unit, Qt::CaseInsensitive)) {
            text.chop(unit.size());
        } else if (m_alignment == utaRight && text.startsWith(unit, Qt::CaseInsensitive)) {
            text.remove(0, unit.size());
        }
    }
    bool ok = false;
    const double read = text.toDouble(&ok);
    if (!ok || !std::isfinite(read)) {
        RewriteText();
        return m_lastAccepted;
    }
    return read;
}

void SpinValueModel::SetText(const QString& text) {
    if (m_nullable && text.isEmpty()) {
        SetValue(EmptyValue());
        return;
    }
    bool ok = false;
    const double read = text.toDouble(&ok);
    SetValue(ok && std::isfinite(read) ? read : m_minValue);
}

void SpinValueModel::TextTyped(const QString& text) {
    m_text = text;
    m_typed = true;
}

void SpinValueModel::CommitTyped() {
    if (!m_typed) {
        return;
    }
    const double read = ReadText();
    if (read != m_value) {
        SetValue(read);
    }
}

void SpinValueModel::LeaveField() {
    // Saved first, as CommitTyped may clear the mark. If "5" is typed over 5.0 it stores nothing,
    // and only the rewrite below restores the format.
    const bool typed = m_typed;
    CommitTyped();
    if (typed) {
        RewriteText();
    }
}

void SpinValueModel::Step(int direction) {
    // The step counts from the typed number: within the limits, 7 typed over 3 with increment 1
    // ends at 8, and OnChange fires for both 7 and 8.
    CommitTyped();
    SetValue(m_value + direction * m_increment);
}

bool SpinValueModel::IsValidChar(QChar key, const QString& text, int selStart, int selLength) {
    // Selected characters are about to be replaced, so they do not count: a point may be typed
    // over the selected point of "1.5".
    const auto outsideSelection = [&](QChar c) {
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == c && (i < selStart || i >= selStart + selLength)) {
                return true;
            }
        }
        return false;
    };
    if (key.isDigit()) {
        return key.unicode() < 128;
    }
    if (key == u'.') {
        return !outsideSelection(u'.');
    }
    if (key == u'+' || key == u'-') {
        return selStart == 0 && !outsideSelection(u'+') && !outsideSelection(u'-');
    }
    return key.unicode() < 32 && key != u'\r';
}

std::pair<int, int> SpinValueModel::NumberPart() const {
    const int unitLength = static_cast<int>(m_unitText.size());
    const int textLength = static_cast<int>(m_text.size());
    // "2.5 dB" with the unit " dB" gives (0, 3); the clamp keeps an empty text from yielding a
    // negative length.
    if (m_alignment == utaLeft) {
        return {0, std::max(0, textLength - unitLength)};
    }
    return {std::min(unitLength, textLength), std::max(0, textLength - unitLength)};
}

}  // namespace controls
