/*
 * Builds the alarm-threshold panel in code: an Active check box and ten edits at fixed form
 * positions, five levels and five counts, under four group titles with rules on either side. Each
 * level edit gets a unit label, and each edit gets a caption centred above it. Every edit is
 * recorded in the form's columns list and every title in its titles list, together with its form
 * coordinates, so that fitToText can place them again later. fitToText tries spreads from 1.00 to
 * 2.00 in steps of 0.01. At each spread, placeColumns scales the x positions, sizes the widgets to
 * their text and checks every row for overlap; the panel is widened to the first spread that fits.
 * The set/get pairs turn numbers into edit text and back, and report a failed parse through the ok
 * flag.
 */
#include "AlarmThreshold.h"

#include "SettingsStyles.h"

#include <ConfigValidators.h>
#include <DialogStyles.h>
#include <FloatingPointNumberLineEdit.h>
#include <IntegerNumberLineEdit.h>
#include <TextRoom.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

// Side of each square edit in form pixels; unit labels share this height so their text is centred
// on the edit.
constexpr int kEditSize = 30;
// Panel width at spread 1.0; fitToText scales it to the final width.
constexpr int kFormWidth = 622;
// The caption box is wider than the edit, so a caption longer than the edit can still sit centred
// over it.
constexpr int kCaptionWidth = 60;
constexpr int kCaptionHeight = 18;
constexpr int kUnitWidth = 36;
constexpr int kUnitGap = 3;
// Gap between a group title and each of its rules.
constexpr int kRuleGap = 6;
// The least room between two texts side by side.
constexpr int kTextGap = 4;

// Texts side by side in one line of the panel, as spans from left to right edge.
using Spans = std::vector<std::pair<int, int>>;

// True when no two spans come closer than a few pixels, and the last ends inside the width.
bool apart(Spans spans, int width)
{
    // Spans are taken by value and sorted by left edge, so each one needs to be compared only with
    // the span just before it.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        // For example, (10,40) followed by (43,70) leaves a gap of 3, which is less than 4, so the
        // line fails.
        if (spans[i].first - spans[i - 1].second < kTextGap)
            return false;
    }
    // An empty line passes. With width 622 the last span must end at 618 or earlier.
    return spans.empty() || spans.back().second <= width - kTextGap;
}

int textWidth(const QLabel *label)
{
    // Measures the text itself and not the label box, since a caption box is usually wider than
    // its text.
    return label->fontMetrics().horizontalAdvance(label->text());
}

// Each field takes only what a save takes.
void setSavedRange(FloatingPointNumberLineEdit *edit)
{
    // The bounds come from the validator's limits, so an edit cannot take a value that a save
    // would reject.
    edit->setRange(AgConfigValidator::kThresholdMin, AgConfigValidator::kThresholdMax);
}

void setSavedRange(IntegerNumberLineEdit *edit)
{
    edit->setRange(AgConfigValidator::kCountMin, AgConfigValidator::kCountMax);
}

template <typename Edit> Edit *addEdit(QWidget *parent, const QString &name, int x, int y)
{
    // The parent owns the new edit and deletes it with the panel.
    auto *edit = new Edit(parent);
    setSavedRange(edit);
    edit->setObjectName(name);
    edit->setGeometry(x, y, kEditSize, kEditSize);
    // This is only the form size: placeColumns later sets a fixed size again, which may be wider
    // for a level.
    edit->setFixedSize(kEditSize, kEditSize);
    // Small enough that the widest level fits between the columns without moving them.
    edit->setFont(DialogStyles::verdana(10));
    edit->setStyleSheet(SettingsStyles::lineEditSheet());
    return edit;
}

} // namespace

// m_form must exist before setupForm, which dereferences it throughout.
AlarmThreshold::AlarmThreshold(QWidget *parent)
    : QWidget(parent), m_form(std::make_unique<Form>())
{
    setupForm();
}

AlarmThreshold::~AlarmThreshold() = default;

void AlarmThreshold::setupForm()
{
    setObjectName(QStringLiteral("AlarmThreshold"));
    setWindowTitle(QStringLiteral("Form"));
    resize(622, 329);

    Form &f = *m_form;
    f.widget = SettingsStyles::addPanel(this, QStringLiteral("widget"), QRect(0, 11, 622, 311),
                                        SettingsStyles::panelGradientSheet());

    QLabel *active = SettingsStyles::addWhiteLabel(f.widget, QStringLiteral("activeLabel"),
                                                   tr("Active"), 12);
    active->move(30, 10);
    f.activeCheckBox = SettingsStyles::addCheckBox(f.widget, QStringLiteral("activeCheckBox"));
    f.activeCheckBox->setGeometry(30, 70, 41, 30);
    // With click focus only, Tab passes over the check box even though it heads the tab order set
    // below.
    f.activeCheckBox->setFocusPolicy(Qt::ClickFocus);

    // The Loudness rules lie at y 25 and are 61 pixels wide on each side of the title placed at
    // (288, 10).
    addGroupTitle(QStringLiteral("loudnessLabel"), tr("Loudness"), 288, 10, 25, 61);

    // The loudness row puts its edits at x 211, 287, 340 and 413 on y 70, and the captions at y 50
    // end 2 pixels above them.
    f.loudMaxEdit = addEdit<FloatingPointNumberLineEdit>(f.widget, QStringLiteral("loudMaxEdit"),
                                                         211, 70);
    f.loudCount1Edit =
        addEdit<IntegerNumberLineEdit>(f.widget, QStringLiteral("loudCount1Edit"), 287, 70);
    f.loudMinEdit = addEdit<FloatingPointNumberLineEdit>(f.widget, QStringLiteral("loudMinEdit"),
                                                         340, 70);
    f.loudCount2Edit =
        addEdit<IntegerNumberLineEdit>(f.widget, QStringLiteral("loudCount2Edit"), 413, 70);
    // Each entry holds edit, caption, unit (null for counts), x, y and caption y. Entries of one
    // row must be pushed left to right, because placeColumns looks at the next entry to find the
    // room left for a unit.
    f.columns.push_back(
        {f.loudMaxEdit, addCaption(QStringLiteral("upperLabel"), tr("Upper"), 211, 50),
         addUnit(QStringLiteral("upperUnitLabel"), QStringLiteral("LU"), 211, 70), 211, 70, 50});
    f.columns.push_back({f.loudCount1Edit,
                         addCaption(QStringLiteral("count1Label"), tr("Count"), 287, 50), nullptr,
                         287, 70, 50});
    f.columns.push_back(
        {f.loudMinEdit, addCaption(QStringLiteral("lowerLabel"), tr("Lower"), 340, 50),
         addUnit(QStringLiteral("lowerUnitLabel"), QStringLiteral("LU"), 340, 70), 340, 70, 50});
    f.columns.push_back({f.loudCount2Edit,
                         addCaption(QStringLiteral("count2Label"), tr("Count"), 413, 50), nullptr,
                         413, 70, 50});

    // The second row's titles sit at y 120 with 20-pixel rules at y 126, above captions at y 150
    // and edits at y 170.
    addGroupTitle(QStringLiteral("mMaxLabel"), tr("Mmax"), 240, 120, 126, 20);
    addGroupTitle(QStringLiteral("sMaxLabel"), tr("Smax"), 370, 120, 126, 20);
    addGroupTitle(QStringLiteral("truePeakLabel"), tr("TruePeak"), 493, 120, 126, 20);
    f.mMaxEdit =
        addEdit<FloatingPointNumberLineEdit>(f.widget, QStringLiteral("mMaxEdit"), 211, 170);
    f.mCountEdit = addEdit<IntegerNumberLineEdit>(f.widget, QStringLiteral("mCountEdit"), 287, 170);
    f.sMinEdit =
        addEdit<FloatingPointNumberLineEdit>(f.widget, QStringLiteral("sMinEdit"), 340, 170);
    f.sCountEdit = addEdit<IntegerNumberLineEdit>(f.widget, QStringLiteral("sCountEdit"), 413, 170);
    f.tpLevelEdit =
        addEdit<FloatingPointNumberLineEdit>(f.widget, QStringLiteral("tpLevelEdit"), 482, 170);
    f.tpCountEdit =
        addEdit<IntegerNumberLineEdit>(f.widget, QStringLiteral("tpCountEdit"), 555, 170);
    f.columns.push_back(
        {f.mMaxEdit, addCaption(QStringLiteral("mLevelLabel"), tr("Level"), 211, 150),
         addUnit(QStringLiteral("mUnitLabel"), QStringLiteral("LU"), 211, 170), 211, 170, 150});
    f.columns.push_back({f.mCountEdit,
                         addCaption(QStringLiteral("mCountLabel"), tr("Count"), 287, 150), nullptr,
                         287, 170, 150});
    f.columns.push_back(
        {f.sMinEdit, addCaption(QStringLiteral("sLevelLabel"), tr("Level"), 340, 150),
         addUnit(QStringLiteral("sUnitLabel"), QStringLiteral("LU"), 340, 170), 340, 170, 150});
    f.columns.push_back({f.sCountEdit,
                         addCaption(QStringLiteral("sCountLabel"), tr("Count"), 413, 150), nullptr,
                         413, 170, 150});
    f.columns.push_back(
        {f.tpLevelEdit, addCaption(QStringLiteral("tpLevelLabel"), tr("Level"), 482, 150),
         addUnit(QStringLiteral("tpUnitLabel"), QStringLiteral("dBTP"), 482, 170), 482, 170, 150});
    f.columns.push_back({f.tpCountEdit,
                         addCaption(QStringLiteral("tpCountLabel"), tr("Count"), 555, 150), nullptr,
                         555, 170, 150});

    // The tab order runs row by row, left to right, in the same order as the columns list.
    setTabOrder(f.activeCheckBox, f.loudMaxEdit);
    setTabOrder(f.loudMaxEdit, f.loudCount1Edit);
    setTabOrder(f.loudCount1Edit, f.loudMinEdit);
    setTabOrder(f.loudMinEdit, f.loudCount2Edit);
    setTabOrder(f.loudCount2Edit, f.mMaxEdit);
    setTabOrder(f.mMaxEdit, f.mCountEdit);
    setTabOrder(f.mCountEdit, f.sMinEdit);
    setTabOrder(f.sMinEdit, f.sCountEdit);
    setTabOrder(f.sCountEdit, f.tpLevelEdit);
    setTabOrder(f.tpLevelEdit, f.tpCountEdit);
}

void AlarmThreshold::addGroupTitle(const QString &name, const QString &text, int x, int y,
                                   int ruleY, int ruleWidth)
{
    QLabel *title = SettingsStyles::addWhiteLabel(m_form->widget, name, text, 12);
    title->move(x, y);
    title->adjustSize();
    // The rules leave a small gap on either side of the title.
    const QRect ruleRects[] = {QRect(x - kRuleGap - ruleWidth, ruleY, ruleWidth, 2),
                               QRect(x + title->width() + kRuleGap, ruleY, ruleWidth, 2)};
    // Slot 0 is the left rule and slot 1 the right, matching the order of ruleRects.
    QFrame *rules[2] = {};
    int side = 0;
    for (const QRect &rect : ruleRects) {
        auto *rule = new QFrame(m_form->widget);
        rule->setObjectName(name +
                            (side == 0 ? QStringLiteral("LeftRule") : QStringLiteral("RightRule")));
        rule->setGeometry(rect);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        rule->setStyleSheet(QStringLiteral("background-color:#656565;"));
        rules[side++] = rule;
    }
    // The form coordinates are kept so that placeColumns can scale them at any spread.
    m_form->titles.push_back({title, rules[0], rules[1], x, y, ruleY, ruleWidth});
}

QLabel *AlarmThreshold::addCaption(const QString &name, const QString &text, int editX, int y)
{
    QLabel *caption = SettingsStyles::addWhiteLabel(m_form->widget, name, text, 9);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Centred over its edit.
    caption->setGeometry(editX + kEditSize / 2 - kCaptionWidth / 2, y, kCaptionWidth,
                         kCaptionHeight);
    return caption;
}

QLabel *AlarmThreshold::addUnit(const QString &name, const QString &text, int editX, int editY)
{
    QLabel *unit = SettingsStyles::addWhiteLabel(m_form->widget, name, text, 8);
    // For example, the unit of the edit at 211 starts at 211 + 30 + 3 = 244.
    unit->setGeometry(editX + kEditSize + kUnitGap, editY, kUnitWidth, kEditSize);
    unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return unit;
}

int AlarmThreshold::fitToText()
{
    // The panel stands at fixed places; where the desktop's text is larger, the edits,
    // captions and units grow as the text does and the columns spread apart, by the least
    // step that keeps every text clear of the next. At the form's own sizes the first step
    // fits and nothing moves.
    constexpr int kSteps = 100;
    // Step 0 gives 1.00 and step 100 gives 2.00. If no step fits, the loop ends at 2.00 and the
    // widgets stay as placed at that spread.
    double spread = 1.0;
    for (int step = 0; step <= kSteps; ++step) {
        spread = 1.0 + step / 100.0;
        if (placeColumns(spread))
            break;
    }
    // For example, spread 1.05 gives lround(653.1) = 653.
    const int width = static_cast<int>(std::lround(kFormWidth * spread));
    resize(width, height());
    // Only widths change; the outer widget and the panel both keep their heights.
    m_form->widget->resize(width, m_form->widget->height());
    return width;
}

bool AlarmThreshold::placeColumns(double spread)
{
    Form &f = *m_form;
    // Scales a form x position; for example, 340 at spread 1.1 becomes 374.
    const auto at = [spread](int x) { return static_cast<int>(std::lround(x * spread)); };
    // Spans are grouped by y, so each map entry is one row of texts: edits with units, captions,
    // or titles with their rules.
    std::map<int, Spans> lines;
    for (size_t i = 0; i < f.columns.size(); ++i) {
        const Column &column = f.columns[i];
        const int formWidth = TextRoom::scaled(column.edit, kEditSize);
        int editWidth = formWidth;
        // Only level edits may widen, to the width wholeValueWidth reports; count edits keep their
        // scaled form size.
        if (const auto *level = qobject_cast<const FloatingPointNumberLineEdit *>(column.edit))
            editWidth = std::max(editWidth, level->wholeValueWidth());
        // A level wider than the form's field grows about the field's middle, so that the
        // columns keep their places; where its unit would then come too close to the next
        // field of its line (a long "dBTP"), it grows to the left as far as it must.
        int editX = at(column.x) - (editWidth - formWidth) / 2;
        if (column.unit && i + 1 < f.columns.size() && f.columns[i + 1].y == column.y) {
            const int unitEnd = at(f.columns[i + 1].x) - kTextGap;
            const int editEnd = unitEnd - textWidth(column.unit) - kUnitGap;
            // Example: at(x) 482, formWidth 30, editWidth 50 gives a centred 472. With the next
            // edit at 555, unitEnd is 551; a 32-pixel unit gives editEnd 516, and 516 - 50 = 466
            // wins over 472. The floor 482 + 30 - 50 = 462 stops the edit before its right end
            // passes the form field's right end.
            editX = std::max(std::min(editX, editEnd - editWidth),
                             at(column.x) + formWidth - editWidth);
        }
        // This replaces the fixed 30x30 set in addEdit, so a level edit can take its wider size.
        column.edit->setFixedSize(editWidth, kEditSize);
        column.edit->move(editX, column.y);
        lines[column.y].push_back({editX, editX + editWidth});

        QLabel *caption = column.caption;
        const int captionWidth = TextRoom::scaled(caption, kCaptionWidth);
        // Growth is added to the form height, and the top moves up by the same amount, so the
        // bottom stays at captionY + 18, just above the edit.
        const int captionHeight =
            kCaptionHeight + TextRoom::grownBy(caption, caption->fontMetrics().height());
        // Bottom-aligned text: a taller caption grows upwards.
        caption->setGeometry(editX + editWidth / 2 - captionWidth / 2,
                             column.captionY + kCaptionHeight - captionHeight, captionWidth,
                             captionHeight);
        const int captionText = textWidth(caption);
        // Rounding the right half up keeps the span as wide as the text; for example, 25 gives 12
        // to the left and 13 to the right.
        lines[column.captionY].push_back({editX + editWidth / 2 - captionText / 2,
                                          editX + editWidth / 2 + (captionText + 1) / 2});

        if (QLabel *unit = column.unit) {
            const int unitX = editX + editWidth + kUnitGap;
            unit->setGeometry(unitX, column.y, TextRoom::scaled(unit, kUnitWidth), kEditSize);
            // The edit's span pushed above is extended to the end of the unit's text, so the unit
            // and its edit count as one span.
            lines[column.y].back().second = unitX + textWidth(unit);
        }
    }
    for (const Title &title : f.titles) {
        const int x = at(title.x);
        // Rule widths scale together with the x positions, so the rules spread as the columns do.
        const int ruleWidth = at(title.ruleWidth);
        title.label->move(x, title.y);
        title.label->adjustSize();
        const int right = x + title.label->width() + kRuleGap;
        title.leftRule->setGeometry(x - kRuleGap - ruleWidth, title.ruleY, ruleWidth, 2);
        title.rightRule->setGeometry(right, title.ruleY, ruleWidth, 2);
        // A title and both its rules form one span, so they must stay clear of any other title on
        // the same row.
        lines[title.y].push_back({x - kRuleGap - ruleWidth, right + ruleWidth});
    }
    const int width = at(kFormWidth);
    for (const auto &line : lines) {
        if (!apart(line.second, width))
            return false;
    }
    return true;
}

QString AlarmThreshold::levelText(double value)
{
    // Six significant digits: -23.0 shows as "-23", and 0.1234567 as "0.123457".
    return QString::number(value, 'g', 6);
}

double AlarmThreshold::level(const QLineEdit *edit, bool *ok)
{
    // Reads with QString's C-locale parse; empty or non-numeric text gives 0 and sets ok to false.
    return edit->text().toDouble(ok);
}

int AlarmThreshold::count(const QLineEdit *edit, bool *ok)
{
    // Reads in base 10, so "010" gives 10 and "0x10" fails.
    return edit->text().toInt(ok, 10);
}

void AlarmThreshold::setActive(bool active)
{
    m_form->activeCheckBox->setChecked(active);
}

bool AlarmThreshold::isActive() const
{
    return m_form->activeCheckBox->isChecked();
}

void AlarmThreshold::setIUpper(double value)
{
    m_form->loudMaxEdit->setText(levelText(value));
}

double AlarmThreshold::getIUpper(bool *ok) const
{
    return level(m_form->loudMaxEdit, ok);
}

void AlarmThreshold::setIUpperCount(int value)
{
    m_form->loudCount1Edit->setText(QString::number(value));
}

int AlarmThreshold::getIUpperCount(bool *ok) const
{
    return count(m_form->loudCount1Edit, ok);
}

void AlarmThreshold::setILower(double value)
{
    m_form->loudMinEdit->setText(levelText(value));
}

double AlarmThreshold::getILower(bool *ok) const
{
    return level(m_form->loudMinEdit, ok);
}

void AlarmThreshold::setILowerCount(int value)
{
    m_form->loudCount2Edit->setText(QString::number(value));
}

int AlarmThreshold::getILowerCount(bool *ok) const
{
    return count(m_form->loudCount2Edit, ok);
}

void AlarmThreshold::setMUpper(double value)
{
    m_form->mMaxEdit->setText(levelText(value));
}

double AlarmThreshold::getMUpper(bool *ok) const
{
    return level(m_form->mMaxEdit, ok);
}

void AlarmThreshold::setMCount(int value)
{
    m_form->mCountEdit->setText(QString::number(value));
}

int AlarmThreshold::getMCount(bool *ok) const
{
    return count(m_form->mCountEdit, ok);
}

void AlarmThreshold::setSUpper(double value)
{
    m_form->sMinEdit->setText(levelText(value));
}

double AlarmThreshold::getSUpper(bool *ok) const
{
    return level(m_form->sMinEdit, ok);
}

void AlarmThreshold::setSCount(int value)
{
    m_form->sCountEdit->setText(QString::number(value));
}

int AlarmThreshold::getSCount(bool *ok) const
{
    return count(m_form->sCountEdit, ok);
}

void AlarmThreshold::setTPUpper(double value)
{
    m_form->tpLevelEdit->setText(levelText(value));
}

double AlarmThreshold::getTPUpper(bool *ok) const
{
    return level(m_form->tpLevelEdit, ok);
}

void AlarmThreshold::setTPCount(int value)
{
    m_form->tpCountEdit->setText(QString::number(value));
}

int AlarmThreshold::getTPCount(bool *ok) const
{
    return count(m_form->tpCountEdit, ok);
}

void AlarmThreshold::clear()
{
    const Form &f = *m_form;
    // Lists all ten edits; the check box is reset separately below.
    const std::initializer_list<QLineEdit *> edits = {
        f.loudMaxEdit, f.loudCount1Edit, f.loudMinEdit, f.loudCount2Edit, f.mMaxEdit,
        f.mCountEdit,  f.sMinEdit,       f.sCountEdit,  f.tpLevelEdit,    f.tpCountEdit};
    for (QLineEdit *edit : edits)
        edit->clear();
    f.activeCheckBox->setChecked(false);
}
