#include "panel/PlaybackKeys.h"

#include "link/ChangerLink.h"
#include "panel/ControlTab.h"
#include "panel/KeyButton.h"

namespace tarvex {

namespace {

// The key of each cmdContinueKEY button.
constexpr int16_t kContinueKeys[4] = {KEY_SKIP_BACK, KEY_SKIP_FORWARD, KEY_SEARCH_BACK, KEY_SEARCH_FORWARD};

constexpr int kFirstRepeatMs = 1000;
constexpr int kRepeatMs = 400;
constexpr int kWatchdogRepeatMs = 500;

} // namespace

PlaybackKeys::PlaybackKeys(ChangerLink& link, ControlTab& tab, Timer& tmContinue_disable, Hooks hooks)
    : tmGoon(link.platform(), QStringLiteral("tmGoon"), kFirstRepeatMs),
      tmNot_access(link.platform(), QStringLiteral("tmNot_access"), 15000),
      m_link(link),
      m_shared(link.shared()),
      m_tmContinue_disable(tmContinue_disable),
      m_hooks(std::move(hooks))
{
    tmGoon.onTick = [this] { tmGoon_Timer(); };
    tmNot_access.onTick = [this] { tmNot_access_Timer(); };
    m_tmContinue_disable.onTick = [this] { tmContinue_disable_Timer(); };

    QObject::connect(tab.cmdPlay, &KeyButton::clicked, &m_receiver, [this] { cmdPlay_Click(); });
    QObject::connect(tab.cmdStop, &KeyButton::clicked, &m_receiver, [this] { cmdStop_Click(); });
    QObject::connect(tab.cmdPause, &KeyButton::clicked, &m_receiver, [this] { cmdPause_Click(); });
    QObject::connect(tab.cmdRandom, &KeyButton::clicked, &m_receiver, [this] { cmdRandom_Click(); });
    QObject::connect(tab.cmdRepeat, &KeyButton::clicked, &m_receiver, [this] { cmdRepeat_Click(); });
    for (int i = 0; i < 4; ++i) {
        KeyButton* key = tab.cmdContinueKEY[size_t(i)];
        QObject::connect(key, &KeyButton::mouseDown, &m_receiver, [this, i] { cmdContinueKEY_MouseDown(i); });
        QObject::connect(key, &KeyButton::mouseUp, &m_receiver, [this, i] { cmdContinueKEY_MouseUp(i); });
    }
}

PlaybackKeys::~PlaybackKeys()
{
    m_tmContinue_disable.onTick = nullptr;
}

// ---- Keys ------------------------------------------------------------------------------

void PlaybackKeys::cmdPlay_Click()
{
    sendClickKey(KEY_PLAY);
}

void PlaybackKeys::cmdStop_Click()
{
    sendClickKey(KEY_STOP);
}

void PlaybackKeys::cmdPause_Click()
{
    sendClickKey(KEY_PAUSE);
}

void PlaybackKeys::cmdRandom_Click()
{
    sendClickKey(KEY_RANDOM);
}

void PlaybackKeys::cmdRepeat_Click()
{
    sendClickKey(KEY_REPEAT);
}

LineClaim PlaybackKeys::claimLineForKey()
{
    // Waiting for the line here would wait inside the exchange that owns it.
    if (!m_link.lineFreeForHandler())
        return LineClaim();
    return LineClaim::ifFree(m_link, LineClaim::Use::Audio);
}

void PlaybackKeys::keyExchange(LineClaim claim, int16_t code)
{
    m_link.Key_Code_Output(claim, m_shared.status.UnitNo, KEY_GROUP, code);
}

void PlaybackKeys::sendClickKey(int16_t code)
{
    LineClaim claim = claimLineForKey();
    if (!claim)
        return;
    const FormBusyScope busy(m_shared.FormBusy);
    keyExchange(std::move(claim), code);
}

void PlaybackKeys::cmdContinueKEY_MouseDown(int Index)
{
    if (m_tmContinue_disable.enabled() || Index < 0 || Index > 3 || !m_link.lineFreeForHandler())
        return;
    // Any press ends a repeat still running; a skip key starts its own before its first
    // frame goes out.
    tmGoon.stop();
    if (Index <= 1) {
        SkipRepeatForward = Index == 1 ? 1 : 0;
        tmGoon.setInterval(kFirstRepeatMs);
        tmGoon.start();
    }
    if (LineClaim claim = claimLineForKey())
        keyExchange(std::move(claim), kContinueKeys[Index]);
}

void PlaybackKeys::cmdContinueKEY_MouseUp(int)
{
    tmGoon.stop();
    if (m_hooks.tm_display_Timer)
        m_hooks.tm_display_Timer();
}

void PlaybackKeys::tmGoon_Timer()
{
    if (!tmGoon.enabled())
        return;
    tmGoon.stop();
    const int16_t code = SkipRepeatForward ? KEY_SKIP_FORWARD : KEY_SKIP_BACK;
    tmGoon.setInterval(kRepeatMs);
    tmGoon.start();
    // An owned line skips this tick; the next one tries again.
    if (LineClaim claim = claimLineForKey())
        keyExchange(std::move(claim), code);
}

void PlaybackKeys::tmContinue_disable_Timer()
{
    m_tmContinue_disable.stop();
}

// ---- Input lock ------------------------------------------------------------------------

void PlaybackKeys::Access_inhibit(int16_t interval)
{
    // The lock marks the window busy unless a sequence does already (a disc choice, which
    // ends its mark with its send): its end then never takes that sequence's mark away.
    if (!m_shared.FormBusy && !m_lockBusy)
        m_lockBusy.emplace(m_shared.FormBusy);
    tmNot_access.setInterval(interval);
    tmNot_access.start();
    if (m_hooks.setMainContentEnabled)
        m_hooks.setMainContentEnabled(false);
}

void PlaybackKeys::Access_Enable()
{
    m_lockBusy.reset();
    tmNot_access.stop();
    if (m_hooks.setMainContentEnabled)
        m_hooks.setMainContentEnabled(true);
}

void PlaybackKeys::tmNot_access_Timer()
{
    if (m_shared.status.DiscReady != 1) {
        tmNot_access.setInterval(kWatchdogRepeatMs);
        return;
    }
    // The lock itself (FormBusy, the watchdog) stays until Access_Enable.
    if (m_hooks.setMainContentEnabled)
        m_hooks.setMainContentEnabled(true);
}

} // namespace tarvex
