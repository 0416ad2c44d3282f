#pragma once

#include <ADBExportManager.h>

#include <AgConfig.h>
#include <AgDbConfig.h>
#include <InstrumentConfig.h>

#include "ExportPartFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class AAgDataModel;
struct TransferMark;

// An audiogroup's export of its latest configuration row, level-0 samples and events into
// a new level-0-only database file: 30000 ms of sample time per controller cycle, each part
// retried up to 5 times. The file is written as "<target>.part" and takes the target's place
// only once it is whole and synced, so the target is never a part of an export. The temporary
// file is made by the export, exclusively, and is the only file it removes: a file of that name
// (a user's, or another export's to the same target) refuses the export. A failed, cancelled
// or interrupted export removes its temporary file; the target stays as it was. Where it cannot
// (its medium went away during the copy), it says where the file may be left.
// A mark in the data folder tells the next start of an export that a kill or a close cut
// short, and of a temporary file that an export which ended could not remove: the next start
// removes it, and so does the audiogroup's next export if the file is back by then; while it
// is not, every later mark of the audiogroup keeps the note.
class DBExportManager : public ADBExportManager
{
public:
    static constexpr qint64 kSliceMs = 30000;
    static constexpr int kRetryBudget = 5;

    enum State { Idle = 0, Running = 1, Disposing = 2, Ended = 3 };

    DBExportManager();
    ~DBExportManager() override;
    DBExportManager(const DBExportManager &) = delete;
    DBExportManager &operator=(const DBExportManager &) = delete;

    // -1 when an export is already started.
    int startExport(const InstrumentConfig &instrumentConfig, const AgConfig &agConfig,
                    qint64 periodStart, qint64 periodEnd, const QString &destinationPath) override;
    // One step; the value is not used.
    void process(int value, AAgDataModel *source) override;
    // -1 when no export was started.
    int cancel() override;
    // Also the end of an export that is still under way (the program closes): its temporary
    // file goes.
    void reset() override;
    void resetForRemoval() override;

    bool isStarted() const override { return m_started; }
    bool isFinished() const override { return m_completed || m_failed; }
    bool isCompleted() const override { return m_completed; }
    bool hasFailed() const { return m_failed; }
    bool isCancelRequested() const override { return m_cancelRequested; }
    QString getMessage() const override { return m_message; }
    qint64 getProgressValue() const override { return m_position - m_periodStart; }
    qint64 getProgressTotal() const override { return m_periodEnd - m_periodStart; }
    int getState() const;

    // Called once an export's file has taken the target's name, before its mark goes: a test
    // ends the program there. An empty function removes it.
    static void setRenamedHook(std::function<void()> hook);

private:
    QString partPath() const;
    // The audiogroup's database, beside which the export's mark stands.
    QString dbPath() const;
    // "<meter> <audiogroup>", as the log names it.
    QString audiogroup() const;
    // The export ended while the program runs: its mark goes, or keeps only the notes of
    // temporary files that earlier exports left on their media.
    void unmark();
    // Earlier exports' files that are back go, before the mark is written again.
    void removeEarlierParts();
    void writeStep(AAgDataModel *source);
    // Why a side file of the target keeps the export from taking its place; empty when none
    // does. Asked before the copy starts too, so a long export does not fail only at its end.
    QString sideFileInTheWay() const;
    void createDestination();
    // Makes the temporary file, exclusively; false with the error set.
    bool makePart();
    // Why the export's file is no longer at its path (its folder removed, its medium
    // unmounted); empty while it is.
    QString partGone() const;
    // The export's file is no longer at its path but still exists (its file system unmounted,
    // a stick pulled, or the file moved): it cannot be removed from here.
    bool partOutOfReach() const;
    // Where the export's file was moved to, when the system can still reach it there; empty
    // when not (its medium gone).
    QString partMovedTo() const;
    // The mark stays for the next start, noting that the end was told: true when it does.
    bool leavePartToNextStart();
    // The whole file in the target's place.
    void finishFile();
    void dispose();
    // The cause alone: the result's text says that the export failed, and what became of the
    // target.
    void setError(const QString &cause);
    // The text of a failure, followed by what it left at the target.
    QString withTargetKept(const QString &text) const;
    void closeDestination();
    // True when no temporary file is left.
    bool removePart();
    // The temporary file is no longer the export's to write (removed, or under the target's
    // name).
    void releasePart();
    void discardUnfinished();
    AgDbConfig fallbackConfigRow() const;
    // Each false with m_problem saying why.
    bool sourceUnreadable();
    bool copyConfig(AAgDataModel *source);
    bool copySamples(AAgDataModel *source, qint64 from, qint64 to);
    bool copyEvents(AAgDataModel *source, qint64 from, qint64 to);

    bool m_started = false;
    bool m_cancelRequested = false;
    bool m_error = false;
    bool m_completed = false;
    bool m_failed = false;
    QString m_message;
    InstrumentConfig m_instrumentConfig;
    AgConfig m_agConfig;
    bool m_configCopied = false;
    bool m_dataSliceDone = false;
    bool m_eventsSliceDone = false;
    qint64 m_periodStart = -1;
    qint64 m_periodEnd = -1;
    QString m_destinationPath;
    qint64 m_position = -1;
    int m_retryBudget = kRetryBudget;
    AAgDataModel *m_destination = nullptr;
    // The temporary file may exist and is the export's to remove.
    bool m_partMade = false;
    // fileIdentity of the temporary file the export made.
    QByteArray m_partIdentity;
    // The temporary file, open and locked while the export writes it; -1 when not.
    int m_partLock = -1;
    // Why the last attempt at a part failed.
    QString m_problem;
    // The temporary file is another export's, which writes the target.
    bool m_anotherExportWrites = false;
    // Temporary files that earlier exports of the audiogroup left on their media, noted in its
    // mark when this export started; the mark keeps them.
    QList<ExportPartFiles::LeftPart> m_earlierParts;
};
