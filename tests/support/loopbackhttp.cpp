/*
 * Performs one blocking HTTP exchange over a loopback socket. Http composes the request text,
 * HttpRaw connects, sends it and collects the answer, and ParseReply splits that into status,
 * headers and body. The peer's close marks the end of the answer; Content-Length is not consulted,
 * so a connection left open costs the whole time limit. A failed connect gives a default reply.
 */
#include "loopbackhttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

// The caller owns the returned descriptor and must close it.
int ConnectLoopback(int port, const char* from) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (from != nullptr) {
        // The port stays 0, so bind fixes only the source address and the kernel picks the port.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string ReadUntilClosed(int fd, int timeoutMs) {
    std::string response;
    // One deadline covers the whole answer: with 10000 ms allowed and 250 gone, the next poll gets
    // at most 9750, so a slow trickle cannot extend the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        pollfd ready{fd, POLLIN, 0};
        // The check on left comes first because a negative timeout would make poll wait without
        // limit.
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    return response;
}

HttpReply ParseReply(const std::string& response) {
    HttpReply reply;
    if (response.compare(0, 5, "HTTP/") != 0) return reply;
    // In "HTTP/1.0 404 Not Found" the space is at 8, so atoi reads from 9 and stops after 404.
    // With no space, npos + 1 wraps to 0 and the status is 0.
    reply.status = std::atoi(response.c_str() + response.find(' ') + 1);
    const auto end = response.find("\r\n\r\n");
    std::size_t line = response.find("\r\n") + 2;
    // end is also where the last header line stops, so after that line the position is end + 2 and
    // the loop ends.
    while (end != std::string::npos && line < end) {
        const auto next = response.find("\r\n", line);
        const auto colon = response.find(':', line);
        // In a line without a colon, find runs on into later text or gives npos; neither is below
        // next, so the line is skipped.
        if (colon < next) {
            std::string name = response.substr(line, colon - line);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = response.substr(colon + 1, next - colon - 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            // A repeated header keeps its last value.
            reply.headers[name] = value;
        }
        line = next + 2;
    }
    if (end != std::string::npos) reply.body = response.substr(end + 4);
    return reply;
}

HttpReply HttpRaw(int port, const std::string& request) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return {};
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE;
        // whatever the server already answered is still read below.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    const std::string response = ReadUntilClosed(fd, 10000);
    close(fd);
    return ParseReply(response);
}

HttpReply Http(int port, const std::string& method, const std::string& target,
               const std::string& body, const std::string& extraHeaders) {
    return HttpRaw(port, method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                             "Content-Type: text/plain\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The port is not
// reserved once the socket closes.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string UrlEncode(const std::string& text) {
    std::string out;
    char hex[4];
    // unsigned char keeps bytes above 0x7F from being sign-extended: 0xC3 gives "%C3", which with
    // its terminator fills hex exactly.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}
