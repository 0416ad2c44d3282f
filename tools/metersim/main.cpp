/*
 * Runs a simulated loudness meter that answers /login, /getConfiguration and /getData until it is
 * killed. Command-line options set the listen address and the meter's name, audiogroups, password,
 * history and reply cap, and a bad value ends the tool with code 2 before anything listens. A
 * failed listen ends it with code 1. Unless --quiet is given, each request is printed as one line.
 * Lines typed on standard input then go one by one through runCommand, which turns them into
 * injected status codes, faults, clock steps and session changes on the running meter.
 */
#include "MeterSimulator.h"

#include <CommandWords.h>
#include <ListenOptions.h>
#include <StdinCommands.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaEnum>
#include <QTextStream>

namespace {

// Serves both as the --help description and as the reminder printed on standard error after every
// command that is not understood.
const char kCommandHelp[] =
    "Commands on standard input (path: /login, /getConfiguration, /getData or any; count -1:\n"
    "until cleared):\n"
    "  status <code> [path] [count]          answer the next replies with this code\n"
    "  fault <fault> [count] [path] [ms]     delay, noanswer, http500, connectionreset,\n"
    "                                        malformedxml, owndeclaration, byteordermark,\n"
    "                                        unknownaudiogroup, nanvalues, futuresample,\n"
    "                                        missingaudiogroup (ms: the delay; for\n"
    "                                        futuresample the seconds ahead of now)\n"
    "  clock <seconds>                       stamp samples this far ahead of the real\n"
    "                                        time from now on (negative: behind; to the\n"
    "                                        sample interval, 0.1 s)\n"
    "  clear                                 forget the pending status codes and faults\n"
    "  confid                                a new configuration id\n"
    "  occupy                                another client takes the session (hijack)\n"
    "  expire                                the session expires\n"
    "  password [text]                       the password becomes text (empty without\n"
    "                                        one); the session ends\n"
    "  dropout <ms>                          refuse connections for a while\n"
    "  loud <ms> [lu]                        raise the momentary loudness by lu (default\n"
    "                                        20) from now on for ms\n";

// Faults by their name without "Fault", in lower case.
bool faultByName(const QString &name, MeterSimulator::Fault &fault)
{
    // Each key is compared without its first five characters, so a key spelled Fault followed by a
    // name matches that name typed in any case. When no key matches, fault is left unset and false
    // is returned.
    const QMetaEnum e = QMetaEnum::fromType<MeterSimulator::Fault>();
    for (int i = 0; i < e.keyCount(); ++i) {
        if (QString::fromLatin1(e.key(i)).mid(5).compare(name, Qt::CaseInsensitive) == 0) {
            fault = MeterSimulator::Fault(e.value(i));
            return true;
        }
    }
    return false;
}

QString pathArgument(const CommandWords &words, int index)
{
    // Both the word "any" and a missing word (at() gives an empty string then) become an empty
    // path, which the meter is given to mean every path.
    const QString path = words.at(index);
    return path == QLatin1String("any") ? QString() : path;
}

// Runs one command line; false when it is not understood.
bool runCommand(MeterSimulator &meter, const QString &line, QTextStream &out)
{
    CommandWords words(line);
    // A blank line counts as understood and changes nothing, so no help text is printed for it.
    if (words.isEmpty())
        return true;
    const QString command = words.at(0);
    bool ok = true;
    if (command == QLatin1String("status") && words.size() >= 2) {
        // The order here is status <code> [path] [count]: "status 503 /getData 2" answers the next
        // two /getData requests with 503. A bare "status 503" uses count 1 and any path.
        const int code = words.integer(1, 0);
        const int count = words.integer(3, 1);
        // ok() is false only if a word that is present is not a number. It gathers the result of
        // every integer() call made on these words.
        ok = words.ok();
        if (ok)
            meter.injectStatus(pathArgument(words, 2), code, count);
    } else if (command == QLatin1String("fault") && words.size() >= 2) {
        MeterSimulator::Fault fault;
        // The order differs from status: fault <fault> [count] [path] [ms]. For example "fault
        // delay 3 any 2000" delays the next three replies on every path by 2000 ms. The delay
        // defaults to 5000 ms.
        const int count = words.integer(2, 1);
        const int delayMs = words.integer(4, 5000);
        // Because && evaluates left to right, an unparsable count or delay rejects the line before
        // the name is looked up, and fault is only read when faultByName has set it.
        ok = words.ok() && faultByName(words.at(1), fault);
        if (ok)
            meter.injectFault(fault, count, pathArgument(words, 3), delayMs);
    } else if (command == QLatin1String("clock") && words.size() == 2) {
        const double seconds = words.number(1, 0);
        ok = words.ok();
        // The step on the sample grid, and when, so that what was measured before and after
        // it can be told apart.
        const qint64 offsetMs = qRound64(seconds * 1000) / 100 * 100;
        // The division truncates toward zero for both signs, so 2.37 s gives 2300 ms and -0.25 s
        // gives -200 ms. The moment that setClockOffset returns is printed next to the offset that
        // was actually applied.
        if (ok)
            out << "metersim: samples measured after " << meter.setClockOffset(offsetMs)
                << " are stamped " << offsetMs << " ms off\n";
    } else if (command == QLatin1String("clear")) {
        // Only pending status codes and faults are dropped. A clock offset or loudness boost that
        // was already set is not touched here.
        meter.clearInjections();
    } else if (command == QLatin1String("confid")) {
        out << "metersim: configuration id " << meter.changeConfigurationId() << '\n';
    } else if (command == QLatin1String("occupy")) {
        out << "metersim: held by session " << meter.occupyByOtherClient() << '\n';
    } else if (command == QLatin1String("expire")) {
        meter.expireSession();
    } else if (command == QLatin1String("password") && words.size() <= 2) {
        // Words are split on whitespace, so a password containing a space cannot be set. A bare
        // "password" sets it to empty, and three or more words are not understood.
        meter.changePassword(words.size() == 2 ? words.at(1) : QString());
    } else if (command == QLatin1String("loud") && (words.size() == 2 || words.size() == 3)) {
        const int ms = words.integer(1, 0);
        const int lu = words.integer(2, 20);
        // A zero or negative duration is refused. The loudness raise itself is not range-checked,
        // so "loud 5000 -10" lowers the level by 10 for five seconds.
        ok = words.ok() && ms > 0;
        if (ok) {
            // The window is measured on the meter's own clock, so it starts at the moment the
            // command is run.
            const qint64 from = meter.now();
            meter.boostMomentary(from, from + ms, lu);
        }
    } else if (command == QLatin1String("dropout") && words.size() == 2) {
        // The duration is not range-checked here. Whatever the meter does with zero or a negative
        // value decides the outcome.
        const int ms = words.integer(1, 0);
        ok = words.ok();
        if (ok)
            meter.dropOutFor(ms);
    } else {
        // This branch also catches a known command given with the wrong number of words, for
        // example "clock" without seconds.
        ok = false;
    }
    // Flushed so that the reply appears at once even when standard output is a pipe.
    out.flush();
    return ok;
}

// The meter's own options.
struct MeterOptions
{
    // Each field here is both registered with the parser through all() and later used as the key
    // for reading its value.
    const QCommandLineOption name{{QStringLiteral("n"), QStringLiteral("name")},
                                  QStringLiteral("Instrument name (default SimMeter)."),
                                  QStringLiteral("name"),
                                  QStringLiteral("SimMeter")};
    const QCommandLineOption groups{
        {QStringLiteral("g"), QStringLiteral("audiogroup")},
        QStringLiteral("Audiogroup name; repeat for several (default \"Program 1\" and "
                       "\"Program 2\")."),
        QStringLiteral("name")};
    const QCommandLineOption password{{QStringLiteral("w"), QStringLiteral("password")},
                                      QStringLiteral("Password (default empty)."),
                                      QStringLiteral("password")};
    const QCommandLineOption history{QStringLiteral("history"),
                                     QStringLiteral("Seconds of samples kept (default 3600)."),
                                     QStringLiteral("seconds"), QStringLiteral("3600")};
    // Uncapped, an hour of history for five audiogroups exceeds the largest reply the
    // program accepts, and logging would never start.
    const QCommandLineOption cap{QStringLiteral("max-samples"),
                                 QStringLiteral("Samples per list and reply, 0 for no cap "
                                                "(default 3000)."),
                                 QStringLiteral("count"), QStringLiteral("3000")};
    // Only main reads this flag, and configure ignores it. It decides whether the per-request
    // printing is connected at all.
    const QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Do not print a line per request.")};
    const QCommandLineOption latin1{QStringLiteral("latin1"),
                                    QStringLiteral("Write replies in Latin-1 instead of UTF-8, "
                                                   "names outside ASCII included (characters "
                                                   "beyond Latin-1 as character references).")};
    const QCommandLineOption allMeasured{
        QStringLiteral("send-all-measured"),
        QStringLiteral("After a clock step back, send every sample measured since the one "
                       "asked after, also those stamped before it.")};

    QList<QCommandLineOption> all() const
    {
        return {name, groups, password, history, cap, quiet, latin1, allMeasured};
    }

    // False, with the reason on err, for a value that cannot be used.
    bool configure(const QCommandLineParser &parser, MeterSimulator &meter, QTextStream &err) const
    {
        // Both numbers are checked before the meter is touched, so a bad value leaves the meter
        // untouched. Zero is accepted for both, and for the cap it means no limit.
        bool ok = false;
        const qint64 historySeconds = parser.value(history).toLongLong(&ok);
        if (!ok || historySeconds < 0) {
            err << "metersim: not a number of seconds: " << parser.value(history) << '\n';
            return false;
        }
        const int maxSamples = parser.value(cap).toInt(&ok);
        if (!ok || maxSamples < 0) {
            err << "metersim: not a sample count: " << parser.value(cap) << '\n';
            return false;
        }
        meter.setInstrumentName(parser.value(name));
        meter.setPassword(parser.value(password));
        // Without -g the meter keeps its own default audiogroups, which the help text gives as
        // "Program 1" and "Program 2".
        if (parser.isSet(groups))
            meter.setAudioGroupNames(parser.values(groups));
        // The seconds become milliseconds in 64-bit arithmetic: the default 3600 gives 3,600,000.
        meter.setHistoryMs(historySeconds * 1000);
        meter.setMaxSamplesPerReply(maxSamples);
        meter.setLatin1Replies(parser.isSet(latin1));
        meter.setSendAllMeasured(parser.isSet(allMeasured));
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("metersim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated loudness meter: answers /login, /getConfiguration and "
                       "/getData until it is killed.\n\n") +
        QString::fromLatin1(kCommandHelp));
    parser.addHelpOption();
    const ListenOptions listen(QStringLiteral("80"),
                               QStringLiteral("Port, 0 for a free one (default 80, which needs "
                                              "root)."));
    const MeterOptions options;
    parser.addOptions(listen.options());
    parser.addOptions(options.all());
    // QCommandLineParser::process exits the program on --help or on an unknown option, so the code
    // below runs only with options it could parse.
    parser.process(app);

    QTextStream err(stderr);
    QHostAddress host;
    quint16 portNumber = 0;
    // ListenOptions reports its own reason on err, and exit code 2 marks a usage error here as
    // well.
    if (!listen.read(parser, err, host, portNumber))
        return 2;
    MeterSimulator meter;
    if (!options.configure(parser, meter, err))
        return 2;
    if (!meter.listen(host, portNumber)) {
        err << "metersim: cannot listen on " << host.toString() << ':' << portNumber << ": "
            << meter.errorString() << '\n';
        return 1;
    }

    QTextStream out(stdout);
    out << "metersim: " << meter.instrumentName() << " listening on " << meter.hostUrl() << ':'
        << meter.port() << '\n';
    out.flush();
    // The lambda ignores the signal's string argument and reads the full record from
    // lastRequest().
    if (!parser.isSet(options.quiet)) {
        QObject::connect(&meter, &MeterSimulator::requestReceived, [&meter, &out](const QString &) {
            const MeterSimulator::Request r = meter.lastRequest();
            out << r.peer << ' ' << r.method << ' ' << r.path << " reqid=" << r.reqid
                << " code=" << r.answeredCode << " samples=" << r.samplesSent;
            // The audiogroup count is printed only for /getData, whose record carries one last
            // time stamp per audiogroup.
            if (r.path == QLatin1String("/getData"))
                out << " audiogroups=" << r.lastTimestamps.size();
            out << '\n';
            out.flush();
        });
    }

    // Status codes, faults and session changes on demand.
    StdinCommands commands;
    // Capturing by reference holds because meter, out and err live in main until app.exec()
    // returns.
    QObject::connect(&commands, &StdinCommands::lineReceived, [&](const QString &line) {
        if (!runCommand(meter, line, out))
            err << "metersim: not understood: " << line.trimmed() << '\n' << kCommandHelp;
        err.flush();
    });
    // Runs until the process is killed, since no code path calls quit.
    return app.exec();
}
