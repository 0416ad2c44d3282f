/*
 * Builds the settings window by hand: a category column on the left, a stacked widget with one
 * page per category, and an OK/CANCEL bar laid over the bottom of the pages. The constructor runs
 * setupForm, connectPages and initView in that order, so every page exists before any signal is
 * wired to it. Each signal between ASettingsView and the pages goes through a direct connection,
 * so by the time an update or retrieve emit returns, the page has handled it and any answer it
 * emits has reached the view. When a page's texts need more than the standard width, the pages and
 * the window are widened.
 */
#include "SettingsDialog.h"

#include "AlertsSettings.h"
#include "AudioGroupsSettings.h"
#include "CancelOKButtons.h"
#include "GeneralSettings.h"
#include "GraphSettings.h"
#include "KIVSettingsCategorySelector.h"
#include "ReportSettingsPage.h"
#include "SettingsStyles.h"
#include "SmtpSettings.h"

#include <DialogKeys.h>
#include <GUIFactory.h>
#include <KivPleaseWaitBox.h>

#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QStackedWidget>

#include <algorithm>

namespace {

// kWidth is the window width while the pages keep the standard width; fitPagesToText replaces it
// with kSelectorWidth plus the widened page width.
constexpr int kWidth = 1024;
constexpr int kHeight = 692;
constexpr int kSelectorWidth = 173;

} // namespace

SettingsDialog::SettingsDialog(ViewType type, QWidget *parent)
    : ASettingsView(type, parent), m_form(std::make_unique<Form>()),
      m_pleaseWaitBox(std::make_unique<KivPleaseWaitBox>(nullptr))
{
    // Order matters: connectPages reads the page pointers that setupForm fills in, and initView
    // shows the first page of the filled stack.
    setupForm();
    connectPages();
    initView();
}

SettingsDialog::~SettingsDialog() = default;

// Creates a parentless holder, puts a Page of the standard page size at the holder's origin, and
// appends the holder to the stack, which reparents it. A page's stack index is therefore the order
// of the addPage calls, and the reference parameter lets Form keep both the holder and the page.
template <typename Page>
Page *SettingsDialog::addPage(QWidget *&holder, const char *holderName, const char *pageName)
{
    holder = new QWidget();
    holder->setObjectName(QString::fromLatin1(holderName));
    auto *page = new Page(holder);
    page->setObjectName(QString::fromLatin1(pageName));
    page->setGeometry(0, 0, SettingsStyles::kPageWidth, SettingsStyles::kPageHeight);
    m_form->stackedWidget->addWidget(holder);
    return page;
}

void SettingsDialog::setupForm()
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setFixedSize(kWidth, kHeight);
    // While the dialog is shown, input to the application's other windows is blocked.
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(QIcon(QStringLiteral(":/gui/menubar/kiv_icon.png")));

    Form &f = *m_form;
    f.categorySelector = new KIVSettingsCategorySelector(this);
    f.categorySelector->setObjectName(QStringLiteral("categorySelector"));
    // The selector fills the whole left column, and the stack starts where the column ends, at x =
    // kSelectorWidth.
    f.categorySelector->setGeometry(0, 0, kSelectorWidth, kHeight);

    f.stackedWidget = new QStackedWidget(this);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    f.stackedWidget->setGeometry(kSelectorWidth, 0, SettingsStyles::kPageWidth, kHeight);
    // Stack order, and so the index onSettingsTabSelected takes: 0 general, 1 audio groups, 2
    // alerts, 3 SMTP, 4 report, 5 graph.
    f.generalSettings =
        addPage<GeneralSettings>(f.generalPage, "generalPage", "generalSettings");
    f.agListSettings = addPage<AudioGroupsSettings>(f.agPage, "agPage", "agListSettings");
    f.alertsSettings =
        addPage<AlertsSettings>(f.alertsSettingsPage, "alertsSettingsPage", "alertsSettings");
    f.smtpSettings = addPage<SmtpSettings>(f.smtpSettingsPage, "smtpSettingsPage", "smtpSettings");
    f.reportSettings =
        addPage<ReportSettingsPage>(f.reportSettingsPage, "reportSettingsPage", "reportSettings");
    f.graphSettings =
        addPage<GraphSettings>(f.graphSettingsPage, "graphSettingsPage", "graphSettings");

    // Over the bottom of the pages.
    f.cancelOKButtons = new CancelOKButtons(this);
    f.cancelOKButtons->setObjectName(QStringLiteral("cancelOKButtons"));
    // 606 + 85 = 691 reaches the bottom of the 692-pixel window, so the bar covers the lowest 85
    // pixels of every page. It is created after the stack, so it is drawn above it.
    f.cancelOKButtons->setGeometry(kSelectorWidth, 606, SettingsStyles::kPageWidth, 85);

    // Over the bottom of the category column.
    f.logoLabel = new QLabel(this);
    f.logoLabel->setObjectName(QStringLiteral("logoLabel"));
    f.logoLabel->setGeometry(40, 634, 91, 16);
    f.logoLabel->setPixmap(QPixmap(QStringLiteral(":/main/NUV_logo.png")));
    // The pixmap is scaled into the 91 × 16 box, and the transparent background lets the selector
    // show around it.
    f.logoLabel->setScaledContents(true);
    f.logoLabel->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0);"));

    // The selector's index goes to the stack unchanged, so its categories must stay in the addPage
    // order above.
    connect(f.categorySelector, &KIVSettingsCategorySelector::showSettingsScreen, this,
            &SettingsDialog::onSettingsTabSelected);
    // Runs last because it measures every page and moves cancelOKButtons, so all of them must
    // exist by then.
    fitPagesToText();
}

void SettingsDialog::fitPagesToText()
{
    // The pages stand at fixed places; where the desktop's text is larger, a page whose texts
    // need more than the form's width widens all pages and the window with it.
    Form &f = *m_form;
    // Starts at the standard width and only grows, so the result is never narrower than
    // kPageWidth.
    int pageWidth = SettingsStyles::kPageWidth;
    for (int i = 0; i < f.stackedWidget->count(); ++i) {
        const QWidget *holder = f.stackedWidget->widget(i);
        // A holder's direct children are the page that addPage placed in it.
        for (const QWidget *page :
             holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A page counts by its own minimum width, its layout's minimum width and the right
            // edge each direct child needs. For example, a child at x = 40 whose minimum width is
            // kPageWidth asks for kPageWidth + 40.
            pageWidth = std::max(pageWidth, page->minimumWidth());
            if (page->layout())
                pageWidth = std::max(pageWidth, page->layout()->totalMinimumSize().width());
            for (const QWidget *part :
                 page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                pageWidth = std::max(pageWidth, part->x() + part->minimumWidth());
        }
    }
    // If nothing needs more room, the pages, buttons and window keep the sizes setupForm gave
    // them.
    if (pageWidth == SettingsStyles::kPageWidth)
        return;
    for (int i = 0; i < f.stackedWidget->count(); ++i) {
        QWidget *holder = f.stackedWidget->widget(i);
        for (QWidget *page :
             holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            page->setFixedWidth(pageWidth);
            // The backgrounds that span the page span it still.
            for (QWidget *part :
                 page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                // Only a child that exactly covers the standard page from x = 0, such as a page's
                // background panel, is stretched; every other child keeps its place and size.
                if (part->x() == 0 && part->width() == SettingsStyles::kPageWidth)
                    part->resize(pageWidth, part->height());
            }
        }
    }
    f.stackedWidget->resize(pageWidth, f.stackedWidget->height());
    // The buttons stay centred under the pages.
    f.cancelOKButtons->move(kSelectorWidth + (pageWidth - SettingsStyles::kPageWidth) / 2,
                            f.cancelOKButtons->y());
    // With the 40 extra pixels from the example, the buttons move right by 20 and the window
    // becomes kSelectorWidth + kPageWidth + 40 wide; its height stays kHeight.
    setFixedSize(kSelectorWidth + pageWidth, kHeight);
}

void SettingsDialog::connectPages()
{
    // Every connection below is direct: the slot runs inside the emit, so a page's answer to a
    // request arrives before the requesting emit returns.
    constexpr Qt::ConnectionType direct = Qt::DirectConnection;
    Form &f = *m_form;
    connect(f.cancelOKButtons, &CancelOKButtons::cancelButtonClicked, this,
            &ASettingsView::CancelButtonClick, direct);
    connect(f.cancelOKButtons, &CancelOKButtons::okButtonClicked, this,
            &ASettingsView::SaveButtonClick, direct);

    // Updates to the pages.
    connect(this, &ASettingsView::updateAudioGroupSettingsList, f.agListSettings,
            &AudioGroupsSettings::onUpdateAudioGroupSettingsList, direct);
    connect(this, &ASettingsView::updateAlertsSettingsSubview, f.alertsSettings,
            &AlertsSettings::onUpdateAlertsSettings, direct);
    connect(this, &ASettingsView::updateSmtpSettingsSubview, f.smtpSettings,
            &SmtpSettings::onUpdateSmtpSettingsSubview, direct);
    connect(this, &ASettingsView::updateSMTPSettingsTestButton, f.smtpSettings,
            &SmtpSettings::onUpdateSMTPSettingsTestButton, direct);
    connect(this, &ASettingsView::updateReportSettingsSubview, f.reportSettings,
            &ReportSettingsPage::onUpdateReportSettingsSubView, direct);
    connect(this, &ASettingsView::updateGeneralSettingsSubview, f.generalSettings,
            &GeneralSettings::onUpdateGeneralSettingsSubview, direct);
    connect(this, &ASettingsView::updateGraphSettingsSubview, f.graphSettings,
            &GraphSettings::onUpdateGraphSettingsSubview, direct);
    connect(this, &ASettingsView::PopulateAudioGroupSettings, f.agListSettings,
            &AudioGroupsSettings::onPopulateAudioGroupSettings, direct);

    // The pages' answers and requests.
    connect(f.agListSettings, &AudioGroupsSettings::AudioGroupSelected, this,
            &ASettingsView::AudioGroupSelected, direct);
    connect(f.agListSettings, &AudioGroupsSettings::AgSettingsDidChange, this,
            &ASettingsView::AgSettingsDidChange, direct);
    connect(f.alertsSettings, &AlertsSettings::alertSettingsDidChange, this,
            &ASettingsView::alertSettingsDidChange, direct);
    connect(f.alertsSettings, &AlertsSettings::addAlertContact, this,
            &ASettingsView::addAlertContact, direct);
    connect(f.alertsSettings, &AlertsSettings::removeAlertContact, this,
            &ASettingsView::removeAlertContact, direct);
    connect(f.smtpSettings, &SmtpSettings::smtpSettingsDidChange, this,
            &ASettingsView::smtpSettingsDidChange, direct);
    connect(f.smtpSettings, &SmtpSettings::testSMTPSettingsButtonClick, this,
            &ASettingsView::testSMTPSettingsButtonClick, direct);
    connect(f.reportSettings, &ReportSettingsPage::reportSettingsDidChange, this,
            &ASettingsView::reportSettingsDidChange, direct);
    connect(f.generalSettings, &GeneralSettings::generalSettingsDidChange, this,
            &ASettingsView::generalSettingsDidChange, direct);
    connect(f.graphSettings, &GraphSettings::graphSettingsDidChange, this,
            &ASettingsView::graphSettingsDidChange, direct);

    // Retrieve requests: each page has answered when the emission returns.
    connect(this, &ASettingsView::RetrieveAudioGroupSettings, f.agListSettings,
            &AudioGroupsSettings::onRetrieveAudioGroupSettings, direct);
    connect(this, &ASettingsView::retrieveAlertSettings, f.alertsSettings,
            &AlertsSettings::onRetrieveAlertContactConfigList, direct);
    connect(this, &ASettingsView::retrieveSmtpSettings, f.smtpSettings,
            &SmtpSettings::onRetrieveSmtpConfig, direct);
    connect(this, &ASettingsView::retrieveReportSettings, f.reportSettings,
            &ReportSettingsPage::onRetrieveReportSettings, direct);
    connect(this, &ASettingsView::retrieveGeneralSettings, f.generalSettings,
            &GeneralSettings::onRetrieveGeneralSettings, direct);
    connect(this, &ASettingsView::retrieveGraphSettings, f.graphSettings,
            &GraphSettings::onRetrieveGraphSettings, direct);
}

// Always returns 0. setWindowFlags also hides the widget, which does no harm here because this
// runs from the constructor, before any show.
int SettingsDialog::initView()
{
    m_form->stackedWidget->setCurrentIndex(0);
    // With only the title and close hints customised, the frame gets no minimize or maximize
    // button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Settings"));
    return 0;
}

// The base's show runs first; then the selector is put on its General entry, so each opening
// starts there.
void SettingsDialog::onShow()
{
    ASettingsView::onShow();
    m_form->categorySelector->selectGeneral();
}

void SettingsDialog::keyPressEvent(QKeyEvent *event)
{
    ASettingsView::keyPressEvent(event);
    // The base handles the key first; answerDialogKey then gets only the cancel button, with no OK
    // button.
    answerDialogKey(event, nullptr, m_form->cancelOKButtons->cancelButton());
}

void SettingsDialog::onSettingsTabSelected(int index)
{
    m_form->stackedWidget->setCurrentIndex(index);
}

void SettingsDialog::onShowPleaseWaitDialog(const QString &text)
{
    // The text is set before the box is shown, so it never appears with the previous message.
    m_pleaseWaitBox->setText(text);
    m_pleaseWaitBox->show();
}

void SettingsDialog::onHidePleaseWaitDialog()
{
    m_pleaseWaitBox->hide();
}

KIVSettingsCategorySelector *SettingsDialog::categorySelector() const
{
    return m_form->categorySelector;
}

CancelOKButtons *SettingsDialog::cancelOKButtons() const
{
    return m_form->cancelOKButtons;
}

QStackedWidget *SettingsDialog::pages() const
{
    return m_form->stackedWidget;
}

GeneralSettings *SettingsDialog::generalSettings() const
{
    return m_form->generalSettings;
}

AudioGroupsSettings *SettingsDialog::audioGroupsSettings() const
{
    return m_form->agListSettings;
}

AlertsSettings *SettingsDialog::alertsSettings() const
{
    return m_form->alertsSettings;
}

SmtpSettings *SettingsDialog::smtpSettings() const
{
    return m_form->smtpSettings;
}

ReportSettingsPage *SettingsDialog::reportSettings() const
{
    return m_form->reportSettings;
}

GraphSettings *SettingsDialog::graphSettings() const
{
    return m_form->graphSettings;
}

// Owned by m_pleaseWaitBox; callers must not delete it.
KivPleaseWaitBox *SettingsDialog::pleaseWaitBox() const
{
    return m_pleaseWaitBox.get();
}

// Each request for kViewTypeSettings gets a new, parentless SettingsDialog from this creator.
void SettingsDialog::registerCreator()
{
    GUIFactory::getInstance()->registerViewCreator(
        kViewTypeSettings,
        [](ViewType type) -> AView * { return new SettingsDialog(type, nullptr); });
}
