/*
 * Keeps the running AInstrument objects in a list guarded by a read-write lock and spreads
 * whole-system actions over them. Each bulk operation takes a copy of the list through
 * getInstruments and works on that copy, so the lock is not held while instruments do their own
 * work. Instruments are matched by name. Adding skips names already present, removing hands the
 * object to the caller, and the destructor deletes whatever is still listed.
 */
#include "InstrumentManager.h"

#include "AAudioGroup.h"
#include "AInstrument.h"

#include <ORQLogging.h>

#include <QReadLocker>
#include <QWriteLocker>

InstrumentManager::InstrumentManager() = default;

InstrumentManager::~InstrumentManager()
{
    QList<AInstrument *> instruments;
    {
        QWriteLocker lock(&m_lock);
        // The list is swapped out under the lock and deleted outside it, so no instrument's
        // destructor runs while the lock is held.
        instruments.swap(m_instruments);
    }
    qDeleteAll(instruments);
}

int InstrumentManager::init(bool acquisitionFlag, const QList<InstrumentConfig> &configs)
{
    // Instruments added before a failure stay listed; configs after the failing one are not added
    // at all.
    for (const InstrumentConfig &config : configs) {
        const int result = addInstrument(acquisitionFlag, config);
        if (result != 0)
            return result;
    }
    return 0;
}

int InstrumentManager::addInstrument(bool acquisitionFlag, const InstrumentConfig &config)
{
    // A duplicate name returns 0 before any AInstrument is made.
    if (findInstrument(config.getName()))
        return 0;
    auto *instrument = new AInstrument();
    // init runs before the lock is taken, so lookups from other threads are not held up while the
    // instrument initialises.
    const int result = instrument->init(acquisitionFlag, config);
    {
        QWriteLocker lock(&m_lock);
        // Appended even when init failed, so the manager still owns the instrument and deletes it
        // later; the caller gets the nonzero code.
        m_instruments.append(instrument);
    }
    if (result != 0) {
        KIV_LOG(4, "InstrumentManager AInstrument init fail\n");
        return result;
    }
    return 0;
}

AInstrument *InstrumentManager::removeInstrument(const QString &name)
{
    QWriteLocker lock(&m_lock);
    // Only the first instrument with that name is taken out, and later lookups no longer find it.
    for (int i = 0; i < m_instruments.size(); ++i) {
        if (m_instruments[i]->getName() == name)
            return m_instruments.takeAt(i);
    }
    return nullptr;
}

AInstrument *InstrumentManager::findInstrument(const QString &name) const
{
    QReadLocker lock(&m_lock);
    // Linear search in creation order; the first match wins. The pointer is returned after the
    // read lock is released and stays owned by the manager.
    for (AInstrument *instrument : m_instruments) {
        if (instrument->getName() == name)
            return instrument;
    }
    return nullptr;
}

AAudioGroup *InstrumentManager::findAudioGroup(const QString &instrumentName,
                                               const QString &sourceName) const
{
    AInstrument *instrument = findInstrument(instrumentName);
    // Null when either the instrument or its audiogroup is missing.
    return instrument ? instrument->findAudioGroup(sourceName) : nullptr;
}

QList<AInstrument *> InstrumentManager::getInstruments() const
{
    QReadLocker lock(&m_lock);
    // Returns a copy of the list, which the loops below walk with no lock held.
    return m_instruments;
}

bool InstrumentManager::hasAudioGroups() const
{
    // Sums every count; e.g. counts 0, 0, 2 give 2 and true, and no instruments or all zeros give
    // false.
    int count = 0;
    for (AInstrument *instrument : getInstruments())
        count += instrument->getAudioGroupCount();
    return count > 0;
}

void InstrumentManager::stopAll()
{
    for (AInstrument *instrument : getInstruments())
        instrument->stop();
}

void InstrumentManager::pauseAll()
{
    for (AInstrument *instrument : getInstruments())
        instrument->pause();
}

void InstrumentManager::unpauseAll()
{
    for (AInstrument *instrument : getInstruments())
        instrument->unpause();
}

bool InstrumentManager::areAllPaused() const
{
    // With no instruments listed this returns true; the first unpaused instrument ends the check.
    for (AInstrument *instrument : getInstruments()) {
        if (!instrument->isPaused())
            return false;
    }
    return true;
}

bool InstrumentManager::areAllFinished() const
{
    // Also true when no instruments are listed.
    for (AInstrument *instrument : getInstruments()) {
        if (!instrument->areAllFinished())
            return false;
    }
    return true;
}

void InstrumentManager::requestStatusUpdates()
{
    // What has not changed since it was last published is shown already: asking for it
    // would only wake a thread twice a second for each meter and audiogroup.
    for (AInstrument *instrument : getInstruments()) {
        // Meter status and audiogroup violations are checked separately, so a meter with nothing
        // new can still have its audiogroups publish violations.
        if (instrument->hasUnpublishedStatus())
            instrument->requestAcquisitionStatus();
        for (AAudioGroup *group : instrument->getAudioGroups()) {
            if (group->hasUnpublishedViolations())
                group->publishViolations();
        }
    }
}

void InstrumentManager::applyInstrumentConfigs(const QList<InstrumentConfig> &configs,
                                               bool acquisitionFlag)
{
    // Each config goes to every listed instrument of its name; a config naming no running
    // instrument is ignored.
    const QList<AInstrument *> instruments = getInstruments();
    for (const InstrumentConfig &config : configs) {
        for (AInstrument *instrument : instruments) {
            if (instrument->getName() == config.getName())
                instrument->applyInstrumentConfig(acquisitionFlag, config);
        }
    }
}

void InstrumentManager::postInstrumentConfigs(const QList<InstrumentConfig> &configs,
                                              bool acquisitionFlag)
{
    // Same matching as applyInstrumentConfigs; only the way each instrument takes the config
    // differs.
    const QList<AInstrument *> instruments = getInstruments();
    for (const InstrumentConfig &config : configs) {
        for (AInstrument *instrument : instruments) {
            if (instrument->getName() == config.getName())
                instrument->postInstrumentConfig(acquisitionFlag, config);
        }
    }
}

void InstrumentManager::resetHijackRequest(const QString &name)
{
    answerHijackRequest(name, &AInstrument::resetHijackRequest);
}

void InstrumentManager::allowHijackRequest(const QString &name)
{
    answerHijackRequest(name, &AInstrument::allowHijackRequest);
}

void InstrumentManager::hijackRequestNotHeld(const QString &name)
{
    answerHijackRequest(name, &AInstrument::hijackRequestNotHeld);
}

// Calls the given AInstrument member on each instrument with that name, and does nothing for an
// unknown name. Each public hijack method passes its own member, e.g. allowHijackRequest passes
// &AInstrument::allowHijackRequest.
void InstrumentManager::answerHijackRequest(const QString &name, void (AInstrument::*answer)())
{
    for (AInstrument *instrument : getInstruments()) {
        if (instrument->getName() == name)
            (instrument->*answer)();
    }
}
