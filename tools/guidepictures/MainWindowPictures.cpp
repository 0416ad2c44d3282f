#include "MainWindowPictures.h"

#include "PictureFolder.h"
#include "SampleMeters.h"

#include <ADeviceNetworkInterface.h>
#include <ARequest.h>
#include <AcquisitionAg.h>
#include <AgData.h>
#include <AgDataVector.h>
#include <AgList.h>
#include <AgListItem.h>
#include <AgViolations.h>
#include <Command.h>
#include <Device.h>
#include <DeviceNetworkInterfaceReply.h>
#include <KivUtils.h>
#include <QTSystemView.h>
#include <SemaphoreWidget.h>
#include <StatusLight.h>
#include <SystemUIData.h>

#include <QApplication>
#include <QImage>
#include <QListWidgetItem>
#include <QNetworkReply>
#include <QPainter>
#include <QToolTip>

#include <functional>
#include <memory>

namespace MainWindowPictures {

namespace {

// What a row's status record went through, and how long ago it was last updated: the age
// the lights judge.
struct Status
{
    std::function<void(AcquisitionAg &)> record;
    qint64 ageMs = 0;
    bool violated = false;
};

// A sample louder than the main momentary threshold, so that the counters are set as the
// store sets them.
AgViolations violations(const AgConfig &config)
{
    AgViolations counters;
    AgDataVector batch(config.getName(), 0);
    for (int i = 0; i < 3; ++i) {
        AgData sample(config.getName());
        sample.setEmpty(false);
        sample.setTimestamp(1710440000000 + i * 100);
        sample.setM400ms(config.getMUpperThreshold() + config.loudnessThresholdOffset() + 2.0);
        batch.append(sample);
    }
    counters.update(true, config, &batch, 1710440000200);
    return counters;
}

// Takes no connection: the meter's requests are answered by hand.
class NoLink : public ADeviceNetworkInterface
{
public:
    explicit NoLink(const QString &name) : ADeviceNetworkInterface(name) {}
    bool send(ARequest::CommandType, const ARequest &, const QString &, const QString &) override
    {
        return false;
    }
};

// The record of a meter that refuses the connection, with the words the meter's controller
// tells it in.
void refusedByTheMeter(AcquisitionAg &ag)
{
    Device device;
    device.init(true, ag.getInstrumentConfig(), 1, new NoLink(ag.getInstrumentName()));
    Command command(0, new DeviceNetworkInterfaceReply(
                           ARequest::GETDATA, QNetworkReply::ConnectionRefusedError, nullptr));
    device.onRawDataReceived(&command);
    for (const AcquisitionAg &told : device.getAcquisitionStatus()) {
        if (told.getSourceName() == ag.getSourceName())
            ag = told;
    }
    // Logged before the meter went away.
    ag.setConnected();
}

Status statusOf(const SampleMeters::Audiogroup &group)
{
    const auto connected = [](AcquisitionAg &ag) { ag.setConnected(); };
    Status status;
    if (group.imported)
        return status;
    if (!group.refusedPort.isEmpty()) {
        status.ageMs = 45000; // refused at the start, which was a while ago
        return status;
    }
    if (group.instrument == QLatin1String("Playout")) {
        status.ageMs = 4000; // the first login is under way
        return status;
    }
    status.record = connected;
    if (group.instrument == QLatin1String("OB Van")) {
        status.record = refusedByTheMeter;
        status.ageMs = 45000;
    } else if (group.name == QLatin1String("News")) {
        status.ageMs = 20000; // no stored sample for 20 s: late
    } else if (group.name == QLatin1String("Program 2")) {
        status.violated = true;
    }
    return status;
}

// Each row's lights as the window's own lights compute them, every record aged by its own
// time: a picture cannot wait for a meter to fall silent.
QList<StatusLightDescription> descriptions(const SystemConfig &config)
{
    QList<StatusLightDescription> result;
    const qint64 now = monotonicMSecs();
    for (const SampleMeters::Audiogroup &group : SampleMeters::audiogroups()) {
        const InstrumentConfig instrument = config.getInstrument(group.instrument);
        const AgConfig ag = instrument.getAgConfig(group.name);
        const Status status = statusOf(group);
        AcquisitionAg record(instrument, ag);
        if (status.record)
            status.record(record);
        StatusLight light(config.getManualAcquisitionOn(), instrument, ag);
        light.setAcquisitionAg(record);
        if (status.violated)
            light.setAgViolations(violations(ag));
        result << light.getDescription(now + status.ageMs);
    }
    return result;
}

QRect rectIn(QWidget *window, QWidget *child)
{
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

// The window with the tool tip of a lamp over it, as the user sees it with the pointer
// resting on the lamp: below the pointer, within the window's right edge.
QImage withToolTip(QWidget *window, SemaphoreWidget *lamp)
{
    const QPoint pointer = lamp->mapTo(window, QPoint(lamp->width() / 2, lamp->height() / 2));
    QToolTip::showText(window->mapToGlobal(pointer), lamp->toolTip(), lamp);
    QCoreApplication::processEvents();
    QWidget *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    }
    QImage image = window->grab().toImage();
    if (tip) {
        const QPixmap shown = tip->grab();
        QPoint at = pointer + QPoint(2, 16);
        at.setX(std::max(0, std::min(at.x(), window->width() - shown.width() - 4)));
        QPainter painter(&image);
        painter.drawPixmap(at, shown);
    }
    QToolTip::hideText();
    return image;
}

} // namespace

void draw(PictureFolder &folder)
{
    const SystemConfig config = SampleMeters::configuration();
    QTSystemView window(kViewTypeSystem, nullptr);
    window.initView();
    window.show();
    SystemUIData state;
    state.setSystemConfig(config);
    window.update(state);
    auto *list = window.findChild<AgList *>(QStringLiteral("list"));
    // Every row in sight.
    window.resize(window.width(), window.height() +
                                      std::max(0, config.getAgConfigCount() * 60 - list->height()) +
                                      2);
    QCoreApplication::processEvents();

    const QList<StatusLightDescription> lights = descriptions(config);
    list->applyStatusLights(lights);
    window.findChild<SemaphoreWidget *>(QStringLiteral("globalStatusSemaphore"))
        ->setState(QTSystemView::worstConnectionState(lights));
    window.findChild<SemaphoreWidget *>(QStringLiteral("globalLogSemaphore"))
        ->setState(QTSystemView::worstViolationState(lights));
    AgListItem *selected =
        list->findAudioGroupItem(QStringLiteral("Studio A"), QStringLiteral("Program 1"));
    selected->getListWidgetItem()->setSelected(true);
    folder.save(&window, QStringLiteral("main-window"));

    // Each kind of lamp, as a row shows it.
    const struct
    {
        const char *instrument;
        const char *audiogroup;
        const char *name;
    } lamps[] = {
        {"Studio A", "Program 1", "lamp-green"},
        {"Studio B", "News", "lamp-yellow"},
        {"OB Van", "Main", "lamp-red"},
        {"Studio B", "Weather", "lamp-grey"},
        {"Playout", "Channel 1", "lamp-connecting"},
        {"Studio C", "Music", "lamp-cannot-log"},
    };
    selected->getListWidgetItem()->setSelected(false);
    for (const auto &lamp : lamps) {
        AgListItem *row = list->findAudioGroupItem(QLatin1String(lamp.instrument),
                                                   QLatin1String(lamp.audiogroup));
        auto *light = row->findChild<SemaphoreWidget *>(QStringLiteral("statusSemaphore"));
        folder.save(&window, rectIn(&window, light), QLatin1String(lamp.name));
    }

    // The red lamp's tool tip, over the rows around it, from the audiogroup column on.
    AgListItem *van = list->findAudioGroupItem(QStringLiteral("OB Van"), QStringLiteral("Main"));
    auto *red = van->findChild<SemaphoreWidget *>(QStringLiteral("statusSemaphore"));
    const QImage tipped = withToolTip(&window, red);
    const QRect rowRect = rectIn(&window, van);
    const int left =
        rectIn(&window, van->findChild<QWidget *>(QStringLiteral("AgListButton"))).left();
    folder.save(tipped.copy(QRect(left, rowRect.top() - 60, window.width() - left, 180)),
                QStringLiteral("lamp-tooltip"));
}

} // namespace MainWindowPictures
