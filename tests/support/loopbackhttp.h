#pragma once

#include <map>
#include <string>

// Plain HTTP exchanges with a server on 127.0.0.1, for the tests of the
// servers the programs talk to or are: one request, the whole answer.
struct HttpReply {
    int status = 0;                              // 0 when nothing answered
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// One HTTP/1.0 exchange on 127.0.0.1:port (a 10 s limit on the answer);
// extraHeaders are whole lines, each ending in "\r\n".
HttpReply Http(int port, const std::string& method, const std::string& target,
               const std::string& body = {}, const std::string& extraHeaders = {});
// Sends raw bytes as they are and reads the answer until the server closes.
HttpReply HttpRaw(int port, const std::string& request);
// A socket connected to 127.0.0.1:port, -1 when the connect failed; from
// another loopback address (such as "127.0.0.2") when one is given, as a
// client on another host would be.
int ConnectLoopback(int port, const char* from = nullptr);
// Reads what the server sends until it closes or timeoutMs passes.
std::string ReadUntilClosed(int fd, int timeoutMs);
HttpReply ParseReply(const std::string& response);
// A port on 127.0.0.1 that was free a moment ago.
int FreePort();
// A query parameter's value with every byte but letters, digits, "-_." as %XX.
std::string UrlEncode(const std::string& text);
