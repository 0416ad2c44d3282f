/*
 * Decides, for each log text, whether to write it now, only count it, or write its count. A map
 * from text to its Seen record (level, last written, last seen, repeats counted) is the only
 * state. `admit` first closes texts quiet for longer than the window, then writes a new text at
 * once, counts a repeat within the window, or writes the repeat with its count once the window has
 * passed. `takeQuiet`, `takeAll` and `takeText` end records early through `close`, which adds a
 * closing entry only when repeats were counted.
 */
#include "ORQRepeatFilter.h"

#include <algorithm>
#include <chrono>

namespace ORQ {

CORQRepeatFilter::CORQRepeatFilter(Clock clock) : m_clock(std::move(clock))
{
    // An empty Clock, the default, falls back to steady_clock milliseconds; tests pass their own.
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
}

std::string CORQRepeatFilter::withNote(const std::string &text, const std::string &note)
{
    // The note goes before the entry's own line break.
    std::string noted = text;
    // Example: "disk full\n" with note " (x)" becomes "disk full (x)\n".
    const bool broken = !noted.empty() && noted.back() == '\n';
    if (broken)
        noted.pop_back();
    noted += note;
    if (broken)
        noted += '\n';
    return noted;
}

void CORQRepeatFilter::close(std::map<std::string, Seen>::iterator it, std::int64_t now,
                             std::vector<Entry> &out)
{
    const Seen &seen = it->second;
    // A text never repeated closes without an entry; the age is in whole seconds, so 65400 ms
    // gives "65 s ago".
    if (seen.counted > 0)
        out.push_back(
            {seen.level, withNote(it->first, " (repeated " + std::to_string(seen.counted) +
                                                 " times, the last " +
                                                 std::to_string((now - seen.lastSeen) / 1000) +
                                                 " s ago; no longer seen)")});
    m_seen.erase(it);
}

void CORQRepeatFilter::closeQuiet(std::int64_t now, std::vector<Entry> &out)
{
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        // Taken before `close`, which erases `it`.
        auto next = std::next(it);
        // Strictly greater: a text last seen exactly 60000 ms ago stays open.
        if (now - it->second.lastSeen > kWindowMs)
            close(it, now, out);
        it = next;
    }
}

std::vector<CORQRepeatFilter::Entry> CORQRepeatFilter::takeQuiet()
{
    std::vector<Entry> out;
    closeQuiet(m_clock(), out);
    return out;
}

std::vector<CORQRepeatFilter::Entry> CORQRepeatFilter::takeAll()
{
    std::vector<Entry> out;
    const std::int64_t now = m_clock();
    while (!m_seen.empty())
        close(m_seen.begin(), now, out);
    return out;
}

std::vector<CORQRepeatFilter::Entry> CORQRepeatFilter::takeText(const std::string &text)
{
    std::vector<Entry> out;
    auto it = m_seen.find(text);
    if (it != m_seen.end())
        close(it, m_clock(), out);
    return out;
}

std::vector<CORQRepeatFilter::Entry> CORQRepeatFilter::admit(int level, const std::string &text)
{
    const std::int64_t now = m_clock();
    std::vector<Entry> out;
    closeQuiet(now, out);
    auto it = m_seen.find(text);
    if (it == m_seen.end()) {
        // At the cap, a linear scan closes the text seen longest ago, writing its count, to make
        // room.
        if (m_seen.size() >= kMaxTexts) {
            auto oldest =
                std::min_element(m_seen.begin(), m_seen.end(), [](const auto &a, const auto &b) {
                    return a.second.lastSeen < b.second.lastSeen;
                });
            close(oldest, now, out);
        }
        Seen seen;
        seen.level = level;
        seen.lastWritten = now;
        seen.lastSeen = now;
        m_seen.emplace(text, seen);
        out.push_back({level, text});
        return out;
    }
    Seen &seen = it->second;
    seen.lastSeen = now;
    // Example: written at 0 s, repeats at 10 s and 30 s are counted (2); one at 61 s writes "(3
    // times in the last 61 s)".
    if (now - seen.lastWritten < kWindowMs) {
        ++seen.counted;
        return out;
    }
    const std::int64_t repeats = seen.counted + 1;
    out.push_back(
        {level, withNote(text, " (" + std::to_string(repeats) + " times in the last " +
                                   std::to_string((now - seen.lastWritten) / 1000) + " s)")});
    seen.counted = 0;
    seen.lastWritten = now;
    return out;
}

} // namespace ORQ
