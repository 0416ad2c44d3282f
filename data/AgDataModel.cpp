/*
 * Implements the public side of a store. Every operation runs inside guarded, opens the file
 * lazily through open and openOnce, then calls the matching virtual implementation hook. openOnce
 * paces retries with m_failedOpen, closes the connection first when a reopen was requested, checks
 * the database, and loads the cache from events, recent rows and oldest timestamps read from the
 * file. Writes open through openForWrite, and every failure reaches the caller as a code in err.
 */
#include "AgDataModel.h"

#include "AgDataVector.h"
#include "KivTypes.h"
#include "ORQLogging.h"

#include <exception>
#include <utility>

namespace {

// Runs one store operation so that no exception leaves the store: a failure is logged and
// answered with -1 and the operation's empty value.
template <typename Result, typename Call>
Result guarded(const AgDataModel &model, const char *operation, int *err, Result failed,
               Call &&call)
{
    // err must not be null; every caller passes either its own pointer or a local. Exceptions not
    // derived from std::exception are not caught here.
    try {
        return call();
    } catch (const std::exception &e) {
        KIV_LOG(2, "AgDataModel[%s][%s] %s failed: %s\n",
                qPrintable(model.getInstrumentConfig().getName()),
                qPrintable(model.getAgConfig().getName()), operation, e.what());
        *err = -1;
        return failed;
    }
}

} // namespace

AgDataModel::AgDataModel(const InstrumentConfig &instrumentConfig, const AgConfig &agConfig,
                         bool levelZeroOnly, const QString &targetPath)
    : m_instrumentConfig(instrumentConfig), m_agConfig(agConfig), m_levelZeroOnly(levelZeroOnly),
      m_targetPath(targetPath)
{
}

AgDataModel::~AgDataModel() = default;

int AgDataModel::open()
{
    int err = 0;
    // The local err only exists to give guarded somewhere to write; the result is openOnce's code,
    // or -1 if it threw.
    return guarded(*this, "open", &err, -1, [&] { return openOnce(); });
}

int AgDataModel::openForWrite()
{
    const int opened = open();
    // A reason is the write's own: one an earlier write left would be told for it.
    if (opened == 0)
        m_writeProblem.clear();
    return opened;
}

void AgDataModel::reopenLater()
{
    m_reopenRequested = true;
}

int AgDataModel::openOnce()
{
    // This is the fast path: the file is already open and no reopen was requested.
    if (m_opened && !m_reopenRequested)
        return 0;
    // Starting the timer here makes the fresh open wait a full pacing period. For example, with
    // pacing at 5000 ms, the check below answers -1 until 5000 ms have passed.
    if (m_reopenRequested) {
        // A write was refused (a read-only file, a file replaced or gone): the connection
        // keeps what it found at its open, so only a new one sees a repair.
        m_reopenRequested = false;
        closeDatabase();
        m_opened = false;
        m_failedOpen.start();
    }
    // Tried again at a modest pace, not at every request of the meter's thread.
    if (m_reopenPacingMs > 0 && m_failedOpen.isValid() &&
        !m_failedOpen.hasExpired(m_reopenPacingMs))
        return -1;
    if (openDatabase() != 0) {
        m_failedOpen.start();
        return -1;
    }
    // After a success, a later failure starts the pacing from scratch.
    m_failedOpen.invalidate();
    // The next call opens again from scratch: a half-done open keeps neither the connection
    // nor its statements (opening over them would leak them at every retry).
    auto failed = [this] {
        closeDatabase();
        m_failedOpen.start();
        return -1;
    };
    if (checkDatabase() != 0)
        return failed();
    int err = 0;
    // The cache is not filled yet, so this read goes to the file (fromCache false).
    const std::vector<AgEvent> events = readAllEvents(&err, false);
    if (err != 0)
        return failed();
    QMap<int, std::vector<AgData>> rows;
    QMap<int, qint64> oldest;
    for (int level = 0; level < kZoomLevelCount; ++level) {
        // A level-zero-only store reads only level 0; the cache keeps the other levels empty.
        if (m_levelZeroOnly && level > 0)
            break;
        rows.insert(level, readRecentData(level, &err, false));
        if (err != 0)
            return failed();
        oldest.insert(level, readMinTimestamp(level, &err, false));
        if (err != 0)
            return failed();
    }
    // The cache is filled before m_opened is set, so any failure above leaves the model unopened
    // and the next call retries.
    m_cache.init(oldest, events, rows);
    m_opened = true;
    return 0;
}

AgStoreResult AgDataModel::insertData(AgDataVector *batch, bool deriveEvents, int *err)
{
    // guarded gets a dummy here so that err is written once, from the result's code, whether the
    // store succeeded, the open was refused or an exception gave AgStoreResult(-1).
    int ignored = 0;
    AgStoreResult result = guarded(*this, "insertData", &ignored, AgStoreResult(-1), [&] {
        const int opened = openForWrite();
        return opened == 0 ? storeData(batch, deriveEvents) : AgStoreResult(opened);
    });
    if (err)
        *err = result.getCode();
    return result;
}

void AgDataModel::insertEvents(const std::vector<AgEvent> &events, int *err)
{
    int ignored = 0;
    // code points at err or a local. It gets open's code, then the implementation's, or -1 from
    // guarded on an exception.
    int *code = err ? err : &ignored;
    guarded(*this, "insertEvents", code, 0, [&] {
        if ((*code = openForWrite()) == 0)
            storeEvents(events, code);
        return 0;
    });
}

void AgDataModel::saveConfig(const AgDbConfig &row, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    guarded(*this, "saveConfig", code, 0, [&] {
        if ((*code = openForWrite()) == 0)
            storeConfig(row, code);
        return 0;
    });
}

void AgDataModel::backupPrograms(const std::vector<Program> &programs, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    guarded(*this, "backupPrograms", code, 0, [&] {
        if ((*code = openForWrite()) == 0)
            backupProgramData(programs, code);
        return 0;
    });
}

qint64 AgDataModel::getMaxTimestamp(int level, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    // The read hooks are asked to answer from the cache (fromCache true) only after open
    // succeeded; on failure -1 is returned with open's code.
    return guarded(*this, "getMaxTimestamp", code, qint64(-1), [&]() -> qint64 {
        if ((*code = open()) != 0)
            return -1;
        return readMaxTimestamp(level, code, true);
    });
}

qint64 AgDataModel::getMinTimestamp(int level, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getMinTimestamp", code, qint64(-1), [&]() -> qint64 {
        if ((*code = open()) != 0)
            return -1;
        return readMinTimestamp(level, code, true);
    });
}

AgData AgDataModel::getLastData(int level, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getLastData", code, AgData(), [&]() -> AgData {
        if ((*code = open()) != 0)
            return AgData();
        // readLastData and readData take no fromCache flag, so where they read from is the
        // implementation's choice.
        return readLastData(level, code);
    });
}

AgDataVector *AgDataModel::getData(int level, qint64 from, qint64 to, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getData", code, static_cast<AgDataVector *>(nullptr),
                   [&]() -> AgDataVector * {
                       if ((*code = open()) != 0)
                           return nullptr;
                       return readData(level, from, to, code);
                   });
}

AgDbConfig AgDataModel::getLatestConfig(int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getLatestConfig", code, AgDbConfig(), [&]() -> AgDbConfig {
        if ((*code = open()) != 0)
            return AgDbConfig();
        return readLatestConfig(code);
    });
}

Program AgDataModel::getProgram(int mode, qint64 time, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getProgram", code, Program(), [&]() -> Program {
        if ((*code = open()) != 0)
            return Program();
        return readProgram(mode, time, code);
    });
}

std::vector<Program> AgDataModel::getPrograms(int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getPrograms", code, std::vector<Program>(),
                   [&]() -> std::vector<Program> {
                       if ((*code = open()) != 0)
                           return {};
                       return readPrograms(code);
                   });
}

std::vector<AgEvent> AgDataModel::getAllEvents(int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getAllEvents", code, std::vector<AgEvent>(),
                   [&]() -> std::vector<AgEvent> {
                       if ((*code = open()) != 0)
                           return {};
                       return readAllEvents(code, true);
                   });
}

std::vector<AgEvent> AgDataModel::getEvents(qint64 from, qint64 to, int *err)
{
    int ignored = 0;
    int *code = err ? err : &ignored;
    return guarded(*this, "getEvents", code, std::vector<AgEvent>(), [&]() -> std::vector<AgEvent> {
        if ((*code = open()) != 0)
            return {};
        return readEvents(from, to, code, true);
    });
}

void AgDataModel::updateConfig(const InstrumentConfig &instrumentConfig, const AgConfig &agConfig)
{
    int ignored = 0;
    guarded(*this, "updateConfig", &ignored, 0, [&] {
        // The members are set before the hook runs, so the names guarded logs and the getters
        // report are the new ones even if applyConfigs throws.
        m_instrumentConfig = instrumentConfig;
        m_agConfig = agConfig;
        // The hook receives temporary copies of the members; its return code is discarded, and no
        // err reaches the caller.
        return applyConfigs(InstrumentConfig(m_instrumentConfig), AgConfig(m_agConfig));
    });
}
