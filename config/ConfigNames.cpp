/*
 * Guards the names that key the configuration and the database file names made from audiogroup
 * names. A key name is checked against what XML can store. An audiogroup's file name is checked
 * for length against every derived name the store builds from it, and for a case-insensitive clash
 * with another audiogroup's file. leaveOutUnusableAgDbFiles applies both rules to a loaded
 * SystemConfig: first the name problem from agDbFileNameProblem, which rests on
 * longestAgFileNameBytes, then its own first-owner map of file names.
 */
#include "ConfigNames.h"

#include "SystemConfig.h"

#include <KivConstants.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <XMLTag.h>

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <algorithm>
#include <limits>

// The test itself is isValidXmlKeyName. The message is built only when the caller passes somewhere
// to put it, so a plain yes/no check does no string work.
bool checkConfigKeyName(const QString &name, const QString &what, QString *message)
{
    if (isValidXmlKeyName(name))
        return true;
    if (message) {
        *message = name.isEmpty()
                       ? QStringLiteral("%1 name is empty.").arg(what)
                       : QStringLiteral("%1 name \"%2\" holds characters that cannot be stored "
                                        "in the configuration file.")
                             .arg(what, stripNonXmlChars(name));
    }
    return false;
}

// Each audiogroup of each instrument is visited, in the lists' order, and the first clash found is
// the one reported. The output pointers are written only on a clash and are left as they were when
// false is returned.
bool agDbFileCollides(const SystemConfig &config, const QString &instrumentName,
                      const QString &sourceName, QString *otherInstrument, QString *otherSource)
{
    const QString file = agDbFileName(instrumentName, sourceName);
    const QList<InstrumentConfig> instruments = config.getInstruments();
    for (const InstrumentConfig &instrument : instruments) {
        const QList<AgConfig> agConfigs = instrument.getAgConfigs();
        for (const AgConfig &agConfig : agConfigs) {
            // Only the exact pair being checked is skipped, and names compare with case here. A
            // same-named audiogroup in another instrument, or one in this instrument whose name
            // differs only in case, is still compared by file name.
            if (instrument.getName() == instrumentName && agConfig.getName() == sourceName)
                continue;
            if (agDbFileName(instrument.getName(), agConfig.getName())
                    .compare(file, Qt::CaseInsensitive) == 0) {
                if (otherInstrument)
                    *otherInstrument = instrument.getName();
                if (otherSource)
                    *otherSource = agConfig.getName();
                return true;
            }
        }
    }
    return false;
}

namespace {

// What a file name may hold on the file systems the data folder lies on.
constexpr int kMaxFileNameBytes = 255;

// The longest name made from the audiogroup's database file: the file, the remake's copy and
// a file found in its place, each with what SQLite keeps beside it; the marks of an import
// and an export; a program's backup with its journal, for the widest program id and start
// the store writes.
int longestAgFileNameBytes(const QString &instrumentName, const QString &sourceName)
{
    const QString file = agDbFileName(instrumentName, sourceName);
    // The latest date and time, the largest int and the most negative qint64 (its minus sign adds
    // a character) give the widest text those helpers can print, so the bound holds for any real
    // value.
    const QDateTime widestTime(QDate(9999, 12, 31), QTime(23, 59, 59));
    const QStringList bases{file, remakeCopyPath(file),
                            foundFilePath(file, widestTime, std::numeric_limits<int>::max()),
                            backupDbFileName(instrumentName, sourceName,
                                             std::numeric_limits<qint64>::min(),
                                             KivConstants::kTimestampCeilingMs - 1)};
    // The two mark paths are measured as they are, with no SQLite side-file suffix added, unlike
    // the bases below.
    int longest =
        std::max(importMarkPath(file).toUtf8().size(), exportMarkPath(file).toUtf8().size());
    for (const QString &base : bases) {
        for (const QString &suffix : sqliteSideFileSuffixes())
            longest = std::max(longest, (base + suffix).toUtf8().size());
    }
    return longest;
}

} // namespace

QString agDbFileNameProblem(const QString &instrumentName, const QString &sourceName)
{
    // Checked first: when sanitising leaves nothing, there is no file name whose length could be
    // measured.
    if (sanitizeFileName(sourceName).isEmpty())
        return QStringLiteral("nothing of its name is left for a file name");
    const int longest = longestAgFileNameBytes(instrumentName, sourceName);
    if (longest <= kMaxFileNameBytes)
        return QString();
    // Told in the length the operator sees: the database file's own name. What the store adds
    // to it does not depend on the names.
    const int bytes = agDbFileName(instrumentName, sourceName).toUtf8().size();
    return QStringLiteral("its name is too long for a file name (its database file's name "
                          "would have %1 bytes, at most %2)")
        .arg(bytes)
        .arg(kMaxFileNameBytes - (longest - bytes));
}

QString shownName(const QString &name)
{
    constexpr int kShownLength = 64;
    // The cut is by QString length, not bytes: a 65-unit name shows as its first 64 units plus
    // "...", while 64 or fewer pass unchanged.
    return name.size() > kShownLength ? name.left(kShownLength) + QStringLiteral("...") : name;
}

// Works on a copy of the instrument list and writes it back only when something was removed. Order
// decides ownership: the first audiogroup to claim a lower-cased file name keeps it, and each
// later one is removed.
int leaveOutUnusableAgDbFiles(SystemConfig &config, QStringList *notes)
{
    // File names are plain ASCII after sanitising; lower case compares them as
    // agDbFileCollides does.
    QHash<QString, QPair<QString, QString>> owners;
    QList<InstrumentConfig> instruments = config.getInstruments();
    int leftOut = 0;
    for (InstrumentConfig &instrument : instruments) {
        // The audiogroup list is taken before the loop, so removeAgConfig on the instrument does
        // not disturb the iteration.
        const QList<AgConfig> agConfigs = instrument.getAgConfigs();
        for (const AgConfig &agConfig : agConfigs) {
            // An audiogroup with a name problem is removed before it reaches the owner map, so it
            // can never block a later audiogroup.
            const QString problem = agDbFileNameProblem(instrument.getName(), agConfig.getName());
            if (!problem.isEmpty()) {
                KIV_LOG(2,
                        "Audiogroup \"%s\" of instrument \"%s\" left out of the configuration: "
                        "%s\n",
                        qUtf8Printable(agConfig.getName()), qUtf8Printable(instrument.getName()),
                        qUtf8Printable(problem));
                if (notes)
                    notes->append(QStringLiteral("Instrument \"%1\", audiogroup \"%2\": left out, "
                                                 "%3")
                                      .arg(instrument.getName(), agConfig.getName(), problem));
                instrument.removeAgConfig(agConfig.getName());
                ++leftOut;
                continue;
            }
            const QString file = agDbFileName(instrument.getName(), agConfig.getName());
            // The lower-cased file name is the key, so "Main.db" and "main.db" are the same owner
            // slot.
            const auto owner = owners.constFind(file.toLower());
            if (owner == owners.constEnd()) {
                owners.insert(file.toLower(), qMakePair(instrument.getName(), agConfig.getName()));
                continue;
            }
            KIV_LOG(2,
                    "Audiogroup \"%s\" of instrument \"%s\" left out of the configuration: its "
                    "database file %s is that of audiogroup \"%s\" of instrument \"%s\"\n",
                    qUtf8Printable(agConfig.getName()), qUtf8Printable(instrument.getName()),
                    qUtf8Printable(file), qUtf8Printable(owner->second),
                    qUtf8Printable(owner->first));
            if (notes)
                notes->append(QStringLiteral("Instrument \"%1\", audiogroup \"%2\": left out, its "
                                             "database file is that of audiogroup \"%3\" of "
                                             "instrument \"%4\"")
                                  .arg(instrument.getName(), agConfig.getName(), owner->second,
                                       owner->first));
            instrument.removeAgConfig(agConfig.getName());
            ++leftOut;
        }
    }
    if (leftOut > 0)
        config.setInstruments(instruments);
    return leftOut;
}
