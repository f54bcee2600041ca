// /tracker: the order tracker. It logs the request (the address as sent, so the tests see the
// encoding) and answers "ok".
#include "lab_server.h"
#include "routes.h"

namespace woc::labserver {

void RegisterTrackerRoutes(TLabServer& server)
{
    server.Http().Get("/tracker", [&server](const httplib::Request& request, httplib::Response& response) {
        server.Log(request);
        response.set_content("ok", "text/plain");
    });
}

} // namespace woc::labserver
