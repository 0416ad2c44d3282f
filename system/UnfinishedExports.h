#pragma once

#include <QString>

class SystemConfig;

// At start: an export the last run did not finish (killed, crashed, power cut, or closed
// during the copy) is told, in the log and, for an audiogroup still configured, in the
// start-up box. Its target was never touched; the temporary file it left beside the target
// goes. One whose file had already taken the target's name when the program ended is told as
// completed. A temporary file that an export which ended (and said so) could not remove, its
// medium gone, goes too if it is back, told in the log only; also one whose note a later
// export of the audiogroup carried over. While its medium is away, its mark keeps the note
// (also of such an export's own file) for a later start or export.
class UnfinishedExports
{
public:
    // The start-up box's text, empty when there was nothing to tell.
    static QString clear(const SystemConfig &config);
};
