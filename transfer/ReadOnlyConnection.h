#pragma once

#include <QString>

class QSqlDatabase;
class QThread;

// A read-only Qt connection to an existing SQLite file, under a name no other connection of
// the process has, opened, used and closed on one thread. Qt's connections belong to the
// thread that opened them, and a name shared by two readers let the later one replace the
// earlier's connection and the earlier one remove the later's.
class ReadOnlyConnection
{
public:
    // The name starts with purpose, which Qt's warnings then show.
    explicit ReadOnlyConnection(const QString &purpose);
    // Closes the connection when on its thread; elsewhere it is left, with a log line.
    ~ReadOnlyConnection();
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    // Opens path read-only, with Qt's further connect options if any; a missing file is never
    // created. False, with nothing left registered, when it cannot be opened.
    bool open(const QString &path, const QString &options = QString());
    bool isOpen() const { return m_thread != nullptr; }
    // True while closed, and on the thread that opened it.
    bool isOwnThread() const;
    // The open connection on its own thread, else an invalid one.
    QSqlDatabase database() const;
    QString name() const { return m_name; }
    // Closes and unregisters the connection; on another thread it is left, with a log line.
    void close();

private:
    QString m_name;
    QThread *m_thread = nullptr;
};
