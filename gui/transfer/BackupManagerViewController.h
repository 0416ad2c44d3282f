#pragma once

#include <ABackupManagerViewController.h>
#include <BackupItem.h>
#include <BackupModel.h>
#include <ViewUpdateTimer.h>

#include <QList>
#include <QMutex>
#include <QObject>

class ABackupManagerView;
class AConfirmationView;

// Shows the backup files and passes the user's choices on. A GUI-thread object that the
// backup controller's thread (show, please-wait) and the system controller's thread (hide
// at closing) also call: its mutex guards the visible flag and the list last shown, and
// it reaches its window only through queued signals.
//
// Lock order: its own mutex, then the backup controller's list mutex (the timer holds the
// first while it copies the list).
class BackupManagerViewController : public QObject, public ABackupManagerViewController
{
    Q_OBJECT
public:
    static constexpr int kUpdateIntervalMs = 500;

    explicit BackupManagerViewController(QObject *parent);
    ~BackupManagerViewController() override;

    // GUI thread: sets the timer up and obtains the window and its delete question; -1 when
    // either is missing.
    int init();

    void showManager() override;
    void hideManager() override;
    void stopUpdateTimer() override;
    void showPleaseWait(const QString &text) override;
    void hidePleaseWait() override;

    ABackupManagerView *getView() const { return m_view; }
    AConfirmationView *getDeleteConfirmation() const { return m_deleteConfirmation; }
    bool isVisible() const;
    bool isUpdateTimerActive() const { return m_timer.isActive(); }

signals:
    void show();
    void hide();
    void showPleaseWaitDialog(const QString &text);
    void hidePleaseWaitDialog();
    void clearSelection();
    void dataReceived(const BackupModel &model);

public slots:
    // Every 500 ms while the window is open: a changed list goes to the window.
    void onUpdateTimer();
    void onBackupManagerImport(const QList<BackupItem> &items);
    void onBackupManagerRefresh();
    // Asks before the chosen backups go: once their programmes have left the audiogroup's
    // own database, a backup file holds their only samples.
    void onBackupManagerDelete(const QList<BackupItem> &items);
    void onDeleteConfirmed();
    void onDeleteRefused();
    void onHideBackupManagerView();

private:
    void connectView();

    ABackupManagerView *m_view = nullptr;
    // The main window's yes-or-no question, a window of its own for the backups.
    AConfirmationView *m_deleteConfirmation = nullptr;
    // The backups the open question is about; GUI thread only.
    QList<BackupItem> m_pendingDelete;
    BackupModel m_model;
    ViewUpdateTimer m_timer;
    mutable QMutex m_mutex;
    bool m_visible = false;
};
