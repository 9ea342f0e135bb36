#pragma once

#include <gtest/gtest.h>

#include "serial/controller.h"
#include "serial/controller_packet.h"
#include "tests/serial/serial_sink.h"
#include "tests/sim/sim_keypad.h"

namespace serial::test {

// A controller with a recording sink, and a simulated keypad on a pseudo-terminal.
class ControllerFixture {
  public:
    // The controller's reply waits and its serial object run on `clock`, or the serial object
    // on `serialClock` when one is given.
    explicit ControllerFixture(sim::KeypadOptions keypad = {},
                               platform::sync::Clock& clock = platform::sync::RealClock(),
                               platform::sync::Clock* serialClock = nullptr)
        : m_keypad(std::move(keypad)),
          m_controller(
              com::Make<QVXController>(clock, serialClock ? *serialClock : clock, kTiming)) {}

    sim::SimKeypad& Keypad() { return m_keypad; }

    QVXController& Controller() { return *m_controller; }

    com::ComPtr<QVXController>& ControllerPtr() { return m_controller; }

    RecordingControllerSink& Sink() { return *m_sink; }

    // A programming run's start: a connection opened on the keypad's port, and its heartbeat
    // answered (which also tells that the reader is past its start-up drain).
    void Connect() {
        ASSERT_EQ(m_controller->CreateSerialConnection(), kCommSuccess);
        m_controller->put_HeartbeatOn(VARIANT_TRUE);
        m_controller->put_heartbeat(u"#.. UID");
        ASSERT_EQ(m_controller->Open(com::Utf8ToUtf16Lossy(m_keypad.Path() + ":57600,N,8,1")),
                  kCommSuccess);
        // A heartbeat that comes before the reader has drained the port is dropped with what
        // was pending; the keypad repeats it, as a real one does every few seconds.
        VARIANT_BOOL occurred = VARIANT_FALSE;
        for (int attempt = 0; attempt < 25 && occurred != VARIANT_TRUE; ++attempt) {
            m_keypad.SendHeartbeat();
            ASSERT_EQ(m_controller->WaitForHeartbeat(200, &occurred), S_OK);
        }
        ASSERT_EQ(occurred, VARIANT_TRUE);
    }

    // Only opened: for a keypad that never speaks.
    void Open() {
        ASSERT_EQ(m_controller->CreateSerialConnection(), kCommSuccess);
        ASSERT_EQ(m_controller->Open(com::Utf8ToUtf16Lossy(m_keypad.Path() + ":57600,N,8,1")),
                  kCommSuccess);
    }

    eQVXCommError LastError() {
        eQVXCommError error;
        m_controller->get_LastControllerError(&error);
        return error;
    }

  private:
    sim::SimKeypad m_keypad;
    com::ComPtr<QVXController> m_controller;
    com::ComPtr<RecordingControllerSink> m_sink = com::Make<RecordingControllerSink>();
    Advised m_advised{static_cast<IQVXController*>(m_controller.Get()),
                      _IQVXControllerEvents::kIid,
                      static_cast<_IQVXControllerEvents*>(m_sink.Get())};
};

inline sim::KeypadOptions WithFaults(const std::vector<std::string>& specs) {
    sim::KeypadOptions options;
    std::string error;
    for (const std::string& spec : specs) {
        EXPECT_TRUE(sim::ApplyKeypadFault(spec, options.faults, error)) << error;
    }
    return options;
}

inline constexpr HRESULT kBadPacket = MakeHresult(0x80040409u);
inline constexpr HRESULT kControllerError = MakeHresult(0x8004040Au);

}  // namespace serial::test
