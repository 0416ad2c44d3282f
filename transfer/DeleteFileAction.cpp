#include "DeleteFileAction.h"

#include <KivUtils.h>
#include <ORQLogging.h>

#include <QFileInfo>
#include <QStringList>

DeleteFileAction::DeleteFileAction() = default;

DeleteFileAction::~DeleteFileAction() = default;

int DeleteFileAction::execute(const QString &absoluteFilePath)
{
    // What SQLite keeps beside a backup goes with it: a journal left behind would be
    // replayed over a file made later at the same path. A file that was gone already is
    // not counted as removed.
    const bool existed = QFileInfo::exists(absoluteFilePath);
    QStringList stayed;
    if (removeDatabaseFiles(absoluteFilePath, &stayed))
        return existed ? 0 : -1;
    KIV_LOG(2, "Backup file %s could not be removed: %s stayed\n", qUtf8Printable(absoluteFilePath),
            qUtf8Printable(stayed.join(QStringLiteral(", "))));
    return -1;
}
