// The site navigation in the main window over the real service: the site selector, the unit
// cards and the tree, renaming channels in the tree, the routing marks on the cards, and how
// the main window's handlers and commands reach it; connected to the simulated site, the link
// on the connected unit's card and names the units report.

#include "console/views/site_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/site_item.h"
#include "console/shell/site_properties.h"
#include "console/shell/system_settings.h"
#include "console/shell/unit_item.h"
#include "console/shell/veto_tab_widget.h"
#include "console/shell/view_manager.h"
#include "console/views/base_channel.h"
#include "console/views/channel_view.h"
#include "console/views/label_editor.h"
#include "console/views/matrix_channel.h"
#include "console/views/matrix_view.h"
#include "console/views/register_views.h"
#include "console/views/site_selector.h"
#include "console/views/unit_cards.h"
#include "console/views/unit_view.h"
#include "locator/locator_interfaces.h"
#include "service/idl/matrix_interfaces.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/sim/command_traits.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace views {
namespace {

using shell::MainAction;
using shell::TQVXUnitItem;

using Units = std::vector<std::pair<int, int>>;

using ::test::kJyr;
constexpr platform::sync::Tick kSimWaitMs = 20'000;

QImage IconImage(const QTreeWidgetItem& node) {
    return node.icon(0).pixmap(16, 16).toImage();
}

TfrmLabelEditor* ShownLabelEditor() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* editor = dynamic_cast<TfrmLabelEditor*>(widget); editor && editor->isVisible()) {
            return editor;
        }
    }
    return nullptr;
}

class SiteNavigationTest : public test::SimSiteFixture {
  protected:
    SiteNavigationTest() {
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        RegisterViews(m_context);
        m_host.Open().resize(1000, 720);
    }

    TfrmSiteNavigation& Navigation() {
        return static_cast<TfrmSiteNavigation&>(m_host.Window().SiteNavigation()->Widget());
    }

    // Opens a document holding units at (type, device id) with empty matrices; its site item.
    shell::TQVXSiteItem* Open(const QString& name, const Units& units) {
        com::ComPtr<IQVXSite> site = CreateSite();
        for (const auto& [type, id] : units) {
            com::ComPtr<IQVXUnitObj> unit =
                AddUnit(*site, static_cast<eObjectType>(type), static_cast<short>(id));
            EXPECT_EQ(MatrixOf(*unit)->MatrixClear(), S_OK);
        }
        EXPECT_EQ(site->put_Name(name.toStdU16String()), S_OK);
        const std::filesystem::path file = m_env.Root() / (name.toStdString() + ".qvx");
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        EXPECT_TRUE(m_host.Window().SiteMan().OpenDocument(QString::fromStdString(file.string())));
        return m_host.Window().SiteMan().SelectedSite();
    }

    static QString ChildName(IQVXUnitObj& unit, eGroup group, short channel) {
        BSTR name;
        EXPECT_EQ(unit.get_ChildLookup(group, channel, &name), S_OK);
        return QString::fromStdU16String(name);
    }

    TQVXUnitItem* Unit(int type, int id) {
        return m_host.Window().SiteMan().SelectedSite()->FindUnit(type, id);
    }

    std::vector<std::pair<int, int>> CardKeys() {
        std::vector<std::pair<int, int>> keys;
        TUnitViewPanelList& cards = Navigation().Cards();
        for (int index = 0; index < cards.Count(); ++index) {
            keys.emplace_back(cards.Items(index)->UnitItem()->TypeID(),
                              cards.Items(index)->UnitItem()->GetDeviceID());
        }
        return keys;
    }

    std::vector<std::pair<int, int>> RootKeys() {
        std::vector<std::pair<int, int>> keys;
        QTreeWidget& tree = Navigation().Tree();
        for (int index = 0; index < tree.topLevelItemCount(); ++index) {
            auto* unit = reinterpret_cast<TQVXUnitItem*>(
                tree.topLevelItem(index)->data(0, Qt::UserRole).value<quintptr>());
            keys.emplace_back(unit->TypeID(), unit->GetDeviceID());
        }
        return keys;
    }

    // The card of a unit, drawn.
    QImage CardImage(TQVXUnitItem* unit) {
        TUnitViewPanel* card = Navigation().Cards().FindByUnit(unit->Unit());
        EXPECT_TRUE(card);
        return card ? card->grab().toImage() : QImage();
    }

    static int LetterIndex(const TUnitViewPanel& card, QChar letter) {
        return static_cast<int>(card.Letters().indexOf(letter));
    }

    std::vector<QString> Errors() const {
        std::vector<QString> texts;
        for (const auto& shown : m_prompter.Prompts()) {
            if (shown.kind == QStringLiteral("MessageForm") && shown.caption == "Error") {
                texts.push_back(shown.text);
            }
        }
        return texts;
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(SiteNavigationTest, GroupsOfEveryModel) {
    EXPECT_EQ(NavigationGroups(50),
              (std::vector{grp_M, grp_L, grp_TELCORX, grp_O, grp_TELCOTX, grp_P, grp_F}));
    EXPECT_EQ(NavigationGroups(54), NavigationGroups(50));
    EXPECT_EQ(NavigationGroups(51), (std::vector{grp_M, grp_L, grp_O, grp_P, grp_F}));
    EXPECT_EQ(NavigationGroups(55), NavigationGroups(51));
    EXPECT_EQ(NavigationGroups(52), (std::vector{grp_L, grp_TELCORX, grp_O, grp_TELCOTX}));
    EXPECT_EQ(NavigationGroups(53), (std::vector{grp_M, grp_L, grp_P, grp_F}));
    EXPECT_TRUE(NavigationGroups(56).empty());
    const std::pair<int, const char*> letters[] = {
        {50, "MLOPFTR"}, {51, "MLOPF"}, {52, "LOTR"}, {53, "MLPF"}, {54, "MLOPFTR"}, {55, "MLOPF"}};
    for (const auto& [type, text] : letters) {
        EXPECT_EQ(CardLetters(type), QString::fromLatin1(text)) << type;
    }
    // 0x00BBGGRR: 'O' is yellow, 'M' green, an unknown letter white.
    EXPECT_EQ(shell::ColorFromBgr(LetterColor('O')), QColor(255, 255, 0));
    EXPECT_EQ(shell::ColorFromBgr(LetterColor('M')), QColor(0, 255, 0));
    EXPECT_EQ(shell::ColorFromBgr(LetterColor('L')), QColor(255, 128, 0));
    EXPECT_EQ(shell::ColorFromBgr(LetterColor('X')), QColor(255, 255, 255));
}

TEST_F(SiteNavigationTest, OpenedSiteShowsItsUnitsAsCardsAndTree) {
    shell::TQVXSiteItem* site = Open("Hall", {{53, 0}, {50, 1}, {51, 0}, {50, 0}});
    ASSERT_TRUE(site);
    TfrmSiteNavigation& navigation = Navigation();
    EXPECT_FALSE(navigation.isHidden());
    EXPECT_EQ(navigation.width(), TfrmSiteNavigation::kWidth);
    EXPECT_EQ(navigation.Selector().count(), 1);
    EXPECT_EQ(navigation.Selector().currentText(), QStringLiteral("Hall"));
    const Units sorted{{50, 0}, {50, 1}, {51, 0}, {53, 0}};
    EXPECT_EQ(CardKeys(), sorted);
    EXPECT_EQ(RootKeys(), sorted);
    // A Merq's branch: seven groups, the line inputs numbered after the microphones.
    QTreeWidgetItem* merq = navigation.FindUnitNode(Unit(50, 0));
    ASSERT_TRUE(merq);
    ASSERT_EQ(merq->childCount(), 7);
    EXPECT_EQ(merq->child(0)->text(0), QStringLiteral("Mic"));
    EXPECT_EQ(merq->child(2)->text(0), QStringLiteral("Telco Rx"));
    short mics = 0;
    ASSERT_EQ(Unit(50, 0)->Unit()->get_ChannelCount(grp_M, &mics), S_OK);
    EXPECT_EQ(merq->child(1)->child(0)->data(0, Qt::UserRole).toInt(), mics + 1);
    EXPECT_EQ(merq->child(1)->child(0)->text(0),
              ChildName(*Unit(50, 0)->Unit(), grp_L, static_cast<short>(mics + 1)));
    // The pages' tabs and the chosen site's entry are drawn in the settings' colours.
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    shell::VetoTabBar& tabs = navigation.Pages().Bar();
    EXPECT_EQ(tabs.grab().toImage().pixelColor(tabs.tabRect(1).topLeft() + QPoint(3, 3)),
              shell::ColorFromBgr(ui.FormColor));
    TSiteSelector& selector = navigation.Selector();
    QStyleOptionComboBox option;
    option.initFrom(&selector);
    const QRect field = selector.style()->subControlRect(
        QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &selector);
    EXPECT_EQ(selector.grab().toImage().pixelColor(field.left() + 1, field.center().y()),
              shell::ColorFromBgr(ui.SelectionColor));
    EXPECT_EQ(selector.toolTip(), QStringLiteral("Hall"));

    // The selected unit is named and its card selected.
    TQVXUnitItem* selected = m_host.Window().SiteMan().SelectedUnit();
    ASSERT_TRUE(selected);
    EXPECT_EQ(navigation.CurrentUnitLabel().text(), shell::UnitCaption(selected->Unit()));
    EXPECT_TRUE(navigation.Cards().FindByUnit(selected->Unit())->Selected());

    // Units added one by one in any order still come out ordered.
    navigation.SetSite(nullptr, nullptr);
    EXPECT_EQ(navigation.Cards().Count(), 0);
    for (const auto& [type, id] : Units{{53, 0}, {50, 1}, {51, 0}, {50, 0}}) {
        navigation.AddUnit(Unit(type, id), true);
    }
    EXPECT_EQ(CardKeys(), sorted);
    EXPECT_EQ(RootKeys(), sorted);
    navigation.RemoveUnit(Unit(50, 1));
    EXPECT_EQ(CardKeys(), (Units{{50, 0}, {51, 0}, {53, 0}}));
    EXPECT_EQ(RootKeys(), (Units{{50, 0}, {51, 0}, {53, 0}}));
}

TEST_F(SiteNavigationTest, SelectingNodesSelectsUnitsAndPointsTheChannelView) {
    Open("Hall", {{51, 0}, {51, 1}});
    TfrmSiteNavigation& navigation = Navigation();
    TQVXUnitItem* a = Unit(51, 0);
    TQVXUnitItem* b = Unit(51, 1);
    ASSERT_EQ(m_host.Window().SiteMan().SelectedUnit(), a);
    int selections = 0;
    QObject::connect(&m_host.Window().SiteMan(),
                     &shell::TQVXSiteManager::OnUnitSelectionChange,
                     [&selections] { ++selections; });

    // A group node selects its unit.
    navigation.Tree().setCurrentItem(navigation.FindUnitNode(b)->child(0));
    EXPECT_EQ(m_host.Window().SiteMan().SelectedUnit(), b);
    EXPECT_EQ(selections, 1) << "the program's own SelectUnit selects nothing again";
    EXPECT_EQ(navigation.CurrentUnitLabel().text(), shell::UnitCaption(b->Unit()));
    EXPECT_TRUE(navigation.Cards().FindByUnit(b->Unit())->Selected());
    EXPECT_FALSE(navigation.Cards().FindByUnit(a->Unit())->Selected());
    EXPECT_EQ(navigation.Tree().currentItem(), navigation.FindUnitNode(b)->child(0))
        << "a node of the unit stays selected";

    // A channel node of the other unit: that unit, and the channel view's channel.
    navigation.Tree().setCurrentItem(navigation.FindChannelNode(a, grp_O, 2));
    EXPECT_EQ(m_host.Window().SiteMan().SelectedUnit(), a);
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(a->SelectedGroup, grp_O);
    EXPECT_EQ(a->SelectedChannel, 2);

    // Selected through the manager: the navigation follows, nothing is selected again.
    b->SetSelected(true);
    EXPECT_EQ(selections, 3);
    EXPECT_EQ(navigation.Tree().currentItem(), navigation.FindUnitNode(b));
    EXPECT_EQ(m_host.Window().SiteMan().SelectedUnit(), b);

    // A quiet selection of a channel node runs none of the tree's handling.
    navigation.SelectChannelNode(a, grp_M, 3, true);
    EXPECT_EQ(navigation.Tree().currentItem(), navigation.FindChannelNode(a, grp_M, 3));
    EXPECT_EQ(m_host.Window().SiteMan().SelectedUnit(), b);
    EXPECT_EQ(selections, 3);
    EXPECT_EQ(navigation.FindChannelNode(a, grp_E, 1), nullptr) << "the bus has no branch";
}

TEST_F(SiteNavigationTest, ChannelRenamedInTheTreeIsWrittenAndAnnounced) {
    Open("Hall", {{50, 0}});
    TfrmSiteNavigation& navigation = Navigation();
    TQVXUnitItem* merq = Unit(50, 0);
    test::RecordingListener listener(merq->SiteItem().Site());
    QTreeWidgetItem* mic1 = navigation.FindChannelNode(merq, grp_M, 1);
    ASSERT_TRUE(mic1);
    navigation.Pages().setCurrentIndex(TfrmSiteNavigation::kTreePage);
    m_host.Window().show();
    navigation.Tree().setCurrentItem(mic1);

    // "Rename Channel" opens the in-place editor, which stops at 16 characters.
    m_host.Window().UpdateAllActions();
    ASSERT_TRUE(navigation.IsChannelSelected());
    ASSERT_TRUE(m_host.Window().Action(MainAction::RenameChannel)->isEnabled());
    m_host.Window().Action(MainAction::RenameChannel)->trigger();
    auto* editor = navigation.Tree().findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->maxLength(), 16);
    editor->setText(QStringLiteral("Lectern"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event loop.
    QCoreApplication::processEvents();

    EXPECT_EQ(ChildName(*merq->Unit(), grp_M, 1), QStringLiteral("Lectern"));
    EXPECT_EQ(mic1->text(0), QStringLiteral("Lectern"));
    EXPECT_TRUE(Errors().empty());
    const auto changes = listener.Changes();
    EXPECT_TRUE(std::ranges::any_of(changes, [](const auto& change) {
        return change.propertyOrd == PRP_CHILDNAME && change.group == grp_M && change.channel == 1;
    }));
    test::SaveScreenshot(m_host.Window(), QStringLiteral("console-site-navigation-tree"));
}

TEST_F(SiteNavigationTest, RefusedNamesKeepTheNode) {
    Open("Hall", {{50, 0}});
    TfrmSiteNavigation& navigation = Navigation();
    TQVXUnitItem* merq = Unit(50, 0);
    QTreeWidgetItem* out1 = navigation.FindChannelNode(merq, grp_O, 1);
    ASSERT_TRUE(out1);
    const QString old = out1->text(0);
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("ABCDEFGHIJKLMNOPQ"),
         QStringLiteral("Maximum label length is 16 characters")},
        {QStringLiteral("Left|Right"), QStringLiteral("'^' or '|' not allowed in name")},
        {QStringLiteral("Up^Down"), QStringLiteral("'^' or '|' not allowed in name")},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text.toStdString());
        const std::size_t before = Errors().size();
        m_prompter.QueueAnswer(shell::kIdOk);
        navigation.ChannelNodeEdited(out1, text);
        ASSERT_EQ(Errors().size(), before + 1);
        EXPECT_EQ(Errors().back(), error);
        EXPECT_EQ(out1->text(0), old);
        EXPECT_EQ(ChildName(*merq->Unit(), grp_O, 1), old);
    }
    // Sixteen characters are fine; the unchanged name writes nothing.
    navigation.ChannelNodeEdited(out1, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(ChildName(*merq->Unit(), grp_O, 1), QStringLiteral("ABCDEFGHIJKLMNOP"));
    test::RecordingListener listener(merq->SiteItem().Site());
    navigation.ChannelNodeEdited(out1, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_TRUE(listener.Changes().empty());
    EXPECT_EQ(Errors().size(), 3u);
}

TEST_F(SiteNavigationTest, NameChangedElsewhereReachesItsNode) {
    Open("Hall", {{51, 0}});
    TQVXUnitItem* jyr = Unit(51, 0);
    ASSERT_EQ(jyr->Unit()->put_ChildLookup(grp_M, 2, u"Podium"), S_OK);
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(jyr->Unit()->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(listener->FireDataChanged(ID_QVXQarUnit, 0, grp_M, 2, 0, nullptr, PRP_CHILDNAME),
              S_OK);
    QTreeWidgetItem* node = Navigation().FindChannelNode(jyr, grp_M, 2);
    ASSERT_TRUE(node);
    EXPECT_TRUE(
        QTest::qWaitFor([node] { return node->text(0) == QStringLiteral("Podium"); }, 5000));
}

// A new name of the selected unit (as a unit reports its own once connected) reaches the
// Current Unit label as it reaches the unit's card and the status bar, also while the tree has
// one of the unit's channels selected.
TEST_F(SiteNavigationTest, CurrentUnitNamesTheSelectedUnitAsItsCardAndTheStatusBarDo) {
    Open("Hall", {{50, 0}});
    TfrmSiteNavigation& navigation = Navigation();
    TQVXUnitItem* merq = Unit(50, 0);
    navigation.Tree().setCurrentItem(navigation.FindChannelNode(merq, grp_O, 2));
    ASSERT_EQ(m_host.Window().SiteMan().SelectedUnit(), merq);
    ASSERT_EQ(navigation.CurrentUnitLabel().text(), shell::UnitCaption(merq->Unit()));

    ASSERT_EQ(merq->Unit()->put_Name(u"MERQ-00"), S_OK);
    TUnitViewPanel* card = navigation.Cards().FindByUnit(merq->Unit());
    ASSERT_TRUE(card);
    ASSERT_TRUE(
        ProcessEventsUntil([card] { return card->Caption() == QStringLiteral("(30) MERQ-00"); }));
    EXPECT_EQ(navigation.CurrentUnitLabel().text(), QStringLiteral("(30) MERQ-00"));
    EXPECT_TRUE(m_host.Window().StatusPanelText(4).contains(QStringLiteral("Unit: MERQ-00 ")))
        << m_host.Window().StatusPanelText(4).toStdString();
}

TEST_F(SiteNavigationTest, NodesShowTheirModelGroupAndState) {
    Open("Hall", {{50, 0}, {51, 0}});
    TfrmSiteNavigation& navigation = Navigation();
    TQVXUnitItem* merq = Unit(50, 0);
    QTreeWidgetItem* root = navigation.FindUnitNode(merq);
    ASSERT_TRUE(root);
    const QImage offline = IconImage(*root);
    ASSERT_FALSE(offline.isNull());
    EXPECT_NE(offline, IconImage(*navigation.FindUnitNode(Unit(51, 0)))) << "one per model";
    QTreeWidgetItem* mics = root->child(0);
    ASSERT_FALSE(IconImage(*mics).isNull());
    EXPECT_NE(IconImage(*mics), IconImage(*root->child(1))) << "one per group";
    EXPECT_EQ(IconImage(*mics->child(0)), IconImage(*mics)) << "a channel shows its group's";

    // Online, the unit's node carries the online mark; offline again, its plain picture.
    merq->SetState(2);
    EXPECT_NE(IconImage(*root), offline);
    merq->SetState(1);
    EXPECT_EQ(IconImage(*root), offline);
}

TEST_F(SiteNavigationTest, RoutingMarksEveryCardAcrossTheBus) {
    Open("Hall", {{51, 0}, {51, 1}});
    TQVXUnitItem* a = Unit(51, 0);
    TQVXUnitItem* b = Unit(51, 1);
    Route(*a->Unit(), grp_M, 1, grp_O, 1);
    Route(*a->Unit(), grp_M, 1, grp_E, 3);
    Route(*b->Unit(), grp_E, 3, grp_O, 2);
    ASSERT_EQ(a->Unit()->put_ChildLookup(grp_M, 1, u"Lectern"), S_OK);
    m_host.Window().show();

    m_host.Window().SiteMan().SetRoutingShown(true, a, true, grp_M, 1);
    TUnitViewPanel* cardA = Navigation().Cards().FindByUnit(a->Unit());
    TUnitViewPanel* cardB = Navigation().Cards().FindByUnit(b->Unit());
    ASSERT_TRUE(cardA && cardB);
    EXPECT_EQ(cardA->RoutedName(), QStringLiteral("Lectern"));
    EXPECT_TRUE(cardB->RoutedName().isEmpty());
    const int o = LetterIndex(*cardA, 'O');
    const int m = LetterIndex(*cardA, 'M');
    EXPECT_TRUE(cardA->Marked(o));
    EXPECT_FALSE(cardA->Marked(m));
    EXPECT_TRUE(cardB->Marked(o)) << "through the bus";
    EXPECT_FALSE(cardB->Marked(LetterIndex(*cardB, 'P')));
    const QPoint inside = cardA->LetterRect(o).topLeft() + QPoint(2, 2);
    EXPECT_EQ(CardImage(a).pixelColor(inside), QColor(255, 255, 0));
    EXPECT_EQ(CardImage(b).pixelColor(inside), QColor(255, 255, 0));
    EXPECT_EQ(CardImage(b).pixelColor(cardB->LetterRect(m).topLeft() + QPoint(2, 2)),
              QColor(Qt::white));
    test::SaveScreenshot(m_host.Window(), QStringLiteral("console-site-navigation-routing"));

    m_host.Window().SiteMan().SetRoutingShown(false, nullptr, false, 0, 0);
    EXPECT_FALSE(cardA->Marked(o));
    EXPECT_FALSE(cardB->Marked(o));
    EXPECT_TRUE(cardA->RoutedName().isEmpty());
}

// Runs again with fonts a quarter larger: the card's letter boxes grow with their letters, each
// letter inside its box's border with two clear pixels around it.
using UnitCardLookTest = SiteNavigationTest;

TEST_F(UnitCardLookTest, EveryLetterStandsClearInsideItsBox) {
    Open("Hall", {{50, 0}});
    m_host.Window().show();
    QApplication::processEvents();
    TUnitViewPanel* card = Navigation().Cards().FindByUnit(Unit(50, 0)->Unit());
    ASSERT_TRUE(card);
    ASSERT_FALSE(card->Letters().isEmpty());
    const QImage image = card->grab().toImage();
    for (int index = 0; index < card->Letters().size(); ++index) {
        const QRect box = card->LetterRect(index);
        ASSERT_TRUE(card->rect().contains(box)) << index;
        // The border is drawn on the box's outer rows and columns; the two rings just inside it
        // must stay the box's fill (a pixel counts as ink when the letter covers most of it).
        int inked = 0;
        for (const int inset : {1, 2}) {
            const QRect ring = box.adjusted(inset, inset, -inset, -inset);
            for (int x = ring.left(); x <= ring.right(); ++x) {
                for (const int y : {ring.top(), ring.bottom()}) {
                    inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
                }
            }
            for (int y = ring.top(); y <= ring.bottom(); ++y) {
                for (const int x : {ring.left(), ring.right()}) {
                    inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(inked, 0) << "letter " << card->Letters().at(index).toLatin1();
    }
}

TEST_F(SiteNavigationTest, SitesInTheSelectorAndTheLastOneClosed) {
    shell::TQVXSiteItem* hall = Open("Hall", {{51, 0}});
    shell::TQVXSiteItem* annex = Open("Annex", {{53, 0}, {50, 0}});
    TfrmSiteNavigation& navigation = Navigation();
    ASSERT_EQ(navigation.Selector().count(), 2);
    EXPECT_EQ(navigation.Selector().itemText(0), QStringLiteral("Annex"));
    EXPECT_EQ(navigation.Selector().currentText(), QStringLiteral("Annex"));
    EXPECT_EQ(navigation.ShownSite(), annex);
    EXPECT_EQ(navigation.Cards().Count(), 2);

    // The operator chooses the other site: its units show.
    navigation.ChooseSite(1);
    EXPECT_EQ(m_host.Window().SiteMan().SelectedSite(), hall);
    EXPECT_EQ(navigation.ShownSite(), hall);
    EXPECT_EQ(RootKeys(), (Units{{51, 0}}));
    EXPECT_EQ(navigation.Selector().currentText(), QStringLiteral("Hall"));

    // A site renamed as its properties dialog does (name written, the change announced): the
    // announcement reaches the main window, which rebuilds the selector in order with the
    // selected site still chosen.
    ASSERT_EQ(hall->Site().put_Name(u"Atrium"), S_OK);
    ASSERT_EQ(hall->Site().FireDataChanged(PRP_ALL), S_OK);
    EXPECT_TRUE(QTest::qWaitFor(
        [&navigation] { return navigation.Selector().itemText(1) == QStringLiteral("Atrium"); },
        5000));
    EXPECT_EQ(navigation.Selector().itemText(0), QStringLiteral("Annex"));
    EXPECT_EQ(navigation.Selector().currentText(), QStringLiteral("Atrium"));
    test::SaveScreenshot(m_host.Window(), QStringLiteral("console-site-navigation-site-view"));

    m_host.Window().SiteMan().CloseSite(hall);
    EXPECT_EQ(navigation.Selector().count(), 1);
    EXPECT_FALSE(navigation.isHidden());
    m_host.Window().SiteMan().CloseSite(annex);
    EXPECT_TRUE(navigation.isHidden());
    EXPECT_EQ(navigation.Cards().Count(), 0);
    EXPECT_EQ(navigation.Tree().topLevelItemCount(), 0);
    EXPECT_EQ(navigation.ShownSite(), nullptr);
}

// The site box and the status bar name the same site, by the site's own name whatever its
// document is called, and both follow a rename through Site Properties at once.
TEST_F(SiteNavigationTest, SiteBoxAndStatusBarNameTheSiteAndFollowItsRename) {
    com::ComPtr<IQVXSite> document = CreateSite();
    AddUnit(*document, ID_QVXQarUnit, 0);
    ASSERT_EQ(document->put_Name(u"Hall"), S_OK);
    const std::filesystem::path file = m_env.Root() / "Boardroom plan.qvx";
    ASSERT_EQ(document->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    shell::TfrmMain& window = m_host.Window();
    ASSERT_TRUE(window.SiteMan().OpenDocument(QString::fromStdString(file.string())));
    TSiteSelector& selector = Navigation().Selector();
    EXPECT_EQ(selector.currentText(), QStringLiteral("Hall"));
    EXPECT_TRUE(window.StatusPanelText(4).startsWith(QStringLiteral("Site: Hall    Unit: ")))
        << window.StatusPanelText(4).toStdString();

    bool renamed = false;
    QTimer::singleShot(0, [&renamed] {
        auto* dialog = dynamic_cast<shell::TfrmSiteProperties*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->NameEdit().setText(QStringLiteral("Atrium"));
        dialog->Ok();
        renamed = true;
    });
    window.Action(shell::MainAction::SiteProperties)->trigger();
    ASSERT_TRUE(renamed);
    EXPECT_EQ(selector.currentText(), QStringLiteral("Atrium"));
    EXPECT_TRUE(window.StatusPanelText(4).startsWith(QStringLiteral("Site: Atrium    Unit: ")))
        << window.StatusPanelText(4).toStdString();
}

// The navigation stands at the window's left edge, the full height of the area between the tool
// bar and the status bar, from the first site on, with or without units.
TEST_F(SiteNavigationTest, FirstSiteIsDockedLeftWithAndWithoutUnits) {
    shell::TfrmMain& window = m_host.Window();
    window.show();

    const struct {
        const char* site;
        Units units;
    } cases[] = {{"Empty", {}}, {"Hall", {{51, 0}}}};

    for (const auto& c : cases) {
        shell::TQVXSiteItem* site = Open(QString::fromLatin1(c.site), c.units);
        ASSERT_TRUE(site) << c.site;
        QCoreApplication::processEvents();
        TfrmSiteNavigation& navigation = Navigation();
        ASSERT_TRUE(navigation.isVisible()) << c.site;
        const QRect area = window.centralWidget()->geometry();
        const QRect place(navigation.mapTo(&window, QPoint(0, 0)), navigation.size());
        EXPECT_EQ(place.left(), area.left()) << c.site;
        EXPECT_EQ(place.top(), area.top()) << c.site;
        EXPECT_EQ(place.height(), area.height()) << c.site;
        EXPECT_LT(place.width(), area.width() / 2) << c.site;
        test::SaveScreenshot(window,
                             QStringLiteral("console-main-window-site-%1").arg(c.units.size()));
        window.SiteMan().CloseSite(site);
    }
}

TEST_F(SiteNavigationTest, MatrixChannelNameOpensTheChannelView) {
    Open("Hall", {{51, 0}});
    TQVXUnitItem* jyr = Unit(51, 0);
    m_host.Window().show();
    m_host.Window().ShowView(TfrmMatrixView::kViewIndex);
    auto* matrix =
        dynamic_cast<TfrmMatrixView*>(m_context.ViewManager().Form(TfrmMatrixView::kViewIndex));
    ASSERT_TRUE(matrix);
    ASSERT_TRUE(matrix->Grid().OnRowLabelClick);
    matrix->Grid().OnRowLabelClick(0, 2, grp_M);
    EXPECT_EQ(Navigation().Tree().currentItem(), Navigation().FindChannelNode(jyr, grp_M, 2));
    EXPECT_EQ(jyr->SelectedGroup, grp_M);
    EXPECT_EQ(jyr->SelectedChannel, 2);
    ASSERT_TRUE(m_host.Window().CurrentView());
    EXPECT_EQ(m_host.Window().CurrentView()->ViewIndex(), TfrmChannelView::kViewIndex);
}

// In a window too small for the panel, the views open at their top left, with their labels in
// sight: whatever the view before was scrolled to, and wherever the focus goes when the view
// that held it is hidden (the scroller follows the focus into the new view).
TEST_F(SiteNavigationTest, EachViewOpensAtItsTopLeft) {
    Open("Hall", {{50, 0}});
    m_host.Window().show();
    // The program's largest views (the tools', not registered here) make the panel larger
    // than the room the window leaves it.
    m_host.Window().ViewPanel()->setMinimumSize(2000, 1500);
    QApplication::processEvents();
    QScrollArea& scroller = *m_host.Window().ViewScroller();
    // The unit view is open already.
    ASSERT_TRUE(m_host.Window().CurrentView());
    const int views[] = {TfrmChannelView::kViewIndex,
                         TfrmMatrixView::kViewIndex,
                         TfrmChannelView::kViewIndex,
                         TfrmUnitView::kViewIndex};
    for (const int index : views) {
        SCOPED_TRACE(index);
        // The view before scrolled to its end, the focus on its last control.
        if (shell::TfrmQVXView* before = m_host.Window().CurrentView()) {
            const QList<QWidget*> controls = before->findChildren<QWidget*>();
            for (auto control = controls.rbegin(); control != controls.rend(); ++control) {
                if ((*control)->isVisible() && (*control)->focusPolicy() & Qt::TabFocus) {
                    (*control)->setFocus();
                    break;
                }
            }
        }
        QApplication::processEvents();
        scroller.horizontalScrollBar()->setValue(scroller.horizontalScrollBar()->maximum());
        scroller.verticalScrollBar()->setValue(scroller.verticalScrollBar()->maximum());
        m_host.Window().ShowView(index);
        QApplication::processEvents();
        ASSERT_TRUE(m_host.Window().CurrentView());
        ASSERT_EQ(m_host.Window().CurrentView()->ViewIndex(), index);
        EXPECT_GT(
            scroller.horizontalScrollBar()->maximum() + scroller.verticalScrollBar()->maximum(), 0)
            << "the panel fits: nothing to scroll";
        EXPECT_EQ(scroller.horizontalScrollBar()->value(), 0);
        EXPECT_EQ(scroller.verticalScrollBar()->value(), 0);
    }
}

// The road a new user takes: a two-unit document, mic 1 opened from the tree, its matrix strip
// followed to output 3, output 3 renamed in the tree; the opened strip, the matrix view and the
// label editor show the new name.
TEST_F(SiteNavigationTest, MicOneFollowedToOutputThreeWhichIsRenamedInTheTree) {
    Open("Hall", {{50, 0}, {51, 0}});
    TQVXUnitItem* merq = Unit(50, 0);
    m_host.Window().show();
    TfrmSiteNavigation& navigation = Navigation();
    navigation.Pages().setCurrentIndex(TfrmSiteNavigation::kTreePage);
    navigation.Tree().setCurrentItem(navigation.FindChannelNode(merq, grp_M, 1));
    QTest::keyClick(&navigation.Tree(), Qt::Key_Return);
    auto* view = dynamic_cast<TfrmChannelView*>(m_host.Window().CurrentView());
    ASSERT_TRUE(view && view->Strip());
    EXPECT_EQ(view->Strip()->Channel(), 1);
    ASSERT_FALSE(view->Strip()->Companions().empty());
    auto* below = dynamic_cast<TfrmMatrixChannel*>(view->Strip()->Companions().front().data());
    ASSERT_TRUE(below);
    below->Grid().SelectPartner(below->Adapter().ColIndex(3, grp_O));
    TfrmBaseChannel* output3 = below->OpenedStrip();
    ASSERT_TRUE(output3);
    EXPECT_EQ(output3->Channel(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->size(), view->parentWidget()->size()) << "the view fills its place";
    test::SaveScreenshot(m_host.Window(), QStringLiteral("site-navigation-channel-view"));

    navigation.ChannelNodeEdited(navigation.FindChannelNode(merq, grp_O, 3),
                                 QStringLiteral("Balcony"));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return output3->NameEdit().text() == QStringLiteral("Balcony"); }));
    m_host.Window().ShowView(TfrmMatrixView::kViewIndex);
    auto* matrix =
        dynamic_cast<TfrmMatrixView*>(m_context.ViewManager().Form(TfrmMatrixView::kViewIndex));
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->Adapter().ColNameOf(3, grp_O), QStringLiteral("Balcony"));
    m_host.Window().Action(MainAction::LabelEditor)->trigger();
    TfrmLabelEditor* editor = ShownLabelEditor();
    ASSERT_TRUE(editor);
    TfrmLabelEditorForm* page = editor->Page(editor->Pages().currentIndex());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Unit(), merq->Unit()) << "the selected unit's page";
    EXPECT_EQ(page->ChannelEdit(grp_O, 3)->text(), QStringLiteral("Balcony"));
    editor->close();
}

// Connected to the simulated site: the connected unit's card names the link ("IP"; "USB" once a
// USB unit has handed out the site's address), the selector marks the site being connected,
// and a name the unit reports reaches the tree, the label editor and the channel view's strip.
TEST_F(SiteNavigationTest, ConnectedUnitShowsItsLinkAndTheNamesItReports) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    m_host.Window().resize(1000, 720);
    m_host.Window().show();
    shell::TQVXSiteItem* item = m_host.Window().SiteMan().Sites().AddForDocument();
    ASSERT_TRUE(item);
    PointSite(item->Site());
    BSTR address;
    ASSERT_EQ(item->Site().get_TCPAddress(&address), S_OK);
    const auto online = [item] {
        return item->Units().Count() == 1 && item->GetQuality() == 6 &&
               item->Units().GetItem(0)->State() == 2;
    };
    const auto connect = [&] {
        item->Connect(shell::stDevice);
        return ProcessEventsUntil(online);
    };
    const auto card = [&]() -> TUnitViewPanel* {
        return Navigation().Cards().Count() == 1 ? Navigation().Cards().Items(0) : nullptr;
    };

    ASSERT_TRUE(connect());
    ASSERT_TRUE(card());
    EXPECT_EQ(card()->ConnectionText(), QStringLiteral("IP"));
    TSiteSelector& selector = Navigation().Selector();
    ASSERT_TRUE(selector.IsConnecting);
    EXPECT_TRUE(selector.IsConnecting(selector.currentData()));

    // A reported name reaches the tree, the label editor's page and the shown strip.
    TQVXUnitItem* jyr = item->Units().GetItem(0);
    Navigation().Pages().setCurrentIndex(TfrmSiteNavigation::kTreePage);
    Navigation().SelectChannelNode(jyr, grp_M, 2, false);
    m_host.Window().ShowView(TfrmChannelView::kViewIndex);
    auto* view = dynamic_cast<TfrmChannelView*>(m_host.Window().CurrentView());
    ASSERT_TRUE(view && view->Strip());
    m_host.Window().Action(MainAction::LabelEditor)->trigger();
    TfrmLabelEditor* editor = ShownLabelEditor();
    ASSERT_TRUE(editor);
    TfrmLabelEditorForm* page = editor->Page(editor->Pages().currentIndex());
    ASSERT_TRUE(page && page->Unit() == jyr->Unit());
    ASSERT_EQ(m_sim->ReportLabel(kJyr, grp_M, 2, "Pulpit"), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return Navigation().FindChannelNode(jyr, grp_M, 2)->text(0) == QStringLiteral("Pulpit") &&
               page->ChannelEdit(grp_M, 2)->text() == QStringLiteral("Pulpit") &&
               view->Strip()->NameEdit().text() == QStringLiteral("Pulpit");
    }));
    test::SaveScreenshot(m_host.Window(), QStringLiteral("site-navigation-connected-tree"));

    // A name given in the tree reaches the unit.
    const std::uint64_t from = m_sim->NextSequence();
    Navigation().ChannelNodeEdited(Navigation().FindChannelNode(jyr, grp_O, 1),
                                   QStringLiteral("Foyer"));
    const std::optional<sim::Received> label =
        m_sim->WaitForFrame(sim::cmd::kLabel, kSimWaitMs, -1, from);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame.Group(), grp_O);
    EXPECT_EQ(label->frame.Channel(), 1);
    test::SaveScreenshot(*editor, QStringLiteral("site-navigation-label-editor"));
    editor->close();
    Navigation().Pages().setCurrentIndex(TfrmSiteNavigation::kSitePage);
    test::SaveScreenshot(m_host.Window(), QStringLiteral("site-navigation-connected-site-view"));

    item->Disconnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return card() && card()->ConnectionText().isEmpty(); }));

    // A USB unit hands out the site's address: the same connection is now the USB link.
    m_host.Window().SiteMan().SetUSBEnabled(true);
    com::ComPtr<locator::IDevUSBLocator> usb;
    ASSERT_EQ(m_service.Activator().CreateInstance(
                  locator::CLSID_DevUSBLocator, &usb, CLSCTX_INPROC_SERVER),
              S_OK);
    ASSERT_EQ(usb->FireDeviceArrivalEvent(u"127.0.0.3", u"USB-1", 0, 51, address), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return m_host.Window().SiteMan().GetUSBDHCPString() == QString::fromStdU16String(address);
    }));
    ASSERT_TRUE(connect());
    ASSERT_TRUE(ProcessEventsUntil([&] { return card() && card()->ConnectionText() == "USB"; }));
    item->Disconnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
    ASSERT_EQ(usb->FireDeviceRemovalEvent(u"USB-1"), S_OK);
    m_host.Window().SiteMan().SetUSBEnabled(false);
}

}  // namespace
}  // namespace views
