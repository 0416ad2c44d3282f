/*
 * Checks that the external HTML-to-PDF converter turns a composed report into a PDF that shows
 * everything in its XML, and that it fails cleanly on bad input. initTestCase fills a fresh store
 * with two programs, changes a few samples, composes the report XML once into m_xml, and copies
 * the XSL out of the resources. pdfShowsTheReport runs the converter through HtmlToPdf while
 * watching the folder for removals. It then compares pdftotext's reading of the PDF with values
 * drawn from m_xml, and a pdftoppm render of page one with the report's colours.
 * failuresExitNonZero runs the converter directly, once per kind of bad input.
 */
#include "ReportTestUtil.h"

#include <HtmlToPdf.h>
#include <KivResources.h>
#include <KivTest.h>
#include <ReportTask.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>

using namespace ReportTest;

namespace {

const QString kConverter = QStringLiteral(KIV_HTML2PDF_PATH);

struct Run
{
    // Stays -1 when the process does not finish within 60 s or ends abnormally, so a crash never
    // matches an expected exit code.
    int exitCode = -1;
    QByteArray err;
};

// Only a normal exit yields a code; stderr is read whatever happened, so a failed run still shows
// its message.
Run runConverter(const QStringList &arguments)
{
    QProcess process;
    process.start(kConverter, arguments);
    Run run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

// Returns stdout only; the exit code is ignored, and a tool that cannot start gives an empty
// result.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// pdftotext's reading of a PDF, with the lines of its pages.
QString pdfText(const QString &pdf)
{
    // -layout keeps each table row on one text line with its cells in column order; "-" sends the
    // text to stdout, and pages are separated by form feeds.
    return QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

// For a person to look at, when KIV_SHOTS_DIR names a folder: a copy of the PDF.
void keepForShots(const QString &pdf)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("KIV_SHOTS_DIR"));
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString target = QDir(dir).filePath(QStringLiteral("report-converter.pdf"));
    // QFile::copy does not overwrite an existing file, so the previous copy is removed first.
    QFile::remove(target);
    QFile::copy(pdf, target);
}

// What of the report XML the PDF must show: every element text and attribute value, but
// the colour words (they colour the text), the enabled flags (they show as a limit or
// "off") and the plain copies of the counts inside the violation elements.
QStringList shownValues(const QString &xml, QList<QStringList> *sampleRows)
{
    QStringList values;
    QXmlStreamReader reader(xml);
    // Set by any element whose name ends in "Violation" and cleared by the end of any such
    // element, so nesting is not counted.
    bool inViolation = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const QString name = reader.name().toString();
        if (reader.isStartElement()) {
            if (name.endsWith(QLatin1String("Violation")))
                inViolation = true;
            const QXmlStreamAttributes attributes = reader.attributes();
            // A Sample becomes one row of eight cells in the table's column order instead of loose
            // values; an absent attribute becomes an empty cell, and continue keeps its attributes
            // out of values.
            if (name == QLatin1String("Sample")) {
                QStringList row;
                for (const char *key : {"flag", "status", "time", "TP", "M", "S", "I", "LRA"})
                    row << attributes.value(QLatin1String(key)).toString();
                sampleRows->append(row);
                continue;
            }
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QString key = attribute.name().toString();
                const bool plainCount = inViolation && (key == QLatin1String("I") ||
                                                        key.endsWith(QLatin1String("Max")));
                if (key.endsWith(QLatin1String("Color")) || key == QLatin1String("enabled") ||
                    plainCount)
                    continue;
                values << attribute.value().toString();
            }
        } else if (reader.isEndElement() && name.endsWith(QLatin1String("Violation"))) {
            inViolation = false;
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            // Trimmed so that indentation in the XML does not have to appear in the PDF text.
            values << reader.text().toString().trimmed();
        }
    }
    // An empty value would be contained in any text and prove nothing, so empty attribute values
    // are dropped.
    values.removeAll(QString());
    return values;
}

// The names removed from a folder while the work ran: the kernel queues each removal, so none
// is missed however short it was.
QStringList removedDuring(const QString &folder, const std::function<void()> &work)
{
    // The watch exists before work runs, so removals during it are queued; IN_NONBLOCK makes read
    // fail once the queue is drained, which ends the loop below.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_DELETE) < 0)
        return {QStringLiteral("(no watch on %1)").arg(folder)};
    work();
    QStringList removed;
    // Aligned for inotify_event, so the records can be read in place through the cast below.
    alignas(inotify_event) char buffer[8192];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Removals of entries in the watched folder carry the entry's name; events without one
            // are skipped.
            if (event->len > 0)
                removed << QFile::decodeName(event->name);
            // Each record is the fixed header followed by len bytes of name and padding.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(fd);
    return removed;
}

// Pixels of one page of the PDF close to a colour.
int pixelsNear(const QImage &page, QColor colour)
{
    // A pixel counts when each channel is within 39 of the colour: against Qt::red, (230, 30, 20)
    // counts, (210, 0, 0) does not, because 255 - 210 = 45.
    int count = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 40 && qAbs(pixel.green() - colour.green()) < 40 &&
                qAbs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

class TestReportPdf : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Composed once in initTestCase and shared by both tests.
    QString m_xml;
    // A copy on disk, since the converter runs as its own process and cannot read Qt resource
    // paths.
    QString m_xsl;

private slots:
    // A report job over a store file: the golden audiogroup's programs and a ten-minute
    // program whose every window is listed, enough for a second page.
    void initTestCase()
    {
        KivTest::startLog(4);
        QVERIFY(m_dir.isValid());
        initKivResources();
        m_xsl = m_dir.filePath(QStringLiteral("report.xsl"));
        QVERIFY(QFile::copy(QStringLiteral(":/assets/report/report.xsl"), m_xsl));
        // Only its presence in the resources is checked; it is not copied out.
        QVERIFY(QFile::exists(QStringLiteral(":/assets/report/style.css")));

        const InstrumentConfig storeInstrument(QStringLiteral("Pdf"));
        std::unique_ptr<AAgDataModel> model = freshStore(storeInstrument, agConfig());
        std::vector<AgData> samples = programSamples(0, 20000, 5);
        // Samples 30, 100, 150 and 200 of the first program get values of their own; sample 200
        // also gets timecode 0.
        samples[30].setM400ms(-5.0);
        samples[30].setEvents(1);
        samples[100].setTP(-1.5);
        samples[150].setS(-16.0);
        samples[200].setI(-24.5);
        samples[200].setTimecode(0);
        // Each sample is a copy, changed before it is added. Those 3000 ms past a multiple of 7100
        // from kT0 get M400ms of -7.0 + ((t - kT0) / 7100 % 7) * 0.25: at kT0 + 24300 that is
        // 24300 / 7100 = 3, so -6.25, and values range from -7.0 to -5.5.
        for (AgData sample : programSamples(20100, 620100, 8)) {
            if ((sample.getTimestamp() - kT0) % 7100 == 3000)
                sample.setM400ms(-7.0 + ((sample.getTimestamp() - kT0) / 7100) % 7 * 0.25);
            samples.push_back(sample);
        }
        QCOMPARE(store(*model, samples), 0);

        // Holds every XML special character and a non-ASCII letter; pdfShowsTheReport expects it
        // verbatim in the PDF text, so escaping must survive the trip from XML through XSL to PDF.
        InstrumentConfig instrument(QStringLiteral("Studio <1> & \"A\" 'B' \u00e9"));
        instrument.setManufacturer(QStringLiteral("M\u00e4ker"));
        instrument.setModelNumber(QStringLiteral("LM-2"));
        instrument.setSerialNumber(QStringLiteral("SN 42"));
        instrument.setSoftwareVersion(QStringLiteral("2.1.0"));
        instrument.setPresetName(QStringLiteral("Broadcast R128"));
        AgConfig config = agConfig(QStringLiteral("Main & Back"));
        config.setLoudnessMode(QStringLiteral("EBU Mode"));
        config.setAudioMode(QStringLiteral("5.1"));
        config.setDomain(QStringLiteral("Television"));
        // With the enabled flag false, the PDF is expected to show "off", which pdfShowsTheReport
        // looks for.
        config.setSecondaryThresholdActiveState(false);
        ReportConfig company;
        company.setCompanyName(QStringLiteral("Acme Broadcasting"));
        company.setCompanyAddress(QStringLiteral("1 Main St."));
        company.setCompanyAddress2(QStringLiteral("Hall <3>"));
        // Two programs 100 ms apart, inside a period that runs from kT0 to the second program's
        // end.
        ReportTask task(QStringLiteral("key"), true, company, instrument, config,
                        {Program(1, 5, kT0, kT0 + 20000), Program(1, 8, kT0 + 20100, kT0 + 620100)},
                        kT0, kT0 + 620100);
        QVERIFY(calculateAll(task, *model));
        m_xml = compose(task);
        QVERIFY(!m_xml.isEmpty());
    }

    // The temporary folder is left in place when currentTestFailed reports a failure, so its files
    // can be looked at.
    void cleanupTestCase() { m_dir.setAutoRemove(!QTest::currentTestFailed()); }

    // The converter, started as the report job starts it, writes a PDF that shows every
    // value of the report XML, each sample on one line in the order of the table, with
    // the colour words as text colours. It replaces an earlier report in one rename, never
    // removing it first.
    void pdfShowsTheReport()
    {
        // A name with a space, with the temporary file and the PDF beside it.
        const QString xmlPath = m_dir.filePath(QStringLiteral("Report 1.xml"));
        QFile xmlFile(xmlPath);
        QVERIFY(xmlFile.open(QIODevice::WriteOnly));
        xmlFile.write(m_xml.toUtf8());
        xmlFile.close();
        const QString tmp = m_dir.filePath(QStringLiteral("Report 1.tmp"));
        const QString pdf = m_dir.filePath(QStringLiteral("Report 1.pdf"));

        // A small placeholder at the PDF's name, to be replaced by the new report.
        QFile earlier(pdf);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("%PDF-1.4 earlier") > 0);
        earlier.close();

        HtmlToPdf htmlToPdf(kConverter);
        // A QVERIFY inside the lambda only returns from the lambda, hence the currentTestFailed
        // check afterwards.
        const QStringList removed = removedDuring(m_dir.path(), [&] {
            QVERIFY(htmlToPdf.start(xmlPath, m_xsl, tmp, pdf));
            QTRY_VERIFY_WITH_TIMEOUT(htmlToPdf.isFinished(), 60000);
        });
        if (QTest::currentTestFailed())
            return;
        // No removal at all: a rename over the earlier PDF is not a removal, so replacing it in
        // one step leaves nothing in the queue.
        QCOMPARE(removed, QStringList());
        QCOMPARE(htmlToPdf.getExitCode(), 0);
        // Larger than the placeholder, so the earlier file was replaced.
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QVERIFY(!QFile::exists(tmp));

        const QString text = pdfText(pdf);
        // pdftotext ends each page with a form feed, so two or more mean at least two pages.
        QVERIFY(text.count(QLatin1Char('\f')) >= 2);
        QList<QStringList> sampleRows;
        const QStringList values = shownValues(m_xml, &sampleRows);
        QVERIFY(values.contains(QStringLiteral("Studio <1> & \"A\" 'B' \u00e9")));
        for (const QString &value : values)
            QVERIFY2(text.contains(value), qPrintable(value));
        QVERIFY(sampleRows.size() > 80);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Each row is a copy, so removing its empty cells leaves sampleRows as it is; lines are
        // simplified, so the column spacing of -layout does not matter, only the order of cells.
        for (QStringList row : sampleRows) {
            row.removeAll(QString());
            const QString cells = row.join(QLatin1Char(' '));
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString &line) {
                                     return line.simplified().contains(cells);
                                 }),
                     qPrintable(cells));
        }
        QVERIFY(text.contains(QStringLiteral("14.11.2023")));
        QVERIFY(text.contains(QStringLiteral("off")));
        keepForShots(pdf);

        // No rows under no name: every later page begins with a program's heading or with
        // the header its table repeats, and a heading stands over its program's first row.
        const QStringList pages = text.split(QLatin1Char('\f'));
        for (int i = 1; i < pages.size(); ++i) {
            // Page one is skipped; an empty first line covers the empty piece after the last form
            // feed.
            const QString first = pages.at(i).trimmed().section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(first.isEmpty() || first.startsWith(QLatin1String("Program ")),
                     qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(first)));
        }
        // Non-greedy, so each match pairs a Pgm's id with the time of the first Sample after it.
        const QRegularExpression program(
            QStringLiteral("<Pgm pgmId=\"(\\d+)\".*?<Sample [^>]*time=\"([^\"]+)\""),
            QRegularExpression::DotMatchesEverythingOption);
        int programs = 0;
        for (auto it = program.globalMatch(m_xml); it.hasNext(); ++programs) {
            const QRegularExpressionMatch match = it.next();
            // The page holding "Program N" on a line of its own must also hold that program's
            // first sample time.
            const auto page = std::find_if(pages.begin(), pages.end(), [&](const QString &p) {
                return p.contains(QRegularExpression(
                    QStringLiteral("(^|\n)Program %1\n").arg(match.captured(1))));
            });
            QVERIFY(page != pages.end());
            QVERIFY2(page->contains(match.captured(2)), qPrintable(match.captured(0)));
        }
        QCOMPARE(programs, 2);

        QVERIFY(!runTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                          QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                          QStringLiteral("-png"), pdf, m_dir.filePath(QStringLiteral("page"))})
                        .contains("Error"));
        // pdftoppm names the image after the "page" prefix and the page number.
        QImage page(m_dir.filePath(QStringLiteral("page-1.png")));
        QVERIFY(!page.isNull());
        // Red and dark green are the colours the report's colour words ask for.
        QVERIFY(pixelsNear(page, Qt::red) > 0);
        QVERIFY(pixelsNear(page, QColor(0, 128, 0)) > 0);
    }

    void failuresExitNonZero_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        // Exit code 1 for a wrong command line, 2 for input or transform faults, 3 for output
        // faults.
        QTest::newRow("wrong command line") << "usage" << 1;
        QTest::newRow("bad XML") << "xml" << 2;
        QTest::newRow("missing XSL") << "xsl" << 2;
        QTest::newRow("broken XSL") << "broken" << 2;
        QTest::newRow("unwritable target") << "target" << 3;
        QTest::newRow("PDF name taken by a folder") << "folder" << 3;
    }

    // Every failure leaves one line on stderr, and neither a PDF nor the temporary file.
    void failuresExitNonZero()
    {
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        // A folder of its own per data row, named by its tag.
        const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir));
        QString xml = dir + QStringLiteral("/r.xml");
        QString xsl = m_xsl;
        QString tmp = dir + QStringLiteral("/r.tmp");
        QString pdf = dir + QStringLiteral("/r.pdf");
        QFile xmlFile(xml);
        QVERIFY(xmlFile.open(QIODevice::WriteOnly));
        // Half of the XML is no longer well-formed.
        xmlFile.write(fault == QLatin1String("xml") ? m_xml.left(m_xml.size() / 2).toUtf8()
                                                   : m_xml.toUtf8());
        xmlFile.close();
        if (fault == QLatin1String("xsl"))
            xsl = dir + QStringLiteral("/missing.xsl");
        if (fault == QLatin1String("broken")) {
            xsl = dir + QStringLiteral("/broken.xsl");
            QFile broken(xsl);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            // Well-formed XML whose XPath expression "((" cannot be parsed.
            broken.write("<xsl:stylesheet version=\"2.0\" "
                         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                         "match=\"/\"><xsl:value-of select=\"((\"/></xsl:template>"
                         "</xsl:stylesheet>");
        }
        if (fault == QLatin1String("target")) {
            // Paths under the XML file, which is a file and cannot hold others.
            tmp = xml + QStringLiteral("/r.tmp");
            pdf = xml + QStringLiteral("/r.pdf");
        }
        if (fault == QLatin1String("folder")) {
            // A folder with a file inside sits at the PDF's name.
            QVERIFY(QDir().mkpath(pdf));
            QFile inside(pdf + QStringLiteral("/kept"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        }
        // Without --output and its two paths the command line is incomplete.
        const QStringList arguments =
            fault == QLatin1String("usage")
                ? QStringList{QStringLiteral("--input"), xml, xsl}
                : QStringList{QStringLiteral("--input"), xml, xsl, QStringLiteral("--output"), tmp,
                              pdf};
        const Run run = runConverter(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Only lines with the converter's prefix are counted; any other stderr output is ignored.
        const QStringList lines =
            QString::fromUtf8(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(
                QStringLiteral("KivHtml2Pdf: "));
        QCOMPARE(lines.size(), 1);
        QVERIFY(!QFile::exists(tmp));
        // isFile rather than exists: in the folder case the folder at that name remains.
        QVERIFY(!QFileInfo(pdf).isFile());
    }
};

KIV_TEST_MAIN(TestReportPdf, QCoreApplication)
#include "tst_reportpdf.moc"
