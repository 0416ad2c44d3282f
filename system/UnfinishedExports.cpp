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

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Whether the file at path is one an export writes: made empty, then a database. The mark
// only names it; a file that is something else is not removed.
bool exportsFile(const QString &target, const QString &part)
{
    if (QDir::isRelativePath(target) || isInDataFolderTree(target))
        return false;
    const QFileInfo info(part);
    if (!info.exists())
        return !info.isSymLink();
    QFile file(part);
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(16);
    return header.isEmpty() || header == QByteArray("SQLite format 3", 16);
}

// What became of the temporary file, as a clause of the text; empty when there was none.
QString removePart(const QString &target)
{
    const QString part = DBExportManager::partPathOf(target);
    bool left = false;
    for (const QString &suffix : QStringList{QString()} + sqliteSideFileSuffixes())
        left = left || exists(part + suffix);
    if (!left)
        return QString();
    const QString shown = QDir::toNativeSeparators(part);
    if (!exportsFile(target, part)) {
        KIV_LOG(3, "Export: %s was left as it is: it is not a file an export writes\n",
                qUtf8Printable(shown));
        return QString();
    }
    QStringList stayed;
    if (removeDatabaseFiles(part, &stayed))
        return QStringLiteral(", and its incomplete copy \"%1\" was removed").arg(shown);
    for (const QString &path : qAsConst(stayed))
        KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(path));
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
        if (mark.otherPath.isEmpty()) {
            text = QStringLiteral("The export of %1 did not finish: KIV ended during the copy.")
                       .arg(what);
        } else {
            const QString target = QDir::toNativeSeparators(mark.otherPath);
            const QString kept = exists(mark.otherPath) ? QStringLiteral("was left as it was")
                                                        : QStringLiteral("was not written");
            text = QStringLiteral("The export of %1 to \"%2\" did not finish: KIV ended during "
                                  "the copy. \"%2\" %3%4.")
                       .arg(what, target, kept, removePart(mark.otherPath));
        }
        KIV_LOG(2, "%s\n", qUtf8Printable(text));
        if (!ExportMarker::remove(mark.dbPath))
            KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(mark.markerPath));
        // The user who removed the audiogroup ended its export.
        if (!audiogroup.isEmpty())
            told.append(text + QStringLiteral(" Please export the audiogroup again."));
    }
    return told.join(QStringLiteral("\n\n"));
}
