/*
 * Carries data from the control side to the main window and turns the window's actions into calls
 * on the system. Update calls from any thread store into the guarded m_data, and only when it
 * reports a change do they post a scheduleRefresh to the GUI thread. onUpdateTimer takes a
 * snapshot together with the time of its next light change, hands the snapshot to the view through
 * a queued signal and arms the one-shot timer again. init must run before start; stop,
 * stopUpdateTimer and onViewHide clear m_displayOn, so refreshes posted after that arm nothing.
 */
#include "SystemViewController.h"

#include "ASystemView.h"
#include "GUIFactory.h"

#include <AAudioGroup.h>
#include <ASystem.h>
#include <InstrumentManager.h>
#include <KivConstants.h>
#include <KivUtils.h>
#include <ORQLogging.h>

#include <algorithm>
#include <exception>
#include <limits>

// Half of the smallest value keeps m_lastRefreshMs + kUpdateIntervalMs from overflowing, and it
// lies so far in the past that the first refresh is not held back.
SystemViewController::SystemViewController()
    : m_lastRefreshMs(std::numeric_limits<qint64>::min() / 2)
{
}

SystemViewController::~SystemViewController()
{
    // The controller deletes the view the factory gave it.
    delete m_view;
    m_view = nullptr;
}

int SystemViewController::init()
{
    // A throw from the timer's setup or from the factory is logged and turned into -1, like a
    // missing view.
    try {
        m_timer.init(kUpdateIntervalMs, this, &SystemViewController::onUpdateTimer);
        m_view = GUIFactory::getInstance()->createViewAs<ASystemView>(kViewTypeSystem);
        // Returning here leaves the view unwired, so nothing is ever connected to a null view.
        if (!m_view)
            return -1;
        connectView();
    } catch (const std::exception &e) {
        KIV_LOG(2, "SystemViewController: init failed: %s\n", e.what());
        return -1;
    }
    return 0;
}

void SystemViewController::connectView()
{
    ASystemView *view = m_view;
    using Self = SystemViewController;
    // These are queued because start, stop and onUpdateTimer may emit on another thread: each call
    // runs in the view's event loop, and the SystemUIData argument is copied into the queued
    // event.
    connect(this, &Self::show, view, &AView::onShow, Qt::QueuedConnection);
    connect(this, &Self::hide, view, &AView::onHide, Qt::QueuedConnection);
    connect(this, &Self::update, view, qOverload<const SystemUIData &>(&ASystemView::update),
            Qt::QueuedConnection);
    connect(this, &Self::showAlert, view, &ASystemView::onShowAlert, Qt::QueuedConnection);

    // The view's signals are direct, so each slot runs at once on the emitting thread.
    const Qt::ConnectionType direct = Qt::DirectConnection;
    connect(view, &ASystemView::showAgView, this, &Self::onShowAgView, direct);
    connect(view, &ASystemView::menuShowManageBackupsWindow, this,
            &Self::onMenuShowManageBackupsWindow, direct);
    connect(view, &AView::viewHide, this, &Self::onViewHide, direct);
    connect(view, &ASystemView::addButtonClick, this, &Self::onAddButtonClick, direct);
    connect(view, &ASystemView::deleteButtonClick, this, &Self::onDeleteButtonClick, direct);
    connect(view, &ASystemView::startStopButtonClick, this, &Self::onStartStopButtonClick, direct);
    connect(view, &ASystemView::autoButtonClick, this, &Self::onAutoButtonClick, direct);
    connect(view, &ASystemView::onResetAgViolationStatus, this,
            &Self::onResetAgViolationStatusClick, direct);
    connect(view, &ASystemView::onResetAgAcquisitionStatus, this,
            &Self::onResetAgAcquisitionStatusClick, direct);
    // qOverload picks the menuShowReportsWindow signal that carries the selection map.
    connect(view, qOverload<const QMultiMap<QString, QString> &>(&ASystemView::menuShowReportsWindow),
            this, &Self::onMenuGenerateReport, direct);
    connect(view, &AView::menuQuitApplication, this, &Self::onMenuQuitApplication, direct);
    connect(view, &AView::menuShowAboutWindow, this, &Self::onMenuShowAboutWindow, direct);
    connect(view, &AView::menuShowSettingsWindow, this, &Self::onMenuShowSettingsWindow, direct);
    connect(view, &AView::menuShowDocumentationWindow, this, &Self::onMenuShowDocumentationWindow,
            direct);
}

void SystemViewController::start()
{
    m_displayOn = true;
    // Posted rather than called, because scheduleRefresh and the timer belong to the GUI thread.
    // m_displayOn is set first so that the posted call does not return early.
    m_timer.post([this] { scheduleRefresh(monotonicMSecs()); });
    emit show();
}

void SystemViewController::stop()
{
    m_displayOn = false;
    // Here the timer is only stopped, with no waiting. stopUpdateTimer waits for the stop instead
    // and does not hide the window.
    m_timer.stop();
    emit hide();
}

void SystemViewController::stopUpdateTimer()
{
    m_displayOn = false;
    m_timer.stopAndWait();
}

void SystemViewController::updateSystemConfig(SystemConfig config)
{
    // An unchanged value leaves the timer asleep; only a reported change wakes the display.
    if (m_data.setSystemConfig(std::move(config)))
        wakeDisplay();
}

void SystemViewController::updateAcquisitionStatus(const QList<AcquisitionAg> &status)
{
    if (m_data.setAcquisitionStatus(status))
        wakeDisplay();
}

void SystemViewController::updateAgViolationStatus(const QString &instrumentName,
                                                   const QString &agName,
                                                   const AgViolations &violations)
{
    if (m_data.setAgViolations(instrumentName, agName, violations))
        wakeDisplay();
}

void SystemViewController::wakeDisplay()
{
    m_timer.post([this] { scheduleRefresh(monotonicMSecs()); });
}

void SystemViewController::scheduleRefresh(qint64 atMs)
{
    // kNever means no light will change by ageing, so nothing is armed until new data wakes the
    // display.
    if (!m_displayOn.load() || atMs == StatusLight::kNever)
        return;
    const qint64 now = monotonicMSecs();
    // Example: the last refresh was at 10000 and a refresh is asked for 10100, so at becomes
    // 10500. Refreshes come at most once every 500 ms.
    const qint64 at = std::max(atMs, m_lastRefreshMs + kUpdateIntervalMs);
    const int armed = m_timer.remainingTime();
    // A negative remaining time is taken as no timer armed. Example: 200 ms remain at now 10000,
    // so the timer fires at 10200, which is not after 10500, and that earlier refresh is kept.
    if (armed >= 0 && now + armed <= at)
        return;
    // A day at most: a clock so far ahead only needs a look now and then.
    constexpr qint64 kLongestWaitMs = 24 * 3600 * 1000;
    // A due time already past is clamped to 0 and fires on the next turn. A day is 86400000 ms,
    // which fits in an int.
    m_timer.startOnce(int(std::clamp<qint64>(at - now, 0, kLongestWaitMs)));
}

void SystemViewController::showAlertMessage(const QString &text, AlertSign sign)
{
    emit showAlert(text, sign);
}

SystemUIData SystemViewController::getSystemUIData() const
{
    return m_data.getSystemUIData();
}

void SystemViewController::onUpdateTimer()
{
    qint64 wakeAt = StatusLight::kNever;
    // wakeAt starts at kNever, so if the take leaves it unchanged, scheduleRefresh below arms
    // nothing.
    const SystemUIData state = m_data.takeForSleepingDisplay(&wakeAt);
    // The stamp is taken before the emit, so the 500 ms spacing is counted from this refresh.
    m_lastRefreshMs = monotonicMSecs();
    emit update(state);
    if (ASystem *system = ASystem::instance())
        system->requestStatusRefresh();
    scheduleRefresh(wakeAt);
}

void SystemViewController::onShowAgView(const QString &instrumentName, const QString &agName)
{
    ASystem *system = ASystem::instance();
    InstrumentManager *manager = system ? system->getInstrumentManager() : nullptr;
    // A missing system, manager or audiogroup leaves the click without effect.
    if (AAudioGroup *group = manager ? manager->findAudioGroup(instrumentName, agName) : nullptr)
        group->showView();
}

void SystemViewController::onMenuShowManageBackupsWindow()
{
    if (ASystem *system = ASystem::instance())
        system->showBackupManager();
}

void SystemViewController::onViewHide()
{
    // The close stops the window's updates once it goes on; it may ask first, and the window
    // behind its question stays up to date meanwhile.
    if (ASystem *system = ASystem::instance()) {
        system->close();
        return;
    }
    // With no system there is nothing to close, so the updates stop here at once.
    m_displayOn = false;
    m_timer.stop();
}

void SystemViewController::onAddButtonClick()
{
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    // At kMaxAudiogroupCount or more configured audiogroups, the user gets an alert and no add is
    // started.
    if (system->getSystemConfig().getAgConfigCount() >= KivConstants::kMaxAudiogroupCount) {
        system->showAlert(tr("You cannot add a new device because the maximum allowed limit has "
                             "been reached."));
        return;
    }
    system->startAddInstrument();
}

void SystemViewController::onDeleteButtonClick(const QMultiMap<QString, QString> &selection)
{
    if (ASystem *system = ASystem::instance())
        system->removeAudiogroups(selection);
}

void SystemViewController::onStartStopButtonClick(bool start)
{
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    if (start)
        system->startManualAcquisition();
    else
        system->stopManualAcquisition();
}

void SystemViewController::onAutoButtonClick(bool on)
{
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    if (on)
        system->startAutoAcquisition();
    else
        system->stopAutoAcquisition();
}

void SystemViewController::onResetAgViolationStatusClick(const QString &instrumentName,
                                                         const QString &agName)
{
    if (ASystem *system = ASystem::instance())
        system->resetAgViolationStatus(instrumentName, agName);
}

void SystemViewController::onResetAgAcquisitionStatusClick(const QString &instrumentName,
                                                           const QString &agName)
{
    if (ASystem *system = ASystem::instance())
        system->resetAgAcquisitionStatus(instrumentName, agName);
}

void SystemViewController::onMenuGenerateReport(const QMultiMap<QString, QString> &selection)
{
    // Every report asked from the menu covers kReportPeriodMs for the selected audiogroups.
    if (ASystem *system = ASystem::instance())
        system->startGenerateManualReport(selection, kReportPeriodMs);
}

void SystemViewController::onMenuQuitApplication()
{
    if (ASystem *system = ASystem::instance())
        system->close();
}

void SystemViewController::onMenuShowAboutWindow()
{
    if (ASystem *system = ASystem::instance())
        system->showAboutWindow();
}

void SystemViewController::onMenuShowSettingsWindow()
{
    if (ASystem *system = ASystem::instance())
        system->openSettings();
}

void SystemViewController::onMenuShowDocumentationWindow()
{
    // Told on this thread, and only while this controller, a part of the system, exists.
    openDocumentation(this, [](const QString &problem) {
        // The system is looked up when the problem is told, not captured earlier. An empty problem
        // shows no alert.
        if (ASystem *system = ASystem::instance(); system && !problem.isEmpty())
            system->showAlert(problem);
    });
}
