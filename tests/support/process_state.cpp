#include "tests/support/process_state.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace packet {

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // "pid (comm) state ...": the state follows the last parenthesis.
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::vector<pid_t> ProcessesWith(const std::string& program, const std::string& marker) {
  std::vector<pid_t> found;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may exit while its command line is read: the read then
    // fails ("No such process"), and the process is no longer there.
    std::string cmdline;
    try {
      std::ifstream file(it->path() / "cmdline", std::ios::binary);
      cmdline.assign(std::istreambuf_iterator<char>(file), {});
    } catch (const std::exception&) {
      continue;
    }
    // Arguments end with a NUL each.
    std::vector<std::string> args;
    for (size_t start = 0, end; (end = cmdline.find('\0', start)) != std::string::npos;
         start = end + 1)
      args.push_back(cmdline.substr(start, end - start));
    if (args.empty() || args[0] != program) continue;
    bool marked = false;
    for (const std::string& arg : args) marked = marked || arg.find(marker) != std::string::npos;
    const pid_t pid = std::stoi(name);
    if (marked && Alive(pid)) found.push_back(pid);
  }
  return found;
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

}  // namespace packet
