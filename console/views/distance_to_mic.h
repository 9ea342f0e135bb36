#pragma once

#include <QComboBox>
#include <array>
#include <cstdint>
#include <functional>

#include "console/shell/form_bases.h"

namespace views {

// The gains stored for one talker-to-microphone distance of an audio-visual microphone.
struct TMicDistanceEntry {
    bool Use = false;
    std::int32_t CoarseGain = 0;
    std::int32_t FineGain = 0;
};

// The entries for 1, 3, 6 and 9 feet, in this order.
using TMicDistanceGains = std::array<TMicDistanceEntry, 4>;

// The dialog's answer: its result code and the chosen distance's gains.
struct MicDistanceChoice {
    int result = 0;
    std::int32_t CoarseGain = 0;
    std::int32_t FineGain = 0;
};

// Asks for the distance between talker and microphone among the distances in use. GUI thread.
class TfrmDistanceToMic : public shell::TfrmBasePopup {
  public:
    explicit TfrmDistanceToMic(const shell::TUserInterface& ui, QWidget* owner = nullptr);

    // Lists the distances whose entries are in use, the first one selected.
    void Fill(const TMicDistanceGains& gains);
    // The selected distance's gains (zero with nothing listed).
    MicDistanceChoice Selected() const;

    QComboBox& DistanceList() { return *m_distance; }

  private:
    QComboBox* m_distance;
};

// Shows the dialog modally and returns how it closed with the selected pair.
MicDistanceChoice ShowMicDistance(const TMicDistanceGains& gains,
                                  const shell::TUserInterface& ui,
                                  QWidget* owner = nullptr);

// What the unit view calls to ask; tests script it.
using MicDistancePrompt = std::function<MicDistanceChoice(const TMicDistanceGains& gains)>;

}  // namespace views
