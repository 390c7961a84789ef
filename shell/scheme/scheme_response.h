// Answers a request of one of the shell's own schemes.
#pragma once

#include <string>
#include <utility>
#include <vector>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace tessalock::shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Finishes the request with a status, headers (the content type among them:
// WebKit drops a content type set apart from explicit headers) and a body.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const HeaderList& headers,
                           std::string body);

}  // namespace tessalock::shell
