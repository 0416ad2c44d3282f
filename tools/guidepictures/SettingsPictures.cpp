#include "SettingsPictures.h"

#include "PictureFolder.h"
#include "SampleMeters.h"

#include <AGSettingsListModelItem.h>
#include <KIVSettingsCategorySelector.h>
#include <SettingsDialog.h>

#include <QRadioButton>
#include <QStackedWidget>

#include <algorithm>

namespace SettingsPictures {

namespace {

// How far down the category buttons and the shown page's fields, boxes and buttons reach:
// pages with few settings are shown down to their last one, without the empty rest of the
// window.
int contentBottom(SettingsDialog &window)
{
    int bottom = 0;
    QList<QWidget *> shown = window.pages()->currentWidget()->findChildren<QWidget *>();
    shown << window.categorySelector()->findChildren<QWidget *>();
    for (QWidget *widget : qAsConst(shown)) {
        if (!widget->isVisibleTo(&window) || !widget->findChildren<QWidget *>().isEmpty())
            continue;
        bottom = std::max(bottom, widget->mapTo(&window, QPoint(0, widget->height())).y());
    }
    return bottom;
}

} // namespace

void draw(PictureFolder &folder)
{
    SettingsDialog window(kViewTypeSettings, nullptr);
    window.initView();
    const SystemConfig config = SampleMeters::configuration();
    // The controller fills the pages this way when the window opens and answers the choice
    // of an audiogroup with its settings.
    QObject::connect(&window, &ASettingsView::AudioGroupSelected, &window,
                     [&window, &config](const QString &instrument, const QString &audiogroup) {
                         emit window.PopulateAudioGroupSettings(
                             config.getAgConfig(instrument, audiogroup), instrument);
                     });
    window.onShow();
    QList<AGSettingsListModelItem> items;
    for (const InstrumentConfig &instrument : config.getInstruments()) {
        for (const AgConfig &group : instrument.getAgConfigs())
            items << AGSettingsListModelItem(instrument.getName(), group.getName());
    }
    emit window.updateAudioGroupSettingsList(items);
    emit window.updateAlertsSettingsSubview(config.getAlertsEnabled(), config.getAlertContacts());
    emit window.updateSmtpSettingsSubview(config.getSMTPConfig());
    emit window.updateReportSettingsSubview(config.getReportConfig());
    emit window.updateGeneralSettingsSubview(config.getCheckIAtProgramEndOnly());
    emit window.updateGraphSettingsSubview(config.getHideProgramId(), config.getRangeSettings());

    // In the order of the category column; the audiogroups page shows the whole window.
    const char *const pages[] = {"general", "audiogroups", "alerts", "smtp", "reports", "graph"};
    constexpr int kWholeWindow = 1;
    constexpr int kMargin = 24;
    for (int page = 0; page < 6; ++page) {
        window.categorySelector()->categoryButton(page)->click();
        const QString name = QStringLiteral("settings-%1").arg(QLatin1String(pages[page]));
        if (page == kWholeWindow) {
            folder.save(&window, name);
            continue;
        }
        folder.settle();
        const int height = std::min(window.height(), contentBottom(window) + kMargin);
        folder.save(&window, QRect(0, 0, window.width(), height), name);
    }
}

} // namespace SettingsPictures
