#pragma once

#include <QString>

class SystemConfig;

// At start, before any audiogroup opens its database: an import the last run did not finish
// (killed, crashed, power cut, or closed during the copy) is undone. Its audiogroup leaves
// the configuration, which is saved; its database file goes with its -wal and -shm; the log
// and the start-up box say which file must be imported again.
class UnfinishedImports
{
public:
    // The start-up box's text, empty when there was nothing to undo.
    static QString clear(SystemConfig &config);
};
