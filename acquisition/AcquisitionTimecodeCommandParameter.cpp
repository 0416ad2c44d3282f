#include "AcquisitionTimecodeCommandParameter.h"

AcquisitionTimecodeCommandParameter::AcquisitionTimecodeCommandParameter(
    const AgTimestamp &timestamp, int storedSamples, const QString &storeProblem)
    : m_timestamp(timestamp), m_storedSamples(storedSamples), m_storeProblem(storeProblem)
{
}

AcquisitionTimecodeCommandParameter::~AcquisitionTimecodeCommandParameter() = default;
