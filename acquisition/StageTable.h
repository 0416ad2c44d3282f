#pragma once

// What a stage of the device's session does with the status code of its last reply.
namespace StageTable {

enum StageAction { Send, SendSlowly, LogAndSend, ToLogin, ToData, ToConfig };

// stage: 0 login, 1 data, 2 configuration. Send is the stage's paced request (LOGIN, GETDATA,
// GETCONFIG), SendSlowly the same at the pace that spares the account of a meter that refuses
// the password; a code without a row is logged as unknown and the stage sends.
StageAction stageAction(int stage, int code);

} // namespace StageTable
