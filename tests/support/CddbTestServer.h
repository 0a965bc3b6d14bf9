#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::test {

// A CDDB server on 127.0.0.1 speaking the CDDB HTTP protocol (cmd=cddb+query / cddb+read
// with hello and proto on the query path), on a thread of its own so that a client blocked
// in a request can be answered. Each request gets the answer for its command ("cddb query
// ..." decoded), or the behaviour set for all requests.
class CddbTestServer {
public:
    enum class Behaviour {
        Answer,   // the answers below; an unknown command gets "500 Unrecognized command."
        Garbage,  // an HTTP answer whose body is no CDDB answer
        NotHttp,  // bytes that are no HTTP at all
        Close,    // closes the connection without a word
        Silent,   // reads the request and never answers
        Slow,     // the answers below, each after the pace
        Trickle,  // an HTTP head that never ends: one header line each pace, for ever
    };

    CddbTestServer();
    ~CddbTestServer();
    CddbTestServer(const CddbTestServer&) = delete;
    CddbTestServer& operator=(const CddbTestServer&) = delete;

    int port() const { return port_; }

    void setBehaviour(Behaviour behaviour) { behaviour_ = behaviour; }
    // The pace of Slow and Trickle.
    void setPaceMs(int ms) { paceMs_ = ms; }
    // Connections taken so far, and those whose client has hung up or been answered.
    int accepted() const { return accepted_; }
    int finished() const { return finished_; }
    // The CDDB answer (status line and body, CR LF line ends) for a command.
    void answer(const std::string& command, const std::string& reply);
    // Serves one match with these titles: "cddb query" answers 200, "cddb read" the record.
    // Texts are UTF-8, as protocol level 6 sends them.
    struct Entry {
        std::string category;
        std::string discId;
        std::string artist;
        std::string title;
        std::vector<std::string> tracks;
        std::vector<int> offsets;
        int lengthSeconds = 0;
        int revision = 0;
    };
    static std::string queryLine(const Entry& entry); // "rock 0b025602 Artist / Title"
    static std::string record(const Entry& entry);    // the "cddb read" answer

    // A submission as the server took it in, and why it refused it (empty: taken). The
    // server takes a record only as the next revision of the one it gave for the disc
    // ("cddb read"), or as revision 0 of a disc it never gave, and only when its frame
    // offsets and length give the disc id it is sent under (header and DISCID line) and
    // its text is UTF-8. The revision of a record taken is the one the disc holds from then on.
    struct Submission {
        std::string category;
        std::string discId;
        int revision = -1;
        std::vector<int> offsets;
        int lengthSeconds = 0;
        std::string dtitle;
        std::vector<std::string> ttitles;
        std::string refused;
    };
    std::vector<Submission> submissions() const;
    // The disc id of a table: frame offsets of the tracks and the length in seconds.
    static std::string discIdOf(const std::vector<int>& offsets, int lengthSeconds);

    // The decoded commands of the requests so far ("submit" for a submission, answered with
    // the reply set for "submit"), and their raw query strings.
    std::vector<std::string> commands() const;
    std::vector<std::string> rawRequests() const;
    // Each request whole: request line, headers and, for a submission, the body.
    std::vector<std::string> wholeRequests() const;

private:
    void serve();
    void handle(int peer);
    // Checks a submission (headers and body), keeps it and answers it.
    std::string takeSubmission(const std::string& request);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<Behaviour> behaviour_{Behaviour::Answer};
    std::atomic<int> paceMs_{1000};
    std::atomic<int> accepted_{0};
    std::atomic<int> finished_{0};
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> commands_;
    std::vector<std::string> raw_;
    std::vector<std::string> whole_;
    std::vector<Submission> submissions_;
    std::map<std::string, int> revisions_; // "category discid": the revision given out
    std::thread thread_;
};

} // namespace tarvex::test
