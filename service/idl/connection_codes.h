#pragma once

#include <cstdint>

// Enumerations of the service's type library that report on a site's connection. Their numbers
// reach clients in events and properties, so they are fixed.

// How an asynchronous connect or disconnect ended (AsyncFinish).
enum eAsyncFinish : std::int32_t {
    ASYNCFINISH_DEFAULT = 0,  // connected, but no unit answered discovery
    ASYNCFINISH_OPEN = 1,
    ASYNCFINISH_CLOSED = 2,
    ASYNCFINISH_OPENFAILED = 3,
    ASYNCFINISH_CANCELLED = 4,
    ASYNCFINISH_LOGINFAILED = 5,
    ASYNCFINISH_ALREADYCONNECTED = 6,
    ASYNCFINISH_DIFFERENTCONSOLE = 7,  // the units accept no further connection
    ASYNCFINISH_NORESPONSE = 8,
    ASYNCFINISH_ACCESSDENIED = 9,  // logged in below administrator level
};

// Numbers of AsyncError, Error and ConversionError.
enum eErrorCodes : std::int32_t {
    COMERR_NOERROR = 0,
    COMERR_NORESPONSE = -1,
    COMERR_NOSITEOBJ = -105,
    COMERR_PACKTIMEOUT = -106,
    COMERR_ASYNCCANCEL = -107,
    COMERR_DEVICEERROR = -108,
    COMERR_ASYNCCRITICAL = -109,
    COMERR_DATAERROR = -110,
    COMERR_REMOTEDISCONNECT = -111,
    COMERR_REMOTEDISCONNECTFIRMWARE = -112,
    COMERR_MICPAADAPTIVEREF = -113,
};

// Access level of a login.
enum eAuth : std::int32_t {
    AUTH_NONE = 0,
    AUTH_USER = 1,
    AUTH_MANAGER = 2,
    AUTH_ADMIN = 3,
};
