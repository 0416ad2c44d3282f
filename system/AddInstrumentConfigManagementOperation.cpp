/*
 * Runs the add-device operation as three states, one step per cycle. While waiting, the dialog
 * stays up until OK or Cancel. While connecting, a get-config request is resent every 2000 ms.
 * Adding starts once a successful reply is stored. onNetworkReply only records the reply's status,
 * error and reported configuration, and the next step acts on them. Every refusal goes through
 * refuse: it resets the try to waiting and records the request counter, so late replies to older
 * requests are ignored. An accepted device is checked by checkDeviceConfig and then applied
 * through applyConfigChange, which calls changeSystemConfig.
 */
#include "AddInstrumentConfigManagementOperation.h"

#include <ASystem.h>
#include <AddInstrumentViewController.h>
#include <ConfigNames.h>
#include <GetConfigRequest.h>
#include <GetConfigResponse.h>
#include <InstrumentManager.h>
#include <ORQLogging.h>
#include <ReplyText.h>
#include <RequestFailure.h>
#include <SystemConfig.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

const char *const kLoopbackName = "localhost";

// The add-device dialog controller, or null when there is no system instance; every caller checks
// for null.
AddInstrumentViewController *addInstrumentView()
{
    ASystem *system = ASystem::instance();
    return system ? system->getAddInstrumentViewController() : nullptr;
}

// Why the reported names cannot be stored, or empty. Empty names are left to the
// configuration check.
QString namesProblem(const InstrumentConfig &config)
{
    QString message;
    // The instrument name is checked before any audiogroup name, and only the first failing name's
    // message is returned.
    if (!config.getName().isEmpty() &&
        !checkConfigKeyName(config.getName(), QStringLiteral("Instrument"), &message))
        return message;
    const QList<AgConfig> agConfigs = config.getAgConfigs();
    for (const AgConfig &agConfig : agConfigs) {
        if (!agConfig.getName().isEmpty() &&
            !checkConfigKeyName(agConfig.getName(), QStringLiteral("Audiogroup"), &message))
            return message;
    }
    return QString();
}

// Leaves out the reported audiogroups that cannot be logged; a sentence on each.
QStringList leaveOutUnusable(InstrumentConfig &config, const QStringList &listedTwice)
{
    QStringList notes;
    // Sentences on duplicates come before those on unusable database file names.
    for (const QString &name : listedTwice)
        notes << QStringLiteral("The meter lists the audiogroup \"%1\" twice; the second is "
                                "left out.")
                     .arg(shownName(name));
    // The loop runs over a copy taken before any removal, so removing from config inside it does
    // not disturb the iteration.
    const QList<AgConfig> agConfigs = config.getAgConfigs();
    for (const AgConfig &agConfig : agConfigs) {
        const QString problem = agDbFileNameProblem(config.getName(), agConfig.getName());
        if (problem.isEmpty())
            continue;
        notes << QStringLiteral("The audiogroup \"%1\" is left out: %2.")
                     .arg(shownName(agConfig.getName()), problem);
        config.removeAgConfig(agConfig.getName());
    }
    return notes;
}

} // namespace

AddInstrumentConfigManagementOperation::AddInstrumentConfigManagementOperation(int type, int id)
    : AConfigManagementOperation(type, id)
{
}

AddInstrumentConfigManagementOperation::~AddInstrumentConfigManagementOperation() = default;

void AddInstrumentConfigManagementOperation::submit(const QString &address, const QString &password)
{
    m_address = address;
    m_password = password;
    m_submitted = true;
}

void AddInstrumentConfigManagementOperation::cancel()
{
    m_cancelled = true;
    setShowResult(false);
}

bool AddInstrumentConfigManagementOperation::isValidAddress(const QString &address)
{
    // The loopback name matches in any case, e.g. "LocalHost".
    if (address.compare(QLatin1String(kLoopbackName), Qt::CaseInsensitive) == 0)
        return true;
    // Anchored, so a whole part must be 0 to 255 in at most three digits: "010" and "255" match,
    // "256" and "0255" do not.
    static const QRegularExpression part(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])")));
    // Empty parts are dropped, so "1..2.3.4" and "1.2.3.4." both count as four parts and pass.
    const QStringList parts = address.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString &text : parts) {
        if (!part.match(text).hasMatch())
            return false;
    }
    return true;
}

QString AddInstrumentConfigManagementOperation::normalizedAddress(const QString &address)
{
    // Invalid addresses and the loopback name come back unchanged.
    if (!isValidAddress(address) ||
        address.compare(QLatin1String(kLoopbackName), Qt::CaseInsensitive) == 0)
        return address;
    QStringList parts = address.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (QString &text : parts)
        text = QString::number(text.toInt());
    return parts.join(QLatin1Char('.'));
}

bool AddInstrumentConfigManagementOperation::isOwnRequestId(const QString &reqid) const
{
    // The id has the form "<operation id>:<counter>" built in sendRequest, and it must split into
    // exactly two nonempty parts.
    const QStringList parts = reqid.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    bool ok = false;
    const int id = parts[0].toInt(&ok, 10);
    // The counter part is not compared: a late reply to an earlier request is as good.
    return ok && id == getId();
}

bool AddInstrumentConfigManagementOperation::isValidDeviceConfig(const InstrumentConfig &config)
{
    if (config.getName().isEmpty() || config.getAgConfigCount() == 0)
        return false;
    const QList<AgConfig> agConfigs = config.getAgConfigs();
    for (const AgConfig &agConfig : agConfigs) {
        if (agConfig.getName().isEmpty())
            return false;
    }
    return true;
}

void AddInstrumentConfigManagementOperation::step()
{
    switch (m_state) {
    case StateWaiting:
        stepWaiting();
        break;
    case StateConnecting:
        stepConnecting();
        break;
    case StateAdding:
        stepAdding();
        break;
    default:
        break;
    }
}

void AddInstrumentConfigManagementOperation::stepWaiting()
{
    // The dialog is shown again at every waiting step, including after a refusal.
    AddInstrumentViewController *view = addInstrumentView();
    if (view)
        emit view->show();
    if (m_submitted) {
        if (view) {
            emit view->hide();
            view->showPleaseWait(QStringLiteral("Please wait. Connecting..."));
        }
        // On OK, connecting gets 8000 ms from now. A last send time of 0 lets the resend check
        // send on the first connecting step.
        m_state = StateConnecting;
        setDeadline(nowMs() + kDeadlineMs);
        m_lastSendTime = 0;
    } else if (m_cancelled) {
        // Cancel ends the operation as completed, without any message shown.
        hideDialogs();
        setShowResult(false);
        setCompleted(QString());
    }
}

void AddInstrumentConfigManagementOperation::stepConnecting()
{
    // Success is checked first, so a good reply wins over a recorded error; the add happens on the
    // next cycle.
    if (m_replyStatus == MeterStatus::Success) {
        m_state = StateAdding;
        return;
    }
    if (m_replyStatus == MeterStatus::PasswordRefused) {
        refuse(QStringLiteral("Could not add device because the password is incorrect. "
                              "%1 refused the login.")
                   .arg(m_address),
               AAddInstrumentView::PasswordField);
        return;
    }
    // Asking again would only bring the same answer.
    if (m_networkError != 0) {
        // An error whose description is empty does not refuse, and requests go on being resent
        // until the deadline.
        const QString failure = RequestFailure(m_networkError, 0).describeTry();
        if (!failure.isEmpty()) {
            refuse(QStringLiteral("Could not add device at %1: %2.").arg(m_address, failure),
                   AAddInstrumentView::AddressField);
            return;
        }
    }
    // An invalid address is refused here, before any request is sent.
    if (!isValidAddress(m_address)) {
        refuse(QStringLiteral("Invalid ip address or password."), AAddInstrumentView::AddressField);
        return;
    }
    // One form of an address is sent and stored, however it was typed.
    m_address = normalizedAddress(m_address);
    // Resends every 2000 ms within the 8000 ms deadline, i.e. at about 0, 2000, 4000 and 6000 ms
    // after the submit.
    if (nowMs() - m_lastSendTime >= kResendMs)
        sendRequest();
}

void AddInstrumentConfigManagementOperation::sendRequest()
{
    // For example, the third request of operation 7 carries "7:2".
    GetConfigRequest request(
        QStringLiteral("%1%2%3").arg(getId()).arg(QStringLiteral(":")).arg(m_requestCounter));
    request.setCredentials(m_password, QString());
    // Direct connection: the transport has posted when the emit returns.
    emit networkRequest(ARequest::GETCONFIG, &request, QStringLiteral("http://%1").arg(m_address),
                        QString::number(kPort));
    // The counter grows after the emit, so the id just sent carries the value from before the
    // increment.
    ++m_requestCounter;
    m_lastSendTime = nowMs();
}

void AddInstrumentConfigManagementOperation::onNetworkReply(int networkError, int,
                                                            const QString *text)
{
    // Replies that arrive while waiting or adding change nothing.
    if (m_state != StateConnecting)
        return;
    // A failed or empty reply only records the error; the next connecting step decides whether to
    // refuse.
    if (networkError != 0 || !text) {
        m_networkError = networkError;
        m_replyStatus = MeterStatus::NoReply;
        return;
    }
    GetConfigResponse reply;
    reply.parse(replyDocumentText(*text));
    // An answer to a request of a try that was refused meanwhile: another address, perhaps.
    if (isEarlierTry(reply.getReqId()))
        return;
    m_networkError = 0;
    m_answered = true;
    m_replyStatus = reply.getCode();
    // A non-success code such as PasswordRefused is kept for stepConnecting to act on.
    if (m_replyStatus != MeterStatus::Success)
        return;
    // A success carrying another operation's id counts as no reply, so resending continues.
    if (!isOwnRequestId(reply.getReqId())) {
        m_replyStatus = MeterStatus::NoReply;
        return;
    }
    const InstrumentConfig reported = reply.getInstrumentConfig();
    // A reply refused only for its names is answered with the reason, not with a time-out.
    const QString problem = reply.isValid() ? QString() : namesProblem(reported);
    if (!reply.isValid() && problem.isEmpty()) {
        m_replyStatus = MeterStatus::NoReply;
        return;
    }
    m_nameProblem = problem;
    m_deviceConfig = reported;
    m_leftOut = leaveOutUnusable(m_deviceConfig, reply.getListedTwice());
    m_deviceConfig.setIpAdr(QStringLiteral("http://%1").arg(m_address));
    m_deviceConfig.setPass(m_password);
}

QString AddInstrumentConfigManagementOperation::checkDeviceConfig() const
{
    ASystem *system = ASystem::instance();
    // Without a system instance, the checks run against an empty configuration.
    const SystemConfig current = system ? system->getSystemConfig() : SystemConfig();
    const InstrumentConfig &added = m_deviceConfig;
    const QString name = added.getName();

    if (current.hasInstrument(name)) {
        const InstrumentConfig stored = current.getInstrument(name);
        // A device with the same name at another address is refused unless all the stored
        // instrument's audiogroups are imported.
        if (stored.getIpAdr() != added.getIpAdr() && !stored.areAllAgConfigsImported())
            return QStringLiteral("Could not add device because there is another device in the "
                                  "network with the same \"Identification for Logging\" system "
                                  "setting and a different IP");
        if (stored.hasImportedStateMismatch(added))
            return QStringLiteral("Could not add device %1 because of the audiogroup %2 that "
                                  "already exists as imported.")
                .arg(name, stored.getImportedStateMismatchAg(added));
    }
    // Another named instrument at the same address blocks the add unless all its audiogroups are
    // imported.
    if (current.hasInstrumentWithIp(added.getIpAdr())) {
        const InstrumentConfig atAddress = current.getInstrumentByIp(added.getIpAdr());
        if (atAddress.getName() != name && !atAddress.areAllAgConfigsImported())
            return QStringLiteral("Could not add device %1 because there is %2 running at this "
                                  "ip address.")
                .arg(atAddress.getName(), name);
    }
    if (added.getAgConfigCount() == 0)
        return QStringLiteral("Could not add device because there is no logging service in the "
                              "audiogroup defined!");

    // Only the audiogroups the device really adds count against the limit.
    const InstrumentConfig stored = current.getInstrument(name);
    QList<AgConfig> newAgConfigs;
    const QList<AgConfig> agConfigs = added.getAgConfigs();
    for (const AgConfig &agConfig : agConfigs) {
        if (!current.hasInstrument(name) || !stored.hasAgConfig(agConfig.getName()))
            newAgConfigs.append(agConfig);
    }
    // For example, with 15 audiogroups held, 3 new ones and a limit of 16, the total is 18 and the
    // message reports 3 audiogroups, 2 more than allowed.
    const int total = current.getAgConfigCount() + newAgConfigs.size();
    if (total > kMaxAudioGroups)
        return QStringLiteral("Could not add device. You tried to add %1 audiogroups, and that is "
                              "%2 more than the maximum allowed.")
            .arg(newAgConfigs.size())
            .arg(total - kMaxAudioGroups);

    // The order of these checks decides which single reason the user sees.
    if (!isValidDeviceConfig(added))
        return QStringLiteral("Add device operation failed because of invalid configuration.");
    if (!m_nameProblem.isEmpty())
        return QStringLiteral("Could not add device. %1").arg(m_nameProblem);

    // Collisions are looked for in the merged configuration, so a new audiogroup is compared
    // against the stored ones and the other new ones.
    SystemConfig merged = current;
    merged.addOrUpdateInstrument(added);
    for (const AgConfig &agConfig : qAsConst(newAgConfigs)) {
        QString otherInstrument;
        QString otherSource;
        if (agDbFileCollides(merged, name, agConfig.getName(), &otherInstrument, &otherSource))
            return QStringLiteral("Could not add device %1 because its audiogroup %2 would use "
                                  "the same database file as the audiogroup %3 of %4.")
                .arg(name, agConfig.getName(), otherSource, otherInstrument);
    }
    return QString();
}

void AddInstrumentConfigManagementOperation::stepAdding()
{
    // Logged once per try, since refuse clears the notes.
    for (const QString &note : qAsConst(m_leftOut))
        KIV_LOG(2, "Add device %s at %s: %s\n", qUtf8Printable(m_deviceConfig.getName()),
                qUtf8Printable(m_address), qUtf8Printable(note));
    const QString problem = checkDeviceConfig();
    if (!problem.isEmpty()) {
        refuse(withLeftOut(problem), AAddInstrumentView::AddressField);
        return;
    }
    // Non-zero means the pause failed and the configuration is unchanged.
    if (applyConfigChange() != 0) {
        refuse(QStringLiteral("Could not add the instrument to the configuration"),
               AAddInstrumentView::AddressField);
        return;
    }
    // The left-out sentences become the warning told before the success message.
    setCompleted(QStringLiteral("Instrument successfully added"),
                 m_leftOut.join(QLatin1Char('\n')));
    hideDialogs();
}

void AddInstrumentConfigManagementOperation::refuse(const QString &message,
                                                    AAddInstrumentView::Field field)
{
    // The dialog first, so that the box that says why opens over it and takes the keys.
    if (AddInstrumentViewController *view = addInstrumentView()) {
        emit view->hidePleaseWaitDialog();
        view->showViewToCorrect(field);
    }
    if (ASystem *system = ASystem::instance())
        system->showAlert(message);
    // Waits for the corrected OK, or CANCEL, as it did at the start.
    m_state = StateWaiting;
    // The try's reply state is cleared, so stale status, errors or a stale device configuration
    // cannot carry into the next OK.
    m_submitted = false;
    setDeadline(kNoDeadline);
    m_replyStatus = MeterStatus::NoReply;
    m_networkError = 0;
    m_answered = false;
    m_nameProblem.clear();
    m_leftOut.clear();
    m_deviceConfig = InstrumentConfig();
    // Replies numbered below this counter belong to earlier tries and are dropped by isEarlierTry.
    m_firstRequestOfTry = m_requestCounter;
}

bool AddInstrumentConfigManagementOperation::isEarlierTry(const QString &reqid) const
{
    if (!isOwnRequestId(reqid))
        return false;
    bool ok = false;
    // at(1) exists because isOwnRequestId has already required exactly two parts.
    const int counter = reqid.split(QLatin1Char(':'), Qt::SkipEmptyParts).at(1).toInt(&ok, 10);
    // For example, after a refusal at counter 3, a reply "7:2" is dropped and "7:3" is accepted.
    return ok && counter < m_firstRequestOfTry;
}

QString AddInstrumentConfigManagementOperation::withLeftOut(const QString &result) const
{
    if (m_leftOut.isEmpty())
        return result;
    return result + QStringLiteral("\n") + m_leftOut.join(QLatin1Char('\n'));
}

void AddInstrumentConfigManagementOperation::changeSystemConfig()
{
    ASystem *system = ASystem::instance();
    // Without a system instance, the configuration is left as it is.
    if (!system)
        return;
    SystemConfig current = system->getSystemConfig();
    // A Name already held keeps its stored audiogroup settings.
    current.addOrUpdateInstrument(m_deviceConfig);
    publishAndSave(current);
}

QString AddInstrumentConfigManagementOperation::timeoutMessage() const
{
    // m_answered tells apart silence and a reply that held no usable configuration.
    const QString cause = m_answered
                              ? QStringLiteral("%1 answered, but not with its configuration.")
                              : QStringLiteral("No answer from %1 in time.");
    return AConfigManagementOperation::timeoutMessage() + QLatin1Char(' ') + cause.arg(m_address);
}

void AddInstrumentConfigManagementOperation::deadlinePassed()
{
    // Instead of aborting and failing, the operation returns to waiting; refuse also clears the
    // deadline.
    refuse(timeoutMessage(), AAddInstrumentView::AddressField);
}

void AddInstrumentConfigManagementOperation::abort()
{
    // Resumes every controller and hides both dialogs.
    if (InstrumentManager *manager = instrumentManager())
        manager->unpauseAll();
    hideDialogs();
}

void AddInstrumentConfigManagementOperation::hideDialogs()
{
    // Hides the dialog and the please-wait box together.
    if (AddInstrumentViewController *view = addInstrumentView()) {
        emit view->hide();
        emit view->hidePleaseWaitDialog();
    }
}
