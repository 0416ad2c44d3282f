#include "SystemConfigXml.h"

#include "ConfigNames.h"
#include "ConfigQuery.h"
#include "ConfigReflection.h"
#include "ConfigValidators.h"

#include <KivUtils.h>
#include <ORQLogging.h>
#include <XMLTag.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

void buildSystemConfigXml(const SystemConfig &config, XMLTag &root, bool omitSmtp)
{
    writeObjectFields(config, root);

    XMLTag ranges(QStringLiteral("RangeSettings"));
    const QList<int> settings = config.getRangeSettings();
    for (int i = 0; i < settings.size(); ++i)
        ranges.addTextChild(QStringLiteral("Button%1").arg(i), QString::number(settings.at(i)));
    root.appendChild(ranges);

    if (!omitSmtp)
        config.getSMTPConfig().toXml(root);
    config.getReportConfig().toXml(root);

    XMLTag contacts(QStringLiteral("AlertContactsConfig"));
    const QList<AlertContactConfig> contactList = config.getAlertContacts();
    for (const AlertContactConfig &contact : contactList)
        contact.toXml(contacts);
    root.appendChild(contacts);

    XMLTag instruments(QStringLiteral("Instruments"));
    const QList<InstrumentConfig> instrumentList = config.getInstruments();
    for (const InstrumentConfig &instrument : instrumentList)
        instrument.toXml(instruments);
    root.appendChild(instruments);
}

QString systemConfigToXmlString(const SystemConfig &config, bool omitSmtp)
{
    XMLTag root(QStringLiteral("SystemConfig"));
    buildSystemConfigXml(config, root, omitSmtp);
    return root.toDocumentString();
}

QString systemConfigFileName()
{
    return QStringLiteral("_config.xml");
}

QString systemConfigFilePath()
{
    return QDir::toNativeSeparators(getDataFolderFilePath(systemConfigFileName()));
}

namespace {

// The file's bytes; empty, with the reason, when the loader would refuse them.
QByteArray configFileBytes(const SystemConfig &config, const QString &path, QString &problem)
{
    const QByteArray bytes = systemConfigToXmlString(config, false).toUtf8();
    // A file the loader would refuse must not replace one it can read.
    if (bytes.size() <= ConfigQuery::kMaxDocumentBytes)
        return bytes;
    KIV_LOG(2, "Configuration not written to %s: %d bytes, more than %lld\n", qPrintable(path),
            bytes.size(), ConfigQuery::kMaxDocumentBytes);
    problem = QStringLiteral("%1 bytes, more than %2")
                  .arg(bytes.size())
                  .arg(ConfigQuery::kMaxDocumentBytes);
    return QByteArray();
}

// Writes every byte into a file opened unbuffered and syncs them to the disk; the reason
// when it could not. Unbuffered: a buffer flushed at the close fails without telling (a full
// disk), and an empty or cut file would take the name. A write that stops short is tried
// again for the system's reason.
QString writeWhole(QFileDevice &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            return file.errorString();
        written += step;
    }
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

enum class Outcome { Written, Present, NotOpened, NotWritten };

// The file at the path holds these bytes already, readable by its owner only: writing them
// again would change nothing but the file, at every merge of an unchanged meter
// configuration.
bool holdsAlready(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.size() != bytes.size() || (file.permissions() & kOthers) ||
        !file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == bytes;
}

// Files whose new name is not yet synced with their folder.
struct UnsyncedNames
{
    QMutex mutex;
    QSet<QString> paths;
};

UnsyncedNames &unsyncedNames()
{
    static UnsyncedNames names;
    return names;
}

bool nameUnsynced(const QString &path)
{
    UnsyncedNames &unsynced = unsyncedNames();
    QMutexLocker lock(&unsynced.mutex);
    return unsynced.paths.contains(path);
}

// A new name is on the disk only once its folder is: without, a power cut can bring the
// older file back. One that could not be synced is synced by the next save of the file, also
// one of the same text. A folder whose sync keeps failing is told once, by the save that wrote
// first, not at every save.
void syncNewName(const QString &path)
{
    const bool synced = syncFolderOf(path);
    UnsyncedNames &unsynced = unsyncedNames();
    QMutexLocker lock(&unsynced.mutex);
    if (!synced) {
        if (unsynced.paths.contains(path))
            return;
        unsynced.paths.insert(path);
        KIV_LOG(3,
                "%s is written, but its folder could not be synced; a power cut may bring "
                "back the file it replaced. Later saves of the file try again\n",
                qPrintable(path));
    } else if (unsynced.paths.remove(path)) {
        KIV_LOG(4, "%s is synced with its folder now\n", qPrintable(path));
    }
}

// Gives the written temporary file the name, only while no file has it.
Outcome placeIfAbsent(const QByteArray &temporary, const QByteArray &path, QString &problem)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(),
                    RENAME_NOREPLACE) == 0)
        return Outcome::Written;
    if (errno == EEXIST)
        return Outcome::Present;
    // A file system without that rename (a network share): a second name for the file,
    // which is refused where the name exists.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        if (::link(temporary.constData(), path.constData()) == 0) {
            ::unlink(temporary.constData());
            return Outcome::Written;
        }
        if (errno == EEXIST)
            return Outcome::Present;
        // Nor links (a FAT stick): looked for just before the rename.
        if (errno == EPERM || errno == EOPNOTSUPP) {
            struct stat info = {};
            if (::lstat(path.constData(), &info) == 0)
                return Outcome::Present;
            if (::rename(temporary.constData(), path.constData()) == 0)
                return Outcome::Written;
        }
    }
    problem = QString::fromLocal8Bit(std::strerror(errno));
    return Outcome::NotWritten;
}

// Written over the file at the path, if any.
Outcome replaceFile(const QString &path, const QByteArray &bytes, QString &problem)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        problem = file.errorString();
        return Outcome::NotOpened;
    }
    // It holds passwords in clear text. QSaveFile would otherwise take over the old file's
    // permissions. The temporary file goes with `file` unless every step worked.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    problem = writeWhole(file, bytes);
    if (problem.isEmpty() && !file.commit())
        problem = file.errorString();
    if (!problem.isEmpty())
        return Outcome::NotWritten;
    syncNewName(path);
    return Outcome::Written;
}

// Written only where no file has the path.
Outcome addFile(const QString &path, const QByteArray &bytes, QString &problem)
{
    // Made readable by its owner only, as it holds passwords in clear text.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::NotOpened;
    }
    {
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::AutoCloseHandle)) {
            problem = file.errorString();
            ::close(fd);
        } else {
            problem = writeWhole(file, bytes);
        }
    }
    const Outcome outcome = problem.isEmpty()
                                ? placeIfAbsent(temporary, QFile::encodeName(path), problem)
                                : Outcome::NotWritten;
    if (outcome != Outcome::Written)
        ::unlink(temporary.constData());
    else
        syncNewName(path);
    return outcome;
}

int saveConfigFile(const SystemConfig &config, const QString &name, bool replace, QString *error)
{
    const QString path = getDataFolderFilePath(name);
    QString problem;
    const QByteArray bytes = configFileBytes(config, path, problem);
    Outcome outcome = Outcome::NotWritten;
    if (problem.isEmpty() && replace && holdsAlready(path, bytes)) {
        if (nameUnsynced(path))
            syncNewName(path);
        outcome = Outcome::Written;
    } else if (problem.isEmpty()) {
        outcome = replace ? replaceFile(path, bytes, problem) : addFile(path, bytes, problem);
        if (outcome == Outcome::NotOpened)
            KIV_LOG(2, "Cannot open %s for writing: %s\n", qPrintable(path), qPrintable(problem));
        else if (outcome == Outcome::NotWritten)
            KIV_LOG(2, "Cannot write %s: %s\n", qPrintable(path), qPrintable(problem));
    }
    if (outcome == Outcome::Written)
        return 0;
    if (outcome == Outcome::Present)
        return 1;
    if (error)
        *error = problem;
    return -1;
}

} // namespace

int saveSystemConfigToFile(const SystemConfig &config, const QString &name, QString *error)
{
    return saveConfigFile(config, name, true, error);
}

int saveSystemConfigToFileIfAbsent(const SystemConfig &config, const QString &name, QString *error)
{
    return saveConfigFile(config, name, false, error);
}

namespace {

void readInstruments(SystemConfig &result, ConfigQuery &query)
{
    const QStringList names = query.names(ConfigQuery::SectionInstrument);
    for (const QString &name : names) {
        // The first of duplicate Names wins.
        if (!result.hasInstrument(name))
            result.addOrUpdateInstrument(InstrumentConfig::fromXml(name, query));
    }
}

void readRangeSettings(SystemConfig &result, ConfigQuery &query, QStringList *changes = nullptr)
{
    QList<int> list;
    for (int i = 0; i < 7; ++i) {
        const QString text =
            query.field(ConfigQuery::SectionRangeSettings, QStringLiteral("Button%1").arg(i))
                .trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const int level = text.toInt(&ok, 10);
        // Not a zoom level: the first one.
        const bool valid = ok && level >= 0 && level <= 15;
        if (!valid && changes)
            changes->append(QStringLiteral("RangeSettings: Button%1 \"%2\" changed to \"0\"")
                                .arg(i)
                                .arg(text));
        list.append(valid ? level : 0);
    }
    if (list.size() == 7)
        result.setRangeSettings(list);
    else if (changes)
        // Only seven buttons are used: repairs of fewer are none.
        changes->clear();
}

void readContacts(SystemConfig &result, ConfigQuery &query)
{
    // Each name comes once, from the first of duplicates; appending to a list of our own
    // keeps a long one linear.
    QList<AlertContactConfig> contacts;
    const QStringList names = query.names(ConfigQuery::SectionContact);
    for (const QString &name : names)
        contacts.append(AlertContactConfig::fromXml(name, query));
    result.setAlertContacts(contacts);
}

void repair(SystemConfig &result)
{
    QString message;
    SystemConfigValidator validator;
    validator.setConfig(&result);
    validator.validate(message, true);
}

// Keeps a damaged file for inspection before a later save replaces it. The copy's path,
// or empty when it could not be kept.
QString keepBadFile(QFile &file, const QString &problem)
{
    const QString path = file.fileName();
    file.close();
    const QString bad = setAsidePath(path);
    if (QFile::rename(path, bad) || QFile::copy(path, bad)) {
        KIV_LOG(2, "Configuration file %s cannot be read (%s); kept as %s, defaults loaded\n",
                qPrintable(path), qPrintable(problem), qPrintable(bad));
        return bad;
    }
    KIV_LOG(2,
            "Configuration file %s cannot be read (%s) and could not be kept as %s; "
            "defaults loaded\n",
            qPrintable(path), qPrintable(problem), qPrintable(bad));
    return QString();
}

// The copy setAsidePath made last for `path`: the latest stamp, of one stamp the highest
// count. Empty when there is none.
QString lastSetAsideCopy(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    static const QRegularExpression tail(QStringLiteral("^(\\d{8}-\\d{6})(?:-(\\d+))?\\.bad$"));
    QString last;
    QString lastStamp;
    int lastCount = 0;
    const QStringList names =
        info.dir().entryList({prefix + QStringLiteral("*.bad")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = tail.match(name.mid(prefix.size()));
        if (!match.hasMatch())
            continue;
        const QString stamp = match.captured(1);
        const int count = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        if (last.isEmpty() || stamp > lastStamp || (stamp == lastStamp && count > lastCount)) {
            last = name;
            lastStamp = stamp;
            lastCount = count;
        }
    }
    return last.isEmpty() ? QString() : info.dir().filePath(last);
}

bool sameContent(const QString &one, const QString &other)
{
    QFile a(one);
    QFile b(other);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    return a.readAll() == b.readAll();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// One line per field whose text the repair changed. The old text is the file's own where
// it has one: a number that did not convert reads as -32767, which the file never said.
// Fields `kept` names were refused, not changed: the file keeps them, and they are told
// apart (notLoggingLines).
void noteRepairs(const QString &where, const QObject &asRead, const QObject &repaired,
                 const std::function<QString(const QString &)> &fileText, QStringList &changes,
                 const std::function<bool(const QString &)> &kept = nullptr)
{
    const QList<QPair<QString, QString>> before = objectFieldTexts(asRead);
    const QList<QPair<QString, QString>> after = objectFieldTexts(repaired);
    for (int i = 0; i < before.size() && i < after.size(); ++i) {
        if (before.at(i).second == after.at(i).second || (kept && kept(before.at(i).first)))
            continue;
        const QString inFile = fileText(before.at(i).first).trimmed();
        changes.append(QStringLiteral("%1%2 %3 changed to %4")
                           .arg(where, before.at(i).first,
                                quoted(inFile.isEmpty() ? before.at(i).second : inFile),
                                quoted(after.at(i).second)));
    }
}

// What repair() changed in `asRead`, read back from the document where it can be.
QStringList repairsOf(const SystemConfig &asRead, const SystemConfig &repaired,
                      ConfigQuery &query)
{
    QStringList changes;
    noteRepairs(QStringLiteral("System settings: "), asRead, repaired,
                [&query](const QString &field) {
                    return query.field(ConfigQuery::SectionSystem, field);
                },
                changes);
    const QList<InstrumentConfig> instruments = asRead.getInstruments();
    for (const InstrumentConfig &instrument : instruments) {
        const QString name = instrument.getName();
        if (!repaired.hasInstrument(name))
            continue;
        const InstrumentConfig fixed = repaired.getInstrument(name);
        noteRepairs(
            QStringLiteral("Instrument %1: ").arg(quoted(name)), instrument, fixed,
            [&query, &name](const QString &field) {
                query.bindInstrumentId(name);
                return query.field(ConfigQuery::SectionInstrument, field);
            },
            changes, [&fixed](const QString &field) { return fixed.isValueRefused(field); });
        const QList<AgConfig> groups = instrument.getAgConfigs();
        for (const AgConfig &group : groups) {
            const QString agName = group.getName();
            noteRepairs(QStringLiteral("Instrument %1, audiogroup %2: ")
                            .arg(quoted(name), quoted(agName)),
                        group, fixed.getAgConfig(agName),
                        [&query, &name, &agName](const QString &field) {
                            query.bindInstrumentId(name);
                            query.bindAgName(agName);
                            return query.field(ConfigQuery::SectionAudioGroup, field);
                        },
                        changes);
        }
    }
    noteRepairs(QStringLiteral("SMTP settings: "), asRead.getSMTPConfig(),
                repaired.getSMTPConfig(),
                [&query](const QString &field) {
                    return query.field(ConfigQuery::SectionSmtp, field);
                },
                changes);
    return changes;
}

// A refused address or port is not changed in the file: the meter does not log until the
// user saves a valid one, and is told how.
QStringList notLoggingLines(const SystemConfig &config)
{
    QStringList lines;
    const QList<InstrumentConfig> instruments = config.getInstruments();
    for (const InstrumentConfig &instrument : instruments) {
        if (!instrument.getRefusedAtLoad().isEmpty())
            lines << QStringLiteral("Instrument %1: %2")
                         .arg(quoted(instrument.getName()), instrument.refusedValueNotice());
    }
    return lines;
}

// The audiogroup databases directly in the data folder, by name.
QStringList audiogroupDatabases()
{
    return QDir(getDataFolderPath())
        .entryList({QStringLiteral("I__*A__*_kivDb.db")}, QDir::Files, QDir::Name);
}

} // namespace

SystemConfig loadSystemConfigFromFile(const QString &name, ConfigLoadNotes *notes)
{
    ConfigLoadNotes found;
    SystemConfig result;
    QFile file(getDataFolderPath() + QStringLiteral("/") + name);
    if (file.exists()) {
        // When it cannot be opened, the query says so.
        file.open(QIODevice::ReadOnly);
        ConfigQuery query(&file, ConfigQuery::ModeFocus);
        if (!query.hasConfigDocument()) {
            found.unreadable = query.problem();
            found.keptCopy = keepBadFile(file, query.problem());
        } else {
            readObjectFields(result, query, ConfigQuery::SectionSystem);
            readInstruments(result, query);
            leaveOutUnusableAgDbFiles(result, &found.changes);
            QStringList rangeChanges;
            readRangeSettings(result, query, &rangeChanges);
            found.changes += rangeChanges;
            result.setSMTPConfig(SMTPConfig::fromXml(query));
            result.setReportConfig(ReportConfig::fromXml(query));
            readContacts(result, query);
            const SystemConfig asRead = result;
            repair(result);
            const QStringList repairs = repairsOf(asRead, result, query);
            for (const QString &line : repairs)
                KIV_LOG(3, "Configuration value repaired: %s\n", qUtf8Printable(line));
            found.changes += repairs;
            found.notLogging = notLoggingLines(result);
            file.close();
            if (!found.changes.isEmpty()) {
                // A later save writes the repaired values over the file.
                // A file left as it was on purpose (a refused address or port stays until
                // a valid one is saved) is found again at every start: one copy of it.
                const QString earlier = lastSetAsideCopy(file.fileName());
                const QString copy = setAsidePath(file.fileName());
                if (!earlier.isEmpty() && sameContent(earlier, file.fileName())) {
                    found.keptCopy = earlier;
                    KIV_LOG(3, "Configuration file %s as it was is kept as %s already\n",
                            qPrintable(file.fileName()), qPrintable(earlier));
                } else if (QFile::copy(file.fileName(), copy)) {
                    found.keptCopy = copy;
                    KIV_LOG(3, "Configuration file %s as it was is kept as %s\n",
                            qPrintable(file.fileName()), qPrintable(copy));
                } else {
                    KIV_LOG(2, "Configuration file %s could not be kept as %s\n",
                            qPrintable(file.fileName()), qPrintable(copy));
                }
            }
            if (notes)
                *notes = found;
            return result;
        }
    } else {
        // A first start has none; a folder with databases had one, and its meters are gone.
        found.databasesWithoutFile = audiogroupDatabases();
        if (!found.databasesWithoutFile.isEmpty())
            KIV_LOG(2,
                    "Configuration file %s not found, but the data folder holds %lld audiogroup "
                    "databases (%s); defaults loaded, without meters; the databases are kept as "
                    "they are\n",
                    qUtf8Printable(file.fileName()),
                    static_cast<long long>(found.databasesWithoutFile.size()),
                    qUtf8Printable(found.databasesWithoutFile.join(QStringLiteral(", "))));
    }
    repair(result);
    if (notes)
        *notes = found;
    return result;
}

QString setAsidePath(const QString &path)
{
    const QString stamped =
        path + QLatin1Char('.') +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = stamped + QStringLiteral(".bad");
    for (int count = 2; QFile::exists(candidate); ++count)
        candidate = stamped + QStringLiteral("-%1.bad").arg(count);
    return candidate;
}

QString ConfigLoadNotes::alertText() const
{
    // Long paths break after their separators instead of running out of the box.
    auto breakable = [](const QString &path) {
        QString text = QDir::toNativeSeparators(path);
        return text.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
    };
    QString text;
    if (!databasesWithoutFile.isEmpty()) {
        constexpr int kShown = 8;
        const int count = databasesWithoutFile.size();
        text = QStringLiteral("No configuration file %1 was found in the data folder %2, which "
                              "holds the %3:")
                   .arg(systemConfigFileName(), breakable(getDataFolderPath()),
                        count == 1 ? QStringLiteral("database of 1 audiogroup")
                                   : QStringLiteral("databases of %1 audiogroups").arg(count));
        for (int i = 0; i < count && i < kShown; ++i)
            text += QStringLiteral("\n") + databasesWithoutFile.at(i);
        if (count > kShown)
            text += QStringLiteral("\n... and %1 more (see log.txt)").arg(count - kShown);
        text += QStringLiteral("\n\nKIV started with default settings, without its meters. The "
                               "databases are kept as they are: add the meters again with ADD, "
                               "and logging goes on in their database files. Or close KIV, put a "
                               "copy of %1 back into the data folder and start KIV again.")
                    .arg(systemConfigFileName());
        return text;
    }
    if (!unreadable.isEmpty()) {
        text = QStringLiteral("The configuration file could not be read (%1). KIV started "
                              "with default settings, without its meters.")
                   .arg(unreadable);
    } else if (!changes.isEmpty()) {
        // The box stays readable; log.txt has every line.
        constexpr int kShown = 8;
        text = QStringLiteral("Values of the configuration file could not be used as they "
                              "were and were changed:");
        for (int i = 0; i < changes.size() && i < kShown; ++i)
            text += QStringLiteral("\n") + changes.at(i);
        if (changes.size() > kShown)
            text += QStringLiteral("\n... and %1 more (see log.txt)").arg(changes.size() - kShown);
    }
    if (!notLogging.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += notLogging.join(QStringLiteral("\n\n"));
    }
    // Nothing was changed or set aside when only refused values were found.
    if (unreadable.isEmpty() && changes.isEmpty())
        return text;
    if (keptCopy.isEmpty())
        text += QStringLiteral("\n\nThe file as it was could not be kept.");
    else
        text += QStringLiteral("\n\nThe file as it was is kept as %1").arg(breakable(keptCopy));
    return text;
}

SystemConfig loadSystemConfigFromInputDocument(QIODevice *document)
{
    SystemConfig result;
    ConfigQuery query(document, ConfigQuery::ModeInputDocument);
    if (!query.hasConfigDocument()) {
        KIV_LOG(2, "Configuration copy cannot be read (%s); defaults used\n",
                qPrintable(query.problem()));
    } else {
        readObjectFields(result, query, ConfigQuery::SectionSystem);
        readInstruments(result, query);
        result.setSMTPConfig(SMTPConfig::fromXml(query));
        result.setReportConfig(ReportConfig::fromXml(query));
        readRangeSettings(result, query);
        readContacts(result, query);
    }
    repair(result);
    return result;
}
