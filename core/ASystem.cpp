/*
 * Holds the installed ASystem in one process-wide atomic pointer, read and swapped with
 * acquire/release ordering, and turns a success into an information or warning alert.
 */
#include "ASystem.h"

#include <atomic>

namespace {
std::atomic<ASystem *> gSystem{nullptr};
}

ASystem::~ASystem() = default;

ASystem *ASystem::instance()
{
    return gSystem.load(std::memory_order_acquire);
}

ASystem *ASystem::setInstance(ASystem *system)
{
    // The release half lets a thread that reads the pointer with instance() see the installed
    // object fully built.
    return gSystem.exchange(system, std::memory_order_acq_rel);
}

void ASystem::showSuccess(const QString &text, const QString &warning)
{
    if (warning.isEmpty())
        showAlert(text, AlertSign::Information);
    else
        showAlert(warning + QLatin1Char('\n') + text, AlertSign::Warning);
}
