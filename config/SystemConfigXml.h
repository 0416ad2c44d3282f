#pragma once

#include "SystemConfig.h"

#include <QString>
#include <QStringList>

class QIODevice;
class XMLTag;

// "_config.xml": the whole SystemConfig as one UTF-8 XML document.

// The name of the program's configuration file in the data folder, "_config.xml".
QString systemConfigFileName();
// Its whole path, as the user is told it.
QString systemConfigFilePath();

// Fills the root "SystemConfig" tag: system fields, RangeSettings, SMTPConfig (unless
// omitted), ReportConfig, AlertContactsConfig, Instruments.
void buildSystemConfigXml(const SystemConfig &config, XMLTag &root, bool omitSmtp);

// The file's text; the database copy passes omitSmtp = true.
QString systemConfigToXmlString(const SystemConfig &config, bool omitSmtp);

// Writes the data folder's file `name` atomically (a temporary file, written, flushed and
// synced, renamed over the old one, and the folder synced), readable by its owner only. A
// file that holds the same text already is left as it is. 0 written (or already so); -1 when
// it could not be opened, written, synced or committed (logged, the reason in `error`), in
// which case the old file is left as it was and no temporary file stays.
int saveSystemConfigToFile(const SystemConfig &config, const QString &name,
                           QString *error = nullptr);
// As saveSystemConfigToFile, but only while the data folder has no file `name`: the written
// temporary file takes the name in one step that fails where a file has it (a save by
// another program or by the user meanwhile is kept). 0 written; 1 a file is there, kept as it
// is; -1 as saveSystemConfigToFile.
int saveSystemConfigToFileIfAbsent(const SystemConfig &config, const QString &name,
                                   QString *error = nullptr);

// What loading the configuration file set aside or changed, for the user to be told once.
struct ConfigLoadNotes
{
    // Why the file could not be read; it was then set aside and the defaults loaded.
    QString unreadable;
    // One line per value repaired ("old" changed to "new") or record left out.
    QStringList changes;
    // One paragraph per instrument that does not log because its address or port was
    // refused: kept in the file as found, and where a valid one is saved.
    QStringList notLogging;
    // Where the file as it was is kept; empty when it could not be kept.
    QString keptCopy;
    // No file, yet the data folder holds these audiogroup databases: they are kept, and the
    // meters must be added again or the file put back.
    QStringList databasesWithoutFile;

    bool isEmpty() const
    {
        return unreadable.isEmpty() && changes.isEmpty() && notLogging.isEmpty() &&
               databasesWithoutFile.isEmpty();
    }
    // The start-up alert's text: what happened and where the original is.
    QString alertText() const;
};

// Reads the data folder's file `name` and repairs it with the validators. A missing file
// gives the defaults, logged as an error when the folder holds audiogroup databases; a file
// that cannot be read, parsed or is out of bounds (see ConfigQuery) is logged, set aside
// under a name of its own and the defaults are returned.
// Every repaired value is logged with its old and new text, and a copy of the file as it
// was is set aside. Of audiogroups that would share a database file, only the first is
// loaded (leaveOutSharedAgDbFiles). What was set aside or changed goes into `notes`.
SystemConfig loadSystemConfigFromFile(const QString &name, ConfigLoadNotes *notes = nullptr);

// A name of its own beside `path` for a set-aside copy: the path, the local time and
// ".bad", with a count added when a copy of that second exists already.
QString setAsidePath(const QString &path);

// Reads configuration XML from an open device (a database's configuration copy). The
// range settings are not read from it: the result keeps the default ones. A document
// that cannot be read is logged and gives the defaults.
SystemConfig loadSystemConfigFromInputDocument(QIODevice *document);
