// Whatever a player starts must end with its game, even what left the
// player's process group or session (a daemon). The referee adopts every
// orphan among its descendants and, when a game ends, ends them all.
#pragma once

#include <sys/types.h>

namespace process {

// Stops every descendant of `root`, and `root` too `with_root` (SIGSTOP),
// forks made meanwhile included, and waits (briefly) until they show as
// stopped.
void StopTree(pid_t root, bool with_root);

// Continues `root` and every descendant of it (SIGCONT).
void ContinueTree(pid_t root);

// Makes this process the reaper of orphans among its descendants (Linux's
// child subreaper), so that none escapes to init.
void AdoptOrphans();

// Kills every descendant of this process that is still there and reaps the
// ones that became its children, until none is left.
void EndDescendants();

}  // namespace process
