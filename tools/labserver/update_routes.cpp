// /update: the update server. It answers an update request from the demo update set (see
// update_set.h): the set file named by the environment variable WOC_LABSERVER_UPDATE_SET, or the
// one a test names by POST /control/update_set (body: the set file's path). Without a readable
// set every request is answered with result code 1000. GET /update/<name> serves the archives and
// preview pictures the answers name.
#include "lab_server.h"
#include "routes.h"
#include "update_set.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace woc::labserver {

namespace {

struct TUpdateSide {
    std::mutex Lock;
    std::string SetFile;
};

} // namespace

void RegisterUpdateRoutes(TLabServer& server)
{
    auto side = std::make_shared<TUpdateSide>();
    if (const char* file = std::getenv("WOC_LABSERVER_UPDATE_SET"))
        side->SetFile = file;
    httplib::Server& http = server.Http();
    http.Post("/control/update_set", [side](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(side->Lock);
        side->SetFile = request.body;
        response.set_content("ok", "text/plain");
    });
    http.Post("/update", [&server, side](const httplib::Request& request, httplib::Response& response) {
        server.Log(request);
        std::string file;
        {
            std::lock_guard guard(side->Lock);
            file = side->SetFile;
        }
        // Read for every request, so that a test may change the set between requests.
        TUpdateSet set;
        std::string error;
        if (file.empty() || !ReadUpdateSet(file, set, error)) {
            response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update_answer><result code=\"1000\"/>"
                                 "</update_answer>\n",
                                 "text/xml");
            return;
        }
        response.set_content(AnswerUpdateRequest(set, request.body), "text/xml");
    });
    // The archives and preview pictures the answers name, relative to the update address.
    http.Get(R"(/update/([^/]+))", [&server, side](const httplib::Request& request, httplib::Response& response) {
        server.Log(request);
        std::string file;
        {
            std::lock_guard guard(side->Lock);
            file = side->SetFile;
        }
        TUpdateSet set;
        std::string error;
        std::string bytes;
        if (file.empty() || !ReadUpdateSet(file, set, error) || !UpdateArchiveBytes(set, request.matches[1], bytes)) {
            response.status = 404;
            return;
        }
        const auto delay = set.Delays.find(request.matches[1]);
        if (delay != set.Delays.end() && !server.Delay(delay->second)) {
            response.status = 503; // the server is stopping
            return;
        }
        response.set_content(bytes, "application/octet-stream");
    });
}

} // namespace woc::labserver
