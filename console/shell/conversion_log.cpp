/*
 * Collects conversion messages in a single window that is built on the first line reported and
 * reused while it exists. AddConversionLogLine is the way in: it finds or creates the window
 * through TheConversionLog, appends the text and shows it. Printing is handed to a callback in the
 * context's entry points.
 */
#include "console/shell/conversion_log.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/shell/console_context.h"

namespace shell {

namespace {

QPointer<TfrmConversionLog>& TheConversionLog() {
    // QPointer turns null by itself when the window is destroyed, so the next line makes a new one
    // instead of reaching a dead window.
    static QPointer<TfrmConversionLog> window;
    return window;
}

}  // namespace

TfrmConversionLog::TfrmConversionLog(ConsoleContext& context, QWidget* owner)
    : TfrmBasePopup(TUserInterface(), owner), m_context(context) {
    setWindowTitle(QStringLiteral("Conversion Log"));
    resize(441, 485);
    auto* layout = new QVBoxLayout(this);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("mmoLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_log, 1);
    auto* buttons = new QHBoxLayout;
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_print->setToolTip(QStringLiteral("Print Message Log to Default Printer"));
    // Decided once, at construction: a print callback set later does not enable the button of a
    // window already open.
    m_print->setEnabled(static_cast<bool>(m_context.entryPoints.PrintConversionLog));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (m_context.entryPoints.PrintConversionLog) {
            m_context.entryPoints.PrintConversionLog(m_log->toPlainText());
        }
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmConversionLog::AddConversionLogLine(ConsoleContext& context,
                                             const QString& text,
                                             QWidget* owner) {
    // Only the call that creates the window uses `context` and `owner`; later calls append to the
    // existing one whatever they pass.
    if (!TheConversionLog()) {
        TheConversionLog() = new TfrmConversionLog(context, owner);
    }
    TheConversionLog()->m_log->appendPlainText(text);
    TheConversionLog()->show();
}

TfrmConversionLog* TfrmConversionLog::Instance() {
    return TheConversionLog();
}

}  // namespace shell
