/*
 * Runs a request's manual reports one after another, with the dialog shown meanwhile.
 * startMonitoring builds the list of report states under the mutex and has the timer started on
 * its own thread. Each 100 ms tick of onCheckTaskStatus makes one move: it starts the current
 * report, moves past a converted one, or ends the run on a failure or a cancel. Past the last
 * report, it waits up to the grace period for the desktop's folder answers before the success box.
 * The entry points that touch run state lock m_mutex, and the private helpers they call run with
 * it held.
 */
#include "GenerateReportViewController.h"

#include <AAudioGroup.h>
#include <AGenerateReportView.h>
#include <ASystem.h>
#include <GUIFactory.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <ORQLogging.h>

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace {
constexpr qint64 kMsPerHour = 3600000;

QString folderNotOpenedText(const QString &folder)
{
    return QStringLiteral("Could not open the report folder on this desktop. The report is in %1")
        .arg(folder);
}
} // namespace

GenerateReportViewController::GenerateReportViewController() = default;

GenerateReportViewController::~GenerateReportViewController()
{
    if (m_view)
        m_view->deleteLater();
}

int GenerateReportViewController::init()
{
    try {
        // The timer's start, stop and timeout must all happen on the application's thread,
        // whichever thread called init.
        if (QCoreApplication *app = QCoreApplication::instance())
            m_updateTimer.moveToThread(app->thread());
        m_updateTimer.setInterval(kUpdateIntervalMs);
        // A direct connection runs the check on the timer's own thread, which is the GUI thread
        // after the move.
        connect(&m_updateTimer, &QTimer::timeout, this,
                &GenerateReportViewController::onCheckTaskStatus, Qt::DirectConnection);
        // Queued, not blocking: it is emitted under the mutex, also on the GUI thread.
        connect(this, &GenerateReportViewController::killUpdateTimer, &m_updateTimer, &QTimer::stop,
                Qt::QueuedConnection);
        // Started and read by the update timer's ticks, on the GUI thread, where this lives.
        m_folderGrace.setObjectName(QStringLiteral("folderGrace"));
        m_folderGrace.setParent(this);
        m_folderGrace.setSingleShot(true);
        m_folderGrace.setInterval(kFolderGraceMs);
        AView *view = GUIFactory::getInstance()->createView(kViewTypeGenerateReport);
        m_view = qobject_cast<AGenerateReportView *>(view);
        // The factory may return no view or a view of another type; that object is deleted and
        // init returns -1 without connecting anything.
        if (!m_view) {
            KIV_LOG(2, "GenerateReportViewController: no report dialog\n");
            delete view;
            return -1;
        }
    } catch (const std::exception &e) {
        KIV_LOG(2, "GenerateReportViewController: init failed: %s\n", e.what());
        return -1;
    }
    // This needs m_view, so it runs only after the dialog was obtained.
    connectView();
    return 0;
}

void GenerateReportViewController::connectView()
{
    connect(this, &GenerateReportViewController::show, m_view, &AView::onShow,
            Qt::QueuedConnection);
    connect(this, &GenerateReportViewController::hide, m_view, &AView::onHide,
            Qt::QueuedConnection);
    connect(this, &GenerateReportViewController::updateUi, m_view,
            qOverload<const QString &, bool>(&AGenerateReportView::onUpdateUi),
            Qt::QueuedConnection);
    // The click only sets a flag under the mutex; the next tick does the cancelling.
    connect(m_view, &AGenerateReportView::CancelButtonClick, this,
            &GenerateReportViewController::onCancelButtonClick, Qt::DirectConnection);
}

void GenerateReportViewController::startMonitoring(const QMultiMap<QString, QString> &reports,
                                                   qint64 duration)
{
    // A new run drops the previous run's states, cancel flag and grace flag.
    QMutexLocker lock(&m_mutex);
    m_busy = true;
    m_states.clear();
    m_current = 0;
    m_cancelRequested = false;
    m_folderGraceStarted = false;
    m_duration = duration;
    // The reports run in the map's key order, so they are sorted by instrument name.
    for (auto entry = reports.constBegin(); entry != reports.constEnd(); ++entry)
        m_states.emplace_back(entry.key(), entry.value());
    updateDialogText();
    emit show();
    // The call is queued because the caller may be on another thread; a timer must be started on
    // its own thread.
    QMetaObject::invokeMethod(&m_updateTimer, "start", Qt::QueuedConnection);
}

void GenerateReportViewController::updateDialogText()
{
    // The period is shown in whole hours, rounded down: 5400000 ms gives "1h", and anything under
    // an hour gives "0h".
    emit updateUi(QStringLiteral("Generating report for the last %1 logged data. Please wait.")
                      .arg(QString::number(m_duration / kMsPerHour) + QLatin1Char('h')),
                  true);
}

bool GenerateReportViewController::isBusy() const
{
    QMutexLocker lock(&m_mutex);
    return m_busy;
}

std::vector<ReportTaskState> GenerateReportViewController::getStates() const
{
    QMutexLocker lock(&m_mutex);
    return m_states;
}

void GenerateReportViewController::onReportTaskFinished(const QString &nameKey, bool converted,
                                                        bool failed, const QString &message)
{
    QMutexLocker lock(&m_mutex);
    // Only the first state with that key is updated; an unknown key is ignored.
    for (ReportTaskState &state : m_states) {
        if (state.getNameKey() == nameKey) {
            state.setOutcome(converted, failed, message);
            return;
        }
    }
}

void GenerateReportViewController::onReportFolderOpened(const QString &nameKey,
                                                        const QString &folder, bool opened)
{
    QMutexLocker lock(&m_mutex);
    // While a run goes on, the answer is kept for the message that ends the run.
    if (m_busy) {
        for (ReportTaskState &state : m_states) {
            if (state.getNameKey() == nameKey) {
                state.setFolderOpened(opened, folder);
                return;
            }
        }
    }
    // Its run has told its outcome (or was cancelled) already.
    if (opened)
        return;
    // If the run has ended or no state has the key, a folder that failed to open gets an alert of
    // its own; an opened folder needs nothing.
    if (ASystem *system = ASystem::instance())
        system->showAlert(folderNotOpenedText(folder));
}

void GenerateReportViewController::stop()
{
    QMutexLocker lock(&m_mutex);
    endRun();
}

void GenerateReportViewController::onCheckTaskStatus()
{
    QMutexLocker lock(&m_mutex);
    if (m_cancelRequested) {
        cancelReportTasks();
        return;
    }
    if (m_current < 0)
        m_current = 0;
    // Past the last report, the run ends only when no folder answer is pending or the grace period
    // has run out.
    if (m_current >= static_cast<int>(m_states.size())) {
        if (!waitsForFolders())
            onAllReportsGenerated();
        return;
    }
    // A report that is still running and has not failed leaves this tick with nothing to do.
    ReportTaskState &state = m_states[static_cast<size_t>(m_current)];
    if (!state.isStarted())
        startReportTask(state);
    else if (state.isConverted())
        ++m_current; // the next report starts at the next tick
    else if (state.isFailed() && !waitsForFolders())
        onReportFailed(state);
}

AAudioGroup *GenerateReportViewController::findAudioGroup(const ReportTaskState &state)
{
    ASystem *system = ASystem::instance();
    InstrumentManager *manager = system ? system->getInstrumentManager() : nullptr;
    // This returns null when there is no system, no manager or no matching group; the callers try
    // again at a later tick.
    return manager ? manager->findAudioGroup(state.getInstrumentName(), state.getSourceName())
                   : nullptr;
}

void GenerateReportViewController::startReportTask(ReportTaskState &state)
{
    AAudioGroup *audioGroup = findAudioGroup(state);
    if (!audioGroup)
        return; // tried again at the next tick
    // Only a return of 0 marks the report started; any other result is retried at the next tick.
    if (audioGroup->generateManualReport(state.getNameKey(), m_duration) == 0)
        state.setStarted(true);
}

void GenerateReportViewController::onAllReportsGenerated()
{
    // The user learns where the PDFs are also when the desktop cannot open the folders.
    QStringList folders;
    // Reports of the same instrument and source share a folder, so that folder is listed once: two
    // such reports give a single "Report folder:" line.
    for (const ReportTaskState &state : m_states) {
        const QString folder = QDir::toNativeSeparators(
            getAgReportsFolderPath(state.getInstrumentName(), state.getSourceName()));
        if (!folders.contains(folder))
            folders << folder;
    }
    QString text = QStringLiteral("Reports generation completed successfully");
    if (folders.size() == 1)
        text += QStringLiteral("\nReport folder: %1").arg(folders.first());
    else if (!folders.isEmpty())
        text += QStringLiteral("\nReport folders:\n%1").arg(folders.join(QLatin1Char('\n')));
    // What a made report left undone is read first, in the same box.
    const QString notOpened = foldersNotOpened();
    endRun();
    if (ASystem *system = ASystem::instance())
        system->showSuccess(text, notOpened);
}

bool GenerateReportViewController::waitsForFolders()
{
    // An answer is missing when a converted report has not yet heard back about its folder.
    const bool missing =
        std::any_of(m_states.begin(), m_states.end(), [](const ReportTaskState &state) {
            return state.isConverted() && !state.isFolderTold();
        });
    if (!missing)
        return false;
    // The grace starts at most once per run. With 1000 ms of grace and 100 ms ticks, about ten
    // ticks report waiting; after that, isActive is false and the run ends even if no answer came.
    if (!m_folderGraceStarted) {
        m_folderGraceStarted = true;
        m_folderGrace.start();
    }
    return m_folderGrace.isActive();
}

QString GenerateReportViewController::foldersNotOpened() const
{
    QStringList lines;
    for (const ReportTaskState &state : m_states) {
        // Folders that were opened leave this empty, and identical lines from reports that share a
        // folder appear once.
        if (state.getFolderNotOpened().isEmpty())
            continue;
        const QString line = folderNotOpenedText(state.getFolderNotOpened());
        if (!lines.contains(line))
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void GenerateReportViewController::onReportFailed(const ReportTaskState &state)
{
    QString text = QStringLiteral("Report generation failed for %1 %2 because: %3")
                       .arg(state.getInstrumentName(), state.getSourceName(), state.getMessage());
    // The reports made before it are there, their folders perhaps not opened.
    const QString notOpened = foldersNotOpened();
    if (!notOpened.isEmpty())
        text += QLatin1Char('\n') + notOpened;
    endRun();
    if (ASystem *system = ASystem::instance())
        system->showAlert(text);
}

void GenerateReportViewController::onCancelButtonClick()
{
    QMutexLocker lock(&m_mutex);
    m_cancelRequested = true;
}

void GenerateReportViewController::cancelReportTasks()
{
    // Some states may still be cancellable. Because m_cancelRequested stays set, each later tick
    // retries the ones not done; states without an audiogroup are skipped and do not hold the run.
    bool complete = true;
    for (ReportTaskState &state : m_states) {
        if (state.isDone())
            continue;
        AAudioGroup *audioGroup = findAudioGroup(state);
        if (!audioGroup)
            continue;
        if (audioGroup->cancelManualReport(state.getNameKey()) == 0)
            state.setDone(true);
        else
            complete = false;
    }
    if (!complete)
        return;
    // Reports made before the cancel are there, their folders perhaps not opened.
    const QString notOpened = foldersNotOpened();
    endRun();
    // A cancel after which every folder was opened ends without any box.
    if (ASystem *system = ASystem::instance(); system && !notOpened.isEmpty())
        system->showAlert(notOpened);
}

void GenerateReportViewController::endRun()
{
    // This is a signal because stop may run on the system controller's thread, while the timer
    // must be stopped on its own thread.
    emit killUpdateTimer();
    m_busy = false;
    emit hide();
}
