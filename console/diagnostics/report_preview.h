#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>

#include "console/diagnostics/band_renderer.h"
#include "console/diagnostics/report_preview_presenter.h"
#include "console/shell/prompter.h"

class QComboBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QToolButton;

namespace diagnostics {

// The "Report Preview": shows a report as the PDF it paints into the working folder, pages and
// zooms it, saves it as a PDF or prints it through the print dialog. One for the program's
// run, reused for every report. GUI thread.
class TfrmReportPreview final : public QDialog {
  public:
    TfrmReportPreview(shell::Prompter& prompter, std::filesystem::path workFolder, QWidget* owner);
    ~TfrmReportPreview() override;

    // Takes the report under `caption`, paints it into the preview file and goes to page 1;
    // false (after a box) when the file cannot be written.
    bool SetReport(const QString& caption, ReportLayout layout);
    // SetReport, then modal.
    void ShowReport(const QString& caption, ReportLayout layout);

    void GoToPage(int page);  // from 1
    int CurrentPage() const;
    int PageCount() const;
    void ChooseZoom(const QString& boxText);
    void PressZoomButton(ZoomMode mode);
    // "Save as PDF" and "Print".
    void SaveAsPdf();
    void Print();

    QPdfView& View() const { return *m_view; }

    QPdfDocument& Document() const { return *m_document; }

    QLabel& PageLabel() const { return *m_pageLabel; }

    QLabel& StatusPanel() const { return *m_status; }

    QComboBox& ZoomBox() const { return *m_zoomBox; }

    // "First", "Previous", "Next", "Last", "Page Width", "Full Page", "100 %".
    QToolButton& Button(const QString& text) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QToolButton* AddButton(const QString& text);
    void ApplyZoom(const ZoomState& zoom);
    // At "Full Page": the zoom at which the current page fits the view as it is now.
    void FitFullPage();
    void UpdatePageControls();

    shell::Prompter& m_prompter;
    std::filesystem::path m_previewFile;
    ReportLayout m_layout;
    QPdfDocument* m_document;
    QPdfView* m_view;
    QLabel* m_pageLabel;
    QLabel* m_status;
    QComboBox* m_zoomBox;
    ZoomMode m_zoomMode = ZoomMode::FullPage;
};

}  // namespace diagnostics
