#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// Reads the layer folders and their allowed include edges, and checks every
// `#include "…"` of the product code against them.
class IncludeEdgeCheck
{
public:
    struct Violation
    {
        std::string file; // relative to the tree's root
        int line = 0;
        std::string include;
        std::string reason;
    };

    // Lines "folder: folder folder …"; '#' starts a comment. False, with
    // error set, on a malformed line, an edge to an undeclared folder, or a
    // cycle (edges must point one way).
    bool parse(const std::string& text, std::string& error);

    // Every include of the product files below root that no edge allows.
    // tests/, bench/, tools/ and build folders are not product code.
    std::vector<Violation> check(const std::filesystem::path& root) const;

    const std::map<std::string, std::set<std::string>>& edges() const { return m_edges; }

private:
    bool findCycle(std::string& error) const;

    std::map<std::string, std::set<std::string>> m_edges;
};
