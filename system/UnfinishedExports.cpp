#include "UnfinishedExports.h"

#include <ExportPartFiles.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfig.h>
#include <TransferMarks.h>

#include <QDir>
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

// What became of the temporary file, as a clause of the text; empty when there was none.
QString partClause(ExportPartFiles::LeftOver part, const QString &target)
{
    const QString shown = QDir::toNativeSeparators(ExportPartFiles::partPathOf(target));
    if (part == ExportPartFiles::LeftOver::Removed)
        return QStringLiteral(", and its incomplete copy \"%1\" was removed").arg(shown);
    if (part == ExportPartFiles::LeftOver::NotRemoved)
        return QStringLiteral("; its incomplete copy \"%1\" could not be removed").arg(shown);
    return QString();
}

// What the start tells of an export that the last run did not see end; its temporary file
// goes (part: what became of it).
QString unfinished(const TransferMark &mark, const ExportPartFiles::MarkDetail &detail,
                   const QString &what, bool *completed, ExportPartFiles::LeftOver *part)
{
    // The file the export made holds the target's name only once it was whole, and then
    // none is left under the temporary name: a remount may give the target the number the
    // temporary file had.
    *completed = !mark.otherPath.isEmpty() && !detail.partIdentity.isEmpty() &&
                 ExportPartFiles::fileIdentity(mark.otherPath) == detail.partIdentity &&
                 !nameTaken(ExportPartFiles::partPathOf(mark.otherPath));
    if (*completed)
        return QStringLiteral("The export of %1 to \"%2\" completed before KIV ended.")
            .arg(what, QDir::toNativeSeparators(mark.otherPath));
    if (mark.otherPath.isEmpty())
        return QStringLiteral("The export of %1 did not finish: KIV ended during the copy.")
            .arg(what);
    const QString target = QDir::toNativeSeparators(mark.otherPath);
    const QString kept = nameTaken(mark.otherPath) ? QStringLiteral("was left as it was")
                                                   : QStringLiteral("was not written");
    *part = ExportPartFiles::removeLeftOver(mark.otherPath, detail.partIdentity);
    return QStringLiteral("The export of %1 to \"%2\" did not finish: KIV ended during the "
                          "copy. \"%2\" %3%4.")
        .arg(what, target, kept, partClause(*part, mark.otherPath));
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
        const ExportPartFiles::MarkDetail detail = ExportPartFiles::readMarkDetail(mark.detail);
        // Files on a medium still away, for a later start or export to look for.
        QList<ExportPartFiles::LeftPart> stillLeft;
        // One that ended while the last run went on was told then.
        if (!detail.partLeftBehind || mark.otherPath.isEmpty()) {
            bool completed = false;
            ExportPartFiles::LeftOver part = ExportPartFiles::LeftOver::None;
            const QString text = unfinished(mark, detail, what, &completed, &part);
            KIV_LOG(completed ? 4 : 2, "%s\n", qUtf8Printable(text));
            // The user who removed the audiogroup ended its export.
            if (!audiogroup.isEmpty())
                told.append(completed
                                ? text
                                : text + QStringLiteral(" Please export the audiogroup again."));
            // Without the identity, the export had made no file or removed it.
            const ExportPartFiles::LeftPart own{mark.otherPath, detail.partIdentity};
            if (!completed && part == ExportPartFiles::LeftOver::None &&
                !own.identity.isEmpty() && ExportPartFiles::mediumAway(own))
                stillLeft.append(own);
        }
        // Told when their exports ended: the log alone says what became of them. After the
        // export above, whose own file may have the name of one of them.
        for (const ExportPartFiles::LeftPart &left : ExportPartFiles::partsLeftBehind(mark)) {
            if (!ExportPartFiles::removePartLeftBehind(what, left, true))
                stillLeft.append(left);
        }
        if (!stillLeft.isEmpty()) {
            QString problem;
            if (!ExportPartFiles::keepNotes(mark.dbPath, stillLeft, &problem))
                KIV_LOG(2,
                        "Export: %s could not keep the notes of incomplete copies left on media "
                        "that are away (%s); they are not looked for again\n",
                        qUtf8Printable(mark.markerPath), qUtf8Printable(problem));
        } else if (!ExportMarker::remove(mark.dbPath)) {
            KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(mark.markerPath));
        }
    }
    return told.join(QStringLiteral("\n\n"));
}
