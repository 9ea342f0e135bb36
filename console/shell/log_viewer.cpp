#include "console/shell/log_viewer.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/system_settings.h"

namespace shell {

namespace {

constexpr int kLogViewerHelpContext = 24;

// The columns of the query; the grid shows the first two.
enum Column { kTime, kMessage, kEventCode, kExtraData, kTitle };

// The log's rows with the title of each code, oldest first.
constexpr const char* kQuery =
    "SELECT Timestamp, Message, EventCode, ExtraData, "
    "(SELECT Title FROM EventMessage WHERE EventMessage.EventCode = Log.EventCode LIMIT 1) "
    "FROM Log ORDER BY Timestamp, ID";

// The time as short date followed by long time; stored text that is no time stays as it is.
QString TimeText(const QString& stored) {
    const QDateTime time = QDateTime::fromString(stored, Qt::ISODateWithMs);
    if (!time.isValid()) {
        return stored;
    }
    const QLocale locale;
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), QLocale::LongFormat);
}

// The event-code box's text: the code, and the title of the code when it has one.
QString EventCodeText(const LogViewRow& row) {
    if (row.eventCode.isNull()) {
        return {};
    }
    const QString number = QString::number(row.eventCode.toInt());
    return row.title.isEmpty() ? number : number + QStringLiteral(": ") + row.title;
}

// The width of a line edit that shows `text` whole.
int WidthShowing(const QLineEdit& box, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QMargins margins = box.textMargins() + box.contentsMargins();
    // QLineEdit keeps a margin of 2 pixels on either side of its text.
    const int inner =
        box.fontMetrics().horizontalAdvance(text) + 4 + margins.left() + margins.right();
    return box.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, box.height()), &box)
        .width();
}

}  // namespace

TfrmLogViewer::TfrmLogViewer(ConsoleContext& context, QWidget* owner)
    : TfrmBasePopup(context.SystemSettings().UserInterface(), owner), m_context(context) {
    setWindowTitle(QStringLiteral("Event Log"));
    setMinimumSize(640, 390);
    auto* layout = new QVBoxLayout(this);
    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdLog"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->viewport()->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    auto* details = new QHBoxLayout;
    m_eventCode = new QLineEdit(this);
    m_eventCode->setObjectName(QStringLiteral("txtEventCode"));
    // Its least width comes from its text (Reload): polished first, so that the form scaling
    // does not grow that width once more.
    m_eventCode->ensurePolished();
    m_message = new QLineEdit(this);
    for (QLineEdit* box : {m_eventCode, m_message}) {
        box->setReadOnly(true);
    }
    details->addWidget(new QLabel(QStringLiteral("Event Code"), this));
    details->addWidget(m_eventCode);
    details->addWidget(new QLabel(QStringLiteral("Message"), this));
    details->addWidget(m_message, 1);
    layout->addLayout(details);

    m_extraPanel = new QWidget(this);
    m_extraPanel->setObjectName(QStringLiteral("pnlExtraData"));
    auto* extra = new QVBoxLayout(m_extraPanel);
    extra->setContentsMargins(0, 0, 0, 0);
    extra->addWidget(new QLabel(QStringLiteral("Extra Data"), m_extraPanel));
    m_extraData = new QPlainTextEdit(m_extraPanel);
    m_extraData->setReadOnly(true);
    m_extraData->setMaximumHeight(60);
    extra->addWidget(m_extraData);
    layout->addWidget(m_extraPanel);

    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    m_print = new QPushButton(QStringLiteral("Print"), this);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    buttons->addWidget(clear);
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    m_print->setEnabled(static_cast<bool>(m_context.entryPoints.PrintEventLog));
    connect(clear, &QPushButton::clicked, this, &TfrmLogViewer::Clear);
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (m_context.entryPoints.PrintEventLog) {
            m_context.entryPoints.PrintEventLog();
        }
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    Reload();
    // As wide as the times it shows, with the cells' margins, so that none wraps.
    m_grid->resizeColumnToContents(kTime);
}

void TfrmLogViewer::ShowEventLog(ConsoleContext& context, QWidget* owner) {
    const int previousHelp = context.CurrentHelpContext;
    auto* viewer = new TfrmLogViewer(context, owner);
    context.CurrentHelpContext = kLogViewerHelpContext;
    viewer->exec();
    context.CurrentHelpContext = previousHelp;
}

// The rows are copied out and the statement finished, so that no read of the settings
// connection stays open (and behind later writes) while the dialog is shown.
void TfrmLogViewer::Reload() {
    m_model->clear();
    m_rows.clear();
    QSqlQuery query(m_context.SystemSettings().Database());
    query.setForwardOnly(true);
    if (query.exec(QString::fromLatin1(kQuery))) {
        while (query.next()) {
            LogViewRow row{query.value(kTime).toString(),
                           query.value(kMessage).toString(),
                           query.value(kEventCode),
                           query.value(kExtraData).toString(),
                           query.value(kTitle).toString()};
            m_model->appendRow(
                {new QStandardItem(TimeText(row.time)), new QStandardItem(row.message)});
            m_rows.push_back(std::move(row));
        }
    }
    query.finish();
    m_model->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Message")});
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TfrmLogViewer::EnableEditBoxes,
            Qt::UniqueConnection);
    // The code box is wide enough for the longest code and title among the rows, so that no
    // title is cut; the message box takes what is left.
    int codeWidth = WidthShowing(*m_eventCode, QStringLiteral("-0000"));
    for (const LogViewRow& row : m_rows) {
        codeWidth = std::max(codeWidth, WidthShowing(*m_eventCode, EventCodeText(row)));
    }
    m_eventCode->setMinimumWidth(std::min(codeWidth, width() / 2));
    if (!m_rows.empty()) {
        m_grid->setCurrentIndex(m_model->index(0, kTime));
    }
    EnableEditBoxes();
}

const LogViewRow* TfrmLogViewer::CurrentRow() const {
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() && current.row() < static_cast<int>(m_rows.size())
               ? &m_rows[static_cast<std::size_t>(current.row())]
               : nullptr;
}

void TfrmLogViewer::EnableEditBoxes() {
    const LogViewRow* row = CurrentRow();
    m_eventCode->setText(row ? EventCodeText(*row) : QString());
    m_message->setText(row ? row->message : QString());
    // Whatever does not fit is cut at the end, never at the start.
    m_eventCode->setCursorPosition(0);
    m_message->setCursorPosition(0);
    const QString extra = row ? row->extraData : QString();
    m_extraData->setPlainText(extra);
    m_extraPanel->setVisible(!extra.isEmpty());
}

void TfrmLogViewer::Clear() {
    if (m_context.prompter.MessageForm(QStringLiteral("Clear event log?"),
                                       QStringLiteral("Confirm"),
                                       kMbYesNo | kMbIconQuestion,
                                       true) != kIdYes) {
        return;
    }
    QSqlQuery query(m_context.SystemSettings().Database());
    if (!query.exec(QStringLiteral("DELETE FROM Log"))) {
        m_context.prompter.MessageForm(
            query.lastError().text(), QStringLiteral("Error"), kMbOk | kMbIconError, true);
    }
    Reload();
}

bool TfrmLogViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel && m_model->rowCount()) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) {
            const int step = QApplication::wheelScrollLines() * (delta > 0 ? -1 : 1);
            const int row =
                std::clamp(m_grid->currentIndex().row() + step, 0, m_model->rowCount() - 1);
            m_grid->setCurrentIndex(m_model->index(row, kTime));
            m_grid->viewport()->update();
        }
    }
    return TfrmBasePopup::eventFilter(watched, event);
}

}  // namespace shell
