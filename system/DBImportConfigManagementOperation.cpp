/*
 * Imports one file as a new audiogroup through a step machine that the base class drives by
 * calling step(), with m_step choosing the work. In StepCreate, createAudiogroup() classifies and
 * reads the file (readXmlExport, readKivDb or readMeterDb, then acceptNames), refuses collisions
 * and the audiogroup limit, and writes the import mark. It then applies the configuration change
 * that changeSystemConfig() builds. In StepImport, importSamples() hands the copy to the
 * audiogroup once and then polls its status, which comes back through setImportStatus(). On
 * failure or cancel, StepRemove takes the audiogroup out again, waits for its database file to go
 * and only then removes the mark; the destructor drops an import the close interrupted.
 */
#include "DBImportConfigManagementOperation.h"

#include <AAudioGroup.h>
#include <ASystem.h>
#include <AgDataVector.h>
#include <ConfigNames.h>
#include <DBImportViewController.h>
#include <GetConfigResponse.h>
#include <TransferMarks.h>
#include <InstrumentManager.h>
#include <KivConstants.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <ReadOnlyConnection.h>
#include <ReplyText.h>
#include <SystemConfig.h>
#include <SystemConfigXml.h>
#include <ZQExportParser.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// Null when there is no system instance; the progress helpers then show nothing.
DBImportViewController *importView()
{
    ASystem *system = ASystem::instance();
    return system ? system->getDBImportViewController() : nullptr;
}

// A file SQLite opens (an empty or foreign file too) but whose tables are none of a log.
QString unknownTablesReason(const QSqlDatabase &db)
{
    // A file SQLite cannot read as a database fails this query, and the driver's text is given; a
    // database that answers only lacks the expected tables.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master;")))
        return QStringLiteral("it is not a database (%1)").arg(probe.lastError().databaseText());
    return QStringLiteral("it holds no known log table (neither %1 with events nor Loudness)")
        .arg(agDataZoomLevelTableName(0));
}

// Only the driver's text of the failed query is shown.
QString queryFailure(const QSqlQuery &query)
{
    return QStringLiteral("its configuration table could not be read (%1)")
        .arg(query.lastError().databaseText());
}

} // namespace

// The name suffix is applied only to names read from a KIV database's stored configuration.
DBImportConfigManagementOperation::DBImportConfigManagementOperation(int type, int id,
                                                                     const QString &filePath,
                                                                     bool nameSuffixFlag,
                                                                     const QString &nameSuffix)
    : AConfigManagementOperation(type, id), m_filePath(filePath),
      m_nameSuffixFlag(nameSuffixFlag), m_nameSuffix(nameSuffix)
{
}

DBImportConfigManagementOperation::~DBImportConfigManagementOperation()
{
    // The system closes during the copy: a half-filled audiogroup must not come back at the
    // next start as if it had been imported. Its mark stays: the next start removes what the
    // close left and says that the file must be imported again.
    if (m_step == StepImport && !isCompleted())
        dropUnfinishedImport();
    // Runs in every step, so samples kept from an XML export never outlive the operation.
    deleteXmlSamples();
}

// The configuration is changed and saved first, then the still running audiogroup is told to
// delete its imported database when it closes; without a system instance nothing is done.
void DBImportConfigManagementOperation::dropUnfinishedImport()
{
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    SystemConfig config = system->getSystemConfig();
    removeFromConfig(config);
    publishAndSave(config);
    InstrumentManager *manager = instrumentManager();
    if (AAudioGroup *audioGroup =
            manager ? manager->findAudioGroup(m_instrumentName, m_audiogroupName) : nullptr)
        audioGroup->setDeleteImportedDbOnClose();
}

// Derived from the names, so it is meaningful only after readImportInfo() has set them.
QString DBImportConfigManagementOperation::dbPath() const
{
    return getAgDbFilePath(m_instrumentName, m_audiogroupName);
}

bool DBImportConfigManagementOperation::markImport(QString *failure)
{
    QString reason;
    // The mark ties the new database path to the source file; on failure the message names the
    // mark's own path and the reason.
    if (ImportMarker::write(dbPath(), m_filePath, &reason))
        return true;
    *failure = QStringLiteral("Operation failed; could not write %1 (%2)")
                   .arg(QDir::toNativeSeparators(ImportMarker::pathFor(dbPath())), reason);
    KIV_LOG(2, "Import: %s\n", qUtf8Printable(*failure));
    return false;
}

// The instrument is removed only when the import added it and no audiogroup is left, so an
// instrument that existed before keeps its other audiogroups.
void DBImportConfigManagementOperation::removeFromConfig(SystemConfig &config) const
{
    config.removeAgConfig(m_instrumentName, m_audiogroupName);
    // An instrument the import brought goes with its only audiogroup.
    if (m_addedInstrument && config.hasInstrument(m_instrumentName) &&
        config.getInstrument(m_instrumentName).getAgConfigCount() == 0)
        config.removeInstrument(m_instrumentName);
}

void DBImportConfigManagementOperation::deleteXmlSamples()
{
    // Resetting to an empty list releases the sample positions read from an XML export.
    m_xmlSamples = XmlSampleList();
}

void DBImportConfigManagementOperation::setImportStatus(bool completed, bool failed,
                                                        const QString &message, qint64 value,
                                                        qint64 total)
{
    // The undo under way answers for the import from here on.
    if (m_removing)
        return;
    m_statusCompleted = completed;
    m_statusFailed = failed;
    m_statusMessage = message;
    m_progressValue = value;
    m_progressTotal = total;
}

void DBImportConfigManagementOperation::onCancel(int key)
{
    // showProgress() passes m_step as the dialog's key, so a cancel from a dialog shown for
    // another step is ignored.
    if (key == m_step)
        m_cancelRequested = true;
}

void DBImportConfigManagementOperation::showProgress(const QString &text, bool cancelVisible,
                                                     qint64 value, qint64 total)
{
    if (DBImportViewController *view = importView())
        view->updateProgress(m_step, text, cancelVisible, value, total);
}

void DBImportConfigManagementOperation::hideProgress()
{
    if (DBImportViewController *view = importView())
        view->hideProgress();
}

// Each call does one piece of work for the current step; unknown values do nothing.
void DBImportConfigManagementOperation::step()
{
    switch (m_step) {
    case StepCreate:
        createAudiogroup();
        break;
    case StepImport:
        importSamples();
        break;
    case StepRemove:
        removeAudiogroup();
        break;
    default:
        break;
    }
}

void DBImportConfigManagementOperation::abort()
{
    // Every instrument is unpaused and the dialog hidden, whichever step was under way.
    if (InstrumentManager *manager = instrumentManager())
        manager->unpauseAll();
    hideProgress();
}

void DBImportConfigManagementOperation::createAudiogroup()
{
    showProgress(QStringLiteral("Please wait; reading DB file and creating Audiogroup"), false, -1,
                 0);
    ASystem *system = ASystem::instance();
    InstrumentManager *manager = instrumentManager();
    // A copy taken before any change; with no system it is an empty configuration, so the limit
    // test reads 0 + 1.
    const SystemConfig current = system ? system->getSystemConfig() : SystemConfig();
    QString failure;
    // The order matters: the names come from the file, so reading must come first, and every
    // refusal before the mark leaves nothing on disk to clean up.
    if (!readImportInfo()) {
        // What the log knows, for the user: which file, and why it was refused.
        failure = QStringLiteral("Operation failed; could not read import info\n%1: %2")
                      .arg(QDir::toNativeSeparators(m_filePath), m_readFailure);
    } else if (m_sourceType == SourceUnknown) {
        failure = QStringLiteral("Operation failed; incompatible import file");
    } else if (manager && manager->findAudioGroup(m_instrumentName, m_audiogroupName)) {
        failure = QStringLiteral("Operation failed; audiogroup already exists. Please remove the "
                                 "audiogroup, delete the DB file and try again");
    } else if (QFile::exists(getAgDbFilePath(m_instrumentName, m_audiogroupName)) ||
               agDbFileCollides(current, m_instrumentName, m_audiogroupName)) {
        // Another audiogroup whose names sanitise alike would share the file, and its data
        // would go with a failed import.
        failure = QStringLiteral("Operation failed; KIV db file %1 already exists")
                      .arg(getAgDbFilePath(m_instrumentName, m_audiogroupName));
    } else if (current.getAgConfigCount() + 1 > KivConstants::kMaxAudiogroupCount) {
        // With kMaxAudiogroupCount N and N audiogroups already configured, N + 1 > N refuses the
        // import.
        failure = QStringLiteral("Could not import audiogroup. The maximum supported audiogroup "
                                 "number has been reached.");
    } else if (!markImport(&failure)) {
        // The message says which file could not be written.
    } else if (applyConfigChange() != 0 || !manager ||
               !manager->findAudioGroup(m_instrumentName, m_audiogroupName)) {
        failure = QStringLiteral("Operation failed; audiogroup was not created");
        // A configuration that holds the audiogroup keeps the mark: the next start removes it.
        if (!system || !system->getSystemConfig().hasAgConfig(m_instrumentName, m_audiogroupName))
            ImportMarker::remove(dbPath());
    }
    // On any failure the step stays StepCreate and the operation ends failed, with the kept
    // samples freed.
    if (!failure.isEmpty()) {
        deleteXmlSamples();
        setFailed(failure);
        return;
    }
    // The next step() call starts the copy; changeSystemConfig() does nothing in this step.
    m_step = StepImport;
}

void DBImportConfigManagementOperation::importSamples()
{
    // Shows the last relayed progress, 0 of 100 before any status arrived.
    showProgress(QStringLiteral("Please wait; importing DB file"), true, m_progressValue,
                 m_progressTotal);
    if (!m_importStarted) {
        // A cancel before the hand-over goes straight to the undo without asking the audiogroup
        // for anything.
        if (m_cancelRequested) {
            m_step = StepRemove;
            return;
        }
        InstrumentManager *manager = instrumentManager();
        AAudioGroup *audioGroup =
            manager ? manager->findAudioGroup(m_instrumentName, m_audiogroupName) : nullptr;
        if (!audioGroup) {
            m_statusFailed = true;
        } else if (m_sourceType == SourceKivDb || m_sourceType == SourceMeterDb) {
            // A non-zero result leaves the operation neither started nor failed, so the next call
            // tries the hand-over again.
            if (audioGroup->importDb(getId(), m_sourceType, m_filePath) == 0)
                m_importStarted = true;
        } else if (m_sourceType == SourceMeterXml) {
            // The samples are copied out and the member released before the audiogroup receives
            // them.
            const XmlSampleList samples = m_xmlSamples;
            deleteXmlSamples();
            if (audioGroup->importXml(getId(), samples, m_sourceType) == 0)
                m_importStarted = true;
            else
                m_statusFailed = true;
        } else {
            m_statusFailed = true;
        }
        // Started here so the first status request waits a full kStatusPollMs after the hand-over.
        m_statusTimer.start();
        // A hand-over that failed for good ends like a failed import.
        if (!m_importStarted && m_statusFailed)
            m_step = StepRemove;
        return;
    }
    // A failure or cancel relayed after the copy started leads to the undo on the next call.
    if (m_statusFailed || m_cancelRequested) {
        m_step = StepRemove;
        return;
    }
    if (m_statusCompleted) {
        // Every slice is committed and the store checkpointed: the import is whole on disk.
        if (!ImportMarker::remove(dbPath()))
            KIV_LOG(2,
                    "Import: could not remove %s; the next start takes the import for an "
                    "unfinished one\n",
                    qUtf8Printable(ImportMarker::pathFor(dbPath())));
        setCompleted(QStringLiteral("Audiogroup %1 %2 imported successfully")
                         .arg(m_instrumentName, m_audiogroupName));
        return;
    }
    // The validity test covers a timer never started; restarting after each request asks for
    // status at most once every 500 ms.
    if (!m_statusTimer.isValid() || m_statusTimer.elapsed() >= kStatusPollMs) {
        InstrumentManager *manager = instrumentManager();
        if (AAudioGroup *audioGroup =
                manager ? manager->findAudioGroup(m_instrumentName, m_audiogroupName) : nullptr)
            audioGroup->requestImportStatus(getId());
        m_statusTimer.restart();
    }
}

void DBImportConfigManagementOperation::removeAudiogroup()
{
    // A failure that arrives together with a cancel is reported as a failure, not as a cancel.
    const bool cancelled = m_cancelRequested && !m_statusFailed;
    // Only the first call takes the audiogroup out of the configuration; later calls only check
    // for the file.
    if (!m_removing) {
        showProgress(cancelled ? QStringLiteral("Please wait; reverting import operation")
                               : QStringLiteral("Please wait; recovering from import failure"),
                     false, -1, 0);
        m_removeResult = applyConfigChange();
        deleteXmlSamples();
        m_removing = true;
        m_statusTimer.restart();
    }
    // The audiogroup is out of the configuration and deletes its file when its thread ends.
    // The mark goes only after the file: a kill in between, or a file that did not go, has
    // the next start remove what is left.
    if (m_removeResult == 0) {
        // The check repeats on each call for up to kRemovalWaitMs; a file still present after 30 s
        // sets the result to -1 and keeps the mark.
        const bool fileGone = !databaseFilesExist(dbPath());
        if (!fileGone && m_statusTimer.elapsed() < kRemovalWaitMs)
            return;
        if (!fileGone)
            m_removeResult = -1;
        else if (!ImportMarker::remove(dbPath()))
            KIV_LOG(2, "Import: could not remove %s\n",
                    qUtf8Printable(ImportMarker::pathFor(dbPath())));
    }
    // For a failure the controller's message is put into the user's text together with the outcome
    // of the undo.
    if (!cancelled) {
        const QString failure =
            m_removeResult == 0
                ? QStringLiteral("Import operation failed: %1. Audiogroup and database disposed "
                                 "successfully")
                      .arg(m_statusMessage)
                : QStringLiteral("Import operation failed: %1. Audiogroup or database could not "
                                 "be removed")
                      .arg(m_statusMessage);
        KIV_LOG(2, "Import: %s: %s\n", qUtf8Printable(m_filePath), qUtf8Printable(failure));
        setFailed(failure);
    } else if (m_removeResult == 0) {
        // A cancel that undid everything completes without showing a result.
        setShowResult(false);
        setCompleted(QString());
    } else {
        setFailed(QStringLiteral("Import cancel operation failed; the audiogroup or database "
                                 "file could not be deleted"));
    }
    hideProgress();
}

// In StepImport nothing changes; with no system instance nothing is published.
void DBImportConfigManagementOperation::changeSystemConfig()
{
    if (m_step == StepImport)
        return;
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    SystemConfig config = system->getSystemConfig();
    if (m_step == StepCreate) {
        // An instrument not yet configured is appended whole, and m_addedInstrument lets the undo
        // remove it again.
        if (!config.hasInstrument(m_instrumentConfig.getName())) {
            m_addedInstrument = true;
            QList<InstrumentConfig> instruments = config.getInstruments();
            instruments.append(m_instrumentConfig);
            config.setInstruments(instruments);
        } else {
            InstrumentConfig existing = config.getInstrument(m_instrumentConfig.getName());
            // An existing instrument gains only the audiogroups it lacks; its own settings and
            // audiogroups stay.
            for (const AgConfig &agConfig : m_instrumentConfig.getAgConfigs()) {
                if (!existing.hasAgConfig(agConfig.getName()))
                    existing.setAgConfig(agConfig);
            }
            QList<InstrumentConfig> instruments = config.getInstruments();
            // The merged instrument replaces its namesake in the list, matched by name.
            for (InstrumentConfig &instrument : instruments) {
                if (instrument.getName() == existing.getName())
                    instrument = existing;
            }
            config.setInstruments(instruments);
        }
    } else if (m_step == StepRemove) {
        removeFromConfig(config);
    }
    publishAndSave(config);
}

// Keeps the reason for createAudiogroup()'s message and logs it with the file path; always false,
// so callers can return its result.
bool DBImportConfigManagementOperation::refuseImportInfo(const QString &reason)
{
    m_readFailure = reason;
    KIV_LOG(2, "Import: %s: %s\n", qUtf8Printable(m_filePath), qUtf8Printable(reason));
    return false;
}

bool DBImportConfigManagementOperation::readImportInfo()
{
    // Reset first so a refusal at any point leaves the source unknown and no stale reason.
    m_sourceType = SourceUnknown;
    m_readFailure.clear();
    // Case-sensitive: "export.XML" is read as a database file.
    if (m_filePath.endsWith(QLatin1String(".xml")))
        return readXmlExport() && acceptNames();

    ReadOnlyConnection connection(QStringLiteral("DBImportConfigManagementOperation"));
    if (!connection.open(m_filePath))
        return refuseImportInfo(QFileInfo(m_filePath).isFile()
                                    ? QStringLiteral("it could not be opened as a database")
                                    : QStringLiteral("there is no such file"));
    bool read = false;
    {
        // Held in an inner block so this copy of the database handle is gone before the connection
        // is closed.
        const QSqlDatabase db = connection.database();
        const QStringList tables = db.tables();
        const bool hasConfig = tables.contains(QStringLiteral("config"));
        // Zoom level 0 table plus events means a KIV database; otherwise a Loudness table means a
        // meter database.
        if (tables.contains(agDataZoomLevelTableName(0)) &&
            tables.contains(QStringLiteral("events")))
            read = readKivDb(hasConfig, connection.name());
        else if (tables.contains(QStringLiteral("Loudness")))
            read = readMeterDb(hasConfig, connection.name());
        else
            refuseImportInfo(unknownTablesReason(db));
    }
    connection.close();
    // A reader that failed without giving a reason gets a generic one; one that gave a reason has
    // already logged it.
    if (!read)
        return m_readFailure.isEmpty()
                   ? refuseImportInfo(QStringLiteral("its content could not be read"))
                   : false;
    return acceptNames();
}

bool DBImportConfigManagementOperation::acceptNames()
{
    // The names key the configuration file and name the new database file, which must log
    // and be backed up as every other: a start leaves out an audiogroup whose file cannot.
    QString message;
    // Both names must pass the same key checks as any configured name before the database file
    // name is checked.
    if (checkConfigKeyName(m_instrumentName, QStringLiteral("Instrument"), &message) &&
        checkConfigKeyName(m_audiogroupName, QStringLiteral("Audiogroup"), &message)) {
        const QString problem = agDbFileNameProblem(m_instrumentName, m_audiogroupName);
        if (problem.isEmpty())
            return true;
        message = QStringLiteral("it would be imported as audiogroup \"%1\" of instrument "
                                 "\"%2\", and %3")
                      .arg(shownName(m_audiogroupName), shownName(m_instrumentName), problem);
    }
    // Set back to unknown so a refused name never leaves a source type that looks importable.
    m_sourceType = SourceUnknown;
    return refuseImportInfo(message);
}

void DBImportConfigManagementOperation::takeAgConfig(AgConfig agConfig, bool keepLoggingFlag)
{
    // Must run after m_audiogroupName is final, since it renames the taken configuration to it.
    agConfig.setName(m_audiogroupName);
    agConfig.setImported(true);
    // Logging is switched off unless the caller keeps it; only the XML export keeps its flag.
    if (!keepLoggingFlag)
        agConfig.setHasLoggingEnabled(false);
    m_instrumentConfig.setAgConfigs({agConfig});
}

void DBImportConfigManagementOperation::useDefaultConfiguration()
{
    // For "/data/log.db" this gives instrument "Imported" and audiogroup "log.db_i"; the name
    // suffix is not applied here.
    m_instrumentName = QStringLiteral("Imported");
    m_audiogroupName = QFileInfo(m_filePath).fileName() + QStringLiteral("_i");
    m_instrumentConfig = InstrumentConfig();
    m_instrumentConfig.setName(m_instrumentName);
    takeAgConfig(AgConfig(), false);
}

bool DBImportConfigManagementOperation::readKivDb(bool hasConfigTable,
                                                  const QString &connectionName)
{
    if (!hasConfigTable) {
        useDefaultConfiguration();
        m_sourceType = SourceKivDb;
        return true;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    // Only the newest stored configuration, by timestamp, is used.
    if (!query.exec(QStringLiteral("SELECT timestamp, instrumentName, agSourceName, rawXml FROM "
                                   "config ORDER BY timestamp DESC LIMIT 1;")))
        return refuseImportInfo(queryFailure(query));
    // With no row, a clean end still imports with the default configuration; a driver error
    // refuses.
    if (!query.next()) {
        // The store makes the table with the file; an audiogroup whose configuration never
        // changed (and its backups) leaves it empty.
        if (query.lastError().isValid())
            return refuseImportInfo(queryFailure(query));
        useDefaultConfiguration();
        m_sourceType = SourceKivDb;
        return true;
    }
    bool ok = false;
    // The timestamp must convert to an integer; its value itself is not used.
    query.value(0).toLongLong(&ok);
    if (!ok)
        return refuseImportInfo(QStringLiteral("its stored configuration has no valid time"));
    const QString instrumentName = query.value(1).toString();
    const QString sourceName = query.value(2).toString();
    // The stored XML text is read through an in-memory buffer as a whole configuration document.
    QByteArray rawXml = query.value(3).toString().toUtf8();
    QBuffer buffer(&rawXml);
    if (!buffer.open(QIODevice::ReadOnly))
        return refuseImportInfo(QStringLiteral("its stored configuration could not be read"));
    const SystemConfig stored = loadSystemConfigFromInputDocument(&buffer);
    if (!stored.hasAgConfig(instrumentName, sourceName))
        return refuseImportInfo(
            QStringLiteral("its stored configuration holds no audiogroup %1 of %2")
                .arg(sourceName, instrumentName));
    m_instrumentConfig = stored.getInstrument(instrumentName);
    m_instrumentName = instrumentName;
    m_audiogroupName = sourceName;
    // Source "Main" with suffix "b" becomes "Main_b_i"; without the flag it is "Main_i".
    if (m_nameSuffixFlag)
        m_audiogroupName += QStringLiteral("_%1").arg(m_nameSuffix);
    m_audiogroupName += QStringLiteral("_i");
    takeAgConfig(m_instrumentConfig.getAgConfig(sourceName), false);
    m_sourceType = SourceKivDb;
    return true;
}

bool DBImportConfigManagementOperation::readMeterDb(bool hasConfigTable,
                                                    const QString &connectionName)
{
    if (!hasConfigTable) {
        useDefaultConfiguration();
        m_sourceType = SourceMeterDb;
        return true;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    // Only the first row is read, in no particular order.
    if (!query.exec(QStringLiteral("SELECT name, config FROM config LIMIT 1;")))
        return refuseImportInfo(queryFailure(query));
    if (!query.next()) {
        if (query.lastError().isValid())
            return refuseImportInfo(queryFailure(query));
        useDefaultConfiguration();
        m_sourceType = SourceMeterDb;
        return true;
    }
    const QString sourceName = query.value(0).toString();
    // Behind the program's XML declaration; one the text brings itself would be a second.
    const QString document = replyDocumentText(query.value(1).toString());
    GetConfigResponse reply;
    reply.parse(document);
    const InstrumentConfig instrument = reply.getInstrumentConfig();
    // Refused when the parsed reply has no instrument name, the row no source name, or the
    // instrument lacks that audiogroup.
    if (instrument.getName().isEmpty() || sourceName.isEmpty() ||
        !instrument.hasAgConfig(sourceName))
        return refuseImportInfo(
            QStringLiteral("its stored configuration holds no audiogroup %1").arg(sourceName));
    m_instrumentConfig = instrument;
    m_instrumentName = instrument.getName();
    // No name suffix here: source "Meter1" becomes "Meter1_i".
    m_audiogroupName = sourceName + QStringLiteral("_i");
    takeAgConfig(instrument.getAgConfig(sourceName), false);
    m_sourceType = SourceMeterDb;
    return true;
}

bool DBImportConfigManagementOperation::readXmlExport()
{
    QFile file(m_filePath);
    // Checked before opening so a missing file gets its own reason.
    if (!file.exists())
        return refuseImportInfo(QStringLiteral("there is no such file"));
    if (!file.open(QIODevice::ReadOnly))
        return refuseImportInfo(
            QStringLiteral("it could not be opened (%1)").arg(file.errorString()));
    // Read as a stream: only where the samples lie is kept, the audiogroup reads them again.
    ZQExportParser parser;
    parser.parseFile(&file);
    file.close();
    // An empty error text means well-formed XML that lacks the expected export content.
    if (!parser.isValid())
        return refuseImportInfo(
            parser.getErrorText().isEmpty()
                ? QStringLiteral("it holds no meter export of a named instrument with an "
                                 "audiogroup")
                : QStringLiteral("it is not a well-formed XML export (%1)")
                      .arg(parser.getErrorText()));
    InstrumentConfig instrument = parser.getInstrumentConfig();
    // Any count other than one is refused, the count going into the reason.
    if (instrument.getAgConfigCount() != 1) {
        KIV_LOG(5, "XML export file does not contain exactly 1 audiogroup\n");
        return refuseImportInfo(QStringLiteral("it holds %1 audiogroups instead of exactly 1")
                                    .arg(instrument.getAgConfigCount()));
    }
    const AgConfig agConfig = instrument.getAgConfigs().first();
    m_instrumentConfig = instrument;
    m_instrumentName = instrument.getName();
    // Earlier samples are released before the new list of sample positions, with its file path, is
    // kept for the hand-over.
    deleteXmlSamples();
    m_xmlSamples = parser.getSampleList(agConfig.getName());
    m_xmlSamples.filePath = m_filePath;
    m_audiogroupName = agConfig.getName() + QStringLiteral("_i");
    // The XML export keeps its logging flag; the other sources switch logging off.
    takeAgConfig(agConfig, true);
    m_sourceType = SourceMeterXml;
    return true;
}
