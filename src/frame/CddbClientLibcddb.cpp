#include "frame/CddbClientLibcddb.h"

#include "frame/CddbProxySettings.h"
#include "platform/Codec.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cddb/cddb.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace tarvex {

CddbClientLibcddb::CddbClientLibcddb(CddbProxySettings& kept) : kept_(kept)
{
    // libcddb writes to sockets without MSG_NOSIGNAL: a server that hangs up mid-request
    // must give a failed request, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

CddbClientLibcddb::~CddbClientLibcddb() = default;

void CddbClientLibcddb::setClientIdentity(const CddbIdentity& identity)
{
    identity_ = identity;
}

void CddbClientLibcddb::setServer(const CddbServer& server)
{
    server_ = server;
}

CddbServer CddbClientLibcddb::server() const
{
    CddbServer in = server_;
    if (options_ && !options_->serverHost.isEmpty()) {
        in.host = options_->serverHost;
        if (options_->serverPort > 0 && options_->serverPort <= 65535)
            in.port = options_->serverPort;
    }
    return in;
}

CddbLookupOptions CddbClientLibcddb::lookupOptions()
{
    if (!options_)
        options_ = kept_.load();
    return *options_;
}

bool CddbClientLibcddb::setLookupOptions(const CddbLookupOptions& options)
{
    // Unchanged options are not written again (no keyring prompt at every start).
    if (options == lookupOptions())
        return allKept_;
    options_ = options;
    allKept_ = kept_.save(options);
    return allKept_;
}

std::shared_ptr<CddbClient> CddbClientLibcddb::callCopy()
{
    // The options are loaded here, on the caller's thread; the copy never reads kept_.
    (void)lookupOptions();
    return std::make_shared<CddbClientLibcddb>(*this);
}

int CddbClientLibcddb::userRegistration(int)
{
    return 1;
}

void CddbClientLibcddb::ConnectionDeleter::operator()(cddb_conn_s* connection) const
{
    cddb_destroy(connection);
}

CddbClientLibcddb::Connection CddbClientLibcddb::openConnection()
{
    Connection connection(cddb_new());
    if (!connection)
        return nullptr;
    cddb_conn_t* c = connection.get();
    const CddbLookupOptions options = lookupOptions();
    const CddbServer in = server();
    cddb_cache_disable(c);
    cddb_http_enable(c);
    cddb_set_server_name(c, in.host.toUtf8().constData());
    cddb_set_server_port(c, in.port);
    cddb_set_http_path_query(c, in.queryPath.toUtf8().constData());
    // The library counts its deadline in whole seconds of the clock, so a wait of N seconds
    // can end up to a second early (a 1-second one at once when the second turns): it gets
    // one more, and the caller's own deadline (the worker's) holds the wait to N.
    cddb_set_timeout(c, unsigned(std::max(1, in.timeoutSeconds) + 1));
    cddb_set_buf_size(c, kLineBytes);
    if (!identity_.clientName.isEmpty())
        cddb_set_client(c, identity_.clientName.toUtf8().constData(), identity_.clientVersion.toUtf8().constData());

    if (!options.proxyName.isEmpty()) {
        cddb_http_proxy_enable(c);
        cddb_set_http_proxy_server_name(c, options.proxyName.toUtf8().constData());
        // Without a usable port libcddb keeps its usual proxy port (8080).
        if (options.proxyPort > 0 && options.proxyPort <= 65535)
            cddb_set_http_proxy_server_port(c, options.proxyPort);
        if (!options.clientName.isEmpty() || !options.password.isEmpty())
            cddb_set_http_proxy_credentials(c, options.clientName.toUtf8().constData(),
                                            options.password.toUtf8().constData());
    }
    return connection;
}


namespace {

struct DiscDeleter {
    void operator()(cddb_disc_t* disc) const { cddb_disc_destroy(disc); }
};
using Disc = std::unique_ptr<cddb_disc_t, DiscDeleter>;

// The server speaks UTF-8 (protocol level 6); the program keeps its own code page, and the
// record notes what it could not keep.
QByteArray serverText(const char* utf8)
{
    return utf8 ? QByteArray(utf8) : QByteArray();
}

QString failure(cddb_conn_t* c)
{
    return QStringLiteral("The CDDB server could not be reached or gave no usable answer (%1).")
        .arg(QString::fromUtf8(cddb_error_str(cddb_errno(c))));
}

QString lineTooLong()
{
    return QStringLiteral("The CDDB server's record could not be read whole (a line longer than %1 bytes): it is "
                          "not used.")
        .arg(CddbClientLibcddb::kLineBytes);
}

// Why a record read is not whole: a value that (with its key) filled the library's line
// buffer may have been cut (the library takes what did not fit for lines of their own, and
// a cut line can end the parse), or a track has no title line.
QString notWhole(cddb_disc_t* disc)
{
    // Room for the longest key ("TTITLE99=") and an artist's " / ".
    constexpr size_t kLongestValue = CddbClientLibcddb::kLineBytes - 32;
    const auto tooLong = [](const char* value) { return value && std::strlen(value) >= kLongestValue; };
    bool cut = tooLong(cddb_disc_get_title(disc)) || tooLong(cddb_disc_get_artist(disc))
               || tooLong(cddb_disc_get_ext_data(disc));
    int missing = 0;
    int number = 0;
    for (cddb_track_t* track = cddb_disc_get_track_first(disc); track; track = cddb_disc_get_track_next(disc)) {
        ++number;
        cut = cut || tooLong(cddb_track_get_title(track)) || tooLong(cddb_track_get_artist(track));
        if (!missing && !cddb_track_get_title(track))
            missing = number;
    }
    if (cut)
        return lineTooLong();
    if (missing)
        return QStringLiteral("The CDDB server's record has no title line for track %1: it is not used.").arg(missing);
    return {};
}

// Why the record's lines as the library read them cannot be used: text that is not UTF-8,
// a line the library could not read whole, or a record that ended before its end mark.
QString notReadable(const QByteArray& lines)
{
    const QList<QByteArray> split = lines.split('\n');
    // The library takes a record cut short (a time-out, a closed connection) for a whole one.
    if (!lines.isEmpty() && (split.size() < 2 || split[split.size() - 2] != "."))
        return QStringLiteral("The CDDB server's answer ended before its record did: it is not used.");
    // A record or a line cut first: the cut may fall inside a character.
    for (const QByteArray& line : split) {
        if (std::size_t(line.size()) + 1 >= CddbClientLibcddb::kLineBytes)
            return lineTooLong();
    }
    for (const QByteArray& line : split) {
        if (!QByteArrayView(line).isValidUtf8())
            return QStringLiteral("The CDDB server's record is not UTF-8 text (as the CDDB protocol sends it): it "
                                  "is not used.");
    }
    return {};
}

// A disc holding the identifying texts and titles of a query match or a read record.
CddbDiscRecord recordOf(cddb_disc_t* disc, bool withTracks)
{
    CddbDiscRecord record;
    CddbDiscRecord::ServerTexts& sent = record.serverTexts;
    const auto keep = [&record](const QByteArray& utf8) { return cddbTextKept(utf8, &record); };
    record.category = cddbTextKept(serverText(cddb_disc_get_category_str(disc)));
    record.discId = QByteArray::number(cddb_disc_get_discid(disc), 16).rightJustified(8, '0');
    sent.title = serverText(cddb_disc_get_title(disc));
    sent.artist = serverText(cddb_disc_get_artist(disc));
    sent.genre = serverText(cddb_disc_get_genre(disc));
    sent.extendedData = serverText(cddb_disc_get_ext_data(disc));
    record.title = keep(sent.title);
    record.artist = keep(sent.artist);
    record.genre = cddbTextKept(sent.genre);
    record.extendedData = cddbTextKept(sent.extendedData);
    record.year = int(cddb_disc_get_year(disc));
    record.lengthSeconds = int(cddb_disc_get_length(disc));
    if (withTracks) {
        record.revision = int(cddb_disc_get_revision(disc));
        const char* discArtist = cddb_disc_get_artist(disc);
        for (cddb_track_t* track = cddb_disc_get_track_first(disc); track; track = cddb_disc_get_track_next(disc)) {
            // libcddb splits a track title "Artist / Title" into a track artist and a title;
            // the title file keeps the text as the record had it. A track without an artist
            // of its own answers with the disc's very string.
            const char* trackArtist = cddb_track_get_artist(track);
            QByteArray title = serverText(cddb_track_get_title(track));
            if (trackArtist && trackArtist != discArtist)
                title = serverText(trackArtist) + " / " + title;
            sent.trackTitles.push_back(title);
            record.trackTitles.push_back(keep(title));
            record.frameOffsets.push_back(cddb_track_get_frame_offset(track));
        }
    } else {
        sent = {};
    }
    return record;
}

Disc discOf(const std::vector<int>& offsets, int lengthSeconds)
{
    Disc disc(cddb_disc_new());
    if (!disc)
        return nullptr;
    for (int offset : offsets) {
        cddb_track_t* track = cddb_track_new();
        if (!track)
            return nullptr;
        cddb_track_set_frame_offset(track, offset);
        cddb_disc_add_track(disc.get(), track);
    }
    cddb_disc_set_length(disc.get(), unsigned(lengthSeconds));
    return disc;
}

// The record's lines as the library reads them, from the copy it writes of each line when
// given a folder to keep records in (a new empty one for each read, so nothing is ever read
// from it).
class RecordLines {
public:
    explicit RecordLines(cddb_conn_t* c)
    {
        if (folder_.isValid() && cddb_cache_set_dir(c, QFile::encodeName(folder_.path()).constData()))
            cddb_cache_enable(c);
    }
    QByteArray lines() const
    {
        QByteArray all;
        QDirIterator it(folder_.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

private:
    QTemporaryDir folder_;
};

std::size_t length(const char* text)
{
    return text ? std::strlen(text) : 0;
}

std::size_t digits(long n)
{
    return std::size_t(QByteArray::number(qlonglong(n)).size());
}

// The bytes of the record libcddb writes for a submission (its xmcd layout).
std::size_t xmcdSize(cddb_disc_t* d, const CddbIdentity& identity)
{
    // Without a client name of ours libcddb names itself.
    const std::size_t client = identity.clientName.isEmpty()
                                   ? std::strlen("libcddb 1.3.2")
                                   : std::size_t(identity.clientName.toUtf8().size() + 1
                                                 + identity.clientVersion.toUtf8().size());
    std::size_t size = std::strlen("# xmcd\n#\n# Track frame offsets:\n");
    int tracks = 0;
    for (cddb_track_t* t = cddb_disc_get_track_first(d); t; t = cddb_disc_get_track_next(d), ++tracks) {
        size += std::max<std::size_t>(8, digits(cddb_track_get_frame_offset(t))) + 6; // "#    %8d\n"
        const std::size_t title = length(cddb_track_get_title(t));
        size += 8 + digits(tracks) + title;                                            // "TTITLEn=...\n"
        size += 6 + digits(tracks) + length(cddb_track_get_ext_data(t));               // "EXTTn=...\n"
    }
    size += 2 + 15 + std::max<std::size_t>(6, digits(cddb_disc_get_length(d))) + 9;    // "#\n# Disc length: %6d seconds\n"
    size += 2 + 12 + std::max<std::size_t>(8, digits(cddb_disc_get_revision(d))) + 1;  // "#\n# Revision: %8d\n"
    size += 17 + client + 3;                                                          // "# Submitted via: ...\n#\n"
    size += 16;                                                                       // "DISCID=%08x\n"
    size += 11 + length(cddb_disc_get_artist(d)) + length(cddb_disc_get_title(d));    // "DTITLE=a / t\n"
    size += 7 + (cddb_disc_get_year(d) ? digits(cddb_disc_get_year(d)) : 0);          // "DYEAR=...\n"
    const char* genre = cddb_disc_get_genre(d);
    size += 8 + (genre && *genre ? std::strlen(genre) : length(cddb_disc_get_category_str(d))); // "DGENRE=...\n"
    size += 6 + length(cddb_disc_get_ext_data(d));                                   // "EXTD=...\n"
    size += 11;                                                                       // "PLAYORDER=\n"
    return size;
}

} // namespace

CddbQueryAnswer CddbClientLibcddb::lookupByToc(const QByteArray& tocString)
{
    CddbQueryAnswer answer;
    const CddbDiscRecord wanted = cddbRecordForToc(tocString);
    if (wanted.discId.isEmpty()) {
        answer.error = QStringLiteral("The disc's table of contents cannot be looked up.");
        return answer;
    }
    Connection connection = openConnection();
    Disc disc = discOf(wanted.frameOffsets, wanted.lengthSeconds);
    if (!connection || !disc) {
        answer.error = QStringLiteral("The CDDB client could not be set up.");
        return answer;
    }
    cddb_conn_t* c = connection.get();
    const int matches = cddb_query(c, disc.get());
    if (matches < 0) {
        answer.error = failure(c);
        return answer;
    }
    if (matches == 0)
        return answer;
    if (matches == 1) {
        CddbDiscRecord full;
        QString error;
        if (!readFullRecord(recordOf(disc.get(), false), full, &error)) {
            answer.error = error;
            return answer;
        }
        answer.status = CddbQueryAnswer::OneMatch;
        answer.match = full;
        return answer;
    }
    answer.candidates.push_back(recordOf(disc.get(), false));
    while (answer.candidates.size() < std::size_t(matches) && cddb_query_next(c, disc.get()))
        answer.candidates.push_back(recordOf(disc.get(), false));
    answer.status = CddbQueryAnswer::Several;
    return answer;
}

bool CddbClientLibcddb::readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    bool idOk = false;
    const unsigned discId = candidate.discId.toUInt(&idOk, 16);
    if (!idOk || candidate.category.isEmpty())
        return fail(QStringLiteral("The CDDB record chosen names no disc."));
    Connection connection = openConnection();
    Disc disc(cddb_disc_new());
    if (!connection || !disc)
        return fail(QStringLiteral("The CDDB client could not be set up."));
    cddb_disc_set_category_str(disc.get(), candidate.category.constData());
    cddb_disc_set_discid(disc.get(), discId);
    const RecordLines lines(connection.get());
    const bool read = cddb_read(connection.get(), disc.get()) == 1;
    // The lines tell why a record is unusable better than what the library made of them:
    // a line that is not UTF-8 does not match its patterns and reads as a missing title.
    if (const QString why = notReadable(lines.lines()); !why.isEmpty())
        return fail(why);
    if (!read)
        return fail(failure(connection.get()));
    if (const QString why = notWhole(disc.get()); !why.isEmpty())
        return fail(why);
    CddbDiscRecord record = recordOf(disc.get(), true);
    if (record.trackTitles.empty())
        return fail(QStringLiteral("The CDDB server sent a record without tracks."));
    full = record;
    return true;
}

bool CddbClientLibcddb::submitDisc(const CddbDiscRecord& record, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString submitAddress = lookupOptions().submitAddress;
    if (submitAddress.isEmpty())
        return fail(QStringLiteral("No e-mail address is set for CDDB submissions (CDDB2, Options)."));
    bool idOk = false;
    const unsigned discId = record.discId.toUInt(&idOk, 16);
    if (!idOk || record.frameOffsets.empty() || record.trackTitles.size() != record.frameOffsets.size())
        return fail(QStringLiteral("The disc record is not complete enough to be sent."));
    Connection connection = openConnection();
    Disc disc = discOf(record.frameOffsets, record.lengthSeconds);
    if (!connection || !disc)
        return fail(QStringLiteral("The CDDB client could not be set up."));
    cddb_conn_t* c = connection.get();
    QString submitPath = server().queryPath;
    submitPath = submitPath.left(submitPath.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("submit.cgi");
    cddb_set_http_path_submit(c, submitPath.toUtf8().constData());
    if (!cddb_set_email_address(c, submitAddress.toUtf8().constData()))
        return fail(QStringLiteral("The e-mail address for CDDB submissions is not valid."));
    cddb_disc_t* d = disc.get();
    cddb_disc_set_category_str(d, record.category.isEmpty() ? "misc" : record.category.constData());
    cddb_disc_set_discid(d, discId);
    // The record read with the user's changes, as its next revision (a new disc: 0); what
    // the user did not change goes back as the server sent it.
    cddb_disc_set_revision(d, unsigned(std::max(-1, record.revision) + 1));
    const CddbDiscRecord::ServerTexts& sent = record.serverTexts;
    cddb_disc_set_title(d, cddbTextToSend(record.title, sent.title).constData());
    cddb_disc_set_artist(d, cddbTextToSend(record.artist, sent.artist).constData());
    cddb_disc_set_genre(d, cddbTextToSend(record.genre, sent.genre).constData());
    if (!record.extendedData.isEmpty())
        cddb_disc_set_ext_data(d, cddbTextToSend(record.extendedData, sent.extendedData).constData());
    cddb_disc_set_year(d, unsigned(std::max(0, record.year)));
    std::size_t i = 0;
    for (cddb_track_t* track = cddb_disc_get_track_first(d); track; track = cddb_disc_get_track_next(d), ++i)
        cddb_track_set_title(track, cddbTextToSend(record.trackTitles[i],
                                                   i < sent.trackTitles.size() ? sent.trackTitles[i] : QByteArray())
                                        .constData());
    // libcddb builds the record in a buffer of its own of kSubmitBytes and writes past its
    // end for a longer one: such a record is not handed to it.
    const std::size_t size = xmcdSize(d, identity_);
    if (size >= kSubmitBytes)
        return fail(QStringLiteral("The disc record is too long to be sent: %1 bytes, where the CDDB client sends up "
                                   "to %2. Shorten its titles.")
                        .arg(size)
                        .arg(kSubmitBytes - 1));
    if (cddb_write(c, d) != 1)
        return fail(failure(c));
    return true;
}

} // namespace tarvex
