// /canned/<operation>: any request gets the answer the tests set for the operation (by default
// 200 with "<answer/>"), after its delay, or a connection that breaks off.
#include "lab_server.h"
#include "routes.h"

namespace woc::labserver {

void RegisterCannedRoutes(TLabServer& server)
{
    httplib::Server& http = server.Http();
    const auto handler = [&server](const httplib::Request& request, httplib::Response& response) {
        server.Log(request);
        server.Serve(server.Answer(request.matches[1].str()), response);
    };
    const char* pattern = R"(/canned/([A-Za-z0-9_.-]+))";
    http.Get(pattern, handler);
    http.Post(pattern, handler);
}

} // namespace woc::labserver
