/*
 * Unit tests for the program's shared helpers: zoom-level tables, plot scaling and colours, time
 * and timecode text, file and folder naming, data-folder containment checks, XML unescaping,
 * directory walking, enumeration names, version strings and opening the user's guide. Most checks
 * are data-driven: a _data slot fills rows that the matching slot fetches and compares. The folder
 * tests build their paths from getDataFolderPath and expect HOME to point at a test home. The
 * documentation test puts a fake desktop opener on PATH for its own length and restores PATH
 * afterwards.
 */
#include <AFileAction.h>
#include <KivConstants.h>
#include <KivTest.h>
#include <KivTypes.h>
#include <KivUtils.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Test double for walkDirectory that records every path it is handed. It returns 7 for names
// ending in .bad and 0 otherwise, so the walk's result shows whether a file's nonzero code reached
// the caller.
class Collector : public AFileAction
{
public:
    int execute(const QString &path) override
    {
        paths.append(path);
        return path.endsWith(QLatin1String(".bad")) ? 7 : 0;
    }
    void reset() override { paths.clear(); }
    // Paths in the order they arrived; the test sorts them before comparing, so the walk's
    // visiting order does not matter.
    QStringList paths;
};

// Packs hours, minutes and seconds into the high word of a timecode.
qint64 packTimecode(int hTens, int hUnits, int mTens, int mUnits, int sTens, int sUnits)
{
    // Each hour, minute and second digit is packed as its own field, from bit 30 down to bit 12;
    // for example packTimecode(0, 1, 0, 2, 0, 3) gives 1<<26 | 2<<19 | 3<<12 in those bits. The
    // bits below 12 get a fixed filler, so the formatter is shown to ignore them.
    quint32 high = (quint32(hTens) << 30) | (quint32(hUnits) << 26) | (quint32(mTens) << 23) |
                   (quint32(mUnits) << 19) | (quint32(sTens) << 16) | (quint32(sUnits) << 12) |
                   0xABCu;
    // The high word goes into the top 32 bits and a fixed nonzero low word fills the rest, so a
    // formatter that read the low word would produce different text.
    return static_cast<qint64>((quint64(high) << 32) | 0x12345678u);
}

} // namespace

class TestUtils : public QObject
{
    Q_OBJECT
private slots:
    // Sixteen levels, 0 to 15. Milliseconds are seconds * 1000, and minSpan is milliseconds / 60
    // (60000 / 60 = 1000). The interval column is milliseconds / 512 rounded down (60000 / 512 =
    // 117 at level 1), except at level 0, which expects 100 rather than 58.
    void zoomLevels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("minSpan");
        QTest::newRow("0") << 0 << 30 << "30 s" << 100 << 500;
        QTest::newRow("1") << 1 << 60 << "1 min" << 117 << 1000;
        QTest::newRow("2") << 2 << 300 << "5 min" << 585 << 5000;
        QTest::newRow("3") << 3 << 600 << "10 min" << 1171 << 10000;
        QTest::newRow("4") << 4 << 1200 << "20 min" << 2343 << 20000;
        QTest::newRow("5") << 5 << 1800 << "30 min" << 3515 << 30000;
        QTest::newRow("6") << 6 << 2400 << "40 min" << 4687 << 40000;
        QTest::newRow("7") << 7 << 3000 << "50 min" << 5859 << 50000;
        QTest::newRow("8") << 8 << 3600 << "1 h" << 7031 << 60000;
        QTest::newRow("9") << 9 << 7200 << "2 h" << 14062 << 120000;
        QTest::newRow("10") << 10 << 10800 << "3 h" << 21093 << 180000;
        QTest::newRow("11") << 11 << 21600 << "6 h" << 42187 << 360000;
        QTest::newRow("12") << 12 << 32400 << "9 h" << 63281 << 540000;
        QTest::newRow("13") << 13 << 43200 << "12 h" << 84375 << 720000;
        QTest::newRow("14") << 14 << 86400 << "24 h" << 168750 << 1440000;
        QTest::newRow("15") << 15 << 259200 << "72 h" << 506250 << 4320000;
    }

    void zoomLevels()
    {
        QFETCH(int, level);
        QFETCH(int, seconds);
        QFETCH(QString, label);
        QFETCH(int, interval);
        QFETCH(int, minSpan);
        QCOMPARE(zoomLevelToSeconds(level), seconds);
        QCOMPARE(zoomLevelToMs(level), seconds * 1000);
        // Ticks are a sixth of the level's span: 60 s at level 1 gives 10 s, and 30 s at level 0
        // gives 5 s.
        QCOMPARE(zoomLevelToTickSeconds(level), seconds / 6);
        QCOMPARE(zoomLevelToSampleIntervalMs(level), interval);
        QCOMPARE(zoomLevelToMinSpanMs(level), minSpan);
        QCOMPARE(KivConstants::zoomLevelLabel(level), label);
    }

    void unknownZoomLevels()
    {
        // Both ends of the range throw: 16 is one past the last level and -1 is below the first.
        QVERIFY_EXCEPTION_THROWN(zoomLevelToSeconds(16), std::out_of_range);
        QVERIFY_EXCEPTION_THROWN(zoomLevelToSampleIntervalMs(-1), std::out_of_range);
        // Unlike the numeric lookups, the label lookup answers an unknown level with an empty
        // string instead of throwing.
        QCOMPARE(KivConstants::zoomLevelLabel(16), QString());
        // The label list has one entry per level, 16 in all.
        QCOMPARE(KivConstants::zoomLevelLabels().size(), 16);
    }

    void plotValues()
    {
        QCOMPARE(plotValueUnit(PlotValueTP), QStringLiteral("dBTP"));
        QCOMPARE(plotValueUnit(PlotValueI), QStringLiteral("LU"));
        // An unknown plot value such as 9 yields an empty unit rather than an error.
        QCOMPARE(plotValueUnit(9), QString());
        QCOMPARE(plotValueScaleTop(PlotValueTP), 4.5);
        QCOMPARE(plotValueScaleTop(PlotValueM), 10.5);
        QCOMPARE(plotValueColor(PlotValueM), QColor(2, 254, 255));
        QCOMPARE(plotValueColor(PlotValueS), QColor(255, 0, 254));
        // Plot value 0 gets white.
        QCOMPARE(plotValueColor(0), QColor(255, 255, 255));
        QCOMPARE(plotValuePen(PlotValueI).capStyle(), Qt::RoundCap);
    }

    // Expected results run from 0 to 150. On its own scale of -10 to 10, M's 0 lies halfway and
    // maps to (0 - (-10)) / 20 * 150 = 75. The two rows named for TP pass a min and max that must
    // be ignored. M with 0/0 falls back to its default scale, whose top of 10.5 maps to 150. An
    // empty, reversed or unknown scale yields -1.
    void scalePlotValueCases_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("plotValue");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("expected");
        QTest::newRow("TP bottom ignores min and max") << -18.0 << 1 << 0.0 << 1.0 << 0.0;
        QTest::newRow("TP top ignores min and max") << 10.5 << 1 << -50.0 << 50.0 << 150.0;
        QTest::newRow("M defaults for 0/0") << 10.5 << 2 << 0.0 << 0.0 << 150.0;
        QTest::newRow("M own scale") << 0.0 << 2 << -10.0 << 10.0 << 75.0;
        QTest::newRow("empty scale") << 1.0 << 3 << 5.0 << 5.0 << -1.0;
        QTest::newRow("reversed scale") << 1.0 << 3 << 6.0 << 5.0 << -1.0;
        QTest::newRow("unknown value 0/0") << 1.0 << 7 << 0.0 << 0.0 << -1.0;
    }

    void scalePlotValueCases()
    {
        QFETCH(double, value);
        QFETCH(int, plotValue);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, expected);
        QCOMPARE(scalePlotValue(value, plotValue, min, max), expected);
    }

    void timeTexts()
    {
        QString date, time;
        // The date and time texts are written into the two out-parameters, and the 123 ms are
        // dropped from the time text.
        msToDateTimeStrings(Q_INT64_C(1700000000123), date, time);
        QCOMPARE(date, QStringLiteral("2023.11.14"));
        QCOMPARE(time, QStringLiteral("22:13:20"));
        // A timecode of 0 adds nothing, while a nonzero one is appended in parentheses as
        // hh:mm:ss.
        QCOMPARE(formatTimestampWithTimecode(Q_INT64_C(1700000000123), 0),
                 QStringLiteral("2023.11.14 22:13:20"));
        QCOMPARE(formatTimestampWithTimecode(Q_INT64_C(1700000000123), packTimecode(0, 1, 0, 2, 0, 3)),
                 QStringLiteral("2023.11.14 22:13:20 (01:02:03)"));
        QCOMPARE(msToSeconds(1500), 1.5);
        // The clock is only compared to within a second of Qt's epoch milliseconds, since the two
        // reads happen at different moments.
        QVERIFY(qAbs(currentUtcMSecs() - QDateTime::currentMSecsSinceEpoch()) < 1000);
    }

    void timecodes_data()
    {
        QTest::addColumn<qint64>("timecode");
        QTest::addColumn<QString>("text");
        QTest::newRow("01:02:03") << packTimecode(0, 1, 0, 2, 0, 3) << "01:02:03";
        QTest::newRow("23:59:58") << packTimecode(2, 3, 5, 9, 5, 8) << "23:59:58";
        // Digits are printed as stored, without checking that they form a valid time: minute
        // digits 4 and 6 give 46, and second digits 7 and 9 give 79.
        QTest::newRow("fields not range-tested") << packTimecode(0, 0, 4, 6, 7, 9) << "00:46:79";
        // An all-zero timecode still formats, as zero digits.
        QTest::newRow("zero") << qint64(0) << "00:00:00";
    }

    void timecodes()
    {
        QFETCH(qint64, timecode);
        QFETCH(QString, text);
        QCOMPARE(formatTimecode(timecode), text);
    }

    void timecodeFromDouble()
    {
        // An integer timecode passes through unchanged, while the double overload below loses the
        // lowest bit: 12345.0 comes back as 12344.
        QCOMPARE(toTimecode(qint64(12345)), qint64(12345));
        QCOMPARE(toTimecode(12345.0), qint64(12344));
        // NaN, infinity and values far beyond 64 bits all become 0 instead of overflowing.
        QCOMPARE(toTimecode(std::nan("")), qint64(0));
        QCOMPARE(toTimecode(std::numeric_limits<double>::infinity()), qint64(0));
        QCOMPARE(toTimecode(1e30), qint64(0));
        // Up to 2^64 survive with the lowest bit lost.
        const double big = 18446744073709549568.0; // 2^64 - 2048
        // The result is a qint64, so a value above 2^63 is compared after casting back to quint64.
        // 2^64 - 2048 is even and exactly representable, so losing the lowest bit changes nothing.
        QCOMPARE(static_cast<quint64>(toTimecode(big)), Q_UINT64_C(18446744073709549568));
    }

    void fileNames()
    {
        // Spaces are dropped and slashes become underscores.
        QCOMPARE(sanitizeFileName(QStringLiteral("a b/c")), QStringLiteral("ab_c"));
        // The instrument and audiogroup names are each cleaned and wrapped as
        // I__<instrument>A__<audiogroup>_kivDb.db, so Ag-1 becomes Ag_1.
        QCOMPARE(agDbFileName(QStringLiteral("ZQ 7"), QStringLiteral("Ag-1")),
                 QStringLiteral("I__ZQ7A__Ag_1_kivDb.db"));
        // A non-ASCII letter such as ü becomes an underscore.
        QCOMPARE(agDbFileName(QStringLiteral("Zürich"), QStringLiteral("x")),
                 QStringLiteral("I__Z_richA__x_kivDb.db"));
        QCOMPARE(agDataZoomLevelTableName(15), QStringLiteral("AgDataZoomLevel15"));
        const QString data = getDataFolderPath();
        QCOMPARE(getAgDbFilePath(QStringLiteral("x"), QStringLiteral("y")), data + "/I__xA__y_kivDb.db");
        // Backup files sit in log_backup and carry the two numbers after _bckp_, here 1000 and
        // 2000.
        QCOMPARE(getBackupDbFilePath(QStringLiteral("x"), QStringLiteral("y"), 1000, 2000),
                 data + "/log_backup/I__xA__y_bckp_1000_2000__kivDb.db");
    }

    void dataFolder()
    {
        // This check stops the test unless HOME names a test home containing kivhome, because
        // createDataFolder below makes folders under HOME.
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        QVERIFY(home.contains(QLatin1String("kivhome")));
        QCOMPARE(getDataFolderPath(), home + "/Documents/NUV/KIV");
        QCOMPARE(getDataFolderFilePath(QStringLiteral("log.txt")), home + "/Documents/NUV/KIV/log.txt");
        QCOMPARE(getLogBackupFolderPath(), home + "/Documents/NUV/KIV/log_backup");
        // joinPath resolves . and .. after joining, so /a/./b with ../c leads to /a/c.
        QCOMPARE(joinPath(QStringLiteral("/a/./b"), QStringLiteral("../c")), QStringLiteral("/a/c"));
        QVERIFY(createDataFolder());
        QVERIFY(QDir(getDataFolderPath()).exists());
    }

    // Paths are judged by their folder, not by their text. A double slash, a dot, and a .. that
    // comes back all stay inside. A sibling whose name merely begins with the data folder's path,
    // a subfolder, a .. that leaves, a relative path and an empty path are all outside.
    void directlyInDataFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        const QString data = getDataFolderPath();
        QTest::newRow("file in the folder") << data + "/x.db" << true;
        QTest::newRow("double slash") << data + "//x.db" << true;
        QTest::newRow("dot") << data + "/./x.db" << true;
        QTest::newRow("dot dot") << data + "/sub/../x.db" << true;
        QTest::newRow("subfolder") << data + "/log_backup/x.db" << false;
        QTest::newRow("other folder") << QStringLiteral("/tmp/x.db") << false;
        QTest::newRow("sibling with the same prefix") << data + "X/x.db" << false;
        QTest::newRow("escape by dot dot") << data + "/../x.db" << false;
        QTest::newRow("relative") << QStringLiteral("x.db") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void directlyInDataFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        // Each row makes the data folder itself, so no row relies on dataFolder having run before
        // it.
        createDataFolder();
        QCOMPARE(isDirectlyInDataFolder(path), expected);
    }

    // Unlike the direct check, the tree check accepts the folder itself and anything below it,
    // even subfolders that do not exist yet. A .. that climbs out through log_backup, or up to the
    // parent, is rejected.
    void inDataFolderTree_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        const QString data = getDataFolderPath();
        QTest::newRow("the folder itself") << data << true;
        QTest::newRow("file in the folder") << data + "/x.db" << true;
        QTest::newRow("subfolder not made yet") << data + "/a/b/x.db" << true;
        QTest::newRow("sibling with the same prefix") << data + "X/x.db" << false;
        QTest::newRow("escape by dot dot") << data + "/log_backup/../../x.db" << false;
        QTest::newRow("its parent") << data + "/.." << false;
        QTest::newRow("empty") << QString() << false;
    }

    void inDataFolderTree()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        createDataFolder();
        QCOMPARE(isInDataFolderTree(path), expected);
    }

    void directlyInDataFolderThroughASymlink()
    {
        createDataFolder();
        // The link lives in a temporary folder outside the data folder, so only resolving the link
        // can put link/x.db inside. A plain file in that temporary folder must stay outside.
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(getDataFolderPath(), link));
        QVERIFY(isDirectlyInDataFolder(link + "/x.db"));
        QVERIFY(!isDirectlyInDataFolder(dir.filePath(QStringLiteral("x.db"))));
    }

    void unescape_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("all") << "&lt;a&gt; &amp; &apos;b&apos; &quot;c&quot;" << "<a> & 'b' \"c\"";
        // Unescaping makes a single pass: &amp;quot; yields the literal &quot; rather than a
        // double quote.
        QTest::newRow("single pass") << "&amp;quot;" << "&quot;";
        QTest::newRow("double amp") << "&amp;amp;" << "&amp;";
        // A lone & and ; that form no entity are left as they are.
        QTest::newRow("no entity") << "a & b;" << "a & b;";
    }

    void unescape()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(unescapeXml(in), out);
    }

    void argListApplies()
    {
        // Each string fills the next placeholder in order.
        QCOMPARE(argList(QStringLiteral("%1-%2-%3"), {"a", "b", "c"}), QStringLiteral("a-b-c"));
    }

    void walkDirectoryVisitsFilesNotLinkedFolders()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        root.mkpath(QStringLiteral("sub/deeper"));
        for (const char *name : {"a.db", "sub/b.db", "sub/deeper/c.bad"}) {
            QFile f(root.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QTemporaryDir outside;
        QFile f(QDir(outside.path()).filePath(QStringLiteral("outside.db")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The link points at a folder outside the tree, and the expected list leaves out
        // outside.db, so the walk must not descend through linked folders.
        QVERIFY(QFile::link(outside.path(), root.filePath(QStringLiteral("linked"))));
        Collector collector;
        // The walk returns 7, the only nonzero code any file produced, which comes from c.bad in
        // sub/deeper.
        QCOMPARE(walkDirectory(dir.path(), &collector), 7);
        collector.paths.sort();
        QCOMPARE(collector.paths, QStringList({root.filePath("a.db"), root.filePath("sub/b.db"),
                                               root.filePath("sub/deeper/c.bad")}));
        // A missing root is not an error: the walk visits nothing and returns 0.
        QCOMPARE(walkDirectory(dir.path() + "/none", &collector), 0);
    }

    void pixmapAlpha()
    {
        QPixmap pixmap(4, 4);
        pixmap.fill(QColor(10, 20, 30, 255));
        // Converted to an image, the result's alpha is checked to within 1 of 128 to allow for
        // rounding.
        const QImage image = setPixmapAlpha(pixmap, 128).toImage();
        QCOMPARE(image.size(), QSize(4, 4));
        QVERIFY(qAbs(qAlpha(image.pixel(1, 1)) - 128) <= 1);
    }

    void enumerationTexts()
    {
        QCOMPARE(smtpConnectionTypeToString(0), QStringLiteral("TCP"));
        QCOMPARE(smtpConnectionTypeToString(1), QStringLiteral("SSL"));
        // Codes outside the known range give Unknown.
        QCOMPARE(smtpConnectionTypeToString(5), QStringLiteral("Unknown"));
        QCOMPARE(smtpConnectionTypeFromString(QStringLiteral("SSL")), 1);
        // Lowercase ssl does not give SSL's 1, so the text lookup matches case exactly.
        QCOMPARE(smtpConnectionTypeFromString(QStringLiteral("ssl")), 2);
        QCOMPARE(priorityToString(2), QStringLiteral("High"));
        QCOMPARE(priorityToString(3), QStringLiteral("Unknown"));
        QCOMPARE(violationTypeToString(0), QStringLiteral("Violation"));
        QCOMPARE(entityTypeToString(1), QStringLiteral("Unknown"));
        QCOMPARE(requestCommandPath(ARequestTypes::GETCONFIG), QStringLiteral("/getConfiguration"));
        // An unknown request command number gives an empty name, unlike the Unknown text of the
        // other lookups.
        QCOMPARE(requestCommandName(3), QString());
    }

    void versionAndBuild()
    {
        QCOMPARE(KivConstants::versionText(), QStringLiteral("1.7"));
        // A build string is the version, then -V-, an ISO date and time, -M, and a dotted pair of
        // numbers.
        QVERIFY(QRegularExpression(QStringLiteral("^1\\.7-V-\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d-M\\d+\\.\\d+$"))
                    .match(KivConstants::buildString())
                    .hasMatch());
        QCOMPARE(KivConstants::epoch().toString(Qt::ISODate), QStringLiteral("1970-01-01T00:00:00"));
    }

    // The user's guide is laid out by the build from docs/guide.md, beside the program; it is
    // looked for beside the program and handed to the desktop's opener, whose exit status
    // tells whether it opened.
    void documentationIsBuiltAndFound_data()
    {
        // present says whether the guide is copied to where the program looks, and viewerStatus is
        // the exit code of the fake opener. problem is the expected message, empty when the guide
        // opens.
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("viewerStatus");
        QTest::addColumn<QString>("problem"); // %1: the file's path
        QTest::newRow("shown") << true << 0 << QString();
        // The file is there: the user is told where, not that it is missing.
        QTest::newRow("the viewer fails")
            << true << 3
            << QStringLiteral("Could not open the documentation file on this desktop. The file "
                              "is %1");
        QTest::newRow("missing")
            << false << 0
            << QStringLiteral("The documentation file has been removed or is missing. It was "
                              "looked for at %1");
    }

    void documentationIsBuiltAndFound()
    {
        QFETCH(bool, present);
        QFETCH(int, viewerStatus);
        QFETCH(QString, problem);
        // KIV_PROGRAM_DIR is a string literal supplied at compile time. The test first checks that
        // a real PDF exists there by reading its header.
        const QString built = QStringLiteral(KIV_PROGRAM_DIR "/KIV_documentation.pdf");
        QFile guide(built);
        QVERIFY2(guide.open(QIODevice::ReadOnly), qPrintable(built));
        QCOMPARE(guide.read(5), QByteArray("%PDF-"));
        guide.close();
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The text check runs only when pdftotext is installed; without it the test still checks
        // the PDF header.
        if (!pdftotext.isEmpty()) {
            QProcess text;
            text.start(pdftotext, {built, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            const QString words = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY(words.contains(QStringLiteral("KIV loudness logger")));
            QVERIFY(words.contains(QStringLiteral("What the program does not do")));
        }

        QTemporaryDir bin;
        QFile viewer(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(viewer.open(QIODevice::WriteOnly));
        // The fake xdg-open writes the path it was given into the asked file and exits with the
        // row's status.
        viewer.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n")
                         .arg(bin.filePath(QStringLiteral("asked")))
                         .arg(viewerStatus)
                         .toUtf8());
        viewer.close();
        QVERIFY(viewer.setPermissions(viewer.permissions() | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // The guard restores PATH and removes the copied guide even when a QVERIFY returns early,
        // so later tests see the real PATH.
        auto restore = qScopeGuard([path] {
            qputenv("PATH", path);
            QFile::remove(documentationFilePath());
        });
        // Prepending the temporary folder makes the fake opener win the PATH lookup.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        // Any guide left by an earlier row is removed first, so the missing row really has no
        // file.
        QFile::remove(documentationFilePath());
        if (present)
            QVERIFY(QFile::copy(built, documentationFilePath()));

        QString told;
        bool toldOnce = false;
        // The thread pointer is atomic because the callback might be written from a thread other
        // than the one that reads it here.
        std::atomic<QThread *> toldOn{nullptr};
        // The callback must run even on success, with an empty text, which is why the shown row
        // expects an empty string.
        openDocumentation(this, [&told, &toldOnce, &toldOn](const QString &text) {
            toldOn = QThread::currentThread();
            told = text;
            toldOnce = true;
        });
        // This macro keeps the event loop running for up to 10 s, which lets a queued report
        // arrive.
        QTRY_VERIFY_WITH_TIMEOUT(toldOnce, 10000);
        // Only messages with a placeholder get the guide's path filled in.
        if (problem.contains(QLatin1String("%1")))
            problem = problem.arg(documentationFilePath());
        QCOMPARE(told, problem);
        // On the asker's thread, not the one that waited for the opener.
        QCOMPARE(toldOn.load(), QThread::currentThread());
        QFile asked(bin.filePath(QStringLiteral("asked")));
        // The asked file exists exactly when the guide was present, so a missing guide never
        // starts the opener.
        QCOMPARE(asked.open(QIODevice::ReadOnly), present);
        // The opener must have been given the guide's own path.
        if (present)
            QCOMPARE(asked.readAll().trimmed(), QFile::encodeName(documentationFilePath()));
    }
};

KIV_TEST_MAIN(TestUtils, QGuiApplication)
#include "tst_utils.moc"
