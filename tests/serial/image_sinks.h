/*
 * Turns the callbacks of four image event interfaces into text lines in one log, and ties a sink
 * to an event source for as long as a scope lasts. An Advised covers a single interface, so a
 * RecordingImageSink needs one for each interface it is to hear. The log is shared with the test,
 * which compares its lines in order.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "serial/image_interfaces.h"

namespace serial::test {

using EventLog = std::vector<std::string>;

// Records every event of the image objects as "<level>.<event> <key> <value>" into one log,
// so a test sees the order across record, key and packet.
class RecordingImageSink final
    : public com::Object<com::DispatchImpl<_IQVXControllerPacketEvents>,
                         com::DispatchImpl<_IQVXControllerUserKeyEvents>,
                         com::DispatchImpl<_IQVXControllerCommandEvents>,
                         com::DispatchImpl<_IQVXControllerCmdResponseEvents>> {
  public:
    // The log must not be null, since each event appends to it unchecked; sinks given the same log
    // interleave their lines in order of arrival.
    explicit RecordingImageSink(std::shared_ptr<EventLog> log) : m_log(std::move(log)) {}

    // Several bases lead to IUnknown, so the cast names one of them. No reference is added here
    // for the caller.
    IUnknown* Unknown() { return static_cast<_IQVXControllerPacketEvents*>(this); }

    // Runs inside the next packet event, once.
    std::function<void()> duringPacketEvent;

    // Of the two packet events, only this one runs duringPacketEvent. The event is logged first,
    // so lines caused by the step come after it.
    HRESULT OnQVXControllerPropChange(short key, eQVXControllerCmdContext context) override {
        Add("packet.PropChange", key, context);
        // Emptied before it runs, so an event raised by the step does not run it again, and the
        // step may set a new one.
        if (auto step = std::exchange(duringPacketEvent, nullptr)) {
            step();
        }
        return S_OK;
    }

    HRESULT OnQVXControllerUserKeyValidEntry(short key, VARIANT_BOOL valid) override {
        return Add("packet.ValidEntry", key, valid);
    }

    HRESULT OnUserKeyPropChange(short key, eQVXControllerCmdContext context) override {
        return Add("key.PropChange", key, context);
    }

    HRESULT OnUserKeyValidEntry(short key, VARIANT_BOOL valid) override {
        return Add("key.ValidEntry", key, valid);
    }

    HRESULT OnCommandPropChange(short key, eQVXControllerCmdContext context) override {
        return Add("command.PropChange", key, context);
    }

    HRESULT OnCommandValidEntry(short key, VARIANT_BOOL valid) override {
        return Add("command.ValidEntry", key, valid);
    }

    HRESULT OnCmdResponsePropChange(short key, eQVXControllerCmdContext context) override {
        return Add("response.PropChange", key, context);
    }

  private:
    // Values are logged as plain numbers: key 3 with VARIANT_TRUE, which is -1, gives
    // "packet.ValidEntry 3 -1".
    HRESULT Add(const char* what, int key, int value) {
        m_log->push_back(std::string(what) + " " + std::to_string(key) + " " +
                         std::to_string(value));
        return S_OK;
    }

    std::shared_ptr<EventLog> m_log;
};

// Advises a sink on one event interface of a source for the object's life.
class Advised {
  public:
    // Failure to find the container or the point is not reported; the cookie then stays 0, which
    // Connected shows.
    Advised(IUnknown* source, const IID& events, IUnknown* sink) {
        auto container = com::QueryAs<IConnectionPointContainer>(source);
        if (container &&
            SUCCEEDED(container->FindConnectionPoint(events, m_point.ReleaseAndGetAddressOf()))) {
            m_point->Advise(sink, &m_cookie);
        }
    }

    ~Advised() {
        if (m_point) {
            m_point->Unadvise(m_cookie);
        }
    }

    // A copy would end the same connection twice.
    Advised(const Advised&) = delete;
    Advised& operator=(const Advised&) = delete;

    bool Connected() const { return m_cookie != 0; }

  private:
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

}  // namespace serial::test
