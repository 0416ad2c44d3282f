/*
 * Gathers the program's small helpers: plot scales and pens, zoom-level spans, time and timecode
 * text, the data folder's paths and file names, checks of where a path really lands, removal and
 * syncing of database files, XML unescaping, folder walking and pixmap fading. All plot-scale
 * getters read one table, and every zoom conversion starts from zoomLevelToSeconds, which throws
 * for an unknown level. The folder checks resolve both the data folder and the path the same way
 * before comparing them. Folder syncs go through one swappable call shared by all threads.
 */
#include "KivUtils.h"

#include "AFileAction.h"
#include "KivConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// One row per plot value: its unit, the default scale bounds, and the scale's top and step.
struct PlotValueScale {
    const char *unit;
    double min, max, top, step;
};

// An unknown plot value gets an empty unit and all zeros, so scalePlotValue gives -1.0 for it
// unless the caller passes a scale.
PlotValueScale plotValueScale(int plotValue)
{
    switch (plotValue) {
    case PlotValueTP: return {"dBTP", -18.0, 10.5, 4.5, 3.0};
    case PlotValueM:
    case PlotValueS:
    case PlotValueI: return {"LU", -18.0, 10.5, 10.5, 3.0};
    default: return {"", 0.0, 0.0, 0.0, 0.0};
    }
}

} // namespace

QString plotValueUnit(int plotValue) { return QString::fromLatin1(plotValueScale(plotValue).unit); }
double plotValueDefaultScaleMin(int plotValue) { return plotValueScale(plotValue).min; }
double plotValueDefaultScaleMax(int plotValue) { return plotValueScale(plotValue).max; }
double plotValueScaleTop(int plotValue) { return plotValueScale(plotValue).top; }
double plotValueScaleStep(int plotValue) { return plotValueScale(plotValue).step; }

QPen plotValuePen(int plotValue)
{
    switch (plotValue) {
    case PlotValueTP: return KivConstants::penTP();
    case PlotValueM: return KivConstants::penM();
    case PlotValueS: return KivConstants::penS();
    case PlotValueI: return KivConstants::penI();
    default: return KivConstants::penFallback();
    }
}

QColor plotValueColor(int plotValue) { return plotValuePen(plotValue).color(); }

// TP always uses its default scale and ignores min and max; other values use the defaults only
// when both are 0. Example: M with -18..10.5 puts 0.0 at (0 + 18) * 150 / 28.5 ≈ 94.7.
double scalePlotValue(double value, int plotValue, double min, double max)
{
    if (plotValue == PlotValueTP || (min == 0.0 && max == 0.0)) {
        min = plotValueDefaultScaleMin(plotValue);
        max = plotValueDefaultScaleMax(plotValue);
    }
    // Written negated so that a NaN span also gives -1.0, as do zero and reversed spans.
    if (!(max - min > 0.0))
        return -1.0;
    return (value - min) * 150.0 / (max - min);
}

// Sixteen spans, from 30 s up to three days; an index outside them throws rather than being
// clamped.
int zoomLevelToSeconds(int level)
{
    static const int seconds[kZoomLevelCount] = {30,   60,   300,   600,   1200,  1800,
                                                 2400, 3000, 3600,  7200,  10800, 21600,
                                                 32400, 43200, 86400, 259200};
    if (level < 0 || level >= kZoomLevelCount)
        throw std::out_of_range("zoom level out of range");
    return seconds[level];
}

// The largest span, 259200 s, is 259200000 ms, which still fits an int.
int zoomLevelToMs(int level) { return zoomLevelToSeconds(level) * 1000; }

// Six ticks per span: level 0 gives 5 s ticks.
int zoomLevelToTickSeconds(int level) { return zoomLevelToSeconds(level) / 6; }

// About 512 samples per span, never closer than 100 ms: level 0 gives 30000 / 512 = 58, raised to
// 100; level 15 gives 506250.
int zoomLevelToSampleIntervalMs(int level)
{
    const int interval = zoomLevelToMs(level) / 512;
    return interval < 101 ? 100 : interval;
}

// 500 ms per 30 s of span, truncated: level 0 gives 500, level 15 gives 4320000.
int zoomLevelToMinSpanMs(int level)
{
    return static_cast<int>(zoomLevelToMs(level) / 30000.0 * 500.0);
}

double msToSeconds(qint64 ms) { return ms / 1000.0; }

qint64 currentUtcMSecs() { return QDateTime::currentMSecsSinceEpoch(); }

qint64 monotonicMSecs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void msToDateTimeStrings(qint64 utcMs, QString &date, QString &time)
{
    dateTimeToStrings(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC), date, time);
}

void dateTimeToStrings(const QDateTime &dateTime, QString &date, QString &time)
{
    date = dateTime.toString(QStringLiteral("yyyy.MM.dd"));
    time = dateTime.toString(QStringLiteral("hh:mm:ss"));
}

QString formatTimecode(qint64 timecode)
{
    // Only the upper 32 bits carry the time, read as BCD digits; the cast through quint64 keeps a
    // negative value from shifting in sign bits.
    const quint32 high = static_cast<quint32>(static_cast<quint64>(timecode) >> 32);
    auto bits = [high](int from, int count) { return static_cast<int>((high >> from) & ((1u << count) - 1)); };
    // Hour tens sit in bits 30-31 and units in 26-29, minutes in 23-25 and 19-22, seconds in 16-18
    // and 12-15. Example: high 0x48000000 gives "12:00:00".
    const int hours = 10 * bits(30, 2) + bits(26, 4);
    const int minutes = 10 * bits(23, 3) + bits(19, 4);
    const int seconds = 10 * bits(16, 3) + bits(12, 4);
    auto two = [](int v) { return v < 10 ? QStringLiteral("0%1").arg(v) : QString::number(v); };
    return QStringLiteral("%1:%2:%3").arg(two(hours), two(minutes), two(seconds));
}

QString formatTimestampWithTimecode(qint64 utcMs, qint64 timecode)
{
    QString date, time;
    msToDateTimeStrings(utcMs, date, time);
    // A timecode of 0 counts as none and is left out.
    if (timecode != 0)
        return QStringLiteral("%1 %2 (%3)").arg(date, time, formatTimecode(timecode));
    return QStringLiteral("%1 %2").arg(date, time);
}

QString isoUtcText(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

qint64 toTimecode(qint64 value) { return value; }

// Halving lets a double holding an unsigned 64-bit pattern, up to 2^64, pass the range check;
// doubling restores the high bits but loses the lowest one: 7.0 gives 6.
qint64 toTimecode(double value)
{
    const double half = value / 2.0;
    // The half must fit a signed 64-bit integer; anything else is no timecode.
    if (!std::isfinite(half) || half >= 9223372036854775808.0 || half < -9223372036854775808.0)
        return 0;
    const qint64 truncated = static_cast<qint64>(half);
    // The doubling is done unsigned so that a product past the signed range wraps instead of
    // overflowing; the bits then read as a signed value.
    return static_cast<qint64>(static_cast<quint64>(truncated) * 2u);
}

QString getDocumentsLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString joinPath(const QString &a, const QString &b)
{
    return QDir::cleanPath(a + QDir::separator() + b);
}

QString getDataFolderPath()
{
    return joinPath(joinPath(getDocumentsLocation(), QStringLiteral("NUV")), QStringLiteral("KIV"));
}

QString getDataFolderFilePath(const QString &relativeName)
{
    return joinPath(getDataFolderPath(), relativeName);
}

// Success is judged by the folder existing afterwards, so a folder made earlier also counts.
bool createDataFolder()
{
    const QString path = getDataFolderPath();
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

QString getLogBackupFolderPath() { return joinPath(getDataFolderPath(), QStringLiteral("log_backup")); }

namespace {

// The path the file system reaches: every symbolic link resolved, also one whose target does
// not exist yet (writing through it creates the target), and ".." taken after the link
// before it, as the kernel does. Parts that do not exist yet are appended as they are.
QString resolvedPath(const QString &path, int linkBudget = 40)
{
    // Not QDir::absolutePath or QFileInfo: both fold ".." before any link is resolved.
    QString absolute = QDir::fromNativeSeparators(path);
    if (QDir::isRelativePath(absolute))
        absolute = QDir::currentPath() + QLatin1Char('/') + absolute;
    const QStringList parts = absolute.split(QLatin1Char('/'));
    QString resolved = QStringLiteral("/");
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // ".." goes up from the path resolved so far, after any link before it; at "/" it stays at
        // "/".
        if (part == QLatin1String("..")) {
            resolved = QFileInfo(resolved).path();
            continue;
        }
        const QString next = QDir::cleanPath(resolved + QLatin1Char('/') + part);
        const QFileInfo info(next);
        // Each link resolved here spends one of the budget and the nested call gets what is left,
        // so a loop of links ends; once it is spent, a link is kept as it stands.
        if (info.isSymLink() && linkBudget > 0)
            resolved = resolvedPath(info.symLinkTarget(), --linkBudget);
        else
            resolved = next;
    }
    return resolved;
}

} // namespace

bool isDirectlyInDataFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString data = resolvedPath(getDataFolderPath());
    const QString file = resolvedPath(path);
    // The added "/" keeps a sibling such as ".../KIV2/x" from matching, and the folder itself does
    // not count.
    if (!file.startsWith(data + QLatin1Char('/')))
        return false;
    const QString rest = file.mid(data.size() + 1);
    // Only a name right in the folder passes: ".../KIV/a.db" does, ".../KIV/sub/a.db" does not.
    return !rest.isEmpty() && !rest.contains(QLatin1Char('/')) && !rest.contains(QLatin1Char('\\'));
}

bool isInDataFolderTree(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString data = resolvedPath(getDataFolderPath());
    const QString file = resolvedPath(path);
    return file == data || file.startsWith(data + QLatin1Char('/'));
}

bool isInLogBackupFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Strictly below: the log_backup folder itself does not match.
    return resolvedPath(path).startsWith(resolvedPath(getLogBackupFolderPath()) +
                                         QLatin1Char('/'));
}

QString sanitizeFileName(const QString &name)
{
    static const QRegularExpression disallowed(QStringLiteral("[^a-zA-Z0-9]"));
    // Spaces are removed before anything else is replaced: "My AG-1" becomes "MyAG_1".
    QString cleaned = name;
    cleaned.remove(QLatin1Char(' '));
    cleaned.replace(disallowed, QStringLiteral("_"));
    return cleaned;
}

QString agDbFileName(const QString &instrumentName, const QString &agName)
{
    // Example: "Meter 1" and "News" give "I__Meter1A__News_kivDb.db".
    return QStringLiteral("%1%2%3%4%5")
        .arg(QStringLiteral("I__"), sanitizeFileName(instrumentName), QStringLiteral("A__"),
             sanitizeFileName(agName), QStringLiteral("_kivDb.db"));
}

QString getAgDbFilePath(const QString &instrumentName, const QString &agName)
{
    return getDataFolderPath() + QDir::separator() + agDbFileName(instrumentName, agName);
}

QStringList sqliteSideFileSuffixes()
{
    return {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
}

bool removeDatabaseFiles(const QString &path, QStringList *stayed)
{
    const auto remove = [stayed](const QString &file) {
        // A file that is already gone counts as removed.
        if (QFile::remove(file) || !QFileInfo::exists(file))
            return true;
        if (stayed)
            stayed->append(file);
        return false;
    };
    if (!remove(path))
        return false;
    bool removed = true;
    for (const QString &suffix : sqliteSideFileSuffixes())
        removed = remove(path + suffix) && removed;
    return removed;
}

bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false for a dangling one; isSymLink still reports its name.
    return info.exists() || info.isSymLink();
}

bool databaseFilesExist(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    const QStringList suffixes = sqliteSideFileSuffixes();
    return std::any_of(suffixes.cbegin(), suffixes.cend(),
                       [&path](const QString &suffix) { return QFileInfo::exists(path + suffix); });
}

namespace {

// Read and replaced atomically, so a swap needs no lock against a sync on another thread.
std::atomic<int (*)(int)> folderSyncCall{&::fsync};

} // namespace

bool syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // O_DIRECTORY makes the open fail when the parent is no folder; O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = folderSyncCall.load()(fd) == 0;
    ::close(fd);
    return synced;
}

void setFolderSyncCall(int (*call)(int fd))
{
    folderSyncCall = call ? call : &::fsync;
}

QString getAgReportsFolderPath(const QString &instrumentName, const QString &agName)
{
    return QDir::cleanPath(getDataFolderPath() + QDir::separator() +
                           argList(QStringLiteral("reports_I__%1_A__%2"),
                                   {sanitizeFileName(instrumentName), sanitizeFileName(agName)}));
}

QString getBackupDbFilePath(const QString &instrumentName, const QString &agName,
                            qint64 programId, qint64 programStart)
{
    return getDataFolderPath() + QDir::separator() + QStringLiteral("log_backup") +
           QDir::separator() + backupDbFileName(instrumentName, agName, programId, programStart);
}

QString backupDbFileName(const QString &instrumentName, const QString &agName, qint64 programId,
                         qint64 programStart)
{
    // Example: program 3 starting at 5000 gives "I__Meter1A__News_bckp_3_5000__kivDb.db", the
    // doubled "_" coming from the last part.
    return QStringLiteral("%1%2%3%4%5_%6_%7_%8")
        .arg(QStringLiteral("I__"), sanitizeFileName(instrumentName), QStringLiteral("A__"),
             sanitizeFileName(agName), QStringLiteral("_bckp"), QString::number(programId),
             QString::number(programStart), QStringLiteral("_kivDb.db"));
}

QString remakeCopyPath(const QString &dbPath)
{
    return dbPath + QStringLiteral(".restoring");
}

QString foundFilePath(const QString &dbPath, const QDateTime &foundAt, int count)
{
    const QString stamped =
        dbPath + QLatin1Char('.') + foundAt.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A count of 0 or 1 gives "<db>.<stamp>.found"; 2 gives "<db>.<stamp>-2.found".
    return count < 2 ? stamped + QStringLiteral(".found")
                     : stamped + QStringLiteral("-%1.found").arg(count);
}

QString importMarkPath(const QString &dbPath)
{
    return dbPath + QStringLiteral(".import");
}

QString exportMarkPath(const QString &dbPath)
{
    return dbPath + QStringLiteral(".export");
}

QString agDataZoomLevelTableName(int level)
{
    // Level 3 gives "AgDataZoomLevel3".
    return QStringLiteral("%1%2").arg(QStringLiteral("AgDataZoomLevel")).arg(level);
}

QString documentationFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KIV_documentation.pdf");
}

void openDocumentation(QObject *receiver, std::function<void(const QString &problem)> told)
{
    const QString path = documentationFilePath();
    // Either way the box names where the file belongs, to be put back or opened by hand.
    if (!QFileInfo(path).isFile()) {
        told(QStringLiteral("The documentation file has been removed or is missing. It was "
                            "looked for at %1")
                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // No viewer for PDF files, or one that failed: the file is there to be opened by hand.
    openOnDesktop(path, receiver, [path, told = std::move(told)](bool opened) {
        // An empty text is what tells the caller that the file opened.
        told(opened ? QString()
                    : QStringLiteral("Could not open the documentation file on this desktop. "
                                     "The file is %1")
                          .arg(QDir::toNativeSeparators(path)));
    });
}

QString unescapeXml(const QString &text)
{
    // One left-to-right pass, so "&amp;quot;" stays "&quot;".
    static const struct {
        QLatin1String entity;
        QChar character;
    } entities[] = {{QLatin1String("&lt;"), QLatin1Char('<')},
                    {QLatin1String("&gt;"), QLatin1Char('>')},
                    {QLatin1String("&amp;"), QLatin1Char('&')},
                    {QLatin1String("&apos;"), QLatin1Char('\'')},
                    {QLatin1String("&quot;"), QLatin1Char('"')}};
    // Any other "&" sequence, numeric references included, is copied unchanged.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto &e : entities) {
                // Near the end midRef returns fewer characters, which simply fail to match.
                if (text.midRef(i, e.entity.size()) == e.entity) {
                    out += e.character;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

QString argList(const QString &format, const QStringList &args)
{
    QString result = format;
    // Each argument fills the lowest-numbered marker still left.
    for (const QString &arg : args)
        result = result.arg(arg);
    return result;
}

int walkDirectory(const QString &folder, AFileAction *action)
{
    if (!action)
        return 0;
    int result = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            if (entry.isSymLink())
                continue;
            const int sub = walkDirectory(entry.absoluteFilePath(), action);
            // A failure does not stop the walk; a later non-zero result replaces an earlier one.
            if (sub != 0)
                result = sub;
        } else {
            const int r = action->execute(entry.absoluteFilePath());
            if (r != 0)
                result = r;
        }
    }
    return result;
}

QPixmap setPixmapAlpha(const QPixmap &pixmap, int alpha)
{
    QPixmap result(pixmap.size());
    // Starting transparent keeps the source's transparent parts transparent.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, pixmap);
    // DestinationIn scales each drawn pixel's alpha by the fill's: 128 roughly halves the opacity,
    // and the clamp keeps the value within 0..255.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(result.rect(), QColor(255, 255, 255, qBound(0, alpha, 255)));
    painter.end();
    return result;
}
