// The updater: applies the program update the online update staged in the folder "new" beside
// it, then starts the client beside it with the token as first argument followed by the
// arguments it was given (a leading token dropped), as an argument list: nothing passes through
// a shell, so quotes and blanks arrive unchanged.
//
// Applying moves every regular file of "new" (subfolders included) to the same relative path
// in the program folder, replacing the installed file, and then removes "new"; an empty staged
// file removes the installed file instead (that is how an update deletes one). Links in "new"
// are not followed and not moved, so a staged tree cannot reach outside the program folder.
// A file that cannot be moved stays in "new" (which then stays too) and is tried again at the
// next start; the client starts in any case.
#include "app/core/loader_token.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Moves the files below `staged` to the same relative paths below `target`; false when one
// could not be moved.
bool MoveStagedTree(const fs::path& staged, const fs::path& target)
{
    bool complete = true;
    std::error_code error;
    for (fs::directory_iterator it(staged, error), end; !error && it != end; it.increment(error)) {
        const fs::path source = it->path();
        const fs::path destination = target / source.filename();
        const fs::file_status status = fs::symlink_status(source, error);
        if (error)
            break;
        if (fs::is_directory(status)) {
            std::error_code made;
            fs::create_directories(destination, made);
            if (made || !fs::is_directory(fs::symlink_status(destination))) {
                std::fprintf(stderr, "Loader: cannot make %s\n", destination.c_str());
                complete = false;
                continue;
            }
            complete = MoveStagedTree(source, destination) && complete;
        } else if (fs::is_regular_file(status) && fs::file_size(source, error) == 0 && !error) {
            // An update removes a file by shipping it empty.
            std::error_code removed;
            if (!fs::is_directory(fs::symlink_status(destination, removed)))
                fs::remove(destination, removed);
            fs::remove(source, removed);
        } else if (fs::is_regular_file(status)) {
            std::error_code moved;
            fs::rename(source, destination, moved);
            if (moved) {
                // Another file system under the program folder: copy, then drop the staged copy.
                moved.clear();
                fs::copy_file(source, destination, fs::copy_options::overwrite_existing, moved);
                if (!moved)
                    fs::remove(source, moved);
            }
            if (moved) {
                std::fprintf(stderr, "Loader: cannot move %s: %s\n", source.c_str(), moved.message().c_str());
                complete = false;
            }
        } else {
            std::fprintf(stderr, "Loader: skipped %s (no regular file)\n", source.c_str());
        }
    }
    if (error) {
        std::fprintf(stderr, "Loader: cannot read %s: %s\n", staged.c_str(), error.message().c_str());
        return false;
    }
    return complete;
}

void ApplyStagedUpdate(const fs::path& programFolder)
{
    const fs::path staged = programFolder / "new";
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(staged, error)))
        return;
    if (MoveStagedTree(staged, programFolder))
        fs::remove_all(staged, error);
}

} // namespace

int main(int argc, char** argv)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        std::fprintf(stderr, "Loader: cannot find its own folder\n");
        return 1;
    }
    std::string folder(self, size_t(length));
    folder.erase(folder.find_last_of('/') + 1);
    ApplyStagedUpdate(fs::path(folder));
    const std::string client = folder + woc::kClientProgramName;

    std::vector<std::string> arguments{client, woc::kUpdaterToken};
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], woc::kUpdaterToken) == 0)
        first = 2;
    for (int i = first; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    std::vector<char*> argvOut;
    for (std::string& argument : arguments)
        argvOut.push_back(argument.data());
    argvOut.push_back(nullptr);
    execv(client.c_str(), argvOut.data());
    std::fprintf(stderr, "Loader: cannot start %s: %s\n", client.c_str(), std::strerror(errno));
    return 1;
}
