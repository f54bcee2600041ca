// What the tests set and read: the answer of an operation and the request log. These requests
// are not logged themselves.
//
//   POST /control/answer/<operation>?status=N&delay_ms=N&drop=1   body: the answer
//   GET  /control/log                                              the log, one request a line
//   GET  /control/body?index=N                                     the body of the log's request N
//   POST /control/reset                                            answers and log cleared
#include "lab_server.h"
#include "routes.h"

#include <cstdlib>

namespace woc::labserver {

namespace {

int IntParam(const httplib::Request& request, const char* name, int def)
{
    if (!request.has_param(name))
        return def;
    return std::atoi(request.get_param_value(name).c_str());
}

} // namespace

void RegisterControlRoutes(TLabServer& server)
{
    httplib::Server& http = server.Http();
    http.Post(R"(/control/answer/([A-Za-z0-9_.-]+))",
              [&server](const httplib::Request& request, httplib::Response& response) {
                  TCannedAnswer answer;
                  answer.Body = request.body;
                  answer.Status = IntParam(request, "status", 200);
                  answer.DelayMs = IntParam(request, "delay_ms", 0);
                  answer.Drop = IntParam(request, "drop", 0) != 0;
                  if (request.has_header("Content-Type"))
                      answer.ContentType = request.get_header_value("Content-Type");
                  server.SetAnswer(request.matches[1].str(), answer);
                  response.set_content("ok", "text/plain");
              });
    http.Get("/control/log", [&server](const httplib::Request&, httplib::Response& response) {
        response.set_content(server.LogText(), "text/plain");
    });
    http.Get("/control/body", [&server](const httplib::Request& request, httplib::Response& response) {
        std::string body;
        const int index = IntParam(request, "index", -1);
        if (index < 0 || !server.LoggedBody(static_cast<size_t>(index), body)) {
            response.status = 404;
            return;
        }
        response.set_content(body, "application/octet-stream");
    });
    http.Post("/control/reset", [&server](const httplib::Request&, httplib::Response& response) {
        server.ClearAnswers();
        server.ClearLog();
        response.set_content("ok", "text/plain");
    });
}

} // namespace woc::labserver
