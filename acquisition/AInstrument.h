/*
 * Holds one Instrument by value, so the instrument lives and dies with this object, and adds the
 * ARetirableInstrument side on top of the plain pass-through calls. The janitor's questions are
 * answered from the same instrument state that the ordinary calls drive. So stop(), pause() and
 * the audiogroup calls decide when a retired meter counts as finished and on which thread it must
 * be deleted.
 */
#pragma once

#include "Instrument.h"

#include "core/SystemJanitor.h"

// The front the rest of the program holds for a meter; forwards every call to its
// Instrument.
class AInstrument : public ARetirableInstrument
{
public:
    AInstrument();
    ~AInstrument() override;

    int init(bool acquisitionFlag, const InstrumentConfig &config)
    {
        return m_instrument.init(acquisitionFlag, config);
    }
    bool isFinished() const { return m_instrument.isFinished(); }
    bool areAllFinished() const { return m_instrument.areAllFinished(); }
    void setDeleteImportedDbsOnClose() { m_instrument.setDeleteImportedDbsOnClose(); }
    // An override, so code that sees only the retirable base can still stop the meter.
    void stop() override { m_instrument.stop(); }
    void pause() { m_instrument.pause(); }
    bool isPaused() const { return m_instrument.isPaused(); }
    void unpause() { m_instrument.unpause(); }
    void resetHijackRequest() { m_instrument.resetHijackRequest(); }
    void allowHijackRequest() { m_instrument.allowHijackRequest(); }
    void hijackRequestNotHeld() { m_instrument.hijackRequestNotHeld(); }
    int postDeviceReply(CommandParameter *reply) { return m_instrument.postDeviceReply(reply); }
    int postTimestampReply(const QString &agName, int code, const AgTimestamp &timestamp)
    {
        return m_instrument.postTimestampReply(agName, code, timestamp);
    }
    // The defaults give a result with no problem text that is not marked as nothing new, so a
    // caller reporting a plain success passes only the first four values.
    int postStoreResult(const QString &agName, int code, const AgTimestamp &newest,
                        int storedSamples, const QString &problem = QString(),
                        bool nothingNew = false)
    {
        return m_instrument.postStoreResult(agName, code, newest, storedSamples, problem,
                                            nothingNew);
    }
    int requestAcquisitionStatus() { return m_instrument.requestAcquisitionStatus(); }
    bool hasUnpublishedStatus() const { return m_instrument.hasUnpublishedStatus(); }
    int resetAcquisitionStatus() { return m_instrument.resetAcquisitionStatus(); }
    QString getName() const { return m_instrument.getName(); }
    int getAudioGroupCount() const { return m_instrument.getAudioGroupCount(); }
    AAudioGroup *findAudioGroup(const QString &sourceName) const
    {
        return m_instrument.findAudioGroup(sourceName);
    }
    int addAudioGroup(bool acquisitionFlag, const AgConfig &agConfig)
    {
        return m_instrument.addAudioGroup(acquisitionFlag, agConfig);
    }
    AAudioGroup *takeAudioGroup(const QString &sourceName)
    {
        return m_instrument.takeAudioGroup(sourceName);
    }
    QList<AAudioGroup *> getAudioGroups() const { return m_instrument.getAudioGroups(); }
    void applyInstrumentConfig(bool acquisitionFlag, const InstrumentConfig &config)
    {
        m_instrument.applyInstrumentConfig(acquisitionFlag, config);
    }
    void postInstrumentConfig(bool acquisitionFlag, const InstrumentConfig &config)
    {
        m_instrument.postInstrumentConfig(acquisitionFlag, config);
    }
    // A non-const reference to the member, valid only as long as this object; it reaches
    // Instrument calls that are not forwarded here.
    Instrument &getInstrument() { return m_instrument; }

    // The janitor's view.
    QList<ARetirableAudioGroup *> getRetirableAudioGroups() const override;
    ARetirableAudioGroup *takeRetirableAudioGroup(const QString &name) override;
    // Uses areAllFinished(), not isFinished(): a retired meter is done only when the instrument
    // reports that all of its parts are finished.
    bool isRetiredFinished() const override { return m_instrument.areAllFinished(); }
    // True exactly while at least one audiogroup is still held. Once every group has been taken
    // out, the count is 0 and the answer is false.
    bool deleteOnGuiThread() const override { return getAudioGroupCount() > 0; }

private:
    // Held by value, so there is no separate ownership of the instrument to manage.
    Instrument m_instrument;
};
