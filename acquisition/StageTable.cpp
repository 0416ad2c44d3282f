#include "StageTable.h"

#include "MeterStatus.h"

namespace StageTable {

namespace {

// One row a code; the columns are the login, data and configuration stages. No cell waits for
// nothing: a session the meter no longer honours is logged in again, from whichever stage it
// was refused in.
struct StageRow
{
    int code;
    StageAction login, data, config;
};
// clang-format off
constexpr StageRow kStageTable[] = {
    // code                            login       data        configuration
    {MeterStatus::NoReply,             Send,       Send,       Send},
    {MeterStatus::Success,             ToData,     Send,       ToLogin},
    {MeterStatus::Unexplained,         LogAndSend, LogAndSend, LogAndSend},
    {MeterStatus::ConfigurationNeeded, ToConfig,   ToConfig,   Send},
    {MeterStatus::Transient3,          Send,       Send,       Send},
    {MeterStatus::Transient4,          Send,       Send,       Send},
    {MeterStatus::Transient5,          Send,       Send,       Send},
    {MeterStatus::PasswordRefused,     SendSlowly, ToLogin,    SendSlowly},
    {MeterStatus::HijackDemanded,      Send,       ToLogin,    ToLogin},
    {MeterStatus::SessionUnknown,      Send,       ToLogin,    ToLogin},
    {MeterStatus::SessionReset,        Send,       ToLogin,    ToLogin},
};
// clang-format on

} // namespace

StageAction stageAction(int stage, int code)
{
    for (const StageRow &row : kStageTable)
        if (row.code == code)
            return stage == 0 ? row.login : stage == 1 ? row.data : row.config;
    return LogAndSend;
}

} // namespace StageTable
