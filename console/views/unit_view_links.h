#pragma once

namespace views {

// What the unit view does for a pointer event on its picture.
enum class TLinkCommand {
    None,
    // Draw the links of the step's channel.
    ShowLinks,
    // Draw the links of the step's channel and mark its routing on the site navigation.
    Lock,
    // Remove the links and the routing marks.
    Unlock,
    // Remove the links.
    ClearLinks,
};

struct TLinkStep {
    TLinkCommand command = TLinkCommand::None;
    int group = 0;
    int channel = 0;

    bool operator==(const TLinkStep&) const = default;
};

// The routing links' states: free (the links follow the pointer) and locked on one channel by a
// click until a click on it or on no channel. A mouse-up over one of the picture's buttons
// changes nothing. GUI thread.
class TUnitLinkState {
  public:
    // The pointer over channel (group, channel), 0 for none.
    TLinkStep MouseMove(int group, int channel);
    TLinkStep MouseUp(int group, int channel);
    TLinkStep MouseLeave();

    void SetOverButton(bool over) { m_overButton = over; }

    // Back to free with no channel (a unit was bound).
    void Reset();

    bool RoutingLocked() const { return m_locked; }

    bool OverButton() const { return m_overButton; }

    int HoverGroup() const { return m_group; }

    int HoverChannel() const { return m_channel; }

  private:
    TLinkStep Show(TLinkCommand command, int group, int channel);

    int m_group = 0;
    int m_channel = 0;
    bool m_overButton = false;
    bool m_locked = false;
};

}  // namespace views
