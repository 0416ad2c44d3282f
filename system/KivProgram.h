#pragma once

#include <functional>

class System;

// Points where a caller may look at the running program (the integration tests do).
struct ProgramHooks
{
    // After the system has started, before the event loop runs.
    std::function<void(System &system)> started;
    // After the event loop, before the system is destroyed.
    std::function<void(System &system)> finished;
};

// Status of a start refused because another program holds the data folder.
constexpr int kAlreadyRunningExitCode = 2;
// Status of a start whose display cannot be reached.
constexpr int kNoDisplayExitCode = 2;

// The whole program: the system and the view factory before the application object, the
// start-up, the event loop, then the system's end while the application still exists.
// 0, or non-zero when the control thread's start-up failed, another program holds the
// data folder or the display cannot be reached.
int runProgram(int argc, char **argv, const ProgramHooks &hooks = {});
