#pragma once
// Collecting the folders that received converted pages, as the run and the
// batch command both do.
#include <string>
#include <unordered_set>
#include <vector>

namespace core {

class SupportFolderCollector {
public:
    // Takes the support folder the engine reported for a converted page.
    // Returns true when it was added as a new folder.
    bool Add(const std::string& reported);

    const std::vector<std::string>& folders() const { return folders_; }

    // The folder as it would be collected: "/" appended when missing, "."
    // and ".." resolved lexically; empty when it is not collected (empty
    // report, holds "//" such as a URL or site-root path). A folder that is
    // not there is collected: its copies fail, with the reason.
    static std::string Normalize(const std::string& reported);

private:
    std::vector<std::string> folders_;
    std::unordered_set<std::string> seen_;  // path keys: folders compared as the file system compares
    std::unordered_set<std::string> collectedReports_;  // reports already known to name a collected folder
};

}  // namespace core
