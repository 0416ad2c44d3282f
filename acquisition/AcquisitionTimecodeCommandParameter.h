#pragma once

#include <AgTimestamp.h>
#include <Command.h>

// An audiogroup's newest stored time stamp, answered to its instrument controller; with a
// store result also how many samples of the batch were stored (-1: not told), why the store
// refused them, or that none was newer than the file's newest (no failure).
class AcquisitionTimecodeCommandParameter : public CommandParameter
{
public:
    explicit AcquisitionTimecodeCommandParameter(const AgTimestamp &timestamp,
                                                 int storedSamples = -1,
                                                 const QString &storeProblem = QString(),
                                                 bool nothingNew = false);
    ~AcquisitionTimecodeCommandParameter() override;

    AgTimestamp getTimestamp() const { return m_timestamp; }
    int getStoredSamples() const { return m_storedSamples; }
    QString getStoreProblem() const { return m_storeProblem; }
    bool isNothingNew() const { return m_nothingNew; }

private:
    AgTimestamp m_timestamp;
    int m_storedSamples;
    QString m_storeProblem;
    bool m_nothingNew;
};
