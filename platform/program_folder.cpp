/*
 * Picks the folder for the program's settings and news from facts the platform gathered.
 * Candidates are tried in order, the executable's folder first unless the program is installed,
 * then the user data folder; the first with a usable name that is writable wins. When none
 * qualifies, the choice is None and carries a message listing each folder tried and why it failed.
 */
#include "platform/program_folder.h"

#include "platform/product.h"

#include <vector>

namespace ticker {

namespace {

// CR LF because the message goes to a message box, which takes CR LF between lines.
constexpr const char* kLineBreak = "\r\n";

std::string withoutTrailingSeparator(std::string folder) {
    // Strips trailing slashes and backslashes but never the last character, so "/" stays "/".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    return folder;
}

/// The folder's name that opens it, or nothing.
std::optional<std::string> usableName(const FolderAnswer& answer) {
    // The full name is preferred; the short name serves only when the full one is missing or
    // empty.
    if (answer.path && !answer.path->empty()) {
        return answer.path;
    }
    if (answer.shortPath && !answer.shortPath->empty()) {
        return answer.shortPath;
    }
    return std::nullopt;
}

/// Why `answer` cannot keep the files; empty when it can.
std::string whyNot(const FolderAnswer& answer) {
    if (answer.shown.empty() && !usableName(answer)) {
        return "its place is unknown";
    }
    if (!usableName(answer)) {
        return "its name has no form in the system's code page, and no short name";
    }
    if (!answer.writable) {
        return "no file can be written there";
    }
    return {};
}

struct Candidate {
    ProgramFolderKind kind;
    const FolderAnswer* answer;
    const char* label;
};

} // namespace

ProgramFolderChoice chooseProgramFolder(const ProgramFolderFacts& facts) {
    std::vector<Candidate> candidates;
    if (!facts.installed) {
        candidates.push_back({ProgramFolderKind::Executable, &facts.exeFolder, "its own folder"});
    }
    candidates.push_back({ProgramFolderKind::UserData, &facts.dataFolder, "your data folder"});

    std::string tried;
    for (const Candidate& candidate : candidates) {
        const std::string problem = whyNot(*candidate.answer);
        if (problem.empty()) {
            return {candidate.kind, withoutTrailingSeparator(*usableName(*candidate.answer)), {}};
        }
        // Each failed candidate adds a line such as "  its own folder, D:\T: no file can be
        // written there", with "?" when its place is unknown.
        tried += std::string(kLineBreak) + "  " + candidate.label + ", " +
                 (candidate.answer->shown.empty() ? "?" : candidate.answer->shown) + ": " + problem;
    }
    return {ProgramFolderKind::None,
            {},
            std::string(kAppTitle) + " has no folder to keep its settings and news in, and ends." +
                kLineBreak + "It tried:" + tried};
}

} // namespace ticker
