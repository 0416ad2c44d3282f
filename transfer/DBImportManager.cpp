/*
 * Imports a source's samples and events into a data model, one time slice per call of process(). A
 * start call only takes a request and builds the source: file-based types 0 and 1, or type 2 from
 * samples already in memory. The first process() call opens the source and reads its first and
 * last time stamps; each later call stores one slice and then advances the read position. A slice
 * that fails is tried again, first with shorter slices if nothing of it was stored, and then
 * against a retry budget. Once the import completes or fails, bulk writes are switched off and the
 * source is deleted on the thread that called process().
 */
#include "DBImportManager.h"

#include "ADBImportSource.h"
#include "SQLiteKIVDBImportSource.h"
#include "SQLiteZQDBImportSource.h"
#include "XMLZQDBImportSource.h"

#include <AAgDataModel.h>
#include <AgConfig.h>
#include <AgDataVector.h>
#include <AgViolations.h>

#include <algorithm>
#include <memory>

namespace {

// Shared by every failure to build or open the source or to read its time bounds.
const char *const kCouldNotRead = "Could not read source DB";

} // namespace

DBImportManager::DBImportManager() = default;

DBImportManager::~DBImportManager()
{
    dropSource();
}

// Types 0 and 1 read the file at the path and type 2 reads the given samples, ignoring the path;
// any other type gives null, which startWith turns into a failure.
ADBImportSource *DBImportManager::createSource(int type, const QString &path,
                                               AgDataVector *samples)
{
    switch (type) {
    case 0:
        return new SQLiteKIVDBImportSource(path);
    case 1:
        return new SQLiteZQDBImportSource(path);
    case 2:
        return new XMLZQDBImportSource(samples);
    default:
        return nullptr;
    }
}

// A request id of -1 means no request is taken.
bool DBImportManager::isImporting() const
{
    return m_requestId != -1 && !m_completed && !m_failed;
}

// Progress is 0 of 100 before the source is open, and afterwards milliseconds past the first time
// stamp; the clamp covers the read position, which starts one before the first stamp.
qint64 DBImportManager::getProgressValue() const
{
    if (!m_opened)
        return 0;
    return std::max<qint64>(0, m_readPosition - m_firstTimestamp);
}

qint64 DBImportManager::getProgressTotal() const
{
    if (!m_opened)
        return 100;
    const qint64 total = m_lastTimestamp - m_firstTimestamp;
    // A source whose first and last stamps are equal reports a total of 1, never 0.
    return total <= 0 ? 1 : total;
}

int DBImportManager::startImport(int requestId, int sourceType, const QString &filePath)
{
    if (sourceType != 0 && sourceType != 1) {
        fail(QStringLiteral("Unknown source type"));
        return -1;
    }
    return start(requestId, sourceType, filePath, nullptr);
}

int DBImportManager::startXmlImport(int requestId, AgDataVector *data, int sourceType)
{
    if (sourceType != 2) {
        fail(QStringLiteral("Unknown source type"));
        return -1;
    }
    return start(requestId, sourceType, QString(), data);
}

int DBImportManager::startXmlStreamImport(int requestId, const XmlSampleList &list, int sourceType)
{
    if (sourceType != 2) {
        fail(QStringLiteral("Unknown source type"));
        return -1;
    }
    // Checked before the source is built, so none is made while another request holds the manager.
    if (m_requestId != -1)
        return -1;
    return startWith(requestId, new XMLZQDBImportSource(list));
}

int DBImportManager::start(int requestId, int sourceType, const QString &path,
                           AgDataVector *samples)
{
    if (m_requestId != -1)
        return -1;
    return startWith(requestId, createSource(sourceType, path, samples));
}

// The request id is taken even when the source is null, so a failed start still holds the manager,
// in a failed state.
int DBImportManager::startWith(int requestId, ADBImportSource *source)
{
    m_requestId = requestId;
    m_source = source;
    if (!m_source) {
        fail(QLatin1String(kCouldNotRead));
        return -1;
    }
    return 0;
}

void DBImportManager::fail(const QString &message)
{
    m_failed = true;
    m_message = message;
}

void DBImportManager::close()
{
    if (m_source)
        m_source->closeSource();
}

void DBImportManager::dropSource()
{
    delete m_source;
    m_source = nullptr;
}

// Each call takes one step: the first opens the source without importing, and each later one
// imports a slice. A call made after the end only drops the source.
void DBImportManager::process(bool checkIAtProgramEndOnly, InstrumentConfig *, AgConfig *agConfig,
                              AAgDataModel *model, AgViolations *violations)
{
    if (m_completed || m_failed) {
        dropSource();
        return;
    }
    if (m_requestId == -1)
        return;
    if (!m_opened) {
        openSource();
    } else if (agConfig) {
        if (model && !m_bulkWrites) {
            model->setBulkWrites(true);
            m_bulkWrites = true;
        }
        importSlice(checkIAtProgramEndOnly, *agConfig, model, violations);
    } else {
        // An open source with no configuration to check against fails the import.
        fail(QStringLiteral("Source data read error"));
    }
    // The source goes on this thread, where it was read.
    if (m_completed || m_failed) {
        if (model && m_bulkWrites) {
            model->setBulkWrites(false);
            m_bulkWrites = false;
        }
        dropSource();
    }
}

void DBImportManager::openSource()
{
    if (!m_source || m_source->openSource() != 0) {
        fail(QLatin1String(kCouldNotRead));
        return;
    }
    int error = 0;
    m_firstTimestamp = m_source->firstTimestamp(&error);
    if (error != 0) {
        fail(QLatin1String(kCouldNotRead));
        return;
    }
    // One before the first stamp, so the first slice begins exactly at it.
    m_readPosition = m_firstTimestamp - 1;
    m_lastTimestamp = m_source->lastTimestamp(&error);
    if (error != 0) {
        fail(QLatin1String(kCouldNotRead));
        return;
    }
    // Both stamps must be positive and in order; a reversed or zero range is invalid data.
    if (m_firstTimestamp <= 0 || m_lastTimestamp <= 0 || m_firstTimestamp > m_lastTimestamp) {
        fail(QStringLiteral("Invalid import data"));
        return;
    }
    m_opened = true;
}

void DBImportManager::importSlice(bool checkIAtProgramEndOnly, const AgConfig &agConfig,
                                  AAgDataModel *model, AgViolations *violations)
{
    // With the budget spent, the message names the store's problem only if the store refused the
    // last attempt.
    if (m_retryBudget < 1) {
        if (!m_storeRefused)
            fail(QStringLiteral("Source data read error"));
        else
            fail(QStringLiteral("Could not store the imported data: %1").arg(m_storeProblem));
        return;
    }
    m_storeRefused = false;
    // With the read position 999, a slice of 30000 ms and a last stamp of 50000, the slice runs
    // from 1000 to min(30999, 50000) = 30999.
    const qint64 from = m_readPosition + 1;
    const qint64 end = std::min(m_readPosition + m_sliceMs, m_lastTimestamp);
    if (from <= 0 || end <= 0 || from > end) {
        fail(QStringLiteral("Source data read error"));
        return;
    }
    // Other source types derive events from their samples, so one data slice covers both. Type 0
    // stores data and then events, and each done flag is kept, so a retry does not store the data
    // part again.
    if (m_source->getSourceType() != 0) {
        if (dataSlice(from, end, checkIAtProgramEndOnly, agConfig, model, violations)) {
            m_dataSliceDone = true;
            m_eventsSliceDone = true;
        }
    } else {
        if (!m_dataSliceDone)
            m_dataSliceDone = dataSlice(from, end, checkIAtProgramEndOnly, agConfig, model,
                                        violations);
        if (m_dataSliceDone && !m_eventsSliceDone)
            m_eventsSliceDone = eventsSlice(from, end, model);
    }
    // Shrinking the slice spends no budget, and m_sliceMs stays short for the rest of the import.
    if (m_dataSliceDone && m_eventsSliceDone) {
        m_dataSliceDone = false;
        m_eventsSliceDone = false;
        m_retryBudget = kRetryBudget;
        m_readPosition = end;
    } else if (!m_dataSliceDone && m_sliceMs > kShortSliceMs) {
        // Nothing of the slice was stored: its short slices from the same place on.
        m_sliceMs = kShortSliceMs;
    } else {
        --m_retryBudget;
    }
    if (m_readPosition >= m_lastTimestamp)
        m_completed = true;
}

bool DBImportManager::dataSlice(qint64 from, qint64 to, bool checkIAtProgramEndOnly,
                                const AgConfig &agConfig, AAgDataModel *model,
                                AgViolations *violations)
{
    if (!model)
        return false;
    int error = 0;
    // The slice read is owned here and deleted on every return.
    std::unique_ptr<AgDataVector> samples(m_source->read(from, to, &error));
    if (error != 0 || !samples)
        return false;
    // The next slice as importSlice will ask for it once this one is stored.
    if (to < m_lastTimestamp)
        m_source->readAhead(to + 1, std::min(to + m_sliceMs, m_lastTimestamp));
    // An own database brings its events table, copied as it is; a meter's samples carry
    // their program events in their event words, from which the store derives the rows.
    const bool deriveEvents = m_source->getSourceType() != 0;
    const AgStoreResult result = model->insertData(samples.get(), deriveEvents);
    if (!result.isStored())
        return storeRefused(model);
    // Violations are updated only from samples the store accepted.
    if (violations)
        violations->update(checkIAtProgramEndOnly, agConfig, samples.get(), -1);
    return true;
}

bool DBImportManager::eventsSlice(qint64 from, qint64 to, AAgDataModel *model)
{
    if (!model)
        return false;
    int error = 0;
    const std::vector<AgEvent> events = m_source->readEventRows(from, to, &error);
    if (error != 0)
        return false;
    // An empty slice of events counts as stored without touching the model.
    if (events.empty())
        return true;
    int result = -1;
    model->insertEvents(events, &result);
    // storeRefused always returns false, so any nonzero result fails this part of the slice.
    return result == 0 || storeRefused(model);
}

bool DBImportManager::storeRefused(AAgDataModel *model)
{
    // A slice of which nothing could be stored (no time stamp the store keeps) is the
    // source's fault: only a reason of the store's blames it.
    m_storeProblem = model->getWriteProblem();
    // An empty problem leaves the refusal to the source, so a spent budget reports a read error.
    m_storeRefused = !m_storeProblem.isEmpty();
    return false;
}
