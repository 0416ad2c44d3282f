// A data reply's bytes as the network hands them over (a buffer of their own, as readAll()
// gives it) through the byte reader. What it takes must be what the reading of the decoded
// text takes; anything else ends the run.
#include <AcquisitionResponse.h>
#include <ReplyText.h>

#include "data/AgData.h"
#include "data/AgDataVector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// To the bit: both readers give "no value" as the same NaN.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same(const AgData &a, const AgData &b)
{
    return a.isEmpty() == b.isEmpty() && a.getSourceName() == b.getSourceName() &&
           a.getTimecode() == b.getTimecode() && a.getTimestamp() == b.getTimestamp() &&
           a.getProgramId() == b.getProgramId() && same(a.getTP(), b.getTP()) &&
           same(a.getTPMax(), b.getTPMax()) && same(a.getM100ms(), b.getM100ms()) &&
           same(a.getM400ms(), b.getM400ms()) && same(a.getMMax(), b.getMMax()) &&
           same(a.getS(), b.getS()) && same(a.getSMax(), b.getSMax()) && same(a.getI(), b.getI()) &&
           same(a.getLRA(), b.getLRA()) && same(a.getSPL(), b.getSPL()) &&
           a.getFlags() == b.getFlags() && a.getEvents() == b.getEvents();
}

bool same(const AcquisitionResponse &a, const AcquisitionResponse &b)
{
    if (a.isValid() != b.isValid() || a.getCode() != b.getCode() || a.getReqId() != b.getReqId() ||
        a.getVersion() != b.getVersion() || a.getStatusText() != b.getStatusText() ||
        a.getConfid() != b.getConfid() || a.getAvailableCounts() != b.getAvailableCounts() ||
        a.getAgDataLists().keys() != b.getAgDataLists().keys())
        return false;
    for (auto it = a.getAgDataLists().cbegin(); it != a.getAgDataLists().cend(); ++it) {
        const AgDataVector &listA = *it.value();
        const AgDataVector &listB = *b.getAgDataLists().value(it.key());
        if (listA.getName() != listB.getName() || listA.size() != listB.size())
            return false;
        for (int i = 0; i < listA.size(); ++i) {
            if (!same(listA.at(i), listB.at(i)))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    AcquisitionResponse fromBytes;
    fromBytes.parseReplyBytes(body);
    AcquisitionResponse fromText;
    fromText.parseReply(decodeReplyBody(body));
    if (!same(fromBytes, fromText))
        std::abort();
    return 0;
}
