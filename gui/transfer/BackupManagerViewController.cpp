/*
 * Connects the backup manager window and its delete question to the rest of the system. init
 * obtains both from GUIFactory and wires them. showManager then starts a timer whose slot reads
 * the backup controller's list and, only when it changed, sends it to the window through a queued
 * signal. The window's buttons come back through direct connections and are passed to ASystem:
 * import takes exactly one backup, while delete first asks through the confirmation view and holds
 * the chosen backups until the answer. The mutex guards m_visible and m_model, the list last sent,
 * and signals emitted before init has connected them reach no window.
 */
#include "BackupManagerViewController.h"

#include "ABackupManagerView.h"

#include <AConfirmationView.h>

#include <ASystem.h>
#include <BackupController.h>
#include <GUIFactory.h>
#include <ORQLogging.h>

#include <QMutexLocker>

#include <exception>

BackupManagerViewController::BackupManagerViewController(QObject *parent) : QObject(parent) {}

BackupManagerViewController::~BackupManagerViewController()
{
    // Deletion of both windows is left to the event loop through deleteLater; a null pointer, left
    // by a failed init, is skipped.
    if (m_view)
        m_view->deleteLater();
    if (m_deleteConfirmation)
        m_deleteConfirmation->deleteLater();
}

int BackupManagerViewController::init()
{
    try {
        // An exception from the timer setup or either factory call is caught below and turned into
        // -1, so init reports failure only through its return value.
        m_timer.init(kUpdateIntervalMs, this, &BackupManagerViewController::onUpdateTimer);
        m_view = GUIFactory::getInstance()->createViewAs<ABackupManagerView>(
            kViewTypeBackupManager);
        m_deleteConfirmation =
            GUIFactory::getInstance()->createViewAs<AConfirmationView>(kViewTypeConfirmation);
    } catch (const std::exception &e) {
        KIV_LOG(2, "BackupManagerViewController: init failed: %s\n", e.what());
        return -1;
    }
    // A null from either factory call fails init just as an exception does, and connectView is
    // then skipped, so no connection is made to a null object.
    if (!m_view || !m_deleteConfirmation) {
        KIV_LOG(2, "BackupManagerViewController: no backup manager window or delete question\n");
        return -1;
    }
    connectView();
    return 0;
}

void BackupManagerViewController::connectView()
{
    using Self = BackupManagerViewController;
    // Queued because showManager, hideManager and the please-wait calls may run on other threads;
    // the window's slot then runs on the window's own thread, with the BackupModel of dataReceived
    // carried in the queued event.
    connect(this, &Self::show, m_view, &AView::onShow, Qt::QueuedConnection);
    connect(this, &Self::hide, m_view, &AView::onHide, Qt::QueuedConnection);
    connect(this, &Self::showPleaseWaitDialog, m_view,
            &ABackupManagerView::onShowPleaseWaitDialog, Qt::QueuedConnection);
    connect(this, &Self::hidePleaseWaitDialog, m_view,
            &ABackupManagerView::onHidePleaseWaitDialog, Qt::QueuedConnection);
    connect(this, &Self::dataReceived, m_view, &ABackupManagerView::onUpdateGUI,
            Qt::QueuedConnection);
    connect(this, &Self::clearSelection, m_view, &ABackupManagerView::onClearSelection,
            Qt::QueuedConnection);

    // Direct: the window emits on the GUI thread, where this controller lives, so each slot runs
    // at once inside the button's handler.
    connect(m_view, &AView::viewHide, this, &Self::onHideBackupManagerView, Qt::DirectConnection);
    connect(m_view, &ABackupManagerView::backupManagerImport, this, &Self::onBackupManagerImport,
            Qt::DirectConnection);
    connect(m_view, &ABackupManagerView::backupManagerRefresh, this,
            &Self::onBackupManagerRefresh, Qt::DirectConnection);
    connect(m_view, &ABackupManagerView::backupManagerDelete, this, &Self::onBackupManagerDelete,
            Qt::DirectConnection);

    // The question goes with its window.
    connect(this, &Self::hide, m_deleteConfirmation, &AView::onHide, Qt::QueuedConnection);
    connect(m_deleteConfirmation, &AConfirmationView::OkButtonClick, this, &Self::onDeleteConfirmed,
            Qt::DirectConnection);
    connect(m_deleteConfirmation, &AConfirmationView::CancelButtonClick, this,
            &Self::onDeleteRefused, Qt::DirectConnection);
}

bool BackupManagerViewController::isVisible() const
{
    QMutexLocker lock(&m_mutex);
    return m_visible;
}

void BackupManagerViewController::showManager()
{
    QMutexLocker lock(&m_mutex);
    m_visible = true;
    m_timer.start();
    emit show();
}

void BackupManagerViewController::hideManager()
{
    QMutexLocker lock(&m_mutex);
    m_visible = false;
    // Opened again, the window gets the whole list, also when it did not change.
    m_model.clear();
    m_timer.stop();
    emit hide();
}

void BackupManagerViewController::stopUpdateTimer()
{
    // Not under the mutex: the timer's slot takes it on the GUI thread, which this waits for.
    m_timer.stopAndWait();
}

void BackupManagerViewController::showPleaseWait(const QString &text)
{
    emit showPleaseWaitDialog(text);
}

void BackupManagerViewController::hidePleaseWait()
{
    emit hidePleaseWaitDialog();
}

// A tick that arrives after hideManager finds m_visible false and stops the timer, so a hidden
// window never receives a list.
void BackupManagerViewController::onUpdateTimer()
{
    QMutexLocker lock(&m_mutex);
    if (!m_visible) {
        m_timer.stop();
        return;
    }
    ASystem *system = ASystem::instance();
    BackupController *controller = system ? system->getBackupController() : nullptr;
    if (!controller)
        return;
    // getModel takes the backup controller's list mutex while this mutex is held, which is the
    // lock order the class keeps. A list equal to the last one sends nothing: two ticks over an
    // unchanged folder emit once.
    const BackupModel current = controller->getModel();
    if (!current.hasSameItems(m_model)) {
        m_model = current;
        emit dataReceived(current);
    }
}

void BackupManagerViewController::onBackupManagerImport(const QList<BackupItem> &items)
{
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    // Only a single backup can be imported; zero or two or more selected backups give an alert and
    // no import.
    if (items.isEmpty()) {
        system->showAlert(QStringLiteral("Please select at least one audiogroup"));
        return;
    }
    if (items.size() > 1) {
        system->showAlert(QStringLiteral("Too many audiogroups selected"));
        return;
    }
    const BackupItem &item = items.first();
    system->requestDbImport(item.getFilePath(), true, QString::number(item.getProgramId()));
}

void BackupManagerViewController::onBackupManagerRefresh()
{
    if (ASystem *system = ASystem::instance())
        system->refreshBackups();
}

void BackupManagerViewController::onBackupManagerDelete(const QList<BackupItem> &items)
{
    if (items.isEmpty()) {
        // Nothing to ask about: the backup controller tells the user to choose.
        if (ASystem *system = ASystem::instance())
            system->deleteBackups(items);
        return;
    }
    // The list is stored so that the answer acts on the backups chosen when the question was
    // asked, even if the table changes meanwhile. For example, 3 items give the text "the 3
    // selected backup files".
    m_pendingDelete = items;
    const QString question =
        items.size() == 1
            ? tr("Are you sure you want to delete the selected backup file?")
            : tr("Are you sure you want to delete the %1 selected backup files?").arg(items.size());
    m_deleteConfirmation->onSetTextContent(question, tr("Yes"), tr("No"));
    // Called directly, not by signal, because this slot already runs on the GUI thread.
    m_deleteConfirmation->onShow();
}

void BackupManagerViewController::onDeleteConfirmed()
{
    m_deleteConfirmation->onHide();
    // The pending list is taken and cleared before the delete is requested, so a second OK finds
    // it empty and deletes nothing.
    const QList<BackupItem> items = m_pendingDelete;
    m_pendingDelete.clear();
    // The window drops its selection, so it does not keep rows of backups that are being deleted.
    emit clearSelection();
    ASystem *system = ASystem::instance();
    if (system && !items.isEmpty())
        system->deleteBackups(items);
}

void BackupManagerViewController::onDeleteRefused()
{
    m_deleteConfirmation->onHide();
    m_pendingDelete.clear();
}

void BackupManagerViewController::onHideBackupManagerView()
{
    // Closing the window by its own button takes the same path as hideManager: the timer stops and
    // the last list is forgotten.
    hideManager();
}
