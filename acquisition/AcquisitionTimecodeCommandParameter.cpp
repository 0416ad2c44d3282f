/*
 * Stores an audiogroup's newest time stamp and optional store outcome as given; the header's
 * getters hand them back unchanged.
 */
#include "AcquisitionTimecodeCommandParameter.h"

AcquisitionTimecodeCommandParameter::AcquisitionTimecodeCommandParameter(
    const AgTimestamp &timestamp, int storedSamples, const QString &storeProblem,
    bool nothingNew)
    : m_timestamp(timestamp), m_storedSamples(storedSamples), m_storeProblem(storeProblem),
      m_nothingNew(nothingNew)
{
}

AcquisitionTimecodeCommandParameter::~AcquisitionTimecodeCommandParameter() = default;
