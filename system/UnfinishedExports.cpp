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

// What became of the temporary file, as a clause of the text; empty when there was none.
QString removePart(const QString &target, const QByteArray &made)
{
    const QString part = DBExportManager::partPathOf(target);
    if (!nameTaken(part))
        return QString();
    const QString shown = QDir::toNativeSeparators(part);
    if (!madeByTheExport(target, part, made)) {
        KIV_LOG(3, "Export: %s was left as it is: it is not the file the export made\n",
                qUtf8Printable(shown));
        return QString();
    }
    if (QFile::remove(part))
        return QStringLiteral(", and its incomplete copy \"%1\" was removed").arg(shown);
    KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(shown));
    return QStringLiteral("; its incomplete copy \"%1\" could not be removed").arg(shown);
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
        QString text;
        // The file the export made holds the target's name only once it was whole, and then
        // none is left under the temporary name: a remount may give the target the number the
        // temporary file had.
        const bool completed = !mark.otherPath.isEmpty() && !mark.detail.isEmpty() &&
                               DBExportManager::fileIdentity(mark.otherPath) == mark.detail &&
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
                       .arg(what, target, kept, removePart(mark.otherPath, mark.detail));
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
