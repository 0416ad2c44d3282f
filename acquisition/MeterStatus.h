#pragma once

// The status codes of a meter's replies. What a code means beyond what the Device's stage
// table does with it is the meter's; a code without a name here is logged as unknown.
namespace MeterStatus {

enum Code : int {
    NoReply = -1, // no reply of this kind yet, or a success that was not a valid reply
    Success = 0,
    Unexplained = 1, // logged as unknown, then asked again
    ConfigurationNeeded = 2,
    // The meter could not answer this time: asked again.
    Transient3 = 3,
    Transient4 = 4,
    Transient5 = 5,
    PasswordRefused = 6,
    HijackDemanded = 7, // another session holds the meter (a data reply: it took ours)
    SessionUnknown = 8, // the meter does not know the session (expired, or ended)
    SessionReset = 9,
};

} // namespace MeterStatus
