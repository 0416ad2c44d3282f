// Imports through the running system as the user asks for them: the main window's "Import
// Log" and its file dialog, the import progress dialog and its Cancel, the result alert; the
// new audiogroup's database file against the source file.
#include "SystemHarness.h"

#include <AAgDataModel.h>
#include <AAudioGroup.h>
#include <AConfirmationView.h>
#include <AGenerateReportView.h>
#include <AgList.h>
#include <BackupFixtures.h>
#include <ConfirmationViewController.h>
#include <DBExportManager.h>
#include <ExportPartFiles.h>
#include <DBImportViewController.h>
#include <GuiShots.h>
#include <ImportFixtures.h>
#include <InstrumentManager.h>
#include <KIVAlertBox.h>
#include <KivProgram.h>
#include <KivTest.h>
#include <KivUtils.h>
#include <NUVMenu.h>
#include <QTSystemView.h>
#include <SystemConfig.h>
#include <SystemController.h>
#include <SystemJanitor.h>
#include <SystemViewController.h>
#include <TransferMarks.h>
#include <UnfinishedExports.h>
#include <UserInput.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace ImportFixtures;

namespace {

const QString kStudio = QStringLiteral("Studio 2");
const QString kMain = QStringLiteral("Main");

SystemConfig oneUnreachableMeter()
{
    SystemConfig config;
    config.setAcquisitionTimeout(2000);
    InstrumentConfig instrument(kStudio);
    instrument.setIpAdr(QStringLiteral("http://127.0.0.254"));
    instrument.setAgConfigs({AgConfig(kMain)});
    config.setInstruments({instrument});
    return config;
}

QString importedPath(const QString &instrument, const QString &audiogroup)
{
    return getAgDbFilePath(instrument, audiogroup);
}

// In a child, the database KIV_STOP_AT names: the child stops at the first row its next
// transaction writes there once one has committed samples, so that a transfer is caught
// after its first slice whatever its pace. The transaction then holds no lock that keeps a
// reader out, unlike at its commit.
struct StopAt
{
    QString path;
    qint64 pendingSamples = 0;
    qint64 committedSamples = 0;
};

StopAt &stopAt()
{
    static StopAt at;
    return at;
}

void stopOnceCommitted(void *, int, const char *, const char *table, sqlite3_int64)
{
    if (stopAt().committedSamples > 0)
        ::raise(SIGSTOP);
    if (qstrcmp(table, "AgDataZoomLevel0") == 0)
        ++stopAt().pendingSamples;
}

int noteCommit(void *)
{
    stopAt().committedSamples += stopAt().pendingSamples;
    stopAt().pendingSamples = 0;
    return 0;
}

void noteRollback(void *) { stopAt().pendingSamples = 0; }

int watchWrites(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    const char *file = sqlite3_db_filename(db, "main");
    const QString canonical = QFileInfo(QString::fromUtf8(file ? file : "")).canonicalFilePath();
    if (!canonical.isEmpty() && canonical == QFileInfo(stopAt().path).canonicalFilePath()) {
        sqlite3_update_hook(db, stopOnceCommitted, nullptr);
        sqlite3_commit_hook(db, noteCommit, nullptr);
        sqlite3_rollback_hook(db, noteRollback, nullptr);
    }
    return SQLITE_OK;
}

// The program itself, importing the file KIV_TRANSFER_FILE names as soon as it runs, or
// exporting the audiogroup "Studio 2" "Main" into it ("export-renamed": and killed once the
// export's file has taken that name, before its mark goes).
int childRunner(const QString &scenario, int argc, char **argv)
{
    stopAt().path = qEnvironmentVariable("KIV_STOP_AT");
    if (!stopAt().path.isEmpty())
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchWrites));
    if (scenario == QLatin1String("export-renamed"))
        DBExportManager::setRenamedHook([] { ::kill(::getpid(), SIGKILL); });
    else if (scenario != QLatin1String("import") && scenario != QLatin1String("export"))
        return 1;
    ProgramHooks hooks;
    hooks.started = [scenario](System &system) {
        auto *poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll, &system, scenario] {
            if (system.getSystemController()->getState() != SystemController::StateRunning)
                return;
            poll->stop();
            const QString file = qEnvironmentVariable("KIV_TRANSFER_FILE");
            if (scenario == QLatin1String("import"))
                system.requestDbImport(file, false, QString());
            else if (AAudioGroup *group =
                         system.getInstrumentManager()->findAudioGroup(kStudio, kMain))
                group->exportDb(file);
        });
        poll->start(20);
    };
    return runProgram(argc, argv, hooks);
}

// The program in a child that starts the transfer of file at once and is killed half-way,
// whatever its pace: with a database to stop at, it stops itself there (see StopAt) and is
// killed; without, its own hook kills it. Then begun() must hold, and whileStopped() looks at
// what it left. Empty when so, else what went wrong.
QByteArray killTransferOnceBegun(const QString &scenario, const QString &file,
                                 const QString &stopAtDb, const std::function<bool()> &begun,
                                 const std::function<void()> &whileStopped)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList env{QStringLiteral("KIV_TRANSFER_FILE=") + file,
                          QStringLiteral("KIV_STOP_AT=") + stopAtDb};
    if (!KivTest::startChild(child, scenario, env))
        return "the child did not start";
    const QPair<int, QChar> stopped(int(child.processId()), QLatin1Char('T'));
    const bool halted = QTest::qWaitFor(
        [&] {
            return child.state() == QProcess::NotRunning ||
                   (!stopAtDb.isEmpty() && KivTest::childProcesses().contains(stopped));
        },
        600000);
    if (!halted || (!stopAtDb.isEmpty() && child.state() == QProcess::NotRunning))
        return "the child did not stop half-way: " + KivTest::childFailure(child);
    if (!begun())
        return "the transfer had not begun: " + KivTest::childFailure(child);
    whileStopped();
    child.kill(); // SIGKILL
    const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(10000);
    return ended ? QByteArray() : QByteArray("the child was not killed");
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The samples an import's database holds as committed; 0 before it holds any.
int copiedRows(const QString &path)
{
    if (!QFileInfo::exists(path))
        return 0;
    int copied = 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        // What the kill leaves stays as it is: no checkpoint when this connection closes.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_stmt *count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM AgDataZoomLevel0;", -1, &count,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            copied = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return copied;
}

// The names in the data folder that the kernel saw events (inotify's mask) of, in order.
class FolderEvents
{
public:
    explicit FolderEvents(uint32_t events) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(getDataFolderPath()).constData(), events);
    }
    ~FolderEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderEvents(const FolderEvents &) = delete;
    FolderEvents &operator=(const FolderEvents &) = delete;

    QStringList names()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while (m_fd >= 0 && (got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    m_names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd;
    QStringList m_names;
};

// Qt's warnings of any thread while it lives; they still go on to the test's output.
class QtWarnings
{
public:
    QtWarnings()
    {
        QMutexLocker lock(&s_mutex);
        s_texts.clear();
        s_previous = qInstallMessageHandler(collect);
    }
    ~QtWarnings() { qInstallMessageHandler(s_previous); }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;

    static QStringList texts()
    {
        QMutexLocker lock(&s_mutex);
        return s_texts;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg) {
            QMutexLocker lock(&s_mutex);
            s_texts << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_texts;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

    SystemHarness m_harness;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The names that leave the data folder.
    std::unique_ptr<FolderEvents> m_removals;
    int m_alertsBefore = 0;
    QTemporaryDir m_shared;

    QTSystemView *window() const
    {
        return qobject_cast<QTSystemView *>(
            m_harness.system()->getSystemViewController()->getView());
    }
    QWidget *progressDialog() const
    {
        return m_harness.system()->getDBImportViewController()->getView();
    }
    QString file(const QString &name) const { return m_dir->filePath(name); }
    // A meter database of a day of samples, written once for the cases that stop its import
    // half-way: long enough to be caught there.
    QString dayOfSamples() const
    {
        const QString path = m_shared.filePath(QStringLiteral("long.db"));
        if (!QFileInfo::exists(path) &&
            !writeMeterDb(path, MeterVersion::V11, false, QStringLiteral("ZQ meter"), {kMain},
                          samples(kT0, 864000, 100, 36000)))
            QFile::remove(path);
        return path;
    }
    QStringList newAlerts() const { return m_harness.system()->alerts().mid(m_alertsBefore); }
    SystemConfig config() const { return m_harness.system()->getSystemConfig(); }

    // The main window's "Import Log" with the file chosen in its file dialog.
    void importLog(const QString &path)
    {
        QAction *entry = nullptr;
        auto *menu = window()->findChild<NUVMenu *>(QStringLiteral("menuBar"));
        QVERIFY(menu);
        for (QAction *action : menu->fileMenu()->actions()) {
            if (action->text() == QLatin1String("&Import Log"))
                entry = action;
        }
        QVERIFY(entry);
        bool answered = false;
        QString title;
        QStringList filters;
        QTimer chooser;
        chooser.setInterval(20);
        connect(&chooser, &QTimer::timeout, [&] {
            QFileDialog *dialog = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QFileDialog *>(widget))
                    if (candidate->isVisible())
                        dialog = candidate;
            }
            if (!dialog || answered)
                return;
            answered = true;
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            if (path.endsWith(QLatin1String(".xml")))
                dialog->selectNameFilter(QStringLiteral("ZQ XML (*.xml)"));
            // Typed into the file name field, as a user may do.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(QFileInfo(path).absoluteFilePath());
            static_cast<QDialog *>(dialog)->accept();
            if (dialog->isVisible())
                dialog->reject();
        });
        chooser.start();
        entry->trigger();
        chooser.stop();
        QCOMPARE(title, QStringLiteral("Select log file"));
        QCOMPARE(filters, (QStringList{"KIV db (*.db)", "ZQ XML (*.xml)"}));
        QVERIFY(answered);
    }

    // The one result alert of an import.
    bool waitForResult(const QString &text, int timeoutMs = 60000)
    {
        if (!QTest::qWaitFor([this] { return !newAlerts().isEmpty(); }, timeoutMs))
            return false;
        return newAlerts().first() == text && m_harness.waitForIdle(timeoutMs);
    }

    // Nothing was left of a refused or undone import.
    void verifyNothingChanged(const QString &instrument, const QString &audiogroup)
    {
        QVERIFY(m_harness.waitForIdle());
        const QString db = importedPath(instrument, audiogroup);
        QVERIFY(QTest::qWaitFor(
            [&db] {
                return !QFileInfo::exists(db) && !QFileInfo::exists(ImportMarker::pathFor(db));
            },
            10000));
        // The mark goes only after the file, so that a kill in between leaves it for the next
        // start.
        const QStringList gone = m_removals->names();
        const int dbGone = gone.lastIndexOf(QFileInfo(db).fileName());
        const int markGone = gone.lastIndexOf(QFileInfo(ImportMarker::pathFor(db)).fileName());
        if (markGone >= 0)
            QVERIFY2(dbGone >= 0 && dbGone < markGone, qPrintable(gone.join(QLatin1Char(' '))));
        QCOMPARE(config().getAgConfigCount(), 1);
        QVERIFY(config().hasAgConfig(kStudio, kMain));
        QCOMPARE(config().getInstruments().size(), 1);
        QCOMPARE(SystemHarness::storedConfig().getAgConfigCount(), 1);
        QTRY_VERIFY(!progressDialog()->isVisible());
        QTRY_COMPARE(window()->findChild<AgList *>(QStringLiteral("list"))->count(), 1);
    }

    void removeAudiogroup(const QString &instrument, const QString &audiogroup)
    {
        QMultiMap<QString, QString> selection;
        selection.insert(instrument, audiogroup);
        m_harness.front()->removeAudiogroups(selection);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_harness.system()->getConfirmationViewController()->getView()->isVisible(), 5000);
        m_harness.front()->confirmDeleteAudiogroups();
        QVERIFY(m_harness.waitForIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(importedPath(instrument, audiogroup)), 10000);
        // Gone for good before the next case: the janitor leaves what it holds at an exit.
        const SystemJanitor *janitor = m_harness.system()->getSystemJanitor();
        QTRY_VERIFY_WITH_TIMEOUT(janitor->retiredInstrumentCount() == 0 &&
                                     janitor->retiredAudioGroupCount() == 0,
                                 10000);
    }

private slots:
    void initTestCase()
    {
        SystemHarness::initGui();
        QVERIFY(m_harness.start(oneUnreachableMeter()));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 10000);
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_alertsBefore = m_harness.system()->alerts().size();
        // What an earlier case left is not this case's import.
        for (const ImportMarker::Found &mark : ImportMarker::findAll())
            QVERIFY(QFile::remove(mark.markerPath));
        m_removals = std::make_unique<FolderEvents>(IN_DELETE | IN_MOVED_FROM);
    }
    void cleanup()
    {
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
        // A failed case may leave the system stopped, or holding what it made.
        if (QTest::currentTestFailed() || !m_harness.system()) {
            QVERIFY(m_harness.start(oneUnreachableMeter()));
            QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 10000);
        }
    }
    void cleanupTestCase() { QVERIFY(m_harness.stop()); }

    void importCreatesTheAudiogroup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("instrument");
        QTest::addColumn<QString>("audiogroup");
        QTest::newRow("own database") << "kiv" << "Radio" << "Main_i";
        QTest::newRow("own database without config")
            << "kivnoconfig" << "Imported" << "plain.db_i";
        QTest::newRow("meter database 1.0") << "zq10" << "ZQ meter" << "Main_i";
        QTest::newRow("meter database 1.1") << "zq11" << "ZQ meter" << "Main_i";
        QTest::newRow("meter XML export") << "xml" << "ZQ meter" << "Main_i";
        // Written as references in the file.
        QTest::newRow("meter XML export, names beyond the BMP")
            << "xmlrefs" << QString::fromUtf8("ZQ \xf0\x9f\x98\x80")
            << QString::fromUtf8("M\xf0\x9f\x98\x80in_i");
        QTest::newRow("backup of program 42") << "backup" << "Archive" << "Main_42_i";
    }
    // The new audiogroup "<name>_i" holds every sample of the file, and the result is said.
    void importCreatesTheAudiogroup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, instrument);
        QFETCH(QString, audiogroup);
        const std::vector<AgData> data = samples(kT0, 6000, 100, 2500);
        QString path = file(QStringLiteral("source.db"));
        QStringList expected = rowsOf(data);
        if (kind == QLatin1String("kiv")) {
            QVERIFY(writeKivDb(path, instrument, kMain, data));
        } else if (kind == QLatin1String("kivnoconfig")) {
            path = file(QStringLiteral("plain.db"));
            QVERIFY(writeKivDb(path, QStringLiteral("Somewhere"), kMain, data, false));
        } else if (kind.startsWith(QLatin1String("zq"))) {
            const bool v10 = kind == QLatin1String("zq10");
            QVERIFY(writeMeterDb(path, v10 ? MeterVersion::V10 : MeterVersion::V11, v10,
                                 instrument, {kMain}, data));
        } else if (kind == QLatin1String("xml")) {
            path = file(QStringLiteral("export.xml"));
            QVERIFY(writeFile(path, exportXml(instrument, {kMain}, data).toUtf8()));
        } else if (kind == QLatin1String("xmlrefs")) {
            path = file(QStringLiteral("export.xml"));
            QVERIFY(writeFile(path, exportXml(QStringLiteral("ZQ &#128512;"),
                                              {QStringLiteral("M&#x1F600;in")}, data)
                                        .toUtf8()));
        }
        if (kind == QLatin1String("backup")) {
            const QStringList backups =
                BackupFixtures::writeBackups({instrument, kMain, true}, 1, 42);
            QCOMPARE(backups.size(), 1);
            expected = BackupFixtures::sampleRows(backups.first());
            m_harness.front()->requestDbImport(backups.first(), true, QStringLiteral("42"));
        } else {
            importLog(path);
        }
        QVERIFY2(waitForResult(
            QStringLiteral("Audiogroup %1 %2 imported successfully").arg(instrument, audiogroup)), qPrintable(newAlerts().join(QStringLiteral(" / "))));
        QCOMPARE(newAlerts().size(), 1);
        QVERIFY(config().hasAgConfig(instrument, audiogroup));
        const AgConfig made = config().getAgConfig(instrument, audiogroup);
        QVERIFY(made.getImported());
        QTRY_VERIFY(!progressDialog()->isVisible());
        QTRY_COMPARE(window()->findChild<AgList *>(QStringLiteral("list"))->count(), 2);
        if (kind == QLatin1String("backup"))
            QCOMPARE(BackupFixtures::sampleRows(importedPath(instrument, audiogroup)), expected);
        else
            QCOMPARE(sampleRows(importedPath(instrument, audiogroup)), expected);
        if (kind == QLatin1String("kiv"))
            QCOMPARE(eventRows(importedPath(instrument, audiogroup)), eventRows(path));
        removeAudiogroup(instrument, audiogroup);
    }

    void refusedImports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // What the log knows, after the fixed text: the file (%1) and why it was refused.
        const QString unread = QStringLiteral("Operation failed; could not read import info\n%1: ");
        const QString noLogTable = unread + "it holds no known log table (neither "
                                            "AgDataZoomLevel0 with events nor Loudness)";
        QTest::newRow("a database of another kind") << "otherdb" << noLogTable;
        QTest::newRow("not an SQLite file")
            << "garbage" << unread + "it is not a database (file is not a database)";
        QTest::newRow("an empty file") << "empty" << noLogTable;
        QTest::newRow("a truncated XML export")
            << "truncated"
            << unread +
                   "it is not a well-formed XML export (line 201, column 156: unexpected end of "
                   "file)";
        QTest::newRow("an XML export naming a character XML does not allow")
            << "nul"
            << unread + "it is not a well-formed XML export (line 2, column 242: reference to "
                        "a character not allowed in XML)";
        QTest::newRow("an XML export naming a lone surrogate")
            << "surrogate"
            << unread + "it is not a well-formed XML export (line 2, column 242: reference to "
                        "a character not allowed in XML)";
        // XML reads only a lower-case x as hexadecimal.
        QTest::newRow("an XML export naming a character with an upper-case X")
            << "upperx"
            << unread + "it is not a well-formed XML export (line 2, column 244: error occurred "
                        "while parsing reference)";
        QTest::newRow("an XML export of two audiogroups")
            << "two" << unread + "it holds 2 audiogroups instead of exactly 1";
        QTest::newRow("an own database without samples")
            << "nodata"
            << "Import operation failed: Invalid import data. Audiogroup and database disposed "
               "successfully";
        QTest::newRow("a damaged page")
            << "damaged" << "Import operation failed: Source data read error. Audiogroup and "
                            "database disposed successfully";
        QTest::newRow("the database file exists already")
            << "fileexists"
            << QStringLiteral("Operation failed; KIV db file %1 already exists")
                   .arg(importedPath(QStringLiteral("Radio"), QStringLiteral("Main_i")));
        // "Imported" "<file>_i" makes I__ImportedA__<file>_db_i_kivDb.db: 206 bytes.
        QTest::newRow("a file name too long for its audiogroup's file")
            << "longname"
            << unread + "it would be imported as audiogroup \"" + QString(64, 'x') +
                   "...\" of instrument \"Imported\", and its name is too long for a file name "
                   "(its database file's name would have 206 bytes, at most 205)";
        // Only the disk refused: nothing else is said, as the import changed nothing.
        QTest::newRow("a full disk")
            << "fulldisk"
            << "Import operation failed: Could not store the imported data: disk I/O error. "
               "Audiogroup and database disposed successfully";
        QTest::newRow("a file of the data folder")
            << "datafolder"
            << "Import operation is not allowed for files from KIV's data folder. Please move "
               "the file you wish to import to another folder and try again.";
    }
    // Each refusal is said once; no audiogroup, file or configuration change is left.
    void refusedImports()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString path = file(QStringLiteral("source.db"));
        const std::vector<AgData> data = samples(kT0, 40000, 100, 50000);
        // Audiogroup names of XML exports, as references XML refuses.
        const QMap<QString, QString> references{{"nul", "Ma&#0;in"},
                                                {"surrogate", "Ma&#xD800;in"},
                                                {"upperx", "Ma&#X1F600;in"}};
        if (kind == QLatin1String("otherdb")) {
            QVERIFY(writeMeterDb(path, MeterVersion::V11, false, kStudio, {kMain}, data));
            QSqlExec(path, "ALTER TABLE Loudness RENAME TO Levels;");
        } else if (kind == QLatin1String("garbage")) {
            QVERIFY(writeFile(path, QByteArray(8192, 'k')));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(writeFile(path, QByteArray()));
        } else if (kind == QLatin1String("truncated") || kind == QLatin1String("two") ||
                   references.contains(kind)) {
            path = file(QStringLiteral("export.xml"));
            QByteArray xml =
                exportXml(QStringLiteral("Radio"),
                          kind == QLatin1String("two") ? QStringList{kMain, QStringLiteral("B")}
                          : references.contains(kind)  ? QStringList{references.value(kind)}
                                                       : QStringList{kMain},
                          samples(kT0, 300))
                    .toUtf8();
            if (kind == QLatin1String("truncated"))
                xml.truncate(xml.size() * 2 / 3);
            QVERIFY(writeFile(path, xml));
        } else if (kind == QLatin1String("nodata")) {
            QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, {}));
        } else if (kind == QLatin1String("damaged")) {
            QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, data));
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            // Every other page from a tenth of the file on; the schema on page 1 stays
            // readable.
            for (qint64 at = (damaged.size() / 10) & ~qint64(4095); at < damaged.size();
                 at += 8192) {
                damaged.seek(at);
                damaged.write(QByteArray(4096, '\xA5'));
            }
            damaged.close();
        } else if (kind == QLatin1String("fileexists")) {
            QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, data));
            QVERIFY(writeFile(importedPath(QStringLiteral("Radio"), QStringLiteral("Main_i")),
                              QByteArray("someone's file")));
        } else if (kind == QLatin1String("longname")) {
            path = file(QString(178, 'x') + QStringLiteral(".db"));
            QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, data, false));
        } else if (kind == QLatin1String("fulldisk")) {
            QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, data));
            // Read without a -shm file of its own, which the full disk would refuse too.
            QSqlExec(path, "PRAGMA journal_mode=DELETE;");
        } else if (kind == QLatin1String("datafolder")) {
            QDir().mkpath(getDataFolderFilePath(QStringLiteral("sub")));
            path = getDataFolderFilePath(QStringLiteral("sub/source.db"));
            QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, data));
        }
        if (message.contains(QLatin1String("%1")))
            message = message.arg(QDir::toNativeSeparators(path));
        const QStringList studioRows = sampleRows(importedPath(kStudio, kMain));
        if (kind == QLatin1String("fulldisk")) {
            KivTest::withFileSizeLimit(512, [&] {
                importLog(path);
                QVERIFY(QTest::qWaitFor([this] { return !newAlerts().isEmpty(); }, 60000));
            });
        } else {
            importLog(path);
        }
        if (kind == QLatin1String("damaged")) {
            // Whichever read meets the damage first.
            QVERIFY(QTest::qWaitFor([this] { return !newAlerts().isEmpty(); }, 60000));
            QVERIFY(m_harness.waitForIdle());
            const QRegularExpression said(QStringLiteral(
                "^(Operation failed; could not read import info\\n.+: .+|Import operation failed: "
                "(Could not read source DB|Source data read error)\\. Audiogroup and database "
                "disposed successfully)$"));
            QCOMPARE(newAlerts().size(), 1);
            QVERIFY2(said.match(newAlerts().first()).hasMatch(), qPrintable(newAlerts().first()));
        } else {
            QVERIFY2(waitForResult(message),
                     qPrintable(newAlerts().join(QStringLiteral(" / "))));
            QCOMPARE(newAlerts(), QStringList{message});
        }
        if (kind == QLatin1String("fileexists")) {
            QFile kept(importedPath(QStringLiteral("Radio"), QStringLiteral("Main_i")));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("someone's file"));
            kept.close();
            QVERIFY(kept.remove());
        }
        verifyNothingChanged(QStringLiteral("Radio"), QStringLiteral("Main_i"));
        QCOMPARE(sampleRows(importedPath(kStudio, kMain)), studioRows);
        if (kind == QLatin1String("datafolder"))
            QDir(getDataFolderFilePath(QStringLiteral("sub"))).removeRecursively();
    }

    // The second import of a file finds the first one's audiogroup.
    void theSameFileTwice()
    {
        const QString path = file(QStringLiteral("source.db"));
        QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, samples(kT0, 3000)));
        importLog(path);
        QVERIFY2(waitForResult(QStringLiteral("Audiogroup Radio Main_i imported successfully")),
                 qPrintable(newAlerts().join(QStringLiteral(" / "))));
        m_alertsBefore = m_harness.system()->alerts().size();
        importLog(path);
        QVERIFY2(waitForResult(QStringLiteral("Operation failed; audiogroup already exists. Please "
                                             "remove the audiogroup, delete the DB file and try "
                                             "again")), qPrintable(newAlerts().join(QStringLiteral(" / "))));
        QCOMPARE(newAlerts().size(), 1);
        QVERIFY(QFileInfo::exists(importedPath(QStringLiteral("Radio"), QStringLiteral("Main_i"))));
        removeAudiogroup(QStringLiteral("Radio"), QStringLiteral("Main_i"));
    }

    // Cancel in the progress dialog while the samples are copied: the audiogroup and its file
    // go again, and nothing is said.
    void cancelDuringTheCopy()
    {
        const QString path = dayOfSamples();
        QVERIFY(QFileInfo::exists(path));
        const auto connections = [] {
            QStringList names = QSqlDatabase::connectionNames();
            names.sort();
            return names;
        };
        const QStringList before = connections();
        importLog(path);
        auto *bar = progressDialog()->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        auto *cancel = progressDialog()->findChild<QPushButton *>(
            QStringLiteral("alertDismissButton"));
        QVERIFY(bar && cancel);
        QTRY_VERIFY_WITH_TIMEOUT(progressDialog()->isVisible() && cancel->isVisible() &&
                                     bar->value() > 0,
                                 30000);
        QCOMPARE(progressDialog()->findChild<QLabel *>(QStringLiteral("alertTextLabel"))->text(),
                 QStringLiteral("Please wait; importing DB file"));
        QVERIFY(bar->maximum() > 0 && bar->value() <= bar->maximum());
        KivTest::saveShot(progressDialog(), QStringLiteral("import-progress"));
        const QtWarnings warnings;
        UserInput::clickCentre(cancel);
        QVERIFY(m_harness.waitForIdle(60000));
        QVERIFY2(newAlerts().isEmpty(), qPrintable(newAlerts().join(QStringLiteral(" / "))));
        verifyNothingChanged(QStringLiteral("ZQ meter"), QStringLiteral("Main_i"));
        // The source's connection went on the import's own thread, not later on the one that
        // deletes the audiogroup, where the next import's connection could be the one taken.
        QTRY_COMPARE_WITH_TIMEOUT(connections(), before, 10000);
        for (const QString &warning : QtWarnings::texts())
            QVERIFY2(!warning.startsWith(QLatin1String("QSqlDatabase")), qPrintable(warning));
    }

    // Closing the program half-way through the copy leaves no half-imported audiogroup to
    // come back at the next start.
    void closeDuringTheCopy()
    {
        const QString path = dayOfSamples();
        QVERIFY(QFileInfo::exists(path));
        importLog(path);
        auto *bar = progressDialog()->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        QTRY_VERIFY_WITH_TIMEOUT(progressDialog()->isVisible() && bar->value() > 0, 30000);
        QVERIFY(m_harness.stop());
        const SystemConfig stored = SystemHarness::storedConfig();
        QCOMPARE(stored.getAgConfigCount(), 1);
        QVERIFY(!stored.hasInstrument(QStringLiteral("ZQ meter")));
        QVERIFY(!QFileInfo::exists(importedPath(QStringLiteral("ZQ meter"), kMain + "_i")));
        // The mark stays, for the next start to say that the file must be imported again.
        QVERIFY(QFileInfo::exists(importedPath(QStringLiteral("ZQ meter"), kMain + "_i") +
                                  QStringLiteral(".import")));
        QVERIFY(m_harness.start(oneUnreachableMeter()));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 10000);
        m_alertsBefore = m_harness.system()->alerts().size();
    }

    // The program killed during the copy: the next start removes the incomplete audiogroup
    // with its files, logs and shows that the import must be repeated, and the file then
    // imports whole.
    void importKilledDuringTheCopy()
    {
        const QString meter = QStringLiteral("ZQ meter");
        const QString imported = kMain + QStringLiteral("_i");
        // Five slices of the import, in three programs that begin with a slice.
        const std::vector<AgData> data = samples(kT0, 6000, 100, 2400);
        const QString path = file(QStringLiteral("export.xml"));
        QVERIFY(writeFile(path, exportXml(meter, {kMain}, data).toUtf8()));
        const QString db = importedPath(meter, imported);
        QVERIFY(m_harness.stop());
        // Killed once its first slice is committed.
        int copied = 0;
        const QByteArray killed = killTransferOnceBegun(
            QStringLiteral("import"), path, db, [&] { return copiedRows(db) > 0; },
            [&] { copied = copiedRows(db); });
        QVERIFY2(killed.isEmpty(), killed.constData());
        QVERIFY2(copied < int(data.size()), qPrintable(QString::number(copied)));
        QVERIFY(SystemHarness::storedConfig().hasAgConfig(meter, imported));

        KivTest::CapturedLog *log = KivTest::captureLog();
        QVERIFY(m_harness.restart());
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 10000);
        const QString told =
            QStringLiteral("The import of \"%1\" did not finish; its incomplete audiogroup %2 %3 "
                           "was removed. Please import the file again.")
                .arg(QDir::toNativeSeparators(path), meter, imported);
        QVERIFY2(m_harness.waitForAlert(told),
                 qPrintable(m_harness.system()->alerts().join(QStringLiteral(" / "))));
        QTRY_COMPARE(window()->getOpenAlertBoxes().size(), 1);
        KIVAlertBox *box = window()->getOpenAlertBoxes().first();
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("alertTextLabel"))->text(), told);
        KivTest::saveShot(box, QStringLiteral("import-unfinished"));
        UserInput::clickCentre(box->findChild<QPushButton *>(QStringLiteral("alertDismissButton")));
        QTRY_VERIFY(window()->getOpenAlertBoxes().isEmpty());
        const QStringList logged =
            log->lines().filter(QStringLiteral("Import of \"%1\" did not finish").arg(path));
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().startsWith(QLatin1String("E:")));
        for (const char *suffix : {"", "-wal", "-shm", ".import"})
            QVERIFY2(!QFileInfo::exists(db + QLatin1String(suffix)), suffix);
        QVERIFY(!config().hasInstrument(meter));
        QVERIFY(!SystemHarness::storedConfig().hasInstrument(meter));
        QTRY_COMPARE(window()->findChild<AgList *>(QStringLiteral("list"))->count(), 1);

        m_alertsBefore = m_harness.system()->alerts().size();
        importLog(path);
        QVERIFY2(waitForResult(
                     QStringLiteral("Audiogroup %1 %2 imported successfully").arg(meter, imported)),
                 qPrintable(newAlerts().join(QStringLiteral(" / "))));
        QCOMPARE(sampleRows(db), rowsOf(data));
        QVERIFY(!QFileInfo::exists(db + QStringLiteral(".import")));
        removeAudiogroup(meter, imported);
    }

    void exportKilledDuringTheCopy_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<bool>("renamed");
        // What a remount of the target's file system (a stick, a network share, a reboot) left
        // of the identity the mark holds: empty, kept; "numbers of no file"; "the target's",
        // the earlier export numbered as the temporary file was; "a user's file", numbers of no
        // file and the temporary file replaced by a user's file of its name.
        QTest::addColumn<QString>("remount");
        QTest::newRow("a new file") << false << false << QString();
        QTest::newRow("over an earlier export") << true << false << QString();
        QTest::newRow("once the file took the target's name") << true << true << QString();
        QTest::newRow("a new file, remounted") << false << false << "numbers of no file";
        QTest::newRow("over an earlier export, remounted") << true << false << "the target's";
        QTest::newRow("a user's file of its name, remounted") << false << false << "a user's file";
    }
    // The program killed while the slices are written: the target is as it was (absent, or the
    // earlier export), only the temporary file is left beside it, and the next start tells
    // it and removes that file, also where a remount changed its identity, but never a user's
    // file of its name. Killed once the whole file has taken the target's name, the export is
    // told as completed.
    void exportKilledDuringTheCopy()
    {
        QFETCH(bool, replacing);
        QFETCH(bool, renamed);
        QFETCH(QString, remount);
        const bool usersFile = remount == QLatin1String("a user's file");
        // Sixteen slices of the export, in four programs that begin with a slice.
        const std::vector<AgData> data = samples(kT0, 4800, 100, 1200);
        const QString target = file(QStringLiteral("export.db"));
        const QString part = target + QStringLiteral(".part");
        const QString db = importedPath(kStudio, kMain);
        QVERIFY(m_harness.stop());
        if (replacing)
            QVERIFY(writeKivDb(target, kStudio, kMain, samples(kT0, 3000)));
        const QByteArray earlier = contentOf(target);
        QVERIFY(writeKivDb(file(QStringLiteral("studio.db")), kStudio, kMain, data));
        QVERIFY(QFile::rename(file(QStringLiteral("studio.db")), db));
        int copied = 0;
        const QByteArray killed = killTransferOnceBegun(
            renamed ? QStringLiteral("export-renamed") : QStringLiteral("export"), target,
            renamed ? QString() : part,
            [&] {
                return renamed ? !QFileInfo::exists(part) && contentOf(target) != earlier
                               : copiedRows(part) > 0 || contentOf(target) != earlier;
            },
            [&] { copied = copiedRows(renamed ? target : part); });
        QVERIFY2(killed.isEmpty(), killed.constData());
        const QStringList whole = replacing ? QStringList{"export.db"} : QStringList();
        QVERIFY(QFileInfo::exists(db + QStringLiteral(".export")));
        if (renamed) {
            QCOMPARE(sampleRows(target), rowsOf(data));
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), whole);
        } else {
            QVERIFY2(copied < int(data.size()), qPrintable(QString::number(copied)));
            QCOMPARE(QFileInfo::exists(target), replacing);
            QVERIFY(contentOf(target) == earlier);
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
                     whole + QStringList{"export.db.part"});
        }
        const QByteArray exported = contentOf(target);
        if (!remount.isEmpty()) {
            const QByteArray identity = remount == QLatin1String("the target's")
                                            ? ExportPartFiles::fileIdentity(target)
                                            : QByteArray("0:0");
            QVERIFY(ExportMarker::write(db, target, nullptr));
            QVERIFY(ExportMarker::addDetail(db, identity, nullptr));
        }
        if (usersFile) {
            QVERIFY(QFile::remove(part));
            QVERIFY(writeFile(part, "a user's notes"));
        }

        QVERIFY(m_harness.restart());
        const QString shown = QDir::toNativeSeparators(target);
        const QString removed =
            usersFile
                ? QString()
                : QStringLiteral(", and its incomplete copy \"%1.part\" was removed").arg(shown);
        const QString told =
            renamed ? QStringLiteral("The export of %1 %2 to \"%3\" completed before KIV ended.")
                          .arg(kStudio, kMain, shown)
                    : QStringLiteral("The export of %1 %2 to \"%3\" did not finish: KIV ended "
                                     "during the copy. \"%3\" %4%5. Please export the audiogroup "
                                     "again.")
                          .arg(kStudio, kMain, shown,
                               replacing ? QStringLiteral("was left as it was")
                                         : QStringLiteral("was not written"),
                               removed);
        QVERIFY2(m_harness.waitForAlert(told),
                 qPrintable(m_harness.system()->alerts().join(QStringLiteral(" / "))));
        if (usersFile) {
            QCOMPARE(contentOf(part), QByteArray("a user's notes"));
            QVERIFY(QFile::remove(part));
        }
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), whole);
        QVERIFY(contentOf(target) == exported);
        QVERIFY(!QFileInfo::exists(db + QStringLiteral(".export")));
        m_alertsBefore = m_harness.system()->alerts().size();
        AAudioGroup *group =
            m_harness.system()->getInstrumentManager()->findAudioGroup(kStudio, kMain);
        QVERIFY(group);
        group->exportDb(target);
        QVERIFY2(waitForResult(
                     QStringLiteral("Export operation completed successfully: %1").arg(target)),
                 qPrintable(newAlerts().join(QStringLiteral(" / "))));
        QCOMPARE(sampleRows(target), rowsOf(data));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"export.db"});
        QVERIFY(m_harness.stop());
        QVERIFY(removeDatabaseFiles(db));
        QVERIFY(m_harness.start(oneUnreachableMeter()));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 10000);
    }

    void exportLeftoverFoundAtStart_data()
    {
        // The target beside the test's files, or (a damaged mark) in the data folder.
        QTest::addColumn<bool>("inDataFolder");
        // What has the temporary file's name: "empty", "export" (an export's tables), "gone"
        // (an export's file, removed since), "gone, remounted" (an export's file in a folder of
        // a medium mounted afresh, removed with that folder while it was away; "..., torn": its
        // note holds the device alone, as an append cut short leaves it), "locked" (an empty
        // file that an export writes, of the identity the mark holds), or a user's file.
        QTest::addColumn<QString>("part");
        // The mark notes that an export which ended while the last run went on, and said so,
        // could not remove its temporary file (its medium gone).
        QTest::addColumn<bool>("leftBehind");
        // The note is carried by a later export's mark, of an export to another file that did
        // not finish.
        QTest::addColumn<bool>("carried");
        QTest::addColumn<bool>("removed");
        // The file's medium is away (its folder gone) at the start and at the next one, and
        // back at the third.
        QTest::addColumn<bool>("away");
        QTest::newRow("an empty file, remounted")
            << false << "empty" << false << false << true << false;
        QTest::newRow("an empty file in the data folder")
            << true << "empty" << false << false << false << false;
        QTest::newRow("a failed export's file back on its medium")
            << false << "export" << true << false << true << false;
        QTest::newRow("a failed export's file on a medium away for two starts")
            << false << "export" << true << false << true << true;
        QTest::newRow("an unfinished export's file on a medium away for two starts")
            << false << "export" << false << false << true << true;
        QTest::newRow("a failed export's file removed from its medium with its folder")
            << false << "gone" << true << false << false << false;
        QTest::newRow("a failed export's file removed with its folder, its medium mounted again")
            << false << "gone, remounted" << true << false << false << false;
        QTest::newRow("a failed export's file of a torn note removed with its folder, remounted")
            << false << "gone, remounted, torn" << true << false << false << false;
        QTest::newRow("a user's file where a failed export left its own")
            << false << "user" << true << false << false << false;
        QTest::newRow("a failed export's file back, noted by a later one that did not finish")
            << false << "export" << true << true << true << false;
        // The number the mark holds given again, to a file that another export writes now.
        QTest::newRow("a file of the mark's identity that an export writes")
            << false << "locked" << false << false << false << false;
    }
    // The start's look at unfinished exports: it removes a temporary file it knows as the
    // export's (where a remount changed its identity, by what it holds), never one in the data
    // folder, and one that an ended export could not remove goes without telling that export
    // again, as the export said so when it ended. The note of a file on a medium that is away
    // stays until the medium is back.
    void exportLeftoverFoundAtStart()
    {
        QFETCH(bool, inDataFolder);
        QFETCH(QString, part);
        QFETCH(bool, leftBehind);
        QFETCH(bool, carried);
        QFETCH(bool, removed);
        QFETCH(bool, away);
        const QString medium = file(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(medium));
        // A medium of its own, mounted again with the numbers a new mount gets: another mount
        // meanwhile takes the ones it had.
        const bool remounted = part.startsWith(QLatin1String("gone, remounted"));
        const QString spacer = file(QStringLiteral("spacer"));
        const auto mount = [](const QString &at) {
            return QDir().mkpath(at) &&
                   QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                      QStringLiteral("tmpfs"), at}) == 0;
        };
        const auto unmount = [](const QString &at) {
            return QProcess::execute(QStringLiteral("umount"), {at}) == 0;
        };
        if (remounted && !mount(medium))
            QSKIP("a medium of its own needs a tmpfs mount");
        auto unmountAll = qScopeGuard([&] {
            if (remounted) {
                unmount(medium);
                unmount(spacer);
            }
        });
        const QString target = inDataFolder ? getDataFolderFilePath(QStringLiteral("export.db"))
                               : remounted  ? medium + QStringLiteral("/exports/export.db")
                                            : medium + QStringLiteral("/export.db");
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        const QString partPath = ExportPartFiles::partPathOf(target);
        if (part == QLatin1String("empty") || part == QLatin1String("locked") ||
            part.startsWith(QLatin1String("gone"))) {
            QVERIFY(writeFile(partPath, QByteArray()));
        } else if (part == QLatin1String("export")) {
            AAgDataModel made;
            QCOMPARE(made.init(0, InstrumentConfig(kStudio), AgConfig(kMain), true, partPath), 0);
            made.close();
        } else if (part == QLatin1String("user")) {
            QVERIFY(writeFile(partPath, "a user's notes"));
        }
        // As another export holds the file it writes.
        const int writing = part == QLatin1String("locked")
                                ? ::open(QFile::encodeName(partPath).constData(), O_RDONLY)
                                : -1;
        QVERIFY(part != QLatin1String("locked") || ::flock(writing, LOCK_EX) == 0);
        auto cleanUp = qScopeGuard([&] {
            if (writing >= 0)
                ::close(writing);
            QFile::remove(partPath);
        });
        // In the data folder, where an export writes, or where the medium is there, the
        // identity the mark holds is the file's own; elsewhere that of a file system other
        // than the test's, as a stick's.
        QByteArray identity = inDataFolder || part == QLatin1String("locked") ||
                                      part.startsWith(QLatin1String("gone"))
                                  ? ExportPartFiles::fileIdentity(partPath)
                                  : QByteArray("0:0");
        if (part.endsWith(QLatin1String("torn")))
            identity.truncate(identity.indexOf(':'));
        // By the user, with its folder; the medium comes back without them.
        if (part == QLatin1String("gone"))
            QVERIFY(QDir(medium).removeRecursively());
        if (remounted) {
            QVERIFY(unmount(medium) && mount(spacer) && mount(medium));
            QVERIFY(ExportPartFiles::fileIdentity(medium).split(':').first() !=
                    identity.split(':').first());
        }
        const QString unmounted = file(QStringLiteral("away"));
        if (away)
            QVERIFY(QDir().rename(medium, unmounted));
        const QString db = importedPath(kStudio, kMain);
        // The later export's target, beside; its temporary file is gone.
        const QString unfinished = carried ? file(QStringLiteral("later.db")) : target;
        QVERIFY(ExportMarker::write(
            db, unfinished, nullptr,
            carried ? QList<QByteArray>{"left behind " + identity + ' ' + target.toUtf8()}
                    : QList<QByteArray>()));
        QVERIFY(ExportMarker::addDetail(db, carried ? QByteArray("0:1") : identity, nullptr));
        if (leftBehind && !carried)
            QVERIFY(ExportMarker::addDetail(db, "left behind", nullptr));
        KivTest::CapturedLog *log = KivTest::captureLog();
        const int logged = log->lines().size();

        const QString shown = QDir::toNativeSeparators(target);
        const QString told =
            leftBehind && !carried
                ? QString()
                : QStringLiteral("The export of %1 %2 to \"%3\" did not finish: KIV ended "
                                 "during the copy. \"%3\" was not written%4. Please export the "
                                 "audiogroup again.")
                      .arg(kStudio, kMain, QDir::toNativeSeparators(unfinished),
                           removed && !carried && !away
                               ? QStringLiteral(", and its incomplete copy \"%1.part\" was "
                                                "removed")
                                     .arg(shown)
                               : QString());
        QCOMPARE(UnfinishedExports::clear(config()), told);
        if (away) {
            // Told once; its note stays for a start that finds the medium back. Each start
            // renames a mark written whole over it, never writing into it: a kill leaves a
            // whole mark, not an empty one told as an export that did not finish.
            QVERIFY(QFileInfo::exists(ExportMarker::pathFor(db)));
            FolderEvents written(IN_CREATE | IN_MODIFY | IN_DELETE);
            QCOMPARE(UnfinishedExports::clear(config()), QString());
            QVERIFY(QFileInfo::exists(ExportMarker::pathFor(db)));
            QVERIFY2(!written.names().contains(QFileInfo(ExportMarker::pathFor(db)).fileName()),
                     qPrintable(written.names().join(QStringLiteral(", "))));
            QVERIFY(QDir().rename(unmounted, medium));
            QCOMPARE(UnfinishedExports::clear(config()), QString());
        }
        QCOMPARE(QFileInfo::exists(partPath), !removed && !part.startsWith(QLatin1String("gone")));
        QVERIFY(!QFileInfo::exists(ExportMarker::pathFor(db)));
        const QString logText = log->lines().mid(logged).join(QString());
        if ((leftBehind || away) && part == QLatin1String("export"))
            QVERIFY2(logText.contains(QStringLiteral("Export: the incomplete copy \"%1.part\" that "
                                                     "the export of %2 %3 to \"%1\" left on its "
                                                     "medium earlier was removed")
                                          .arg(shown, kStudio, kMain)),
                     qPrintable(logText));
        if (leftBehind && part.startsWith(QLatin1String("gone")))
            QVERIFY2(logText.contains(QStringLiteral("W:")) &&
                         logText.contains(QStringLiteral("\"%1.part\" that the export of %2 %3 to "
                                                         "\"%1\" could not remove earlier is not "
                                                         "there now")
                                              .arg(shown, kStudio, kMain)),
                     qPrintable(logText));
        if (!removed && !part.startsWith(QLatin1String("gone")))
            QVERIFY2(logText.contains(
                         QStringLiteral("%1.part was left as it is: it is not the file the export "
                                        "made")
                             .arg(shown)),
                     qPrintable(logText));
    }

    // The dialog takes the progress of long files scaled into its bar, and a Cancel with no
    // import running only closes it.
    void progressDialogWithoutAnImport()
    {
        DBImportViewController *controller = m_harness.system()->getDBImportViewController();
        auto *bar = progressDialog()->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        controller->updateProgress(1, QStringLiteral("Please wait; importing DB file"), true,
                                   qlonglong(5) * 1000 * 1000 * 1000 * 1000,
                                   qlonglong(20) * 1000 * 1000 * 1000 * 1000);
        QTRY_VERIFY(progressDialog()->isVisible());
        QTRY_VERIFY(bar->maximum() > 1000);
        QCOMPARE(double(bar->value()) / bar->maximum(), 0.25);
        QCOMPARE(controller->getCancelKey(), 1);
        UserInput::clickCentre(
            progressDialog()->findChild<QPushButton *>(QStringLiteral("alertDismissButton")));
        QTRY_VERIFY(!progressDialog()->isVisible());
        QVERIFY(m_harness.waitForIdle());
        QCOMPARE(newAlerts(), QStringList());
    }

    // With 20 audiogroups the menu refuses before the file dialog, and a request that comes
    // another way is refused by the operation.
    void twentyAudiogroups()
    {
        SystemConfig full = oneUnreachableMeter();
        InstrumentConfig instrument = full.getInstrument(kStudio);
        for (int i = 1; i < 20; ++i)
            instrument.setAgConfig(AgConfig(QStringLiteral("Group %1").arg(i)));
        full.setInstruments({instrument});
        QVERIFY(m_harness.start(full));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 10000);
        m_alertsBefore = m_harness.system()->alerts().size();
        auto *menu = window()->findChild<NUVMenu *>(QStringLiteral("menuBar"));
        for (QAction *action : menu->fileMenu()->actions()) {
            if (action->text() == QLatin1String("&Import Log"))
                action->trigger();
        }
        QVERIFY(m_harness.waitForAlert(QStringLiteral(
            "Could not import log file because the max audiogroup count limit has been reached.")));
        m_alertsBefore = m_harness.system()->alerts().size();
        const QString path = file(QStringLiteral("source.db"));
        QVERIFY(writeKivDb(path, QStringLiteral("Radio"), kMain, samples(kT0, 100)));
        m_harness.front()->requestDbImport(path, false, QString());
        QVERIFY2(waitForResult(QStringLiteral("Could not import audiogroup. The maximum supported "
                                             "audiogroup number has been reached.")), qPrintable(newAlerts().join(QStringLiteral(" / "))));
        QCOMPARE(config().getAgConfigCount(), 20);
        QVERIFY(!QFileInfo::exists(importedPath(QStringLiteral("Radio"), QStringLiteral("Main_i"))));
        QVERIFY(m_harness.start(oneUnreachableMeter()));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 10000);
    }

private:
    static void QSqlExec(const QString &path, const char *sql);
};

void TestImport::QSqlExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

KIV_TEST_MAIN_WITH(TestImport, QApplication, childRunner)
#include "tst_import.moc"
