/*
 * Draws eight pictures of small windows from six functions. Each function builds its widget, fills
 * it with sample text or values, shows it and saves it through PictureFolder. The widgets live on
 * the stack, so each is saved before it is destroyed on return. Times come from kNow, and the
 * backup list takes its meters and audiogroups from SampleMeters::configuration().
 */
#include "DialogPictures.h"

#include "PictureFolder.h"
#include "SampleMeters.h"

#include <AddInstrumentDialog.h>
#include <BackupItem.h>
#include <BackupManagerView.h>
#include <BackupModel.h>
#include <ConfirmationDialog.h>
#include <GenerateReportDialog.h>
#include <GoToTimeDialog.h>
#include <HijackPermissionRequest.h>
#include <HijackRequestView.h>
#include <KIVAlertBox.h>
#include <KivUtils.h>

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace DialogPictures {

namespace {

// Where the data folder of a user called "operator" lies.
const char *const kDataFolder = "/home/operator/Documents/NUV/KIV";
// 2024-03-14 19:00:00 UTC, the newest sample of the audiogroup window's picture.
constexpr qint64 kNow = 1710442800000;
constexpr qint64 kHour = 3600000;

void addDevice(PictureFolder &folder)
{
    AddInstrumentDialog dialog(kViewTypeAddInstrument, nullptr);
    dialog.onShow();
    // The fields are found by object name, which must match the dialog's form.
    dialog.findChild<QLineEdit *>(QStringLiteral("iPLineEdit"))
        ->setText(QStringLiteral("192.168.10.24"));
    dialog.findChild<QLineEdit *>(QStringLiteral("pWDLineEdit"))
        ->setText(QStringLiteral("password"));
    folder.save(&dialog, QStringLiteral("add-device"));
}

void deleteConfirmation(PictureFolder &folder)
{
    ConfirmationDialog dialog(kViewTypeConfirmation, nullptr);
    // The texts its controller gives it.
    dialog.onSetTextContent(QStringLiteral("Are you sure you want to delete the selected "
                                           "audiogroups?"),
                            QStringLiteral("Yes"), QStringLiteral("No"));
    dialog.onShow();
    folder.save(&dialog, QStringLiteral("delete-confirmation"));
}

void goToTime(PictureFolder &folder)
{
    GoToTimeDialog dialog(kViewTypeGoToTime, nullptr);
    dialog.findChild<QDateTimeEdit *>()->setDateTime(
        QDateTime::fromMSecsSinceEpoch(kNow - 2 * kHour + 754000, Qt::UTC));
    dialog.showAndFocus();
    folder.save(&dialog, QStringLiteral("go-to-time"));
}

void hijackRequest(PictureFolder &folder)
{
    HijackRequestView view(kViewTypeHijackRequest, nullptr);
    view.onShowDialog(HijackPermissionRequest(QStringLiteral("OB Van"), kNow));
    // As the user reads it, turned to it (no window has the keyboard here), once its answers
    // take input.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(8, 8), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &click);
    // When the view has the delay timer, it is stopped and its timeout fired at once, so the
    // answers take input without waiting; without the timer the view is saved as it stands.
    if (auto *delay = view.findChild<QTimer *>(QStringLiteral("answerDelay"))) {
        delay->stop();
        QMetaObject::invokeMethod(delay, "timeout");
    }
    folder.save(&view, QStringLiteral("hijack-request"));
}

void progress(PictureFolder &folder)
{
    GenerateReportDialog reports(kViewTypeGenerateReport, nullptr);
    // As the report controller words it for its six hours.
    reports.onUpdateUi(QStringLiteral("Generating report for the last 6h logged data. Please "
                                      "wait."),
                       true);
    reports.onShow();
    folder.save(&reports, QStringLiteral("report-progress"));

    // The same dialog with a determinate bar at 62 of 100.
    GenerateReportDialog import(kViewTypeGenerateReport, nullptr);
    import.onUpdateUi(QStringLiteral("Please wait; importing DB file"), true, 62, 100);
    import.onShow();
    folder.save(&import, QStringLiteral("import-progress"));

    KIVAlertBox done(nullptr);
    done.setSign(AlertSign::Information);
    // Only the last component of the reports folder path is kept and joined to kDataFolder, so the
    // box shows that fixed user's folder whatever the machine's own path is.
    const QString reportFolder =
        QFileInfo(getAgReportsFolderPath(QStringLiteral("Studio A"), QStringLiteral("Program 1")))
            .fileName();
    done.setText(QStringLiteral("Reports generation completed successfully\nReport folder: %1")
                     .arg(QDir(QLatin1String(kDataFolder)).filePath(reportFolder)));
    // Sized to its text before showing, so the grab fits the two-line message.
    done.adjustSize();
    done.show();
    folder.save(&done, QStringLiteral("report-done"));
}

void backupManager(PictureFolder &folder)
{
    const SystemConfig config = SampleMeters::configuration();
    BackupModel model;
    QList<BackupItem> items;
    const struct
    {
        const char *instrument;
        const char *audiogroup;
    } groups[] = {{"Studio A", "Program 1"}, {"Studio A", "Program 2"}, {"Studio B", "News"}};
    for (const auto &group : groups) {
        const InstrumentConfig instrument = config.getInstrument(QLatin1String(group.instrument));
        const AgConfig ag = instrument.getAgConfig(QLatin1String(group.audiogroup));
        // Programmes of about an hour, moved out once older than 72 hours.
        for (int day = 4; day <= 6; ++day) {
            for (int hour = 0; hour < 2; ++hour) {
                const qint64 start = kNow - day * 24 * kHour + hour * kHour;
                // Ids 4688 to 4693 per audiogroup: day 6 gives 4688 and 4689, day 4 gives 4692 and
                // 4693; the same ids recur in each audiogroup.
                const qint64 id = 4700 - 2 * day + hour;
                BackupItem item;
                const QString path =
                    getBackupDbFilePath(instrument.getName(), ag.getName(), id, start);
                item.setName(QFileInfo(path).fileName());
                item.setFilePath(path);
                item.setProgramId(id);
                item.setStartTime(start);
                // Each backup ends 59 minutes after its start.
                item.setEndTime(start + kHour - 60000);
                // Created 73 h after its start, one hour past the 72 h age.
                item.setCreationTime(QDateTime::fromMSecsSinceEpoch(start + 73 * kHour, Qt::UTC));
                item.setInstrumentConfig(instrument);
                item.setAgConfig(ag);
                items << item;
            }
        }
    }
    // Sorted by BackupItem's own ordering before the model gets the items, so the selected row
    // index refers to that order.
    std::sort(items.begin(), items.end());
    model.setItems(items);
    BackupManagerView view(kViewTypeBackupManager, nullptr);
    // initView and onShow come before onUpdateGUI fills the table.
    view.initView();
    view.onShow();
    view.onUpdateGUI(model);
    // The backup the user is about to import.
    view.findChild<QTableView *>()->selectRow(3);
    folder.save(&view, QStringLiteral("backup-manager"));
}

} // namespace

// The order decides only the order of saving; the functions share nothing but the folder.
void draw(PictureFolder &folder)
{
    addDevice(folder);
    deleteConfirmation(folder);
    goToTime(folder);
    hijackRequest(folder);
    progress(folder);
    backupManager(folder);
}

} // namespace DialogPictures
