// What an isolated player sees of the file system beyond the read-only
// root: the folders on the way to its program that its own user could not
// enter (as root), and the files and folders it must not see.
#pragma once

#include <string>
#include <vector>

namespace process {

// The files that running `program` with `args` in `workdir` needs: the
// program and what it links to, the interpreter its "#!" line names (found
// on PATH through env), the working folder, and each argument that names a
// file or folder. Absolute and normal.
std::vector<std::string> PathsOfCommand(const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::string& workdir);

// One change to the mounts that a player's sandbox starts from, made as
// root in a mount namespace of the child's own before the sandbox is built
// (bubblewrap, as the player's user, could not find what lies in folders
// closed to it).
struct MountStep {
  enum class Kind {
    kEmptyFolder,  // an empty folder over `path`
    kBindBack,     // the host's entry bound at `path` from `source`
    kHideFile,     // an empty file over `path`
  };
  Kind kind;
  std::string path;
  bool folder = false;  // the entry is a folder
  int fd = -1;          // kBindBack: the entry, opened by the child before any step
};

// The steps that make each folder on the way to `paths` that others cannot
// enter an empty folder holding only the entries that lead on, each the
// host's own: the player's user reaches those paths and nothing else of
// such folders. Outer folders come first.
std::vector<MountStep> OpenWays(const std::vector<std::string>& paths);

// The steps that hide `hidden` (absolute or relative to `workdir`): a
// folder becomes an empty one, a file an empty one. Paths that do not exist
// are skipped.
std::vector<MountStep> HideSteps(const std::vector<std::string>& hidden,
                                 const std::string& workdir);

// The same as bubblewrap's options, for a sandbox built by this user.
std::vector<std::string> HideOptions(const std::vector<std::string>& hidden,
                                     const std::string& workdir);

// Called as root in a child between fork and exec (async-signal-safe):
// a mount namespace of its own, private, with `steps` made in order (the
// entries to bind back opened first, while nothing covers them). False,
// with errno set, when one fails.
bool RunMountSteps(std::vector<MountStep>& steps);

// `path` made absolute against `workdir` and lexically normal.
std::string AbsoluteIn(const std::string& path, const std::string& workdir);

}  // namespace process
