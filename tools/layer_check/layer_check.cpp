// Checks that no #include runs against the folder order.
//
//   layer_check <source root> [<layer file>]
//
// The layer file (default <root>/cmake/layers.txt) lists folders lowest first, one a line;
// '#' starts a comment. A line "folder : prefix ..." also limits that folder to the folders
// starting with one of the prefixes (besides itself). A source file belongs to the longest
// listed folder its path starts with; it may include headers of its own folder and of folders
// listed before it. A file under a subsystem that has listed folders but in none of them is an
// error too, so that a new folder cannot slip past the order. Includes that name no listed
// folder (system and third-party headers, "common/..." of the tests) are not checked.
//
// Prints one line per fault, "file:line: ...", and exits with 1 when there is any, 2 when the
// arguments or the layer file are unusable.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string Folder;
    std::vector<std::string> OnlyFrom; // empty: every folder listed before it
    size_t Index = 0;
};

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::optional<std::vector<Layer>> ReadLayers(const fs::path& file)
{
    std::ifstream in(file);
    if (!in) {
        std::cerr << file.string() << ": cannot read the layer file\n";
        return std::nullopt;
    }
    std::vector<Layer> layers;
    std::set<std::string> seen;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        Layer layer;
        const auto colon = line.find(':');
        layer.Folder = Trim(line.substr(0, colon));
        if (colon != std::string::npos) {
            std::istringstream prefixes(line.substr(colon + 1));
            std::string prefix;
            while (prefixes >> prefix)
                layer.OnlyFrom.push_back(prefix);
        }
        while (!layer.Folder.empty() && layer.Folder.back() == '/')
            layer.Folder.pop_back();
        if (layer.Folder.empty() || !seen.insert(layer.Folder).second) {
            std::cerr << file.string() << ":" << number << ": empty or repeated folder\n";
            return std::nullopt;
        }
        layer.Index = layers.size();
        layers.push_back(std::move(layer));
    }
    return layers;
}

// The listed folder a root-relative path lies in: the longest that matches.
const Layer* FolderOf(const std::vector<Layer>& layers, const std::string& path)
{
    const Layer* best = nullptr;
    for (const auto& layer : layers)
        if (StartsWithFolder(path, layer.Folder) && (!best || layer.Folder.size() > best->Folder.size()))
            best = &layer;
    return best;
}

bool IsSource(const fs::path& p)
{
    static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".c"};
    return extensions.count(p.extension().string()) > 0;
}

bool IsSkippedDir(const fs::path& p)
{
    const std::string name = p.filename().string();
    return name.empty() || name[0] == '.' || name == "build" || name.rfind("build-", 0) == 0 ||
           name.rfind("cmake-build", 0) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: layer_check <source root> [<layer file>]\n";
        return 2;
    }
    const fs::path root = fs::weakly_canonical(argv[1]);
    const fs::path layerFile = argc == 3 ? fs::path(argv[2]) : root / "cmake" / "layers.txt";
    const auto layers = ReadLayers(layerFile);
    if (!layers)
        return 2;

    // Top folders that are split into listed sub-folders ("foundation" for "foundation/text").
    std::set<std::string> splitTops;
    for (const auto& layer : *layers)
        if (const auto slash = layer.Folder.find('/'); slash != std::string::npos)
            splitTops.insert(layer.Folder.substr(0, slash));

    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    int faults = 0;
    int files = 0;
    std::vector<fs::path> sources;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            if (IsSkippedDir(it->path()))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && IsSource(it->path()))
            sources.push_back(it->path());
    }
    std::sort(sources.begin(), sources.end());

    for (const auto& file : sources) {
        const std::string rel = fs::relative(file, root).generic_string();
        const Layer* own = FolderOf(*layers, rel);
        if (!own) {
            const std::string top = rel.substr(0, rel.find('/'));
            if (rel.find('/') != std::string::npos && splitTops.count(top)) {
                std::cout << rel << ": its folder is not in " << layerFile.filename().string()
                          << " (add it to the order)\n";
                ++faults;
            }
            continue;
        }
        ++files;
        std::ifstream in(file);
        std::string line;
        int number = 0;
        std::smatch m;
        while (std::getline(in, line)) {
            ++number;
            if (!std::regex_search(line, m, includeLine))
                continue;
            const std::string include = m[1].str();
            // A path relative to the including file when it names one there, else from the root.
            std::string target = include;
            const fs::path beside = file.parent_path() / include;
            if (include.find("..") != std::string::npos || fs::exists(beside))
                target = fs::relative(beside.lexically_normal(), root).generic_string();
            const Layer* other = FolderOf(*layers, target);
            if (!other || other == own)
                continue;
            std::string why;
            if (other->Index > own->Index) {
                why = "comes after " + own->Folder + " in the layer order";
            } else if (!own->OnlyFrom.empty() &&
                       std::none_of(own->OnlyFrom.begin(), own->OnlyFrom.end(), [&](const std::string& p) {
                           return other->Folder == p || StartsWithFolder(other->Folder, p);
                       })) {
                why = "is not among the folders " + own->Folder + " may use";
            }
            if (!why.empty()) {
                std::cout << rel << ":" << number << ": includes \"" << include << "\"; " << other->Folder << " "
                          << why << "\n";
                ++faults;
            }
        }
    }
    if (faults > 0) {
        std::cout << faults << " include(s) against the layer order\n";
        return 1;
    }
    std::cout << files << " files keep the layer order\n";
    return 0;
}
