/*
 * Undoes, at start, each import that a marker on disk shows the last run did not finish. A first
 * pass checks every marker against the configuration, matching by file name, and drops the
 * imported audiogroups of each file that no logging audiogroup shares. The configuration is then
 * saved once, and only if it changed. A second pass removes each such file's database files and
 * its marker, logs every case and gathers the start-up box's text. A marker goes only once the
 * save succeeded and the files were removed, so any failure leaves it for the next start to repeat
 * the work.
 */
#include "UnfinishedImports.h"

#include "ConfigFileSave.h"

#include <TransferMarks.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QStringList>

namespace {

using Names = QList<QPair<QString, QString>>;

struct Unfinished
{
    ImportMarker::Found mark;
    // The imported audiogroups on that file (one, unless names sanitise alike).
    Names imported;
    // An audiogroup of the configuration that logs into that file: it is not touched.
    bool loggedInto = false;
};

// Matches on the file name alone, as agDbFileName gives it, not on the full path. Both fields can
// be set for one file, for example an imported entry and a logging entry whose names sanitise
// alike; clear then treats the file as logged into and leaves it alone.
Unfinished inspect(const ImportMarker::Found &mark, const SystemConfig &config)
{
    Unfinished found;
    found.mark = mark;
    const QString fileName = QFileInfo(mark.dbPath).fileName();
    for (const InstrumentConfig &instrument : config.getInstruments()) {
        for (const AgConfig &agConfig : instrument.getAgConfigs()) {
            if (agDbFileName(instrument.getName(), agConfig.getName()) != fileName)
                continue;
            if (agConfig.getImported())
                found.imported.append(qMakePair(instrument.getName(), agConfig.getName()));
            else
                found.loggedInto = true;
        }
    }
    return found;
}

// The hasInstrument check guards the lookup against a meter that is no longer in the
// configuration.
void removeFrom(SystemConfig &config, const Names &names)
{
    for (const QPair<QString, QString> &name : names) {
        config.removeAgConfig(name.first, name.second);
        // As when the user removes an instrument's last audiogroup.
        if (config.hasInstrument(name.first) &&
            config.getInstrument(name.first).getAgConfigCount() == 0)
            config.removeInstrument(name.first);
    }
}

// Logs every path that removeDatabaseFiles reports as left in place, and passes its result on.
bool removeDbFiles(const QString &dbPath)
{
    QStringList stayed;
    const bool removed = removeDatabaseFiles(dbPath, &stayed);
    for (const QString &path : qAsConst(stayed))
        KIV_LOG(2, "Import: could not remove %s\n", qUtf8Printable(path));
    return removed;
}

// Falls back to "a file" when the marker recorded no source path.
QString sourceText(const ImportMarker::Found &mark)
{
    return mark.otherPath.isEmpty()
               ? QStringLiteral("a file")
               : QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(mark.otherPath));
}

QString namesText(const Names &names)
{
    QStringList texts;
    for (const QPair<QString, QString> &name : names)
        texts.append(QStringLiteral("%1 %2").arg(name.first, name.second));
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString UnfinishedImports::clear(SystemConfig &config)
{
    QList<Unfinished> unfinished;
    bool changed = false;
    for (const ImportMarker::Found &mark : ImportMarker::findAll()) {
        unfinished.append(inspect(mark, config));
        // The configuration changes only for a file that no logging audiogroup uses and that some
        // imported entry points at. A marker with neither is still handled below: its files go.
        if (!unfinished.last().loggedInto && !unfinished.last().imported.isEmpty()) {
            removeFrom(config, unfinished.last().imported);
            changed = true;
        }
    }
    // The entries go first: a kill from here on leaves the marks for the next start.
    const bool saved = !changed || ConfigFileSave::save(config) == 0;
    QStringList told;
    for (const Unfinished &import : unfinished) {
        const QString source = sourceText(import.mark);
        // No entry was removed for this file, so its marker goes even when the save failed;
        // nothing is said in the start-up box.
        if (import.loggedInto) {
            // Not the import's own file: an audiogroup logs into it.
            KIV_LOG(2, "Import of %s did not finish; %s is kept: a logging audiogroup uses it\n",
                    qUtf8Printable(source), qUtf8Printable(import.mark.dbPath));
            if (!ImportMarker::remove(import.mark.dbPath))
                KIV_LOG(2, "Import: could not remove %s\n", qUtf8Printable(import.mark.markerPath));
            continue;
        }
        // The files go even when the save failed; the marker then stays, so the next start drops
        // the entries from the configuration again.
        const bool removed = removeDbFiles(import.mark.dbPath);
        if (saved && removed && !ImportMarker::remove(import.mark.dbPath))
            KIV_LOG(2, "Import: could not remove %s\n", qUtf8Printable(import.mark.markerPath));
        if (!removed) {
            // The mark stays: the next start tries again. Until then the file stands in the
            // way of a new import of the same audiogroup.
            const QString file = QDir::toNativeSeparators(import.mark.dbPath);
            KIV_LOG(2,
                    "Import of %s did not finish; its incomplete database %s could not be "
                    "removed. The next start tries again; then the file must be imported again\n",
                    qUtf8Printable(source), qUtf8Printable(file));
            told.append(QStringLiteral("The import of %1 did not finish; its incomplete database "
                                       "%2 could not be removed. The next start tries again; "
                                       "please import the file again after that.")
                            .arg(source, file));
            continue;
        }
        // With no imported entry pointing at the file, there is no audiogroup to name.
        const QString what = import.imported.isEmpty()
                                 ? QStringLiteral("what it had copied was removed")
                                 : QStringLiteral("its incomplete audiogroup %1 was removed")
                                       .arg(namesText(import.imported));
        KIV_LOG(2, "Import of %s did not finish; %s. The file must be imported again\n",
                qUtf8Printable(source), qUtf8Printable(what));
        told.append(QStringLiteral("The import of %1 did not finish; %2. Please import the "
                                   "file again.")
                        .arg(source, what));
    }
    if (!saved)
        KIV_LOG(2, "Configuration without the unfinished imports not written; the next start "
                   "removes them again\n");
    return told.join(QStringLiteral("\n\n"));
}
