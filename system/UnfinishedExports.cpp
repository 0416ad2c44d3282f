#include "UnfinishedExports.h"

#include <DBExportManager.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfig.h>
#include <TransferMarks.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// "<meter> <audiogroup>" of the configured audiogroup that logs into the file; empty when
// none does any more.
QString audiogroupOf(const QString &dbPath, const SystemConfig &config)
{
    const QString fileName = QFileInfo(dbPath).fileName();
    for (const InstrumentConfig &instrument : config.getInstruments()) {
        for (const AgConfig &agConfig : instrument.getAgConfigs()) {
            if (agDbFileName(instrument.getName(), agConfig.getName()) == fileName)
                return QStringLiteral("%1 %2").arg(instrument.getName(), agConfig.getName());
        }
    }
    return QString();
}

// Whether the file at part is the one the export made (made, the identity the mark holds, if
// any): anything else of that name is the user's, and stays. The identity tells only while the
// file system keeps its numbers; one remounted (a stick, a network share, a reboot) numbers its
// files afresh, and then what the file holds tells.
bool madeByTheExport(const QString &target, const QString &part, const QByteArray &made)
{
    if (QDir::isRelativePath(target) || isInDataFolderTree(target))
        return false;
    return (!made.isEmpty() && DBExportManager::fileIdentity(part) == made) ||
           DBExportManager::isLeftOverExportFile(part);
}

enum class Part { None, Kept, Removed, NotRemoved };

// Removes the temporary file when it is the export's; a file left as it is is logged.
Part removePart(const QString &target, const QByteArray &made)
{
    const QString part = DBExportManager::partPathOf(target);
    if (!nameTaken(part))
        return Part::None;
    const QString shown = QDir::toNativeSeparators(part);
    if (!madeByTheExport(target, part, made)) {
        KIV_LOG(3, "Export: %s was left as it is: it is not the file the export made\n",
                qUtf8Printable(shown));
        return Part::Kept;
    }
    if (QFile::remove(part))
        return Part::Removed;
    KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(shown));
    return Part::NotRemoved;
}

// What became of the temporary file, as a clause of the text; empty when there was none.
QString partClause(Part part, const QString &target)
{
    const QString shown = QDir::toNativeSeparators(DBExportManager::partPathOf(target));
    if (part == Part::Removed)
        return QStringLiteral(", and its incomplete copy \"%1\" was removed").arg(shown);
    if (part == Part::NotRemoved)
        return QStringLiteral("; its incomplete copy \"%1\" could not be removed").arg(shown);
    return QString();
}

// An export that ended while the last run went on, told then, left its temporary file where
// it could not remove it (its medium gone): the file goes if it is back, and the log says so.
void removeLeftBehind(const QString &what, const QString &target, const QByteArray &made)
{
    const Part part = removePart(target, made);
    const QString shown = QDir::toNativeSeparators(DBExportManager::partPathOf(target));
    if (part == Part::Removed)
        KIV_LOG(4,
                "Export: the incomplete copy \"%s\" that the export of %s to \"%s\" left on its "
                "medium in the last run was removed\n",
                qUtf8Printable(shown), qUtf8Printable(what),
                qUtf8Printable(QDir::toNativeSeparators(target)));
    else if (part == Part::None)
        KIV_LOG(3,
                "Export: the incomplete copy \"%s\" that the export of %s to \"%s\" could not "
                "remove in the last run is not there now; should it come back with its medium, "
                "remove it by hand\n",
                qUtf8Printable(shown), qUtf8Printable(what),
                qUtf8Printable(QDir::toNativeSeparators(target)));
}

} // namespace

QString UnfinishedExports::clear(const SystemConfig &config)
{
    QStringList told;
    for (const TransferMark &mark : ExportMarker::findAll()) {
        const QString audiogroup = audiogroupOf(mark.dbPath, config);
        const QString what = audiogroup.isEmpty()
                                 ? QStringLiteral("an audiogroup no longer configured")
                                 : audiogroup;
        const DBExportManager::MarkDetail detail = DBExportManager::readMarkDetail(mark.detail);
        if (detail.partLeftBehind && !mark.otherPath.isEmpty()) {
            removeLeftBehind(what, mark.otherPath, detail.partIdentity);
            if (!ExportMarker::remove(mark.dbPath))
                KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(mark.markerPath));
            continue;
        }
        QString text;
        // The file the export made holds the target's name only once it was whole, and then
        // none is left under the temporary name: a remount may give the target the number the
        // temporary file had.
        const bool completed =
            !mark.otherPath.isEmpty() && !detail.partIdentity.isEmpty() &&
            DBExportManager::fileIdentity(mark.otherPath) == detail.partIdentity &&
            !nameTaken(DBExportManager::partPathOf(mark.otherPath));
        if (completed) {
            text = QStringLiteral("The export of %1 to \"%2\" completed before KIV ended.")
                       .arg(what, QDir::toNativeSeparators(mark.otherPath));
        } else if (mark.otherPath.isEmpty()) {
            text = QStringLiteral("The export of %1 did not finish: KIV ended during the copy.")
                       .arg(what);
        } else {
            const QString target = QDir::toNativeSeparators(mark.otherPath);
            const QString kept = nameTaken(mark.otherPath) ? QStringLiteral("was left as it was")
                                                        : QStringLiteral("was not written");
            text = QStringLiteral("The export of %1 to \"%2\" did not finish: KIV ended during "
                                  "the copy. \"%2\" %3%4.")
                       .arg(what, target, kept,
                            partClause(removePart(mark.otherPath, detail.partIdentity),
                                       mark.otherPath));
        }
        KIV_LOG(completed ? 4 : 2, "%s\n", qUtf8Printable(text));
        if (!ExportMarker::remove(mark.dbPath))
            KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(mark.markerPath));
        // The user who removed the audiogroup ended its export.
        if (!audiogroup.isEmpty())
            told.append(completed ? text
                                  : text + QStringLiteral(" Please export the audiogroup again."));
    }
    return told.join(QStringLiteral("\n\n"));
}
