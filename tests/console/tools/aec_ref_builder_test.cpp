// The echo-canceller reference builder and the expansion references panel: their rules without
// a display, and both offscreen against the service's objects.

#include "console/processing/refs/aec_ref_builder.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "console/processing/refs/expansion_refs.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/user_interface.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace processing {
namespace {

using P = AECRefBuilderPresenter;

// Checks the layout table by itself; LayoutFollowsTheUnitType later compares the widgets with the
// same table.
TEST(AECRefBuilderPresenterTest, LayoutByUnitType) {
    struct Case {
        int type;
        int micRows;
        bool leftSection, trackingBox, legend;
        const char* caption;
    };

    const Case cases[] = {
        {ID_QVXTykUnit, 4, true, true, true, " AEC References"},
        {ID_QVXQarUnit, 8, true, true, true, " AEC References"},
        {ID_DovranceSarnUnit, 8, true, true, true, " AEC References"},
        {ID_QVXPluxUnit, 8, false, true, false, " AEC References"},
        {ID_DovranceQZUnit, 8, true, false, true, " AEC References"},
        {ID_DovranceMorkUnit, 8, true, true, true, " PA Adapt Reference"},
    };
    for (const Case& c : cases) {
        const std::optional<AecRefLayout> layout = P::LayoutOf(c.type);
        // Has to be fatal, as the lines below dereference the optional.
        ASSERT_TRUE(layout) << c.type;
        EXPECT_EQ(layout->micRows, c.micRows) << c.type;
        EXPECT_EQ(layout->leftSection, c.leftSection) << c.type;
        EXPECT_EQ(layout->trackingBox, c.trackingBox) << c.type;
        EXPECT_EQ(layout->legend, c.legend) << c.type;
        EXPECT_EQ(layout->referencesCaption, QString::fromLatin1(c.caption)) << c.type;
    }
    // A type without a layout gives an empty optional, not a default layout.
    EXPECT_FALSE(P::LayoutOf(56));
    EXPECT_FALSE(P::LayoutOf(0));
}

// An item's number holds its group above the low byte and its channel in it: 515 is 2 * 256 + 3
// for output 3, 2049 is 8 * 256 + 1 and 5122 is 20 * 256 + 2.
TEST(AECRefBuilderPresenterTest, ItemsNumberedByGroupAndChannelWithFallbackNames) {
    // Three outputs, two expansion references and three virtual ones make eight items in that
    // order, so index 3 is the first expansion reference and index 6 the second virtual one. An
    // empty name falls back to a numbered caption.
    const std::vector<AecReferenceItem> items =
        P::ReferenceItems({"PA", "", "Lobby"}, {"", "Hall feed"}, {"", "", ""});
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[1].text, "Output 2");
    EXPECT_EQ(items[2].number, 515);
    EXPECT_EQ(items[3].text, "Ebus Ref. 1");
    EXPECT_EQ(items[3].number, 2049);
    EXPECT_EQ(items[6].number, 5122);
    EXPECT_EQ(items[7].text, "Virtual Ref. 3");
    EXPECT_EQ(P::ItemIndex(items, 5122), 6);
    EXPECT_FALSE(P::ItemIndex(items, 0));
    EXPECT_EQ(P::GroupOf(2049), grp_A);
    EXPECT_EQ(P::ChannelOf(5122), 2);
    // "None" takes index 0, so an item's index equals its output number;
    // ATrackedOutputIsWrittenWithoutAnEvent relies on this when it chooses item 5.
    EXPECT_EQ(P::TrackingItems({"", "Main"}), QStringList({"None", "Output 1", "Main"}));
}

TEST(AECRefBuilderPresenterTest, RowsLabelOverListSixApart) {
    // A width of 150 less a margin of 6 on both sides leaves 138. The first list starts at 15 + 13
    // = 28, and the second label at 28 + 21 + 6 = 55.
    const AecRows rows = P::ArrangeRows(150, 4, 13, 21, 6);
    ASSERT_EQ(rows.rows.size(), 4u);
    EXPECT_EQ(rows.rows[0].label, QRect(6, 15, 138, 13));
    EXPECT_EQ(rows.rows[0].list, QRect(6, 28, 138, 21));
    EXPECT_EQ(rows.rows[1].label.top(), 28 + 21 + 6);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1 added before the
    // margin.
    EXPECT_EQ(rows.boxHeight, rows.rows[3].list.bottom() + 1 + 6);
}

// One routed status among the rows is enough, and MTRX_NONGATED counts as routed. Without rows, or
// with just disabled and invalid ones, the row stays disabled.
TEST(AECRefBuilderPresenterTest, VirtualRefRowEnabledByARoutedIncludedRow) {
    EXPECT_FALSE(P::VirtualRefRowEnabled({}));
    EXPECT_FALSE(P::VirtualRefRowEnabled({MTRX_DISABLED, MTRX_INVALID}));
    EXPECT_TRUE(P::VirtualRefRowEnabled({MTRX_DISABLED, MTRX_NONGATED}));
    EXPECT_TRUE(P::VirtualRefRowEnabled({MTRX_ENABLED}));
}

// Uses EXPECT because gtest's fatal assertions can't leave a function that returns a value. A
// failed call is recorded and the test goes on with whatever pointer came back.
com::ComPtr<IQVXMIC> Mic(IQVXUnitObj& unit, short number) {
    com::ComPtr<IQVXMIC> mic;
    EXPECT_EQ(unit.get_QVXMIC(number, mic.ReleaseAndGetAddressOf()), S_OK);
    return mic;
}

// The site hands its reference selection out as IDispatch, so the typed interface is asked for
// separately; ExpansionRefsTest::SetUp checks that it was obtained.
com::ComPtr<IQVXSiteRefSel> RefSel(IQVXSite& site) {
    com::ComPtr<IDispatch> object;
    EXPECT_EQ(site.get_QVXSiteRefSel(object.ReleaseAndGetAddressOf()), S_OK);
    return object.As<IQVXSiteRefSel>();
}

// Gives each test a site with two units that is not connected to anything, and a view with no unit
// in it yet: a test sets the mode if it needs one, then calls Activate. m_view is declared after
// the objects it is built on and shows, so it would be destroyed before them even without
// TearDown.
class AECRefBuilderTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        // A fatal failure inside CreateSite does not end this function, so the pointer is checked
        // before it is dereferenced.
        ASSERT_TRUE(m_site);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        m_merq = AddUnit(*m_site, ID_QVXTykUnit, 1);
        ASSERT_TRUE(m_jyr && m_merq);
        m_view = std::make_unique<TfrmAECRefBuilder>(m_context, m_ui);
        m_view->resize(900, 640);
    }

    // Ends the view while the site, its units and the fixture's context still exist.
    void TearDown() override { m_view.reset(); }

    TfrmExpansionRefs& Panel() { return m_view->ExpansionRefs(); }

    // Chooses `item` of a list as the user does.
    static void Choose(QComboBox& list, int item) {
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is emitted by hand after the index is in place.
        list.setCurrentIndex(item);
        emit list.activated(item);
    }

    shell::TUserInterface m_ui;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_jyr;
    com::ComPtr<IQVXUnitObj> m_merq;
    std::unique_ptr<TfrmAECRefBuilder> m_view;
};

TEST_F(AECRefBuilderTest, LayoutFollowsTheUnitType) {
    for (const eObjectType type : {ID_QVXTykUnit,
                                   ID_QVXQarUnit,
                                   ID_QVXPluxUnit,
                                   ID_DovranceQZUnit,
                                   ID_DovranceSarnUnit,
                                   ID_DovranceMorkUnit}) {
        const AecRefLayout c = P::LayoutOf(type).value();
        // Device number 2 keeps these units apart from the fixture's own at 0 and 1.
        const com::ComPtr<IQVXUnitObj> unit = AddUnit(*m_site, type, 2);
        ASSERT_TRUE(unit);
        // One view is activated for each type in turn, so a part hidden for one has to come back
        // for the next: the left section goes for ID_QVXPluxUnit and returns for
        // ID_DovranceQZUnit.
        m_view->Activate(unit.Get(), nullptr);
        // Asks isHidden because the view is not shown here; isVisible would be false for every
        // child.
        EXPECT_EQ(!m_view->LeftSection().isHidden(), c.leftSection) << type;
        EXPECT_EQ(m_view->Grid().ShowLegend(), c.legend) << type;
        EXPECT_EQ(m_view->ReferencesBox().title(), c.referencesCaption) << type;
        if (c.leftSection) {
            EXPECT_EQ(!m_view->TrackingBox().isHidden(), c.trackingBox) << type;
            EXPECT_EQ(!m_view->Spacer().isHidden(), c.trackingBox) << type;
            for (int mic = 1; mic <= kAecMicRows; ++mic) {
                // With 4 rows, as for ID_QVXTykUnit, lists 1 to 4 are shown and the ones after
                // them hidden.
                EXPECT_EQ(!m_view->MicList(mic).isHidden(), mic <= c.micRows) << type << mic;
            }
        }
        if (type == ID_QVXPluxUnit) {
            m_view->show();
            QCoreApplication::processEvents();
            test::SaveScreenshot(*m_view, QStringLiteral("aec-reference-plux"));
            m_view->hide();
        }
    }
}

TEST_F(AECRefBuilderTest, AJyrsMicrophoneListsEveryReferenceByNumber) {
    // Empties the name of virtual reference 3 before the lists are filled, so that its fallback
    // caption can be checked below.
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_V, 3, u""), S_OK);
    m_view->Activate(m_jyr.Get(), nullptr);
    QComboBox& list = m_view->MicList(1);
    ASSERT_EQ(list.count(), 20);
    // findData gives -1 for a number that is not listed, hence the checks for 0 or more.
    const auto indexOf = [&list](int number) { return list.findData(number); };
    EXPECT_GE(indexOf(515), 0) << "output 3";
    EXPECT_GE(indexOf(2049), 0) << "expansion reference 1";
    EXPECT_GE(indexOf(5122), 0) << "virtual reference 2";
    EXPECT_EQ(list.itemText(indexOf(5123)), "Virtual Ref. 3");
    EXPECT_EQ(m_view->VirtualRefList(1).itemText(0), "None");
    m_view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmAECRefBuilder::kHelpContext);
    test::SaveScreenshot(*m_view, QStringLiteral("aec-reference-jyr"));
}

TEST_F(AECRefBuilderTest, ChoosingAnExpansionReferenceWritesAsksAndMovesTheFocus) {
    m_view->Activate(m_jyr.Get(), nullptr);
    // Made after Activate, so that changes fired while the view loads are not counted.
    test::RecordingListener recorder(*m_site);
    BSTR refName;
    ASSERT_EQ(m_jyr->get_ChildLookup(grp_A, 2, &refName), S_OK);
    // Queued before the choice, because the question can come up while Choose is still running.
    m_prompter.QueueAnswer(shell::kIdYes);
    QComboBox& list = m_view->MicList(1);
    // Looks the item up by its number, so the test does not depend on the order of the list.
    Choose(list, list.findData(P::ItemNumber(grp_A, 2)));

    const com::ComPtr<IQVXMIC> mic = Mic(*m_jyr, 1);
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    ASSERT_EQ(mic->get_PAAdaptiveRefGroup(&group), S_OK);
    ASSERT_EQ(mic->get_PAAdaptiveRefChannel(&channel), S_OK);
    EXPECT_EQ(group, grp_A);
    EXPECT_EQ(channel, 2);
    const auto fired = [&recorder] {
        int count = 0;
        for (const auto& change : recorder.Changes()) {
            count += change.propertyOrd == PRP_PAADAPTIVEREF ? 1 : 0;
        }
        return count;
    };
    EXPECT_TRUE(ProcessEventsUntil([&] { return fired() >= 1; }));
    // The wait above ends at the first event. This then fails if a second one has arrived by that
    // time, as it could if group and channel were each announced.
    EXPECT_EQ(fired(), 1);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text,
              QStringLiteral("Change focus to: %1?").arg(QString::fromStdU16String(refName)));
    EXPECT_EQ(m_prompter.Prompts()[0].caption, "Confirm");
    // focusWidget() gives the child that last asked for the focus, so this works although the
    // window was not shown or activated.
    EXPECT_EQ(m_view->focusWidget(), Panel().RowOf(2).unitSelector);
    // A handler left suspended would make the view miss later changes.
    EXPECT_FALSE(m_view->QVXListener.DataHandlerSuspended());
}

// Makes the same choice as the test before, with just the mode different. No answer is queued, and
// the empty prompt list shows that nothing was asked.
TEST_F(AECRefBuilderTest, InPresetModeTheChoiceIsWrittenWithoutAQuestion) {
    m_view->SetMode(shell::mtPreset);
    m_view->Activate(m_jyr.Get(), nullptr);
    QComboBox& list = m_view->MicList(1);
    Choose(list, list.findData(P::ItemNumber(grp_A, 2)));
    eGroup group = grp_UNKNOWN;
    ASSERT_EQ(Mic(*m_jyr, 1)->get_PAAdaptiveRefGroup(&group), S_OK);
    EXPECT_EQ(group, grp_A);
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

TEST_F(AECRefBuilderTest, ATrackedOutputIsWrittenWithoutAnEvent) {
    m_view->Activate(m_jyr.Get(), nullptr);
    test::RecordingListener recorder(*m_site);
    Choose(m_view->VirtualRefList(1), 5);
    com::ComPtr<IQVXVirtualRef> ref;
    ASSERT_EQ(m_jyr->get_QVXVirtualRef(1, ref.ReleaseAndGetAddressOf()), S_OK);
    short output = 0;
    ASSERT_EQ(ref->get_TrackingOutput(&output), S_OK);
    EXPECT_EQ(output, 5);
    // Gives an event that may still be queued the chance to arrive before its absence is checked.
    QCoreApplication::processEvents();
    for (const auto& change : recorder.Changes()) {
        EXPECT_NE(change.propertyOrd, PRP_TRACKOUT);
    }
}

TEST_F(AECRefBuilderTest, ARenamedOutputRefillsTheListsAndKeepsEverySelection) {
    m_view->Activate(m_jyr.Get(), nullptr);
    // The channel comes before the group here, the reverse of P::ItemNumber.
    ASSERT_EQ(Mic(*m_jyr, 2)->PAAdaptiveRef(3, grp_O), S_OK);
    ASSERT_EQ(Mic(*m_jyr, 2)->FireDataChanged(PRP_PAADAPTIVEREF), S_OK);
    // Microphone 2 has to show output 3 before the rename; otherwise the new text would not prove
    // that its selection was kept.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return m_view->MicList(2).currentData().toInt() == P::ItemNumber(grp_O, 3); }));
    const int mic1 = m_view->MicList(1).currentIndex();
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_O, 3, u"Foyer"), S_OK);
    ASSERT_EQ(test::ServiceSiteFixture::Output(*m_jyr, 3)->FireDataChanged(PRP_NAME), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_view->MicList(2).currentText() == "Foyer"; }));
    EXPECT_EQ(m_view->MicList(1).currentIndex(), mic1);
    // Microphone 3 need not have output 3 selected, so the renamed item is found by its number.
    EXPECT_EQ(m_view->MicList(3).itemText(m_view->MicList(3).findData(515)), "Foyer");
}

// Sets up a preset that includes microphone 1 but not microphone 2, and routes microphone 1 to
// virtual reference 2. By the rule of VirtualRefRowEnabled that leaves one virtual reference row
// enabled, the second.
TEST_F(AECRefBuilderTest, APresetBeingEditedEnablesOnlyItsRows) {
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_jyr->get_QVXPreset(1, preset.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    short row1 = -1;
    short row2 = -1;
    // PresetInclude takes a row index of the preset, not a microphone number, so both rows are
    // looked up first.
    ASSERT_EQ(preset->get_GetRowIndex(1, grp_M, &row1), S_OK);
    ASSERT_EQ(preset->get_GetRowIndex(2, grp_M, &row2), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(row1, VARIANT_TRUE), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(row2, VARIANT_FALSE), S_OK);
    short col = -1;
    ASSERT_EQ(preset->get_GetColIndex(2, grp_V, &col), S_OK);
    ASSERT_GE(col, 0);
    ASSERT_EQ(preset->put_Status(1, grp_M, 2, grp_V, MTRX_ENABLED), S_OK);

    m_view->SetMode(shell::mtPreset);
    m_view->Activate(m_jyr.Get(), preset.Get());
    EXPECT_TRUE(m_view->MicLabel(1).isEnabled());
    EXPECT_FALSE(m_view->MicLabel(2).isEnabled());
    EXPECT_FALSE(m_view->MicList(2).isEnabled());
    for (int ref = 1; ref <= kAecVirtualRefRows; ++ref) {
        EXPECT_EQ(m_view->VirtualRefList(ref).isEnabled(), ref == 2) << ref;
    }
    EXPECT_FALSE(Panel().Box(1).isEnabled());
    // Without a colour group the palette answers for the widget's present state, here disabled.
    // The box must therefore not look like active text.
    EXPECT_NE(Panel().Box(1).palette().color(QPalette::WindowText),
              Panel().palette().color(QPalette::Active, QPalette::WindowText));

    // Leaving preset mode and dropping the preset has to lift every restriction again, on the same
    // view and without another Activate.
    m_view->SetMode(shell::mtConfig);
    m_view->SetContext(nullptr);
    EXPECT_TRUE(m_view->MicList(2).isEnabled());
    EXPECT_TRUE(m_view->VirtualRefList(1).isEnabled());
    EXPECT_TRUE(Panel().Box(1).isEnabled());
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmAECRefBuilder::kHelpContext);
    // Ends the edit opened by BeginTrans without keeping its changes.
    ASSERT_EQ(preset->RollBack(), S_OK);
}

// The panel over the site's reference selection.
class ExpansionRefsTest : public AECRefBuilderTest {
  protected:
    void SetUp() override {
        AECRefBuilderTest::SetUp();
        m_refSel = RefSel(*m_site);
        ASSERT_TRUE(m_refSel);
    }

    void TearDown() override {
        // Released before the base class takes the view down, and well before the fixture waits
        // for its sites to end.
        m_refSel = nullptr;
        AECRefBuilderTest::TearDown();
    }

    // Finds the unit by the caption the panel shows for it; findText gives -1 when the unit is not
    // offered in that row.
    int UnitIndex(int row, IQVXUnitObj& unit) {
        return Panel().RowOf(row).unitSelector->findText(shell::UnitCaption(&unit));
    }

    com::ComPtr<IQVXSiteRefSel> m_refSel;
};

// Index 9 is stored as 13 for the ID_QVXTykUnit unit and as 10 for the ID_QVXQarUnit one, so the
// number depends on the unit's type and can't be taken from the position alone.
TEST_F(ExpansionRefsTest, TheTenthItemWritesThatUnitTypesNumber) {
    struct Case {
        IQVXUnitObj* unit;
        int outputRef;
    };

    m_view->Activate(m_jyr.Get(), nullptr);
    for (const Case& c : {Case{m_merq.Get(), 13}, Case{m_jyr.Get(), 10}}) {
        // The unit is chosen first, because the items of the output list belong to it.
        Choose(*Panel().RowOf(1).unitSelector, UnitIndex(1, *c.unit));
        Choose(*Panel().RowOf(1).outputSelector, 9);
        int outputRef = 0;
        ASSERT_EQ(m_refSel->get_OutputRef(1, &outputRef), S_OK);
        EXPECT_EQ(outputRef, c.outputRef);
        eObjectType type = ID_QVXNone;
        ASSERT_EQ(m_refSel->get_DeviceType(1, &type), S_OK);
        LONG unitType = 0;
        ASSERT_EQ(c.unit->get_TypeID(&unitType), S_OK);
        EXPECT_EQ(type, unitType);
    }
}

TEST_F(ExpansionRefsTest, OnlyOfferedUnitsAreListed) {
    // Shares device number 0 with m_jyr but has another type, so the two are different units. The
    // list still has to hold just the two from SetUp.
    const com::ComPtr<IQVXUnitObj> qz = AddUnit(*m_site, ID_DovranceQZUnit, 0);
    m_view->Activate(m_jyr.Get(), nullptr);
    EXPECT_EQ(Panel().RowOf(1).unitSelector->count(), 2);
    EXPECT_EQ(UnitIndex(1, *qz), -1);
}

TEST_F(ExpansionRefsTest, ReloadShowsStoredReferencesAndMissingOnesEmpty) {
    ASSERT_EQ(m_refSel->put_DeviceType(1, ID_QVXTykUnit), S_OK);
    ASSERT_EQ(m_refSel->put_DeviceID(1, 1), S_OK);
    ASSERT_EQ(m_refSel->put_OutputRef(1, 11), S_OK);  // no Merq item stands for it
    ASSERT_EQ(m_refSel->put_DeviceType(2, ID_QVXQarUnit), S_OK);
    ASSERT_EQ(m_refSel->put_DeviceID(2, 0), S_OK);
    ASSERT_EQ(m_refSel->put_OutputRef(2, 4), S_OK);
    m_view->Activate(m_jyr.Get(), nullptr);
    // The copied rows keep pointers to the selectors, and the test reads them again after the
    // reload, so the panel has to refill these widgets and not replace them.
    const TfrmExpansionRefs::Row merq = Panel().RowOf(1);
    const TfrmExpansionRefs::Row jyr = Panel().RowOf(2);
    EXPECT_EQ(merq.unitSelector->currentIndex(), UnitIndex(1, *m_merq));
    // The stored unit is still shown when its output number has no item; just the output selection
    // is empty.
    EXPECT_EQ(merq.outputSelector->currentIndex(), -1);
    // On this type output 4 is the item at index 3, as 10 is at index 9.
    EXPECT_EQ(jyr.outputSelector->currentIndex(), 3);
    EXPECT_EQ(Panel().RowOf(3).unitSelector->currentIndex(), -1);

    // The chosen output renamed: its text changes, the selection stays.
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_O, 4, u"Stage feed"), S_OK);
    ASSERT_EQ(test::ServiceSiteFixture::Output(*m_jyr, 4)->FireDataChanged(PRP_NAME), S_OK);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return jyr.outputSelector->currentText() == "Stage feed"; }));
    EXPECT_EQ(jyr.outputSelector->currentIndex(), 3);

    // The Merq removed from the site: reference 1 empty after the reload.
    ASSERT_EQ(m_site->RemoveUnit(ID_QVXTykUnit, 1), S_OK);
    m_merq = nullptr;
    // The checks follow without running the event loop, so the panel has to have reloaded by the
    // time this call returns.
    ASSERT_EQ(m_refSel->FireDataChanged(PRP_ALL), S_OK);
    EXPECT_EQ(merq.unitSelector->currentIndex(), -1);
    EXPECT_EQ(merq.outputSelector->currentIndex(), -1);
    EXPECT_EQ(merq.outputSelector->count(), 0);
}

TEST_F(ExpansionRefsTest, ClearEmptiesTheReference) {
    ASSERT_EQ(m_refSel->put_DeviceType(2, ID_QVXQarUnit), S_OK);
    ASSERT_EQ(m_refSel->put_DeviceID(2, 0), S_OK);
    ASSERT_EQ(m_refSel->put_OutputRef(2, 4), S_OK);
    m_view->Activate(m_jyr.Get(), nullptr);
    // Makes sure the reference was really shown, so that the empty row after the click is the
    // button's doing.
    ASSERT_EQ(Panel().RowOf(2).outputSelector->currentIndex(), 3);
    Panel().ClearButton(2).click();
    // Both start with values other than the expected ones, so a getter that leaves them alone
    // can't pass.
    int outputRef = -1;
    eObjectType type = ID_QVXAll;
    ASSERT_EQ(m_refSel->get_OutputRef(2, &outputRef), S_OK);
    ASSERT_EQ(m_refSel->get_DeviceType(2, &type), S_OK);
    EXPECT_EQ(outputRef, 0);
    EXPECT_EQ(type, ID_QVXNone);
    EXPECT_EQ(Panel().RowOf(2).unitSelector->currentIndex(), -1);
    EXPECT_EQ(Panel().RowOf(2).outputSelector->currentIndex(), -1);
}

// Filling the selectors moves their current index. If that were taken for a choice by the user,
// loading could overwrite the stored reference, so output 2 has to survive Activate and show as
// index 1.
TEST_F(ExpansionRefsTest, AReloadWritesNothing) {
    ASSERT_EQ(m_refSel->put_DeviceType(1, ID_QVXQarUnit), S_OK);
    ASSERT_EQ(m_refSel->put_DeviceID(1, 0), S_OK);
    ASSERT_EQ(m_refSel->put_OutputRef(1, 2), S_OK);
    test::RecordingListener recorder(*m_site);
    m_view->Activate(m_jyr.Get(), nullptr);
    int outputRef = 0;
    ASSERT_EQ(m_refSel->get_OutputRef(1, &outputRef), S_OK);
    EXPECT_EQ(outputRef, 2);
    EXPECT_EQ(Panel().RowOf(1).outputSelector->currentIndex(), 1);
}

using ::test::kJyr;

// Repeats the rename check over a connection to the simulated site, where the new label comes from
// the unit and not from a call on the service's objects.
class AECRefBuilderE2eTest : public views::ConnectedSiteTest {
  protected:
    void SetUp() override {
        // Without this wrapper a fatal failure in Connect would end just Connect, and SetUp would
        // go on without a connection.
        ASSERT_NO_FATAL_FAILURE(Connect(kJyr, ID_QVXQarUnit));
        ASSERT_TRUE(UntilTheUnitTalks());
    }
};

TEST_F(AECRefBuilderE2eTest, ALabelReportRefillsTheListsKeepingEverySelection) {
    // A local view, so it is gone before the fixture's teardown begins.
    TfrmAECRefBuilder view(m_context, m_ui);
    view.Activate(m_unit.Get(), nullptr);
    const int number = P::ItemNumber(grp_O, 3);
    ASSERT_EQ(Mic(*m_unit, 2)->PAAdaptiveRef(3, grp_O), S_OK);
    ASSERT_EQ(Mic(*m_unit, 2)->FireDataChanged(PRP_PAADAPTIVEREF), S_OK);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return view.MicList(2).currentData().toInt() == number; }));
    const int mic1 = view.MicList(1).currentIndex();
    ASSERT_EQ(m_sim->ReportLabel(kJyr, grp_O, 3, "Balcony"), 1);
    // Unlike in the offscreen test, no FireDataChanged is called for the name: the report alone
    // has to reach the lists.
    ASSERT_TRUE(ProcessEventsUntil([&] { return view.MicList(2).currentText() == "Balcony"; }));
    EXPECT_EQ(view.MicList(2).currentData().toInt(), number);
    EXPECT_EQ(view.MicList(1).currentIndex(), mic1);
}

}  // namespace
}  // namespace processing
