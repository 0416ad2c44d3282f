/*
 * Tests moving old programs out of an audiogroup's SQLite store into one backup file per program
 * under log_backup. Helpers fill a store with synthetic samples, pick programs the way the
 * controller does, and summarize a program's rows so that files can be compared before and after.
 * init deletes the store file and log_backup before each test. The tests cover a normal move split
 * across two runs by the time budget, failures that must leave the store unchanged, and a child
 * process killed at random moments that must never lose a program.
 */
#include "StoreTestUtil.h"

#include <AAgDataModel.h>
#include <AgConfig.h>
#include <AgDataVector.h>
#include <InstrumentConfig.h>
#include <KivConstants.h>
#include <KivTest.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SQLiteAgDataModel.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

using namespace StoreTest;

// Programs that ended more than 72 hours before the newest sample count as old.
constexpr qint64 kHourMs = 3600000;
constexpr qint64 kKeptMs = 72 * kHourMs;

// Expected backup path for the Studio 1 / Main store. The space is gone from Studio 1, just as
// sanitizeFileName drops spaces.
QString backupFile(qint64 programId, qint64 start)
{
    return getLogBackupFolderPath() + QDir::separator() +
           QStringLiteral("I__Studio1A__Main_bckp_%1_%2__kivDb.db").arg(programId).arg(start);
}

// model is kept as a raw pointer so tests can call SQLite-specific setters such as
// setBackupBudgetMs. It is only valid while front lives.
struct Store
{
    SQLiteAgDataModel *model; // owned by front
    std::unique_ptr<AAgDataModel> front;
};

Store openStore()
{
    auto *model = new SQLiteAgDataModel(instrument(), agConfig(), false, QString());
    // front takes ownership of model, so model must never be deleted separately.
    return {model, std::make_unique<AAgDataModel>(model)};
}

// Programs of programMs each, one sample every stepMs; each program begins with a start word,
// and every seventh sample is loud, so the zoom windows keep rows of varied content.
void fill(AAgDataModel &store, int programs, qint64 programMs, qint64 stepMs)
{
    // Samples per program: 2 hours at 10 s steps gives 720. Timestamps run on without gaps across
    // programs, starting at kT0.
    const qint64 perProgram = programMs / stepMs;
    AgDataVector batch(QStringLiteral("Main"), 0);
    for (qint64 i = 0; i < programs * perProgram; ++i) {
        AgData s(QStringLiteral("Main"));
        s.setEmpty(false);
        s.setTimestamp(kT0 + i * stepMs);
        // Program ids start at 100 and advance once every perProgram samples.
        s.setProgramId(100 + i / perProgram);
        s.setEvents(i % perProgram == 0 ? 1 : 0);
        // Every seventh sample is at -2 and the others step through -23 to -27. TP walks from -1
        // down to -2.25 in eighths.
        s.setM400ms(i % 7 == 0 ? -2.0 : -23.0 - double(i % 5));
        s.setTP(-1.0 - double(i % 11) / 8);
        batch.append(s);
        // Rows go in batches of 600, and the last partial batch is flushed on the final sample.
        if (batch.size() == 600 || i + 1 == programs * perProgram) {
            // err starts at -7, so a call that never writes it fails the check. The gap code is
            // accepted as well as 0.
            int err = -7;
            store.insertData(&batch, true, &err);
            QVERIFY2(err == 0 || err == kStoreGapCode, qPrintable(QString::number(err)));
            batch = AgDataVector(QStringLiteral("Main"), 0);
        }
    }
}

// Rows are text with fields joined by |, timestamp first. The function keeps rows whose timestamp
// lies in the program's inclusive span when inside is true, and rows outside it otherwise.
QStringList inSpan(const QStringList &rows, const Program &p, bool inside)
{
    QStringList kept;
    for (const QString &row : rows) {
        const qint64 t = row.section(QLatin1Char('|'), 0, 0).toLongLong();
        if ((t >= p.getStart() && t <= p.getEnd()) == inside)
            kept << row;
    }
    return kept;
}

// Connections this process still holds on files under log_backup.
int openBackupFiles()
{
    int open = 0;
    // The folder is compared after resolving links, to match the resolved targets of the
    // descriptors. If log_backup does not exist, the canonical path is empty and nothing is
    // counted.
    const QString folder = QFileInfo(getLogBackupFolderPath()).canonicalFilePath();
    // /proc/self/fd holds one link per open descriptor of this process, so this count works only
    // on Linux.
    for (const QFileInfo &fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (!folder.isEmpty() && fd.symLinkTarget().startsWith(folder))
            ++open;
    return open;
}

// The audiogroup controller's choice: never the last program, only those that ended more
// than 72 hours before the newest sample.
std::vector<Program> oldPrograms(AAgDataModel &store)
{
    int err = -7;
    const std::vector<Program> programs = store.getPrograms(&err);
    // limit is the newest level-0 timestamp minus 72 hours. With 40 two-hour programs at 10 s, the
    // newest is kT0 + 80 h - 10 s and the limit is kT0 + 8 h - 10 s, so only 100, 101 and 102
    // (ending at kT0 + 2, 4 and 6 h - 10 s) are old.
    const qint64 limit = store.getMaxTimestamp(0, &err) - kKeptMs;
    std::vector<Program> old;
    // The loop stops at the first program that is too new, and it never takes the last one.
    for (size_t i = 0; i + 1 < programs.size() && programs[i].getEnd() < limit; ++i)
        old.push_back(programs[i]);
    return old;
}

int backup(AAgDataModel &store, const std::vector<Program> &programs)
{
    // err is preset to -7 so that a call which leaves it untouched does not read as success.
    int err = -7;
    store.backupPrograms(programs, &err);
    return err;
}

QString programText(const Program &p)
{
    return QStringLiteral("%1 %2-%3").arg(p.getProgramId()).arg(p.getStart()).arg(p.getEnd());
}

QStringList programTexts(const std::vector<Program> &programs)
{
    QStringList texts;
    for (const Program &p : programs)
        texts << programText(p);
    return texts;
}

// A backup file holding the whole program as the audiogroup's file held it.
void verifyBackup(const Program &p, const QStringList &levelZero, const QStringList &events,
                  const QString &config)
{
    const QString path = backupFile(p.getProgramId(), p.getStart());
    QVERIFY2(QFile::exists(path), qPrintable(path));
    DbFile file(path);
    QCOMPARE(file.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QStringList tables = file.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                  "'table' ORDER BY name"));
    // Table names sort in byte order, capitals first. Only zoom level 0 is carried into the
    // backup, and a config table appears only when a configuration row is expected.
    QCOMPARE(tables.join(' '), QStringLiteral("AgDataZoomLevel0 Version") +
                                   (config.isEmpty() ? "" : " config") + " events");
    // The backup's rows must equal the store's rows for the program's span, as taken before the
    // move.
    QCOMPARE(file.table(QStringLiteral("AgDataZoomLevel0")), inSpan(levelZero, p, true));
    QCOMPARE(file.table(QStringLiteral("events")), inSpan(events, p, true));
    if (!config.isEmpty())
        QCOMPARE(file.rows(QStringLiteral("SELECT * FROM config")), QStringList{config});
    // The Version table holds one row: 1.0, KIV and the running build string.
    QCOMPARE(file.rows(QStringLiteral("SELECT * FROM Version")),
             QStringList{QStringLiteral("1.0|KIV|") + KivConstants::buildString()});
}

// A program's rows and events in a file, summed up: "0|..." when its rows are not there.
QString digest(const DbFile &file, const Program &p)
{
    const QString span =
        QStringLiteral(" WHERE timestamp BETWEEN %1 AND %2").arg(p.getStart()).arg(p.getEnd());
    // Counts and sums over level 0 and over events for the span. TOTAL is used for the float
    // columns so that an empty span still gives a number. A count of 0 makes the text start with
    // 0|.
    return file.value(QStringLiteral("SELECT COUNT(*), SUM(timestamp), SUM(timecode + programId + "
                                     "Events + Flags), TOTAL(TP + TPMax + M100ms + M400ms + MMax "
                                     "+ S + SMax + I + LRA) FROM AgDataZoomLevel0") +
                      span) +
           '/' +
           file.value(QStringLiteral("SELECT COUNT(*), SUM(timestamp), SUM(startPgmTimestamp + "
                                     "timecode + programId + Events + Flags) FROM events") +
                      span);
}

// Child: backs up every program but the last, one per call, and acknowledges each one.
int childMain(const QString &scenario, int, char **)
{
    // The exit codes tell the parent where the child stopped: 2 for an unknown scenario, 3 for no
    // programs, 4 for a failed backup and 5 for a short write to stdout.
    if (scenario != QLatin1String("backup"))
        return 2;
    Store store = openStore();
    int err = 0;
    const std::vector<Program> programs = store.front->getPrograms(&err);
    if (err != 0 || programs.empty())
        return 3;
    // Raw writes to descriptor 1 bypass stdio buffering, so each line reaches the parent as soon
    // as it is written and a kill cannot discard it.
    if (::write(1, "ready\n", 6) != 6)
        return 5;
    // The last program is never backed up, as in oldPrograms.
    for (size_t i = 0; i + 1 < programs.size(); ++i) {
        if (backup(*store.front, {programs[i]}) != 0)
            return 4;
        // An id is written only after its backup returned 0, so an acknowledged id means that
        // program's move completed.
        const QByteArray line = QByteArray::number(programs[i].getProgramId()) + '\n';
        if (::write(1, line.constData(), size_t(line.size())) != line.size())
            return 5;
    }
    return 0;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The data folder must exist before any store file is opened in it.
        QVERIFY(QDir().mkpath(getDataFolderPath()));
        KivTest::startLog(4);
    }

    void init()
    {
        // The store file is removed along with its -wal and -shm companions, so no test sees rows
        // from a previous one.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(ownFile() + QLatin1String(suffix));
        // log_backup may be left as a plain file by failedCopyKeepsProgram or as a folder, so both
        // forms are removed.
        QFile::remove(getLogBackupFolderPath());
        QDir(getLogBackupFolderPath()).removeRecursively();
    }

    void movesOldProgramsOnEveryLevel()
    {
        Store store = openStore();
        // 80 hours of 2-hour programs: the first three ended more than 72 hours ago.
        fill(*store.front, 40, 2 * kHourMs, 10000);
        int err = -7;
        // Two configurations are saved. The backups below are expected to hold the first one, with
        // id 7 and its ü intact, not the later one with id 0.
        store.front->saveConfig(AgDbConfig(7, QStringLiteral("Studio 1"), QStringLiteral("Main"),
                                           QStringLiteral("<SystemConfig>ü</SystemConfig>")),
                                &err);
        store.front->saveConfig(AgDbConfig(0, QStringLiteral("Studio 1"), QStringLiteral("Main"),
                                           QStringLiteral("<SystemConfig/>")),
                                &err);
        QCOMPARE(err, 0);
        const std::vector<Program> before = store.front->getPrograms(&err);
        const std::vector<Program> old = oldPrograms(*store.front);
        QCOMPARE(programTexts(old),
                 programTexts({Program(1, 100, kT0, kT0 + 2 * kHourMs - 10000),
                               Program(1, 101, kT0 + 2 * kHourMs, kT0 + 4 * kHourMs - 10000),
                               Program(1, 102, kT0 + 4 * kHourMs, kT0 + 6 * kHourMs - 10000)}));
        // Every zoom level is snapshotted before the move, and each must hold rows inside the last
        // old program, so the removal is checked on every level.
        QStringList levels[kZoomLevelCount];
        QStringList events;
        {
            DbFile file(ownFile());
            for (int level = 0; level < kZoomLevelCount; ++level) {
                levels[level] = file.table(agDataZoomLevelTableName(level));
                QVERIFY(!inSpan(levels[level], old.back(), true).isEmpty());
            }
            events = file.table(QStringLiteral("events"));
        }
        // Only log text written after this offset is searched later.
        const int logStart = QString::fromUtf8(KivTest::readLog()).size();

        // A run out of time stops after its first program; the next run takes the rest.
        store.model->setBackupBudgetMs(0);
        // With a zero budget the run finishes one program, logs that it took too long and cancels
        // the other two, so the store loses exactly one program.
        QCOMPARE(backup(*store.front, old), 0);
        QCOMPARE(store.front->getPrograms(&err).size(), before.size() - 1);
        store.model->setBackupBudgetMs(kBackupBudgetMs);
        // The next run, with the normal budget, moves the remaining two.
        QCOMPARE(backup(*store.front, {old[1], old[2]}), 0);
        // No connection to a backup file may stay open after the runs.
        QCOMPARE(openBackupFiles(), 0);

        for (const Program &p : old)
            verifyBackup(p, levels[0], events, "7|Studio 1|Main|<SystemConfig>ü</SystemConfig>");
        DbFile file(ownFile());
        for (int level = 0; level < kZoomLevelCount; ++level) {
            // Each level must equal its snapshot with the spans of all three old programs removed.
            QStringList kept = levels[level];
            for (const Program &p : old)
                kept = inSpan(kept, p, false);
            QCOMPARE(file.table(agDataZoomLevelTableName(level)), kept);
            // The cache follows the file.
            QCOMPARE(QString::number(store.front->getMinTimestamp(level, &err)),
                     file.value(QStringLiteral("SELECT MIN(timestamp) FROM %1")
                                    .arg(agDataZoomLevelTableName(level))));
        }
        QStringList keptEvents = events;
        for (const Program &p : old)
            keptEvents = inSpan(keptEvents, p, false);
        QCOMPARE(file.table(QStringLiteral("events")), keptEvents);
        // The store's program list must equal the earlier list minus its first three entries.
        QCOMPARE(programTexts(store.front->getPrograms(&err)),
                 programTexts(std::vector<Program>(before.begin() + 3, before.end())));
        QCOMPARE(store.front->getAllEvents(&err).size(), size_t(keptEvents.size()));
        // After the move nothing is old any more, so a repeated run would find no work.
        QVERIFY(oldPrograms(*store.front).empty());

        const QString log = QString::fromUtf8(KivTest::readLog()).mid(logStart);
        const QString name = QStringLiteral("SQLiteAgDataModel[Studio 1][Main] ");
        const QString first = QStringLiteral("%1, %2, %3").arg(100).arg(kT0).arg(old[0].getEnd());
        int at = 0;
        // The lines must appear in this order, since each search starts where the previous line
        // was found.
        for (const QString &line :
             {QStringLiteral("started backing up 3 programs"),
              "started backing up program(pgmId, start, stop): " + first,
              QStringLiteral("backup DB created ok"), QStringLiteral("backup DB tables created ok"),
              QStringLiteral("backup ag data inserted ok"),
              QStringLiteral("backup events inserted ok"),
              QStringLiteral("backup config inserted ok"), QStringLiteral("backup DB closed ok"),
              "program(pgmId, start, stop): " + first + " backup ok",
              QStringLiteral("backup process took too long; canceling the rest of the pending "
                             "programs"),
              QStringLiteral("started backing up 2 programs")}) {
            const int next = log.indexOf(name + line + '\n', at);
            QVERIFY2(next >= at, qPrintable(line));
            at = next;
        }
        // Only the first run runs out of time, and all three programs end with a backup ok line.
        QCOMPARE(log.count(QStringLiteral("took too long")), 1);
        QCOMPARE(log.count(QStringLiteral(" backup ok")), 3);
    }

    void failedCopyKeepsProgram_data()
    {
        // Obstacle 0 puts a file where the log_backup folder should be. Obstacle 1 fills the
        // backup's path with 4096 bytes of non-database text. Obstacle 2 leaves the backup file
        // held by a reader with an open transaction.
        QTest::addColumn<int>("obstacle");
        QTest::newRow("log_backup is a file") << 0;
        QTest::newRow("foreign file in the backup's place") << 1;
        QTest::newRow("backup file locked by a reader") << 2;
    }

    void failedCopyKeepsProgram()
    {
        QFETCH(int, obstacle);
        Store store = openStore();
        fill(*store.front, 3, 600000, 1000);
        int err = -7;
        // Three 10-minute programs at 1 s steps; the first is the one whose backup gets blocked.
        const std::vector<Program> before = store.front->getPrograms(&err);
        const QString path = backupFile(100, kT0);
        std::unique_ptr<DbFile> reader;
        if (obstacle == 0) {
            QFile file(getLogBackupFolderPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(getLogBackupFolderPath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (obstacle == 1)
                file.write(QByteArray(4096, 'x'));
        }
        if (obstacle == 2) {
            // The backup manager reading the file while the store writes it.
            reader = std::make_unique<DbFile>(path);
            QCOMPARE(sqlite3_exec(reader->handle(), "CREATE TABLE x(a); INSERT INTO x VALUES(1);",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // BEGIN followed by a read leaves a read transaction open, so the file stays locked
            // after this call returns.
            sqlite3_exec(reader->handle(), "BEGIN; SELECT * FROM x;", nullptr, nullptr, nullptr);
        }
        const QStringList levelZero = DbFile(ownFile()).table(QStringLiteral("AgDataZoomLevel0"));
        const QStringList events = DbFile(ownFile()).table(QStringLiteral("events"));
        const int logStart = QString::fromUtf8(KivTest::readLog()).size();

        // The run covers two programs, so the log check below also shows that a failure stops the
        // run before the second one.
        QVERIFY(backup(*store.front, {before[0], before[1]}) != 0);
        // A failed copy removes nothing: level 0 and the program list are as before.
        QCOMPARE(DbFile(ownFile()).table(QStringLiteral("AgDataZoomLevel0")), levelZero);
        QCOMPARE(programTexts(store.front->getPrograms(&err)), programTexts(before));
        const QString log = QString::fromUtf8(KivTest::readLog()).mid(logStart);
        QVERIFY(
            log.contains(QStringLiteral("program(pgmId, start, stop): 100, %1, %2 backup fail\n")
                             .arg(kT0)
                             .arg(before[0].getEnd())));
        QVERIFY(
            !log.contains(QStringLiteral("started backing up program(pgmId, start, stop): 101")));

        // The failed copy closed its file (SQLite keeps the descriptor while the reader
        // holds a lock on the same file).
        reader.reset();
        QCOMPARE(openBackupFiles(), 0);
        // Once the obstacle is gone the program moves whole; the store kept no transaction open.
        QFile::remove(obstacle == 0 ? getLogBackupFolderPath() : path);
        QCOMPARE(backup(*store.front, {before[0]}), 0);
        // Without a configuration row the file gets no config table: the backup manager
        // lists such a file, but not one whose config table is empty.
        verifyBackup(before[0], levelZero, events, QString());
        // This test saved no configuration, so the log must report that the config could not be
        // backed up even though the move succeeds.
        QVERIFY(QString::fromUtf8(KivTest::readLog())
                    .mid(logStart)
                    .contains(QStringLiteral(
                        "SQLiteAgDataModel[Studio 1][Main] could not backup the config\n")));
        QCOMPARE(openBackupFiles(), 0);
        // The moved program is gone from the store.
        QCOMPARE(store.front->getPrograms(&err).size(), before.size() - 1);
    }

    void killedBackupLosesNoProgram()
    {
        std::vector<Program> programs;
        QStringList digests;
        {
            Store store = openStore();
            // 24 programs of 2 minutes at 100 ms steps, 1200 rows each. Digests of every program
            // are taken before any child runs.
            fill(*store.front, 24, 120000, 100);
            int err = -7;
            store.front->saveConfig(AgDbConfig(0, QStringLiteral("Studio 1"),
                                               QStringLiteral("Main"), QStringLiteral("<x/>")),
                                    &err);
            programs = store.front->getPrograms(&err);
            DbFile file(ownFile());
            for (const Program &p : programs)
                digests << digest(file, p);
        }
        QCOMPARE(programs.size(), size_t(24));

        // A fixed seed makes the sequence of kill timings the same on every run of the test.
        QRandomGenerator random(20240612);
        int rounds = 0;
        int killedMidway = 0;
        QSet<qint64> acknowledged;
        bool done = false;
        int window = 150; // widened while kills come too early on a slow machine
        while (!done) {
            ++rounds;
            QProcess child;
            QVERIFY(KivTest::startChild(child, QStringLiteral("backup")));
            // The count of acknowledgments before this run, used to tell whether the run finished
            // any program.
            const int before = acknowledged.size();
            auto readLines = [&] {
                while (child.canReadLine()) {
                    const QByteArray id = child.readLine().trimmed();
                    // The first line is ready; every other nonempty line is the id of a program
                    // the child finished.
                    if (!id.isEmpty() && id != "ready")
                        acknowledged.insert(id.toLongLong());
                }
            };
            // Killed at a random moment of its backups, then left to finish after 10 kills.
            // Some kills wait for a first program to be done: on a busy machine a kill timed
            // from the start alone may come too early every time.
            KIV_VERIFY_CHILD(child.canReadLine() || child.waitForReadyRead(30000), child);
            // The first two rounds, and about half of the later rounds up to 10, wait for a new
            // acknowledgment and then allow only 0 to 19 ms more. The other rounds up to 10 allow
            // up to window ms from the start. From round 11 on, the test waits up to 60 s and the
            // child must finish, so there are at most 11 rounds.
            if (rounds <= 10 && (rounds <= 2 || random.bounded(2) == 0)) {
                readLines();
                while (acknowledged.size() == before && child.waitForReadyRead(30000))
                    readLines();
                done = child.waitForFinished(random.bounded(0, 20));
            } else {
                done = child.waitForFinished(rounds > 10 ? 60000 : random.bounded(0, window));
            }
            if (done)
                KIV_VERIFY_CHILD(child.exitCode() == 0, child);
            else if (rounds > 10)
                QFAIL(("the last run did not finish: " + KivTest::childFailure(child)).constData());
            else
                child.kill();
            // The killed child is reaped before its files are inspected.
            QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(10000));
            // Ids written just before the kill are read after it, so no acknowledgment is missed.
            readLines();
            // A kill after new acknowledgments halves the window, down to 150 ms. A kill before
            // any acknowledgment doubles it, up to 3000 ms: 150, 300, 600 and so on.
            if (!done && acknowledged.size() > before) {
                ++killedMidway;
                window = std::max(window / 2, 150);
            } else if (!done) {
                window = std::min(window * 2, 3000);
            }

            // Every program is whole in the audiogroup's file, or whole in its backup file, or
            // both; an acknowledged one is gone from the audiogroup's file.
            DbFile file(ownFile());
            // The store must pass SQLite's integrity check after every kill.
            QCOMPARE(file.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            for (size_t i = 0; i < programs.size(); ++i) {
                const Program &p = programs[i];
                const QString path = backupFile(p.getProgramId(), p.getStart());
                if (QFile::exists(path))
                    QCOMPARE(DbFile(path).value(QStringLiteral("PRAGMA integrity_check")),
                             QStringLiteral("ok"));
                const QString kept = digest(file, p);
                // A nonzero count means the program is still in the store: its digest must be
                // unchanged, and the child must not have acknowledged it.
                if (!kept.startsWith(QLatin1String("0|"))) {
                    QCOMPARE(kept, digests[int(i)]);
                    QVERIFY(!acknowledged.contains(p.getProgramId()));
                    continue;
                }
                // Otherwise the backup file must hold all of the program's rows and exactly one
                // configuration row.
                DbFile backup(path);
                QCOMPARE(digest(backup, p), digests[int(i)]);
                QCOMPARE(backup.value(QStringLiteral("SELECT COUNT(*) FROM config")),
                         QStringLiteral("1"));
            }
        }
        qInfo("%d runs, %d killed after some programs, %d programs acknowledged", rounds,
              killedMidway, int(acknowledged.size()));
        // At least two runs must have been killed after acknowledging programs, so kills between
        // programs were really exercised.
        QVERIFY(killedMidway >= 2);
        // Only the newest program stays.
        QCOMPARE(DbFile(ownFile()).value(QStringLiteral("SELECT COUNT(*) FROM AgDataZoomLevel0")),
                 digests.last().section(QLatin1Char('|'), 0, 0));
    }
};

KIV_TEST_MAIN_WITH(TestBackup, QCoreApplication, childMain)
#include "tst_backup.moc"
