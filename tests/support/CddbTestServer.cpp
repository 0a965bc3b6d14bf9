#include "support/CddbTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvex::test {

namespace {

std::string urlDecode(const std::string& in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%' && i + 2 < in.size()) {
            out += char(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Waits up to ms for the socket to be readable; false when stopping or nothing came.
bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

bool sendAll(int peer, const std::string& data)
{
    return ::send(peer, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size());
}

// Waits up to ms; true when the client has hung up (what it sends meanwhile is dropped).
bool hungUp(int peer, int ms)
{
    if (!readable(peer, ms))
        return false;
    char buffer[512];
    return ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) <= 0;
}

} // namespace

CddbTestServer::CddbTestServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

CddbTestServer::~CddbTestServer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ::close(listener_);
}

void CddbTestServer::answer(const std::string& command, const std::string& reply)
{
    std::lock_guard lock(mutex_);
    answers_[command] = reply;
}

std::string CddbTestServer::queryLine(const Entry& e)
{
    return e.category + " " + e.discId + " " + e.artist + " / " + e.title;
}

std::string CddbTestServer::record(const Entry& e)
{
    std::string out = "210 " + e.category + " " + e.discId + " CD database entry follows (until terminating `.')\r\n";
    out += "# xmcd\r\n#\r\n# Track frame offsets:\r\n";
    for (int offset : e.offsets)
        out += "#\t" + std::to_string(offset) + "\r\n";
    out += "#\r\n# Disc length: " + std::to_string(e.lengthSeconds) + " seconds\r\n#\r\n# Revision: 0\r\n# Submitted via: test 1.0\r\n#\r\n";
    out += "DISCID=" + e.discId + "\r\nDTITLE=" + e.artist + " / " + e.title + "\r\nDYEAR=1999\r\nDGENRE=Rock\r\n";
    for (std::size_t i = 0; i < e.tracks.size(); ++i)
        out += "TTITLE" + std::to_string(i) + "=" + e.tracks[i] + "\r\n";
    out += "EXTD=\r\n";
    for (std::size_t i = 0; i < e.tracks.size(); ++i)
        out += "EXTT" + std::to_string(i) + "=\r\n";
    out += "PLAYORDER=\r\n.\r\n";
    return out;
}

std::vector<std::string> CddbTestServer::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::string> CddbTestServer::wholeRequests() const
{
    std::lock_guard lock(mutex_);
    return whole_;
}

std::vector<std::string> CddbTestServer::rawRequests() const
{
    std::lock_guard lock(mutex_);
    return raw_;
}

void CddbTestServer::serve()
{
    while (!stop_) {
        if (!readable(listener_, 20))
            continue;
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0)
            continue;
        ++accepted_;
        handle(peer);
        ::close(peer);
        ++finished_;
    }
}

void CddbTestServer::handle(int peer)
{
    const Behaviour behaviour = behaviour_;
    if (behaviour == Behaviour::Close)
        return;
    std::string request;
    // Reads on until `enough` holds; false when the peer is gone or the server stops.
    const auto readUntil = [&](const std::function<bool()>& enough) {
        char buffer[4096];
        while (!enough()) {
            if (stop_)
                return false;
            if (!readable(peer, 20))
                continue;
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.append(buffer, std::size_t(n));
        }
        return true;
    };
    if (!readUntil([&] { return request.find("\r\n\r\n") != std::string::npos; }))
        return;
    // A submission is a POST whose body (Content-Length bytes) is the disc's record.
    if (request.rfind("POST ", 0) == 0) {
        const std::size_t head = request.find("\r\n\r\n") + 4;
        std::size_t length = 0;
        for (const char* name : {"Content-Length: ", "Content-length: ", "content-length: "}) {
            const std::size_t at = request.find(name);
            if (at != std::string::npos && at < head)
                length = std::size_t(std::stoul(request.substr(at + std::char_traits<char>::length(name))));
        }
        readUntil([&] { return request.size() >= head + length; });
    }
    {
        std::lock_guard lock(mutex_);
        whole_.push_back(request);
    }
    if (request.rfind("POST ", 0) == 0 && behaviour == Behaviour::Answer) {
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            commands_.push_back("submit");
            const auto found = answers_.find("submit");
            reply = found != answers_.end() ? found->second : "500 Unrecognized command.\r\n";
        }
        sendAll(peer, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + reply);
        return;
    }
    // "GET /~cddb/cddb.cgi?cmd=...&hello=...&proto=6 HTTP/1.0"
    const std::size_t q = request.find('?');
    const std::size_t end = request.find(' ', q == std::string::npos ? 0 : q);
    const std::string query = q == std::string::npos ? std::string() : request.substr(q + 1, end - q - 1);
    std::string command;
    const std::size_t cmd = query.find("cmd=");
    if (cmd != std::string::npos)
        command = urlDecode(query.substr(cmd + 4, query.find('&', cmd) - cmd - 4));
    // Blanks between the words are not counted.
    std::string words;
    for (char ch : command) {
        if (ch == ' ' && (words.empty() || words.back() == ' '))
            continue;
        words += ch;
    }
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    command = words;
    std::string reply;
    {
        std::lock_guard lock(mutex_);
        raw_.push_back(query);
        commands_.push_back(command);
        const auto found = answers_.find(command);
        reply = found != answers_.end() ? found->second : "500 Unrecognized command.\r\n";
    }
    // Waits the pace; false when the client hung up or the server stops meanwhile.
    const auto pace = [&] {
        for (int waited = 0; waited < paceMs_; waited += 20) {
            if (stop_ || hungUp(peer, 20))
                return false;
        }
        return true;
    };
    switch (behaviour) {
    case Behaviour::Slow:
        if (pace())
            sendAll(peer, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + reply);
        break;
    case Behaviour::Trickle:
        if (!sendAll(peer, "HTTP/1.0 200 OK\r\n"))
            break;
        for (int n = 0; pace() && sendAll(peer, "X-Wait: " + std::to_string(n) + "\r\n"); ++n) {
        }
        break;
    case Behaviour::Answer:
        sendAll(peer, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + reply);
        break;
    case Behaviour::Garbage:
        sendAll(peer, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>It works!</body></html>\r\n");
        break;
    case Behaviour::NotHttp:
        static constexpr char garbage[] = "\x01\x02\xff\xfe garbage\r\n\r\n\x00\x00 more";
        sendAll(peer, std::string(garbage, sizeof garbage - 1));
        break;
    case Behaviour::Silent:
        while (!stop_ && !hungUp(peer, 20)) {
        }
        break;
    case Behaviour::Close:
        break;
    }
}

} // namespace tarvex::test
