/*
 * Interprets short integer scripts, one at a time, against the tutorial flags. ExecTutorial does
 * nothing while the message window is open; otherwise it continues the running script or starts
 * the first one that is triggered and not yet finished. It then executes words until a message, a
 * group, an unmet wait or the end stops it. m_script and m_position carry the place from one call
 * to the next, so it has to be called repeatedly. Flags 0-31 are written straight into the
 * caller's word, the others into m_signals.
 */
#include "app/VeskTutorial.h"

#include <string>

#include "app/VeskMessageFormat.h"

namespace {

// An end has no operand, an icon has three, and a message, set, clear, wait or group message has
// one. A group is followed by its own instructions.
enum Op { kEnd = 1, kMessage = 2, kSet = 3, kClear = 4, kWait = 5, kGroup = 6, kIcon = 7, kGroupMessage = 8 };

// Word 0 is the trigger flag; a group ends at the first word that is neither
// a group message nor an icon (0 here).
// clang-format off
const int kScript1[] = {64,
    kSet, 41, kSet, 42, kSet, 43, kSet, 37, kSet, 38, kSet, 39, kSet, 133, kClear, 122, kWait, 122,
    kClear, 133, kSet, 136, kSet, 112, kClear, 97, kWait, 97, kEnd};
const int kScript2[] = {104,
    kSet, 34, kSet, 33, kSet, 35, kSet, 36, kSet, 40, kSet, 41, kSet, 42, kSet, 43, kSet, 38, kSet, 39,
    kSet, 152, kMessage, 546, kClear, 152, kSet, 153, kMessage, 549, kClear, 153,
    kSet, 154, kMessage, 547, kClear, 154, kEnd};
const int kScript3[] = {125,
    kSet, 115, kClear, 103, kWait, 103, kClear, 115, kMessage, 75, kMessage, 77, kMessage, 78, kEnd};
const int kScript4[] = {100, kEnd};
// The last wait keeps the script unfinished until flag 143 is raised, even after its three
// messages have been closed.
const int kScript5[] = {118,
    kSet, 145, kMessage, 542, kClear, 145, kSet, 146, kMessage, 549, kClear, 146,
    kSet, 147, kMessage, 544, kClear, 147, kWait, 143, kEnd};
const int kScript6[] = {124,
    kMessage, 80, kSet, 134, kMessage, 81, kClear, 134, kSet, 117, kMessage, 322, kClear, 117,
    kMessage, 416, kSet, 135, kSet, 133, kClear, 122, kWait, 122, kClear, 133,
    kSet, 136, kSet, 112, kSet, 114, kClear, 97, kWait, 97, kSet, 113, kMessage, 83, kEnd};
const int kScript7[] = {137, kEnd};
// Flag 132 is cleared directly before each wait on it, so each wait needs a new raise; without the
// second clear the first raise would satisfy both.
const int kScript8[] = {139,
    kWait, 143, kSet, 131, kClear, 132, kWait, 132, kSet, 131, kClear, 132, kWait, 132,
    kSet, 142, kSet, 140, kClear, 141, kWait, 141, kEnd};
const int kScript9[] = {149, kSet, 150, kMessage, 540, kClear, 150, kEnd};
const int kScript10[] = {155,
    kGroup, kGroupMessage, 568, kIcon, 18, 5, 1, 0,
    kGroup, kGroupMessage, 569, kIcon, 18, 7, 1, 0,
    kGroup, kGroupMessage, 570, kIcon, 18, 6, 1, 0,
    kGroup, kGroupMessage, 571, 0,
    kEnd};
// clang-format on

struct Script {
    const int* words;
    int count;
};

// The length is deduced from the array, so it follows when words are added to a script.
template <int N>
constexpr Script script(const int (&words)[N]) {
    return Script{words, N};
}

// Entry 0 is a placeholder: it makes the index equal to both the script number and its finished
// flag, and leaves 0 free to mean that no script runs.
const Script kScripts[VeskTutorial::kScriptCount + 1] = {
    {nullptr, 0},     script(kScript1), script(kScript2),  script(kScript3),
    script(kScript4), script(kScript5), script(kScript6),  script(kScript7),
    script(kScript8), script(kScript9), script(kScript10),
};

// Stands in while no host is set, so m_host can be used without a null test; its null texts become
// "" in message().
class NoHost : public VeskTutorialHost {
  public:
    const char* GetSystemMessage(int) override { return nullptr; }
    int GetCoinBalance() override { return 0; }
    bool SaveGameData() override { return false; }
};

NoHost& noHost() {
    static NoHost host;
    return host;
}

}  // namespace

VeskTutorial::VeskTutorial(uint32_t& savedFlags, VeskTutorialWindow& window)
    : m_savedFlags(savedFlags), m_window(window), m_host(&noHost()) {}

void VeskTutorial::SetHost(VeskTutorialHost* host) {
    m_host = host != nullptr ? host : &noHost();
}

bool VeskTutorial::GetTutorialFlag(int n) const {
    if (n < 0 || n >= kFlagCount) return false;
    if (n < kSavedFlagCount) return ((m_savedFlags >> n) & 1u) != 0;
    // Flag 133 gives i = 101, which is bit 5 of byte 12.
    const int i = n - kSavedFlagCount;
    return ((m_signals[i / 8] >> (i % 8)) & 1u) != 0;
}

void VeskTutorial::SetTutorialFlag(int n, bool on) {
    if (n < 0 || n >= kFlagCount) return;
    if (n < kSavedFlagCount) {
        const uint32_t bit = 1u << n;
        m_savedFlags = on ? (m_savedFlags | bit) : (m_savedFlags & ~bit);
        return;
    }
    const int i = n - kSavedFlagCount;
    const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
    m_signals[i / 8] = static_cast<uint8_t>(on ? (m_signals[i / 8] | bit) : (m_signals[i / 8] & ~bit));
}

void VeskTutorial::clearSignals() {
    for (uint8_t& b : m_signals) b = 0;
}

// Only the signals are wiped, so a finished flag set just before survives. The next ExecTutorial
// may start another script.
void VeskTutorial::EndTutorial() {
    clearSignals();
    m_script = 0;
    m_position = 0;
}

const char* VeskTutorial::message(int id) const {
    const char* text = m_host->GetSystemMessage(id);
    return text != nullptr ? text : "";
}

// Raised flags decide how the text is dressed, and the first match wins. Script 6, for example,
// raises 134 only around message 81, which gets icon 42 of texture 1, and 117 only around message
// 322, which is formatted with 85.
void VeskTutorial::showMessage(int id) {
    const char* text = message(id);
    std::string shown = text;
    int iconTexture = -1;
    int iconIndex = 0;
    const char* sub = nullptr;
    if (GetTutorialFlag(117)) {
        shown = vesk_formatMessage(text, {85});
        iconTexture = 4;
        iconIndex = 2;
    } else if (GetTutorialFlag(127)) {
        iconTexture = 1;
        iconIndex = 30;
        sub = message(320);
    } else if (GetTutorialFlag(138)) {
        iconTexture = 0;
        iconIndex = 113;
        sub = message(324);
    } else if (GetTutorialFlag(128)) {
        shown = vesk_formatMessage(text, {m_host->GetCoinBalance()});
    } else if (GetTutorialFlag(134)) {
        iconTexture = 1;
        iconIndex = 42;
    } else if (GetTutorialFlag(124) && id == 416) {
        // Flag 124 is script 6's trigger and stays up while it runs, hence the extra test on the
        // id: its other messages must not be formatted this way.
        shown = vesk_formatMessage(message(416), {message(85)});
    } else if (GetTutorialFlag(146)) {
        iconTexture = 1;
        iconIndex = 30;
    } else if (GetTutorialFlag(150)) {
        iconTexture = 1;
        iconIndex = 48;
    } else if (GetTutorialFlag(153)) {
        iconTexture = 1;
        iconIndex = 47;
    }
    m_window.StartMsgWindow(shown.c_str());
    m_window.SetMsgWindowHoldCounter(kMessageHold);
    if (iconTexture >= 0) m_window.SetMsgWindowIcon(iconTexture, iconIndex, false);
    if (sub != nullptr) m_window.SetMsgWindowSubMessage(sub);
}

void VeskTutorial::ExecTutorial() {
    if (m_window.IsMsgWindowOpen()) return;
    if (m_script == 0) {
        for (int s = 1; s <= kScriptCount; ++s) {
            const Script& sc = kScripts[s];
            // The lowest number wins when several scripts are triggered.
            if (sc.words == nullptr || GetTutorialFlag(s) || !GetTutorialFlag(sc.words[0])) continue;
            clearSignals();
            // The clearing took the trigger down too, and showMessage still tests 124 during
            // script 6. Triggers raised for other scripts at this moment are lost.
            SetTutorialFlag(sc.words[0], true);
            m_script = s;
            // Word 0 is the trigger, so execution starts at word 1.
            m_position = 1;
            break;
        }
        if (m_script == 0) return;
    }
    const Script& sc = kScripts[m_script];
    // Every built-in script ends with an end instruction; a word past the end
    // (never reached) would read as one.
    auto word = [&sc](int at) { return at < sc.count ? sc.words[at] : kEnd; };
    for (;;) {
        const int op = word(m_position);
        switch (op) {
            case kEnd:
                // The flag has to be set before saving, or the save would not show the script as
                // finished.
                SetTutorialFlag(m_script, true);
                m_host->SaveGameData();
                EndTutorial();
                return;
            case kMessage:
                // The position moves on before the return, so the next call with the window closed
                // resumes behind the message. In script 9 it goes from 3 to 5, and word 4 supplies
                // message 540.
                m_position += 2;
                showMessage(word(m_position - 1));
                return;
            case kSet:
                SetTutorialFlag(word(m_position + 1), true);
                m_position += 2;
                break;
            case kClear:
                SetTutorialFlag(word(m_position + 1), false);
                m_position += 2;
                break;
            case kWait:
                // The position stays put, so the next call tests the same wait again.
                if (!GetTutorialFlag(word(m_position + 1))) return;
                m_position += 2;
                break;
            case kGroup:
                // A group sets up one window and then returns. The first group of script 10 takes
                // the position from 2 over the message to 4, over the icon to 8 and over the
                // closing 0 to 9, where the next group begins. Its text goes straight to the
                // window, without showMessage's flag tests.
                ++m_position;
                for (;;) {
                    const int sub = word(m_position);
                    if (sub == kGroupMessage) {
                        m_window.StartMsgWindow(message(word(m_position + 1)));
                        m_window.SetMsgWindowHoldCounter(kMessageHold);
                        m_position += 2;
                    } else if (sub == kIcon) {
                        m_window.SetMsgWindowIcon(word(m_position + 1), word(m_position + 2),
                                                  word(m_position + 3) != 0);
                        m_position += 4;
                    } else {
                        ++m_position;
                        break;
                    }
                }
                return;
            // Outside a group, icons and group messages are stepped over with their operands and
            // show nothing.
            case kIcon:
                m_position += 4;
                break;
            case kGroupMessage:
                m_position += 2;
                break;
            default:
                ++m_position;
                break;
        }
    }
}
