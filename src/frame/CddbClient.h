#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tarvex {

// Who the program is to the CDDB server (the hello of every request).
struct CddbIdentity {
    QString clientName;
    QString clientVersion;
};

// The CDDB server, spoken to over HTTP.
struct CddbServer {
    QString host = QStringLiteral("gnudb.gnudb.org");
    int port = 80;
    QString queryPath = QStringLiteral("/~cddb/cddb.cgi");
    int timeoutSeconds = 10;
};

// What the user sets for CDDB: the server (none: the one the program was set up with),
// the sender's e-mail address of submissions, the music browser's address and the HTTP
// proxy between the program and the server. No proxy name means a direct connection.
struct CddbLookupOptions {
    QString proxyName;
    int proxyPort = 0;   // 0: the proxy's usual port
    QString clientName;  // the user's name at the proxy
    QString password;    // the user's password at the proxy; never written to a plain file
    QString serverHost{};
    int serverPort = 0;       // 0: the server's usual port
    QString submitAddress{};  // none: submissions cannot be made
    QString browserAddress{}; // none: the server's own pages

    bool operator==(const CddbLookupOptions&) const = default;
};

// A disc as the CDDB database holds it. Texts are in the system's code page (Windows-1252).
// A candidate of a query carries only its identifying texts (category and disc id), title
// and artist; a full record also its tracks.
struct CddbDiscRecord {
    QByteArray category;
    QByteArray discId;        // 8 hexadecimal digits
    QByteArray title;
    QByteArray artist;
    QByteArray genre;
    int year = 0;
    QByteArray extendedData;
    std::vector<QByteArray> trackTitles;
    // The table of contents the record was looked up with: the frame position of each
    // track and the disc's length in seconds (what a submission needs).
    std::vector<int> frameOffsets;
    int lengthSeconds = 0;
    // The revision the server gave the record; -1 for a record it did not give (a new
    // disc). A submission sends the next one.
    int revision = -1;
    // The texts as the server sent them (UTF-8), for a submission to send back unchanged
    // what the user did not change; empty for a record not read from the server.
    struct ServerTexts {
        QByteArray title;
        QByteArray artist;
        QByteArray genre;
        QByteArray extendedData;
        std::vector<QByteArray> trackTitles;
        bool operator==(const ServerTexts&) const = default;
    } serverTexts;
    // What the code page could not keep of the texts: the characters that became "?"
    // (each once), and whether a byte-order mark before a text was dropped.
    QString replaced;
    bool byteOrderMarkDropped = false;

    bool hasIdentity() const { return !category.isEmpty() || !discId.isEmpty(); }
    bool operator==(const CddbDiscRecord&) const = default;
};

// The answer of a lookup by table of contents.
struct CddbQueryAnswer {
    static constexpr int Several = 2;
    static constexpr int OneMatch = 3;
    static constexpr int NothingFound = 0;

    int status = NothingFound;
    CddbDiscRecord match;                   // OneMatch: the full record
    std::vector<CddbDiscRecord> candidates; // Several: the candidates to choose from
    // Why the server could not answer (unreachable, timed out, nonsense); empty when it
    // answered, also when it knew no match.
    QString error;
    // The wait was given up (the cancel check held): nothing is known of the disc.
    bool cancelled = false;
};

// The frame positions of the tracks and the lead-out, as the TOC string gives them
// ("150 20260 45000"). Empty when the text is not such a table (fewer than two numbers,
// a number out of range or not rising).
std::vector<int> parseTocString(const QByteArray& tocString);

// A text of the server (UTF-8) in the code page: a leading byte-order mark is dropped and a
// character the code page lacks becomes "?"; what was dropped or replaced is added to
// record's notes when record is given.
QByteArray cddbTextKept(const QByteArray& utf8, CddbDiscRecord* record = nullptr);
// The UTF-8 text a submission sends for text: the server's own when text is what the
// code page kept of it (the user did not change it), else text itself.
QByteArray cddbTextToSend(const QByteArray& text, const QByteArray& serverText);

// A record for the disc of a TOC string with no titles yet: its tracks, frame offsets,
// length and CDDB disc id. Empty (no disc id) when the text is not a table.
CddbDiscRecord cddbRecordForToc(const QByteArray& tocString);

// Every CDDB call of the program goes through this client, from the UI thread, one at a
// time. The lookups by table of contents join it with the CDDB lookup itself. The program's
// client runs the calls that reach the server off the UI thread (CddbWorkerClient).
class CddbClient {
public:
    virtual ~CddbClient() = default;

    virtual void setClientIdentity(const CddbIdentity& identity) = 0;
    // The server the program is set up with; the user's server of the options overrides it.
    virtual void setServer(const CddbServer& server) = 0;
    // The server in force.
    virtual CddbServer server() const = 0;

    // The options in force: until new ones are set, those kept from an earlier start.
    virtual CddbLookupOptions lookupOptions() = 0;
    // Puts the options in force for the session and keeps them for later starts. False when
    // not everything could be kept (no keyring took the password): what was set still
    // serves this session.
    virtual bool setLookupOptions(const CddbLookupOptions& options) = 0;

    // The user-registration query: 1 when the user may look discs up, 0 when not. Called with
    // prompt 1 the client deals with the user's registration itself; its answer is not used.
    virtual int userRegistration(int prompt) = 0;

    // Looks a disc up by its TOC string. Returns within the server's time-out.
    virtual CddbQueryAnswer lookupByToc(const QByteArray& tocString) = 0;
    // The full record of a candidate (by its category and disc id). False, with *error,
    // when the server does not deliver it.
    virtual bool readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error) = 0;
    // Sends a record to the server's submission address. False, with *error, when the
    // server does not take it.
    virtual bool submitDisc(const CddbDiscRecord& record, QString* error) = 0;

    // While set and holding, a call that waits for the server gives up: its late answer is
    // dropped, a lookup answers `cancelled`, the others false. A client that answers at
    // once has nothing to give up.
    virtual void setCancelCheck(std::function<bool()> cancelled) { (void)cancelled; }
    // The program is closing: a call that waits for the server gives up at once, and so
    // does every later one.
    virtual void giveUpWaiting() {}
    // True while a call waits for the server (the UI thread runs events meanwhile).
    virtual bool waitingForServer() const { return false; }
    // A client for one call on another thread, holding its own copy of the settings, so
    // that a call given up and still running touches nothing of this one. Null: the call
    // runs on this client itself.
    virtual std::shared_ptr<CddbClient> callCopy() { return nullptr; }
};

} // namespace tarvex
