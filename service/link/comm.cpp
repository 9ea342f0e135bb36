/*
 * Carries the part of a channel that does not depend on its transport: it counts live channels,
 * turns text into byte writes, passes received bytes and events to the callback and records
 * failures. Opening, closing and sending are left to the derived class, which text writes reach
 * through the virtual Write.
 */
#include "service/link/comm.h"

#include <cstring>

namespace vt {

namespace {

std::atomic<std::int32_t> g_commCount{0};

}  // namespace

CVComm::CVComm(std::int32_t kind) : m_kind(kind) {
    ++g_commCount;
}

CVComm::~CVComm() {
    --g_commCount;
}

std::int32_t CVComm::InstanceCount() {
    return g_commCount.load();
}

std::int32_t CVComm::WriteString(const char* text, std::uint32_t maxLength) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t length;
    if (maxLength != 0) {
        const void* nul = std::memchr(text, '\0', maxLength);
        length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                                : std::strlen(text);
    } else {
        length = std::strlen(text);
    }
    if (length == 0) {
        return 0;
    }
    return Write(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::uint32_t>(length));
}

std::uint32_t CVComm::OnReceive(const std::uint8_t* bytes, std::uint32_t length) {
    // Loaded once into a local, so the null test and the call use the same pointer. CVSocket
    // overrides this method to reach the callback's OnReceive instead of Receive.
    CVCommCallback* callback = GetCallback();
    return callback != nullptr ? callback->Receive(*this, bytes, length) : 0;
}

void CVComm::OnStatus(std::uint16_t code) {
    if (CVCommCallback* callback = GetCallback()) {
        callback->OnStatus(*this, code);
    }
}

void CVComm::OnEvent(std::uint16_t type, std::uint16_t code) {
    if (CVCommCallback* callback = GetCallback()) {
        callback->OnCommEvent(*this, type, code);
    }
}

bool CVComm::Fail(std::uint16_t code) {
    m_lastError = code;
    return false;
}

bool CVComm::Fail(std::uint16_t code, std::string text) {
    m_failureText = std::move(text);
    return Fail(code);
}

}  // namespace vt
