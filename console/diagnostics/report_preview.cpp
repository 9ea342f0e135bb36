/*
 * Paints a report into a PDF file in the working folder, loads that file back and shows it one
 * page at a time in a dialog. The kept layout is the source for the preview, for a saved PDF and
 * for printing, so the preview file serves the screen alone. Zoom requests from the box and the
 * buttons become a `ZoomState` in the presenter and reach the widgets through `ApplyZoom`. Page
 * moves go through `GoToPage`, and the page label and buttons follow the view's navigator. The
 * full-page fit is worked out again after a zoom, a page change or a resize of the viewport.
 */
#include "console/diagnostics/report_preview.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrinter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "console/diagnostics/report_pdf.h"

namespace diagnostics {

namespace {

// The print job carries this name whatever caption the report was shown under.
constexpr const char* kJobName = "AV Item Report";

}  // namespace

// The buttons must exist before the closing `ApplyZoom`, which looks them up by name.
TfrmReportPreview::TfrmReportPreview(shell::Prompter& prompter,
                                     std::filesystem::path workFolder,
                                     QWidget* owner)
    : QDialog(owner),
      m_prompter(prompter),
      m_previewFile(std::move(workFolder) / "report-preview.pdf"),
      m_document(new QPdfDocument(this)),
      m_view(new QPdfView(this)),
      m_pageLabel(new QLabel(this)),
      m_status(new QLabel(this)),
      m_zoomBox(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Report Preview"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    // Buttons stand in the bar in the order of these calls.
    const auto add = [&](const QString& text) {
        QToolButton* button = AddButton(text);
        bar->addWidget(button);
        return button;
    };
    connect(add(QStringLiteral("Close")), &QToolButton::clicked, this, &QDialog::accept);
    connect(add(QStringLiteral("First")), &QToolButton::clicked, this, [this] { GoToPage(1); });
    connect(add(QStringLiteral("Previous")), &QToolButton::clicked, this, [this] {
        GoToPage(CurrentPage() - 1);
    });
    connect(add(QStringLiteral("Next")), &QToolButton::clicked, this, [this] {
        GoToPage(CurrentPage() + 1);
    });
    connect(add(QStringLiteral("Last")), &QToolButton::clicked, this, [this] {
        GoToPage(PageCount());
    });
    connect(
        add(QStringLiteral("Save as PDF")), &QToolButton::clicked, this, [this] { SaveAsPdf(); });
    connect(add(QStringLiteral("Print")), &QToolButton::clicked, this, [this] { Print(); });
    // A click toggles a checkable button by itself; `ApplyZoom` then sets all three from the zoom
    // state, so pressing the button that is already down leaves it down.
    for (const auto& [text, mode] : {std::pair{QStringLiteral("Page Width"), ZoomMode::PageWidth},
                                     std::pair{QStringLiteral("Full Page"), ZoomMode::FullPage},
                                     std::pair{QStringLiteral("100 %"), ZoomMode::Percent}}) {
        QToolButton* button = add(text);
        button->setCheckable(true);
        // `mode = mode` copies the loop's binding into the slot, which outlives the loop.
        connect(
            button, &QToolButton::clicked, this, [this, mode = mode] { PressZoomButton(mode); });
    }
    bar->addWidget(m_pageLabel);
    m_zoomBox->addItems(ZoomBoxItems());
    // The last item is "Full Page", the mode `m_zoomMode` starts with.
    m_zoomBox->setCurrentIndex(m_zoomBox->count() - 1);
    // `textActivated` comes from the user's choice alone, so the `setCurrentText` in `ApplyZoom`
    // does not call back into `ChooseZoom`.
    connect(m_zoomBox, &QComboBox::textActivated, this, &TfrmReportPreview::ChooseZoom);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::SinglePage);
    m_view->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    // The status panel shows the enum key itself, such as "Ready" or "Error".
    connect(m_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        m_status->setText(QString::fromLatin1(
            QMetaEnum::fromType<QPdfDocument::Status>().valueToKey(static_cast<int>(status))));
    });
    // Pages may differ in size, so a new page needs its own fit as well as new page buttons.
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] {
        UpdatePageControls();
        FitFullPage();
    });
    // The fit depends on the viewport's size, not the dialog's, so the resize is watched there.
    m_view->viewport()->installEventFilter(this);
    // Five sixths of the screen: 1920 x 1080 gives 1600 x 900. Multiplying first keeps the integer
    // division from losing the fraction.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        resize(size.width() * 5 / 6, size.height() * 5 / 6);
    }
    ApplyZoom(ZoomFromBoxText(m_zoomBox->currentText()));
}

// The document is a child object that would outlive this body, so it is closed here to let go of
// the file before the file is removed. The `error_code` overload keeps a failed removal from
// throwing out of the destructor.
TfrmReportPreview::~TfrmReportPreview() {
    m_document->close();
    std::error_code ignored;
    std::filesystem::remove(m_previewFile, ignored);
}

// The caption doubles as the object name, which is the key `Button` searches by; changing a
// caption means changing each lookup of it.
QToolButton* TfrmReportPreview::AddButton(const QString& text) {
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setObjectName(text);
    return button;
}

// `text` must be the exact caption of a button made by `AddButton`, because the result of the
// search is dereferenced.
QToolButton& TfrmReportPreview::Button(const QString& text) const {
    return *findChild<QToolButton*>(text);
}

// The layout is stored before anything can fail, as saving and printing read it later. The old
// document is closed before its file is written again under the same path.
bool TfrmReportPreview::SetReport(const QString& caption, ReportLayout layout) {
    setWindowTitle(caption);
    m_layout = std::move(layout);
    m_document->close();
    if (const std::optional<std::string> failed = SaveReportPdf(m_layout, m_previewFile)) {
        m_prompter.MessageForm(QString::fromStdString(*failed), caption, shell::kMbIconError, true);
        return false;
    }
    m_document->load(QString::fromStdString(m_previewFile.string()));
    // The fit needs a loaded page, so the zoom is applied again after the load. Reading it from
    // the box carries the user's last choice over to the next report.
    ApplyZoom(ZoomFromBoxText(m_zoomBox->currentText()));
    GoToPage(1);
    return true;
}

void TfrmReportPreview::ShowReport(const QString& caption, ReportLayout layout) {
    if (SetReport(caption, std::move(layout))) {
        exec();
    }
}

// Takes numbers outside the range and clamps them: "Next" on page 5 of 5 asks for 6, which becomes
// 5 and then index 4. The count is tested first because `std::clamp` needs an upper bound of at
// least 1.
void TfrmReportPreview::GoToPage(int page) {
    if (PageCount() > 0) {
        m_view->pageNavigator()->jump(std::clamp(page, 1, PageCount()) - 1, {}, 0);
    }
    // Called directly as well, since a jump to the page already shown signals no page change while
    // the page count may be new.
    UpdatePageControls();
}

// The navigator counts from 0, the dialog from 1.
int TfrmReportPreview::CurrentPage() const {
    return m_view->pageNavigator()->currentPage() + 1;
}

int TfrmReportPreview::PageCount() const {
    return m_document->pageCount();
}

void TfrmReportPreview::UpdatePageControls() {
    // Without a document the count is raised to 1, so the label does not read "of 0".
    const PageControls controls = PageControlsFor(CurrentPage(), std::max(PageCount(), 1));
    m_pageLabel->setText(controls.label);
    Button(QStringLiteral("First")).setEnabled(controls.first);
    Button(QStringLiteral("Previous")).setEnabled(controls.previous);
    Button(QStringLiteral("Next")).setEnabled(controls.next);
    Button(QStringLiteral("Last")).setEnabled(controls.last);
}

void TfrmReportPreview::ChooseZoom(const QString& boxText) {
    ApplyZoom(ZoomFromBoxText(boxText));
}

void TfrmReportPreview::PressZoomButton(ZoomMode mode) {
    ApplyZoom(ZoomFromButton(mode));
}

// Brings the buttons, the box and the view to one zoom. Setting the widgets from code emits
// neither `clicked` nor `textActivated`, so this does not run itself again.
void TfrmReportPreview::ApplyZoom(const ZoomState& zoom) {
    Button(QStringLiteral("Page Width")).setChecked(zoom.pageWidthDown);
    Button(QStringLiteral("Full Page")).setChecked(zoom.fullPageDown);
    Button(QStringLiteral("100 %")).setChecked(zoom.hundredDown);
    m_zoomBox->setCurrentText(zoom.boxText);
    switch (zoom.mode) {
        case ZoomMode::PageWidth:
            m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
            break;
        case ZoomMode::FullPage:
            // The view's own fit leaves the margins above and below the page out of its sum,
            // which makes the page taller than the view; the preview works the fit out itself.
            m_view->setZoomMode(QPdfView::ZoomMode::Custom);
            break;
        case ZoomMode::Percent:
            m_view->setZoomMode(QPdfView::ZoomMode::Custom);
            // 150 percent becomes a factor of 1.5.
            m_view->setZoomFactor(zoom.percent / 100.0);
            break;
    }
    // The mode must be stored before the fit, which does nothing in the other two modes.
    m_zoomMode = zoom.mode;
    FitFullPage();
}

void TfrmReportPreview::FitFullPage() {
    if (m_zoomMode != ZoomMode::FullPage || PageCount() == 0) {
        return;
    }
    // At 96 dots per inch a point is 96 / 72 = 1.33 pixels, so a page 612 points wide takes 816
    // pixels at factor 1.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The view draws a page point at the primary screen's logical resolution.
    const double pixelsPerPoint = screen ? screen->logicalDotsPerInch() / 72.0 : 1.0;
    m_view->setZoomFactor(FullPageZoom(m_document->pagePointSize(CurrentPage() - 1),
                                       m_view->viewport()->size(),
                                       m_view->documentMargins(),
                                       m_view->pageSpacing(),
                                       pixelsPerPoint));
}

// The viewport already has its new size when the event arrives. The event is passed on, not
// swallowed, so the view still lays itself out.
bool TfrmReportPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        FitFullPage();
    }
    return QDialog::eventFilter(watched, event);
}

// Paints the report anew from the layout instead of copying the preview file. An empty path ends
// the call with nothing written.
void TfrmReportPreview::SaveAsPdf() {
    const QString path = m_prompter.SaveFileDialog({.caption = QStringLiteral("Save as PDF"),
                                                    .folder = {},
                                                    .fileName = {},
                                                    .filter = QStringLiteral("PDF File (*.PDF)"),
                                                    .defaultSuffix = QStringLiteral("PDF")});
    if (path.isEmpty()) {
        return;
    }
    if (const std::optional<std::string> failed = SaveReportPdf(m_layout, path.toStdString())) {
        m_prompter.MessageForm(
            QStringLiteral("The PDF could not be written: %1").arg(QString::fromStdString(*failed)),
            windowTitle(),
            shell::kMbIconError,
            true);
    }
}

// Every print asks with the print dialog; a PDF export leaves the printer settings alone.
void TfrmReportPreview::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(kJobName));
    // Name and page layout are set before the dialog gets the printer, so it starts from the
    // report's orientation; nothing is painted unless the dialog returns true.
    printer.setPageLayout(ReportPageLayout(m_layout.orientation));
    if (m_prompter.PrintDialog(printer, windowTitle())) {
        RenderReport(m_layout, printer);
    }
}

}  // namespace diagnostics
