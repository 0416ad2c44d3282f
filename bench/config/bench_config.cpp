// Loads and saves "_config.xml" with 20 audiogroups (the most the system allows), as at
// every start and every settings change.
#include <KivUtils.h>
#include <SystemConfigXml.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds a full-sized configuration: four meters with five audiogroups each (the 20 the load check
// counts), three alert contacts, an SMTP server and range settings, so every benchmark saves,
// loads or copies a document of the largest allowed size.
SystemConfig twentyAudioGroups()
{
    SystemConfig sys;
    sys.setAlertsEnabled(true);
    SMTPConfig smtp;
    smtp.setHost(QStringLiteral("smtp.example.org"));
    smtp.setSenderEmailAddress(QStringLiteral("kiv@example.org"));
    sys.setSMTPConfig(smtp);
    sys.setRangeSettings({0, 2, 7, 11, 12, 14, 15});
    for (int c = 0; c < 3; ++c) {
        AlertContactConfig contact;
        contact.setName(QStringLiteral("Contact %1").arg(c));
        contact.setEmail(QStringLiteral("c%1@example.org").arg(c));
        sys.addOrUpdateAlertContact(contact);
    }
    for (int i = 0; i < 4; ++i) {
        InstrumentConfig meter(QStringLiteral("Meter %1").arg(i));
        meter.setIpAdr(QStringLiteral("192.168.1.%1").arg(10 + i));
        meter.setPass(QStringLiteral("secret"));
        meter.setModelNumber(QStringLiteral("LM-%1").arg(i));
        // Each audiogroup gets its own program name and thresholds that step down by 0.5 per
        // group, so no two groups in a meter carry the same values.
        for (int g = 0; g < 5; ++g) {
            AgConfig ag(QStringLiteral("Program %1").arg(g));
            ag.setTPUpperThreshold(-1.0 - g * 0.5);
            ag.setTPUpperSecondaryThreshold(-3.0 - g * 0.5);
            ag.setLoudnessMode(QStringLiteral("EBU"));
            meter.setAgConfig(ag);
        }
        sys.addOrUpdateInstrument(meter);
    }
    return sys;
}

// Every save changes a value: a save of the text the file holds writes nothing.
void BM_SaveConfig(benchmark::State &state)
{
    // The configuration is built once, outside the timed loop, so only the save is measured.
    SystemConfig sys = twentyAudioGroups();
    int turn = 0;
    for (auto _ : state) {
        // Odd turns set 2000 and even turns 3000, so every save differs from the one before: turn
        // 1 writes 2000, turn 2 writes 3000, turn 3 writes 2000 again.
        sys.setAcquisitionTimeout(++turn % 2 ? 2000 : 3000);
        benchmark::DoNotOptimize(saveSystemConfigToFile(sys, QStringLiteral("_config.xml")));
    }
}

// What a meter's configuration read that changes nothing costs.
void BM_SaveConfigUnchanged(benchmark::State &state)
{
    const SystemConfig sys = twentyAudioGroups();
    // One untimed save first, so every timed save finds exactly this text already in the file.
    saveSystemConfigToFile(sys, QStringLiteral("_config.xml"));
    for (auto _ : state)
        benchmark::DoNotOptimize(saveSystemConfigToFile(sys, QStringLiteral("_config.xml")));
}

void BM_LoadConfig(benchmark::State &state)
{
    const SystemConfig sys = twentyAudioGroups();
    // The file is written before the loop, because each timed iteration only reads it.
    saveSystemConfigToFile(sys, QStringLiteral("_config.xml"));
    for (auto _ : state) {
        const SystemConfig loaded = loadSystemConfigFromFile(QStringLiteral("_config.xml"));
        // 4 meters × 5 audiogroups give 20; any other count marks the run as failed instead of
        // timing a load that dropped groups.
        if (loaded.getAgConfigCount() != 20)
            state.SkipWithError("audiogroups lost");
    }
}

void BM_ConfigToXmlString(benchmark::State &state)
{
    const SystemConfig sys = twentyAudioGroups();
    for (auto _ : state)
        benchmark::DoNotOptimize(systemConfigToXmlString(sys, true));
}

void BM_LoadFromInputDocument(benchmark::State &state)
{
    // Serialised once outside the loop; the array is not const because QBuffer works on a
    // QByteArray pointer.
    QByteArray bytes = systemConfigToXmlString(twentyAudioGroups(), true).toUtf8();
    for (auto _ : state) {
        // A new buffer for each iteration, so every read starts at position zero of the same
        // bytes.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(loadSystemConfigFromInputDocument(&buffer));
    }
}

void BM_CopyConfig(benchmark::State &state)
{
    const SystemConfig sys = twentyAudioGroups();
    for (auto _ : state) {
        // The copy constructor alone is timed; DoNotOptimize keeps the copy from being dropped.
        SystemConfig copy(sys);
        benchmark::DoNotOptimize(copy);
    }
}

} // namespace

BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConfigUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigToXmlString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromInputDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyConfig)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The data folder lies under HOME: keep it in a temporary folder.
    QTemporaryDir home;
    // HOME and the documents folder have to be set before QCoreApplication and createDataFolder,
    // which work out their paths from them.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    QCoreApplication app(argc, argv);
    // The data folder is created once, before any benchmark saves or loads.
    createDataFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
