// The Filter page: its pure tables (editors by type, type lists, table rows, bypass
// synchronisation, channel colours) and the page offscreen against the real service objects.

#include "console/processing/config/filter_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

#include "console/processing/config/filter_page_presenter.h"
#include "service/idl/mixer_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace processing {
namespace {

// ---- Pure tables ----

struct FilterArrangementCase {
    // The type and the microphone flag are the inputs; the remaining fields are the arrangement
    // expected for them. An empty slope list goes with a type or group that offers no slope
    // choice.
    int type;
    bool microphone;
    unsigned shown;
    const char* qLabel;
    const char* gainLabel;
    std::vector<int> slopes;
    double frequencyMin, frequencyMax;
};

TEST(FilterPagePresenterTest, EditorsFollowTheTypeOnBothGroups) {
    // Shared by types 6 and 11, which differ only in the gain editor added to it: feGain for 6,
    // feNotchGain for 11.
    const unsigned band = feQ | feBandwidth | feQLabel | feBandwidthLabel | feGainLabel;
    // A crossover has neither gain nor Q, so the two captions are reused: the gain caption reads
    // "Slope" and the Q caption "High/Low". That is why both label flags are set while feGain and
    // feQ are not.
    const unsigned crossover = feSlope | feGainLabel | feQLabel | feHighLowPass;
    const unsigned gain = feGain | feGainLabel;
    // Type 10 lacks the 18 dB slope that 8 and 9 have, and type 7 narrows the frequency to 500 to
    // 5000 on a processing channel only. Type 12 lies past the last known code and must show
    // nothing while keeping the full range.
    const FilterArrangementCase cases[] = {
        {0, false, gain, "", "Gain", {}, 20, 20000},
        {1, false, 0, "", "", {}, 20, 20000},
        {2, false, 0, "", "", {}, 20, 20000},
        {3, false, 0, "", "", {}, 20, 20000},
        {4, false, gain, "", "Gain", {}, 20, 20000},
        {5, false, gain, "", "Gain", {}, 20, 20000},
        {6, false, band | feGain, "Q", "Gain", {}, 20, 20000},
        {7, false, 0, "", "", {}, 500, 5000},
        {8, false, crossover, "High/Low", "Slope", {12, 18, 24}, 20, 20000},
        {9, false, crossover, "High/Low", "Slope", {12, 18, 24}, 20, 20000},
        {10, false, crossover, "High/Low", "Slope", {12, 24}, 20, 20000},
        {11, false, band | feNotchGain, "Q", "Gain", {}, 20, 20000},
        {1, true, 0, "", "", {}, 20, 20000},
        {2, true, 0, "", "", {}, 20, 20000},
        {3, true, 0, "", "", {}, 20, 20000},
        {6, true, band | feGain, "Q", "Gain", {}, 20, 20000},
        {11, true, band | feNotchGain, "Q", "Gain", {}, 20, 20000},
        // A microphone never offers a slope or a direction, and keeps the whole range.
        {9, true, feGainLabel | feQLabel, "High/Low", "Slope", {}, 20, 20000},
        {7, true, 0, "", "", {}, 20, 20000},
        {12, false, 0, "", "", {}, 20, 20000},
    };
    for (const FilterArrangementCase& c : cases) {
        const FilterEditorArrangement a = ArrangeFilterEditors(c.type, c.microphone);
        // Several types appear once for each group, so the failure text needs both the code and
        // the group to identify a row.
        const std::string where = std::to_string(c.type) + (c.microphone ? " mic" : " proc");
        EXPECT_EQ(a.shown, c.shown) << where;
        EXPECT_EQ(a.qLabel.toStdString(), c.qLabel) << where;
        EXPECT_EQ(a.gainLabel.toStdString(), c.gainLabel) << where;
        EXPECT_EQ(a.slopes, c.slopes) << where;
        EXPECT_EQ(a.frequencyMin, c.frequencyMin) << where;
        EXPECT_EQ(a.frequencyMax, c.frequencyMax) << where;
    }
}

std::vector<std::string> Names(const std::vector<FilterTypeChoice>& choices) {
    std::vector<std::string> names;
    for (const auto& choice : choices) {
        names.push_back(choice.name.toStdString());
    }
    return names;
}

// The microphone list is a subset of five; the processing list holds eleven. Sorting goes by name,
// so the codes come out of numeric order and a list position can never stand in for a type code.
TEST(FilterPagePresenterTest, TypeListsAreSortedByNameAndCarryTheirCodes) {
    EXPECT_EQ(Names(FilterTypeChoices(true)),
              (std::vector<std::string>{"All Pass", "High Pass", "Low Pass", "Notch", "PEQ"}));
    const auto processing = FilterTypeChoices(false);
    EXPECT_EQ(Names(processing),
              (std::vector<std::string>{"All Pass",
                                        "Bessel",
                                        "Butterworth",
                                        "CD Horn",
                                        "High Pass",
                                        "High Shelving",
                                        "Linkwitz-Riley",
                                        "Low Pass",
                                        "Low Shelving",
                                        "Notch",
                                        "PEQ"}));
    // Compared in list order, so each code is tied to the name at the same position above:
    // "Bessel" is second and its code 8 is second.
    std::vector<int> codes;
    for (const auto& choice : processing) {
        codes.push_back(choice.type);
    }
    EXPECT_EQ(codes, (std::vector<int>{1, 8, 9, 7, 3, 5, 10, 2, 4, 11, 6}));
}

TEST(FilterPagePresenterTest, RowTextsByType) {
    struct Row {
        FilterRowValues values;
        const char* text;
    };

    // The values are type, frequency, gain, Q, bandwidth, slope, direction and bypass. The fourth
    // column depends on the type: a notch prints -80.00 although its gain is 0, a crossover prints
    // its slope. The fifth is Q/bandwidth or the direction, where 2 reads Lowpass, 3 Highpass and
    // 0 stays empty. Dashes fill columns a type does not use. The names here are hyphenated,
    // unlike those in the type list.
    const Row rows[] = {
        {{11, 1000, 0, 4.36, 0.33, 12, 2, false}, "Notch,1000.00,-80.00,4.36/0.33,Off"},
        {{9, 1000, 0, 0, 0, 12, 2, false}, "Butterworth,1000.00,12,Lowpass,Off"},
        {{10, 250.5, 0, 0, 0, 24, 3, true}, "Linkwitz-Riley,250.50,24,Highpass,On"},
        {{8, 80, 0, 0, 0, 18, 0, false}, "Bessel,80.00,18,,Off"},
        {{6, 2000, -3.25, 1.41, 1, 12, 2, true}, "PEQ,2000.00,-3.25,1.41/1.00,On"},
        {{4, 120, 6, 0, 0, 12, 2, false}, "Low-Shelving,120.00,6.00,-----,Off"},
        {{5, 8000, -2, 0, 0, 12, 2, false}, "High-Shelving,8000.00,-2.00,-----,Off"},
        {{7, 1500, 0, 0, 0, 12, 2, false}, "CD-Horn,1500.00,-----,-----,Off"},
        {{1, 20, 0, 0, 0, 12, 2, false}, "All-Pass,20.00,-----,-----,Off"},
        {{2, 20000, 0, 0, 0, 12, 2, true}, "Low-Pass,20000.00,-----,-----,On"},
        {{3, 33.333, 0, 0, 0, 12, 2, false}, "High-Pass,33.33,-----,-----,Off"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FilterRowText(row.values).toStdString(), row.text);
    }
}

TEST(FilterPagePresenterTest, BypassSynchronisationAndChannelColours) {
    struct Case {
        int nodes, bypassed;
        bool down, enabled;
        // Three outcomes: true and false are values to set, while an empty optional asks for no
        // change.
        std::optional<bool> setAll;
    };

    // No nodes at all must not count as all bypassed, although 0 equals 0: the button stays up and
    // bypass stays enabled. With 2 of 3 bypassed nothing is set, so a partly bypassed plot keeps
    // its nodes as they are.
    const Case cases[] = {
        {0, 0, false, true, false},
        {3, 3, true, false, true},
        {1, 1, true, false, true},
        {3, 2, false, true, std::nullopt},
        {3, 0, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const BypassSync sync = SyncBypass(c.nodes, c.bypassed);
        EXPECT_EQ(sync.bypassAllDown, c.down) << c.nodes << '/' << c.bypassed;
        EXPECT_EQ(sync.bypassEnabled, c.enabled) << c.nodes << '/' << c.bypassed;
        EXPECT_EQ(sync.setBypassAll, c.setAll) << c.nodes << '/' << c.bypassed;
    }
    const std::uint32_t colours[] = {
        0xFF0000, 0x008000, 0x0000FF, 0xFF8000, 0x008080, 0x000080, 0x800080, 0x800000, 0, 0};
    // Starts at -1 to cover the index of no channel, which must give 0; the conditional keeps the
    // table from being read before its start.
    for (int i = -1; i < 10; ++i) {
        EXPECT_EQ(FilterChannelColor(i), i < 0 ? 0u : colours[i]) << i;
    }
}

// ---- The page against the service ----

class FilterConfigTest : public test::ServiceSiteFixture {
  protected:
    // Fatal assertions, because the site is dereferenced to add the unit and the unit is
    // dereferenced by Open.
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_qar = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_qar);
    }

    // The channel is one-based here, while ChannelButton, ChannelRadio and ChannelBlock count from
    // zero: opening channel 3 puts button 2 down. The page is not shown, so tests that need a real
    // window call show themselves.
    std::unique_ptr<TfrmFilterConfig> Open(eGroup group, short channel) {
        auto page = std::make_unique<TfrmFilterConfig>(m_context);
        page->BindChannel(*m_qar, group, channel, shell::mtConfig, PRP_FILTERPROPID);
        return page;
    }

    static std::vector<std::string> Items(const QComboBox& combo) {
        std::vector<std::string> items;
        for (int i = 0; i < combo.count(); ++i) {
            items.push_back(combo.itemText(i).toStdString());
        }
        return items;
    }

    // Looks the row up by type code because the list is sorted by name. A code the list does not
    // hold gives index -1, which clears the selection instead of choosing a type.
    static void ChooseType(TfrmFilterConfig& page, int type) {
        page.TypeList().setCurrentIndex(page.TypeList().findData(type));
    }

    // The state is set before the handler runs, so that the handler finds the button as a user's
    // click would have left it.
    static void Press(controls::TColorSpeedButton& button, bool down) {
        button.SetDown(down);
        button.OnClick();
    }

    // Asks for visibility relative to the page, because isVisible would be false for every editor
    // of a page that was never shown, and the check would then pass without proving anything.
    static bool EditorsHidden(TfrmFilterConfig& page) {
        const QWidget* editors[] = {&page.Frequency(),
                                    &page.Gain(),
                                    &page.NotchGain(),
                                    &page.Q(),
                                    &page.Bandwidth(),
                                    &page.Slope(),
                                    &page.HighLowPass(),
                                    &page.Bypass()};
        return std::none_of(std::begin(editors), std::end(editors), [&](const QWidget* editor) {
            return editor->isVisibleTo(&page);
        });
    }

    // What the site was told of changes at `group`; the unit itself reports at no group.
    static std::vector<ePropertyOrd> OrdinalsOn(const test::RecordingListener& recorder,
                                                eGroup group) {
        // Keeps the order of arrival, so a caller can remember the size and later look only at
        // what was added behind it.
        std::vector<ePropertyOrd> ordinals;
        for (const auto& change : recorder.Changes()) {
            if (change.group == group) {
                ordinals.push_back(change.propertyOrd);
            }
        }
        return ordinals;
    }

    // Declared before the unit, so the unit's reference is released first and the site's after it.
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_qar;
};

TEST_F(FilterConfigTest, MicrophonePageOffersFiveTypesOnAGreenPlotWithoutChannels) {
    auto page = Open(grp_M, 1);
    EXPECT_EQ(Items(page->TypeList()),
              (std::vector<std::string>{"All Pass", "High Pass", "Low Pass", "Notch", "PEQ"}));
    // No node exists yet, and the list already stands on PEQ.
    EXPECT_EQ(page->TypeList().currentText(), QStringLiteral("PEQ"));
    EXPECT_FALSE(page->ChannelSelector().isVisibleTo(page.get()));
    EXPECT_EQ(page->ChannelEntries(), 0);
    EXPECT_FALSE(page->HighLowPass().isEnabled());
    // Checked before use because a page without an active plot returns null here.
    const TQVX2FilterItem* plot = page->Plot().GetActiveFilter();
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->Color(), kMicrophonePlotColor);
    EXPECT_EQ(plot->ObjectType(), kMicrophoneObjectType);
    EXPECT_EQ(page->Plot().MaxNodes(), 4);
    EXPECT_EQ(page->Plot().ActiveNodeColor(), kActiveNodeColor);

    page->AddButton().click();
    ASSERT_TRUE(page->Plot().GetActiveNode());
    // Four nodes are allowed on this plot and one is now used.
    EXPECT_EQ(page->NodesRemaining().text(), QStringLiteral("3"));
    // The new node is a PEQ, which has a Q editor and no slope.
    EXPECT_TRUE(page->Q().isVisibleTo(page.get()));
    EXPECT_FALSE(page->Slope().isVisibleTo(page.get()));
}

TEST_F(FilterConfigTest, ChannelSelectorOverlaysAndChoosesTheActivePlot) {
    auto page = Open(grp_P, 3);
    EXPECT_EQ(page->TypeList().count(), 11);
    ASSERT_EQ(page->ChannelEntries(), 8);
    QString letters;
    for (int i = 0; i < page->ChannelEntries(); ++i) {
        letters += page->ChannelButton(i).text();
        // Buttons are 17 wide at a pitch of 18, leaving one pixel between them; the third starts
        // at 42 + 36 = 78.
        EXPECT_EQ(page->ChannelButton(i).geometry(), QRect(42 + 18 * i, 15, 17, 17)) << i;
        EXPECT_EQ(page->ChannelButton(i).Down(), i == 2) << i;
        EXPECT_EQ(page->ChannelRadio(i).isChecked(), i == 2) << i;
        // A radio button chooses the active plot, so it is enabled only while its channel is
        // shown.
        EXPECT_EQ(page->ChannelRadio(i).isEnabled(), i == 2) << i;
    }
    EXPECT_EQ(letters, QStringLiteral("ABCDEFGH"));
    ASSERT_TRUE(page->Plot().GetActiveFilter());
    EXPECT_EQ(page->Plot().GetActiveFilter()->Color(), 0x0000FFu);
    page->AddButton().click();
    // Kept to prove below that overlaying another channel leaves the active node untouched.
    TQVX2FilterNode* cNode = page->Plot().GetActiveNode();
    ASSERT_TRUE(cNode);

    // Channel 2 with a node of its own, shown beside C without becoming active.
    com::ComPtr<IQVXFilter> bFilter;
    // Index 1 is channel 2. Its filter is set directly on the service object before the channel is
    // shown, so the node can only come from the plot reading the block when it is added.
    ASSERT_EQ(page->ChannelBlock(1)->get_GetFilter(4, bFilter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(bFilter->SetAll(FT_LOWPASS, 500, 0, 0), S_OK);
    Press(page->ChannelButton(1), true);
    ASSERT_EQ(page->Plot().Plots().Count(), 2);
    // Plots stand in the order they were added: C is item 0 and B item 1, whatever their channel
    // numbers.
    const TQVX2FilterItem* bPlot = page->Plot().Plots().Item(1);
    EXPECT_EQ(bPlot->Color(), 0x008000u);
    EXPECT_FALSE(bPlot->IsActivePlot());
    EXPECT_TRUE(page->ChannelRadio(1).isEnabled());
    EXPECT_EQ(page->Plot().GetActiveNode(), cNode);

    page->ChannelRadio(1).click();
    EXPECT_TRUE(bPlot->IsActivePlot());
    EXPECT_FALSE(page->ChannelRadio(2).isChecked());
    // Making a plot active also selects a node on it, here the only one, and the type list and
    // frequency editor load from that node.
    ASSERT_TRUE(page->Plot().GetActiveNode());
    EXPECT_EQ(page->Plot().GetActiveNode()->Type(), 2);
    EXPECT_EQ(page->TypeList().currentText(), QStringLiteral("Low Pass"));
    EXPECT_EQ(page->Frequency().Value(), 500);

    // Releasing C leaves B shown; with B's radio released too no plot is active.
    Press(page->ChannelButton(2), false);
    // B stays active, since only the inactive C was taken away.
    EXPECT_EQ(page->Plot().Plots().Count(), 1);
    EXPECT_FALSE(page->ChannelRadio(2).isEnabled());
    // With the last plot gone nothing can be edited or added, so the node list must be emptied
    // along with the editors.
    Press(page->ChannelButton(1), false);
    EXPECT_EQ(page->Plot().GetActiveFilter(), nullptr);
    EXPECT_TRUE(EditorsHidden(*page));
    EXPECT_FALSE(page->AddButton().isEnabled());
    EXPECT_FALSE(page->TypeList().isEnabled());
    EXPECT_EQ(page->FilterList().count(), 0);
}

// B is still shown when the active C is released, yet it is not promoted: the page has no active
// plot until the user picks one by its radio button.
TEST_F(FilterConfigTest, ReleasingTheActiveChannelHidesTheEditors) {
    auto page = Open(grp_P, 3);
    page->AddButton().click();
    Press(page->ChannelButton(1), true);
    Press(page->ChannelButton(2), false);
    EXPECT_EQ(page->Plot().GetActiveFilter(), nullptr);
    EXPECT_TRUE(EditorsHidden(*page));
    EXPECT_FALSE(page->RemoveButton().isEnabled());
}

TEST_F(FilterConfigTest, EditorsFollowATypeChangeAndWriteTheActiveNode) {
    auto page = Open(grp_P, 1);
    page->AddButton().click();
    TQVX2FilterNode* node = page->Plot().GetActiveNode();
    ASSERT_TRUE(node);
    // The steps build on one node, which passes through types 9, 11, 7 and 6. Each change must
    // rearrange the editors from whatever the previous type left, and the node must stay the same
    // object.
    ChooseType(*page, 9);
    EXPECT_EQ(node->Type(), 9);
    EXPECT_TRUE(page->Slope().isVisibleTo(page.get()));
    EXPECT_EQ(page->GainCaption().text(), QStringLiteral("Slope"));
    EXPECT_EQ(page->QCaption().text(), QStringLiteral("High/Low"));
    EXPECT_EQ(Items(page->Slope()), (std::vector<std::string>{"12 dB", "18 dB", "24 dB"}));

    ChooseType(*page, 11);
    EXPECT_EQ(node->Type(), 11);
    EXPECT_TRUE(page->NotchGain().isVisibleTo(page.get()));
    // The notch has its own editor in place of the ordinary gain, so both are checked: one appears
    // and the other goes.
    EXPECT_EQ(page->NotchGain().text(), QStringLiteral("-80"));
    EXPECT_FALSE(page->Gain().isVisibleTo(page.get()));
    EXPECT_EQ(page->GainCaption().text(), QStringLiteral("Gain"));
    EXPECT_EQ(page->QCaption().text(), QStringLiteral("Q"));

    page->Frequency().SetValue(2500);
    EXPECT_EQ(node->Frequency(), 2500);
    // Q and bandwidth describe the same width, so setting one must refresh the other. The row
    // table above pairs bandwidth 1 with Q 1.41 and 0.33 with 4.36.
    page->Bandwidth().SetValue(1);
    EXPECT_EQ(node->Bandwidth(), 1);
    EXPECT_NEAR(page->Q().Value(), node->Q(), 0.005) << "the Q follows the bandwidth";

    ChooseType(*page, 7);
    // The limits are part of the type's arrangement. The frequency is 2500 at this point, inside
    // the narrower range.
    EXPECT_EQ(page->Frequency().Model().MinValue(), 500);
    EXPECT_EQ(page->Frequency().Model().MaxValue(), 5000);
    // Type 7 has no gain editor, so the test goes back to a PEQ before setting a gain.
    ChooseType(*page, 6);
    page->Gain().SetValue(-4);
    EXPECT_EQ(node->Gain(), -4);
    double stored = 0;
    // Reads the service object as well, because a value held only by the node would never reach
    // the unit. The same property carries the slope for a crossover and the gain for a PEQ.
    ASSERT_EQ(node->Filter()->get_GainSlope(&stored), S_OK);
    EXPECT_EQ(stored, -4);
}

TEST_F(FilterConfigTest, AFifthCrossoverIsRefusedAndTheListShowsTheNodesType) {
    auto page = Open(grp_P, 1);
    // Adding makes the new node active, so each type change applies to the node just added and
    // four crossovers result.
    for (int i = 0; i < 4; ++i) {
        page->AddButton().click();
        ChooseType(*page, 9);
    }
    page->AddButton().click();
    TQVX2FilterNode* fifth = page->Plot().GetActiveNode();
    ASSERT_TRUE(fifth);
    // The prompt comes up inside the type change, so its answer has to be queued beforehand.
    m_prompter.QueueAnswer(shell::kIdOk);
    // Asks for type 8 while the four others are type 9, which shows that the limit counts the
    // crossover types together.
    ChooseType(*page, 8);
    EXPECT_EQ(fifth->Type(), 6);
    // The user's choice had already moved the list to Bessel; it must return to the type the node
    // really has.
    EXPECT_EQ(page->TypeList().currentText(), QStringLiteral("PEQ"));
    ASSERT_FALSE(m_prompter.Prompts().empty());
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Only 4 Crossovers allowed!"));
}

TEST_F(FilterConfigTest, AllNodesBypassedPutBypassAllDownAndReleasingItEnablesEveryNode) {
    auto page = Open(grp_P, 1);
    for (int i = 0; i < 3; ++i) {
        page->AddButton().click();
    }
    TQVX2FilterItem* plot = page->Plot().GetActiveFilter();
    ASSERT_EQ(plot->Nodes().Count(), 3);
    // The bypass box acts on the active node, and choosing a row of the list makes that row's node
    // active. A click toggles, so the box must be clear first or the node would be enabled
    // instead.
    for (int i = 0; i < page->FilterList().count(); ++i) {
        page->FilterList().setCurrentIndex(i);
        ASSERT_FALSE(page->Bypass().isChecked());
        page->Bypass().click();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(plot->Nodes().GetNode(i)->Bypassed()) << i;
    }
    EXPECT_FALSE(page->BypassAllButton().Down()) << "one by one leaves the button alone";

    // Made active again through its radio button.
    page->ChannelRadio(0).click();
    // Activating a plot is what runs the synchronisation: 3 of 3 bypassed puts the button down and
    // locks the single box.
    EXPECT_TRUE(page->BypassAllButton().Down());
    EXPECT_FALSE(page->Bypass().isEnabled());

    // Releasing the button clears the bypass of every node, not only that of the active one.
    Press(page->BypassAllButton(), false);
    EXPECT_TRUE(page->Bypass().isEnabled());
    for (int i = 0; i < 3; ++i) {
        const TQVX2FilterNode* node = plot->Nodes().GetNode(i);
        EXPECT_FALSE(node->Bypassed()) << i;
        // Starts as OFF so that the ON expected below has to come from the object. The sense is
        // the reverse of bypass: a filter that is selected is not bypassed.
        eOnOffToggle filtsel = OFF;
        ASSERT_EQ(node->Filter()->get_Filtsel(&filtsel), S_OK);
        EXPECT_EQ(filtsel, ON) << i;
    }
}

TEST_F(FilterConfigTest, RemovingTheLastNodeHidesTheEditorsAndFreesEveryNode) {
    auto page = Open(grp_P, 2);
    page->AddButton().click();
    // A processing channel has 15 filters, so one node leaves 14.
    EXPECT_EQ(page->NodesRemaining().text(), QStringLiteral("14"));
    EXPECT_FALSE(EditorsHidden(*page));
    page->RemoveButton().click();
    EXPECT_EQ(page->Plot().GetActiveNode(), nullptr);
    EXPECT_TRUE(EditorsHidden(*page));
    EXPECT_EQ(page->NodesRemaining().text(), QStringLiteral("15"));
    // An empty plot does not count as fully bypassed, the same rule as the 0 of 0 case of
    // SyncBypass.
    EXPECT_FALSE(page->BypassAllButton().Down());
}

TEST_F(FilterConfigTest, TableViewListsNodesByNumberAndSelectsTheActiveOne) {
    com::ComPtr<IQVXProcBlock> block;
    ASSERT_EQ(m_qar->get_QVXProcBlock(1, block.ReleaseAndGetAddressOf()), S_OK);
    // Deliberately out of order, so that rows sorted by node number cannot come about by the order
    // of creation.
    const std::pair<short, eFilterType> sections[] = {
        {5, FT_NOTCH}, {1, FT_BUTTERWORTH}, {3, FT_PARAMETRICEQ}};
    for (const auto& [number, type] : sections) {
        com::ComPtr<IQVXFilter> filter;
        ASSERT_EQ(block->get_GetFilter(number, filter.ReleaseAndGetAddressOf()), S_OK);
        // The last argument of SetAll changes meaning with the type: for a crossover it is the
        // direction, 2 being Lowpass, and otherwise the bandwidth. The argument before it is
        // likewise the slope or the gain.
        const double shape = type == FT_BUTTERWORTH ? 2 : 0.33;
        ASSERT_EQ(filter->SetAll(type, 1000, type == FT_BUTTERWORTH ? 12 : 0, shape), S_OK);
    }
    // Opened after the filters are set, so the nodes come from reading the block and not from the
    // Add button.
    auto page = Open(grp_P, 1);
    Press(page->TableViewButton(), true);
    EXPECT_TRUE(page->Table().isVisibleTo(page.get()));
    QTreeWidget& table = page->Table();
    ASSERT_EQ(table.topLevelItemCount(), 3);
    std::vector<std::string> rows;
    for (int i = 0; i < table.topLevelItemCount(); ++i) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column) {
            cells << table.topLevelItem(i)->text(column);
        }
        rows.push_back(cells.join('|').toStdString());
    }
    // The first cell is the node's caption, its number and short type name. The 4.36 was never
    // set: it is the Q derived from the bandwidth of 0.33.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"1 Butterworth|Butterworth|1000.00|12|Lowpass|Off",
                                        "3 PEQ|PEQ|1000.00|0.00|4.36/0.33|Off",
                                        "5 Notch|Notch|1000.00|-80.00|4.36/0.33|Off"}));
    const TQVX2FilterNode* active = page->Plot().GetActiveNode();
    ASSERT_TRUE(active);
    ASSERT_TRUE(table.currentItem());
    // The captions start with the node number and so are unique, which makes the text enough to
    // match row and node.
    EXPECT_EQ(table.currentItem()->text(0), active->Caption());

    // A row chosen makes its node active; a change of it updates only that row.
    table.setCurrentItem(table.topLevelItem(2));
    ASSERT_EQ(page->Plot().GetActiveNode()->NodeNumber(), 5);
    // The edit goes through the ordinary editor, so the table has to follow the node without being
    // rebuilt by the test.
    page->Frequency().SetValue(1200);
    EXPECT_EQ(table.topLevelItem(2)->text(2), QStringLiteral("1200.00"));

    Press(page->TableViewButton(), false);
    EXPECT_FALSE(page->Table().isVisibleTo(page.get()));
}

TEST_F(FilterConfigTest, EveryUserActionAnnouncesBypassOnTheUnit) {
    auto page = Open(grp_P, 1);
    // Attached once the page is bound, so the counts below concern the actions.
    test::RecordingListener recorder(*m_site);
    // Runs one action and waits until exactly one PRP_BYPASS stands among the entries recorded
    // since. Two of them in the same look would not satisfy it.
    const auto announcedAfter = [&](const char* action, const std::function<void()>& act) {
        const std::size_t before = OrdinalsOn(recorder, grp_UNKNOWN).size();
        act();
        // Changes may be delivered through the event loop after the action has returned, hence the
        // wait instead of a direct check.
        EXPECT_TRUE(ProcessEventsUntil([&] {
            const auto ordinals = OrdinalsOn(recorder, grp_UNKNOWN);
            return ordinals.size() > before &&
                   std::count(ordinals.begin() + static_cast<std::ptrdiff_t>(before),
                              ordinals.end(),
                              PRP_BYPASS) == 1;
        })) << action;
    };
    // The order matters: the later actions need the node that the first one adds, and the removal
    // has to come last.
    announcedAfter("add", [&] { page->AddButton().click(); });
    announcedAfter("bypass", [&] { page->Bypass().click(); });
    announcedAfter("bypass all", [&] { Press(page->BypassAllButton(), true); });
    announcedAfter("remove", [&] { page->RemoveButton().click(); });
}

TEST_F(FilterConfigTest, ExportChannelIsOfferedOnlyWithItsEntryPoint) {
    auto page = Open(grp_P, 2);
    // The entry point is still unset, so the menu's action exists but is hidden.
    EXPECT_FALSE(page->PreparePopup().actions().first()->isVisible());

    std::vector<IDispatch*> exported;
    // Assigned after the page was made, so the page has to look at the context again each time the
    // popup is prepared.
    m_context.entryPoints.ShowExportChannel = [&](IDispatch& object, int kind) {
        exported.push_back(&object);
        EXPECT_EQ(kind, 0);
    };
    QMenu& menu = page->PreparePopup();
    EXPECT_TRUE(page->ExportAction().isVisible());
    EXPECT_TRUE(page->ExportAction().isEnabled());
    EXPECT_EQ(page->ExportAction().text(), QStringLiteral("Export Channel"));
    EXPECT_EQ(menu.actions().size(), 1);
    page->ExportAction().trigger();
    ASSERT_EQ(exported.size(), 1u);
    // The two pointers are of different interfaces of one object and need not be equal. COM
    // guarantees a single address only for IUnknown, so both are brought to it before comparing.
    com::ComPtr<IUnknown> channel2;
    ASSERT_EQ(page->ChannelBlock(1)->QueryInterface(
                  IID_IUnknown, reinterpret_cast<void**>(channel2.ReleaseAndGetAddressOf())),
              S_OK);
    com::ComPtr<IUnknown> sent;
    ASSERT_EQ(exported[0]->QueryInterface(IID_IUnknown,
                                          reinterpret_cast<void**>(sent.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_EQ(sent.Get(), channel2.Get()) << "the active plot's channel";

    // Without an active plot there is no channel to export, yet the entry point is set: the action
    // is disabled, not hidden.
    Press(page->ChannelButton(1), false);
    page->PreparePopup();
    EXPECT_FALSE(page->ExportAction().isEnabled()) << "no active plot";
}

TEST_F(FilterConfigTest, PagesInTheirDialog) {
    // Pictures: the microphone page, a processing page with two overlays, and its table view.
    auto mic = Open(grp_M, 1);
    mic->AddButton().click();
    mic->Frequency().SetValue(400);
    mic->Gain().SetValue(6);
    mic->show();
    // Lets the pending layout and paint events run, so the picture shows the finished page.
    QCoreApplication::processEvents();
    test::SaveScreenshot(*mic, QStringLiteral("filter-page-microphone"));

    auto page = Open(grp_P, 3);
    // Overlays channels 1 and 2 on the open channel 3: a low shelf at 300 Hz and a high pass at
    // 4300 Hz. The filters are set before the buttons are pressed, so the plots appear with their
    // nodes.
    for (int i = 0; i < 2; ++i) {
        com::ComPtr<IQVXFilter> filter;
        ASSERT_EQ(page->ChannelBlock(i)->get_GetFilter(1, filter.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(filter->SetAll(i == 0 ? FT_LOWSHELVING : FT_HIGHPASS, 300 + 4000 * i, 6, 0),
                  S_OK);
        Press(page->ChannelButton(i), true);
    }
    // Channel 3 is still the active plot, so this node and the next go there and not to the
    // overlays.
    page->AddButton().click();
    page->Frequency().SetValue(1500);
    page->Gain().SetValue(-8);
    page->AddButton().click();
    ChooseType(*page, 11);
    page->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*page, QStringLiteral("filter-page-processing"));
    Press(page->TableViewButton(), true);
    QCoreApplication::processEvents();
    test::SaveScreenshot(*page, QStringLiteral("filter-page-table"));
    // Channel 3 and the two overlays, none of them lost by switching to the table.
    EXPECT_EQ(page->Plot().Plots().Count(), 3);
}

}  // namespace
}  // namespace processing
