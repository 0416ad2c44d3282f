/*
 * Tests the SQLite store behind AAgDataModel: the file layout, the insert path and its result
 * codes, program event rows, zoom-level windows, reads of odd ranges, and refused or damaged
 * files. It also covers remaking a file removed in use, catching up after failed writes, and the
 * WAL frame layer from installSQLiteWalFrames. Before each case, init() removes the store's files,
 * the file-remade hook and any set-aside ".found" files, so no case sees another's rows. Helpers
 * build samples and batches, open stores, and read the file back through DbFile, a separate SQLite
 * connection beside the store. A wrapping VFS fails writes on demand, and childMain runs a writer
 * process that the kill test stops in mid-batch.
 */
#include "StoreTestUtil.h"

#include <AAgDataModel.h>
#include <AgConfig.h>
#include <AgDataVector.h>
#include <AgStoreResult.h>
#include <ConfigNames.h>
#include <InstrumentConfig.h>
#include <KivConstants.h>
#include <KivTest.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SQLiteAgDataModel.h>
#include <SQLiteWalFrames.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

using namespace StoreTest;

// Short names for the store's result codes: one for a batch stored after a gap, one for a batch
// not stored, which is also the code for a batch with nothing new.
constexpr int kGap = kStoreGapCode;
constexpr int kFailed = kStoreFailedCode;

// Removes the database and its three SQLite side files; a file that is missing only makes
// QFile::remove return false, so this works on any state the last case left.
void removeDb(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// A non-empty "Main" sample. The defaults are program 1, no event word and M400ms -23.0, the value
// readsAndOddValues expects back from getLastData.
AgData sample(qint64 t, qint64 programId = 1, qint64 events = 0, double m400 = -23.0)
{
    AgData s(QStringLiteral("Main"));
    s.setEmpty(false);
    s.setTimestamp(t);
    s.setProgramId(programId);
    s.setEvents(events);
    s.setM400ms(m400);
    return s;
}

// Opens through AAgDataModel::init with index 0 and the shared instrument and audiogroup
// configuration. With levelZeroOnly and a path it makes the export file, which has one level table
// and the delete journal (see fileKinds). An empty path means the audiogroup's own file.
std::unique_ptr<AAgDataModel> openStore(bool levelZeroOnly = false, const QString &path = QString())
{
    auto model = std::make_unique<AAgDataModel>();
    model->init(0, instrument(), agConfig(), levelZeroOnly, path);
    return model;
}

// The audiogroup's own store, tried again this long after a failure.
std::unique_ptr<AAgDataModel> openPacedStore(qint64 pacingMs, const AgConfig &ag = agConfig())
{
    // Builds the SQLiteAgDataModel directly, so the reopen pacing can be set before AAgDataModel
    // takes it. With 0, a store whose file failed opens it again at the very next call.
    auto *store = new SQLiteAgDataModel(instrument(), ag, false, QString());
    store->setReopenPacingMs(pacingMs);
    return std::make_unique<AAgDataModel>(store);
}

// A VFS over the default one whose writes fail on demand. A file written to while they fail
// keeps failing, as the descriptor of a share that dropped out does: only a file opened anew
// gets over it.
namespace FailingVfs {

// Read by every write of every wrapped file. A write made while it is set marks that file broken
// for good.
bool failWrites = false;
// The VFS that was the default at install time. Opens are forwarded to it, and uninstall makes it
// the default again.
sqlite3_vfs *base = nullptr;
// A copy of the base VFS that differs only in its name, pNext, file size and xOpen.
sqlite3_vfs vfs;

// The file object SQLite allocates for the wrapper. The base VFS's own file sits in the same block
// right after it, because szOsFile adds its size. The sqlite3_file member must come first so that
// SQLite's pointer can be cast to File.
struct File
{
    sqlite3_file file;
    sqlite3_file *inner;
    // Set by the first write made while failWrites holds, and never cleared on this object. Only a
    // newly opened file starts unbroken.
    bool broken;
};

// The base VFS's file that each method forwards to.
sqlite3_file *in(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->inner;
}

// A version 3 method table, so the shared-memory and fetch entries that WAL mode and memory-mapped
// reads call are present. Every entry forwards unchanged except xWrite.
const sqlite3_io_methods methods = {
    3,
    [](sqlite3_file *f) { return in(f)->pMethods->xClose(in(f)); },
    [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return in(f)->pMethods->xRead(in(f), b, n, o);
    },
    [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
        File *file = reinterpret_cast<File *>(f);
        // Sticky: once set, the file keeps failing after failWrites is cleared, which is what
        // forces the store to open the file anew.
        file->broken = file->broken || failWrites;
        // A failed write returns SQLITE_IOERR_WRITE without touching the inner file, so nothing
        // reaches the disk.
        return file->broken ? SQLITE_IOERR_WRITE : in(f)->pMethods->xWrite(in(f), b, n, o);
    },
    [](sqlite3_file *f, sqlite3_int64 s) { return in(f)->pMethods->xTruncate(in(f), s); },
    [](sqlite3_file *f, int flags) { return in(f)->pMethods->xSync(in(f), flags); },
    [](sqlite3_file *f, sqlite3_int64 *s) { return in(f)->pMethods->xFileSize(in(f), s); },
    [](sqlite3_file *f, int l) { return in(f)->pMethods->xLock(in(f), l); },
    [](sqlite3_file *f, int l) { return in(f)->pMethods->xUnlock(in(f), l); },
    [](sqlite3_file *f, int *r) { return in(f)->pMethods->xCheckReservedLock(in(f), r); },
    [](sqlite3_file *f, int op, void *a) { return in(f)->pMethods->xFileControl(in(f), op, a); },
    [](sqlite3_file *f) { return in(f)->pMethods->xSectorSize(in(f)); },
    [](sqlite3_file *f) { return in(f)->pMethods->xDeviceCharacteristics(in(f)); },
    [](sqlite3_file *f, int p, int s, int e, void volatile **m) {
        return in(f)->pMethods->xShmMap(in(f), p, s, e, m);
    },
    [](sqlite3_file *f, int o, int n, int flags) {
        return in(f)->pMethods->xShmLock(in(f), o, n, flags);
    },
    [](sqlite3_file *f) { in(f)->pMethods->xShmBarrier(in(f)); },
    [](sqlite3_file *f, int d) { return in(f)->pMethods->xShmUnmap(in(f), d); },
    [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
        return in(f)->pMethods->xFetch(in(f), o, n, p);
    },
    [](sqlite3_file *f, sqlite3_int64 o, void *p) {
        return in(f)->pMethods->xUnfetch(in(f), o, p);
    },
};

// Made the default, so that the store's own open uses it.
void install()
{
    // A null name asks SQLite for the current default VFS.
    base = sqlite3_vfs_find(nullptr);
    vfs = *base;
    // sqlite3_vfs_register links the struct into its own list, so the copied link to base's
    // neighbours must not carry over.
    vfs.pNext = nullptr;
    vfs.zName = "failing";
    // Room for the wrapper's fields plus the base VFS's file, which xOpen places right after them.
    vfs.szOsFile = int(sizeof(File)) + base->szOsFile;
    vfs.xOpen = [](sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *out) {
        File *file = reinterpret_cast<File *>(f);
        // The base file lives in the bytes just past the File struct, inside the block SQLite
        // allocated with szOsFile.
        file->inner = reinterpret_cast<sqlite3_file *>(file + 1);
        file->broken = false;
        const int rc = base->xOpen(base, name, file->inner, flags, out);
        // Mirrors whether the inner open left methods set. SQLite calls xClose only on a file
        // whose pMethods is non-null, so a failed inner open is never closed through the wrapper.
        file->file.pMethods = file->inner->pMethods ? &methods : nullptr;
        return rc;
    };
    // The second argument makes the wrapper the default, so the store's own opens go through it
    // without naming it.
    sqlite3_vfs_register(&vfs, 1);
}

// Clears the switch and makes the base the default again before taking the wrapper out of the
// list. The caller closes its store first, because files opened through the wrapper still call
// through methods and base.
void uninstall()
{
    failWrites = false;
    sqlite3_vfs_register(base, 1);
    sqlite3_vfs_unregister(&vfs);
}

} // namespace FailingVfs

// The audiogroup of instrument() with the longest name the configuration accepts.
AgConfig longestNamedAgConfig()
{
    // Keeps appending 'm' while agDbFileNameProblem finds nothing wrong with the resulting file
    // name, and stops at the last name it accepted. If the starting name is already refused, the
    // loop adds nothing.
    AgConfig ag = agConfig();
    QString name = ag.getName();
    while (agDbFileNameProblem(instrument().getName(), name + QLatin1Char('m')).isEmpty())
        name += QLatin1Char('m');
    ag.setName(name);
    return ag;
}

// Wraps the samples in one "Main" batch and returns the code the store writes to err. The preset
// 12345 makes a call that never writes err fail any comparison with a real code.
int insert(AAgDataModel &model, const std::vector<AgData> &samples)
{
    AgDataVector batch(QStringLiteral("Main"), 0);
    for (const AgData &s : samples)
        batch.append(s);
    int err = 12345;
    model.insertData(&batch, true, &err);
    return err;
}

// A level table as the file shows its creation.
QString levelTable(int level)
{
    // Must match the sql column of sqlite_master byte for byte, spacing and case included, since
    // fileKinds compares the strings directly.
    return QStringLiteral("CREATE TABLE AgDataZoomLevel%1 (timestamp INTEGER primary key, timecode "
                          "INTEGER, programId INTEGER, TP FLOAT, TPMax FLOAT, M100ms FLOAT, M400ms "
                          "FLOAT, MMax FLOAT, S FLOAT, SMax FLOAT, I FLOAT, LRA FLOAT, Events "
                          "INTEGER, Flags INTEGER)")
        .arg(level);
}

// The level table's stamps in ascending order, made relative to kT0, so the cases compare short
// lists such as {0, 100, 200}.
QList<qint64> levelTimestamps(const QString &path, int level)
{
    QList<qint64> timestamps;
    for (const QString &t :
         DbFile(path).column(QStringLiteral("SELECT timestamp FROM %1 ORDER BY timestamp")
                                 .arg(agDataZoomLevelTableName(level))))
        timestamps << t.toLongLong() - kT0;
    return timestamps;
}

// "0/5 100/5:4" : samples at kT0 + t with program 5, the second with event word 4.
std::vector<AgData> parseBatch(const QString &text)
{
    // Each item is split on '/' or ':', so "100/5:4" gives the stamp kT0 + 100, program 5 and
    // event word 4. An item with no ':' part keeps the event word 0.
    std::vector<AgData> samples;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QRegExp(QStringLiteral("[/:]")));
        samples.push_back(sample(kT0 + parts[0].toLongLong(), parts[1].toLongLong(), 0));
        if (parts.size() > 2)
            samples.back().setEvents(parts[2].toLongLong());
    }
    return samples;
}

// SHA-1 of the whole file, used to show that the store left a refused file byte for byte as it
// was. A file that cannot be opened hashes as empty content.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Child: stores 2 s batches of the own file for ever and acknowledges each stored one.
int childMain(const QString &scenario, int, char **)
{
    // Only the "writer" scenario exists. Exit codes 2, 3 and 4 tell apart an unknown scenario, a
    // failed first read and a short write to standard output.
    if (scenario != QLatin1String("writer"))
        return 2;
    std::unique_ptr<AAgDataModel> model = openStore();
    int err = 0;
    // Resumes after the newest stored sample, so every child continues the file that earlier
    // killed children left. An empty file reports 0, and the child then starts at kT0.
    qint64 next = model->getMaxTimestamp(0, &err);
    if (err != 0)
        return 3;
    // +100 keeps the 100 ms grid unbroken, so a resumed child's first batch is continuous rather
    // than after a gap.
    next = next > 0 ? next + 100 : kT0;
    for (int n = 0;; ++n) {
        std::vector<AgData> samples;
        for (int i = 0; i < 20; ++i)
            samples.push_back(sample(next + i * 100, next / 3700000, 0, -20.0 - i));
        const int code = insert(*model, samples);
        // Only a stored batch, plain or after a gap, is acknowledged. The parent requires all 20
        // rows of each acknowledged span in the file after the kill.
        if (code == 0 || code == kGap) {
            const QByteArray line =
                QByteArray::number(next) + ' ' + QByteArray::number(next + 1900) + '\n';
            // An unbuffered write to descriptor 1, so a line is in the pipe as soon as the batch
            // counts as stored and is not lost with a stdio buffer when the process is killed.
            if (::write(1, line.constData(), size_t(line.size())) != line.size())
                return 4;
        }
        // The next batch starts 2000 ms later, right after this one's last sample at next + 1900.
        next += 2000;
    }
}

} // namespace

// Qt Test cases. init() runs before each one, and data functions supply their table rows.
class TestSqliteStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The data folder must exist before any store opens its file in it.
        QVERIFY(QDir().mkpath(getDataFolderPath()));
        KivTest::startLog(4);
    }

    void init()
    {
        // Removes the own file and the file of the longest-named audiogroup that
        // removedFileIsMadeAgain uses.
        removeDb(ownFile());
        removeDb(getAgDbFilePath(instrument().getName(), longestNamedAgConfig().getName()));
        // A case that failed before resetting the file-remade hook would otherwise leave a lambda
        // bound to its dead locals.
        SQLiteAgDataModel::setFileRemadeHook({});
        // Files a failed case set aside.
        const QDir folder(getDataFolderPath());
        for (const QString &name : folder.entryList({QStringLiteral("*.found*")}, QDir::Files))
            QFile::remove(folder.filePath(name));
    }

    // Two file kinds. The audiogroup file has 16 level tables and a WAL journal. The export file
    // has only level 0 and the delete journal, so its commit fails while a reader holds the file.
    void fileKinds_data()
    {
        QTest::addColumn<bool>("levelZeroOnly");
        QTest::addColumn<int>("levels");
        QTest::addColumn<QString>("journal");
        QTest::addColumn<int>("whileReading");
        QTest::newRow("audiogroup file") << false << 16 << "wal" << 0;
        QTest::newRow("export file") << true << 1 << "delete" << kFailed;
    }

    void fileKinds()
    {
        QFETCH(bool, levelZeroOnly);
        QFETCH(int, levels);
        QFETCH(QString, journal);
        QFETCH(int, whileReading);
        QTemporaryDir dir;
        // The export file is made in a temporary directory that is removed when the case ends.
        const QString path = levelZeroOnly ? dir.filePath(QStringLiteral("export.db")) : ownFile();
        // Opening and closing first means the second open meets an existing file, which is what
        // the single Version row below checks.
        openStore(levelZeroOnly, path)->close();
        std::unique_ptr<AAgDataModel> model = openStore(levelZeroOnly, path);
        // Preset so that the comparison shows getMaxTimestamp wrote err rather than left it as it
        // was.
        int err = -7;
        QCOMPARE(model->getMaxTimestamp(0, &err), qint64(0));
        QCOMPARE(err, 0);

        DbFile file(path);
        QStringList expected;
        // Level tables 0 to levels − 1, then the events, config and Version tables.
        for (int level = 0; level < levels; ++level)
            expected << levelTable(level);
        expected << QStringLiteral("CREATE TABLE events (timestamp INTEGER primary key, "
                                   "startPgmTimestamp INTEGER, timecode INTEGER, programId "
                                   "INTEGER, Events INTEGER, Flags INTEGER)")
                 << QStringLiteral("CREATE TABLE config (timestamp INTEGER primary key, "
                                   "instrumentName TEXT, agSourceName TEXT, rawXml TEXT)")
                 << QStringLiteral("CREATE TABLE Version (dbVersion TEXT primary key, creator "
                                   "TEXT, creatorVersion TEXT)");
        // Tables only: no index besides the primary keys.
        QStringList tables = file.column(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%'"));
        // Both lists are sorted because the order of rows in sqlite_master is not part of what is
        // checked.
        tables.sort();
        expected.sort();
        QCOMPARE(tables, expected);
        // Opened twice, one Version row.
        QCOMPARE(file.column(QStringLiteral(
                     "SELECT dbVersion || '|' || creator || '|' || creatorVersion FROM Version")),
                 QStringList{QStringLiteral("1.0|KIV|") + KivConstants::buildString()});
        QCOMPARE(file.value(QStringLiteral("PRAGMA journal_mode")), journal);
        QCOMPARE(file.value(QStringLiteral("PRAGMA encoding")), QStringLiteral("UTF-8"));

        // A reader in the middle of a query, as the table view may be: it never blocks the WAL
        // file; the export file's commit fails and leaves no transaction open behind it.
        QCOMPARE(insert(*model, {sample(kT0), sample(kT0 + 100)}), 0);
        // A statement prepared on the DbFile connection and stepped once, then left unfinished,
        // holds a read on the file the way a table view in the middle of a query does.
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(file.handle(), "SELECT timestamp FROM AgDataZoomLevel0", -1, &st,
                           nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        // Under WAL the reader does not block the commit, giving 0. Under the delete journal, the
        // reader's shared lock keeps the commit from completing, giving kFailed.
        QCOMPARE(insert(*model, {sample(kT0 + 200)}), whileReading);
        // Finalizing the statement releases the reader's lock.
        sqlite3_finalize(st);
        // The same sample is inserted again and stored, which shows the failed commit left no
        // transaction open that would hold the stamp back.
        if (whileReading != 0)
            QCOMPARE(insert(*model, {sample(kT0 + 200)}), 0);
        // 200 appears once: the retry stored it and the failed attempt left nothing behind.
        QCOMPARE(levelTimestamps(path, 0), (QList<qint64>{0, 100, 200}));
        QCOMPARE(model->getMaxTimestamp(0, &err), kT0 + 200);
    }

    // The journal is written again from its start after each checkpoint, cut back once a
    // reader held the checkpoints off and let it grow, and goes with the last connection.
    void journalStaysSmall()
    {
        // The WAL file whose size the case follows.
        const QString wal = ownFile() + QStringLiteral("-wal");
        std::unique_ptr<AAgDataModel> model = openStore();
        // A local start time, so the batches here run on their own grid independent of kT0.
        const qint64 t0 = 1700000000000;
        int batch = 0;
        // Inserts the given number of 20-sample batches, continuing from the shared batch counter
        // so that consecutive calls go on along one timeline. It returns the largest WAL size seen
        // after any batch, or −1 at the first batch not stored.
        auto largestOver = [&](int batches) {
            qint64 largest = 0;
            for (const int end = batch + batches; batch < end; ++batch) {
                std::vector<AgData> samples;
                for (int i = 0; i < 20; ++i)
                    samples.push_back(sample(t0 + (batch * 20 + i) * 100));
                if (insert(*model, samples) != 0)
                    return qint64(-1);
                largest = std::max(largest, QFileInfo(wal).size());
            }
            return largest;
        };
        // 1.5 MiB, the bound the WAL must stay under while checkpoints can run.
        const qint64 limit = 1536 * 1024;
        qint64 largest = largestOver(400);
        // 400 batches are 8000 samples. The WAL stays under the limit because each checkpoint lets
        // it be written again from its start.
        QVERIFY2(largest > 0 && largest < limit, qPrintable(QString::number(largest)));
        {
            DbFile reader(ownFile());
            // The open transaction and its read keep a snapshot, so checkpoints cannot reset the
            // WAL and the next 400 batches make it grow past the limit.
            sqlite3_exec(reader.handle(), "BEGIN", nullptr, nullptr, nullptr);
            QVERIFY(reader.value(QStringLiteral("SELECT count(*) FROM AgDataZoomLevel0")).toInt() >
                    0);
            QVERIFY(largestOver(400) > limit);
            // Once the reader commits, the next 400 batches must bring the file back to at most
            // the limit.
            sqlite3_exec(reader.handle(), "COMMIT", nullptr, nullptr, nullptr);
        }
        largestOver(400);
        QVERIFY2(QFileInfo(wal).size() <= limit,
                 qPrintable(QString::number(QFileInfo(wal).size())));
        model->close();
        // Closing the last connection removes the WAL file.
        QVERIFY(!QFile::exists(wal));
    }

    // Journal files made while the file was read-only take its permissions again once the
    // user has repaired it; left read-only, the file would open read-only for good.
    void journalFilesFollowTheFilesPermissions()
    {
        // The temporary store is destroyed at the end of the statement, which leaves a file with
        // one sample.
        QCOMPARE(insert(*openStore(), {sample(kT0)}), 0);
        const QString shm = ownFile() + QStringLiteral("-shm");
        // An empty -shm file made read-only, as one made while the database itself was read-only
        // would be.
        QFile side(shm);
        QVERIFY(side.open(QIODevice::WriteOnly));
        side.close();
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(shm, readOnly));
        // The main file's permissions stand for the repaired state. They must differ from
        // readOnly, or the comparison after the reopen would prove nothing.
        const QFileDevice::Permissions repaired = QFileInfo(ownFile()).permissions();
        QVERIFY(repaired != readOnly);
        std::unique_ptr<AAgDataModel> model = openStore();
        int err = -1;
        QCOMPARE(model->getMaxTimestamp(0, &err), kT0);
        // Opening the store gives the side file the main file's permissions, and the insert
        // afterwards shows the file is writable again.
        QCOMPARE(QFileInfo(shm).permissions(), repaired);
        QCOMPARE(insert(*model, {sample(kT0 + 100)}), 0);
    }

    // Each row gives the stamps stored first, the batch, the expected code, level 0 afterwards,
    // and the new samples the result reports, all relative to kT0.
    void insertPath_data()
    {
        QTest::addColumn<QList<qint64>>("stored");
        QTest::addColumn<QList<qint64>>("batch");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<QList<qint64>>("reported"); // the new samples, in the batch's order
        using L = QList<qint64>;
        QTest::newRow("empty file")
            << L{} << L{0, 100, 200} << 0 << L{0, 100, 200} << L{0, 100, 200};
        QTest::newRow("continues")
            << L{0, 100} << L{200, 300} << 0 << L{0, 100, 200, 300} << L{200, 300};
        // 500 ms after the newest stored sample is still continuous; 501 ms in the next row is the
        // first gap.
        QTest::newRow("500 ms later") << L{0} << L{500} << 0 << L{0, 500} << L{500};
        QTest::newRow("501 ms later")
            << L{0} << L{501, 601} << kGap << L{0, 501, 601} << L{501, 601};
        // 100 is already stored, so only 200 is new and reported.
        QTest::newRow("overlapping") << L{0, 100} << L{100, 200} << 0 << L{0, 100, 200} << L{200};
        // A batch wholly at or before the newest stored sample stores nothing and gives kFailed.
        QTest::newRow("nothing new") << L{0, 100} << L{0, 100} << kFailed << L{0, 100} << L{};
        QTest::newRow("older only") << L{1000} << L{0, 500} << kFailed << L{1000} << L{};
        // A later sample under a stamp taken before it in the batch is a later measurement:
        // the first keeps its row.
        QTest::newRow("out of order") << L{} << L{300, 100, 200} << 0 << L{300} << L{300};
        QTest::newRow("back within the batch")
            << L{0} << L{100, 200, 300, 200, 300, 400} << 0 << L{0, 100, 200, 300, 400}
            << L{100, 200, 300, 400};
        // Runs of 8, 4, 2 and 1 rows a statement: the bound and a repeat hold in each.
        L many{100};
        for (qint64 t = 200; t <= 2100; t += 100)
            many << t;
        many << 700 << 2200 << 2300;
        L manyAfter{0};
        for (qint64 t = 100; t <= 2300; t += 100)
            manyAfter << t;
        // Reported are the batch's stamps without the stored 100 and without the repeated 700;
        // lastIndexOf removes the second 700 and leaves the first in its place.
        L manyNew = many.mid(1);
        manyNew.removeAt(manyNew.lastIndexOf(700));
        QTest::newRow("23 new rows, one again")
            << L{0, 100} << many << 0 << manyAfter << manyNew;
        // kT0 − kT0 is the epoch itself and the other stamp is 5 ms before it, so neither can be
        // stored.
        QTest::newRow("not after the epoch") << L{} << L{-kT0, -kT0 - 5} << kFailed << L{} << L{};
        QTest::newRow("empty batch") << L{0} << L{} << 0 << L{0} << L{};
        // A damaged far-future stamp would make every later sample look old.
        const qint64 ceiling = AgData::kTimestampCeilingMs - kT0;
        QTest::newRow("year 3000 refused")
            << L{0} << L{100, ceiling, 200} << 0 << L{0, 100, 200} << L{100, 200};
        // Chosen so that kT0 + t lands exactly on the largest qint64 without overflowing.
        QTest::newRow("largest stamp refused")
            << L{0} << L{std::numeric_limits<qint64>::max() - kT0, 100} << 0 << L{0, 100} << L{100};
        // One below the ceiling is storable, and being far past 0 it is stored after a gap.
        QTest::newRow("just before year 3000")
            << L{0} << L{ceiling - 1} << kGap << L{0, ceiling - 1} << L{ceiling - 1};
    }

    void insertPath()
    {
        QFETCH(QList<qint64>, stored);
        QFETCH(QList<qint64>, batch);
        QFETCH(int, code);
        QFETCH(QList<qint64>, after);
        QFETCH(QList<qint64>, reported);
        std::unique_ptr<AAgDataModel> model = openStore();
        std::vector<AgData> first;
        // Stored rows get M400ms −30 and the batch −10, so the query below can tell which write a
        // row came from.
        for (qint64 t : stored)
            first.push_back(sample(kT0 + t, 1, 0, -30.0));
        if (!first.empty())
            QCOMPARE(insert(*model, first), 0);
        AgDataVector second(QStringLiteral("Main"), 0);
        bool refused = false;
        for (qint64 t : batch) {
            second.append(sample(kT0 + t, 1, 0, -10.0));
            // Set when any sample fails AgData::isStorableTimestamp, which decides whether one
            // refusal line is expected in the log.
            refused = refused || !AgData::isStorableTimestamp(kT0 + t);
        }
        const QString logged = QStringLiteral("samples not stored: time stamp out of range");
        // The log is shared by every case, so only the lines this batch adds are counted.
        const int loggedBefore = QString::fromUtf8(KivTest::readLog()).count(logged);
        int err = 12345;
        const AgStoreResult result = model->insertData(&second, true, &err);
        QCOMPARE(result.getCode(), code);
        QCOMPARE(err, code);
        QCOMPARE(result.isAfterGap(), code == kGap);
        // A batch all at or before the newest stored sample is nothing new, no failure; one
        // the store cannot take at all is refused.
        QCOMPARE(result.isNothingNew(), code == kFailed && !refused);
        QList<qint64> newSamples;
        for (const AgData &s : result.getNewSamples()) {
            newSamples << s.getTimestamp() - kT0;
            // Reported samples are the batch's own, carrying its −10, never the stored −30.
            QCOMPARE(s.getM400ms(), -10.0);
        }
        QCOMPARE(newSamples, reported);
        QCOMPARE(levelTimestamps(ownFile(), 0), after);
        // One line for the batch, however many samples it refused.
        QCOMPARE(QString::fromUtf8(KivTest::readLog()).count(logged) - loggedBefore,
                 refused ? 1 : 0);
        // Stored rows are never rewritten by a later batch; the cache follows the file.
        const QStringList old = DbFile(ownFile()).column(QStringLiteral(
            "SELECT timestamp - 1700000000000 FROM AgDataZoomLevel0 WHERE M400ms = -30"));
        // Every row written first still holds −30, including those whose stamps the batch
        // repeated.
        QCOMPARE(old.size(), stored.size());
        err = -7;
        // The store's newest stamp matches the file: the last row afterwards, or 0 for an empty
        // file.
        QCOMPARE(model->getMaxTimestamp(0, &err), after.isEmpty() ? 0 : kT0 + after.last());
        QCOMPARE(err, 0);

        err = 0;
        // No batch at all is not stored and sets err to −1.
        QVERIFY(!model->insertData(nullptr, true, &err).isStored());
        QCOMPARE(err, -1);
    }

    // Batches whose stamps go back inside them and across them (a meter clock set back during
    // logging or a catch-up), repeat a stamp or send the newest stored sample again: a sample
    // is stored only when it is newer than every one stored or before it in its batch, and a
    // stored row keeps the values it was stored with.
    void storedRowsNeverChange()
    {
        // 24 fixed seeds give reproducible random batch sequences, each on a freshly removed file.
        for (quint32 seed = 1; seed <= 24; ++seed) {
            removeDb(ownFile());
            QRandomGenerator random(seed);
            std::unique_ptr<AAgDataModel> model = openStore();
            // Stamp → the value, written with 17 significant digits, that the row at that stamp
            // must hold.
            QMap<qint64, QString> expected;
            // measured advances 100 ms per sample like the meter's own time, and offset is the
            // clock's error added on top. Steps 0, 1 and 2 move it back, forward or off the 100 ms
            // grid; the other 17 of 20 leave it alone.
            qint64 measured = 0;
            qint64 offset = 0;
            int made = 0;
            for (int b = 0; b < 25; ++b) {
                AgDataVector batch(QStringLiteral("Main"), 0);
                // The newest stored sample, sent again as a catch-up does.
                if (!expected.isEmpty() && random.bounded(4) == 0)
                    batch.append(sample(expected.lastKey(), 1, 0, -90.0));
                QList<qint64> taken;
                // newest mirrors the rule under test: a sample is taken only when it is later than
                // every stored sample and every sample before it in the batch.
                qint64 newest = expected.isEmpty() ? 0 : expected.lastKey();
                const int size = random.bounded(1, 80);
                for (int i = 0; i < size; ++i) {
                    const int step = random.bounded(20);
                    if (step == 0)
                        offset -= 100 * random.bounded(1, 40);
                    else if (step == 1)
                        offset += 100 * random.bounded(1, 15);
                    else if (step == 2)
                        offset -= random.bounded(1, 99); // off the sample grid
                    const qint64 stamp = kT0 + measured + offset;
                    measured += 100;
                    // −10 − n/1024 is exact in a double, so the 17-digit strings from
                    // QString::number and from SQLite's printf compare equal.
                    const double value = -10.0 - ++made / 1024.0;
                    batch.append(sample(stamp, 1, 0, value));
                    if (stamp > newest) {
                        newest = stamp;
                        expected.insert(stamp, QString::number(value, 'g', 17));
                        taken << stamp;
                    }
                }
                int err = 0;
                const AgStoreResult result = model->insertData(&batch, true, &err);
                // A batch is stored exactly when the mirror took at least one of its samples.
                QVERIFY2(result.isStored() == !taken.isEmpty(), qPrintable(QString::number(seed)));
                QList<qint64> reported;
                for (const AgData &s : result.getNewSamples())
                    reported << s.getTimestamp();
                QCOMPARE(reported, taken);
            }
            QStringList rows;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                rows << QStringLiteral("%1|%2").arg(it.key()).arg(it.value());
            // The whole level-0 table, values included, must equal the mirror, which proves no
            // stored row was rewritten.
            QCOMPARE(DbFile(ownFile()).rows(QStringLiteral(
                         "SELECT timestamp, printf('%.17g', M400ms) FROM AgDataZoomLevel0 "
                         "ORDER BY timestamp")),
                     rows);
            model->close();
        }
    }

    void failedStepStoresNothing()
    {
        std::unique_ptr<AAgDataModel> model = openStore();
        QCOMPARE(insert(*model, {sample(kT0)}), 0);
        // The events table vanishes under the store: the samples already written in the
        // transaction go with the failed event step.
        sqlite3_exec(DbFile(ownFile()).handle(), "DROP TABLE events", nullptr, nullptr, nullptr);
        // The second sample changes to program 2, which needs an event row. That step fails on the
        // missing table, so the whole batch is rolled back.
        QCOMPARE(insert(*model, {sample(kT0 + 100), sample(kT0 + 200, 2)}), kFailed);
        // Only the first batch's sample remains, and below the store's newest stamp and its
        // program list are unchanged too.
        QCOMPARE(levelTimestamps(ownFile(), 0), QList<qint64>{0});
        int err = -7;
        QCOMPARE(model->getMaxTimestamp(0, &err), kT0);
        QCOMPARE(model->getPrograms(&err).size(), size_t(1));
    }

    // A file removed or replaced under the store, or its whole folder: the next batch (or the
    // close) finds out, and the file is made again in its place with everything stored, also
    // what went into the removed file; logging goes on into it without a gap. A reader that
    // opens the path the moment the copy takes it (as the table view may) sees every row, then
    // and later. A file found in the place is kept beside with its own journal.
    void removedFileIsMadeAgain_data()
    {
        // "file" removes the file; "folder" removes the data folder; "replaced" renames another
        // database onto the path; "journaled" does the same with its WAL and shared-memory files;
        // "blocked" puts a plain file where the folder was.
        QTest::addColumn<QString>("change");
        // With closed, no batch follows the change, so the close is what finds it.
        QTest::addColumn<bool>("closed"); // found at the close, without a further batch
        // The longest accepted audiogroup name, for which the set-aside copy's longer ".found"
        // name must still work.
        QTest::addColumn<bool>("longestName");
        QTest::newRow("file removed") << "file" << false << false;
        QTest::newRow("file removed, then closed") << "file" << true << false;
        QTest::newRow("data folder removed") << "folder" << false << false;
        QTest::newRow("replaced by another file") << "replaced" << false << false;
        QTest::newRow("replaced by a file with its journal") << "journaled" << false << false;
        QTest::newRow("folder replaced by a file") << "blocked" << false << false;
        QTest::newRow("longest name, replaced by a file with its journal")
            << "journaled" << false << true;
    }

    void removedFileIsMadeAgain()
    {
        QFETCH(QString, change);
        QFETCH(bool, closed);
        QFETCH(bool, longestName);
        // 20 samples from `from`, 100 ms apart, with values −20, −21 and so on.
        auto run = [](qint64 from) {
            std::vector<AgData> samples;
            for (int i = 0; i < 20; ++i)
                samples.push_back(sample(from + i * 100, 1, 0, -20.0 - i));
            return samples;
        };
        const QString folder = getDataFolderPath();
        const AgConfig ag = longestName ? longestNamedAgConfig() : agConfig();
        const QString path = getAgDbFilePath(instrument().getName(), ag.getName());
        // A fresh repeat count: the same line of an earlier row is no repeat.
        ORQ::gLogger.load()->setRepeatClock({});
        std::unique_ptr<DbFile> reader;
        QStringList seenAtRemake;
        // Called with the path once the store has made the file again. It opens a reader at that
        // moment and records the level-0 count followed by the config XML.
        SQLiteAgDataModel::setFileRemadeHook([&](const QString &remade) {
            reader = std::make_unique<DbFile>(remade);
            seenAtRemake = reader->column(QStringLiteral("SELECT count(*) FROM AgDataZoomLevel0 "
                                                         "UNION ALL SELECT rawXml FROM config"));
        });
        // Pacing 0 lets the store open the path again at the very next batch or close.
        std::unique_ptr<AAgDataModel> model = openPacedStore(0, ag);
        QCOMPARE(insert(*model, run(kT0)), 0);
        if (change == QLatin1String("file")) {
            // Removes only the directory entry; the store's open descriptor still refers to the
            // removed file.
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("replaced")) {
            const QString other = folder + QStringLiteral("/other.db");
            // Another database, with a table of its own, renamed onto the path while the store has
            // the old file open.
            QCOMPARE(sqlite3_exec(DbFile(other).handle(), "CREATE TABLE mine (x INTEGER)", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
            QCOMPARE(std::rename(qPrintable(other), qPrintable(path)), 0);
        } else if (change == QLatin1String("journaled")) {
            // Its table only in its journal, as a file in use is; taken with its journal.
            const QString other = folder + QStringLiteral("/other.db");
            const QString copy = other + QStringLiteral(".copy");
            {
                DbFile writer(other);
                // The writer connection stays open while the files are copied, so the table is
                // still only in the WAL and not yet checkpointed into the main file.
                QCOMPARE(sqlite3_exec(writer.handle(),
                                      "PRAGMA journal_mode=WAL; CREATE TABLE mine (x INTEGER)",
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
                for (const char *suffix : {"", "-wal", "-shm"})
                    QVERIFY(
                        QFile::copy(other + QLatin1String(suffix), copy + QLatin1String(suffix)));
            }
            removeDb(other);
            // -wal and -shm are renamed before the main file, so at the moment the main file
            // appears at the path its journal is already beside it.
            for (const char *suffix : {"-wal", "-shm", ""})
                QCOMPARE(std::rename(qPrintable(copy + QLatin1String(suffix)),
                                     qPrintable(path + QLatin1String(suffix))),
                         0);
        } else {
            // Removes the data folder. For "blocked", a plain file is then made under the folder's
            // name; for "folder", the || short-circuits and no file is made.
            QVERIFY(QDir(folder).removeRecursively());
            QFile blocking(folder);
            QVERIFY(change == QLatin1String("folder") || blocking.open(QIODevice::WriteOnly));
        }
        // Written into the removed file before anything noticed: kept all the same.
        int err = -7;
        // Saved into the removed file before the store has noticed anything, and expected in the
        // remade file all the same.
        model->saveConfig(AgDbConfig(0, QStringLiteral("Studio 1"), QStringLiteral("Main"),
                                     QStringLiteral("<kept/>")),
                          &err);
        QCOMPARE(err, 0);
        if (change == QLatin1String("blocked")) {
            // Nothing is stored until the file is back, so nothing passes for stored.
            QCOMPARE(insert(*model, run(kT0 + 2000)), kFailed);
            QCOMPARE(model->getMaxTimestamp(0, &err), kT0 + 1900);
            // Removing the blocking file lets the next batch make the folder and the file again.
            QVERIFY(QFile::remove(folder));
        }
        if (!closed) {
            // Two more batches continue the grid at 2000 and 4000, giving 60 rows in all.
            QCOMPARE(insert(*model, run(kT0 + 2000)), 0);
            QCOMPARE(insert(*model, run(kT0 + 4000)), 0);
        }
        model->close();
        SQLiteAgDataModel::setFileRemadeHook({});
        // 20 rows when only the close found the change, 60 when the two batches followed.
        const QString rows = QString::number(closed ? 20 : 60);
        // At the remake the reader already saw the first batch's 20 samples and the config saved
        // after the removal.
        QCOMPARE(seenAtRemake, (QStringList{QStringLiteral("20"), QStringLiteral("<kept/>")}));
        QVERIFY(reader);
        // The reader opened during the remake sees every row after the close, not only those
        // present when it opened.
        QCOMPARE(reader->value(QStringLiteral("SELECT count(*) FROM AgDataZoomLevel0")), rows);
        reader.reset();
        // The store closed the last connection, so no WAL remains.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));

        DbFile file(path);
        // The remade file must pass SQLite's integrity check.
        QCOMPARE(file.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QList<qint64> expected;
        for (int i = 0; i < (closed ? 20 : 60); ++i)
            expected << i * 100;
        QCOMPARE(levelTimestamps(path, 0), expected);
        // The zoom levels too: every complete window of level 1.
        int windows = 0;
        // Counts the complete 117 ms windows, from the one holding kT0 up to the last stored
        // sample; level 1 must have one row for each.
        for (qint64 t = kT0 / 117 * 117; t + 117 <= kT0 + expected.last(); t += 117)
            ++windows;
        QCOMPARE(levelTimestamps(path, 1).size(), windows);
        QCOMPARE(file.value(QStringLiteral("SELECT rawXml FROM config")),
                 QStringLiteral("<kept/>"));
        // The log must report the file as back with the 20 samples it held before the change.
        const QString log = QString::fromUtf8(KivTest::readLog());
        QVERIFY2(log.contains(
                     QStringLiteral(
                         "the database %1, removed or replaced while in use, is back with its 20 "
                         "samples")
                         .arg(path)),
                 qPrintable(log.right(600)));
        // An error entry naming the file (written before the folder was back only when it
        // could be made at once).
        const QRegularExpression removed(
            QStringLiteral("E:\n[^\n]{24}\n: [^\n]+ the database %1 was removed or replaced "
                           "while in use")
                .arg(QRegularExpression::escape(path)));
        QVERIFY(change == QLatin1String("blocked") || log.contains(removed));
        // Set-aside copies are named after the file with a middle part and ".found"; only a
        // replaced file leaves one.
        const QStringList found =
            QDir(folder).entryList({QFileInfo(path).fileName() + QStringLiteral(".*.found")});
        const bool kept =
            change == QLatin1String("replaced") || change == QLatin1String("journaled");
        QCOMPARE(found.size(), kept ? 1 : 0);
        for (const QString &name : found) {
            const QString aside = QDir(folder).filePath(name);
            // The aside copy has its own WAL only in the journaled case, and its "mine" table is
            // readable, so it was kept together with its journal.
            QCOMPARE(QFile::exists(aside + QStringLiteral("-wal")),
                     change == QLatin1String("journaled"));
            QCOMPARE(DbFile(aside).value(QStringLiteral("SELECT name FROM sqlite_master")),
                     QStringLiteral("mine"));
            removeDb(aside);
        }
    }

    // A file whose writes fail while it is open and keep failing on its open descriptors:
    // the store opens it anew after a failed write and, once writes work again, catches up
    // from its newest stored sample without a gap.
    void failedWritesAreCaughtUp()
    {
        // Installed before the store opens, so the store's file goes through the wrapper.
        FailingVfs::install();
        std::unique_ptr<AAgDataModel> model = openPacedStore(0);
        // The meter holds every sample up to now; each poll asks for all of them that the store is
        // still missing.
        qint64 now = kT0; // the meter holds every sample up to now
        // Starts 100 ms after the newest stored sample, or at kT0 for an empty file. While writes
        // fail the newest stamp does not move, so the next poll sends the missed samples again.
        auto poll = [&] {
            // As the meter's thread asks: from the newest stored sample on.
            int err = 0;
            const qint64 newest = model->getMaxTimestamp(0, &err);
            std::vector<AgData> samples;
            for (qint64 t = newest > 0 ? newest + 100 : kT0; t <= now; t += 100)
                samples.push_back(sample(t));
            return insert(*model, samples);
        };
        // The first poll sends kT0 alone; the second, after now moves 1900 on, sends kT0 + 100 to
        // kT0 + 1900.
        const int first = poll();
        now += 1900;
        const int second = poll();
        // From here on, every write through the open descriptor fails and marks it broken, so even
        // the retries the store makes on it fail.
        FailingVfs::failWrites = true;
        QList<int> failing;
        for (int i = 0; i < 3; ++i) {
            now += 2000;
            failing << poll();
        }
        // Writes work again, but only a newly opened file escapes the broken flag. The pacing of 0
        // lets the store reopen at once, and the next poll covers everything since kT0 + 1900
        // without a gap.
        FailingVfs::failWrites = false;
        QList<int> after;
        for (int i = 0; i < 2; ++i) {
            now += 2000;
            after << poll();
        }
        // The store is closed and destroyed before uninstall, since its files call through the
        // wrapper's methods and base VFS.
        model->close();
        model.reset();
        FailingVfs::uninstall();
        QCOMPARE(first, 0);
        QCOMPARE(second, 0);
        QCOMPARE(failing, (QList<int>{kFailed, kFailed, kFailed}));
        QCOMPARE(after, (QList<int>{0, 0}));
        QList<qint64> expected;
        // Every 100 ms step from kT0 to now, so nothing that failed was lost.
        for (qint64 t = 0; t <= now - kT0; t += 100)
            expected << t;
        QCOMPARE(levelTimestamps(ownFile(), 0), expected);
        // The failed writes were logged.
        QVERIFY(KivTest::readLog().contains("cannot write it"));
    }

    void programEvents_data()
    {
        // Batches are separated by '|' and use parseBatch's "offset/program[:word]" form.
        QTest::addColumn<QString>("batches");
        QTest::addColumn<QString>("rows");
        // rows: timestamp@program start#programId=event word
        QTest::newRow("first sample starts") << "0/5 100/5 200/5"
                                             << "0@0#5=0";
        QTest::newRow("start word kept") << "0/5:1 100/5"
                                         << "0@0#5=1";
        // Program 5's last sample, at 100, gets a row with word 2 when program 6 starts at 200.
        QTest::newRow("change stops the previous") << "0/5 100/5|200/6 300/6"
                                                   << "0@0#5=0 100@0#5=2 200@200#6=0";
        QTest::newRow("change inside a batch") << "0/5 100/5 200/6"
                                               << "0@0#5=0 100@0#5=2 200@200#6=0";
        // The new program's first sample carries word 4, and the previous program's last sample
        // gets a row with word 0 instead of 2.
        QTest::newRow("reset has no stop") << "0/5 100/5|200/6:4"
                                           << "0@0#5=0 100@0#5=0 200@200#6=4";
        QTest::newRow("previous keeps its word") << "0/5 100/5:8|200/6"
                                                 << "0@0#5=0 100@0#5=8 200@200#6=0";
        // A non-zero word inside a program gets a row of its own; the later 0 does not.
        QTest::newRow("words inside a program") << "0/5 100/5:4 200/5"
                                                << "0@0#5=0 100@0#5=4";
        // 0 and 100 come after the batch's 200 and are older, so they are not stored and leave no
        // rows.
        QTest::newRow("out of order") << "200/6 0/5 100/5"
                                      << "200@200#6=0";
        // Each sample starts a program; every program but the last also ends there and gets word
        // 2.
        QTest::newRow("back to an earlier id") << "0/5|100/6|200/5"
                                               << "0@0#5=2 100@100#6=2 200@200#5=0";
    }

    void programEvents()
    {
        QFETCH(QString, batches);
        QFETCH(QString, rows);
        // Each program as "id:start-end", with both ends made relative to kT0.
        auto describe = [](const std::vector<Program> &programs) {
            QStringList parts;
            for (const Program &p : programs)
                parts << QStringLiteral("%1:%2-%3")
                             .arg(p.getProgramId())
                             .arg(p.getStart() - kT0)
                             .arg(p.getEnd() - kT0);
            return parts.join(QLatin1Char(' '));
        };
        QString programs;
        {
            std::unique_ptr<AAgDataModel> model = openStore();
            for (const QString &batch : batches.split(QLatin1Char('|')))
                QCOMPARE(insert(*model, parseBatch(batch)), 0);
            int err = -7;
            programs = describe(model->getPrograms(&err));
            QCOMPARE(err, 0);
            // One event per expected row, counted by the '@' separators.
            QCOMPARE(model->getAllEvents(&err).size(), size_t(rows.count(QLatin1Char('@'))));
            model->close();
        }
        QCOMPARE(DbFile(ownFile())
                     .column(QStringLiteral("SELECT (timestamp - 1700000000000) || '@' || "
                                            "(startPgmTimestamp - 1700000000000) || '#' || "
                                            "programId || '=' || Events FROM events ORDER BY "
                                            "timestamp"))
                     .join(QLatin1Char(' ')),
                 rows);
        // A new model reads the same programs back from the file.
        std::unique_ptr<AAgDataModel> reopened = openStore();
        int err = -7;
        QCOMPARE(describe(reopened->getPrograms(&err)), programs);
    }

    void zoomLevels_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<int>("batchSize");
        QTest::addColumn<int>("reopenEvery");
        // With 700, samples whose index modulo 1000 is below 700 carry no values.
        QTest::addColumn<int>("unreadable"); // samples i with i % 1000 below it have no values
        QTest::addColumn<int>("spacing");    // ms between samples
        QTest::addColumn<bool>("bulk");      // as an import writes: many rows a statement
        // Every row stores 16000 samples; the rows differ in batch size, reopening, missing
        // values, spacing and bulk writes.
        QTest::newRow("2 s batches") << kT0 + 50 << 20 << 0 << 0 << 100 << false;
        QTest::newRow("one batch") << kT0 + 50 << 16000 << 0 << 0 << 100 << false;
        // The model is closed and opened again before batch 0, 30, 60 and so on, so each level's
        // state has to be taken up from the file.
        QTest::newRow("reopened every 30 batches") << kT0 + 50 << 20 << 30 << 0 << 100 << false;
        QTest::newRow("uneven batches, reopened") << kT0 + 50 << 7 << 101 << 0 << 100 << false;
        // Level 7's first window ends between the second and the third batch.
        QTest::newRow("first window ends between batches")
            << qint64(1699999650000) << 20 << 0 << 0 << 100 << false;
        // A window is no value only when none of its samples has one.
        QTest::newRow("windows beginning without values")
            << kT0 + 50 << 20 << 0 << 700 << 100 << false;
        // Samples further apart than a level's window: the window holding a batch's newest
        // sample is complete only with the next batch, which may begin windows later.
        QTest::newRow("1 s apart, 20 s batches") << kT0 + 50 << 20 << 0 << 0 << 1000 << false;
        QTest::newRow("1 s apart, one sample a batch") << kT0 + 50 << 1 << 0 << 0 << 1000 << false;
        QTest::newRow("one batch, bulk") << kT0 + 50 << 16000 << 0 << 0 << 100 << true;
        QTest::newRow("uneven batches without values, reopened, bulk")
            << kT0 + 50 << 45 << 101 << 700 << 100 << true;
    }

    void zoomLevels()
    {
        QFETCH(qint64, first);
        QFETCH(int, batchSize);
        QFETCH(int, reopenEvery);
        QFETCH(int, unreadable);
        QFETCH(int, spacing);
        QFETCH(bool, bulk);
        // count is the number of samples every row stores; loud is the index of the one sample
        // whose M400ms is 0.0.
        const int count = 16000;
        const int loud = 9000; // the one sample that violates a threshold
        // Otherwise −20 − (i mod 997)/10, so sample 1000 gives −20.3.
        auto m400 = [&](int i) { return i == loud ? 0.0 : -20.0 - (i % 997) / 10.0; };
        // The loud sample always has values, even in a range that would otherwise be empty.
        auto hasValues = [&](int i) { return i == loud || i % 1000 >= unreadable; };
        std::unique_ptr<AAgDataModel> model = openStore();
        // setBulkWrites is applied again after each reopen, since a new model does not inherit it.
        model->setBulkWrites(bulk);
        for (int i = 0, batches = 0; i < count; i += batchSize, ++batches) {
            if (reopenEvery && batches % reopenEvery == 0) {
                model->close();
                model = openStore();
                model->setBulkWrites(bulk);
            }
            std::vector<AgData> samples;
            for (int k = i; k < std::min(count, i + batchSize); ++k) {
                samples.push_back(sample(first + k * spacing, 1, 0, m400(k)));
                AgData &s = samples.back();
                if (unreadable > 0) {
                    // No other value violates: the first sample with values is kept.
                    s.setTP(AgData::noValue());
                    s.setS(AgData::noValue());
                    s.setI(AgData::noValue());
                }
                if (!hasValues(k))
                    for (auto set : {&AgData::setTP, &AgData::setTPMax, &AgData::setM100ms,
                                     &AgData::setM400ms, &AgData::setMMax, &AgData::setS,
                                     &AgData::setSMax, &AgData::setI, &AgData::setLRA})
                        (s.*set)(AgData::noValue());
            }
            const int code = insert(*model, samples);
            // The first batch is code 0. With 1000 ms spacing every later batch starts more than
            // 500 ms after the newest sample and comes after a gap.
            QVERIFY(code == (i > 0 && spacing > 500 ? kGap : 0));
        }
        const qint64 last = first + qint64(count - 1) * spacing;
        // The window length of levels 1 to 15, each also checked against
        // zoomLevelToSampleIntervalMs.
        const qint64 widths[] = {117,   585,   1171,  2343,  3515,  4687,   5859,  7031,
                                 14062, 21093, 42187, 63281, 84375, 168750, 506250};
        DbFile file(ownFile());
        for (int level = 1; level < 16; ++level) {
            const qint64 w = widths[level - 1];
            QCOMPARE(qint64(zoomLevelToSampleIntervalMs(level)), w);
            QStringList expected;
            // Only complete windows that hold samples, from the one holding the first sample.
            for (qint64 t = first / w * w; t + w <= last; t += w) {
                // The first sample index at or after t, by rounding up, clamped at 0. For t 20 ms
                // before the first sample with w 117 and spacing 100: (−20 + 99)/100 = 0, and the
                // last index (−20 + 116)/100 = 0, so the window holds only sample 0.
                const int firstInWindow =
                    int(std::max<qint64>(0, (t - first + spacing - 1) / spacing));
                const int lastInWindow = int((t + w - 1 - first) / spacing);
                // With 1000 ms spacing many narrow windows hold no sample at all and have no row.
                if (firstInWindow > lastInWindow)
                    continue;
                // The window's value comes from its first sample with values, or from its first
                // sample when none has any; the loud sample overrides both.
                int kept = firstInWindow;
                while (!hasValues(kept) && kept < lastInWindow)
                    ++kept;
                kept = hasValues(kept) ? kept : firstInWindow;
                const qint64 loudAt = first + qint64(loud) * spacing;
                const bool hasLoud = loudAt >= t && loudAt < t + w;
                expected << QStringLiteral("%1 %2").arg(t).arg(
                    QString::number(hasLoud           ? 0.0
                                    : hasValues(kept) ? m400(kept)
                                                      : AgData::kNoValueStored,
                                    'f', 1));
            }
            const QStringList rows = file.column(
                QStringLiteral("SELECT timestamp || ' ' || printf('%.1f', M400ms) FROM %1 ORDER BY "
                               "timestamp")
                    .arg(agDataZoomLevelTableName(level)));
            QCOMPARE(rows.size(), expected.size());
            QCOMPARE(rows, expected);
            int err = -7;
            // The newest row of each level is the start of its last complete window.
            QCOMPARE(model->getMaxTimestamp(level, &err),
                     expected.last().section(QLatin1Char(' '), 0, 0).toLongLong());
        }
    }

    void zoomWindowsAfterGap()
    {
        // The start of the first level-1 window after kT0.
        const qint64 t0 = (kT0 / 117 + 1) * 117;
        auto run = [](qint64 from, int count, double m400) {
            std::vector<AgData> samples;
            for (int i = 0; i < count; ++i)
                samples.push_back(sample(from + i * 100, 1, 0, m400 - i));
            return samples;
        };
        auto query = [](const QString &sql, qint64 a, qint64 b = 0) {
            return DbFile(ownFile()).value(sql.arg(a).arg(b));
        };
        std::unique_ptr<AAgDataModel> model = openStore();
        // 11 samples from t0 to t0 + 1000. Window 8, from t0 + 936, holds t0 + 1000 but is not
        // complete, so level 1 ends with window 7.
        QCOMPARE(insert(*model, run(t0, 11, -20.0)), 0);
        QCOMPARE(levelTimestamps(ownFile(), 1).last(), t0 + 7 * 117 - kT0);
        // Four seconds later: the window after the level's last row, holding t0 + 1000, is
        // built; the empty ones between are not looked at.
        QCOMPARE(insert(*model, run(t0 + 5000, 6, -40.0)), kGap);
        // Window 8 is now built from its only sample, t0 + 1000, whose value is −20 − 10 = −30.
        QCOMPARE(query(QStringLiteral("SELECT M400ms FROM AgDataZoomLevel1 WHERE timestamp = %1"),
                       t0 + 8 * 117),
                 QStringLiteral("-30.0"));
        // The windows between window 8 and the window just before the new batch have no rows.
        QCOMPARE(query(QStringLiteral("SELECT count(*) FROM AgDataZoomLevel1 WHERE timestamp > %1 "
                                      "AND timestamp < %2"),
                       t0 + 8 * 117, t0 + 5000 - 117),
                 QStringLiteral("0"));
        model->close();

        // A level row ahead of the samples: windows at or before it are never written again.
        const qint64 ahead = t0 + 60000;
        sqlite3_exec(DbFile(ownFile()).handle(),
                     qPrintable(QStringLiteral("INSERT INTO AgDataZoomLevel3 (timestamp, M400ms) "
                                               "VALUES (%1, 99)")
                                    .arg(ahead)),
                     nullptr, nullptr, nullptr);
        const QList<qint64> before = levelTimestamps(ownFile(), 3);
        model = openStore();
        // 100 samples from t0 + 6000 to t0 + 15900, all before the planted row.
        QCOMPARE(insert(*model, run(t0 + 6000, 100, -20.0)), 0);
        // Level 3 gains no row, and the planted row keeps its 99, while level 2 still moves on
        // past t0 + 6000.
        QCOMPARE(levelTimestamps(ownFile(), 3), before);
        QCOMPARE(query(QStringLiteral("SELECT M400ms FROM AgDataZoomLevel3 WHERE timestamp = %1"),
                       ahead),
                 QStringLiteral("99.0"));
        QVERIFY(levelTimestamps(ownFile(), 2).last() > t0 + 6000 - kT0);
    }

    void readsAndOddValues()
    {
        std::unique_ptr<AAgDataModel> model = openStore();
        std::vector<AgData> samples = {sample(kT0), sample(kT0 + 100), sample(kT0 + 200)};
        // A NaN in two value columns of the middle sample.
        samples[1].setM400ms(std::nan(""));
        samples[1].setTP(std::nan(""));
        AgDataVector batch(QStringLiteral("Main"), 0);
        for (const AgData &s : samples)
            batch.append(s);
        // The file keeps a NaN as the no-value marker, read back as a NaN; the caller learns
        // what the meter sent, which violates nothing.
        const AgStoreResult result = model->insertData(&batch, true);
        QVERIFY(result.isStored());
        QVERIFY(std::isnan(result.getNewSamples().at(1).getM400ms()));
        DbFile file(ownFile());
        QCOMPARE(file.value(QStringLiteral("SELECT typeof(M400ms) || ' ' || M400ms || ' ' || TP "
                                           "FROM AgDataZoomLevel0 WHERE timestamp = %1")
                                .arg(kT0 + 100)),
                 QStringLiteral("real -999.0 -999.0"));
        int err = -7;
        // The newest sample, at kT0 + 200, keeps sample()'s default of −23.
        QCOMPARE(model->getLastData(0, &err).getM400ms(), -23.0);

        struct Range
        {
            int level;
            qint64 from, to;
            // −1 marks a call expected to return no vector and set err to −1.
            int size; // -1: no vector
        };
        const qint64 min = std::numeric_limits<qint64>::min();
        const qint64 max = std::numeric_limits<qint64>::max();
        // Both ends are inclusive, so kT0 to kT0 + 100 gives 2 rows. A reversed range gives an
        // empty vector, and the full qint64 range gives all 3 rows.
        for (const Range &r : {Range{0, kT0, kT0 + 100, 2}, Range{0, kT0 + 200, kT0, 0},
                               Range{0, min, max, 3}, Range{0, max, min, 0}, Range{5, min, max, 0},
                               Range{16, kT0, kT0, -1}, Range{-1, kT0, kT0, -1}}) {
            err = -7;
            std::unique_ptr<AgDataVector> rows(model->getData(r.level, r.from, r.to, &err));
            QCOMPARE(err, r.size < 0 ? -1 : 0);
            QCOMPARE(rows ? rows->size() : -1, r.size);
        }
        std::unique_ptr<AgDataVector> rows(model->getData(0, kT0, kT0 + 200, &err));
        QVERIFY(std::isnan(rows->at(1).getM400ms()));
        QCOMPARE(rows->at(2).getSourceName(), QStringLiteral("Main"));
        // An empty level reports 0 as its oldest stamp.
        QCOMPARE(model->getMinTimestamp(7, &err), qint64(0));
        QCOMPARE(model->getMinTimestamp(0, &err), kT0);

        QTemporaryDir dir;
        std::unique_ptr<AAgDataModel> exporter =
            openStore(true, dir.filePath(QStringLiteral("export.db")));
        // The export file has only level 0, so a read of level 3 fails with −1.
        QVERIFY(!exporter->getData(3, min, max, &err));
        QCOMPARE(err, -1);
    }

    void configAndEventRows()
    {
        std::unique_ptr<AAgDataModel> model = openStore();
        int err = -7;
        // A non-ASCII name checks that the XML comes back unchanged through the file's UTF-8
        // encoding.
        const QString xml = QStringLiteral("<SystemConfig name=\"Studio ü\"/>");
        for (const QString &text : {QStringLiteral("<old/>"), xml}) {
            model->saveConfig(
                AgDbConfig(0, QStringLiteral("Studio 1"), QStringLiteral("Main"), text), &err);
            QCOMPARE(err, 0);
        }
        QCOMPARE(model->getLatestConfig(&err).getRawXml(), xml);
        // Two saves leave one config row: the second replaced the first.
        QCOMPARE(DbFile(ownFile()).value(QStringLiteral("SELECT count(*) FROM config")),
                 QStringLiteral("1"));

        model->insertEvents(
            {AgEvent(7, kT0 + 10, kT0, 3, 1, 0), AgEvent(0, kT0 + 20, kT0, 3, 2, 9)}, &err);
        QCOMPARE(err, 0);
        // Of the events at kT0 + 10 and kT0 + 20, only the second lies in kT0 + 15 … kT0 + 30.
        QCOMPARE(model->getEvents(kT0 + 15, kT0 + 30, &err).size(), size_t(1));
        // The events' first and last constructor arguments come back as their timecode and Flags
        // columns.
        QCOMPARE(DbFile(ownFile()).value(QStringLiteral("SELECT group_concat(timecode || ',' || "
                                                        "Flags, ';') FROM events")),
                 QStringLiteral("7,0;0,9"));
    }

    void foreignFiles_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("message");
        // Each row gives the file's setup, whether the store can use it, and the log text expected
        // when it refuses it.
        QTest::newRow("text") << "text" << false << "not a readable SQLite database";
        QTest::newRow("meter database")
            << "CREATE TABLE Loudness (timestamp INTEGER, TP FLOAT); CREATE TABLE config (name "
               "TEXT, config TEXT); INSERT INTO config VALUES ('a', 'b');"
            << false << "not an audiogroup database (no table AgDataZoomLevel0)";
        QTest::newRow("foreign columns")
            << "CREATE TABLE AgDataZoomLevel0 (timestamp INTEGER, value FLOAT);" << false
            << "table AgDataZoomLevel0 has the columns timestamp, value";
        QTest::newRow("foreign events table")
            << levelTable(0) + QStringLiteral("; CREATE TABLE events (id INTEGER);") << false
            << "table events has the columns id";
        // An empty file is a new database.
        QTest::newRow("empty file") << QString() << true << QString();
        // A file holding only level 0 gets the missing tables added.
        QTest::newRow("older file without levels") << levelTable(0) << true << QString();
    }

    void foreignFiles()
    {
        QFETCH(QString, setup);
        QFETCH(bool, usable);
        QFETCH(QString, message);
        const QString path = ownFile();
        if (setup == "text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A text file of about 7 KB that SQLite cannot read as a database.
            file.write(QByteArray("Not a database at all.\n").repeated(300));
        } else if (setup.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            DbFile file(path);
            QCOMPARE(sqlite3_exec(file.handle(), qPrintable(setup), nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }
        // The hash and the count of the store's log lines are taken before the open, to check
        // afterwards that the file was not changed and that one line was added.
        const QByteArray hash = fileHash(path);
        const int logged = QString::fromUtf8(KivTest::readLog())
                               .count(QStringLiteral("SQLiteAgDataModel[Studio 1][Main]"));

        std::unique_ptr<AAgDataModel> model = openStore();
        int err = -7;
        // Three rounds of reading and inserting. A usable file reports 0 and then the previous
        // round's stamp; a refused one reports −1 in every round.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QCOMPARE(model->getMaxTimestamp(0, &err),
                     usable ? (attempt ? kT0 + attempt - 1 : 0) : qint64(-1));
            QCOMPARE(err, usable ? 0 : -1);
            QCOMPARE(insert(*model, {sample(kT0 + attempt)}), usable ? 0 : -1);
        }
        model.reset();
        const QString log = QString::fromUtf8(KivTest::readLog());
        if (usable) {
            // The three inserts landed at 0, 1 and 2 ms.
            QCOMPARE(levelTimestamps(path, 0), (QList<qint64>{0, 1, 2}));
            // 16 level tables, events, config and Version, plus the automatic index on Version's
            // text primary key, make 20 schema entries.
            QCOMPARE(DbFile(path).value(QStringLiteral(
                         "SELECT count(*) || ' ' || sum(name = 'Version') FROM sqlite_master")),
                     QStringLiteral("20 1"));
            return;
        }
        // A refused file is left byte for byte as it was, with no WAL made beside it.
        QCOMPARE(fileHash(path), hash);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        // Logged once with the store's name, not at every retry.
        QCOMPARE(log.count(QStringLiteral("SQLiteAgDataModel[Studio 1][Main]")), logged + 1);
        QVERIFY2(log.contains(message), qPrintable(log.right(400)));
    }

    // A read that meets a damaged page fails; it never passes for the whole range with the
    // rows before the damage.
    void damagedPageFailsReads_data()
    {
        QTest::addColumn<bool>("damageEvents");
        QTest::newRow("level-0 rows") << false;
        QTest::newRow("event rows") << true;
    }

    void damagedPageFailsReads()
    {
        QFETCH(bool, damageEvents);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.db"));
        // Enough rows for more than 40 pages, so the page in the middle lies within the table's
        // data.
        constexpr int kRows = 20000;
        {
            std::unique_ptr<AAgDataModel> model = openStore(true, path);
            int err = -7;
            if (damageEvents) {
                std::vector<AgEvent> events;
                for (int i = 0; i < kRows; ++i)
                    events.emplace_back(0, kT0 + i * 100, kT0, 1, 1, 0);
                model->insertEvents(events, &err);
            } else {
                AgDataVector batch(QStringLiteral("Main"), 0);
                for (int i = 0; i < kRows; ++i)
                    batch.append(sample(kT0 + i * 100));
                // All 20000 samples go in one batch into the export file.
                model->insertData(&batch, false, &err);
            }
            QCOMPARE(err, 0);
            model->close();
        }
        const qint64 pages = DbFile(path).value(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 pageSize = DbFile(path).value(QStringLiteral("PRAGMA page_size")).toLongLong();
        QVERIFY(pages > 40);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwrites the middle page with 0xff bytes.
            QVERIFY(file.seek((pages / 2) * pageSize));
            QCOMPARE(file.write(QByteArray(int(pageSize), '\xff')), pageSize);
        }

        std::unique_ptr<AAgDataModel> model = openStore(true, path);
        int err = -7;
        const std::vector<AgEvent> events = model->getAllEvents(&err);
        // The full event read fails only when the event rows were damaged. It returns no events in
        // both rows: the level-0 file has none, and a failed read returns none.
        QCOMPARE(err, damageEvents ? -1 : 0);
        QVERIFY(events.empty());
        // Each call retries a failed open from scratch, keeping no statement of the last one.
        const sqlite3_int64 used = sqlite3_memory_used();
        for (int retry = 0; retry < 5; ++retry)
            model->getAllEvents(&err);
        QVERIFY2(sqlite3_memory_used() < used + 16384,
                 qPrintable(QString::number(sqlite3_memory_used() - used)));
        err = -7;
        // The level-0 read over the whole range must fail, not return the rows before the damage.
        std::unique_ptr<AgDataVector> rows(model->getData(0, kT0, kT0 + kRows * 100, &err));
        QCOMPARE(err, -1);
        QVERIFY(!rows);
        // The log carries SQLite's message for the damaged page.
        QVERIFY(KivTest::readLog().contains("failed: database disk image is malformed"));
    }

    // What the WAL frame layer rests on, pinned for the library the build uses: after every
    // commit the file and its WAL, copied byte by byte without the index (as a killed process
    // or a power cut leaves them), recover exactly what was committed, through transactions
    // that spill pages, write spilled pages again (their checksums rewritten at the commit)
    // and roll back, and through checkpoints that begin the WAL again.
    void walCopiesRecoverEveryCommit()
    {
        // The WAL frame layer must install successfully before the file below is opened.
        QVERIFY(installSQLiteWalFrames() == SQLITE_OK);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wal.db"));
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        DbFile db(path);
        db.value(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.value(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A 10-page cache. With one 3000-byte row per page, 40 rows are four times the cache, so a
        // transaction spills pages into the WAL before it commits.
        db.value(QStringLiteral("PRAGMA cache_size=10"));
        db.value(QStringLiteral("CREATE TABLE t(x INTEGER PRIMARY KEY, w INTEGER, v BLOB)"));
        // The committed state: the row count, the sum of x and the sum of w. A rolled-back step
        // leaves them as they were.
        qint64 rows = 0, sumX = 0, sumW = 0;
        // A page a row: 40 rows are four times the cache.
        auto insertRows = [&](int count, bool kept) {
            for (int i = 0; i < count; ++i) {
                // x continues after the last committed row, so committed rows always hold 1 to
                // rows.
                const qint64 x = rows + 1 + i;
                db.value(QStringLiteral("INSERT INTO t VALUES (%1, 1, randomblob(3000))").arg(x));
                if (kept) {
                    sumX += x;
                    sumW += 1;
                }
            }
            if (kept)
                rows += count;
        };
        // Spills, single commits, rollbacks and the PASSIVE, TRUNCATE and RESTART checkpoints in
        // an order that makes each follow the others.
        const QStringList steps = {"spill",   "one",     "spill",   "rollback", "one",
                                   "passive", "spill",   "one",     "spill",    "truncate",
                                   "spill",   "one",     "restart", "rollback", "spill",
                                   "one",     "passive", "spill",   "spill",    "one"};
        for (int n = 0; n < steps.size(); ++n) {
            const QString &step = steps[n];
            if (step == QLatin1String("one")) {
                insertRows(1, true);
            } else if (step == QLatin1String("spill") || step == QLatin1String("rollback")) {
                const bool kept = step == QLatin1String("spill");
                db.value(QStringLiteral("BEGIN"));
                insertRows(40, kept);
                // Pages spilled in this transaction, written again.
                db.value(QStringLiteral("UPDATE t SET w = w + 1 WHERE x % 7 = 0"));
                if (kept)
                    sumW += rows / 7;
                db.value(kept ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            } else {
                // The step's name in upper case is the checkpoint mode.
                db.value(QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(step.toUpper()));
            }
            // Stale copies from the last step are removed, including any -shm left by opening the
            // copy.
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(copy + QLatin1String(suffix));
            // The main file and the WAL are copied without the -shm index, as a crash leaves them,
            // so opening the copy must rebuild the index from the WAL frames.
            for (const char *suffix : {"", "-wal"})
                QVERIFY(QFile::copy(path + QLatin1String(suffix), copy + QLatin1String(suffix)));
            DbFile recovered(copy);
            // The step number is part of both strings, so a mismatch names the step that broke.
            QCOMPARE(recovered.value(QStringLiteral("SELECT count(*) || '|' || sum(x) || '|' || "
                                                    "sum(w) || ' after ' || %1 FROM t")
                                         .arg(n)),
                     QStringLiteral("%1|%2|%3 after %4").arg(rows).arg(sumX).arg(sumW).arg(n));
            QCOMPARE(recovered.value(QStringLiteral("PRAGMA integrity_check")),
                     QStringLiteral("ok"));
        }
    }

    void transactionReadsItsSpilledPages()
    {
        // Frames gathered for one write are in the file before any read of the WAL.
        QVERIFY(installSQLiteWalFrames() == SQLITE_OK);
        QTemporaryDir dir;
        DbFile db(dir.filePath(QStringLiteral("spill.db")));
        db.value(QStringLiteral("PRAGMA journal_mode=WAL"));
        // A 10-page cache makes most of the 60 rows spill out before the transaction ends.
        db.value(QStringLiteral("PRAGMA cache_size=10"));
        db.value(QStringLiteral("CREATE TABLE t(x INTEGER PRIMARY KEY, v BLOB)"));
        db.value(QStringLiteral("BEGIN"));
        for (int x = 1; x <= 60; ++x) {
            db.value(QStringLiteral("INSERT INTO t VALUES (%1, zeroblob(3000))").arg(x));
            // Every row so far, most of them on pages spilled just before.
            QCOMPARE(db.value(QStringLiteral("SELECT count(*), sum(x), sum(length(v)) FROM t")),
                     QStringLiteral("%1|%2|%3").arg(x).arg(x * (x + 1) / 2).arg(x * 3000));
        }
        QCOMPARE(db.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        db.value(QStringLiteral("COMMIT"));
    }

    void rolledBackSpillLeavesOthersCommits()
    {
        // Frames a transaction spilled and then rolled back must not reach the WAL later,
        // over what another writer committed at the same place meanwhile.
        QVERIFY(installSQLiteWalFrames() == SQLITE_OK);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("spill.db"));
        // Two connections on one file: a spills and rolls back while b commits.
        DbFile a(path);
        DbFile b(path);
        a.value(QStringLiteral("PRAGMA journal_mode=WAL"));
        a.value(QStringLiteral("CREATE TABLE t(x INTEGER PRIMARY KEY, v BLOB)"));
        // Nothing committed left in the WAL: rolling back reads no frame of it.
        a.value(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        a.value(QStringLiteral("PRAGMA cache_size=10"));
        a.value(QStringLiteral("BEGIN"));
        // About seven pages spilled, fewer than are gathered before a write.
        for (int i = 0; i < 14; ++i)
            a.value(QStringLiteral("INSERT INTO t(v) VALUES (randomblob(3000))"));
        a.value(QStringLiteral("ROLLBACK"));
        // A page a commit, each written once: their frames stand where the spilled ones did.
        for (int i = 0; i < 10; ++i)
            b.value(QStringLiteral("INSERT INTO t VALUES (%1, randomblob(3000))").arg(1000 + i));
        // b's ten rows, 1000 to 1009, sum to 10045.
        const QString committed = QStringLiteral("10|10045");
        QCOMPARE(a.value(QStringLiteral("SELECT count(*), sum(x) FROM t")), committed);
        // A fresh connection sees the same rows as a, and the file passes the integrity check.
        DbFile check(path);
        QCOMPARE(check.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(check.value(QStringLiteral("SELECT count(*), sum(x) FROM t")), committed);
    }

    void killedWriterLosesNothing()
    {
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        int acknowledged = 0;
        int killedWhileWriting = 0;
        // A fixed seed keeps the random waits the same from run to run.
        QRandomGenerator random(20240611);
        // At most 30 rounds, and no new round after 12 seconds. Each round's child continues the
        // file the last one left.
        while (rounds < 30 && clock.elapsed() < 12000) {
            ++rounds;
            QProcess child;
            QVERIFY(KivTest::startChild(child, QStringLiteral("writer")));
            // Killed only once it has stored a batch, so that a slow machine still kills a
            // writer at work rather than one still starting.
            QByteArray out;
            QElapsedTimer waited;
            waited.start();
            // Waits for the first acknowledgement, for at most 60 s, or until the child exits.
            while (!out.contains('\n') && waited.elapsed() < 60000 &&
                   child.state() == QProcess::Running)
                if (child.waitForReadyRead(1000))
                    out += child.readAllStandardOutput();
            // Lets the writer run for another 50 to 500 ms; the child must still be running when
            // the wait ends.
            KIV_VERIFY_CHILD(!child.waitForFinished(random.bounded(50, 500)), child);
            // A hard kill, leaving the file and its WAL as a killed process does.
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            // Lines written just before the kill are still in the pipe and are read after the
            // child has finished.
            out += child.readAllStandardOutput();

            DbFile file(ownFile());
            QCOMPARE(file.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            const int before = acknowledged;
            // Each acknowledged "first last" span must hold all 20 of its samples.
            for (const QByteArray &line : out.split('\n')) {
                const QList<QByteArray> span = line.split(' ');
                if (span.size() != 2)
                    continue;
                ++acknowledged;
                QCOMPARE(file.value(
                             QStringLiteral("SELECT count(*) FROM AgDataZoomLevel0 WHERE "
                                            "timestamp BETWEEN %1 AND %2")
                                 .arg(QString::fromLatin1(span[0]), QString::fromLatin1(span[1]))),
                         QStringLiteral("20"));
            }
            // Counts the rounds in which the child acknowledged at least one batch before it died.
            if (acknowledged > before)
                ++killedWhileWriting;
        }
        qInfo("%d kills, %d while writing, %d acknowledged batches", rounds, killedWhileWriting,
              acknowledged);
        // At least a third of the rounds must have killed a writer that had stored batches.
        QVERIFY(killedWhileWriting * 3 >= rounds);
        // The store carries on from what survived.
        std::unique_ptr<AAgDataModel> model = openStore();
        int err = -7;
        const qint64 newest = model->getMaxTimestamp(0, &err);
        QCOMPARE(err, 0);
        // A new store reads the file the killed writers left and stores a further sample after its
        // newest one.
        QVERIFY(insert(*model, {sample(newest + 100)}) == 0);
    }
};

// childMain serves the "writer" scenario that killedWriterLosesNothing starts.
KIV_TEST_MAIN_WITH(TestSqliteStore, QCoreApplication, childMain)
#include "tst_sqlitestore.moc"
