/*
 * Wraps an owned AgDataModel so the owner can call store operations before a store exists or after
 * init failed. Each forwarding method checks m_model first. With no store it puts -1 in err and
 * returns its result type's empty value; otherwise it passes the arguments and err straight
 * through. close only closes the file, and the store object lives until destruction.
 */
#include "AAgDataModel.h"

#include "AgDataModel.h"
#include "AgDataModelFactory.h"
#include "AgDataVector.h"
#include "ORQLogging.h"

#include <exception>

namespace {

// A null err is allowed; the code is then dropped.
inline void setCode(int *err, int code)
{
    if (err)
        *err = code;
}

} // namespace

AAgDataModel::AAgDataModel() = default;

AAgDataModel::AAgDataModel(AgDataModel *model) : m_model(model) {}

AAgDataModel::~AAgDataModel()
{
    // Whether init built the store or the constructor received it, this object owns it; deleting
    // null does nothing, so a front that never got a store is fine.
    delete m_model;
}

int AAgDataModel::init(int modelType, const InstrumentConfig &instrumentConfig,
                       const AgConfig &agConfig, bool levelZeroOnly, const QString &targetPath)
{
    // A second init is refused, so the existing store and its cache stay in place.
    if (m_model)
        return -1;
    if (modelType != 0)
        return -1;
    m_model = createAgDataModel(modelType, instrumentConfig, agConfig, levelZeroOnly, targetPath);
    // A failed creation leaves m_model null, so every later call keeps answering -1.
    if (!m_model)
        return -1;
    const int opened = m_model->open();
    // An export target that cannot be written must fail here; the audiogroup's own file is
    // retried on every call instead.
    if (levelZeroOnly && opened != 0)
        return opened;
    // For example, if open returns -1 and levelZeroOnly is false, init still returns 0, and the
    // next operation's lazy open tries the file again.
    return 0;
}

AgStoreResult AAgDataModel::insertData(AgDataVector *batch, bool deriveEvents, int *err)
{
    if (!m_model) {
        setCode(err, -1);
        // The result carries the code as well, so callers that pass no err still see -1.
        return AgStoreResult(-1);
    }
    return m_model->insertData(batch, deriveEvents, err);
}

QString AAgDataModel::getWriteProblem() const
{
    return m_model ? m_model->getWriteProblem() : QStringLiteral("no database");
}

void AAgDataModel::setBulkWrites(bool bulk)
{
    // Without a store the request is dropped and is not remembered for a store made later.
    if (m_model)
        m_model->setBulkWrites(bulk);
}

void AAgDataModel::saveConfig(const AgDbConfig &row, int *err)
{
    if (!m_model)
        return setCode(err, -1);
    m_model->saveConfig(row, err);
}

void AAgDataModel::insertEvents(const std::vector<AgEvent> &events, int *err)
{
    if (!m_model)
        return setCode(err, -1);
    m_model->insertEvents(events, err);
}

void AAgDataModel::backupPrograms(const std::vector<Program> &programs, int *err)
{
    if (!m_model)
        return setCode(err, -1);
    m_model->backupPrograms(programs, err);
}

qint64 AAgDataModel::getMaxTimestamp(int level, int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return -1;
    }
    return m_model->getMaxTimestamp(level, err);
}

qint64 AAgDataModel::getMinTimestamp(int level, int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return -1;
    }
    return m_model->getMinTimestamp(level, err);
}

AgData AAgDataModel::getLastData(int level, int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return AgData();
    }
    return m_model->getLastData(level, err);
}

AgDataVector *AAgDataModel::getData(int level, qint64 from, qint64 to, int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return nullptr;
    }
    return m_model->getData(level, from, to, err);
}

AgDbConfig AAgDataModel::getLatestConfig(int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return AgDbConfig();
    }
    return m_model->getLatestConfig(err);
}

Program AAgDataModel::getProgram(int mode, qint64 time, int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return Program();
    }
    return m_model->getProgram(mode, time, err);
}

std::vector<Program> AAgDataModel::getPrograms(int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return {};
    }
    return m_model->getPrograms(err);
}

std::vector<AgEvent> AAgDataModel::getAllEvents(int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return {};
    }
    return m_model->getAllEvents(err);
}

std::vector<AgEvent> AAgDataModel::getEvents(qint64 from, qint64 to, int *err)
{
    if (!m_model) {
        setCode(err, -1);
        return {};
    }
    return m_model->getEvents(from, to, err);
}

void AAgDataModel::close()
{
    if (!m_model)
        return;
    // closeDatabase is called outside the store's guarded wrappers, so a std::exception from it is
    // caught and logged here rather than reaching the owner.
    try {
        m_model->closeDatabase();
    } catch (const std::exception &e) {
        KIV_LOG(2, "AAgDataModel close failed: %s\n", e.what());
    }
}

void AAgDataModel::updateConfig(const InstrumentConfig &instrumentConfig, const AgConfig &agConfig)
{
    // The new configs are passed on without opening the file; with no store they are dropped.
    if (m_model)
        m_model->updateConfig(instrumentConfig, agConfig);
}
