#include "DBExportManager.h"

#include <AAgDataModel.h>
#include <AgDataVector.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfig.h>
#include <SystemConfigXml.h>
#include <TransferMarks.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, reason);
}

// The cause of a failed copy: the result's text already says that the export failed.
QString copyFailed(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("the copy could not be completed") : reason;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file's content on the disk before its name replaces the target.
bool syncFile(const QString &path, QString *problem)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced)
        *problem = systemError();
    if (fd >= 0)
        ::close(fd);
    return synced;
}

// What becomes of a temporary file the export could not remove, said after the result.
QString partLeftText(const QString &part, bool outOfReach, const QString &movedTo, bool toNextStart)
{
    if (!movedTo.isEmpty())
        return QStringLiteral(" The incomplete database is left as %1.").arg(movedTo);
    const QString where =
        outOfReach
            ? QStringLiteral(" The incomplete database may be left on the medium as %1").arg(part)
            : QString();
    if (toNextStart)
        return outOfReach
                   ? where +
                         QStringLiteral("; the next start of KIV removes it if it finds it there.")
                   : QStringLiteral(" The next start of KIV tries again to remove it.");
    return outOfReach ? where + QLatin1Char('.') : where;
}

const QString &cannotCreate()
{
    static const QString text =
        QStringLiteral("Could not create the export database at the specified location");
    return text;
}

QString inTheWay(const QString &path)
{
    return QStringLiteral("%1 is in the way of the export's file and was left as it is").arg(path);
}

// One whose note was lost, or which could not be removed: the user is told it is no file of
// theirs.
QString leftOverInTheWay(const QString &path)
{
    return QStringLiteral("%1 is in the way of the export's file: it is an incomplete copy that "
                          "an earlier export of KIV left, and can be deleted")
        .arg(path);
}

std::function<void()> &renamedHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

DBExportManager::DBExportManager() = default;

DBExportManager::~DBExportManager()
{
    discardUnfinished();
}

int DBExportManager::startExport(const InstrumentConfig &instrumentConfig, const AgConfig &agConfig,
                                 qint64 periodStart, qint64 periodEnd,
                                 const QString &destinationPath)
{
    if (m_started)
        return -1;
    reset();
    m_instrumentConfig = instrumentConfig;
    m_agConfig = agConfig;
    m_periodStart = periodStart;
    m_periodEnd = periodEnd;
    m_destinationPath = destinationPath;
    m_position = periodStart - 1;
    m_started = true;
    // Read before anything of this export can end: its mark takes their place.
    TransferMark mark;
    if (ExportMarker::read(dbPath(), &mark))
        m_earlierParts = ExportPartFiles::partsLeftBehind(mark);
    return 0;
}

int DBExportManager::cancel()
{
    // An export that has ended is told as it ended: a Cancel after the target was replaced
    // changes nothing.
    if (!m_started || isFinished())
        return -1;
    m_cancelRequested = true;
    return 0;
}

void DBExportManager::reset()
{
    discardUnfinished();
    m_started = false;
    m_cancelRequested = false;
    m_error = false;
    m_completed = false;
    m_failed = false;
    m_message.clear();
    m_configCopied = false;
    m_dataSliceDone = false;
    m_eventsSliceDone = false;
    m_periodStart = -1;
    m_periodEnd = -1;
    m_destinationPath.clear();
    m_position = -1;
    m_retryBudget = kRetryBudget;
    m_problem.clear();
    m_anotherExportWrites = false;
    m_partIdentity.clear();
    m_earlierParts.clear();
}

void DBExportManager::resetForRemoval()
{
    if (m_started) {
        discardUnfinished();
        unmark();
    }
    reset();
}

void DBExportManager::setRenamedHook(std::function<void()> hook)
{
    renamedHook() = std::move(hook);
}

QString DBExportManager::partPath() const
{
    return ExportPartFiles::partPathOf(m_destinationPath);
}

QString DBExportManager::dbPath() const
{
    return getAgDbFilePath(m_instrumentConfig.getName(), m_agConfig.getName());
}

QString DBExportManager::audiogroup() const
{
    return QStringLiteral("%1 %2").arg(m_instrumentConfig.getName(), m_agConfig.getName());
}

void DBExportManager::unmark()
{
    if (m_earlierParts.isEmpty()) {
        if (!ExportMarker::remove(dbPath()))
            KIV_LOG(3, "Export to %s ended, but its mark %s could not be removed\n",
                    qUtf8Printable(m_destinationPath),
                    qUtf8Printable(ExportMarker::pathFor(dbPath())));
        return;
    }
    QStringList shown;
    for (const ExportPartFiles::LeftPart &part : qAsConst(m_earlierParts))
        shown.append(QDir::toNativeSeparators(ExportPartFiles::partPathOf(part.target)));
    QString problem;
    if (!ExportPartFiles::keepNotes(dbPath(), m_earlierParts, &problem))
        KIV_LOG(3,
                "Export to %s ended, but its mark %s could not keep the incomplete copies that "
                "earlier exports left on their media (%s); the next start will not look for "
                "\"%s\"\n",
                qUtf8Printable(m_destinationPath), qUtf8Printable(ExportMarker::pathFor(dbPath())),
                qUtf8Printable(problem), qUtf8Printable(shown.join(QStringLiteral("\", \""))));
}

void DBExportManager::removeEarlierParts()
{
    QList<ExportPartFiles::LeftPart> stillLeft;
    for (const ExportPartFiles::LeftPart &part : qAsConst(m_earlierParts)) {
        if (!ExportPartFiles::removePartLeftBehind(audiogroup(), part, false))
            stillLeft.append(part);
    }
    m_earlierParts = stillLeft;
}

int DBExportManager::getState() const
{
    if (!m_started)
        return Idle;
    if (m_completed || m_failed)
        return Ended;
    if (m_cancelRequested || m_error)
        return Disposing;
    return Running;
}

void DBExportManager::closeDestination()
{
    if (!m_destination)
        return;
    m_destination->close();
    delete m_destination;
    m_destination = nullptr;
}

void DBExportManager::setError(const QString &cause)
{
    m_error = true;
    m_message = cause;
}

QString DBExportManager::withTargetKept(const QString &text) const
{
    // Where another export writes the target, that one tells what becomes of it.
    if (m_anotherExportWrites)
        return text + QLatin1Char('.');
    // The export never writes the target itself: only the rename of a whole file replaces it.
    return (nameTaken(m_destinationPath) ? QStringLiteral("%1. %2 was left as it was.")
                                         : QStringLiteral("%1. %2 was not written."))
        .arg(text, m_destinationPath);
}

bool DBExportManager::removePart()
{
    if (!m_partMade)
        return true;
    // Asked of the file the export holds open, before it lets go of it.
    const bool outOfReach = partOutOfReach();
    // Told by the caller either way.
    releasePart();
    // Only the file the export made: whatever took its name since is left as it is.
    if (ExportPartFiles::fileIdentity(partPath()) != m_partIdentity)
        return !outOfReach;
    return QFile::remove(partPath()) || !nameTaken(partPath());
}

void DBExportManager::releasePart()
{
    m_partMade = false;
    // Only once SQLite has closed the file: a close drops the locks it holds on it.
    if (m_partLock >= 0)
        ::close(m_partLock);
    m_partLock = -1;
}

bool DBExportManager::partOutOfReach() const
{
    // The file the export holds open keeps a name somewhere while it is not removed.
    struct stat held = {};
    return m_partLock >= 0 && ExportPartFiles::fileIdentity(partPath()) != m_partIdentity &&
           ::fstat(m_partLock, &held) == 0 && held.st_nlink > 0;
}

bool DBExportManager::leavePartToNextStart()
{
    return ExportMarker::addDetail(dbPath(), ExportPartFiles::leftBehindDetail(), nullptr);
}

QString DBExportManager::partMovedTo() const
{
    // The path the system gives the open file now: where it was moved to, or, on a file system
    // unmounted lazily, its path within that one, which leads elsewhere or nowhere.
    if (m_partLock < 0)
        return QString();
    const QString now = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(m_partLock));
    return !now.isEmpty() && ExportPartFiles::fileIdentity(now) == m_partIdentity ? now : QString();
}

QString DBExportManager::partGone() const
{
    if (ExportPartFiles::fileIdentity(partPath()) == m_partIdentity)
        return QString();
    if (partOutOfReach()) {
        const QString movedTo = partMovedTo();
        if (!movedTo.isEmpty())
            return QStringLiteral("%1 was moved to %2 during the export").arg(partPath(), movedTo);
        return QStringLiteral("%1 went out of reach during the export (its medium was removed "
                              "or unmounted, or the file was moved)")
            .arg(partPath());
    }
    const QString folder = QFileInfo(partPath()).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 was removed during the export").arg(folder);
    return QStringLiteral("%1 was removed or replaced during the export").arg(partPath());
}

void DBExportManager::discardUnfinished()
{
    closeDestination();
    if (!m_partMade)
        return;
    // The audiogroup goes (deleted, its meter deleted) or the program closes during the copy
    // (Quit, a logout's SIGTERM). The mark stays, so that the next start tells it; without the
    // removed file's identity, which a file system mounted again may give the target.
    const bool removed = removePart();
    if (removed)
        ExportMarker::dropDetail(dbPath(), m_partIdentity);
    KIV_LOG(2,
            "Export of %s %s to %s stopped before it finished: its audiogroup was removed or the "
            "program closed; %s %s\n",
            qUtf8Printable(m_instrumentConfig.getName()), qUtf8Printable(m_agConfig.getName()),
            qUtf8Printable(m_destinationPath),
            removed ? "removed its temporary file" : "could not remove its temporary file",
            qUtf8Printable(partPath()));
}

void DBExportManager::process(int, AAgDataModel *source)
{
    switch (getState()) {
    case Running:
        writeStep(source);
        break;
    case Disposing:
        dispose();
        break;
    case Ended:
        // The file is complete and closed before the controller reports the end.
        closeDestination();
        break;
    default:
        break;
    }
}

void DBExportManager::writeStep(AAgDataModel *source)
{
    if (m_periodStart <= 0 || m_periodEnd <= 0 || m_periodStart > m_periodEnd) {
        m_failed = true;
        m_message =
            withTargetKept(QStringLiteral("Could not perform export because invalid export data"));
        return;
    }
    if (!m_destination) {
        // Replacing a file in the data folder could destroy a live audiogroup database or a
        // backup; nothing there is touched, whatever the caller checked.
        if (isInDataFolderTree(m_destinationPath)) {
            m_failed = true;
            m_message = QStringLiteral("Export operation is not allowed to KIV's data folder. "
                                       "Please try again and select a different target folder.");
            return;
        }
        createDestination();
        return;
    }
    // Written only into the file the export made, never into one made again in its place.
    const QString gone = partGone();
    if (!gone.isEmpty()) {
        setError(copyFailed(gone));
        return;
    }
    if (m_retryBudget < 1) {
        setError(copyFailed(m_problem));
        return;
    }
    if (!m_configCopied) {
        if (copyConfig(source)) {
            m_configCopied = true;
            m_retryBudget = kRetryBudget;
        } else {
            --m_retryBudget;
        }
        return;
    }
    const qint64 from = m_position + 1;
    const qint64 end = std::min(m_position + kSliceMs, m_periodEnd);
    if (from <= 0 || end <= 0 || from > end) {
        setError(copyFailed(QString()));
        return;
    }
    if (!m_dataSliceDone)
        m_dataSliceDone = copySamples(source, from, end);
    if (m_dataSliceDone && !m_eventsSliceDone)
        m_eventsSliceDone = copyEvents(source, from, end);
    if (m_dataSliceDone && m_eventsSliceDone) {
        m_position = end;
        m_retryBudget = kRetryBudget;
        m_dataSliceDone = false;
        m_eventsSliceDone = false;
    } else {
        --m_retryBudget;
    }
    if (m_position >= m_periodEnd)
        finishFile();
}

QString DBExportManager::sideFileInTheWay() const
{
    // A journal beside the target would be played back into the new file, and removing it
    // would lose the newest content of a database still in use or not closed cleanly: such a
    // target is kept, and the user chooses another.
    const bool targetThere = QFileInfo::exists(m_destinationPath);
    for (const QString &suffix : sqliteSideFileSuffixes()) {
        const QFileInfo side(m_destinationPath + suffix);
        if (!side.exists() && !side.isSymLink())
            continue;
        if (targetThere)
            return QStringLiteral("%1 exists: the chosen database is in use or was not closed "
                                  "cleanly, and was left as it is")
                .arg(side.filePath());
        return inTheWay(side.filePath());
    }
    return QString();
}

void DBExportManager::createDestination()
{
    // Before anything is refused: an earlier export's file may be in this one's way.
    removeEarlierParts();
    QString problem = sideFileInTheWay();
    // SQLite would take a journal beside the new file for its own. A file of the temporary
    // file's name is told by makePart.
    for (const QString &suffix : sqliteSideFileSuffixes()) {
        if (problem.isEmpty() && !nameTaken(partPath()) && nameTaken(partPath() + suffix))
            problem = inTheWay(partPath() + suffix);
    }
    if (!problem.isEmpty()) {
        setError(withReason(cannotCreate(), problem));
        return;
    }
    // On disk before the temporary file: a kill from here on is told at the next start.
    QList<QByteArray> earlier;
    for (const ExportPartFiles::LeftPart &part : qAsConst(m_earlierParts))
        earlier.append(ExportPartFiles::earlierPartDetail(part));
    const bool marked = ExportMarker::write(dbPath(), m_destinationPath, &problem, earlier);
    if (!marked)
        KIV_LOG(3,
                "Export to %s: its mark %s could not be written (%s); a kill during the copy "
                "will not be told at the next start\n",
                qUtf8Printable(m_destinationPath), qUtf8Printable(ExportMarker::pathFor(dbPath())),
                qUtf8Printable(problem));
    if (!makePart())
        return;
    // So that the next start knows the file, as the temporary one or under the target's name.
    if (marked && !ExportMarker::addDetail(dbPath(), m_partIdentity, &problem))
        KIV_LOG(3,
                "Export to %s: its mark %s could not name its temporary file (%s); the next start "
                "after a kill will not know it under the target's name\n",
                qUtf8Printable(m_destinationPath), qUtf8Printable(ExportMarker::pathFor(dbPath())),
                qUtf8Printable(problem));
    auto destination = std::make_unique<AAgDataModel>();
    if (destination->init(0, m_instrumentConfig, m_agConfig, true, partPath()) != 0) {
        setError(withReason(cannotCreate(), destination->getWriteProblem()));
        destination->close();
        return;
    }
    m_destination = destination.release();
}

bool DBExportManager::makePart()
{
    // Made here, not by SQLite: only a file the export made itself is ever removed or renamed
    // onto the target, and the system says why a folder refuses a file.
    const QByteArray path = QFile::encodeName(partPath());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const bool there = errno == EEXIST;
        const QString why = systemError();
        m_anotherExportWrites = there && ExportPartFiles::lockedByAnExport(partPath());
        if (m_anotherExportWrites)
            setError(
                withReason(cannotCreate(),
                           QStringLiteral("another export is writing %1").arg(m_destinationPath)));
        else if (there && ExportPartFiles::isLeftOverExportFile(partPath()))
            setError(withReason(cannotCreate(), leftOverInTheWay(partPath())));
        else
            setError(withReason(cannotCreate(), there ? inTheWay(partPath()) : why));
        return false;
    }
    struct stat made = {};
    if (::fstat(fd, &made) != 0) {
        setError(withReason(cannotCreate(), systemError()));
        ::unlink(path.constData());
        ::close(fd);
        return false;
    }
    m_partIdentity = ExportPartFiles::identityOf(made);
    m_partMade = true;
    // Held while the export writes the file, for another export to the same target.
    m_partLock = fd;
    ::flock(fd, LOCK_EX | LOCK_NB);
    return true;
}

void DBExportManager::finishFile()
{
    closeDestination();
    QString problem = partGone();
    if (!problem.isEmpty()) {
        setError(copyFailed(problem));
        return;
    }
    if (!syncFile(partPath(), &problem)) {
        setError(copyFailed(problem));
        return;
    }
    problem = sideFileInTheWay();
    if (!problem.isEmpty()) {
        setError(copyFailed(problem));
        return;
    }
    // rename(2) replaces the target in one step: a kill leaves the old file or the new one.
    const bool replacing = QFile::exists(m_destinationPath);
    if (std::rename(QFile::encodeName(partPath()).constData(),
                    QFile::encodeName(m_destinationPath).constData()) != 0) {
        setError(withReason(replacing ? QStringLiteral("the file to be overwritten could not be "
                                                       "deleted")
                                      : cannotCreate(),
                            systemError()));
        return;
    }
    releasePart();
    if (!syncFolderOf(m_destinationPath))
        KIV_LOG(3,
                "Export to %s: its folder could not be synced; a power cut may lose the "
                "file's new name\n",
                qUtf8Printable(m_destinationPath));
    if (renamedHook())
        renamedHook()();
    // Only once the new name is on the disk: a power cut before leaves the mark to tell it.
    unmark();
    m_completed = true;
    m_message =
        QStringLiteral("Export operation completed successfully: %1").arg(m_destinationPath);
}

AgDbConfig DBExportManager::fallbackConfigRow() const
{
    InstrumentConfig instrument = m_instrumentConfig;
    instrument.setAgConfigs({m_agConfig});
    SystemConfig config;
    config.setInstruments({instrument});
    return AgDbConfig(currentUtcMSecs(), instrument.getName(), m_agConfig.getName(),
                      systemConfigToXmlString(config, true));
}

bool DBExportManager::sourceUnreadable()
{
    m_problem = QStringLiteral("the audiogroup's database could not be read");
    return false;
}

bool DBExportManager::copyConfig(AAgDataModel *source)
{
    if (!source)
        return sourceUnreadable();
    int error = 0;
    AgDbConfig config = source->getLatestConfig(&error);
    if (error != 0) {
        // An audiogroup whose configuration never changed since it was added has no row yet;
        // the file gets one of the configuration it was exported with, so that it imports
        // under the audiogroup's names.
        config = fallbackConfigRow();
    }
    m_destination->saveConfig(config, &error);
    if (error != 0)
        m_problem = m_destination->getWriteProblem();
    return error == 0;
}

bool DBExportManager::copySamples(AAgDataModel *source, qint64 from, qint64 to)
{
    if (!source)
        return sourceUnreadable();
    int error = 0;
    std::unique_ptr<AgDataVector> samples(source->getData(0, from, to, &error));
    if (error != 0 || !samples)
        return sourceUnreadable();
    if (m_destination->insertData(samples.get(), false).isStored())
        return true;
    m_problem = m_destination->getWriteProblem();
    return false;
}

bool DBExportManager::copyEvents(AAgDataModel *source, qint64 from, qint64 to)
{
    if (!source)
        return sourceUnreadable();
    int error = 0;
    const std::vector<AgEvent> events = source->getEvents(from, to, &error);
    if (error != 0)
        return sourceUnreadable();
    if (events.empty())
        return true;
    m_destination->insertEvents(events, &error);
    if (error != 0)
        m_problem = m_destination->getWriteProblem();
    return error == 0;
}

void DBExportManager::dispose()
{
    closeDestination();
    // The target was never touched: only the temporary file goes.
    const bool made = m_partMade;
    const bool outOfReach = partOutOfReach();
    const QString movedTo = outOfReach ? partMovedTo() : QString();
    const bool removed = removePart();
    // The removal on the disk before the mark goes, as in finishFile.
    if (made && removed)
        syncFolderOf(partPath());
    // A temporary file left where it could not be removed (its medium gone) is the next
    // start's to remove, once it is back: its mark stays. One moved elsewhere is told where.
    const bool leftToNextStart = !removed && movedTo.isEmpty() && leavePartToNextStart();
    if (!leftToNextStart)
        unmark();
    const QString left = partLeftText(partPath(), outOfReach, movedTo, leftToNextStart);
    if (m_error) {
        m_failed = true;
        const QString cause = m_message;
        if (removed)
            m_message = withTargetKept(
                QStringLiteral("Export operation was failed because: %1").arg(cause));
        else
            m_message = withTargetKept(QStringLiteral("Export operation failed because: %1, and "
                                                      "could not dispose of the export's "
                                                      "incomplete database %2")
                                           .arg(cause, partPath())) +
                        left;
        KIV_LOG(2, "Export of %s %s to %s: %s\n", qUtf8Printable(m_instrumentConfig.getName()),
                qUtf8Printable(m_agConfig.getName()), qUtf8Printable(m_destinationPath),
                qUtf8Printable(m_message));
        return;
    }
    if (removed) {
        m_completed = true;
        m_message.clear();
    } else {
        m_failed = true;
        m_message = withTargetKept(QStringLiteral("Export operation was cancelled, but could not "
                                                  "dispose of the export's incomplete database %1")
                                       .arg(partPath())) +
                    left;
    }
}
