/*
 * Runs one report job as a state machine that its caller steps. Each step first lets updateState
 * move on according to the flags the previous step set, then does one piece of the current state's
 * work. Prepare feeds the programs to per-id calculators one slice at a time, then writes the XML,
 * the stylesheet and the XSL into a temporary folder. Convert starts HtmlToPdf once and polls it
 * on later steps, and finish posts the outcome to ASystem and, for a converted report, opens the
 * reports folder. Every path derives from the instrument and audiogroup names and the period, and
 * cancel ends the job from any state.
 */
#include "ReportTask.h"

#include "ReportXMLComposer.h"

#include <ASystem.h>
#include <KivResources.h>
#include <KivUtils.h>
#include <ORQLogging.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include <unistd.h>
#include <utility>

namespace {

const char *const kMessageFilesFailed = "Report generation failed; templ file generation failure";
const char *const kMessageStartFailed =
    "Report generation failed; could not start html to pdf conversion";
const char *const kMessageConversionFailed =
    "Report generation failed; html to pdf conversion failed";
const char *const kMessageCreated = "Report file created successfully";

QString joined(const QString &folder, const QString &name)
{
    // cleanPath removes the doubled separator when the folder already ends in one: "reports/" plus
    // "/" plus "a.pdf" gives "reports/a.pdf".
    return QDir::cleanPath(folder + QDir::separator() + name);
}

// The converter renames its file over an earlier report: possible unless a folder or a
// report made read-only stands at the name, or the folder takes no new names.
bool canReplace(const QString &path)
{
    const QFileInfo earlier(path);
    if (!earlier.exists())
        return true;
    // Renaming into a folder needs both write and search rights on it, hence W_OK together with
    // X_OK on the folder that holds the report.
    return earlier.isFile() && earlier.isWritable() &&
           ::access(QFile::encodeName(earlier.absolutePath()).constData(), W_OK | X_OK) == 0;
}

// Told on the GUI thread, where the system is taken down: it is there or gone, never going.
void openWithDesktop(const QUrl &folder, DesktopOpened told)
{
    openOnDesktop(folder.toLocalFile(), QCoreApplication::instance(), std::move(told));
}

} // namespace

ReportTask::ReportTask(const QString &nameKey, bool checkIAtProgramEndOnly,
                       const ReportConfig &reportConfig, const InstrumentConfig &instrumentConfig,
                       const AgConfig &agConfig, const std::vector<Program> &programs,
                       qint64 startTime, qint64 endTime)
    : m_nameKey(nameKey), m_checkIAtProgramEndOnly(checkIAtProgramEndOnly),
      m_reportConfig(reportConfig), m_instrumentConfig(instrumentConfig), m_agConfig(agConfig),
      m_startTime(startTime), m_endTime(endTime), m_programs(programs)
{
}

// Delegating to the main constructor resets the state, the program index, the calculators and the
// converter flags. Only cancellation, the converter program and the folder opener are carried
// over, and setConverterProgram builds an idle converter because m_converterStarted is still false
// here.
ReportTask::ReportTask(const ReportTask &other)
    : ReportTask(other.m_nameKey, other.m_checkIAtProgramEndOnly, other.m_reportConfig,
                 other.m_instrumentConfig, other.m_agConfig, other.m_programs, other.m_startTime,
                 other.m_endTime)
{
    m_cancelled = other.m_cancelled;
    setConverterProgram(other.m_converterProgram);
    m_folderOpener = other.m_folderOpener;
}

ReportTask &ReportTask::operator=(const ReportTask &other)
{
    // The fresh copy is built first and then moved in, so the assigned task also starts again from
    // the beginning.
    if (this != &other)
        *this = ReportTask(other);
    return *this;
}

// The members are default-constructed first and then filled by the move assignment.
ReportTask::ReportTask(ReportTask &&other) noexcept
{
    *this = std::move(other);
}

ReportTask &ReportTask::operator=(ReportTask &&other) noexcept
{
    if (this == &other)
        return *this;
    m_nameKey = std::move(other.m_nameKey);
    m_state = other.m_state;
    m_checkIAtProgramEndOnly = other.m_checkIAtProgramEndOnly;
    m_reportConfig = other.m_reportConfig;
    m_instrumentConfig = other.m_instrumentConfig;
    m_agConfig = other.m_agConfig;
    m_startTime = other.m_startTime;
    m_endTime = other.m_endTime;
    m_cancelled = other.m_cancelled;
    m_nextProgram = other.m_nextProgram;
    m_programs = std::move(other.m_programs);
    m_calculators = std::move(other.m_calculators);
    m_converterStarted = other.m_converterStarted;
    // Moving the converter keeps a running conversion attached to the task that moved.
    m_converter = std::move(other.m_converter);
    m_finished = other.m_finished;
    m_converted = other.m_converted;
    m_failed = other.m_failed;
    m_message = std::move(other.m_message);
    m_converterProgram = std::move(other.m_converterProgram);
    m_folderOpener = std::move(other.m_folderOpener);
    return *this;
}

ReportTask::~ReportTask() = default;

bool ReportTask::isAllProgramsCalculated() const
{
    // Also true after calculateNextSlice has set an out-of-range index to the count, so a bad
    // index ends the calculation instead of looping.
    return m_nextProgram >= static_cast<int>(m_programs.size());
}

qint64 ReportTask::getProgramsDuration() const
{
    if (m_programs.empty())
        return 0;
    // For example, a first program starting at 1000 and a last one ending at 4000 give 3000; if
    // the last ends before the first starts, the result is 0.
    const qint64 duration = m_programs.back().getEnd() - m_programs.front().getStart();
    return duration > 0 ? duration : 0;
}

void ReportTask::calculateNextSlice(AAgDataModel *model)
{
    const int count = static_cast<int>(m_programs.size());
    if (m_nextProgram < 0 || m_nextProgram >= count) {
        m_nextProgram = count;
        return;
    }
    const Program &program = m_programs[static_cast<size_t>(m_nextProgram)];
    // Moving past such a program costs a whole call but does no calculation.
    if (program.getProgramId() == -1 || program.getStart() <= 0) {
        ++m_nextProgram;
        return;
    }
    auto calculator = m_calculators.find(program.getProgramId());
    if (calculator == m_calculators.end()) {
        // The calculator is created at the first program with this id and given that program's
        // interval.
        calculator = m_calculators.insert(
            program.getProgramId(),
            ReportProgramCalculator(m_checkIAtProgramEndOnly, m_instrumentConfig, m_agConfig));
        calculator->setInterval(program.getProgramId(), program.getStart(), program.getEnd());
    }
    calculator->processNextChunk(model);
    // The index advances only when the calculator reports finished, so a long program takes many
    // calls, one chunk each.
    if (calculator->isFinished())
        ++m_nextProgram;
}

void ReportTask::setConverterProgram(const QString &programPath)
{
    m_converterProgram = programPath;
    // Once the conversion has started, the running converter is not replaced; only the path is
    // stored.
    if (!m_converterStarted)
        m_converter = programPath.isEmpty() ? HtmlToPdf() : HtmlToPdf(programPath);
}

void ReportTask::setFolderOpener(FolderOpener opener)
{
    m_folderOpener = std::move(opener);
}

void ReportTask::step(AAgDataModel *model)
{
    // Moving the state first lets a flag set in the previous step take effect now. For example, a
    // prepareFiles failure sets m_failed, and the next step goes straight to StateFinish and runs
    // finishStep without converting.
    updateState();
    switch (m_state) {
    case StatePrepare:
        prepareStep(model);
        break;
    case StateConvert:
        convertStep();
        break;
    case StateFinish:
        finishStep();
        break;
    default:
        break;
    }
}

void ReportTask::cancel()
{
    m_cancelled = true;
    updateState();
}

void ReportTask::updateState()
{
    // Cancellation takes precedence over every other state. m_finished is set here without
    // onManualReportFinished being called, so no outcome is posted.
    if (m_cancelled) {
        if (m_state == StateDone)
            return;
        if (m_state == StateConvert)
            m_converter.terminate();
        cleanupTemporaryFiles();
        m_finished = true;
        m_state = StateDone;
        return;
    }
    switch (m_state) {
    case StatePrepare:
        if (m_failed)
            m_state = StateFinish;
        else if (isAllProgramsCalculated())
            m_state = StateConvert;
        break;
    case StateConvert:
        if (m_converted || m_failed)
            m_state = StateFinish;
        break;
    case StateFinish:
        // The task reaches StateDone only after finishStep has had its outcome accepted.
        if (m_finished)
            m_state = StateDone;
        break;
    default:
        break;
    }
}

void ReportTask::prepareStep(AAgDataModel *model)
{
    // The call that finishes the last program also writes the files, so conversion starts at the
    // next step.
    calculateNextSlice(model);
    if (!isAllProgramsCalculated())
        return;
    if (!prepareFiles()) {
        m_failed = true;
        m_message = QLatin1String(kMessageFilesFailed);
    }
}

void ReportTask::convertStep()
{
    // The first convert step only starts the process. Because m_converterStarted stays true even
    // when the start fails, a failed start is not retried and the task moves to finish.
    if (!m_converterStarted) {
        m_converterStarted = true;
        if (!m_converter.start(getXmlFilePath(), getXslFilePath(), getTmpFilePath(),
                               getPdfFilePath())) {
            m_failed = true;
            m_message = QLatin1String(kMessageStartFailed);
        }
        return;
    }
    if (!m_converter.isFinished())
        return;
    // Only exit code 0 counts as a converted report; any other code, or a crash reported as
    // non-zero, is a failure.
    if (m_converter.getExitCode() == 0) {
        m_converted = true;
        m_message = QLatin1String(kMessageCreated);
        // The converter's rename is durable only once the folder is synced.
        if (!syncFolderOf(getPdfFilePath()))
            KIV_LOG(3,
                    "Report %s: its folder could not be synced; a power cut may lose the file's "
                    "new name\n",
                    qUtf8Printable(getPdfFilePath()));
    } else {
        m_failed = true;
        m_message = QLatin1String(kMessageConversionFailed);
    }
}

void ReportTask::finishStep()
{
    KIV_LOG(4, "%s\n", qUtf8Printable(m_message));
    cleanupTemporaryFiles();
    ASystem *system = ASystem::instance();
    if (!system || system->onManualReportFinished(m_nameKey, m_converted, m_failed, m_message) != 0)
        return; // posted again at the next step
    m_finished = true;
    // A failed report ends here; the folder is opened only for a converted one.
    if (!m_converted)
        return;
    const QString folder = getReportsFolderPath();
    // fromLocalFile: a "file:///" prefix before an absolute path would give four slashes.
    const FolderOpener open = m_folderOpener ? m_folderOpener : FolderOpener(openWithDesktop);
    // The callback captures the key and the folder by value, not the task, because the opener may
    // call it later and on any thread.
    open(QUrl::fromLocalFile(folder), [key = m_nameKey, folder](bool opened) {
        if (!opened)
            KIV_LOG(4, "Could not open the specified folder path: [%s]\n", qUtf8Printable(folder));
        if (ASystem *system = ASystem::instance())
            system->onReportFolderOpened(key, QDir::toNativeSeparators(folder), opened);
    });
}

bool ReportTask::prepareFiles()
{
    // Starting from an empty temporary folder matters because QFile::copy does not overwrite an
    // existing file; a leftover copy would make prepareFiles fail.
    cleanupTemporaryFiles();
    const QString reports = getReportsFolderPath();
    if (QDir(reports).exists()) {
        // An earlier report stays until the new one replaces it whole.
        if (!canReplace(getPdfFilePath())) {
            KIV_LOG(2, "Report: %s cannot be replaced; it is kept as it is\n",
                    qUtf8Printable(getPdfFilePath()));
            return false;
        }
    } else if (!QDir().mkpath(reports)) {
        return false;
    }
    if (!QDir().mkpath(getTmpFolderPath()) || !writeXml())
        return false;
    initKivResources();
    return QFile::copy(QStringLiteral(":/assets/report/style.css"), getStyleFilePath()) &&
           QFile::copy(QStringLiteral(":/assets/report/report.xsl"), getXslFilePath());
}

bool ReportTask::writeXml()
{
    QFile file(getXmlFilePath());
    // An existing XML file is removed before writing; a file that cannot be removed fails the
    // preparation.
    if (file.exists() && !file.remove())
        return false;
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    // The composer reads the task itself, including its calculators, through this pointer.
    const bool composed = ReportXMLComposer(&stream, this).compose();
    stream.flush();
    // A full disk shows in the stream or, for the last buffer, in the file.
    const bool written = stream.status() != QTextStream::WriteFailed &&
                         file.error() == QFileDevice::NoError && file.flush();
    file.close();
    // The XML counts as written only when both the composing and every write succeeded.
    return composed && written;
}

void ReportTask::cleanupTemporaryFiles()
{
    const QString tmpFolder = getTmpFolderPath();
    QDir folder(tmpFolder);
    // Hidden and System are included so that no entry remains that would keep rmdir from removing
    // the folder.
    for (const QString &name :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        QFile file(folder.filePath(name));
        // The copies of the resources are read-only.
        file.setPermissions(QFile::WriteUser);
        if (!file.remove())
            qDebug() << file.errorString();
    }
    // rmdir removes the folder only when it is empty, so a file that could not be deleted keeps
    // it.
    QDir(getDataFolderPath()).rmdir(QFileInfo(tmpFolder).fileName());
    const QString tmpFile = getTmpFilePath();
    // The .tmp file sits in the reports folder beside the PDF; it is the converter's output before
    // it is renamed over the report.
    if (QFile::exists(tmpFile))
        QFile::remove(tmpFile);
}

QString ReportTask::folderName(const char *prefix) const
{
    // With prefix "tmp_", an instrument named X and an audiogroup named Y, this gives
    // "tmp_I__X_A__Y", names that need no sanitizing.
    return argList(
        QLatin1String(prefix) + QStringLiteral("I__%1_A__%2"),
        {sanitizeFileName(m_instrumentConfig.getName()), sanitizeFileName(m_agConfig.getName())});
}

QString ReportTask::reportFileName(const char *suffix) const
{
    // With an instrument named X, an audiogroup named Y, start 100, end 200 and suffix ".pdf",
    // this gives "Report_I__X_A__Y_100-200.pdf".
    return argList(QStringLiteral("Report_I__%1_A__%2_%3-%4") + QLatin1String(suffix),
                   {sanitizeFileName(m_instrumentConfig.getName()),
                    sanitizeFileName(m_agConfig.getName()), QString::number(m_startTime),
                    QString::number(m_endTime)});
}

QString ReportTask::getTmpFolderPath() const
{
    return joined(getDataFolderPath(), folderName("tmp_"));
}

QString ReportTask::getXmlFilePath() const
{
    return joined(getTmpFolderPath(), reportFileName(".xml"));
}

QString ReportTask::getStyleFilePath() const
{
    return joined(getTmpFolderPath(), QStringLiteral("style.css"));
}

QString ReportTask::getXslFilePath() const
{
    return joined(getTmpFolderPath(), QStringLiteral("report.xsl"));
}

QString ReportTask::getReportsFolderPath() const
{
    // The raw, unsanitized names go to getAgReportsFolderPath, unlike the file and temporary
    // folder names, which are sanitized.
    return getAgReportsFolderPath(m_instrumentConfig.getName(), m_agConfig.getName());
}

QString ReportTask::getTmpFilePath() const
{
    return joined(getReportsFolderPath(), reportFileName(".tmp"));
}

QString ReportTask::getPdfFilePath() const
{
    return joined(getReportsFolderPath(), reportFileName(".pdf"));
}
