// The demo lab server. See README.md.
#include "lab_certificate.h"
#include "lab_server.h"
#include "routes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: labserver [--https] [--cert-out FILE] [--port N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool https = false;
    std::string certOut;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--https") {
            https = true;
        } else if (arg == "--cert-out" && i + 1 < argc) {
            certOut = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }

    using namespace woc::labserver;
    std::unique_ptr<TLabCertificate> certificate;
    if (https) {
        certificate = std::make_unique<TLabCertificate>();
        if (!certOut.empty()) {
            std::ofstream file(certOut, std::ios::binary | std::ios::trunc);
            file << certificate->Pem();
            if (!file) {
                std::fprintf(stderr, "labserver: cannot write %s\n", certOut.c_str());
                return 1;
            }
        }
    }

    TLabServer server(certificate.get());
    for (TRouteSet routes : kRouteSets)
        routes(server);
    const int bound = server.Bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "labserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("port %d\n", bound);
    std::fflush(stdout);

    // The server ends when its standard input closes (the test or the demo that started it ended).
    std::promise<void> stopped;
    std::future<void> stoppedByInput = stopped.get_future();
    std::thread watcher([&server, &stopped] {
        char buffer[256];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        server.Stop();
        stopped.set_value();
    });
    // A watcher still reading when the server ended for another reason ends with the process.
    watcher.detach();
    server.Run();
    if (server.Stopping())
        stoppedByInput.wait(); // the watcher is done with the server before it goes
    else
        std::_Exit(1); // the server failed
    return 0;
}
