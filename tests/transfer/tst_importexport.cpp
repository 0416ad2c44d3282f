// The import sources, the import manager and the export manager against real files: the
// fixtures are written in the formats the program reads, the copies land in real stores.
#include <AAgDataModel.h>
#include <AgConfig.h>
#include <AgDataVector.h>
#include <AgViolations.h>
#include <CharacterReference.h>
#include <DBExportManager.h>
#include <ExportPartFiles.h>
#include <DBImportManager.h>
#include <ImportFixtures.h>
#include <InstrumentConfig.h>
#include <KivTest.h>
#include <KivUtils.h>
#include <SQLiteKIVDBImportSource.h>
#include <SQLiteZQDBImportSource.h>
#include <TransferMarks.h>
#include <XMLZQDBImportSource.h>
#include <ZQExportParser.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

#include <memory>

using namespace ImportFixtures;

namespace {

// Instrument and audiogroup names shared by the fixtures, the stores and the imports.
const QString kInstrument = QStringLiteral("Studio");
const QString kSource = QStringLiteral("Main");

std::unique_ptr<AAgDataModel> freshStore(const QString &instrument, const QString &source)
{
    // The store file and its -wal, -shm and -journal side files are deleted first. That way no
    // leftover of an earlier row's store, nor its journal, can reach the new one.
    createDataFolder();
    const QString path = getAgDbFilePath(instrument, source);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    auto model = std::make_unique<AAgDataModel>();
    InstrumentConfig ic(instrument);
    AgConfig ag(source);
    ic.setAgConfig(ag);
    // The model is opened on a configuration holding only this audiogroup, under the names given.
    model->init(0, ic, ag, false, QString());
    return model;
}

// Steps the manager as the audiogroup controller does until the import has ended.
bool runImport(DBImportManager &manager, AAgDataModel *store, int maxSteps = 100000)
{
    // process is called until the manager stops importing or maxSteps calls have been made, then
    // once more. The result is whether importing has stopped. With maxSteps 0 only that single
    // extra call runs, which lets the import take one step.
    AgConfig agConfig(kSource);
    InstrumentConfig instrument(kInstrument);
    AgViolations violations;
    for (int i = 0; i < maxSteps && manager.isImporting(); ++i)
        manager.process(true, &instrument, &agConfig, store, &violations);
    // The call after the loop also runs on a manager whose import has already ended.
    manager.process(true, &instrument, &agConfig, store, &violations);
    return !manager.isImporting();
}

// While it lives, SQLite's default VFS is one over the system's whose writes answer "disk
// full" once the disk is filled: a store opened meanwhile goes through it.
class FullDisk
{
public:
    FullDisk()
    {
        // The current default VFS is copied, renamed and registered as the new default. Its xOpen
        // opens through the system VFS and then swaps the file's method table for a copy whose
        // xWrite returns SQLITE_FULL while s_full is set. All of this state is static because the
        // callbacks must be plain function pointers without captures.
        s_system = sqlite3_vfs_find(nullptr);
        m_vfs = *s_system;
        // The copy is a separate entry in SQLite's VFS list, so it starts with no link to the next
        // entry.
        m_vfs.pNext = nullptr;
        m_vfs.zName = "fulldisk";
        m_vfs.xOpen = [](sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags,
                         int *out) {
            // The open goes through the system VFS first. The method table is replaced only when
            // that open set one.
            const int rc = s_system->xOpen(s_system, name, file, flags, out);
            if (file->pMethods) {
                // Every wrapped file shares one static table, built from the table of the most
                // recent open. Writes that are let through go to that same inner table.
                s_inner = file->pMethods;
                s_methods = *s_inner;
                s_methods.xWrite = [](sqlite3_file *f, const void *data, int size,
                                      sqlite3_int64 offset) {
                    // Only writes are refused; reads and every other method pass through. A file
                    // opened through this VFS therefore keeps working until its first write after
                    // fill().
                    return s_full ? SQLITE_FULL : s_inner->xWrite(f, data, size, offset);
                };
                file->pMethods = &s_methods;
            }
            return rc;
        };
        // Registering with 1 makes this the default VFS. Stores opened after construction use it,
        // while files opened earlier keep their own methods.
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FullDisk()
    {
        // s_full is cleared first, so files still open through the wrapped table stop failing.
        // Then the system VFS is made the default again before the copy is unregistered.
        s_full = false;
        sqlite3_vfs_register(s_system, 1);
        sqlite3_vfs_unregister(&m_vfs);
    }
    // SQLite holds m_vfs by address, so the object can be neither copied nor assigned.
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    // From now on, every write through a wrapped file answers SQLITE_FULL.
    void fill() { s_full = true; }

private:
    // This is the registered entry, so it must stay alive until the destructor unregisters it.
    sqlite3_vfs m_vfs;
    // The VFS that was the default when the object was built; every open and every let-through
    // write goes to it.
    static inline sqlite3_vfs *s_system = nullptr;
    static inline const sqlite3_io_methods *s_inner = nullptr;
    static inline sqlite3_io_methods s_methods;
    static inline bool s_full = false;
};

// The export with blank lines at the start of its root, so that the first `text` in it begins
// `before` characters ahead of the end of the first piece that the streamed reading takes of
// the file (256 KiB).
QString straddlingPieces(QString xml, const QString &text, int before)
{
    // pad is the number of characters to insert after <export> so that text starts `before`
    // characters ahead of offset 256*1024. For example, text at 1000 with before 4 gives pad
    // 262144 - 4 - 1000 = 261140. The offset is counted in characters, which equals bytes while
    // everything ahead of text is ASCII.
    const int pad = 256 * 1024 - before - xml.indexOf(text);
    const QString line = QString(79, QLatin1Char(' ')) + QLatin1Char('\n');
    // 8 is the length of "<export>", so the padding goes right after the root's start tag. The
    // position of text was taken before this insert.
    xml.insert(xml.indexOf(QLatin1String("<export>")) + 8,
               line.repeated(pad / line.size()) + QString(pad % line.size(), QLatin1Char(' ')));
    return xml;
}

bool runExport(DBExportManager &manager, AAgDataModel *source, int maxSteps = 100000)
{
    // The same stepping as runImport, ended by isFinished. The call after the loop also runs on a
    // finished manager, and the source may be null.
    for (int i = 0; i < maxSteps && !manager.isFinished(); ++i)
        manager.process(0, source);
    manager.process(0, source);
    return manager.isFinished();
}

} // namespace

class TestImportExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Paths inside the current row's temporary folder; valid only between init and cleanup.
    QString file(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        // Every test function and data row gets a new temporary folder.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // A failed row keeps its temporary folder for inspection. The data folder is removed after
        // every row either way, so no store carries over to the next one.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
        QDir(getDataFolderPath()).removeRecursively();
    }

    void readsNeedAnOpenSource_data()
    {
        // The numbers are the source types passed to createSource, one per kind named in the rows.
        QTest::addColumn<int>("type");
        QTest::newRow("own database") << 0;
        QTest::newRow("meter database") << 1;
        QTest::newRow("xml samples") << 2;
    }
    // Before a successful open every read answers -1, and a missing file is not created.
    void readsNeedAnOpenSource()
    {
        QFETCH(int, type);
        // Nothing is ever written at this path, so the file does not exist.
        const QString missing = file(QStringLiteral("missing.db"));
        std::unique_ptr<ADBImportSource> source(
            DBImportManager::createSource(type, missing, nullptr));
        QVERIFY(source);
        int error = 0;
        // No read is preceded by openSource. error is reset to 0 before each call, so the -1 seen
        // is that call's own.
        QVERIFY(!source->read(1, 2, &error));
        QCOMPARE(error, -1);
        error = 0;
        QVERIFY(source->readEventRows(1, 2, &error).empty());
        QCOMPARE(error, -1);
        error = 0;
        QCOMPARE(source->firstTimestamp(&error), qint64(-1));
        QCOMPARE(error, -1);
        // The open of the missing file fails with -1 and, as checked next, does not create it.
        QCOMPARE(source->openSource(), -1);
        QVERIFY(!QFileInfo::exists(missing));
    }

    void importCopiesEverySample_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("own database") << "kiv";
        QTest::newRow("own database, values the meter gave as no number") << "kivnan";
        QTest::newRow("meter database 1.0, REAL timecodes") << "zq10";
        QTest::newRow("meter database without version, REAL timecodes") << "zqnone";
        QTest::newRow("meter database 1.1") << "zq11";
        QTest::newRow("meter XML export") << "xml";
        QTest::newRow("meter XML export out of time order") << "xmlshuffled";
        QTest::newRow("meter XML export read from its file") << "xmlfile";
        QTest::newRow("meter XML export out of time order, read from its file")
            << "xmlfileshuffled";
    }
    // Every sample arrives unchanged, in slices of 2 minutes; the own database brings its event
    // rows as they are, a meter's samples their program events.
    void importCopiesEverySample()
    {
        QFETCH(QString, kind);
        // The rotate below pairs index i with i × 100 ms: indices 298, 299 and 300 hold 29.8 s,
        // 29.9 s and 30.0 s.
        std::vector<AgData> data = samples(kT0, 2500, 100, 700);
        if (kind == QLatin1String("kivnan")) {
            // Every tenth sample from index 0 (0, 10, 20 and so on) gets no value in these three
            // fields.
            for (size_t i = 0; i < data.size(); i += 10) {
                data[i].setTP(AgData::noValue());
                data[i].setM400ms(AgData::noValue());
                data[i].setI(AgData::noValue());
            }
        }
        const QString path = file(QStringLiteral("source.db"));
        DBImportManager manager;
        // startImport takes the request id, the source type as in createSource (0 for the own
        // database, 1 for a meter database) and the file.
        if (kind.startsWith(QLatin1String("kiv"))) {
            QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kSource, data));
            QCOMPARE(manager.startImport(5, 0, path), 0);
        } else if (kind.startsWith(QLatin1String("zq"))) {
            // zq10 and zq11 pick those versions; zqnone writes a file without a version.
            const MeterVersion version = kind == QLatin1String("zq10")   ? MeterVersion::V10
                                         : kind == QLatin1String("zq11") ? MeterVersion::V11
                                                                         : MeterVersion::None;
            // The argument after the version is true except for 1.1, matching the rows that name
            // REAL timecodes.
            QVERIFY(writeMeterDb(path, version, version != MeterVersion::V11, kInstrument,
                                 {kSource}, data));
            QCOMPARE(manager.startImport(5, 1, path), 0);
        } else if (kind.startsWith(QLatin1String("xmlfile"))) {
            // Around the end of the first slice the file holds 29.9 s, 30.0 s, then 29.8 s:
            // a read that took the file for ordered would store 29.9 s with the first slice
            // and then drop 29.8 s as older than the stored data.
            if (kind == QLatin1String("xmlfileshuffled"))
                std::rotate(data.begin() + 298, data.begin() + 299, data.begin() + 301);
            // Larger than the pieces the reader takes at a time.
            const QString xmlPath = file(QStringLiteral("export.xml"));
            QVERIFY(writeFile(xmlPath, exportXml(kInstrument, {kSource}, data).toUtf8()));
            QFile xml(xmlPath);
            QVERIFY(xml.open(QIODevice::ReadOnly));
            ZQExportParser parser;
            // The parser reads the file once to learn where the audiogroup's sample list lies.
            // filePath then tells the stream import which file to read the samples from.
            parser.parseFile(&xml);
            QVERIFY(parser.isValid());
            XmlSampleList list = parser.getSampleList(kSource);
            list.filePath = xmlPath;
            // The parser must count every sample in the file, including the shuffled ones.
            QCOMPARE(list.count, qint64(data.size()));
            QCOMPARE(manager.startXmlStreamImport(5, list, 2), 0);
        } else {
            if (kind == QLatin1String("xmlshuffled"))
                std::reverse(data.begin(), data.end());
            ZQExportParser parser;
            parser.parse(exportXml(kInstrument, {kSource}, data));
            QVERIFY(parser.isValid());
            // The parsed list goes straight from the parser to startXmlImport; 2 is passed exactly
            // as in the stream import.
            QCOMPARE(manager.startXmlImport(5, parser.takeAgDataList(kSource), 2), 0);
        }
        QVERIFY(manager.isImporting());
        // The import writes into a fresh store of the audiogroup "Main_i", not into the source's
        // own name.
        auto store = freshStore(kInstrument, QStringLiteral("Main_i"));
        if (!kind.startsWith(QLatin1String("xml"))) {
            // Another source of the file's kind, opened before and gone once this import has
            // opened the file, as a cancelled import's may be, takes nothing of this one's.
            std::unique_ptr<ADBImportSource> other(DBImportManager::createSource(
                kind.startsWith(QLatin1String("kiv")) ? 0 : 1, path, nullptr));
            // The other source opens the same file before the import's first step, so the import's
            // open meets a file that another source already has open. It is destroyed at the end
            // of this block, after that step.
            QCOMPARE(other->openSource(), 0);
            // With maxSteps 0 only one process call runs. The import must still be running after
            // it; otherwise its message is shown.
            runImport(manager, store.get(), 0);
            QVERIFY2(manager.isImporting(), qPrintable(manager.getMessage()));
        }
        QVERIFY(runImport(manager, store.get()));
        QVERIFY2(manager.isCompleted(), qPrintable(manager.getMessage()));
        // Progress ends exactly at its total, which here is 2499 × 100 = 249900.
        QCOMPARE(manager.getProgressValue(), manager.getProgressTotal());
        QCOMPARE(manager.getProgressTotal(), qint64(2499 * 100));
        // The store is closed before its rows are read back from the file.
        store->close();
        const QString imported = getAgDbFilePath(kInstrument, QStringLiteral("Main_i"));
        if (kind == QLatin1String("kivnan")) {
            // Read back as no value, not as -999: the reduced rows are those of logging.
            for (const char *table : {"AgDataZoomLevel0", "AgDataZoomLevel1", "AgDataZoomLevel8"})
                QCOMPARE(sampleRows(imported, table), sampleRows(path, table));
        } else {
            // Every other kind must store exactly the input samples in row form, whatever order
            // the input came in.
            QCOMPARE(sampleRows(imported), rowsOf(data));
        }
        if (kind.startsWith(QLatin1String("kiv")))
            QCOMPARE(eventRows(imported), eventRows(path));
        else {
            // The program events the store derives from the samples, as when logging them in
            // the order measured.
            std::sort(data.begin(), data.end(), [](const AgData &a, const AgData &b) {
                return a.getTimestamp() < b.getTimestamp();
            });
            const QString logged = file(QStringLiteral("logged.db"));
            QVERIFY(writeKivDb(logged, kInstrument, kSource, data));
            QCOMPARE(eventRows(imported), eventRows(logged));
            // At least four events, so the comparison above cannot pass on two empty lists.
            QVERIFY(eventRows(imported).size() >= 4);
        }
        // A second import into the same audiogroup is refused, also after the end.
        QCOMPARE(manager.startImport(6, 0, path), -1);
    }

    void importFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Each row names a way to break the import and the exact message the manager must end
        // with.
        QTest::newRow("own database without samples") << "kivempty" << "Invalid import data";
        QTest::newRow("missing file") << "missing" << "Could not read source DB";
        QTest::newRow("not a database") << "garbage" << "Could not read source DB";
        QTest::newRow("empty file") << "emptyfile" << "Could not read source DB";
        // A 1.1 file with REAL timecodes, the case meterTimecodes shows 1.1 refusing.
        QTest::newRow("meter 1.1 with REAL timecodes") << "zq11real" << "Source data read error";
        QTest::newRow("meter database, NULL timecode") << "zqnull" << "Source data read error";
        // What came before the refused row's 30 s stays imported.
        QTest::newRow("meter database, NULL timecode after 100 s")
            << "zqnulllater" << "Source data read error";
        QTest::newRow("no sample list for the audiogroup") << "xmlnull"
                                                           << "Could not read source DB";
        QTest::newRow("sample list without samples") << "xmlempty" << "Invalid import data";
        QTest::newRow("no sample list for the audiogroup in the file")
            << "xmlfilenull"
            << "Could not read source DB";
        QTest::newRow("sample list without samples in the file") << "xmlfileempty"
                                                                 << "Invalid import data";
        // Source type 2 passed to startImport, which refuses it at once.
        QTest::newRow("unknown source type") << "type" << "Unknown source type";
        // The source is fine, but every write to the new store fails once the disk is filled.
        QTest::newRow("the store refuses the samples: the disk is full")
            << "storefull"
            << "Could not store the imported data: database or disk is full";
    }
    void importFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = file(QStringLiteral("source.db"));
        const std::vector<AgData> data = samples(kT0, 400);
        DBImportManager manager;
        std::unique_ptr<FullDisk> disk;
        int started = 0;
        // The source is written and the import started before FullDisk is installed, so only files
        // opened afterwards go through the failing writes, the fresh store among them. fill()
        // comes after the store is made, so its creation still succeeds.
        if (kind == QLatin1String("storefull")) {
            QVERIFY(writeKivDb(path, kInstrument, kSource, data));
            started = manager.startImport(1, 0, path);
            disk = std::make_unique<FullDisk>();
        } else if (kind == QLatin1String("kivempty")) {
            QVERIFY(writeKivDb(path, kInstrument, kSource, {}));
            started = manager.startImport(1, 0, path);
        } else if (kind == QLatin1String("missing")) {
            started = manager.startImport(1, 0, path);
        } else if (kind == QLatin1String("garbage")) {
            QVERIFY(writeFile(path, QByteArray(5000, 'x')));
            started = manager.startImport(1, 0, path);
        } else if (kind == QLatin1String("emptyfile")) {
            QVERIFY(writeFile(path, QByteArray()));
            // An empty file tried as a meter database, type 1.
            started = manager.startImport(1, 1, path);
        } else if (kind == QLatin1String("zq11real")) {
            QVERIFY(writeMeterDb(path, MeterVersion::V11, true, kInstrument, {kSource}, data));
            started = manager.startImport(1, 1, path);
        } else if (kind == QLatin1String("zqnull")) {
            QVERIFY(writeMeterDb(path, MeterVersion::V10, false, kInstrument, {kSource}, data));
            // One row's timecode is set to NULL directly through SQLite, after the fixture was
            // written.
            sqlite3Exec(path, "UPDATE Loudness SET timecode = NULL WHERE timestamp = 1700000000300;");
            started = manager.startImport(1, 1, path);
        } else if (kind == QLatin1String("zqnulllater")) {
            QVERIFY(writeMeterDb(path, MeterVersion::V11, false, kInstrument, {kSource},
                                 samples(kT0, 4000)));
            // 4000 samples in a 1.1 file, with one row's timecode set to NULL. The data before
            // that row must stay in the store, as checked at the end.
            sqlite3Exec(path,
                        "UPDATE Loudness SET timecode = NULL WHERE timestamp = 1700000100000;");
            started = manager.startImport(1, 1, path);
        } else if (kind == QLatin1String("xmlnull")) {
            // No list at all for the audiogroup.
            started = manager.startXmlImport(1, nullptr, 2);
        } else if (kind == QLatin1String("xmlempty")) {
            // A list of the audiogroup with no samples.
            started = manager.startXmlImport(1, new AgDataVector(kSource, 0), 2);
        } else if (kind.startsWith(QLatin1String("xmlfile"))) {
            // An export with no samples. xmlfilenull asks for an audiogroup named "Other", which
            // the file does not hold.
            QVERIFY(writeFile(path, exportXml(kInstrument, {kSource}, {}).toUtf8()));
            QFile xml(path);
            QVERIFY(xml.open(QIODevice::ReadOnly));
            ZQExportParser parser;
            parser.parseFile(&xml);
            XmlSampleList list = parser.getSampleList(
                kind == QLatin1String("xmlfilenull") ? QStringLiteral("Other") : kSource);
            list.filePath = path;
            started = manager.startXmlStreamImport(1, list, 2);
        } else {
            // For the unknown type, startImport returns -1 and the manager has already failed with
            // the expected message, without any step.
            QCOMPARE(manager.startImport(1, 2, path), -1);
            QVERIFY(manager.hasFailed());
            QCOMPARE(manager.getMessage(), message);
            return;
        }
        // Every other kind must start successfully and only fail while it runs.
        QCOMPARE(started, 0);
        auto store = freshStore(kInstrument, QStringLiteral("Main_i"));
        if (disk)
            disk->fill();
        // A failure still ends the import, so runImport must report it stopped.
        QVERIFY(runImport(manager, store.get()));
        QVERIFY(manager.hasFailed());
        QCOMPARE(manager.getMessage(), message);
        // The failed manager keeps the request id given at start.
        QCOMPARE(manager.getRequestId(), 1);
        if (kind == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(path));
        int err = -7;
        if (kind == QLatin1String("zqnulllater"))
            QCOMPARE(store->getMaxTimestamp(0, &err), kT0 + 89900);
    }

    void meterTimecodes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("timecode");
        // The rows fix convertTimecode's results. In 1.0 a REAL gives 5.0 → 4, 6.0 → 6 and -5.0 →
        // -4. In 1.1 a REAL is refused and an integer passes through as it is. Text, null and NaN
        // are refused.
        QTest::newRow("5.0 in 1.0") << QVariant(5.0) << "1.0" << true << qint64(4);
        QTest::newRow("6.0 in 1.0") << QVariant(6.0) << "1.0" << true << qint64(6);
        QTest::newRow("-5.0 in 1.0") << QVariant(-5.0) << "1.0" << true << qint64(-4);
        QTest::newRow("6.0 in 1.1") << QVariant(6.0) << "1.1" << false << qint64(0);
        QTest::newRow("integer in 1.1") << QVariant(qlonglong(123456789012)) << "1.1" << true
                                        << qint64(123456789012);
        QTest::newRow("text") << QVariant(QStringLiteral("12")) << "1.0" << false << qint64(0);
        QTest::newRow("null") << QVariant() << "1.0" << false << qint64(0);
        QTest::newRow("NaN") << QVariant(std::nan("")) << "1.0" << false << qint64(0);
    }
    void meterTimecodes()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, version);
        QFETCH(bool, accepted);
        QFETCH(qint64, timecode);
        const DbVersion fileVersion =
            version == QLatin1String("1.0") ? DbVersion(1, 0) : DbVersion(1, 1);
        qint64 out = 0;
        // The result must equal accepted; out is compared only when the value was accepted.
        QCOMPARE(SQLiteZQDBImportSource::convertTimecode(value, fileVersion, &out), accepted);
        if (accepted)
            QCOMPARE(out, timecode);
    }

    void meterFileVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("major");
        QTest::addColumn<uint>("minor");
        // Only "major.minor" with two numbers is read as such. A third part, a non-number or a
        // missing Version table all read as 1.0.
        QTest::newRow("1.1") << "1.1" << 1u << 1u;
        QTest::newRow("2.10") << "2.10" << 2u << 10u;
        QTest::newRow("three parts") << "1.1.0" << 1u << 0u;
        QTest::newRow("not a number") << "1.x" << 1u << 0u;
        QTest::newRow("no table") << "" << 1u << 0u;
    }
    void meterFileVersion()
    {
        QFETCH(QString, text);
        QFETCH(uint, major);
        QFETCH(uint, minor);
        const QString path = file(QStringLiteral("meter.db"));
        // The fixture is written without a version, so the version comes only from the table added
        // below.
        QVERIFY(writeMeterDb(path, MeterVersion::None, false, kInstrument, {kSource},
                             samples(kT0, 10)));
        // Empty text means no Version table is created at all.
        if (!text.isEmpty())
            sqlite3Exec(path, QStringLiteral("CREATE TABLE Version (dbVersion TEXT); INSERT INTO "
                                             "Version VALUES ('%1');")
                                  .arg(text));
        SQLiteZQDBImportSource source(path);
        QCOMPARE(source.openSource(), 0);
        QCOMPARE(source.getFileVersion().getMajor(), major);
        QCOMPARE(source.getFileVersion().getMinor(), minor);
    }

    void exportParser_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("samples");
        // The audiogroup's name as read.
        QTest::addColumn<QString>("source");
        // An export of 20 samples, which the malformed rows are cut or edited from.
        const QString whole = exportXml(kInstrument, {kSource}, samples(kT0, 20));
        QTest::newRow("whole file") << whole << true << 20 << kSource;
        // -1 in the samples column means the count is not checked, since the row is invalid.
        QTest::newRow("truncated") << whole.left(whole.size() / 2) << false << -1 << kSource;
        // Keeping up to 4 characters past the last "<TPMax>" leaves the file ending in "<TPM".
        QTest::newRow("cut inside a tag name")
            << whole.left(whole.lastIndexOf(QStringLiteral("<TPMax>")) + 4) << false << -1
            << kSource;
        QTest::newRow("empty instrument name")
            << exportXml(QString(), {kSource}, samples(kT0, 3)) << false << -1 << kSource;
        QTest::newRow("no audiogroup") << exportXml(kInstrument, {}, {}) << false << -1 << kSource;
        // Removing every closing tag of LoudnessMeasurement and closing it just before </export>
        // puts the sample list inside the configuration. The file is still valid, but no sample
        // list is found.
        QString nested = whole;
        nested.replace(QStringLiteral("</LoudnessMeasurement>"), QString());
        nested.replace(QStringLiteral("</export>"), QStringLiteral("</LoudnessMeasurement></export>"));
        QTest::newRow("sample list inside the configuration") << nested << true << -1 << kSource;
        // Bytes that are not XML at all.
        QTest::newRow("not XML") << QStringLiteral("PK\x03\x04 zip") << false << -1 << kSource;
        // References beyond the Basic Multilingual Plane are read as their characters, one to
        // a code point XML does not allow is refused, also where a piece of the file ends
        // inside it.
        const QString named = exportXml(QStringLiteral("S&#128512;"),
                                        {QStringLiteral("a&#x1F600;b")}, samples(kT0, 20));
        // The expected name: the code point that both &#x1F600; and &#128512; stand for (0x1F600 =
        // 128512), written as UTF-8 between "a" and "b".
        const QString emojiName = QString::fromUtf8("a\xf0\x9f\x98\x80" "b");
        QTest::newRow("names as references beyond the BMP") << named << true << 20 << emojiName;
        // The reference starts 4 characters before the first piece ends, so "&#x1" falls in one
        // piece and "F600;" in the next.
        QTest::newRow("a reference split between two pieces of the file")
            << straddlingPieces(named, QStringLiteral("&#x1F600;"), 4) << true << 20 << emojiName;
        QString commented = named;
        // Inside a comment &#0; is not a reference, so the file stays valid. The split puts "-->"
        // 2 characters before the piece's end, leaving "--" in one piece and ">" in the next.
        commented.replace(QStringLiteral("<LoudnessMeasurement>"),
                          QStringLiteral("<!-- &#0; --><LoudnessMeasurement>"));
        QTest::newRow("a comment's end split between two pieces of the file")
            << straddlingPieces(commented, QStringLiteral("-->"), 2) << true << 20 << emojiName;
        QString cdata = named;
        // Inside CDATA, ">" and &#0; are plain text. The split leaves "<![C" in one piece and
        // "DATA[" in the next.
        cdata.replace(QStringLiteral("<LoudnessMeasurement>"),
                      QStringLiteral("<![CDATA[ > &#0; ]]><LoudnessMeasurement>"));
        QTest::newRow("a CDATA section's opening split between two pieces of the file")
            << straddlingPieces(cdata, QStringLiteral("<![CDATA["), 4) << true << 20 << emojiName;
        // &#0; in the audiogroup's name makes the file invalid, so the source column is not used.
        const QString forbidden =
            exportXml(kInstrument, {QStringLiteral("a&#0;b")}, samples(kT0, 20));
        QTest::newRow("a reference to U+0000") << forbidden << false << -1 << QString();
        // Split as "&#" and "0;" across two pieces.
        QTest::newRow("a reference to U+0000 split between two pieces of the file")
            << straddlingPieces(forbidden, QStringLiteral("&#0;"), 2) << false << -1 << QString();
    }
    void exportParser()
    {
        QFETCH(QString, xml);
        QFETCH(bool, valid);
        QFETCH(int, samples);
        QFETCH(QString, source);
        ZQExportParser parser;
        // The whole text is parsed at once; the verdict must match the row.
        parser.parse(xml);
        QCOMPARE(parser.isValid(), valid);
        // Read as a stream, the file gets the same verdict and the same reason.
        QByteArray bytes = xml.toUtf8();
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        ZQExportParser streamed;
        streamed.parseFile(&buffer);
        QCOMPARE(streamed.isValid(), valid);
        // The same error text both ways, so a streamed reading that fails for a different reason
        // is caught even when both readings are invalid.
        QCOMPARE(streamed.getErrorText(), parser.getErrorText());
        if (!valid)
            return;
        QCOMPARE(streamed.getInstrumentConfig().getName(), parser.getInstrumentConfig().getName());
        QCOMPARE(parser.getInstrumentConfig().getAgConfigs().value(0).getName(), source);
        QCOMPARE(streamed.getInstrumentConfig().getAgConfigs().value(0).getName(), source);
        std::unique_ptr<AgDataVector> list(parser.takeAgDataList(source));
        // takeAgDataList gives null when no list is found; that is counted as -1 and must match
        // the row.
        QCOMPARE(list ? list->size() : -1, samples);
        const XmlSampleList where = streamed.getSampleList(source);
        // A negative listStart means the stream found no sample list, counted as -1.
        QCOMPARE(where.listStart < 0 ? -1 : int(where.count), samples);
    }

    void referenceAcrossManyPieces_data()
    {
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<QString>("end");
        // "line, column" of the refused reference; empty when none is.
        QTest::addColumn<QString>("refused");
        // Its '&' stands after 1024000 zeros and "65;".
        const QString after = QStringLiteral("2, 1024009");
        const QString lf = QStringLiteral("\n");
        QTest::newRow("to a character") << lf << "65;</b></a>" << QString();
        QTest::newRow("past U+10FFFF") << lf << "1114112;</b></a>" << QStringLiteral("2, 4");
        QTest::newRow("a refused one after it") << lf << "65;&#0;</b></a>" << after;
        QTest::newRow("lines ended by CR") << QStringLiteral("\r") << "65;&#0;</b></a>" << after;
        // The CR ends the first piece and the LF starts the second, yet together they count as one
        // line end.
        QTest::newRow("a CR LF cut by a piece's end")
            << QStringLiteral("\r\n") << "65;&#0;</b></a>" << after;
    }
    // A reference that many pieces of a file cut is held as what decides it, not as its text,
    // so that the import of a name of many megabytes of zeros takes time and memory in
    // proportion to it; the pieces pass on what the whole text does, and a refusal names the
    // place in the document.
    void referenceAcrossManyPieces()
    {
        QFETCH(QString, lineEnd);
        QFETCH(QString, end);
        QFETCH(QString, refused);
        // 1000 pieces of 1024 zeros each: 1024000 zeros in all.
        const QString zeros(1024, QLatin1Char('0'));
        const int zeroPieces = 1000;
        // The first piece ends with the line end's first character; the second begins with the
        // rest of it and ends with "<b>&#".
        const QStringList first{"<a>" + lineEnd.left(1), lineEnd.mid(1) + "<b>&#"};
        ReferenceSpelling spelling;
        QString passed;
        QString error;
        int line = 0;
        int column = 0;
        bool read = true;
        // Pieces 0 and 1 come from first, 2 to 1001 are zeros, and 1002 is the end. The last call
        // is told it has the final piece, and the loop stops at the first refusal.
        for (int i = 0; read && i < zeroPieces + 3; ++i) {
            QString piece = i < 2 ? first[i] : i < zeroPieces + 2 ? zeros : end;
            read = spellOutCharacterReferences(&piece, &spelling, i == zeroPieces + 2, &error,
                                               &line, &column);
            // passed collects the text that each call gives back in place of its piece.
            passed += piece;
            // The held state must stay within 12 characters after every piece, however many zeros
            // have passed; on failure its first 20 are shown.
            QVERIFY2(spelling.held.size() <= 12, qPrintable(spelling.held.left(20)));
        }
        QString whole = first.join(QString()) + zeros.repeated(zeroPieces) + end;
        QString wholeError;
        int wholeLine = 0;
        int wholeColumn = 0;
        // The whole text through the overload without piece state, as the reference reading.
        const bool wholeRead =
            spellOutCharacterReferences(&whole, &wholeError, &wholeLine, &wholeColumn);
        QCOMPARE(read, refused.isEmpty());
        QCOMPARE(wholeRead, read);
        if (read) {
            QCOMPARE(passed, whole);
            // Both readings give the reference back as &#065;, not with its million leading zeros.
            QCOMPARE(passed, "<a>" + lineEnd + "<b>&#065;</b></a>");
            return;
        }
        // The place of the refusal, counted across pieces, must equal the row's and the whole
        // reading's.
        QCOMPARE(QStringLiteral("%1, %2").arg(line).arg(column), refused);
        QCOMPARE(QStringLiteral("%1, %2").arg(wholeLine).arg(wholeColumn), refused);
        QCOMPARE(error, wholeError);
    }

    void exportWritesALevelZeroFileThatImportsBack_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("second");
        QTest::newRow("new file") << false << false;
        QTest::newRow("replacing a file") << true << false;
        // Refused, and it neither replaces the file being written nor leaves one beside it.
        QTest::newRow("a second export to the same file meanwhile") << false << true;
    }
    void exportWritesALevelZeroFileThatImportsBack()
    {
        QFETCH(bool, replace);
        QFETCH(bool, second);
        // 3000 samples for the source store and the round trip.
        const std::vector<AgData> data = samples(kT0, 3000, 100, 1000);
        const QString original = file(QStringLiteral("original.db"));
        QVERIFY(writeKivDb(original, kInstrument, kSource, data));
        // The audiogroup's own store, back in the data folder.
        QVERIFY(QFile::rename(original, getAgDbFilePath(kInstrument, kSource)));
        AAgDataModel source;
        InstrumentConfig ic(kInstrument);
        ic.setAgConfig(AgConfig(kSource));
        // The model must open the store successfully, with result 0.
        QCOMPARE(source.init(0, ic, AgConfig(kSource), false, QString()), 0);

        const QString target = file(QStringLiteral("export.db"));
        if (replace)
            QVERIFY(writeFile(target, QByteArray("an older file")));
        DBExportManager manager;
        int err = 0;
        // The export covers the store's whole range, from its oldest to its newest sample.
        QCOMPARE(manager.startExport(ic, AgConfig(kSource), source.getMinTimestamp(0, &err),
                                     source.getMaxTimestamp(0, &err), target),
                 0);
        // A second start on a manager that is already exporting is refused with -1, before any
        // step.
        QCOMPARE(manager.startExport(ic, AgConfig(kSource), 1, 2, target), -1);
        if (second) {
            // After five steps the first export's temporary file exists, as
            // exportEndsWithoutAPartialFile checks for the same count. Only then does the other
            // export try the same target.
            for (int i = 0; i < 5; ++i)
                manager.process(0, &source);
            DBExportManager other;
            QCOMPARE(
                other.startExport(ic, AgConfig(QStringLiteral("Other")), kT0, kT0 + 1000, target),
                0);
            // The other export refuses the target and must name it in its message.
            QVERIFY(runExport(other, &source));
            QVERIFY(other.hasFailed());
            QCOMPARE(other.getMessage(),
                     QStringLiteral("Export operation was failed because: Could not create the "
                                    "export database at the specified location: another export "
                                    "is writing %1.")
                         .arg(target));
        }
        QVERIFY(runExport(manager, &source));
        // The first export still completes despite the refused attempt.
        QVERIFY2(manager.isCompleted(), qPrintable(manager.getMessage()));
        QCOMPARE(manager.getMessage(),
                 QStringLiteral("Export operation completed successfully: %1").arg(target));
        // The file has taken the target's place: a Cancel now changes nothing, and the next
        // start finds no mark to tell it as cut short.
        QCOMPARE(manager.cancel(), -1);
        // After completion, cancel returns -1 and neither state nor cancel flag change.
        QVERIFY(manager.isCompleted() && !manager.isCancelRequested());
        // No export mark is left for the store, so the next start has nothing to report.
        QVERIFY(!QFileInfo::exists(exportMarkPath(getAgDbFilePath(kInstrument, kSource))));
        // Only the target remains in the temporary folder: no temporary file or journal beside it,
        // and original.db was renamed away.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"export.db"});
        manager.reset();
        // The export holds only zoom level 0 of the samples, besides Version, config and events.
        QCOMPARE(tables(target), (QStringList{"AgDataZoomLevel0", "Version", "config", "events"}));
        const QString stored = getAgDbFilePath(kInstrument, kSource);
        QCOMPARE(sampleRows(target), sampleRows(stored));
        QCOMPARE(eventRows(target), eventRows(stored));

        // And back in, through the own-database source.
        DBImportManager importer;
        // Read back with source type 0, the own database.
        QCOMPARE(importer.startImport(3, 0, target), 0);
        auto back = freshStore(kInstrument, QStringLiteral("Main_i"));
        QVERIFY(runImport(importer, back.get()));
        QVERIFY2(importer.isCompleted(), qPrintable(importer.getMessage()));
        back->close();
        const QString imported = getAgDbFilePath(kInstrument, QStringLiteral("Main_i"));
        // Round trip: the re-imported samples equal the original input, and the events equal the
        // store's.
        QCOMPARE(sampleRows(imported), rowsOf(data));
        QCOMPARE(eventRows(imported), eventRows(stored));
        source.close();
    }

    void exportEndsWithoutAPartialFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("completed");
        // Files of the user's beside the target ("" the target itself), which stay as they are.
        QTest::addColumn<QStringList>("userFiles");
        // A cancel ends with no message and counts as completed.
        QTest::newRow("cancel during the copy") << "cancel" << QString() << true << QStringList();
        // Only what the program did not finish is left marked for the next start.
        QTest::newRow("the program closes during the copy")
            << "close" << QString() << false << QStringList();
        // The note of a file that an earlier export left on its medium stays for the next start.
        QTest::newRow("the program closes during a copy that keeps an earlier export's note")
            << "close, noted" << QString() << false << QStringList();
        // The audiogroup is removed with resetForRemoval, not reset.
        QTest::newRow("the audiogroup is removed during the copy")
            << "removal" << QString() << false << QStringList();
        // The source model passed to process is null.
        QTest::newRow("the store cannot be read")
            << "nosource"
            << "Export operation was failed because: the audiogroup's database could not be "
               "read. @ was not written."
            << false << QStringList();
        // The export's range starts at 0 here instead of kT0.
        QTest::newRow("no samples")
            << "empty"
            << "Could not perform export because invalid export data. @ was not written." << false
            << QStringList();
        // Refused before the copy, not at its end; "@" stands for the target.
        QTest::newRow("a journal with no database beside it")
            << "before"
            << "Export operation was failed because: Could not create the export database at "
               "the specified location: @-journal is in the way of the export's file and was "
               "left as it is. @ was not written."
            << false << QStringList{"-journal"};
        // A database in use, or not closed cleanly, keeps its newest content.
        QTest::newRow("a database with its -wal")
            << "before"
            << "Export operation was failed because: Could not create the export database at "
               "the specified location: @-wal exists: the chosen database is in use or was not "
               "closed cleanly, and was left as it is. @ was left as it was."
            << false << QStringList{"", "-wal"};
        // It would be played back into the new file, or removed with it.
        QTest::newRow("a journal that appears during the copy")
            << "during"
            << "Export operation was failed because: @-journal is in the way of the export's "
               "file and was left as it is. @ was not written."
            << false << QStringList{"-journal"};
        // The temporary file is the export's own: one of that name is the user's.
        QTest::newRow("a file of the user's named as the temporary file")
            << "before"
            << "Export operation was failed because: Could not create the export database at "
               "the specified location: @.part is in the way of the export's file and was left "
               "as it is. @ was not written."
            << false << QStringList{".part", ".part-journal"};
        QTest::newRow("a journal of that name")
            << "before"
            << "Export operation was failed because: Could not create the export database at "
               "the specified location: @.part-journal is in the way of the export's file and "
               "was left as it is. @ was not written."
            << false << QStringList{".part-journal"};
        // Only the file the export made is written, renamed or removed.
        QTest::newRow("a file of the user's takes the temporary file's name")
            << "replaced"
            << "Export operation was failed because: @.part was removed or replaced during the "
               "export. @ was not written."
            << false << QStringList{".part"};
        // Told as the export's failure, not as the audiogroup's database being full; the
        // earlier file is kept.
        QTest::newRow("the target's disk full during the copy")
            << "full"
            << "Export operation was failed because: database or disk is full. @ was left as it "
               "was."
            << false << QStringList{""};
        // A stick pulled: its folder is not made again for the rest of the copy.
        QTest::newRow("the target's folder removed during the copy")
            << "folder"
            << "Export operation was failed because: the folder @folder was removed during the "
               "export. @ was not written."
            << false << QStringList();
        // Its file system unmounted (lazily, or a stick pulled): the file lives on out of reach,
        // and its mark stays for the next start to remove it once the medium is back, or for the
        // audiogroup's next export, which keeps the note while it is not.
        const char *const outOfReach =
            "Export operation failed because: @.part went out of reach during the export (its "
            "medium was removed or unmounted, or the file was moved), and could not dispose of "
            "the export's incomplete database @.part. @ was not written. The incomplete database "
            "may be left on the medium as @.part; the next start of KIV removes it if it finds "
            "it there.";
        // The three unmounted rows differ only in what the retry meets after the first export
        // failed.
        QTest::newRow("the target's medium unmounted during the copy, exported again once back")
            << "unmounted" << outOfReach << false << QStringList();
        QTest::newRow("the target's medium unmounted, exported to another file before it is back")
            << "unmounted, another file" << outOfReach << false << QStringList();
        QTest::newRow("the target's medium unmounted, exported again over a user's file")
            << "unmounted, a user's file" << outOfReach << false << QStringList();
        // Back with its file after its note was lost (a start took the medium's empty mount
        // point for it): the refusal says whose the file is.
        QTest::newRow("the target's medium unmounted, exported again once back without a note")
            << "unmounted, note lost" << outOfReach << false << QStringList();
        // A cancel followed by the file going out of reach. The cancel, not the failure, is told.
        QTest::newRow("the target's medium unmounted during a cancelled copy")
            << "unmounted, cancelled"
            << "Export operation was cancelled, but could not dispose of the export's "
               "incomplete database @.part. @ was not written. The incomplete database may be "
               "left on the medium as @.part; the next start of KIV removes it if it finds it "
               "there."
            << false << QStringList();
        // Where it is now, as the system still reaches it there.
        QTest::newRow("the target's folder moved during the copy")
            << "moved"
            << "Export operation failed because: @.part was moved to @folder-away/export.db.part "
               "during the export, and could not dispose of the export's incomplete database "
               "@.part. @ was not written. The incomplete database is left as "
               "@folder-away/export.db.part."
            << false << QStringList();
    }
    void exportEndsWithoutAPartialFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, completed);
        QFETCH(QStringList, userFiles);
        const QString original = file(QStringLiteral("original.db"));
        // 3000 samples, placed in the data folder as the audiogroup's store.
        QVERIFY(writeKivDb(original, kInstrument, kSource, samples(kT0, 3000)));
        QVERIFY(QFile::rename(original, getAgDbFilePath(kInstrument, kSource)));
        AAgDataModel source;
        InstrumentConfig ic(kInstrument);
        QCOMPARE(source.init(0, ic, AgConfig(kSource), false, QString()), 0);
        const QString folder = file(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(folder));
        // The target lies in its own subfolder, so the folder cases can remove or move it without
        // touching anything else.
        const QString target = folder + QStringLiteral("/export.db");
        // "@folder" is replaced first, so its '@' is not taken by the target:
        // "@folder-away/export.db.part" becomes the folder's path followed by
        // "-away/export.db.part".
        message.replace(QStringLiteral("@folder"), folder).replace(QLatin1Char('@'), target);
        // Each suffix in the row names a user's file beside the target; "" is the target itself.
        const auto writeUserFiles = [&] {
            for (const QString &suffix : qAsConst(userFiles))
                QVERIFY(writeFile(target + suffix, QByteArray("a file of the user's")));
        };
        // For "before" and "full" the user's files exist before the start. For "during" they are
        // written only after the copy has begun.
        if (kind == QLatin1String("before") || kind == QLatin1String("full"))
            writeUserFiles();
        std::unique_ptr<FullDisk> disk;
        const KivTest::CapturedLog *log = nullptr;
        // The failing VFS is installed before the start, so the export's new file is opened
        // through it. The log is captured to check where the full disk is reported.
        if (kind == QLatin1String("full")) {
            disk = std::make_unique<FullDisk>();
            log = KivTest::captureLog();
        }
        DBExportManager manager;
        const qint64 from = kind == QLatin1String("empty") ? 0 : kT0;
        const QString earlier = file(QStringLiteral("earlier.db"));
        // A mark for an earlier export to earlier.db is written with identity "0:0" and the note
        // "left behind", so the store already has a note when this export starts.
        if (kind == QLatin1String("close, noted"))
            QVERIFY(ExportMarker::write(getAgDbFilePath(kInstrument, kSource), earlier, nullptr,
                                        {"0:0", "left behind"}));
        // All of these kinds must start; the refusals come at the first step or later.
        QCOMPARE(manager.startExport(ic, AgConfig(kSource), from, kT0 + 299900, target), 0);
        // For "nosource" a null model is passed to every step.
        AAgDataModel *read = kind == QLatin1String("nosource") ? nullptr : &source;
        const QString mark = exportMarkPath(getAgDbFilePath(kInstrument, kSource));
        const bool closed = kind.startsWith(QLatin1String("close"));
        const bool stopped = closed || kind == QLatin1String("removal");
        const bool during = kind == QLatin1String("during") || kind == QLatin1String("replaced");
        const bool unmounted = kind.startsWith(QLatin1String("unmounted"));
        const bool moved = kind == QLatin1String("moved");
        // Five steps get the copy under way: the temporary file and the mark exist and progress is
        // above 0 before the case acts.
        if (kind == QLatin1String("cancel") || stopped || during ||
            kind == QLatin1String("folder") || unmounted || moved || disk) {
            for (int i = 0; i < 5; ++i)
                manager.process(0, read);
            QVERIFY(QFileInfo::exists(target + QStringLiteral(".part")));
            QVERIFY(QFileInfo::exists(mark));
            QVERIFY(manager.getProgressValue() > 0);
        }
        if (kind == QLatin1String("cancel") || kind == QLatin1String("unmounted, cancelled"))
            QCOMPARE(manager.cancel(), 0);
        if (kind == QLatin1String("during"))
            writeUserFiles();
        // A user's file is written beside the target and renamed over the temporary file's path,
        // taking its name while the export runs.
        if (kind == QLatin1String("replaced")) {
            QVERIFY(
                writeFile(folder + QStringLiteral("/mine"), QByteArray("a file of the user's")));
            QCOMPARE(std::rename(qPrintable(folder + QStringLiteral("/mine")),
                                 qPrintable(target + QStringLiteral(".part"))),
                     0);
        }
        // The whole target folder is deleted, as when a stick is pulled.
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(folder).removeRecursively());
        const QString away = folder + QStringLiteral("-away");
        if (moved)
            QVERIFY(QDir().rename(folder, away));
        // As on a file system unmounted lazily: the file lives on, open, under a name the
        // system does not give for it, and none at its path.
        const QString held = file(QStringLiteral("held"));
        const QString partPath = target + QStringLiteral(".part");
        // The temporary file gets a second hard link under "held", and then its name at the target
        // is removed. The file lives on only as "held", as on a medium unmounted lazily.
        if (unmounted) {
            QCOMPARE(::link(QFile::encodeName(partPath).constData(),
                            QFile::encodeName(held).constData()),
                     0);
            QVERIFY(QFile::remove(partPath));
        }
        // The disk is filled only now, after the first writes of the copy succeeded.
        if (disk)
            disk->fill();
        if (stopped) {
            // Closing keeps the mark for the next start; removing the audiogroup removes the mark
            // too, as checked next.
            if (closed)
                manager.reset();
            else
                manager.resetForRemoval();
            QCOMPARE(QFileInfo::exists(mark), closed);
            QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));
            // The next start tells it as not finished, whatever file takes the removed one's
            // identity meanwhile.
            for (const TransferMark &left : ExportMarker::findAll()) {
                QCOMPARE(left.otherPath, target);
                // No identity of a temporary file is recorded, so whatever file later appears at
                // that path is never taken for the export's own.
                QCOMPARE(ExportPartFiles::readMarkDetail(left.detail).partIdentity, QByteArray());
                const QList<ExportPartFiles::LeftPart> noted =
                    ExportPartFiles::partsLeftBehind(left);
                // Only "close, noted" carries the earlier export's note, with its target and
                // identity unchanged.
                QCOMPARE(noted.size(), kind == QLatin1String("close, noted") ? 1 : 0);
                QVERIFY(noted.isEmpty() ||
                        (noted.first().target == earlier && noted.first().identity == "0:0"));
            }
            // The kept mark is removed so it does not reach the next row; after removal there is
            // none.
            QVERIFY(QFile::remove(mark) || !closed);
            source.close();
            return;
        }
        if (kind == QLatin1String("before")) {
            // One step must already leave Running, since these refusals come before any copy.
            manager.process(0, read);
            QVERIFY(manager.getState() != DBExportManager::Running);
        }
        QVERIFY(runExport(manager, read));
        QCOMPARE(manager.isCompleted(), completed);
        QCOMPARE(manager.getMessage(), message);
        // Each file beside the target exists only if the row wrote it as the user's, and then with
        // its content unchanged.
        for (const char *suffix : {"", "-wal", "-journal", ".part", ".part-journal"}) {
            QFile kept(target + QLatin1String(suffix));
            QCOMPARE(kept.exists(), userFiles.contains(QLatin1String(suffix)));
            QVERIFY(!kept.exists() || (kept.open(QIODevice::ReadOnly) &&
                                       kept.readAll() == QByteArray("a file of the user's")));
        }
        // The folder exists unless it was removed or moved, since the export never makes it again.
        QCOMPARE(QFileInfo::exists(folder), kind != QLatin1String("folder") && !moved);
        // A mark remains only when the temporary file went out of reach.
        QCOMPARE(QFileInfo::exists(mark), unmounted);
        // After the move, the temporary file at its new place is recognized as an export's
        // leftover.
        if (moved)
            QVERIFY(
                ExportPartFiles::isLeftOverExportFile(away + QStringLiteral("/export.db.part")));
        if (unmounted) {
            // The identity of the file now reachable only as "held". The noted check below expects
            // this identity in the one mark.
            const QByteArray identity = ExportPartFiles::fileIdentity(held);
            const auto noted = [&] {
                const QList<TransferMark> marks = ExportMarker::findAll();
                QCOMPARE(marks.size(), 1);
                const QList<ExportPartFiles::LeftPart> left =
                    ExportPartFiles::partsLeftBehind(marks.first());
                QCOMPARE(left.size(), 1);
                QCOMPARE(left.first().target, target);
                QCOMPARE(left.first().identity, identity);
            };
            noted();
            // A QCOMPARE inside the lambda returns only from the lambda, so a failure is caught
            // here before the test goes on.
            if (QTest::currentTestFailed())
                return;
            QVERIFY(ExportPartFiles::isLeftOverExportFile(held));
            const bool noteLost = kind == QLatin1String("unmounted, note lost");
            // The mark is deleted, as when a start lost it; the file alone must then be told as a
            // leftover.
            if (noteLost)
                QVERIFY(QFile::remove(mark));
            // Its medium back, or still away with a file of the user's in its place.
            if (kind == QLatin1String("unmounted") || noteLost) {
                // The medium comes back: the file is linked again at its own path, and the extra
                // name is removed.
                QCOMPARE(::link(QFile::encodeName(held).constData(),
                                QFile::encodeName(partPath).constData()),
                         0);
                QVERIFY(QFile::remove(held));
            } else if (kind == QLatin1String("unmounted, a user's file")) {
                // The medium stays away, and a user's file now sits at the temporary file's path.
                QVERIFY(writeFile(partPath, QByteArray("a file of the user's")));
            }
            // The retry targets another file in the same folder, or the same target again.
            const QString again = kind == QLatin1String("unmounted, another file")
                                      ? folder + QStringLiteral("/another.db")
                                      : target;
            const KivTest::CapturedLog *told = KivTest::captureLog();
            // Only log lines written after this count are read, which are the retry's.
            const int before = told->lines().size();
            DBExportManager retry;
            QCOMPARE(retry.startExport(ic, AgConfig(kSource), kT0, kT0 + 299900, again), 0);
            QVERIFY(runExport(retry, read));
            const QString logged = told->lines().mid(before).join(QString());
            // The retry refuses a path held by a user's file and leaves that file as it was.
            if (kind == QLatin1String("unmounted, a user's file")) {
                QCOMPARE(retry.getMessage(),
                         QStringLiteral("Export operation was failed because: Could not create "
                                        "the export database at the specified location: %1.part "
                                        "is in the way of the export's file and was left as it "
                                        "is. %1 was not written.")
                             .arg(target));
                QFile users(partPath);
                QVERIFY(users.open(QIODevice::ReadOnly));
                QCOMPARE(users.readAll(), QByteArray("a file of the user's"));
            } else if (noteLost) {
                QCOMPARE(retry.getMessage(),
                         QStringLiteral("Export operation was failed because: Could not create "
                                        "the export database at the specified location: %1.part "
                                        "is in the way of the export's file: it is an incomplete "
                                        "copy that an earlier export of KIV left, and can be "
                                        "deleted. %1 was not written.")
                             .arg(target));
                QVERIFY(ExportPartFiles::isLeftOverExportFile(partPath));
                QVERIFY(!QFileInfo::exists(mark));
                source.close();
                return;
            } else {
                QCOMPARE(retry.getMessage(),
                         QStringLiteral("Export operation completed successfully: %1").arg(again));
            }
            // Until the file the first export left is seen back, every later mark notes it.
            if (kind == QLatin1String("unmounted")) {
                QVERIFY(!QFileInfo::exists(mark));
                QVERIFY(!QFileInfo::exists(partPath));
                QVERIFY2(logged.contains(QStringLiteral("Export: the incomplete copy \"%1.part\" "
                                                        "that the export of %2 %3 to \"%1\" "
                                                        "left on its medium earlier was removed")
                                             .arg(target, kInstrument, kSource)),
                         qPrintable(logged));
            } else {
                // The medium is still away, so the retry's mark still notes the held file. It is
                // removed before the row ends.
                noted();
                QVERIFY(QFile::remove(mark));
            }
        }
        if (log) {
            const QString full = QStringLiteral("database or disk is full");
            // Every log line that mentions a full disk must be one of the export's messages, not
            // one of the audiogroup's store.
            for (const QString &line : log->lines())
                QVERIFY2(!line.contains(full) || line.contains(QLatin1String("\n: Export ")),
                         qPrintable(line));
            // At least one message must name the temporary file on the target's disk.
            QVERIFY(log->count(QStringLiteral("Export to %1.part: ").arg(target)) > 0);
        }
        source.close();
    }

    void exportRefusesTheDataFolderTree_data()
    {
        QTest::addColumn<QString>("relative");
        // Each row is a target inside the data folder tree: the folder itself, a subfolder, or a
        // path through a link.
        QTest::newRow("in the data folder") << "Studio_Main.db";
        QTest::newRow("in a subfolder") << "log_backup/copy.db";
        QTest::newRow("through a link to the data folder") << "@link/Studio_Main.db";
    }
    // Whatever the window checked, the export never replaces a file of the data folder.
    void exportRefusesTheDataFolderTree()
    {
        QFETCH(QString, relative);
        createDataFolder();
        QDir().mkpath(getLogBackupFolderPath());
        QString target;
        QString real;
        // For "@link/Studio_Main.db" the target is "link/Studio_Main.db" in the temporary folder,
        // where "link" points at the data folder. mid(6) skips "@link/", so the real file is the
        // data folder's "Studio_Main.db".
        if (relative.startsWith(QLatin1Char('@'))) {
            QVERIFY(QFile::link(getDataFolderPath(), file(QStringLiteral("link"))));
            target = file(relative.mid(1));
            real = getDataFolderFilePath(relative.mid(6));
        } else {
            target = getDataFolderFilePath(relative);
            real = target;
        }
        // A live file at the real path, whose content must survive the refused export.
        QVERIFY(writeFile(real, QByteArray("a live file")));
        DBExportManager manager;
        QCOMPARE(manager.startExport(InstrumentConfig(kInstrument), AgConfig(kSource), kT0,
                                     kT0 + 1000, target),
                 0);
        // The source model is null: the refusal comes before any read of the store.
        QVERIFY(runExport(manager, nullptr));
        QVERIFY(manager.hasFailed());
        QCOMPARE(manager.getMessage(),
                 QStringLiteral("Export operation is not allowed to KIV's data folder. Please try "
                                "again and select a different target folder."));
        // The refused export left the data folder's file exactly as it was.
        QFile kept(real);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("a live file"));
    }

private:
    static void sqlite3Exec(const QString &path, const QString &sql);
};

void TestImportExport::sqlite3Exec(const QString &path, const QString &sql)
{
    // Runs the SQL on its own connection. A failed QCOMPARE marks the test failed but returns only
    // from this helper, so callers go on.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Builds the test's main around a QCoreApplication; no GUI is needed.
KIV_TEST_MAIN(TestImportExport, QCoreApplication)
#include "tst_importexport.moc"
