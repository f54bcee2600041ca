// Checks that no source file runs against the folder order.
//
//   layer_check <source root> [<layer file>]
//
// The layer file (default <root>/cmake/layers.txt) lists folders lowest first, one a line;
// '#' starts a comment. A line "folder : prefix ..." also limits that folder to the folders
// starting with one of the prefixes (besides itself). Folders written on one line joined by
// " | " form one layer: they may include each other's headers and define each other's members
// (folders whose classes refer to each other by design). A line "known-body <file> <class>"
// lets one source file still define members of a class of an earlier layer: a known exception
// waiting to be moved, listed so that it stays visible.
//
// A source file belongs to the longest listed folder its path starts with. Two rules hold:
//   - an #include, quoted or in angle brackets, names headers of its own layer or of layers
//     listed before it only. A project header in angle brackets is checked like a quoted one
//     (the project root is a public include directory);
//   - a .cpp defines members ("TFoo::Bar(" at the start of a line, outside comments) only of
//     classes declared in headers of its own layer or of a later one: a body placed above its
//     class's layer would let a lower layer's declaration depend on a higher layer's code.
// A file under a subsystem that has listed folders but in none of them is an error too, so that
// a new folder cannot slip past the order. Includes that name no listed folder (system and
// third-party headers, "common/..." of the tests) are not checked.
//
// Prints one line per fault, "file:line: ...", and exits with 1 when there is any, 2 when the
// arguments or the layer file are unusable.

#include <algorithm>
#include <cctype>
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
    size_t Index = 0;                  // folders of one group share it
};

struct LayerFile {
    std::vector<Layer> Layers;
    std::set<std::pair<std::string, std::string>> KnownBodies; // (source file, class)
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

std::optional<LayerFile> ReadLayers(const fs::path& file)
{
    std::ifstream in(file);
    if (!in) {
        std::cerr << file.string() << ": cannot read the layer file\n";
        return std::nullopt;
    }
    LayerFile result;
    std::set<std::string> seen;
    std::string line;
    int number = 0;
    size_t index = 0;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        if (line.rfind("known-body ", 0) == 0) {
            std::istringstream words(line.substr(11));
            std::string source, className, extra;
            if (!(words >> source >> className) || (words >> extra)) {
                std::cerr << file.string() << ":" << number << ": known-body takes a file and a class\n";
                return std::nullopt;
            }
            result.KnownBodies.insert({source, className});
            continue;
        }
        std::string folders = line;
        std::vector<std::string> onlyFrom;
        if (const auto colon = line.find(':'); colon != std::string::npos) {
            folders = line.substr(0, colon);
            std::istringstream prefixes(line.substr(colon + 1));
            std::string prefix;
            while (prefixes >> prefix)
                onlyFrom.push_back(prefix);
        }
        std::istringstream group(folders);
        std::string part;
        bool any = false;
        while (std::getline(group, part, '|')) {
            Layer layer;
            layer.Folder = Trim(part);
            while (!layer.Folder.empty() && layer.Folder.back() == '/')
                layer.Folder.pop_back();
            if (layer.Folder.empty() || layer.Folder.find_first_of(" \t") != std::string::npos ||
                !seen.insert(layer.Folder).second) {
                std::cerr << file.string() << ":" << number << ": empty, malformed or repeated folder\n";
                return std::nullopt;
            }
            layer.OnlyFrom = onlyFrom;
            layer.Index = index;
            result.Layers.push_back(std::move(layer));
            any = true;
        }
        if (any)
            ++index;
    }
    return result;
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

// The file's lines with comments blanked out (string literals are left alone: a "//" in one
// only hides the rest of its line, which holds no definition to find).
std::vector<std::string> CodeLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    bool inBlock = false;
    while (std::getline(in, line)) {
        std::string code;
        for (size_t i = 0; i < line.size(); ++i) {
            if (inBlock) {
                if (line.compare(i, 2, "*/") == 0) {
                    inBlock = false;
                    ++i;
                }
                code += ' ';
                continue;
            }
            if (line.compare(i, 2, "//") == 0)
                break;
            if (line.compare(i, 2, "/*") == 0) {
                inBlock = true;
                code += ' ';
                ++i;
                continue;
            }
            code += line[i];
        }
        lines.push_back(code);
    }
    return lines;
}

// The classes a header declares (with a body: "class TFoo {" or "class TFoo : public TBar",
// not "class TFoo;"), nested ones included.
std::set<std::string> DeclaredClasses(const std::vector<std::string>& lines)
{
    static const std::regex declaration(
        R"re(^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:[A-Z_][A-Z0-9_]*\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^:]|:$|\{|$))re");
    std::set<std::string> classes;
    std::smatch m;
    for (const std::string& line : lines)
        if (std::regex_search(line, m, declaration))
            classes.insert(m[1].str());
    return classes;
}

// The class whose member a line at its start defines ("TFoo::Bar(", "void TFoo::Bar(",
// "TFoo<T>::~TFoo("), or empty. Indented lines are bodies, not definitions.
std::string DefinedMemberClass(const std::string& line)
{
    if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) || line[0] == '#')
        return {};
    const auto paren = line.find('(');
    if (paren == std::string::npos)
        return {};
    const std::string head = line.substr(0, paren);
    if (head.find_first_of("=;{}\"") != std::string::npos || head.rfind("return", 0) == 0)
        return {};
    static const std::regex member(R"re(([A-Za-z_]\w*)\s*(?:<[^<>]*>)?\s*::\s*(~?[A-Za-z_]\w*|operator\s*\S+)\s*$)re");
    std::smatch m;
    if (!std::regex_search(head, m, member))
        return {};
    return m[1].str();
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
    const auto order = ReadLayers(layerFile);
    if (!order)
        return 2;
    const std::vector<Layer>& layers = order->Layers;

    // Top folders that are split into listed sub-folders ("foundation" for "foundation/text").
    std::set<std::string> splitTops;
    for (const auto& layer : layers)
        if (const auto slash = layer.Folder.find('/'); slash != std::string::npos)
            splitTops.insert(layer.Folder.substr(0, slash));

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

    struct Source {
        fs::path File;
        std::string Rel;
        const Layer* Own;
        std::vector<std::string> Lines;
    };
    int faults = 0;
    std::vector<Source> listed;
    // Every class a header of a listed folder declares, with the layers declaring it.
    std::map<std::string, std::set<size_t>> classLayers;
    for (const auto& file : sources) {
        const std::string rel = fs::relative(file, root).generic_string();
        const Layer* own = FolderOf(layers, rel);
        if (!own) {
            const std::string top = rel.substr(0, rel.find('/'));
            if (rel.find('/') != std::string::npos && splitTops.count(top)) {
                std::cout << rel << ": its folder is not in " << layerFile.filename().string()
                          << " (add it to the order)\n";
                ++faults;
            }
            continue;
        }
        Source source{file, rel, own, CodeLines(file)};
        if (file.extension() == ".h" || file.extension() == ".hpp")
            for (const std::string& name : DeclaredClasses(source.Lines))
                classLayers[name].insert(own->Index);
        listed.push_back(std::move(source));
    }

    static const std::regex includeLine(R"re(^\s*#\s*include\s*([<"])([^">]+)[">])re");
    for (const Source& source : listed) {
        const Layer* own = source.Own;
        const bool isCpp = source.File.extension() != ".h" && source.File.extension() != ".hpp";
        const std::set<std::string> ownClasses = isCpp ? DeclaredClasses(source.Lines) : std::set<std::string>{};
        std::smatch m;
        for (size_t n = 0; n < source.Lines.size(); ++n) {
            const std::string& line = source.Lines[n];
            const int number = static_cast<int>(n + 1);
            if (std::regex_search(line, m, includeLine)) {
                const bool angle = m[1].str() == "<";
                const std::string include = m[2].str();
                // A quoted path relative to the including file when it names one there, else
                // from the root; a path in angle brackets always from the root.
                std::string target = include;
                const fs::path beside = source.File.parent_path() / include;
                if (!angle && (include.find("..") != std::string::npos || fs::exists(beside)))
                    target = fs::relative(beside.lexically_normal(), root).generic_string();
                const Layer* other = FolderOf(layers, target);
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
                    const std::string written = angle ? "<" + include + ">" : "\"" + include + "\"";
                    std::cout << source.Rel << ":" << number << ": includes " << written << "; " << other->Folder
                              << " " << why << "\n";
                    ++faults;
                }
                continue;
            }
            if (!isCpp)
                continue;
            const std::string className = DefinedMemberClass(line);
            if (className.empty() || ownClasses.count(className))
                continue;
            const auto declared = classLayers.find(className);
            // Declared in no header of ours (a namespace, a class of Qt), or in this layer or a
            // later one.
            if (declared == classLayers.end() || *declared->second.rbegin() >= own->Index)
                continue;
            if (order->KnownBodies.count({source.Rel, className}))
                continue;
            std::cout << source.Rel << ":" << number << ": defines a member of " << className
                      << ", declared in an earlier layer than " << own->Folder << "\n";
            ++faults;
        }
    }
    // A known exception whose file no longer defines the class's members is stale: the list
    // must shrink as the bodies move.
    for (const auto& [file, className] : order->KnownBodies) {
        const auto source = std::find_if(listed.begin(), listed.end(), [&](const Source& s) { return s.Rel == file; });
        const bool used = source != listed.end() &&
                          std::any_of(source->Lines.begin(), source->Lines.end(),
                                      [&](const std::string& line) { return DefinedMemberClass(line) == className; });
        if (!used) {
            std::cout << layerFile.filename().string() << ": known-body " << file << " " << className
                      << " is no longer needed (delete the line)\n";
            ++faults;
        }
    }
    if (faults > 0) {
        std::cout << faults << " fault(s) against the layer order\n";
        return 1;
    }
    std::cout << listed.size() << " files keep the layer order\n";
    return 0;
}
