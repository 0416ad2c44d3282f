/*
 * Builds one list row and keeps copies of its instrument and audiogroup configuration, its number
 * and its last light description, repainting from them. updateUi rewrites everything.
 * setStatusLightDescription and showLights touch only the two lights and skip work when nothing
 * changed, since refreshes arrive often. Clicks become signals carrying the instrument and
 * audiogroup names. The exception is the check box, which asks ASystem to enable or disable
 * logging and leaves the box to follow the configuration.
 */
#include "AgListItem.h"

#include "AgListButton.h"
#include "AgListStyles.h"
#include "NUVCheckbox.h"
#include "SemaphoreWidget.h"

#include <ASystem.h>

#include <QGridLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QPixmap>

namespace {

// The row's least width in the form.
constexpr int kFormWidth = 994;

// Creates a plain label under parent with only an object name and a style sheet; layout and sizing
// are left to the caller.
QLabel *addRowLabel(QWidget *parent, const QString &objectName, const QString &sheet)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setStyleSheet(sheet);
    return label;
}

QGridLayout *addGrid(QWidget *parent, const QString &objectName)
{
    // With a parent, the grid becomes that widget's layout; without one it stays free, to be
    // nested with addLayout.
    auto *grid = parent ? new QGridLayout(parent) : new QGridLayout;
    grid->setObjectName(objectName);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    return grid;
}

} // namespace

void elideLabelText(QLabel *label)
{
    if (!label)
        return;
    // The tool tip takes whatever text the label holds now, so the caller must set the full text
    // first; eliding twice would put the shortened text in the tool tip. Example: a 227 px wide
    // label has its text elided to 177 px, ending in an ellipsis.
    label->setToolTip(label->text());
    label->setText(label->fontMetrics().elidedText(label->text(), Qt::ElideRight,
                                                   label->width() - 50));
    const QString sheet =
        AgListStyles::largeLabelSheet() + QLatin1Char('\n') + AgListStyles::toolTipSheet();
    // An unchanged sheet would still polish the label again, at every refresh.
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

AgListItem::AgListItem(const InstrumentConfig &instrumentConfig, const AgConfig &agConfig,
                       int index)
    : QWidget(nullptr), m_form(std::make_unique<Form>()), m_instrumentConfig(instrumentConfig),
      m_agConfig(agConfig), m_index(index)
{
    setupForm();
    m_form->importedIndicator->setToolTip(
        tr("This audiogroup is imported; logging and live mode are not available."));
    // Created before updateUi and deleted in the row's destructor; getListWidgetItem hands it out.
    m_item = new QListWidgetItem;
    // Fills every label, the check box or imported mark, and the lights from the constructor's
    // copies.
    updateUi();
    Form &f = *m_form;
    connect(f.agButton, &QPushButton::clicked, this, &AgListItem::onShowAgView,
            Qt::DirectConnection);
    connect(f.checkBox, &QCheckBox::clicked, this, &AgListItem::onCheckboxClick,
            Qt::DirectConnection);
    connect(f.statusSemaphore, &QPushButton::clicked, this, &AgListItem::onStatusSemaphoreClick,
            Qt::DirectConnection);
    connect(f.logSemaphore, &QPushButton::clicked, this, &AgListItem::onLogSemaphoreClick,
            Qt::DirectConnection);
}

AgListItem::~AgListItem()
{
    delete m_item;
    m_item = nullptr;
}

void AgListItem::setupForm()
{
    setObjectName(QStringLiteral("AgListItem"));
    // kFormWidth by 60 is the least size; setupLights may widen it.
    resize(kFormWidth, 60);
    setMinimumSize(kFormWidth, 60);
    setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0);"));

    Form &f = *m_form;
    f.gridLayout_2 = addGrid(this, QStringLiteral("gridLayout_2"));
    f.gridWidget = new QWidget(this);
    f.gridWidget->setObjectName(QStringLiteral("gridWidget"));
    f.gridWidget->setMinimumSize(kFormWidth, 60);
    f.gridWidget->setStyleSheet(AgListStyles::checkBoxIndicatorSheet());
    f.gridLayout_2->addWidget(f.gridWidget, 0, 0);
    f.gridLayout_3 = addGrid(f.gridWidget, QStringLiteral("gridLayout_3"));

    f.indexLabel = addRowLabel(f.gridWidget, QStringLiteral("indexLabel"),
                               AgListStyles::largeLabelSheet());
    f.indexLabel->setMinimumSize(60, 60);
    f.indexLabel->setAlignment(Qt::AlignCenter);
    f.gridLayout_3->addWidget(f.indexLabel, 0, 0);

    // A free layout that stacks the device name over the address, nested into column 1 below.
    f.gridLayout = addGrid(nullptr, QStringLiteral("gridLayout"));
    f.deviceLabel = addRowLabel(f.gridWidget, QStringLiteral("deviceLabel"),
                                AgListStyles::largeLabelSheet());
    f.deviceLabel->setMinimumSize(227, 35);
    f.deviceLabel->setMaximumHeight(35);
    f.deviceLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    f.gridLayout->addWidget(f.deviceLabel, 0, 0);
    f.ipLabel = addRowLabel(f.gridWidget, QStringLiteral("ipLabel"),
                            AgListStyles::smallLabelSheet());
    f.ipLabel->setMinimumHeight(20);
    QFont ipFont = f.ipLabel->font();
    ipFont.setWeight(QFont::Normal);
    ipFont.setItalic(false);
    f.ipLabel->setFont(ipFont);
    f.ipLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    f.gridLayout->addWidget(f.ipLabel, 1, 0);
    f.gridLayout_3->addLayout(f.gridLayout, 0, 1);

    f.gridWidget2 = new QWidget(f.gridWidget);
    f.gridWidget2->setObjectName(QStringLiteral("gridWidget2"));
    f.gridWidget2->setMinimumSize(227, 60);
    f.gridWidget2->setStyleSheet(AgListStyles::agButtonSheet());
    f.gridLayout3 = addGrid(f.gridWidget2, QStringLiteral("gridLayout3"));
    f.agButton = new AgListButton(f.gridWidget2);
    f.agButton->setMinimumSize(227, 60);
    f.gridLayout3->addWidget(f.agButton, 0, 0);
    f.gridLayout_3->addWidget(f.gridWidget2, 0, 2);

    f.checkBox = new NUVCheckbox(f.gridWidget);
    f.checkBox->setObjectName(QStringLiteral("checkBox"));
    f.checkBox->setMinimumSize(60, 60);
    f.checkBox->setStyleSheet(AgListStyles::checkBoxSheet());
    // The imported mark takes its place: the lights keep their columns.
    QSizePolicy keepPlace = f.checkBox->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    f.checkBox->setSizePolicy(keepPlace);
    f.gridLayout_3->addWidget(f.checkBox, 0, 3);

    setupLights();

    // Over the check-box column, outside the layout.
    f.importedIndicator = addRowLabel(f.gridWidget, QStringLiteral("importedIndicator"),
                                      AgListStyles::sideLinedLabelSheet());
    // Placed by absolute geometry at x 524, so layout changes do not move it.
    f.importedIndicator->setGeometry(524, 0, 60, 60);
    f.importedIndicator->setMinimumSize(60, 60);
    f.importedIndicator->setPixmap(
        QPixmap(QStringLiteral(":/dialog/dialog/IconMessageboxAlertYellow.png")));
    f.importedIndicator->setAlignment(Qt::AlignCenter);
    f.importedIndicator->hide();
}

void AgListItem::setupLights()
{
    Form &f = *m_form;
    f.statusSemaphore = AgListStyles::addLight(f.gridWidget, QStringLiteral("statusSemaphore"),
                                               AgListStyles::kConnectionLightWidth);
    f.gridLayout_3->addWidget(f.statusSemaphore, 0, 4);
    f.logSemaphore = AgListStyles::addLight(f.gridWidget, QStringLiteral("logSemaphore"),
                                            AgListStyles::kViolationLightWidth);
    f.gridLayout_3->addWidget(f.logSemaphore, 0, 5);
    // Larger text widens the lights; the row widens as far, and the main window with it.
    const int grown = f.statusSemaphore->grownBy() + f.logSemaphore->grownBy();
    // Example: lights grown by 12 and 8 px set the least width of both the row and the grid widget
    // to 1014.
    if (grown > 0) {
        setMinimumWidth(kFormWidth + grown);
        f.gridWidget->setMinimumWidth(kFormWidth + grown);
    }
}

void AgListItem::setConfigs(const InstrumentConfig &instrumentConfig, const AgConfig &agConfig)
{
    m_instrumentConfig = instrumentConfig;
    m_agConfig = agConfig;
}

void AgListItem::setIndex(int index)
{
    m_index = index;
}

void AgListItem::setStatusLightDescription(const StatusLightDescription &description)
{
    // The record comes with every refresh and mostly says what the row shows already.
    if (description == m_description)
        return;
    // Stored before showLights, which reads the member, not the argument.
    m_description = description;
    showLights();
}

namespace {

void showLight(SemaphoreWidget *light, int state, const QString &message)
{
    // A light that shows this text already keeps it: setting the state again would first
    // clear the text, and each change repaints.
    if (state == StatusLightDescription::kStateMessage) {
        // Example: a message light already showing the same text is left untouched and nothing
        // repaints, while any other state is set every time.
        if (light->getState() == state && light->getMessage() == message)
            return;
        // The state goes before the message, since setting the state clears the text and the
        // reverse order would lose it.
        light->setState(state);
        light->setMessage(message);
    } else {
        light->setState(state);
    }
}

} // namespace

void AgListItem::showLights()
{
    Form &f = *m_form;
    showLight(f.statusSemaphore, m_description.connectionState, m_description.connectionMessage);
    // Each new tool tip, even an equal one, has the style sheet looked at again.
    if (f.statusSemaphore->toolTip() != m_description.connectionNote)
        f.statusSemaphore->setToolTip(m_description.connectionNote);
    showLight(f.logSemaphore, m_description.violationState, m_description.violationMessage);
}

void AgListItem::updateUi()
{
    Form &f = *m_form;
    // Shows the number as stored, with no offset: index 0 shows 0.
    f.indexLabel->setText(QStringLiteral("%1").arg(m_index));
    // The device name keeps its shortened form between refreshes, with the whole name as
    // its tool tip.
    f.deviceLabel->setText(getInstrumentName());
    elideLabelText(f.deviceLabel);
    f.ipLabel->setText(getDisplayAddress());
    f.agButton->setLabelText(getAgSourceName());

    // An imported audiogroup never shows or changes the check box; the warning icon sits over its
    // column instead.
    if (!m_agConfig.getImported()) {
        showLoggingChoice();
        f.checkBox->show();
        f.importedIndicator->hide();
    } else {
        f.checkBox->hide();
        f.importedIndicator->show();
    }
    // Lights come last, from the stored description, which setStatusLightDescription may have
    // filled before.
    showLights();
}

void AgListItem::showLoggingChoice()
{
    // Repeats the imported check, so a direct call cannot set a box that is hidden.
    if (!m_agConfig.getImported())
        m_form->checkBox->setChecked(m_agConfig.getHasLoggingEnabled());
}

void AgListItem::resizeToWidth(int width)
{
    // Example: width 1100 gives the row and its size hint a width of 1066, at the row's current
    // height.
    const QSize size(width - 34, height());
    m_item->setSizeHint(size);
    resize(size);
    // The name is reset to full length before eliding again, so the tool tip stays the whole name
    // and the new width gets the longest fit.
    m_form->deviceLabel->setText(getInstrumentName());
    elideLabelText(m_form->deviceLabel);
}

QString AgListItem::getInstrumentName() const
{
    return m_instrumentConfig.getName();
}

QString AgListItem::getAgSourceName() const
{
    return m_agConfig.getName();
}

QString AgListItem::getDisplayAddress() const
{
    return m_instrumentConfig.getIpAdr().remove(QStringLiteral("http://"), Qt::CaseSensitive);
}

void AgListItem::onShowAgView()
{
    emit showAgView(getInstrumentName(), getAgSourceName());
}

void AgListItem::onCheckboxClick()
{
    // By the time clicked arrives, the box has already toggled, so isChecked is what the user
    // asked for.
    const bool enable = m_form->checkBox->isChecked();
    // The box is undone before the request, so a missing ASystem still leaves it unchanged.
    m_form->checkBox->setChecked(!enable);
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    // Example: clicking an unchecked box gives enable true and calls enableAgLogging.
    if (enable)
        system->enableAgLogging(getInstrumentName(), getAgSourceName());
    else
        system->disableAgLogging(getInstrumentName(), getAgSourceName());
}

void AgListItem::onLogSemaphoreClick()
{
    // The log light resets the violation status; the status light below resets the acquisition
    // status.
    emit onResetAgViolationStatus(getInstrumentName(), getAgSourceName());
}

void AgListItem::onStatusSemaphoreClick()
{
    emit onResetAgAcquisitionStatus(getInstrumentName(), getAgSourceName());
}
