/*
 * Wraps one named Qt SQLite connection that is opened read-only on an existing file and tied to
 * the thread that opened it. open registers the name and records that thread. database and close
 * act only on that thread, and close unregisters the name so a later open can use it again.
 */
#include "ReadOnlyConnection.h"

#include <ORQLogging.h>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>

namespace {

// Shared by every object: each construction takes the next number, so names such as "X 1" and "X
// 2" do not repeat within the process.
std::atomic<quint64> g_connections{0};

} // namespace

ReadOnlyConnection::ReadOnlyConnection(const QString &purpose)
    : m_name(QStringLiteral("%1 %2").arg(purpose).arg(++g_connections))
{
}

ReadOnlyConnection::~ReadOnlyConnection()
{
    close();
}

bool ReadOnlyConnection::isOwnThread() const
{
    return !m_thread || m_thread == QThread::currentThread();
}

bool ReadOnlyConnection::open(const QString &path, const QString &options)
{
    // Closing first lets open be called again on an open object; isOpen can then stay true only
    // when the connection belongs to another thread.
    close();
    if (isOpen() || path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QString connectOptions = QStringLiteral("QSQLITE_OPEN_READONLY");
    if (!options.isEmpty())
        connectOptions += QLatin1Char(';') + options;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(connectOptions);
        if (db.open()) {
            m_thread = QThread::currentThread();
            return true;
        }
    }
    // The block above let db go out of scope first, since Qt warns and keeps the connection in use
    // while a handle to it still lives.
    QSqlDatabase::removeDatabase(m_name);
    return false;
}

QSqlDatabase ReadOnlyConnection::database() const
{
    if (!isOpen() || !isOwnThread())
        return QSqlDatabase();
    return QSqlDatabase::database(m_name, false);
}

void ReadOnlyConnection::close()
{
    if (!isOpen())
        return;
    if (!isOwnThread()) {
        KIV_LOG(2, "Connection %s left open: it belongs to another thread\n",
                qUtf8Printable(m_name));
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_thread = nullptr;
}
