#pragma once

#include "link/Shared.h"
#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "titles/DiscListFile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <string>
#include <vector>

// The changer's title memory as the disc list rebuild reads it: the all-disc-titles read
// writes "alldisc.txt" as the title reception does (through the line writer), the track
// range read answers for the disc asked about. Every call is logged with the request
// frame it saw and whether the READ bracket was held.
struct FakeDiscListReads {
    struct Disc {
        int n;
        QByteArray title;
        int kind = 32, userFile = 0, musicType = 0;
    };

    explicit FakeDiscListReads(tarvex::Shared& s) : shared(s) {}

    tarvex::Shared& shared;
    std::vector<Disc> discs;
    QByteArray rawTail;          // bytes added after the records, as they stand
    bool failTitles = false;
    bool failTrackRange = false;
    int16_t groups = 1, minTno = 1, maxTno = 12;
    std::vector<std::string> log;
    int held = 0;

    // The line as the reads' claims take it: held counts the claims held.
    struct Line : tarvex::LineOwner {
        explicit Line(FakeDiscListReads& r) : reads(r) {}
        FakeDiscListReads& reads;
        bool lineFreeNow() override { return reads.shared.TarminalState == tarvex::TARMINAL_FREE; }
        bool lineFreeAfterWait() override { return lineFreeNow(); }
        void takeLine(int16_t owner) override
        {
            ++reads.held;
            reads.shared.TarminalState = owner;
        }
        void releaseLine() override
        {
            --reads.held;
            reads.shared.TarminalState = tarvex::TARMINAL_FREE;
        }
    } line{*this};

    tarvex::DiscListReads reads()
    {
        tarvex::DiscListReads r;
        r.claimLine = [this] { return tarvex::LineClaim::take(line, tarvex::LineClaim::Use::Read); };
        r.Read_Changer_Text_to_File = [this](const tarvex::LineClaim& claim, const tarvex::TitleRequest& f,
                                             const QString& target, QString*) {
            // Every read starts from item 0.
            log.push_back("text kind " + std::to_string(f.dataKind) + " total " + std::to_string(f.itemTotal)
                          + " unit " + std::to_string(f.unit) + " disc " + std::to_string(f.discNo) + " group "
                          + std::to_string(f.groupNo) + " item 0 to " + QFileInfo(target).fileName().toStdString()
                          + (held == 1 && claim ? " held" : " NOT HELD"));
            if (f.dataKind == 1 && failTitles)
                return false;
            if (f.dataKind == 1) {
                tarvex::LineWriter out;
                for (const Disc& s : discs) {
                    out.line("##" + QByteArray::number(s.n));
                    out.line(s.title);
                    out.plain(s.kind);
                    out.plain(s.userFile);
                    out.plain(s.musicType);
                }
                tarvex::writeFileAtomic(target, out.content() + rawTail);
            }
            return true;
        };
        r.Read_MinMax_TNO = [this](const tarvex::LineClaim& claim, int16_t, int16_t disc, int16_t& g, int16_t& lo,
                                   int16_t& hi, int16_t& kind) {
            log.push_back("track range disc " + std::to_string(disc) + (held == 1 && claim ? " held" : " NOT HELD"));
            if (failTrackRange)
                return false;
            g = groups;
            lo = minTno;
            hi = maxTno;
            kind = 32;
            return true;
        };
        return r;
    }
};
