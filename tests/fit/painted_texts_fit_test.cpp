// The program's controls that paint their own texts give each the room its font needs: the full
// matrix its names and the preset column's header, the preset mask the numbers under its cells,
// the compressor's transfer chart its ticks' numbers and its titles. Each is checked as it
// changes (a longer name, a larger font, another mode), at the forms' font and a quarter larger.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "console/processing/config/transfer_curve.h"
#include "console/shell/controls/preset_mask.h"
#include "console/views/scroll_matrix.h"
#include "console/views/table_matrix_source.h"
#include "tests/console/support/manual_timer_source.h"
#include "tests/console/support/scripted_prompter.h"
#include "tests/support/fit_check.h"

namespace {

using PaintedFitSteps = std::vector<std::pair<QString, std::function<void()>>>;

// `widget`'s font made `factor` times as large.
void GrowFont(QWidget& widget, double factor) {
    QFont larger = widget.font();
    larger.setPointSizeF(larger.pointSizeF() * factor);
    widget.setFont(larger);
}

TEST(PaintedTextsFit, MatrixNamesHaveTheRoomTheirFontNeeds) {
    test::ScriptedPrompter prompter;
    test::ManualTimerSource timers;
    views::TableMatrixSource source(
        {{1, grp_M, "Lectern"}, {2, grp_M, "Choir"}, {1, grp_E, "From Exp. O"}},
        {{1, grp_O, "Hall"}, {2, grp_O, "Foyer"}},
        2);
    QWidget window;
    window.resize(520, 420);
    views::TScrollMatrix grid(prompter, timers, &window);
    grid.setGeometry(0, 0, 520, 420);
    // The matrix view's font.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    grid.setFont(font);
    grid.SetMatrixAdapter(&source);
    window.show();
    const PaintedFitSteps steps = {
        {QStringLiteral("a row renamed to sixteen wide letters"),
         [&] {
             source.SetRowName(1, QStringLiteral("WWWWWWWWWWWWWWWW"));
             grid.LabelChanged(0, true);
         }},
        {QStringLiteral("a column renamed to sixteen wide letters"),
         [&] {
             source.SetColName(2, QStringLiteral("MMMMMMMMMMMMMMMM"));
             grid.LabelChanged(1, false);
         }},
        {QStringLiteral("a larger font"),
         [&] {
             font.setPixelSize(15);
             grid.setFont(font);
         }},
        {QStringLiteral("preset mode"),
         [&] {
             source.SetPresetMode(true);
             source.ReloadAndRepaint();
         }},
    };
    test::FitCheck fit;
    fit.CheckSteps(window, QStringLiteral("matrix"), steps);
    EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
    EXPECT_GT(grid.LabelBand(), grid.LabelSize());
}

TEST(PaintedTextsFit, MaskNumbersStandWholeUnderTheirCells) {
    QWidget window;
    window.resize(420, 120);
    auto* mask = new controls::TQVXPresetMask(&window);
    mask->move(10, 10);
    // As the preset panel lays it out.
    mask->SetObjectWidth(16);
    mask->SetSpacing(2);
    mask->SetMaskCount(10);
    QStringList numbers;
    for (int position = 1; position <= 10; ++position) {
        numbers << QString::number(2 * position - 1);
    }
    mask->SetCaptions(numbers);
    window.show();
    const PaintedFitSteps steps = {
        {QStringLiteral("the panel's numbers"), [] {}},
        {QStringLiteral("states set"),
         [mask] {
             mask->SetMaskState(1, controls::TBitMask::kHigh);
             mask->SetMaskState(10, controls::TBitMask::kLow);
         }},
        {QStringLiteral("a font twice as large"), [mask] { GrowFont(*mask, 2); }},
    };
    test::FitCheck fit;
    for (const auto& [step, run] : steps) {
        run();
        QApplication::processEvents();
        fit.Check(window, step);
        const std::vector<controls::PaintedText> texts = mask->PaintedTexts();
        ASSERT_EQ(texts.size(), 10U) << step.toStdString();
        for (int position = 1; position <= 10; ++position) {
            EXPECT_EQ(texts[position - 1].room.center().x(),
                      mask->Cell(position)->geometry().center().x())
                << step.toStdString() << ": number " << numbers[position - 1].toStdString();
        }
    }
    EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
}

TEST(PaintedTextsFit, TransferChartNumbersAndTitlesStandClear) {
    QWidget window;
    window.resize(420, 250);
    auto* chart = new processing::TransferCurvePlot(&window);
    // As the compressor page places it.
    chart->setGeometry(10, 10, 384, 215);
    chart->SetCurve(processing::TransferCurve(0, -10, 4));
    window.show();
    const PaintedFitSteps steps = {
        {QStringLiteral("a font half as large again"), [chart] { GrowFont(*chart, 1.5); }},
    };
    test::FitCheck fit;
    fit.CheckSteps(window, QStringLiteral("transfer chart"), steps);
    EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
}

}  // namespace
