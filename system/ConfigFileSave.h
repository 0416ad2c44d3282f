#pragma once

#include <QString>

class SystemConfig;

// "_config.xml" of the running program. A save that fails (a full disk) leaves the old file as
// it was and is owed: the system controller's cycle writes the settings then in use again at a
// store's reopen pace until that works. The failure is told once, each try repeats the same
// log entry (which the log folds), and the end is told once. Any thread.
class ConfigFileSave
{
public:
    // Writes the configuration file. 0, or -1 with the reason in `error`; the save is then
    // owed.
    static int save(const SystemConfig &config, QString *error = nullptr);
    // Writes the configuration file only while there is none (the folder watch, after the
    // folder was removed): 0 written, 1 a file is there and kept, -1 failed and owed. An owed
    // write-back never writes over a file that appeared meanwhile; a failed save() after it
    // replaces the file again.
    static int writeBack(const SystemConfig &config);
    // The control thread, at every cycle: an owed save is tried again with the settings in use
    // once the pace has passed since the last try.
    static void retryWhenDue();
    // The user's quit from a window, before the close: an owed save is tried at once. 0 when
    // nothing is owed any more; -1, with the reason in `error`, while it is, also when a save
    // on another thread holds the file longer than a moment. Waits for nothing when nothing
    // is owed.
    static int saveOwedNow(QString *error);
    // The close: an owed save is tried once more at once; its failure is told.
    static void saveOwedAtClose();
    // Whether a save failed and is tried again.
    static bool isOwed();
};
