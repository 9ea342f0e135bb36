/*
 * Turns pointer events on the picture into steps for the view to carry out. Each event either sets
 * the remembered channel and returns a command, or changes nothing and returns an empty step.
 */
#include "console/views/unit_view_links.h"

namespace views {

TLinkStep TUnitLinkState::MouseMove(int group, int channel) {
    if (m_locked || (group == m_group && channel == m_channel)) {
        return {};
    }
    return Show(TLinkCommand::ShowLinks, group, channel);
}

TLinkStep TUnitLinkState::MouseUp(int group, int channel) {
    if (m_overButton) {
        return {};
    }
    const bool onChannel = group != 0 && channel != 0;
    if (!m_locked) {
        if (!onChannel) {
            return {};
        }
        m_locked = true;
    } else if (!onChannel || (group == m_group && channel == m_channel)) {
        Reset();
        return {TLinkCommand::Unlock, 0, 0};
    }
    // Reached by the first click on a channel and by a click on another one while locked: locked
    // on (2, 3), a click on (2, 4) moves the lock there.
    return Show(TLinkCommand::Lock, group, channel);
}

TLinkStep TUnitLinkState::MouseLeave() {
    if (m_locked) {
        return {};
    }
    // Forgetting the channel lets the links come back when the pointer returns to it.
    m_group = 0;
    m_channel = 0;
    return {TLinkCommand::ClearLinks, 0, 0};
}

void TUnitLinkState::Reset() {
    m_locked = false;
    m_group = 0;
    m_channel = 0;
}

TLinkStep TUnitLinkState::Show(TLinkCommand command, int group, int channel) {
    m_group = group;
    m_channel = channel;
    return {command, group, channel};
}

}  // namespace views
