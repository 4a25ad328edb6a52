// What setup leaves to the next restart. The only home of delayed moves:
// each one is logged, and each names only a path this run owns (a folder it
// moved aside under a fresh random name, or an entry in one).
#pragma once

// What a deletion at the next restart is to the run, as its log line says:
// a change still to come (the run answers 3010), or a backstop for a removal
// that happens sooner and that the restart finishes only should it not.
enum class AtRestart
{
    Deletion,
    Backstop,
};

// Schedules path (a file, or a folder emptied by the scheduled deletions
// before it) for deletion at the next restart. False when the system refused,
// and when others than the system may change path's folder: nothing is left
// to the restart below such a folder (the path is then logged as left).
bool DeleteAtRestart(const wchar_t* path, AtRestart kind = AtRestart::Deletion);
