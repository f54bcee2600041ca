// The updater stand-in: brings nothing up to date, it only starts the client beside it with the
// token as first argument followed by the arguments it was given (a leading token dropped), as
// an argument list: nothing passes through a shell, so quotes and blanks arrive unchanged.
#include "app/core/loader_token.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
