/*
 * Shows and edits a noise canceller that belongs either to a microphone or to the telephone
 * receive channel. Bind picks the object by the page's group and wraps its getters and setters in
 * one set of functions, so the refresh and write code never asks which kind it has.
 * RegisterFilters must therefore run before a refresh or an edit can reach the unit. Edits go out
 * through Write with the property's ordinal, and refreshes come back through RefreshProperty.
 */
#include "console/processing/config/nc_config.h"

#include <cmath>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/telco_interfaces.h"

namespace processing {

TfrmNCConfig::TfrmNCConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, QSize(175, 260), parent),
      m_enable(new QCheckBox(QStringLiteral("Enable Noise Canceller"), this)),
      m_depthBox(new QGroupBox(QStringLiteral("Cancellation Depth"), this)),
      m_depth(context.prompter,
              context.timers,
              *m_depthBox,
              {6, 15, 1, 1, 5, 0, false, " dB", Qt::Vertical}) {
    m_enable->setGeometry(8, 6, 160, 18);
    m_enable->setChecked(true);
    m_depthBox->setGeometry(8, 30, 159, 222);
    // The slider wide enough for its scale's numbers beside the ticks.
    m_depth.Place(QRect(20, 20, 50, 160), QRect(74, 90, 80, 21));
    // QCheckBox emits `clicked` for user action but not for setChecked, so a refresh that sets the
    // box does not start a write.
    connect(m_enable, &QCheckBox::clicked, this, [this](bool on) {
        Write(m_canceller.object, PRP_NCSEL, [&] { shell::Check(m_canceller.putSel(OnOff(on))); });
    });
    m_depth.OnEdit = [this](double value) {
        Write(m_canceller.object, PRP_NC, [&] {
            // The slider pair reports a double and the property takes a short; lround goes to the
            // nearest whole number, so 9.6 is written as 10 where a plain cast would give 9.
            shell::Check(m_canceller.putDepth(static_cast<short>(std::lround(value))));
        });
    };
}

void TfrmNCConfig::RegisterFilters() {
    m_canceller = Bind();
    for (const ePropertyOrd propId : {PRP_NCSEL, PRP_NC}) {
        AddDataFilter(Group(), Channel(), propId, QStringLiteral("NCCfg:"));
    }
}

TfrmNCConfig::Canceller TfrmNCConfig::Bind() {
    if (Group() == grp_M) {
        com::ComPtr<IQVXMIC> mic;
        shell::Check(Unit()->get_QVXMIC(Channel(), mic.ReleaseAndGetAddressOf()));
        // The functions returned below capture a raw pointer that holds no reference. m_object
        // keeps the object alive after the local pointer goes out of scope, so it must last as
        // long as m_canceller is used.
        m_object = mic.Get();
        if (!mic) {
            return {};
        }
        IQVXMIC* raw = mic.Get();
        return {raw,
                [raw](eOnOffToggle* v) { return raw->get_NCSel(v); },
                [raw](eOnOffToggle v) { return raw->put_NCSel(v); },
                [raw](short* v) { return raw->get_NC(v); },
                [raw](short v) { return raw->put_NC(v); }};
    }
    if (Group() == grp_TELCORX) {
        com::ComPtr<IQVXTelcoRX> telco;
        shell::Check(Unit()->get_QVXTelcoRX(telco.ReleaseAndGetAddressOf()));
        m_object = telco.Get();
        if (!telco) {
            return {};
        }
        IQVXTelcoRX* raw = telco.Get();
        return {raw,
                [raw](eOnOffToggle* v) { return raw->get_NCSel(v); },
                [raw](eOnOffToggle v) { return raw->put_NCSel(v); },
                [raw](short* v) { return raw->get_NC(v); },
                [raw](short v) { return raw->put_NC(v); }};
    }
    // A page of some other group gets an empty canceller, with a null object and no functions.
    return {};
}

void TfrmNCConfig::LoadAll() {
    RefreshProperty(PRP_ALL);
}

void TfrmNCConfig::RefreshProperty(ePropertyOrd propId) {
    // Without a bound object the getters are empty, and calling an empty std::function throws
    // std::bad_function_call.
    if (!m_canceller.object) {
        return;
    }
    if (propId == PRP_ALL || propId == PRP_NCSEL) {
        eOnOffToggle on = OFF;
        shell::Check(m_canceller.getSel(&on));
        m_enable->setChecked(shell::OleToBool(on));
    }
    if (propId == PRP_ALL || propId == PRP_NC) {
        short depth = 0;
        shell::Check(m_canceller.getDepth(&depth));
        m_depth.Show(depth);
    }
}

}  // namespace processing
