/*
 * Implements the wrappers that gate each virtual read on the open state and normalise its error
 * reporting. Before openSource succeeds, and again after closeSource, every read reports -1 with
 * an empty result. Once closeSource has run, openSource refuses for good.
 */
#include "ADBImportSource.h"

#include <AgDataVector.h>

namespace {

// Callers may pass a null error pointer when they do not need the code.
void setError(int *error, int value)
{
    if (error)
        *error = value;
}

} // namespace

ADBImportSource::ADBImportSource(int sourceType, const QString &filePath)
    : m_sourceType(sourceType), m_filePath(filePath)
{
}

ADBImportSource::~ADBImportSource() = default;

int ADBImportSource::openSource()
{
    if (m_closed)
        return -1;
    const int result = open();
    if (result == 0)
        m_opened = true;
    return result;
}

void ADBImportSource::closeSource()
{
    m_opened = false;
    m_closed = true;
    close();
}

AgDataVector *ADBImportSource::read(qint64 from, qint64 to, int *error)
{
    if (!m_opened) {
        setError(error, -1);
        return nullptr;
    }
    int code = 0;
    AgDataVector *samples = readData(from, to, &code);
    // A non-zero code and a null vector both count as failure. A vector returned together with an
    // error is deleted, so the caller never owns one then.
    if (code != 0 || !samples) {
        delete samples;
        setError(error, -1);
        return nullptr;
    }
    setError(error, 0);
    return samples;
}

std::vector<AgEvent> ADBImportSource::readEventRows(qint64 from, qint64 to, int *error)
{
    if (!m_opened) {
        setError(error, -1);
        return {};
    }
    int code = 0;
    std::vector<AgEvent> events = readEvents(from, to, &code);
    setError(error, code);
    // The code is passed on unchanged, but any events are dropped when it is non-zero.
    return code == 0 ? events : std::vector<AgEvent>();
}

qint64 ADBImportSource::firstTimestamp(int *error)
{
    if (!m_opened) {
        setError(error, -1);
        return -1;
    }
    int code = 0;
    const qint64 value = getFirstTimestamp(&code);
    setError(error, code);
    // -1 stands for failure, whatever value the subclass returned.
    return code == 0 ? value : -1;
}

qint64 ADBImportSource::lastTimestamp(int *error)
{
    if (!m_opened) {
        setError(error, -1);
        return -1;
    }
    int code = 0;
    const qint64 value = getLastTimestamp(&code);
    setError(error, code);
    return code == 0 ? value : -1;
}

std::vector<AgEvent> ADBImportSource::readEvents(qint64, qint64, int *error)
{
    setError(error, -1);
    return {};
}
