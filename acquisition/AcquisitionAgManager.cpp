/*
 * Keeps one heap-allocated AcquisitionAg per audiogroup name in m_records and owns them. update()
 * stores the meter's flag and configuration, then sync() makes the records match the configured
 * names. A name already present keeps its record, with its status and the configurations it was
 * made with. The per-name setters route controller events to a record and quietly drop names with
 * no record. getStatusList() and hasStatus() let a caller publish copies and later check whether
 * anything has changed since.
 */
#include "AcquisitionAgManager.h"

AcquisitionAgManager::AcquisitionAgManager() = default;

AcquisitionAgManager::~AcquisitionAgManager()
{
    // Every record was allocated by sync() and is owned here.
    qDeleteAll(m_records);
    m_records.clear();
}

AcquisitionAg *AcquisitionAgManager::find(const QString &name) const
{
    // Answers nullptr for an unknown name. Every per-name setter below therefore does nothing for
    // a name outside the configuration.
    return m_records.value(name, nullptr);
}

void AcquisitionAgManager::update(bool acquisitionFlag, const InstrumentConfig &instrumentConfig)
{
    m_acquisitionFlag = acquisitionFlag;
    m_instrumentConfig = instrumentConfig;
    // Must come after the assignment, since sync() reads m_instrumentConfig and the flag.
    sync();
}

void AcquisitionAgManager::sync()
{
    const QList<AgConfig> configs = m_instrumentConfig.getAgConfigs();
    for (const AgConfig &config : configs) {
        // An existing record is not replaced. Its status survives a reconfiguration, but it keeps
        // the configurations it was created with.
        if (!m_records.contains(config.getName()))
            m_records.insert(config.getName(), new AcquisitionAg(m_instrumentConfig, config));
    }
    // Names are gathered first and deleted after the loop, because taking entries from the map
    // while iterating it would invalidate the iterator.
    QStringList gone;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (!m_instrumentConfig.hasAgConfig(it.key()))
            gone.append(it.key());
    }
    for (const QString &name : qAsConst(gone))
        delete m_records.take(name);
}

// Imported groups never count. Any other group with a valid time stamp makes the answer true.
bool AcquisitionAgManager::hasReadyAudioGroups() const
{
    for (const AcquisitionAg *record : m_records) {
        if (record->hasTimestamp() && !record->isImported())
            return true;
    }
    return false;
}

QMap<QString, QString> AcquisitionAgManager::getLastTimestamps() const
{
    QMap<QString, QString> result;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (it.value()->hasTimestamp() && !it.value()->isImported())
            result.insert(it.key(), it.value()->getLastTimestampText());
    }
    return result;
}

// The complement of getLastTimestamps() among non-imported groups: those still waiting for a time
// stamp.
QStringList AcquisitionAgManager::getWaitingAudioGroups() const
{
    QStringList result;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (!it.value()->hasTimestamp() && !it.value()->isImported())
            result.append(it.key());
    }
    return result;
}

void AcquisitionAgManager::invalidateTimestamps()
{
    for (AcquisitionAg *record : qAsConst(m_records))
        record->invalidateTimestamp();
}

void AcquisitionAgManager::markConnected()
{
    // Walks the configuration rather than the records; after sync() both hold the same names.
    const QList<AgConfig> configs = m_instrumentConfig.getAgConfigs();
    for (const AgConfig &config : configs) {
        if (AcquisitionAg *record = find(config.getName()))
            record->setConnected();
    }
}

void AcquisitionAgManager::setTimestamp(const QString &name, int code, const AgTimestamp &timestamp)
{
    if (AcquisitionAg *record = find(name))
        record->setTimestamp(code, timestamp);
}

void AcquisitionAgManager::onDataReplied(const QString &name, int code)
{
    if (AcquisitionAg *record = find(name))
        record->setReplyResult(code);
}

void AcquisitionAgManager::onStoreResult(const QString &name, int code, int storedSamples)
{
    if (AcquisitionAg *record = find(name))
        record->setStoreResult(code, storedSamples);
}

void AcquisitionAgManager::onFutureSamples(const QString &name, int count, qint64 newest)
{
    if (AcquisitionAg *record = find(name))
        record->addFutureSamples(count, newest);
}

void AcquisitionAgManager::onOldSamples(const QString &name, int count, qint64 from, qint64 to)
{
    if (AcquisitionAg *record = find(name))
        record->addOldSamples(count, from, to);
}

void AcquisitionAgManager::setClockAheadMs(const QString &name, qint64 ms)
{
    if (AcquisitionAg *record = find(name))
        record->setClockAheadMs(ms);
}

void AcquisitionAgManager::setLastGap(const QString &name, qint64 from, qint64 to, qint64 missing)
{
    if (AcquisitionAg *record = find(name))
        record->setLastGap(from, to, missing);
}

void AcquisitionAgManager::setStopCause(const QString &name, const QString &cause,
                                        qint64 noSampleSince, qint64 unansweredSince)
{
    if (AcquisitionAg *record = find(name))
        record->setStopCause(cause, noSampleSince, unansweredSince);
}

void AcquisitionAgManager::setLateReplies(const QString &name, const QString &text)
{
    if (AcquisitionAg *record = find(name))
        record->setLateReplies(text);
}

// Applies to every record, imported ones included: reachability belongs to the meter, not to one
// group.
void AcquisitionAgManager::setUnreachable(bool unreachable)
{
    for (AcquisitionAg *record : qAsConst(m_records))
        record->setUnreachable(unreachable);
}

// A failed data request is charged only to groups that actively acquire. For example, with code 5,
// a logging group A and an imported group B, A gets reply error 5 and StateFailed while B is
// untouched.
void AcquisitionAgManager::onDataReplyFailed(int code)
{
    const QList<AgConfig> configs = m_instrumentConfig.getAgConfigs();
    for (const AgConfig &config : configs) {
        if (!isAcquisitionActive(config.getName()))
            continue;
        if (AcquisitionAg *record = find(config.getName()))
            record->setReplyResult(code);
    }
}

bool AcquisitionAgManager::isAcquisitionActive(const QString &name) const
{
    // Active requires the acquisition flag, a configuration for the name, not imported, and
    // logging enabled.
    if (!m_acquisitionFlag || !m_instrumentConfig.hasAgConfig(name))
        return false;
    const AgConfig config = m_instrumentConfig.getAgConfig(name);
    return !config.getImported() && config.getHasLoggingEnabled();
}

void AcquisitionAgManager::resetStatus()
{
    for (AcquisitionAg *record : qAsConst(m_records))
        record->resetStatus();
}

// Compares position by position in the map's key order, so the list must come from getStatusList()
// over the same names. sameStatus() skips the configurations, so a configuration change alone
// still counts as the same status.
bool AcquisitionAgManager::hasStatus(const QList<AcquisitionAg> &list) const
{
    if (list.size() != m_records.size())
        return false;
    int i = 0;
    for (const AcquisitionAg *record : m_records) {
        if (!record->sameStatus(list.at(i++)))
            return false;
    }
    return true;
}

QList<AcquisitionAg> AcquisitionAgManager::getStatusList() const
{
    QList<AcquisitionAg> result;
    // Each copy shares the record's configurations rather than duplicating them, which keeps
    // publishing cheap.
    for (const AcquisitionAg *record : m_records)
        result.append(*record);
    return result;
}
