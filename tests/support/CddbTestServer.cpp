/*
 * Plays a CDDB HTTP server on a loopback port for tests. The constructor binds to a port the
 * kernel picks and starts a thread whose serve loop takes one connection at a time and hands it to
 * handle. handle reads the request, records it, and answers as behaviour_ says: GET queries become
 * a command looked up in the replies set by answer, and POSTs go to takeSubmission. takeSubmission
 * checks each submission's revision against the revisions that earlier "cddb read" replies gave
 * out. The recorded lists and maps are guarded by mutex_, and stop_ ends every wait within about
 * 20 ms.
 */
#include "support/CddbTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace tarvex::test {

namespace {

std::string urlDecode(const std::string& in)
{
    std::string out;
    // '+' becomes a blank and "%xx" becomes that byte; a '%' with fewer than two characters after
    // it is copied as it is.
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
    // A timeout and a poll error both count as not readable.
    return ::poll(&p, 1, ms) > 0;
}

bool sendAll(int peer, const std::string& data)
{
    // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE; a single send
    // that writes only part of the data counts as a failure.
    return ::send(peer, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size());
}

// Waits up to ms; true when the client has hung up (what it sends meanwhile is dropped).
bool hungUp(int peer, int ms)
{
    if (!readable(peer, ms))
        return false;
    char buffer[512];
    // recv gives 0 on an orderly close and below 0 on an error; data that is waiting means the
    // client is still there.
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
    // On any failure the constructor returns with port_ unset and no thread started. The zeroed
    // port asks the kernel for a free one, which getsockname reads back.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    // The thread is started last, so serve only ever sees a listening socket.
    thread_ = std::thread([this] { serve(); });
}

CddbTestServer::~CddbTestServer()
{
    // Every loop in serve and handle polls stop_ at least every 20 ms, so the join returns soon.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ::close(listener_);
}

void CddbTestServer::answer(const std::string& command, const std::string& reply)
{
    std::lock_guard lock(mutex_);
    // A later reply for the same command replaces the earlier one.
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
    out += "#\r\n# Disc length: " + std::to_string(e.lengthSeconds) + " seconds\r\n#\r\n# Revision: "
           + std::to_string(e.revision) + "\r\n# Submitted via: test 1.0\r\n#\r\n";
    out += "DISCID=" + e.discId + "\r\nDTITLE=" + e.artist + " / " + e.title + "\r\nDYEAR=1999\r\nDGENRE=Rock\r\n";
    for (std::size_t i = 0; i < e.tracks.size(); ++i)
        out += "TTITLE" + std::to_string(i) + "=" + e.tracks[i] + "\r\n";
    out += "EXTD=\r\n";
    for (std::size_t i = 0; i < e.tracks.size(); ++i)
        out += "EXTT" + std::to_string(i) + "=\r\n";
    out += "PLAYORDER=\r\n.\r\n";
    return out;
}

std::vector<CddbTestServer::Submission> CddbTestServer::submissions() const
{
    std::lock_guard lock(mutex_);
    return submissions_;
}

std::string CddbTestServer::discIdOf(const std::vector<int>& offsets, int lengthSeconds)
{
    // The disc id is built from the offsets in frames (75 a second). Example: offsets {150, 15000}
    // and 300 seconds give seconds 2 and 200, a digit sum of 2 + 2 = 4, a length of 300 - 2 = 298
    // = 0x12a and 2 tracks, so the id is "04012a02".
    if (offsets.empty())
        return {};
    unsigned sum = 0;
    for (int offset : offsets) {
        for (int n = offset / 75; n > 0; n /= 10)
            sum += unsigned(n % 10);
    }
    const unsigned seconds = unsigned(lengthSeconds - offsets.front() / 75);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", ((sum % 255) << 24) | ((seconds & 0xffff) << 8) | unsigned(offsets.size()));
    return text;
}

namespace {

// The value of a header line ("Name: value") of the request's head; empty when missing.
std::string header(const std::string& head, const std::string& name)
{
    std::size_t at = 0;
    // The search includes the CRLF before the name, so the request line never matches. The name
    // must match in case, and only the first match counts.
    while ((at = head.find("\r\n" + name + ": ", at)) != std::string::npos) {
        at += name.size() + 4;
        return head.substr(at, head.find("\r\n", at) - at);
    }
    return {};
}

bool validUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Sorts each lead byte into a sequence length of 1 to 4. The only further check is that
        // each following byte has the form 10xxxxxx.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        }
        i += n;
    }
    return true;
}

} // namespace

std::string CddbTestServer::takeSubmission(const std::string& request)
{
    const std::size_t split = request.find("\r\n\r\n");
    // handle only calls this once a blank line has arrived. The head keeps the CRLF of its last
    // header, so header can find the end of that value.
    const std::string head = request.substr(0, split + 2);
    const std::string body = request.substr(split + 4);
    Submission s;
    s.category = header(head, "Category");
    s.discId = header(head, "Discid");
    std::string discIdLine;
    bool inOffsets = false;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto value = [&line](const std::string& key) { return line.substr(key.size()); };
        // The offset list is every following line that starts with '#' and holds a digit; the
        // first line that doesn't (such as a bare "#") ends it.
        if (line.rfind("# Track frame offsets:", 0) == 0) {
            inOffsets = true;
            continue;
        }
        if (inOffsets) {
            const std::size_t digit = line.find_first_of("0123456789");
            if (line.rfind("#", 0) == 0 && digit != std::string::npos) {
                s.offsets.push_back(std::stoi(line.substr(digit)));
                continue;
            }
            inOffsets = false;
        }
        if (line.rfind("# Disc length:", 0) == 0)
            s.lengthSeconds = std::stoi(value("# Disc length:"));
        else if (line.rfind("# Revision:", 0) == 0)
            s.revision = std::stoi(value("# Revision:"));
        else if (line.rfind("DISCID=", 0) == 0)
            discIdLine = value("DISCID=");
        else if (line.rfind("DTITLE=", 0) == 0)
            s.dtitle = value("DTITLE=");
        else if (line.rfind("TTITLE", 0) == 0 && line.find('=') != std::string::npos)
            s.ttitles.push_back(line.substr(line.find('=') + 1));
    }
    const std::string key = s.category + " " + s.discId;
    std::lock_guard lock(mutex_);
    const auto given = revisions_.find(key);
    // With no "cddb read" of this category and disc id served, revision 0 is expected. After a
    // read that gave out revision 3, only 4 is taken.
    const int expected = given == revisions_.end() ? 0 : given->second + 1;
    if (s.revision != expected)
        s.refused = "revision " + std::to_string(s.revision) + " where " + std::to_string(expected) + " is next";
    else if (discIdOf(s.offsets, s.lengthSeconds) != s.discId || discIdLine != s.discId)
        s.refused = "the table (" + discIdOf(s.offsets, s.lengthSeconds) + ") and the DISCID line (" + discIdLine
                    + ") do not give the disc id " + s.discId;
    else if (!validUtf8(body))
        s.refused = "the record is not UTF-8";
    if (s.refused.empty())
        revisions_[key] = s.revision;
    // Refused submissions are recorded too, with their reason.
    submissions_.push_back(s);
    const auto found = answers_.find("submit");
    if (!s.refused.empty())
        return "501 Entry rejected: " + s.refused + "\r\n";
    // A reply set for "submit" replaces only the accept message, never a rejection.
    return found != answers_.end() ? found->second : "200 Entry accepted.\r\n";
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
        // Connections are handled one at a time. accepted_ and finished_ count them before and
        // after handling, so a test can wait for the server to go idle.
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
    // The behaviour is read once, so a change made while a request is running applies only to the
    // next connection.
    const Behaviour behaviour = behaviour_;
    // Close hangs up without reading, and nothing is recorded.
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
    // If the peer leaves before a blank line arrives, nothing is recorded.
    if (!readUntil([&] { return request.find("\r\n\r\n") != std::string::npos; }))
        return;
    // A submission is a POST whose body (Content-Length bytes) is the disc's record.
    if (request.rfind("POST ", 0) == 0) {
        const std::size_t head = request.find("\r\n\r\n") + 4;
        std::size_t length = 0;
        // Three spellings of the header are looked for, only inside the head, and the last one
        // found wins.
        for (const char* name : {"Content-Length: ", "Content-length: ", "content-length: "}) {
            const std::size_t at = request.find(name);
            if (at != std::string::npos && at < head)
                length = std::size_t(std::stoul(request.substr(at + std::char_traits<char>::length(name))));
        }
        // If the body arrives short, what did arrive is recorded and parsed.
        readUntil([&] { return request.size() >= head + length; });
    }
    {
        std::lock_guard lock(mutex_);
        whole_.push_back(request);
    }
    // Under any other behaviour a POST takes the GET path below.
    if (request.rfind("POST ", 0) == 0 && behaviour == Behaviour::Answer) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back("submit");
        }
        sendAll(peer, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + takeSubmission(request));
        return;
    }
    // "GET /~cddb/cddb.cgi?cmd=...&hello=...&proto=6 HTTP/1.0"
    const std::size_t q = request.find('?');
    // If no blank follows the '?', end is npos and substr takes the rest of the request.
    const std::size_t end = request.find(' ', q == std::string::npos ? 0 : q);
    const std::string query = q == std::string::npos ? std::string() : request.substr(q + 1, end - q - 1);
    std::string command;
    const std::size_t cmd = query.find("cmd=");
    if (cmd != std::string::npos)
        command = urlDecode(query.substr(cmd + 4, query.find('&', cmd) - cmd - 4));
    // Blanks between the words are not counted.
    std::string words;
    // Runs of blanks are collapsed and leading and trailing blanks dropped, so "cddb  read rock "
    // becomes "cddb read rock".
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
        // The revision of each record given out: a submission must be the next one.
        const std::size_t revision = reply.find("# Revision:");
        // Skipping the 10 characters of "cddb read " leaves "category discid", the same key
        // takeSubmission builds. stoi skips the blank that follows the 11 characters of "#
        // Revision:".
        if (command.rfind("cddb read ", 0) == 0 && reply.rfind("210", 0) == 0 && revision != std::string::npos)
            revisions_[command.substr(10)] = std::stoi(reply.substr(revision + 11));
    }
    // Waits the pace; false when the client hung up or the server stops meanwhile.
    const auto pace = [&] {
        // Waits paceMs_ in 20 ms steps and watches for the client hanging up.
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
        // The header lines never end: one more is sent after each pace until the client hangs up
        // or the server stops.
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
        // Dropping only the array's final NUL keeps the NUL bytes inside the text.
        sendAll(peer, std::string(garbage, sizeof garbage - 1));
        break;
    case Behaviour::Silent:
        // Reads and drops whatever comes, and answers nothing, until the client hangs up.
        while (!stop_ && !hungUp(peer, 20)) {
        }
        break;
    case Behaviour::Close:
        break;
    }
}

} // namespace tarvex::test
