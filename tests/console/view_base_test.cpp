// The view base and the view manager with small recording views bound to real units of the
// service: registration, activation and rebinding, the suspended data handler, redraw locks
// and the channel getters.

#include <gtest/gtest.h>

#include "console/shell/qvx_view.h"
#include "console/shell/service_error.h"
#include "console/shell/view_manager.h"
#include "service/idl/channel_interfaces.h"
#include "tests/console/support/service_site_fixture.h"

namespace shell {
namespace {

// Checks how views are registered, created, bound to a unit and deactivated, by letting a small
// view log its callbacks as text and comparing the log with the expected sequence. The fixture
// puts two units in one site and registers two views; the manager creates them on a panel, and the
// tests drive the first one directly. Service notices pass the filter set in UnitChanged and end
// as "Data" in the same log. The log accumulates, so a test clears it before the step it wants to
// judge.
class RecordingView final : public TfrmQVXView {
  public:
    explicit RecordingView(QWidget* parent) : TfrmQVXView(parent) {
        QObject::connect(&QVXListener,
                         &TkwQVXListener::DataChanged,
                         [this](const ListenerNotice&, ePropertyOrd) { calls.push_back("Data"); });
    }

    void ViewActivated() override { calls.push_back("ViewActivated"); }

    void ViewDeactivated() override {
        calls.push_back("ViewDeactivated");
        TfrmQVXView::ViewDeactivated();
    }

    void UnitChanged() override {
        calls.push_back("UnitChanged");
        // The test of the suspended listener depends on this filter, which lets the outputs' gain
        // notices through to the handler connected in the constructor.
        QVXListener.AddDataFilterS(ID_QVXAll, 255, grp_O, 255, 255, PRP_GAIN, "gain");
    }

    std::vector<QString> calls;
};

class ViewBaseTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        m_merq = AddUnit(*m_site, ID_QVXTykUnit, 0);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_merq && m_jyr);
        m_views.RegisterView([](QWidget* parent) { return new RecordingView(parent); }, "Unit", 0);
        m_views.RegisterView(
            [](QWidget* parent) { return new RecordingView(parent); }, "Channel", 1);
        m_views.CreateViews(m_panel);
        // The cast holds because the factory registered for slot 0 returns a RecordingView.
        m_view = static_cast<RecordingView*>(m_views.Form(0));
        ASSERT_TRUE(m_view);
    }

    // The views go while the manager and the units they are bound to still exist. Deleting a child
    // widget takes it off its parent, so m_panel won't delete it again.
    void TearDown() override {
        delete m_view;
        delete m_views.Form(1);
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_merq;
    com::ComPtr<IQVXUnitObj> m_jyr;
    QWidget m_panel;
    TViewManager m_views;
    RecordingView* m_view = nullptr;
};

TEST_F(ViewBaseTest, SecondRegistrationOfASlotNamesBothCaptions) {
    try {
        m_views.RegisterView(
            [](QWidget* parent) { return new RecordingView(parent); }, "Matrix", 0);
        FAIL() << "accepted twice";
    } catch (const DuplicateViewError& error) {
        // The refused caption comes first, then the one that already holds the slot.
        EXPECT_STREQ(error.what(), "Duplicate form: Matrix, Unit");
    }
    EXPECT_EQ(m_views.Data(0)->Caption, "Unit");
    EXPECT_EQ(m_views.Form(5), nullptr) << "an empty slot makes no view";
    // Showing an empty slot must simply return; an exception here would end the test.
    m_views.ShowView(5);
    EXPECT_EQ(m_view->ViewIndex(), 0);
    EXPECT_EQ(m_views.Form(1)->ViewIndex(), 1);
}

TEST_F(ViewBaseTest, ActivatingTheActiveViewRebindsOnlyForAnotherUnit) {
    m_view->Activate(m_merq.Get(), nullptr);
    // The unit is bound before the view hears that it is active, so ViewActivated can already use
    // it.
    EXPECT_EQ(m_view->calls, (std::vector<QString>{"UnitChanged", "ViewActivated"}));
    EXPECT_TRUE(m_view->Active());
    EXPECT_EQ(m_view->Site(), m_site.Get());

    m_view->calls.clear();
    m_view->Activate(m_jyr.Get(), nullptr);
    EXPECT_EQ(m_view->calls,
              (std::vector<QString>{"ViewDeactivated", "UnitChanged", "ViewActivated"}));
    EXPECT_TRUE(m_view->isVisibleTo(&m_panel)) << "deactivated without hiding";
    EXPECT_EQ(m_view->Unit(), m_jyr.Get());

    m_view->calls.clear();
    m_view->Activate(m_jyr.Get(), nullptr);
    // Activating again with the same unit still runs through deactivation and activation, but
    // UnitChanged is left out, so work placed there isn't repeated.
    EXPECT_EQ(m_view->calls, (std::vector<QString>{"ViewDeactivated", "ViewActivated"}));

    m_view->Deactivate(true);
    EXPECT_FALSE(m_view->Active());
    EXPECT_FALSE(m_view->isVisibleTo(&m_panel));
}

TEST_F(ViewBaseTest, SuspendedListenerHandlesNothingUntilPutBack) {
    m_view->Activate(m_merq.Get(), nullptr);
    com::ComPtr<IQVXOutput> output = Output(*m_merq, 1);
    m_view->calls.clear();
    m_view->SuspendListener(true);
    // Suspending twice and resuming once must bring the handler back: suspension is a state, not a
    // count.
    m_view->SuspendListener(true);
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_TRUE(m_view->calls.empty());
    m_view->SuspendListener(false);
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    // Exactly one entry shows that the notice fired during the suspension is dropped, not
    // delivered late.
    EXPECT_EQ(m_view->calls, std::vector<QString>{"Data"});
}

TEST_F(ViewBaseTest, RedrawLockNeedsAVisibleViewAndBindingNeedsAUnit) {
    m_view->LockRedraw(true);
    EXPECT_TRUE(m_view->updatesEnabled()) << "a hidden view is left alone";
    try {
        m_view->BindUnit(nullptr);
        FAIL() << "bound to no unit";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.Description(), "Unit value not assigned");
    }
    // Qt calls a widget visible only when its ancestors are visible too, so the panel must be
    // shown before the lock can take effect.
    m_panel.show();
    m_view->Activate(m_merq.Get(), nullptr);
    m_view->LockRedraw(true);
    EXPECT_FALSE(m_view->updatesEnabled());
    m_view->LockRedraw(false);
    EXPECT_TRUE(m_view->updatesEnabled());
}

TEST_F(ViewBaseTest, ChannelGettersAskTheBoundUnit) {
    m_view->Activate(m_merq.Get(), nullptr);
    EXPECT_TRUE(m_view->GetChannelAs<IQVXOutput>(grp_O, 1));
    m_view->Activate(m_jyr.Get(), nullptr);
    // A group this unit lacks and the unknown group both end in a ServiceError with the same
    // result code, not in a null channel.
    for (const eGroup lacking : {grp_B, grp_UNKNOWN}) {
        try {
            m_view->GetChannel(lacking, 1);
            FAIL() << "a kind the unit lacks: " << lacking;
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.Result(), static_cast<HRESULT>(0x80040212)) << lacking;
        }
    }
}

}  // namespace
}  // namespace shell
