/*
 * Builds store results, including the nothing-new result, which carries kStoreFailedCode with its
 * flag set.
 */
#include "AgStoreResult.h"

#include <utility>

AgStoreResult::AgStoreResult(int code, AgDataVector newSamples)
    : m_code(code), m_newSamples(std::move(newSamples))
{
}

AgStoreResult AgStoreResult::nothingNew()
{
    AgStoreResult result(kStoreFailedCode);
    result.m_nothingNew = true;
    return result;
}
