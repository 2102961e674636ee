#pragma once
// One live line on stderr while the pages go by: pages done of all, the
// folder at hand, the time taken and the time still to go. Redrawn in place
// at most five times a second, never wider than the terminal (a wrapped
// line could not be redrawn), wiped before anything else is written to the
// terminal. Only for a terminal: nothing of it reaches a pipe or a file.
#include <chrono>
#include <cstddef>
#include <string>

namespace cli {

class ProgressLine {
public:
    // A run of total pages starts; wanted is false for --quiet or --json.
    void Start(std::size_t total, bool wanted);
    // done pages of the total are done; folder is the one at hand ("" for none).
    void Update(std::size_t done, const std::string& folder);
    // Before a line on stderr, or on stdout (forStdout) when that is the same terminal.
    void Clear(bool forStdout = false);

private:
    std::size_t total_ = 0;
    bool enabled_ = false;
    bool stdoutIsTerminal_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace cli
