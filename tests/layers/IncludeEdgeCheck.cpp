/*
 * Turns a text of layer folders into a map from each folder to the folders it may include, then
 * holds a source tree against that map. The map is the only state: parse fills it and has to
 * return true before check can give a meaningful answer. Both sides of an edge are plain folder
 * strings, one from the including file's path and one from the include's text, so they match only
 * when both are written relative to the same root with forward slashes.
 */
#include "layers/IncludeEdgeCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The carriage return counts as blank, so a list with CRLF line ends reads the same.
std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool isOutsideProduct(const std::string& topFolder)
{
    static const std::set<std::string> skipped{"tests", "bench", "tools", "cmake", "resources"};
    // rfind with position 0 is a prefix test: "build" and "build-debug" are both left out.
    return topFolder.empty() || topFolder[0] == '.' || topFolder.rfind("build", 0) == 0 || skipped.count(topFolder);
}

std::string folderOf(const fs::path& relative)
{
    // A file directly in the root gives an empty string, which parse never accepts as a folder, so
    // check reports it as no layer.
    return relative.parent_path().generic_string();
}

} // namespace

bool IncludeEdgeCheck::parse(const std::string& text, std::string& error)
{
    // After a false return the map holds whatever was read before the failure.
    m_edges.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const auto colon = line.find(':');
        // Without a colon substr takes the whole line; the test below must come before colon + 1,
        // which would wrap to 0.
        const std::string folder = trimmed(line.substr(0, colon));
        if (colon == std::string::npos || folder.empty() || m_edges.count(folder)) {
            error = "line " + std::to_string(number) + ": expected \"folder: folders it may include\", once per folder";
            return false;
        }
        std::istringstream targets(line.substr(colon + 1));
        // The lookup creates the entry, so "low:" with no targets still declares low.
        auto& allowed = m_edges[folder];
        for (std::string target; targets >> target;)
            allowed.insert(target);
    }
    // Checked only after the last line, so a folder may be named before its own line. findCycle
    // relies on this, as it looks targets up with at().
    for (const auto& [folder, allowed] : m_edges)
        for (const auto& target : allowed)
            if (!m_edges.count(target)) {
                error = folder + " may include " + target + ", which is no declared folder";
                return false;
            }
    return !findCycle(error);
}

// Walks depth first and reports the path from the walk's start. With low: top, top: mid and mid:
// low, the path is low, top, mid when low is met again, giving "low -> top -> mid -> low".
bool IncludeEdgeCheck::findCycle(std::string& error) const
{
    enum class Mark
    {
        // Must stay the zero value: marks[...] creates missing entries with it.
        Unseen,
        OnPath,
        // Reaching a finished folder by a second way is no cycle, as when top includes mid and
        // low, and mid includes low.
        Done
    };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
        marks[folder] = Mark::OnPath;
        path.push_back(folder);
        for (const auto& target : m_edges.at(folder)) {
            if (target == folder || marks[target] == Mark::OnPath) {
                error = "the edges form a cycle:";
                for (const auto& step : path)
                    error += " " + step + " ->";
                error += " " + target;
                return true;
            }
            if (marks[target] == Mark::Unseen && visit(target))
                return true;
        }
        path.pop_back();
        marks[folder] = Mark::Done;
        return false;
    };
    for (const auto& entry : m_edges)
        if (marks[entry.first] == Mark::Unseen && visit(entry.first))
            return true;
    return false;
}

std::vector<IncludeEdgeCheck::Violation> IncludeEdgeCheck::check(const fs::path& root) const
{
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> violations;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        // Only folders directly below root are left out; one named tools inside a layer is still
        // walked.
        if (it.depth() == 0 && it->is_directory() && isOutsideProduct(relative.generic_string())) {
            it.disable_recursion_pending();
            continue;
        }
        const auto extension = it->path().extension();
        if (it->is_regular_file() && (extension == ".h" || extension == ".cpp"))
            files.push_back(relative);
    }
    // Directory iteration has no set order; sorting keeps the reports stable.
    std::sort(files.begin(), files.end());

    for (const auto& file : files) {
        const std::string from = folderOf(file);
        // An exact match: declaring top does not cover top/deep.
        const auto fromEdges = m_edges.find(from);
        if (fromEdges == m_edges.end()) {
            violations.push_back({file.generic_string(), 0, {}, "folder " + from + " is no layer"});
            continue;
        }
        std::ifstream in(root / file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch match;
            if (!std::regex_search(line, match, includeLine))
                continue;
            const std::string include = match[1];
            if (include.find('/') == std::string::npos)
                continue; // its own folder's file, or a generated header
            // Resolves dots by text alone: "low/../mid/Mid.h" becomes "mid/Mid.h" and counts as
            // mid.
            const fs::path target = fs::path(include).lexically_normal();
            const std::string to = folderOf(target);
            std::string reason;
            // Comes first, so a missing file is reported even in a folder the edge allows.
            if (!fs::is_regular_file(root / target))
                reason = "names no file of the tree";
            else if (to == from || fromEdges->second.count(to))
                continue;
            else if (!m_edges.count(to))
                reason = "reaches " + to + ", which is no layer";
            else
                reason = "edge " + from + " -> " + to + " is not allowed";
            violations.push_back({file.generic_string(), number, include, reason});
        }
    }
    return violations;
}
