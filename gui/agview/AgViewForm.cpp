/*
 * Builds the agview window's widget tree in code. setupUi stacks a white menu bar above a header
 * and a stack of two pages, and retranslateUi then fills in the visible texts. The header holds
 * its own stack of two button rows, added in the same order as the pages, so index 0 is the plot
 * and 1 the table in both stacks. Each helper in the anonymous namespace fills AgViewForm fields
 * and needs the parents made before it is called, so their calling order matters.
 */
#include "AgViewForm.h"

#include "AgViewZoomSelector.h"
#include "FormHelpers.h"
#include "KivEpgBarView.h"
#include "NUVCustomPlot.h"
#include "NUVHistogramPlot.h"
#include "NUVPlotScrollbar.h"
#include "PlotValueSelectionCheckbox.h"
#include "QTAgView.h"
#include "TabBarSelector.h"
#include "TableView.h"

#include <ClickableLabel.h>
#include <DoubleTextCheckboxButton.h>
#include <NUVMenu.h>
#include <SimpleButton.h>
#include <TextRoom.h>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Qt style sheet for the calculation progress bar: grey gradients for the filled chunk and the
// groove, rounded corners and centred white text, though setupCalculationProgress hides the text.
const char *const kProgressBarSheet =
    "QProgressBar::chunk {\n"
    "  background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
    "stop:0 #A9A9A9, stop:1 #434343);\n"
    "  border: 1px solid rgba(0, 0, 0, 125);\n"
    "  border-radius: 4px;\n"
    "}\n"
    "QProgressBar {\n"
    "  background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
    "stop:0 #585858, stop:1 #434343);\n"
    "  border: 1px solid rgba(0, 0, 0, 125);\n"
    "  border-bottom: 1px solid rgba(255, 255, 255, 50);\n"
    "  border-radius: 4px;\n"
    "  text-align: center;\n"
    "  color: white;\n"
    "}";

// Transparent background for the header and curve buttons, so the header shows through them.
const char *const kClearBackground = "background-color: rgba(0,0,0,0);";

// Opening part of the marker date labels' sheet. The QLabel block is left open, and each user
// appends its own margins and the closing brace.
const char *const kMarkerLabelLook =
    "QLabel\n{\nbackground-color: rgba(0,0,0,0);\nborder: none;\ncolor: #898989;\n"
    "font-size: 11px;\n";

// Creates a named child. A null sheet, the default or an explicit QString(), leaves the style
// untouched; any other sheet is set.
QWidget *makeWidget(QWidget *parent, const char *name, const QString &sheet = QString())
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    if (!sheet.isNull())
        widget->setStyleSheet(sheet);
    return widget;
}

// Unlike makeWidget, always sets the sheet.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &sheet)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(sheet);
    return label;
}

// A default QFont with the Verdana family and strike-out and kerning off; size and weight keep
// QFont's defaults.
QFont verdana()
{
    QFont font;
    font.setFamily(QStringLiteral("Verdana"));
    font.setStrikeOut(false);
    font.setKerning(false);
    return font;
}

// The four buttons that choose the plotted curves, at the plot page's header's right end.
void setupCurveButtons(AgViewForm &f)
{
    // Needs controllsWrapperWidgetPlot, which setupPlotHeader makes before calling here.
    f.rightButtonsWrapper = makeWidget(f.controllsWrapperWidgetPlot, "rightButtonsWrapper");
    f.rightButtonsWrapper->setMinimumSize(226, 53);
    // Pointers to the form's fields, so the loop stores each new button in its field. The three
    // arrays share the order TP, M, S, I.
    PlotValueSelectionCheckbox **selects[] = {&f.plotSelectTP, &f.plotSelectM, &f.plotSelectS,
                                              &f.plotSelectI};
    const char *const selectNames[] = {"plotSelectTP", "plotSelectM", "plotSelectS", "plotSelectI"};
    // Left edges inside the 226 pixel wrapper; with 46 pixel buttons, the last one ends at 219.
    const int selectX[] = {0, 71, 122, 173};
    for (int i = 0; i < 4; ++i) {
        auto *button = new PlotValueSelectionCheckbox(f.rightButtonsWrapper);
        button->setObjectName(QLatin1String(selectNames[i]));
        button->setGeometry(QRect(selectX[i], 7, 46, 47));
        button->setStyleSheet(QLatin1String(kClearBackground));
        *selects[i] = button;
    }
}

// The plot page's header row: the logo, the live, zoom, go-to-time and marker buttons,
// the target and the four curve buttons.
void setupPlotHeader(AgViewForm &f)
{
    // Made without a parent. The final addWidget on stackedWidgetHeaderButtons reparents it, so
    // that stack must already exist, as setupHeader ensures.
    f.controllsWrapperWidgetPlot = makeWidget(nullptr, "controllsWrapperWidgetPlot",
                                              QStringLiteral("background-color: none;"));
    f.controllsWrapperWidgetPlot->setMinimumWidth(1024);
    // Grid columns: 0 logo, 1 spacer, 2 left buttons, 3 spacer, 4 curve buttons.
    f.controlsWrapper = makeFormGrid(f.controllsWrapperWidgetPlot, "controlsWrapper");
    f.logo = makeLabel(f.controllsWrapperWidgetPlot, "logo",
                       QStringLiteral("margin-left: 15px;\n    margin-right: 15px;\n    "
                                      "margin-top: 13px;"));
    f.logo->setMinimumSize(123, 20);
    f.logo->setPixmap(QPixmap(QStringLiteral(":/main/NUV_logo.png")));
    f.logo->setMargin(0);
    f.controlsWrapper->addWidget(f.logo, 0, 0);
    f.leftButtonsWrapperSpacer1 =
        makeWidget(f.controllsWrapperWidgetPlot, "leftButtonsWrapperSpacer1");
    f.controlsWrapper->addWidget(f.leftButtonsWrapperSpacer1, 0, 1);
    f.leftButtonsWrapper = makeWidget(f.controllsWrapperWidgetPlot, "leftButtonsWrapper");
    // The children of leftButtonsWrapper are placed by absolute geometry, not by a layout. The 663
    // minimum width covers the marker toggle, which ends at 643.
    f.leftButtonsWrapper->setMinimumWidth(663);
    f.runPause = new DoubleTextCheckboxButton(f.leftButtonsWrapper);
    f.runPause->setObjectName(QStringLiteral("runPause"));
    f.runPause->setGeometry(QRect(0, 7, 46, 47));
    f.runPause->setStyleSheet(QLatin1String(kClearBackground));
    f.viewZoomSelector = new AgViewZoomSelector(f.leftButtonsWrapper);
    f.viewZoomSelector->setObjectName(QStringLiteral("viewZoomSelector"));
    f.viewZoomSelector->setGeometry(QRect(60, 7, 432, 47));
    f.viewZoomSelector->setStyleSheet(QString());
    f.goToTime = new SimpleButton(f.leftButtonsWrapper);
    f.goToTime->setObjectName(QStringLiteral("goToTime"));
    f.goToTime->setGeometry(QRect(547, 7, 46, 47));
    f.goToTime->setEnabled(true);
    f.goToTime->setStyleSheet(QLatin1String(kClearBackground));
    f.markerToggle = new DoubleTextCheckboxButton(f.leftButtonsWrapper);
    f.markerToggle->setObjectName(QStringLiteral("markerToggle"));
    f.markerToggle->setGeometry(QRect(597, 7, 46, 47));
    f.markerToggle->setStyleSheet(QLatin1String(kClearBackground));
    f.targetLabel = makeLabel(f.leftButtonsWrapper, "targetLabel", QStringLiteral("color:white;"));
    f.targetLabel->setGeometry(QRect(418, 20, 115, 21));
    f.targetLabel->setFont(verdana());
    TextRoom::growRow(f.leftButtonsWrapper);
    f.controlsWrapper->addWidget(f.leftButtonsWrapper, 0, 2);
    f.leftButtonsWrapperSpacer2 =
        makeWidget(f.controllsWrapperWidgetPlot, "leftButtonsWrapperSpacer2");
    f.controlsWrapper->addWidget(f.leftButtonsWrapperSpacer2, 0, 3);
    // Must come after controllsWrapperWidgetPlot exists, since the curve buttons' wrapper is made
    // inside it.
    setupCurveButtons(f);
    f.controlsWrapper->addWidget(f.rightButtonsWrapper, 0, 4);
    // Added first, so it is page 0 of the header stack.
    f.stackedWidgetHeaderButtons->addWidget(f.controllsWrapperWidgetPlot);
}

// The table page's header row: the logo, the live and go-to-time buttons and the texts.
void setupTableHeader(AgViewForm &f)
{
    // Built like the plot header, but with one spacer column between the buttons and the texts. It
    // is added second, so it is page 1 of the header stack.
    f.controllsWrapperWidgetTableView = makeWidget(nullptr, "controllsWrapperWidgetTableView",
                                                   QStringLiteral("background-color: none;"));
    f.controllsWrapperWidgetTableView->setMinimumWidth(1024);
    f.controlsWrapper1 = makeFormGrid(f.controllsWrapperWidgetTableView, "controlsWrapper1");
    f.logo1 = makeLabel(f.controllsWrapperWidgetTableView, "logo1",
                        QStringLiteral("margin-left: 23px;\n   margin-right: 23px;\n   "
                                       "margin-top: 13px;"));
    f.logo1->setMinimumSize(132, 20);
    f.logo1->setPixmap(QPixmap(QStringLiteral(":/main/NUV_logo.png")));
    f.controlsWrapper1->addWidget(f.logo1, 0, 0);
    f.leftButtonsWrapperSpacer11 =
        makeWidget(f.controllsWrapperWidgetTableView, "leftButtonsWrapperSpacer11");
    f.controlsWrapper1->addWidget(f.leftButtonsWrapperSpacer11, 0, 1);
    f.leftButtonsWrapper_2 = makeWidget(f.controllsWrapperWidgetTableView, "leftButtonsWrapper_2");
    f.leftButtonsWrapper_2->setMinimumWidth(535);
    // Run/pause at x 0 and go-to-time at 448 within a 535 pixel minimum width; this row has no
    // zoom selector or marker toggle.
    f.runPauseTableView = new DoubleTextCheckboxButton(f.leftButtonsWrapper_2);
    f.runPauseTableView->setObjectName(QStringLiteral("runPauseTableView"));
    f.runPauseTableView->setGeometry(QRect(0, 7, 46, 47));
    f.runPauseTableView->setStyleSheet(QLatin1String(kClearBackground));
    f.goToTimeTableView = new SimpleButton(f.leftButtonsWrapper_2);
    f.goToTimeTableView->setObjectName(QStringLiteral("goToTimeTableView"));
    f.goToTimeTableView->setGeometry(QRect(448, 7, 46, 47));
    f.goToTimeTableView->setEnabled(true);
    f.goToTimeTableView->setStyleSheet(QLatin1String(kClearBackground));
    TextRoom::growRow(f.leftButtonsWrapper_2);
    f.controlsWrapper1->addWidget(f.leftButtonsWrapper_2, 0, 2);
    f.rightButtonsWrapper1 = makeWidget(f.controllsWrapperWidgetTableView, "rightButtonsWrapper1");
    // Wide enough for "Loudness mode: EBU R128, Target: -23 LUFS".
    f.rightButtonsWrapper1->setMinimumSize(320, 53);
    const QString white = QStringLiteral("color:white;");
    // The three texts sit at y offsets -1, 20 and 40 inside rightButtonsWrapper1, by absolute
    // geometry.
    f.loudnessModeLabel = makeLabel(f.rightButtonsWrapper1, "loudnessModeLabel", white);
    f.loudnessModeLabel->setGeometry(QRect(0, -1, 312, 31));
    f.loudnessModeLabel->setFont(verdana());
    f.timeLabel = makeLabel(f.rightButtonsWrapper1, "timeLabel", white);
    f.timeLabel->setGeometry(QRect(0, 20, 221, 21));
    f.timeLabel->setFont(verdana());
    f.dateLevel = makeLabel(f.rightButtonsWrapper1, "dateLevel", white);
    f.dateLevel->setGeometry(QRect(0, 40, 221, 16));
    f.dateLevel->setFont(verdana());
    TextRoom::growRow(f.rightButtonsWrapper1);
    f.controlsWrapper1->addWidget(f.rightButtonsWrapper1, 0, 3);
    f.stackedWidgetHeaderButtons->addWidget(f.controllsWrapperWidgetTableView);
}

void setupHeader(AgViewForm &f)
{
    // Needs gridWidget and gridLayout_13 from setupUi; the bar's height is fixed at 90 pixels.
    f.topBarWrapper =
        makeWidget(f.gridWidget, "topBarWrapper", QStringLiteral("background-color: #656565;"));
    f.topBarWrapper->setMinimumWidth(1024);
    f.topBarWrapper->setFixedHeight(90);
    f.gridLayout_3 = makeFormGrid(f.topBarWrapper, "gridLayout_3");

    // Shares cell 0,0 with the header button stack, which is created after it and so drawn above
    // it.
    f.headerShadow = makeWidget(
        f.topBarWrapper, "headerShadow",
        QStringLiteral("background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 rgba(0,0,0,40), stop:0.0566 rgba(0,0,0,40), "
                       "stop:1 rgba(0,0,0,0));"));
    f.headerShadow->setMinimumSize(1024, 53);
    f.gridLayout_3->addWidget(f.headerShadow, 0, 0);

    // Must exist before setupPlotHeader and setupTableHeader, which add their rows to it.
    f.stackedWidgetHeaderButtons = new QStackedWidget(f.topBarWrapper);
    f.stackedWidgetHeaderButtons->setObjectName(QStringLiteral("stackedWidgetHeaderButtons"));
    f.stackedWidgetHeaderButtons->setStyleSheet(QStringLiteral("background-color: none;"));

    setupPlotHeader(f);
    setupTableHeader(f);
    f.gridLayout_3->addWidget(f.stackedWidgetHeaderButtons, 0, 0);

    f.tabSelectorPlaceholder = new TabBarSelector(f.topBarWrapper);
    f.tabSelectorPlaceholder->setObjectName(QStringLiteral("tabSelectorPlaceholder"));
    // The tab selector takes row 1 of the top bar, below the shadow and the button stack.
    f.gridLayout_3->addWidget(f.tabSelectorPlaceholder, 1, 0);
    // The whole top bar is row 0 of gridLayout_13; setupUi puts the page stack in row 1.
    f.gridLayout_13->addWidget(f.topBarWrapper, 0, 0);
}

void setupNumericPanel(AgViewForm &f, QWidget *parent)
{
    // The panel's size is fixed at 316 by 131, and its grid also holds a fixed size.
    f.numericViewWrapper =
        makeWidget(parent, "numericViewWrapper", QLatin1String(AgViewForm::kNumericMarked));
    f.numericViewWrapper->setFixedSize(316, 131);
    f.gridLayout_7 = makeFormGrid(f.numericViewWrapper, "gridLayout_7", QLayout::SetFixedSize);
    const QString labelSheet = QStringLiteral("color: #FFFFFF; padding: 0;");
    const QString valueSheet = QStringLiteral(" padding: 0;");
    // Each row names the three form fields it fills and their object names. The rows go into grid
    // rows 0 to 5 in the order I, TP, M, S, start, end, with label, value and unit in columns 0 to
    // 2.
    struct Row
    {
        QLabel **label, **value, **unit;
        const char *labelName, *valueName, *unitName;
    };
    const Row rows[] = {
        {&f.iLabel, &f.iValue, &f.iUnit, "iLabel", "iValue", "iUnit"},
        {&f.TPLabel, &f.TPValue, &f.TPUnit, "TPLabel", "TPValue", "TPUnit"},
        {&f.MLabel, &f.MValue, &f.MUnit, "MLabel", "MValue", "MUnit"},
        {&f.SLabel, &f.SValue, &f.SUnit, "SLabel", "SValue", "SUnit"},
        {&f.startLabel, &f.startValue, &f.startUnit, "startLabel", "startValue", "startUnit"},
        {&f.endLabel, &f.endValue, &f.endUnit, "endLabel", "endValue", "endUnit"},
    };
    for (int row = 0; row < 6; ++row) {
        const Row &r = rows[row];
        *r.label = makeLabel(f.numericViewWrapper, r.labelName, labelSheet);
        *r.value = makeLabel(f.numericViewWrapper, r.valueName, valueSheet);
        *r.unit = makeLabel(f.numericViewWrapper, r.unitName, valueSheet);
        // Rows 0 to 3 are the loudness readings and get width limits, with row 2, M, given the
        // larger label maximum. The start and end rows set only heights, and every unit label is
        // at least 76 by 22.
        if (row < 4) {
            (*r.label)->setMinimumSize(130, 22);
            (*r.label)->setMaximumWidth(row == 2 ? 130 : 110);
            (*r.value)->setMinimumSize(110, 22);
        } else {
            (*r.label)->setMinimumHeight(22);
            (*r.value)->setMinimumHeight(22);
        }
        (*r.unit)->setMinimumSize(76, 22);
        f.gridLayout_7->addWidget(*r.label, row, 0);
        f.gridLayout_7->addWidget(*r.value, row, 1);
        f.gridLayout_7->addWidget(*r.unit, row, 2);
    }
}

// The go-to-marker A and B buttons at the top of the marker panel.
void setupMarkerButtons(AgViewForm &f)
{
    // Needs markerInfoWrapper, which setupMarkersPanel makes before calling here.
    f.markerButtons =
        makeWidget(f.markerInfoWrapper, "markerButtons", QStringLiteral("font-size: 16px;"));
    f.markerButtons->setFixedSize(390, 34);
    f.gridLayout_12 = makeFormGrid(f.markerButtons, "gridLayout_12", QLayout::SetMaximumSize);
    f.gridLayout_12->setContentsMargins(5, 0, 6, 0);
    // Captures f by reference and makes one clickable pixmap label, 35 wide with no margin or
    // indent; the pixmap is not scaled to the label.
    auto makeMarkerLabel = [&](const char *name, const char *picture, int height) {
        auto *label = new ClickableLabel(f.markerButtons);
        label->setObjectName(QLatin1String(name));
        label->setFixedSize(35, height);
        label->setPixmap(QPixmap(QLatin1String(picture)));
        label->setScaledContents(false);
        label->setMargin(0);
        label->setIndent(0);
        return label;
    };
    f.markerAInfo = makeMarkerLabel("markerAInfo", ":/markers/agview/markers/MarkerAn.png", 34);
    f.gridLayout_12->addWidget(f.markerAInfo, 0, 0);
    // This expanding spacer between columns 0 and 2 pushes marker A to the left end and marker B
    // to the right end of the 390 pixel row, inside margins of 5 and 6.
    f.gridLayout_12->addItem(new QSpacerItem(190, 0, QSizePolicy::Expanding, QSizePolicy::Minimum),
                             0, 1);
    f.markerBInfo = makeMarkerLabel("markerBInfo", ":/markers/agview/markers/MarkerBn.png", 35);
    f.gridLayout_12->addWidget(f.markerBInfo, 0, 2);
}

void setupMarkersPanel(AgViewForm &f, QWidget *parent)
{
    // Nesting: markersInfo holds histogramBackground_2, whose row has a fixed 65 pixel spacer, the
    // 398 by 165 markerInfoWrapper and an expanding spacer. Inside the wrapper, three layers share
    // cell 0,0: the date values, the bordered background and the marker buttons.
    f.markersInfo =
        makeWidget(parent, "markersInfo", QStringLiteral("background-color: rgba(0,0,0,0);"));
    f.markersInfo->setMinimumSize(1024, 160);
    f.gridLayout_4 = makeFormGrid(f.markersInfo, "gridLayout_4");
    f.histogramBackground_2 = makeWidget(f.markersInfo, "histogramBackground_2", QString());
    f.histogramBackground_2->setMinimumSize(1024, 165);
    f.gridLayout_8 = makeFormGrid(f.histogramBackground_2, "gridLayout_8");
    f.gridLayout_8->addItem(new QSpacerItem(65, 165, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0);
    f.markerInfoWrapper = makeWidget(f.histogramBackground_2, "markerInfoWrapper",
                                     QStringLiteral("font-size: 18px;"));
    f.markerInfoWrapper->setFixedSize(398, 165);
    f.gridLayout_9 = makeFormGrid(f.markerInfoWrapper, "gridLayout_9", QLayout::SetFixedSize);

    f.markersValues = makeWidget(f.markerInfoWrapper, "markersValues",
                                 QStringLiteral("margin-left: 20px;\nmargin-right: 20px;"));
    f.markersValues->setFixedSize(398, 165);
    f.gridLayout_10 = makeFormGrid(f.markersValues, "gridLayout_10");
    // A 130 pixel tall spacer spanning both columns pushes the from and to labels to the bottom of
    // markersValues.
    f.gridLayout_10->addItem(new QSpacerItem(133, 130, QSizePolicy::Minimum, QSizePolicy::Fixed), 0,
                             0, 1, 2);
    f.markersFromLabel =
        makeLabel(f.markersValues, "markersFromLabel",
                  QLatin1String(kMarkerLabelLook) +
                      QStringLiteral("margin-top: 2px; margin-left: 40px;\n}\nQToolTip\n{\n"
                                     "background-color: rgba(0,0,0,80);\nborder-radius: 2px;\n"
                                     "color: #898989;\nfont-size: 11px;\nborder: none;\n"
                                     "margin: 0 0 0 0;\npadding: 0 0 0 0;\n}"));
    f.markersFromLabel->setMinimumSize(130, 34);
    f.markersFromLabel->setIndent(12);
    f.gridLayout_10->addWidget(f.markersFromLabel, 1, 0);
    // Only margins and the closing brace are appended; this label's text is right aligned.
    f.markersToLabel = makeLabel(f.markersValues, "markersToLabel",
                                 QLatin1String(kMarkerLabelLook) +
                                     QStringLiteral("margin-top: 2px;margin-right: 40px;\n}"));
    f.markersToLabel->setMinimumSize(130, 34);
    f.markersToLabel->setIndent(12);
    f.markersToLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.gridLayout_10->addWidget(f.markersToLabel, 1, 1);
    f.gridLayout_9->addWidget(f.markersValues, 0, 0);

    // Draws white left and right borders inset 40 pixels from each side of the wrapper.
    f.markersInfoBackground = makeWidget(
        f.markerInfoWrapper, "markersInfoBackground",
        QStringLiteral("border-left: 1px solid #ffffff;\nborder-right: 1px solid #ffffff;\n"
                       "margin-left: 40px;\nmargin-right:40px;"));
    f.markersInfoBackground->setFixedSize(398, 166);
    // WA_StyledBackground makes this plain widget paint its sheet's borders.
    f.markersInfoBackground->setAttribute(Qt::WA_StyledBackground);
    f.gridLayout_9->addWidget(f.markersInfoBackground, 0, 0);

    setupMarkerButtons(f);
    // Added last in the shared cell, so the buttons lie over both backgrounds, at the top and
    // centred.
    f.gridLayout_9->addWidget(f.markerButtons, 0, 0, Qt::AlignTop | Qt::AlignHCenter);

    f.gridLayout_8->addWidget(f.markerInfoWrapper, 0, 1);
    f.gridLayout_8->addItem(new QSpacerItem(44, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                            0, 2);
    f.gridLayout_4->addWidget(f.histogramBackground_2, 0, 0);
    // This fixed height of 165 overrides the 160 minimum set earlier.
    f.markersInfo->setFixedHeight(165);
    // The panel lies over the histogram row, which takes no input; the marker buttons are
    // the only part that does.
    for (QWidget *passive : {f.markersValues, f.markersInfoBackground})
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The plot's scroll bar and the program bar under it.
void setupPlotBars(AgViewForm &f)
{
    // Rows of gridLayout_2: 0 the scroll bar, 1 the program bar, 2 the histogram row, 3 the bottom
    // line with the progress overlaid. Each spans both columns.
    f.horizontalScrollBar = new NUVPlotScrollbar(f.bottomComponentsWrapper);
    f.horizontalScrollBar->setObjectName(QStringLiteral("horizontalScrollBar"));
    f.horizontalScrollBar->setFixedHeight(30);
    f.horizontalScrollBar->setMinimumWidth(1024);
    f.horizontalScrollBar->setOrientation(Qt::Horizontal);
    f.gridLayout_2->addWidget(f.horizontalScrollBar, 0, 0, 1, 2);

    f.epgBar = new KivEpgBarView(f.bottomComponentsWrapper);
    f.epgBar->setObjectName(QStringLiteral("epgBar"));
    f.epgBar->setFixedHeight(56);
    f.epgBar->setMinimumWidth(1024);
    // Appends to whatever sheet the bar already has instead of replacing it. WA_StyledBackground
    // lets the rule's background be painted.
    f.epgBar->setStyleSheet(f.epgBar->styleSheet() +
                            QStringLiteral("\nKivEpgBarView { background-color: rgb(75,75,75) }"));
    f.epgBar->setAttribute(Qt::WA_StyledBackground);
    f.gridLayout_2->addWidget(f.epgBar, 1, 0, 1, 2);
}

// The numeric panel and the momentary histogram, side by side.
void setupHistogramRow(AgViewForm &f)
{
    // Row 0 of gridLayout_5 is a 133 wide, zero high spacer across all five columns. Row 1 holds a
    // fixed 106 spacer, the numeric panel, an expanding spacer, the 512 pixel histogram and a zero
    // width spacer.
    f.histogramBackground = makeWidget(f.bottomComponentsWrapper, "histogramBackground",
                                       QStringLiteral("background-color: rgba(70, 70, 70, 255);"));
    f.histogramBackground->setMinimumSize(1024, 130);
    f.gridLayout_5 = makeFormGrid(f.histogramBackground, "gridLayout_5");
    f.gridLayout_5->addItem(new QSpacerItem(133, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0,
                            1, 5);
    f.gridLayout_5->addItem(new QSpacerItem(106, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1,
                            0);
    setupNumericPanel(f, f.histogramBackground);
    f.gridLayout_5->addWidget(f.numericViewWrapper, 1, 1);
    f.gridLayout_5->addItem(new QSpacerItem(46, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                            1, 2);
    f.histogramPlot = new NUVHistogramPlot(f.histogramBackground);
    f.histogramPlot->setObjectName(QStringLiteral("histogramPlot"));
    f.histogramPlot->setMinimumSize(512, 130);
    f.histogramPlot->setMaximumSize(512, 120);
    // Disabled, so the histogram takes no mouse or keyboard input.
    f.histogramPlot->setEnabled(false);
    f.histogramPlot->setStyleSheet(QStringLiteral("margin-top:2px;"));
    f.gridLayout_5->addWidget(f.histogramPlot, 1, 3);
    f.gridLayout_5->addItem(new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 4);
    f.gridLayout_2->addWidget(f.histogramBackground, 2, 0, 1, 2);
}

// The bottom line with the live or freeze indicator.
void setupBottomLine(AgViewForm &f)
{
    // bottom has no layout, so the label and line stay at the top-left, their default position,
    // and modeIndicator sits at 8,8.
    f.bottom = makeWidget(f.bottomComponentsWrapper, "bottom",
                          QStringLiteral("background-color: rgba(37, 37, 37, 255);"));
    f.bottom->setMinimumSize(1024, 34);
    f.buttomLineLabel =
        makeLabel(f.bottom, "buttomLineLabel", QStringLiteral("background-color: rgb(25, 25, 25)"));
    f.buttomLineLabel->setFixedHeight(34);
    f.line = new QFrame(f.bottom);
    f.line->setObjectName(QStringLiteral("line"));
    f.line->setFrameShape(QFrame::HLine);
    f.line->setFrameShadow(QFrame::Sunken);
    f.line->setFixedHeight(1);
    f.line->setMinimumWidth(1024);
    f.line->setStyleSheet(QStringLiteral("background-color: #000000;"));
    f.modeIndicator = makeLabel(f.bottom, "modeIndicator",
                                QStringLiteral("color: #01FFFF;\nfont-weight: bold;\nfont-size: "
                                               "11px;\nbackground-color: rgb(25, 25, 25);"));
    f.modeIndicator->setGeometry(QRect(8, 8, 60, 13));
    f.gridLayout_2->addWidget(f.bottom, 3, 0, 1, 2);
}

// The calculation's progress bar and its text, over the bottom line's right half.
void setupCalculationProgress(AgViewForm &f)
{
    // Transparent and created after bottom in the same grid cell, so it is drawn over the bottom
    // line and the line shows through.
    f.calculationProgressWrapper =
        makeWidget(f.bottomComponentsWrapper, "calculationProgressWrapper",
                   QStringLiteral("background-color: rgba(0, 0, 0, 0);"));
    f.calculationProgressWrapper->setMinimumSize(1024, 22);
    f.calculationProgressWrapperGridLayout_5 =
        makeFormGrid(f.calculationProgressWrapper, "calculationProgressWrapperGridLayout_5");
    // The expanding spacer in column 0 and the fixed 10 pixel spacer in column 2 keep the 502
    // pixel bar at the right.
    f.calculationProgressWrapperGridLayout_5->addItem(
        new QSpacerItem(40, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    f.progressBar = new QProgressBar(f.calculationProgressWrapper);
    f.progressBar->setObjectName(QStringLiteral("progressBar"));
    f.progressBar->setMinimumWidth(502);
    f.progressBar->setValue(0);
    f.progressBar->setTextVisible(false);
    f.progressBar->setStyleSheet(QLatin1String(kProgressBarSheet));
    f.calculationProgressWrapperGridLayout_5->addWidget(f.progressBar, 0, 1);
    // Shares cell 0,1 with the bar, so this text is drawn over it, in place of the bar's own
    // hidden text.
    f.loadingText = makeLabel(f.calculationProgressWrapper, "loadingText",
                              QStringLiteral("color: #FFFFFF;\n       font-weight: bold;\n       "
                                             "font-size: 11px;\n       background-color: "
                                             "rgba(0,0,0,0);"));
    f.loadingText->setMinimumWidth(502);
    f.calculationProgressWrapperGridLayout_5->addWidget(f.loadingText, 0, 1);
    f.calculationProgressWrapperGridLayout_5->addItem(
        new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);
    f.gridLayout_2->addWidget(f.calculationProgressWrapper, 3, 0, 1, 2);
}

void setupPlotPage(AgViewForm &f)
{
    // Needs plotViewPage and gridLayout from setupUi. Row 0, the plot, takes all spare height,
    // while the bottom wrapper's fixed vertical policy keeps it at its own size.
    f.customPlot = new NUVCustomPlot(f.plotViewPage);
    f.customPlot->setObjectName(QStringLiteral("customPlot"));
    f.customPlot->setMinimumSize(1024, 320);
    f.gridLayout->addWidget(f.customPlot, 0, 0);
    f.gridLayout->setRowStretch(0, 1);

    // Qt takes only valid sheets; the grey of the form is written as one.
    f.bottomComponentsOffsetWrapper =
        makeWidget(f.plotViewPage, "bottomComponentsOffsetWrapper",
                   QStringLiteral("background-color: rgb(46, 46, 46)"));
    f.bottomComponentsOffsetWrapper->setMinimumSize(1024, 251);
    f.bottomComponentsOffsetWrapper->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    f.gridLayout_6 = makeFormGrid(f.bottomComponentsOffsetWrapper, "gridLayout_6");
    f.gridLayout->addWidget(f.bottomComponentsOffsetWrapper, 1, 0);

    // gridLayout_2 must exist before the four setups below, which add their rows to it in the
    // order given.
    f.bottomComponentsWrapper =
        makeWidget(f.bottomComponentsOffsetWrapper, "bottomComponentsWrapper");
    f.bottomComponentsWrapper->setMinimumSize(1024, 230);
    f.gridLayout_2 = makeFormGrid(f.bottomComponentsWrapper, "gridLayout_2");

    setupPlotBars(f);
    setupHistogramRow(f);
    setupBottomLine(f);
    setupCalculationProgress(f);
    f.gridLayout_6->addWidget(f.bottomComponentsWrapper, 0, 0);

    // Built last, so the panel lies above the bottom components it shares cell 0,0 with.
    setupMarkersPanel(f, f.bottomComponentsOffsetWrapper);
    // Over the histogram row and the bottom line, framing the numeric panel.
    f.gridLayout_6->addWidget(f.markersInfo, 0, 0, Qt::AlignBottom);
}

} // namespace

void AgViewForm::setupUi(QWidget *window)
{
    AgViewForm &f = *this;
    // An existing object name is kept; only an empty one becomes QTAgView.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("QTAgView"));
    window->resize(1024, 722);
    window->setMinimumSize(1024, 722);
    // 16777215 is QWIDGETSIZE_MAX, so the window has no upper size limit.
    window->setMaximumSize(16777215, 16777215);
    window->setWindowIcon(QIcon(QStringLiteral(":/gui/menubar/kiv_icon.png")));
    window->setStyleSheet(QStringLiteral("background-color:rgb(70,70,70)"));
    window->setProperty("margin", QVariant(0));
    window->setProperty("spacing", QVariant(0));
    // Main grid: row 0 holds the menu bar and row 1 the rest, which takes all spare height.
    f.gridLayout_14 = makeFormGrid(window, "gridLayout_14");

    f.menuBarWrapper =
        makeWidget(window, "menuBarWrapper", QStringLiteral("background-color: white;"));
    f.menuBarWrapper->setMinimumSize(1024, 30);
    f.menuBar = new NUVMenu(f.menuBarWrapper);
    f.menuBar->setObjectName(QStringLiteral("menuBar"));
    f.menuBar->setGeometry(QRect(0, 0, 1024, 30));
    f.menuBar->setMinimumHeight(30);
    // White is set in the active, inactive and disabled groups, so the menu bar stays white
    // whatever state the window is in.
    QPalette palette = f.menuBar->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Button, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Window, Qt::white);
    }
    f.menuBar->setPalette(palette);
    QFont menuFont = f.menuBar->font();
    menuFont.setPointSize(10);
    f.menuBar->setFont(menuFont);
    f.menuBar->setContextMenuPolicy(Qt::CustomContextMenu);
    f.menuBar->setStyleSheet(QString());
    f.gridLayout_14->addWidget(f.menuBarWrapper, 0, 0);

    f.componentWrapper = makeWidget(window, "componentWrapper");
    f.componentWrapper->setMinimumSize(1024, 692);
    f.verticalLayout = new QVBoxLayout(f.componentWrapper);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setSpacing(0);
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);
    f.verticalLayout->setSizeConstraint(QLayout::SetNoConstraint);
    // gridWidget and gridLayout_13 must exist before setupHeader, which adds the top bar as row 0.
    f.gridWidget = makeWidget(f.componentWrapper, "gridWidget");
    f.gridWidget->setMinimumSize(1024, 692);
    f.gridLayout_13 = makeFormGrid(f.gridWidget, "gridLayout_13");
    f.verticalLayout->addWidget(f.gridWidget);
    f.gridLayout_14->addWidget(f.componentWrapper, 1, 0);
    f.gridLayout_14->setRowStretch(1, 1);

    setupHeader(f);

    f.stackedWidget = new QStackedWidget(f.gridWidget);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Made without a parent and reparented by addWidget. gridLayout must exist before
    // setupPlotPage fills it.
    f.plotViewPage = makeWidget(nullptr, "plotViewPage");
    f.gridLayout = makeFormGrid(f.plotViewPage, "gridLayout");
    setupPlotPage(f);
    f.stackedWidget->addWidget(f.plotViewPage);

    f.tableViewPage = makeWidget(nullptr, "tableViewPage");
    f.gridLayout_15 = makeFormGrid(f.tableViewPage, "gridLayout_15");
    // The table page holds only the TableView, filling its grid.
    f.tableView = new TableView(f.tableViewPage);
    f.tableView->setObjectName(QStringLiteral("tableView"));
    f.gridLayout_15->addWidget(f.tableView, 0, 0);
    f.stackedWidget->addWidget(f.tableViewPage);
    f.gridLayout_13->addWidget(f.stackedWidget, 1, 0);
    f.gridLayout_13->setRowStretch(1, 1);
}

void AgViewForm::retranslateUi(QWidget *window)
{
    AgViewForm &f = *this;
    // This local tr looks texts up in QTAgView's translation context. Every field below is
    // dereferenced without a check, so setupUi must already have run.
    const auto tr = [](const char *text) { return QTAgView::tr(text); };
    window->setWindowTitle(tr("Form"));
    f.targetLabel->setText(tr("Target: -23 LKFS"));
    f.loudnessModeLabel->setText(tr("Loudness mode: EBU"));
    f.timeLabel->setText(tr("Time: "));
    f.dateLevel->setText(tr("Date: "));
    f.modeIndicator->setText(tr("FREEZE"));
    f.loadingText->setText(tr("Calculating numeric values and histogram"));
    // These labels take rich text with the name in bold and a trailing colon.
    f.MLabel->setText(tr("<html><head></head><body><bold>Mmax</bold>:</body></html>"));
    f.SLabel->setText(tr("<html><head></head><body><bold>Smax</bold>:</body></html>"));
    f.TPLabel->setText(tr("<html><head></head><body><bold>TPmax</bold>:</body></html>"));
    f.iLabel->setText(tr("<html><head></head><body><bold>I</bold>:</body></html>"));
    f.startLabel->setText(tr("<html><head></head><body><bold>Start</bold>:</body></html>"));
    f.endLabel->setText(tr("<html><head></head><body><bold>End</bold>:</body></html>"));
    // One translated LU string is shared by the I, M and S units, and one TC string by start and
    // end.
    const QString lu = tr("<html><head></head><body><font color=\"#ffffff\">LU</font>");
    f.iUnit->setText(lu);
    f.MUnit->setText(lu);
    f.SUnit->setText(lu);
    f.TPUnit->setText(tr("<html><head></head><body><font color=\"#ffffff\">dBTP</font>"));
    const QString tc = tr("<html><head></head><body><font color=\"#ffffff\">TC</font>");
    f.startUnit->setText(tc);
    f.endUnit->setText(tc);
    f.markersToLabel->setText(tr("08.08 2013"));
    f.markersFromLabel->setText(tr("08.08 2013 "));
}
