// The frame senders: each fills TxBuf with a whole frame, sends it and arms the reply timer.

#include "link/ChangerIds.h"
#include "link/ChangerLink.h"
#include "link/ProgramPlayFile.h"

namespace tarvex {

namespace {
constexpr int FrameReplyMs = 7000;
constexpr int IdFrameReplyMs = 5000;
} // namespace

void ChangerLink::Send_Command_Frame(uint8_t cmd, uint8_t sub)
{
    TxBuf = buildCommandFrame(shared_.frame, cmd, sub);
    transmit(TxBuf);
    Start_ErrTM(FrameReplyMs);
}

void ChangerLink::Send_Title_Frame()
{
    if (isTitlePlaceholder(shared_.frame.TitleText))
        shared_.frame.TitleText.clear();
    TxBuf = buildTitleFrame(shared_.frame);
    transmit(TxBuf);
    Start_ErrTM(FrameReplyMs);
}

void ChangerLink::Send_Key_Frame(int16_t unit, int16_t group, int16_t code)
{
    TxBuf = buildKeyFrame(unit, group, code);
    transmit(TxBuf);
    Start_ErrTM(FrameReplyMs);
}

void ChangerLink::Send_Play_Frame(int16_t disc, int16_t group, int16_t track, const PlayRequestKind& kind)
{
    TxBuf = buildPlayFrame(shared_.frame.FrameUnit, disc, group, track, kind);
    transmit(TxBuf);
    Start_ErrTM(FrameReplyMs);
}

void ChangerLink::Send_PGM_List_Frame(int16_t steps, const DataFolder& folder)
{
    std::vector<ProgramStep> list;
    if (steps > 0) {
        const std::vector<QByteArray> records =
            readProgramPlayFile(programPlayFilePath(folder));
        // A record the file lacks goes out as zeros: the step count is the caller's.
        for (int k = 0; k < steps; ++k)
            list.push_back(k < int(records.size()) ? programStepFromRecord(records[size_t(k)]) : ProgramStep{});
    }
    TxBuf = buildPgmListFrame(shared_.frame.FrameUnit, list);
    transmit(TxBuf);
    Start_ErrTM(FrameReplyMs);
}

void ChangerLink::Send_PC_ID_Frame()
{
    PcIdText = QByteArray(PcIdentText);
    TxBuf = buildIdFrame(PcIdText);
    transmit(TxBuf);
    Start_ErrTM(IdFrameReplyMs);
}

} // namespace tarvex
