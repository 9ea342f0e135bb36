// How view 4 paints its selected macro and object and its page tabs: in the colours of the
// settings, not the style's, read back from the pictures the widgets paint.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "console/shell/user_interface.h"
#include "console/tools/execute_preset_macro.h"
#include "console/tools/macro_builder.h"
#include "console/tools/preset_macro_select.h"
#include "tests/console/support/tree_pictures.h"
#include "tests/console/tools/macro_builder_fixture.h"
#include "tests/support/screenshot.h"

namespace tools {
namespace {

// Colours no style uses, so a picture shows whose they are (the settings give 0x00BBGGRR).
constexpr std::uint32_t kFocusBgr = 0x00C000;          // green
constexpr std::uint32_t kSelectionBgr = 0xC00000;      // blue
// In the 0x00BBGGRR order the low byte is red, so 0x0000FF becomes RGB (255, 0, 0). No other
// marked colour passes Reddish, so a reddish pixel in an item can be put down to this setting.
constexpr std::uint32_t kSelectionTextBgr = 0x0000FF;  // red
constexpr std::uint32_t kFormBgr = 0xB0D0E0;
constexpr std::uint32_t kListBgr = 0xF0FFFF;

// Adds to the base fixture two object files on disk, a set of marked colours and a way to get a
// view that can take the keyboard focus. Tests that compare painted colours call UseMarkedColours
// before ShowView, so the marks are in m_ui before the view is made.
class MacroDrawingTest : public MacroBuilderFixture {
  protected:
    void SetUp() override {
        // A fatal assertion in the base SetUp only returns from that function; the wrapper makes
        // this one stop as well.
        ASSERT_NO_FATAL_FAILURE(MacroBuilderFixture::SetUp());
        const QString objects = QString::fromStdString(m_context.directories.ObjectsDir().string());
        QDir().mkpath(objects);
        // The files stay empty, since only their names are needed. They must exist before a test
        // makes its view: the tests expect exactly two children under the objects root and address
        // them as child 0 and child 1.
        for (const char* name : {"Evening.QCM1", "Room.QCM1"}) {
            QFile file(QDir(objects).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    void UseMarkedColours() {
        m_ui.FocusColor = kFocusBgr;
        m_ui.SelectionColor = kSelectionBgr;
        m_ui.SelectionFontColor = kSelectionTextBgr;
        m_ui.FormColor = kFormBgr;
        m_ui.ListColor = kListBgr;
    }

    // View 4 shown and active, bound to the unit.
    std::unique_ptr<TfrmMacroBuilder> ShowView() {
        auto view = MakeView();
        view->show();
        view->activateWindow();
        // A widget has the keyboard focus only while its window is active, so the focus checks
        // depend on this wait. EXPECT is used because a fatal ASSERT cannot stand in a function
        // that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }
};

QColor Bgr(std::uint32_t bgr) {
    return shell::ColorFromBgr(bgr);
}

// Thresholds rather than equality, because smoothed glyph edges blend with the background. Pure
// red (255, 0, 0) passes; an even blend with the green focus colour, about (128, 96, 0), does not,
// so a pixel must be mostly red to count.
bool Reddish(QRgb pixel) {
    return qRed(pixel) > 150 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

// What one item of a view's picture shows.
struct ItemPicture {
    QColor background;     // near the item's right end, away from its text
    bool redText = false;  // pixels of the selection text colour inside the item
    int dottedEdge = 0;    // pixels of the selection text colour along the item's top edge
};

// The rectangle must be in the image's own pixel coordinates. Callers get this by pairing
// visualRect, which is relative to the viewport, with a grab of that same viewport.
ItemPicture Picture(const QImage& image, const QRect& rect) {
    ItemPicture shown;
    shown.background = image.pixelColor(rect.right() - 4, rect.center().y());
    // The outermost pixels are left out, so a focus rectangle drawn there in the same red is not
    // mistaken for text.
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        for (int x = rect.left() + 1; x < rect.right(); ++x) {
            shown.redText = shown.redText || Reddish(image.pixel(x, y));
        }
    }
    // Only exact matches count here, along the full top row. A dotted line colours just some of
    // these pixels, so callers compare against a small minimum instead of the item's width.
    for (int x = rect.left(); x <= rect.right(); ++x) {
        shown.dottedEdge += image.pixelColor(x, rect.top()) == Bgr(kSelectionTextBgr) ? 1 : 0;
    }
    return shown;
}

TEST_F(MacroDrawingTest, SelectedMacroAndObjectTakeTheSettingsColours) {
    struct Case {
        const char* what;
        bool objectsPage;
        bool focused;
        std::uint32_t background;
    };

    const Case cases[] = {
        {"macro list, focused", false, true, kFocusBgr},
        {"macro list, not focused", false, false, kSelectionBgr},
        {"objects tree, focused", true, true, kFocusBgr},
        {"objects tree, not focused", true, false, kSelectionBgr},
    };
    UseMarkedColours();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new view for each case keeps the selection, page and focus of the previous case from
        // leaking into this one.
        auto view = ShowView();
        // The page is switched before anything is focused, because a widget on a hidden page
        // cannot hold the focus.
        view->pcMacros->setCurrentIndex(c.objectsPage ? 1 : 0);
        QAbstractItemView* list =
            c.objectsPage ? static_cast<QAbstractItemView*>(view->tvwObjects) : view->lvMacroList;
        QModelIndex selected;
        QModelIndex other;
        if (c.objectsPage) {
            QTreeWidgetItem* root = view->tvwObjects->topLevelItem(0);
            ASSERT_EQ(root->childCount(), 2);
            view->tvwObjects->setCurrentItem(root->child(1));
            selected = view->tvwObjects->indexFromItem(root->child(1));
            other = view->tvwObjects->indexFromItem(root->child(0));
        } else {
            // Row 2 is to become the selected one, which the assertion on the selection model
            // below confirms; row 4 serves as the unselected comparison.
            view->actSelectMacroExecute(2);
            selected = view->lvMacroList->model()->index(2, 0);
            other = view->lvMacroList->model()->index(4, 0);
        }
        ASSERT_TRUE(list->selectionModel()->isSelected(selected));
        (c.focused ? static_cast<QWidget*>(list) : view->txtMacroDescription)->setFocus();
        // Lets the focus change and the repaints it causes be handled before the picture is taken.
        QCoreApplication::processEvents();
        ASSERT_EQ(list->hasFocus(), c.focused);
        const QImage image = list->viewport()->grab().toImage();

        const ItemPicture chosen = Picture(image, list->visualRect(selected));
        EXPECT_EQ(chosen.background, Bgr(c.background));
        EXPECT_TRUE(chosen.redText) << "the text in the selection text colour";
        if (c.focused) {
            EXPECT_GT(chosen.dottedEdge, 4) << "a dotted focus rectangle";
        } else {
            EXPECT_EQ(chosen.dottedEdge, 0) << "no focus rectangle";
        }
        if (c.objectsPage) {
            const QRect node = list->visualRect(selected);
            // The node's rectangle starts after its indentation, so three pixels to its left still
            // lies in the node's row but outside the node.
            EXPECT_EQ(image.pixelColor(node.left() - 3, node.center().y()), Bgr(kListBgr))
                << "the indentation before the node stays unselected";
        }
        const ItemPicture plain = Picture(image, list->visualRect(other));
        // The tree on the settings' tree colour; the macro list on the style's.
        EXPECT_EQ(plain.background,
                  c.objectsPage ? Bgr(kListBgr) : list->palette().color(QPalette::Base));
        EXPECT_FALSE(plain.redText);
        EXPECT_EQ(plain.dottedEdge, 0);
    }
}

TEST_F(MacroDrawingTest, PageTabsOnTheFormColourWithTheirCaptionsCentred) {
    UseMarkedColours();
    auto view = ShowView();
    QTabBar& bar = view->pcMacros->Bar();
    ASSERT_EQ(bar.count(), 2);
    // Both tabs are examined with either page current, so each tab is checked once as the selected
    // tab and once as an unselected one.
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        view->pcMacros->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const QImage image = bar.grab().toImage();
        for (int tab : {0, 1}) {
            const QRect rect = bar.tabRect(tab);
            EXPECT_EQ(image.pixelColor(rect.left() + 3, rect.top() + 3), Bgr(kFormBgr));
            // The caption's ink, left and right, lies as far from either side of the tab.
            int left = rect.right();
            // The bounds start crossed over, left at the right edge and right at the left edge,
            // and each ink pixel pulls them outwards. Without any ink they stay crossed and the
            // ASSERT_LT below fails.
            int right = rect.left();
            // The margins keep the tab's border out of the search for ink.
            for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y) {
                for (int x = rect.left() + 2; x < rect.right() - 1; ++x) {
                    // The form colour, RGB (224, 208, 176), has a qGray of 208, well above the
                    // limit, so only dark caption pixels count.
                    if (qGray(image.pixel(x, y)) < 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            ASSERT_LT(left, right) << "a caption";
            // In a tab spanning 0 to 99 with ink from 20 to 77, the gaps are 20 and 22, which is
            // within the tolerance of 3.
            EXPECT_NEAR(left - rect.left(), rect.right() - right, 3);
        }
    }
}

// The object tree's root shows tree picture 28 (bitmap 260), each object file picture 36
// (bitmap 163).
TEST_F(MacroDrawingTest, ObjectTreeRootAndFilesShowTheirTreePictures) {
    // The view need not be shown, since the icons are read from the tree items and not from a
    // painted picture.
    const auto view = MakeView();
    const QTreeWidgetItem* root = view->tvwObjects->topLevelItem(0);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->childCount(), 2);
    const shell::TDLLRes& res = *m_resources;
    EXPECT_EQ(test::IconPixels(root->icon(0), res, 260), test::ResourcePixels(res, 260));
    EXPECT_EQ(test::IconPixels(root->child(1)->icon(0), res, 163), test::ResourcePixels(res, 163));
}

TEST_F(MacroDrawingTest, ObjectsPageWithTheTreeFocusedAsShown) {
    auto view = ShowView();
    view->pcMacros->setCurrentIndex(1);
    QTreeWidgetItem* root = view->tvwObjects->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    view->tvwObjects->setCurrentItem(root->child(1));
    view->tvwObjects->setFocus();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*view, QStringLiteral("macro-builder_view-4-objects-focused"));
}

TEST_F(MacroDrawingTest, ExecuteAndPresetMacroDialogsWithStoredEntriesAsShown) {
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_unit->get_QVXPreset(3, preset.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_Name(u"Stage Left"), S_OK);
    // Macro 2 is the one selected here, and it appears as row 1 of the checklist examined further
    // down, where rows count from 0.
    ASSERT_EQ(preset->put_MacroSelect(2, VARIANT_TRUE), S_OK);
    ASSERT_EQ(preset->Commit(), S_OK);
    com::ComPtr<IQVXMacro> macro;
    ASSERT_EQ(m_unit->get_QVXMacro(2, macro.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(macro->BeginTrans(), S_OK);
    ASSERT_EQ(macro->put_Name(u"Evening"), S_OK);
    ASSERT_EQ(macro->AddCommand(u"#.. MACRO 9", -1), S_OK);
    ASSERT_EQ(macro->Commit(), S_OK);

    auto* execute = new TfrmExecutePresetMacro(m_context, m_ui);
    execute->Bind(*m_unit.Get(), TfrmExecutePresetMacro::kPresetMode);
    // Only the preset named above is offered, so the list holds stored presets and not every
    // preset number.
    ASSERT_EQ(execute->cmbSelcton->count(), 1);
    execute->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*execute, QStringLiteral("macro-builder_execute-preset-stored"));
    delete execute;

    // The selection dialog is given the preset inside an open transaction. The rollback at the
    // end, after the dialog is deleted, closes it without committing anything.
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    auto* macros = new TfrmPresetMacroSelect(m_context, m_ui);
    macros->SetPresetMacros(m_unit.Get(), preset.Get());
    ASSERT_EQ(macros->clbMacros->item(1)->checkState(), Qt::Checked);
    macros->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*macros, QStringLiteral("macro-builder_preset-macros-checked"));
    delete macros;
    ASSERT_EQ(preset->RollBack(), S_OK);
}

}  // namespace
}  // namespace tools
