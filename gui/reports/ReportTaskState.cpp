/*
 * Records one requested report: a key made from its creation time, instrument and source, plus the
 * progress flags and texts that the setters fill in as the task goes on.
 */
#include "ReportTaskState.h"

#include <KivUtils.h>

ReportTaskState::ReportTaskState(const QString &instrumentName, const QString &sourceName)
    : m_creationTime(currentUtcMSecs()), m_instrumentName(instrumentName), m_sourceName(sourceName)
{
}

ReportTaskState::~ReportTaskState() = default;

QString ReportTaskState::getNameKey() const
{
    // With creation time 42, instrument "Mic" and source "Bus", the key is "42_Mic_Bus".
    return QStringLiteral("%1_%2_%3")
        .arg(QString::number(m_creationTime), m_instrumentName, m_sourceName);
}

void ReportTaskState::setFolderOpened(bool opened, const QString &folder)
{
    // An opened folder stores an empty text, so getFolderNotOpened is non-empty only when an
    // answer came and it was a failure.
    m_folderTold = true;
    m_folderNotOpened = opened ? QString() : folder;
}

void ReportTaskState::setOutcome(bool converted, bool failed, const QString &message)
{
    m_converted = converted;
    m_failed = failed;
    m_message = message;
}
