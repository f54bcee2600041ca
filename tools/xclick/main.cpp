// woc_xclick X Y [BUTTON]: moves the pointer of $DISPLAY to the screen point and clicks the
// button (1 by default) through the XTEST extension, as a user's click arrives.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using TOpenDisplay = void* (*)(const char*);
using TDisplayCall = int (*)(void*);
using TFakeMotion = int (*)(void*, int, int, int, unsigned long);
using TFakeButton = int (*)(void*, unsigned int, int, unsigned long);

// Succeeds when std::stoi consumes the whole text: "12" gives 12, while "12px" stops after two
// characters and is rejected. Empty, non-numeric and out-of-range text makes stoi throw, which
// also ends as false.
bool ParseInt(const char* text, int& value)
{
    try {
        size_t used = 0;
        value = std::stoi(text, &used);
        return used == std::string(text).size();
    } catch (...) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    int x = 0;
    int y = 0;
    int button = 1;
    // The || chain parses left to right, so argv[1] and argv[2] are read after argc is known to be
    // 3 or 4. Without the third argument the button stays 1.
    if (argc < 3 || argc > 4 || !ParseInt(argv[1], x) || !ParseInt(argv[2], y)
        || (argc == 4 && (!ParseInt(argv[3], button) || button < 1 || button > 5))) {
        std::fprintf(stderr, "usage: woc_xclick X Y [BUTTON]\n");
        return 2;
    }
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (x11 == nullptr || xtst == nullptr) {
        std::fprintf(stderr, "woc_xclick: the X libraries (libX11, libXtst) are missing\n");
        return 1;
    }
    // dlsym returns untyped addresses, so each cast has to match the C signature of the named
    // function; the compiler cannot check it.
    auto openDisplay = reinterpret_cast<TOpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto defaultScreen = reinterpret_cast<TDisplayCall>(dlsym(x11, "XDefaultScreen"));
    auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
    auto closeDisplay = reinterpret_cast<TDisplayCall>(dlsym(x11, "XCloseDisplay"));
    auto fakeMotion = reinterpret_cast<TFakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
    auto fakeButton = reinterpret_cast<TFakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
    if (!openDisplay || !defaultScreen || !sync || !closeDisplay || !fakeMotion || !fakeButton) {
        std::fprintf(stderr, "woc_xclick: the X libraries lack the XTEST calls\n");
        return 1;
    }
    void* display = openDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "woc_xclick: no X display\n");
        return 1;
    }
    // The motion is synced before the press is queued, so the server has already placed the
    // pointer when the click arrives.
    fakeMotion(display, defaultScreen(display), x, y, 0);
    sync(display, 0);
    fakeButton(display, static_cast<unsigned>(button), 1, 0);
    // The release follows the press with a delay of 10 ms. The sync after it makes the server take
    // both before the connection closes.
    fakeButton(display, static_cast<unsigned>(button), 0, 10);
    sync(display, 0);
    closeDisplay(display);
    return 0;
}
