// A stand-in for a lab's slide-show library: its export takes the show over (answers 1) when it
// is given the program path "take-over", two names each ending in CR LF and the integer 3000;
// anything else makes the client fall back to its own show (0).
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int StartSlideShow(uintptr_t window, const char16_t* files, int value,
                                                                      const char* program)
{
    (void)window;
    if (!files || !program || value != 3000 || std::strcmp(program, "take-over") != 0)
        return 0;
    int lineBreaks = 0;
    for (const char16_t* c = files; *c; ++c) {
        if (c[0] == u'\r' && c[1] == u'\n')
            ++lineBreaks;
    }
    return lineBreaks == 2 ? 1 : 0;
}
