// The controller's answers to the user's actions in the window: live and freeze, zoom,
// scrolling, markers, go to time, the program bar and the page tabs.
#include "AgViewController.h"

#include "AgViewSystem.h"

#include <AGoToTimeView.h>
#include <ASystem.h>
#include <KivUtils.h>
#include <SystemConfig.h>

#include <QMutexLocker>

#include <algorithm>

using AgViewSystem::currentSystemConfig;
using AgViewSystem::showAlert;

// Caller holds m_mutex. Going live hides the markers and, unless the scroll position is -1 (kept
// as is), sets it to newest minus half the span minus the buffer, as an offset from the oldest
// sample and never below 0. For example, oldest 0, newest 100 000, span 60 000 and buffer 2 000
// give 68 000.
void AgViewController::setLiveMode(bool on, qint64 bufferMs)
{
    if (on) {
        m_markers.hide();
        if (m_scrollPosition != -1)
            m_scrollPosition =
                std::max<qint64>(0, m_newestTime - spanMs() / 2 - m_oldestTime - bufferMs);
        // The live clock starts one buffer behind the newest sample, counted from the stopwatch
        // mark taken from m_clock.
        m_liveClock = m_newestTime - bufferMs;
        m_liveStopwatchStart = m_clock();
        m_liveMode = true;
        // Every path in this file that sets m_liveMode also clears m_goingLive.
        m_goingLive = false;
    } else {
        // Frozen on the newest data, which the update keeps at the plot's right edge.
        m_scrollPosition = std::max<qint64>(0, m_newestTime - m_oldestTime);
        m_liveMode = false;
        m_goingLive = false;
    }
}

void AgViewController::onStartPauseClick(bool run)
{
    // The configuration is read before m_mutex is taken, as in each handler here that needs it.
    const qint64 buffer = currentSystemConfig().getPlotLiveModeBuffer();
    {
        QMutexLocker lock(&m_mutex);
        // Run is ignored for an imported configuration; the result is the same as
        // setLiveMode(false, ...).
        if (m_agConfig.getImported()) {
            // Nothing comes in: the button only shows the newest stored data.
            m_scrollPosition = std::max<qint64>(0, m_newestTime - m_oldestTime);
            m_liveMode = false;
            m_goingLive = false;
            return;
        }
        // When going live is allowed, the button toggles live mode directly. Otherwise no state
        // changes and the user is asked to confirm, which onStartAcquisitionOk or
        // onStartAcquisitionCancel answers.
        if (mayGoLive()) {
            setLiveMode(run, buffer);
            return;
        }
    }
    // These signals go out after the lock's scope has closed, so m_mutex is not held while they
    // are emitted.
    emit setStartAcquisitionConfirmationText(
        tr("Are you sure you want to start acquisition for the current device?"), tr("Yes"),
        tr("No"));
    emit showStartAcquisitionConfirmation();
}

void AgViewController::onPlotValueSelect(bool selected, PlotValue value)
{
    // Values outside PlotValueTP to PlotValueI are dropped. Slot value - 1 holds the value while
    // it is selected and 0 when it is not; changeZoomLevel hands slots 0 to 3 to resetPlot.
    if (value < PlotValueTP || value > PlotValueI)
        return;
    QMutexLocker lock(&m_mutex);
    m_plotValues[value - 1] = selected ? value : 0;
}

void AgViewController::onHorizontalScrollbarSliderPositionChanged(qlonglong position)
{
    QMutexLocker lock(&m_mutex);
    // The position is taken unclamped, and any user scroll freezes the view.
    m_scrollPosition = position;
    m_liveMode = false;
    m_goingLive = false;
}

void AgViewController::onZoomChange(ZoomLevel level)
{
    if (!isZoomLevel(level))
        return;
    const qint64 buffer = currentSystemConfig().getPlotLiveModeBuffer();
    QMutexLocker lock(&m_mutex);
    changeZoomLevel(level, buffer);
}

void AgViewController::changeZoomLevel(ZoomLevel level, qint64 bufferMs)
{
    // Caller holds m_mutex; all three callers here take it first. resetPlot gets the curve slots,
    // the visible start for the buffer and the new span narrowed to int.
    m_zoomLevel = level;
    // Samples of the old level must not reach the plot of the new one.
    releaseSampleBlock();
    emit resetPlot(PlotValue(m_plotValues[0]), PlotValue(m_plotValues[1]),
                   PlotValue(m_plotValues[2]), PlotValue(m_plotValues[3]),
                   visibleStart(bufferMs), static_cast<int>(spanMs()), m_zoomLevel);
}

void AgViewController::onMarkersOnOffClick(bool on)
{
    const SystemConfig config = currentSystemConfig();
    QMutexLocker lock(&m_mutex);
    // Turning markers off only hides them and leaves the mode as it was; turning them on always
    // freezes.
    if (!on) {
        m_markers.hide();
        return;
    }
    m_liveMode = false;
    m_goingLive = false;
    // A frozen view holds the limits of the moment it froze, and the current program may
    // have run on since: the view takes the stored data as the latest answer gave them.
    if (m_markers.knowsStoredData()) {
        m_oldestTime = m_markers.latestOldest();
        m_newestTime = m_markers.latestNewest();
        m_programs = m_markers.latestPrograms();
    }
    // The centre is capped at the newest time and the offset at 0: oldest 1 000, newest 50 000 and
    // centre 60 000 give position 49 000. The plot is reset only if the placement asks for another
    // level.
    const AgViewMarkers::Placement placement = m_markers.markCurrentProgram(
        m_oldestTime, m_newestTime, m_zoomLevel, config.getRangeSettings());
    m_scrollPosition = std::max<qint64>(0, std::min(placement.centre, m_newestTime) - m_oldestTime);
    if (placement.level != m_zoomLevel)
        changeZoomLevel(placement.level, config.getPlotLiveModeBuffer());
}

void AgViewController::performZoomChangeScrollPersistence(ZoomLevel oldLevel, ZoomLevel newLevel)
{
    // Equal or invalid levels leave the position alone, as does a position of -1.
    if (oldLevel == newLevel || !isZoomLevel(oldLevel) || !isZoomLevel(newLevel))
        return;
    QMutexLocker lock(&m_mutex);
    // For example, going from a 60 000 ms level to a 10 000 ms one adds 30 000 - 5 000 = 25 000.
    if (m_scrollPosition != -1)
        m_scrollPosition += zoomLevelToMs(oldLevel) / 2 - zoomLevelToMs(newLevel) / 2;
}

ZoomLevel AgViewController::getMarkersVisibilityZoomLevel(qlonglong markerA, qlonglong markerB)
{
    // Takes no lock and reads no state; a reversed pair passes a negative distance.
    return AgViewMarkers::zoomFitLevel(markerB - markerA);
}

void AgViewController::onMarkersPositionChanged(qlonglong markerA, qlonglong markerB)
{
    QMutexLocker lock(&m_mutex);
    m_markers.move(markerA, markerB);
}

void AgViewController::onMarkerToggle(bool bothOn)
{
    QMutexLocker lock(&m_mutex);
    m_markers.setBothOn(bothOn);
}

void AgViewController::onGoToMarkerA()
{
    qint64 marker;
    {
        QMutexLocker lock(&m_mutex);
        // The marker is copied under the lock, which is released before onGoToTime takes m_mutex
        // itself.
        marker = m_markers.markerA();
    }
    onGoToTime(marker);
}

void AgViewController::onGoToMarkerB()
{
    qint64 marker;
    {
        QMutexLocker lock(&m_mutex);
        marker = m_markers.markerB();
    }
    onGoToTime(marker);
}

void AgViewController::onStartAcquisitionOk()
{
    const qint64 buffer = currentSystemConfig().getPlotLiveModeBuffer();
    QString instrument;
    QString group;
    {
        QMutexLocker lock(&m_mutex);
        instrument = m_instrumentConfig.getName();
        group = m_agConfig.getName();
    }
    // With no ASystem instance nothing is started, yet the view still goes live and the
    // confirmation is hidden.
    if (ASystem *system = ASystem::instance())
        system->startAcquisition(instrument, group);
    {
        QMutexLocker lock(&m_mutex);
        setLiveMode(true, buffer);
    }
    emit hideStartAcquisitionConfirmation();
}

void AgViewController::onStartAcquisitionCancel()
{
    emit hideStartAcquisitionConfirmation();
}

void AgViewController::onGoToTime(qlonglong time)
{
    bool clamped = false;
    {
        QMutexLocker lock(&m_mutex);
        // Other screens drop the request without an alert.
        if (m_activeScreen != ActiveScreenPlot && m_activeScreen != ActiveScreenTable)
            return;
        clamped = !goToTime(time);
    }
    if (clamped)
        showAlert(tr("Could not go to time outside the acquisition limits."));
}

// Caller holds m_mutex. Clamps the time into oldest..newest, scrolls there and freezes; returns
// false if the time was outside. A time under a second before the oldest counts as inside: oldest
// 5 400 with time 5 000 passes, time 4 000 fails, and both scroll to 0.
bool AgViewController::goToTime(qint64 time)
{
    bool inside = true;
    if (time > m_newestTime) {
        time = m_newestTime;
        inside = false;
    }
    if (time < m_oldestTime) {
        // The go-to-time dialog has whole seconds: the second that holds the oldest sample
        // begins before it and is inside.
        constexpr qint64 kSecondMs = 1000;
        inside = inside && m_oldestTime - time < kSecondMs;
        time = m_oldestTime;
    }
    m_scrollPosition = time - m_oldestTime;
    m_liveMode = false;
    m_goingLive = false;
    // Queued, so onHide runs later from the event loop, not while m_mutex is held.
    if (m_goToTimeView)
        QMetaObject::invokeMethod(m_goToTimeView, "onHide", Qt::QueuedConnection);
    return inside;
}

void AgViewController::onEpgClickSetMarkers(qlonglong start, qlonglong end)
{
    QMutexLocker lock(&m_mutex);
    // A single click only moves the markers and freezes; zoom and scroll stay.
    m_markers.markProgram(start, end);
    m_liveMode = false;
    m_goingLive = false;
}

void AgViewController::onEpgDoubleClick(qlonglong start, qlonglong end)
{
    const SystemConfig config = currentSystemConfig();
    {
        QMutexLocker lock(&m_mutex);
        m_liveMode = false;
        m_goingLive = false;
        const ZoomLevel level = AgViewMarkers::levelShowing(start, end, config.getRangeSettings());
        if (level != m_zoomLevel)
            changeZoomLevel(level, config.getPlotLiveModeBuffer());
        m_markers.markProgram(start, end);
    }
    // After the lock is released, centres on the program's middle, e.g. 1 000 to 5 000 goes to 3
    // 000.
    onGoToTime(start + (end - start) / 2);
}

void AgViewController::onActiveScreenChanged(ActiveScreen screen)
{
    QMutexLocker lock(&m_mutex);
    ZoomLevel level = m_zoomLevel;
    // The table uses kTableZoomLevel, and the plot gets back the level saved when the table was
    // entered. Other screens keep the current level.
    if (screen == ActiveScreenTable) {
        // A repeated switch must not save the table's own level as the plot's.
        if (m_activeScreen != ActiveScreenTable)
            m_savedPlotZoomLevel = m_zoomLevel;
        level = kTableZoomLevel;
    } else if (screen == ActiveScreenPlot) {
        level = m_savedPlotZoomLevel;
    }
    // Unlike changeZoomLevel, no resetPlot is emitted; only the held samples are dropped.
    if (level != m_zoomLevel) {
        m_zoomLevel = level;
        releaseSampleBlock();
    }
    m_activeScreen = screen;
    // Markers are hidden on every switch, even to the same screen.
    m_markers.hide();
}
