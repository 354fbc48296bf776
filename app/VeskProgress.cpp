/*
 * Applies play results, rewards and unlocks to the save tables, and builds the avatar texts from
 * master data, saved versions and system messages. A level-up runs from LevelUpPlayer through
 * GetLevelUpBonus to applyBonus, which writes the reward into the save. Save and master tables
 * share their ids, so ids are checked against the master counts before a reward or lock flag is
 * stored. The text methods look up the avatar with player() first and only then read its saved
 * version.
 */
#include "app/VeskProgress.h"

#include <string>

#include "app/VeskMessageFormat.h"

namespace {

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool unlocked(const StageDifficultyParam& d) {
    // One set bit of the mask is enough.
    return (d.m_flags & kFlagUnlockMask) != 0;
}

// The stat a skill kind or display kind names: 1 S1, 2 S0, 3 S2, 4 S3, then
// the four extra stats in reverse order; -1 for none.
int statIndex(int kind) {
    switch (kind) {
        case 1:
            return 1;
        case 2:
            return 0;
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
        case 6:
        case 7:
        case 8:
            // Kind 5 gives index 7 and kind 8 gives index 4.
            return 4 + (8 - kind);
        default:
            return -1;
    }
}

}  // namespace

// Used together with GetPlayerAvatarIconIndex: icon 123 is on page 1, so it gives list 20 and
// index 23. Ids outside 100 to 199 use list 3.
int GetPlayerAvatarUV(int iconId) {
    const int page = iconId / 100;
    return page == 1 ? 20 : 3;
}

int GetPlayerAvatarIconIndex(int iconId) {
    return iconId % 100;
}

void VeskProgress::AddMoneyPoint(int n) {
    // Summed in 64 bits so that a large n cannot overflow before the clamp. A negative n spends
    // coins, and the balance stops at 0: 50 coins and n = -80 leave 0.
    const long long balance = static_cast<long long>(m_save.m_coins) + n;
    m_save.m_coins = static_cast<int>(balance < 0 ? 0 : (balance > kCoinMax ? kCoinMax : balance));
    // The running total takes the full n even when the balance is cut at kCoinMax, and spending
    // does not lower it. Adding as unsigned avoids the undefined behaviour of signed overflow.
    if (n > 0)
        m_save.m_coinsTotal =
            static_cast<int>(static_cast<unsigned>(m_save.m_coinsTotal) + static_cast<unsigned>(n));
}

// Replays leave the tap and fever counters alone, so watching one does not count as play. A kind
// outside the table is ignored here and reads as 0 in the getters.
void VeskProgress::AddMarkTapCount(int kind) {
    if (!m_outside.m_replay && kind >= 0 && kind < kMarkKindCount) ++m_save.m_tapCount[kind];
}

void VeskProgress::AddMarkTapGreatCount(int kind) {
    if (!m_outside.m_replay && kind >= 0 && kind < kMarkKindCount) ++m_save.m_tapGreatCount[kind];
}

void VeskProgress::AddFreeTapCount(int half) {
    if (!m_outside.m_replay && half >= 0 && half < 2) ++m_save.m_freeTapCount[half];
}

void VeskProgress::AddFeverAppearCount() {
    if (!m_outside.m_replay) ++m_save.m_feverCount;
}

int VeskProgress::GetMarkTapCount(int kind) const {
    return kind >= 0 && kind < kMarkKindCount ? m_save.m_tapCount[kind] : 0;
}

int VeskProgress::GetMarkTapGreatCount(int kind) const {
    return kind >= 0 && kind < kMarkKindCount ? m_save.m_tapGreatCount[kind] : 0;
}

int VeskProgress::GetStagePlayCountAll() const {
    int total = 0;
    // Walks the whole save table without looking at the master's stage count.
    for (const StageSaveParam& s : m_save.m_stageSave)
        for (const StageDifficultyParam& d : s.m_difficulty) total += d.m_playCount;
    return total;
}

// Points earn less the higher the score: 1 per 10 up to 100, 1 per 100 for the next 10000, 1 per
// 1000 for the next 100000, then 1 per 10000. Each band rounds down on its own. A score of 12345
// gives 10 + 100 + 2 = 112.
int VeskProgress::CalcAddGP(int score) {
    int gp = (score < 100 ? score : 100) / 10;
    if (score > 100) gp += (score - 100 < 10000 ? score - 100 : 10000) / 100;
    if (score > 10100) gp += (score - 10100 < 100000 ? score - 10100 : 100000) / 1000;
    if (score > 110100) gp += (score - 110100) / 10000;
    return gp;
}

int VeskProgress::CalcAddGP(int stage, int difficulty, int score, float rate) const {
    // Scores of these difficulties are taken as parts of 1000000 and rescaled to the stage's
    // maximum, so that the same bands fit. With a maximum of 80000, a score of 500000 becomes
    // 40000 and earns 10 + 100 + 29 = 139. An unknown stage has maximum 0 and earns nothing.
    if (difficulty >= kDifficultyAcEasy && difficulty <= kDifficultyAcHard) {
        const int max = stage >= 0 && stage < m_master.m_stageCount
                            ? m_master.m_stages[stage].getMaximumScore(difficulty - kDifficultyAcEasy, true)
                            : 0;
        score = static_cast<int>(static_cast<float>(score) / 1000000.0f * static_cast<float>(max));
    }
    // The rate is applied after the bands have rounded down, and the product is truncated again:
    // 139 at rate 1.5 gives 208.
    return static_cast<int>(static_cast<float>(CalcAddGP(score)) * rate);
}

// The table row of the current level holds both the experience needed to leave it and the bonuses
// for doing so. Once the level equals m_levelCount there is no row left and the call returns
// false.
bool VeskProgress::LevelUpPlayer() {
    const int level = m_save.m_level;
    if (level < 0 || level >= m_master.m_levelCount || m_save.m_exp < m_master.m_levels[level].m_exp)
        return false;
    // Both bonuses must be given before m_level changes, because GetLevelUpBonus picks the row by
    // the current level.
    GetLevelUpBonus(0);
    GetLevelUpBonus(1);
    m_save.m_level = level + 1;
    // Experience beyond the threshold is not carried over, so one call raises the level by one at
    // most.
    m_save.m_exp = 0;
    return true;
}

bool VeskProgress::GetLevelUpBonus(int i) {
    const int level = m_save.m_level;
    if (i < 0 || i > 1 || level < 0 || level >= m_master.m_levelCount) return false;
    return applyBonus(m_master.m_levels[level].m_bonus[i]);
}

// Gives one bonus. The result is false for kind 0, which is no bonus, and for kind 10 with an
// invalid id; the other kinds return true even if the id was refused and nothing was stored.
bool VeskProgress::applyBonus(const LevelBonus& b) {
    const int id = b.m_id;
    auto valid = [id](int count) { return id >= 1 && id < count; };
    switch (b.m_kind) {
        case 0:
            return false;
        case 1:
        case 5:
            // Kinds 1 to 4 store 3 and kinds 5 to 8 store 1, for avatar, item, skin and stage in
            // turn. The whole flags word is replaced, not merged.
            if (valid(m_master.m_playerCount)) m_save.m_playerSave[id].m_flags = b.m_kind == 1 ? 3 : 1;
            return true;
        case 2:
        case 6:
            if (valid(m_master.m_itemCount)) m_save.m_itemSave[id].m_flags = b.m_kind == 2 ? 3 : 1;
            return true;
        case 3:
        case 7:
            if (valid(m_master.m_skinCount)) m_save.m_skinSave[id].m_flags = b.m_kind == 3 ? 3 : 1;
            return true;
        case 4:
        case 8:
            if (valid(m_master.m_stageCount)) m_save.m_stageSave[id].m_flags = b.m_kind == 4 ? 3 : 1;
            return true;
        case 9:
            if (valid(m_master.m_playerCount) && b.m_value >= 1 && b.m_value <= 3)
                m_save.m_playerSave[id].m_version = b.m_value;
            return true;
        case 10:
            if (!valid(m_master.m_itemCount)) return false;
            // At kItemCountMax the count stays put and the bonus still reports true.
            m_save.m_itemSave[id].m_count = clampInt(m_save.m_itemSave[id].m_count + 1, 0, kItemCountMax);
            return true;
        default:
            return true;
    }
}

bool VeskProgress::SetPlayerVersion(int id, int version) {
    if (version < 1 || version > 3 || id < 1 || id >= m_master.m_playerCount) return false;
    m_save.m_playerSave[id].m_version = version;
    return true;
}

namespace {

// Stores the flags word of entry id of a save table whose master table has
// count entries; id 0 and ids past the table are refused.
template <typename Record>
bool storeFlags(Record* records, int count, int id, int flags) {
    if (id < 1 || id >= count) return false;
    records[id].m_flags = static_cast<uint32_t>(flags);
    return true;
}

}  // namespace

// The flags replace the stored word, as in the three setters below, so bits that should survive
// must be part of the argument.
bool VeskProgress::SetPlayerLockFlag(int id, int flags) {
    return storeFlags(m_save.m_playerSave, m_master.m_playerCount, id, flags);
}

bool VeskProgress::SetItemLockFlag(int id, int flags) {
    return storeFlags(m_save.m_itemSave, m_master.m_itemCount, id, flags);
}

bool VeskProgress::SetSkinLockFlag(int id, int flags) {
    return storeFlags(m_save.m_skinSave, m_master.m_skinCount, id, flags);
}

bool VeskProgress::SetStageLockFlag(int id, int flags) {
    return storeFlags(m_save.m_stageSave, m_master.m_stageCount, id, flags);
}

// Type 1 opens one step per call: Hard first, then, with AC available, AcEasy and AcNormal. Type 4
// opens AcHard. The result is true only when a step with a message was opened, so a further call
// after the last step returns false.
bool VeskProgress::tryUnlockDifficultyOne(int stage, int type, bool show) {
    if (stage < 0 || stage >= m_master.m_stageCount) return false;
    const StageParam& p = m_master.m_stages[stage];
    StageSaveParam& s = m_save.m_stageSave[stage];
    const bool ac = p.isEnableAC() && p.isPurchasedAC(&s);
    int messageId = -1;
    auto unlock = [&s](int d) { s.m_difficulty[d].m_flags |= kFlagUnlockMask; };
    if (type == 1) {
        if (!unlocked(s.m_difficulty[kDifficultyHard])) {
            unlock(kDifficultyHard);
            messageId = 9;
        } else if (ac) {
            if (!unlocked(s.m_difficulty[kDifficultyAcEasy])) {
                unlock(kDifficultyAcEasy);
                messageId = 579;
            } else if (!unlocked(s.m_difficulty[kDifficultyAcNormal])) {
                unlock(kDifficultyAcNormal);
                messageId = 580;
            }
        } else {
            // Without AC the flags are set silently and the call returns false. If AC becomes
            // available later, these difficulties are already open and messages 579 and 580 do not
            // appear.
            unlock(kDifficultyAcEasy);
            unlock(kDifficultyAcNormal);
        }
    } else if (type == 4) {
        if (!ac)
            unlock(kDifficultyAcHard);
        else if (!unlocked(s.m_difficulty[kDifficultyAcHard])) {
            unlock(kDifficultyAcHard);
            messageId = 581;
        }
    }
    if (messageId < 0) return false;
    const EventInfo* event = m_outside.m_event.get();
    const bool eventHeld = event != nullptr && event->m_eventId >= 0;
    // A held event, a missing window or show = false suppresses only the window; the unlock stands
    // and the result is still true.
    if (show && !eventHeld && m_window != nullptr) {
        const std::string text = vesk_formatMessage(message(messageId), {p.m_title});
        m_window->StartMsgWindow(text.c_str());
    }
    return true;
}

// Recounts everything from zero over all save slots. Counter 0 counts cleared difficulties and
// counter 1 the stages with at least one of them.
void VeskProgress::updateStageClearInformation() {
    int* c = m_clearInformation;
    for (int i = 0; i < kClearInformationCount; ++i) c[i] = 0;
    for (int i = 0; i < kStageMax; ++i) {
        bool anyCleared = false;
        for (int d = 0; d < kDifficultyCount; ++d) {
            const StageDifficultyParam& r = m_save.m_stageSave[i].m_difficulty[d];
            if (r.m_flags & kFlagCleared) {
                ++c[0];
                anyCleared = true;
            }
            // Each difficulty owns two neighbouring achievement entries: difficulty 3 uses 6 and
            // 7.
            if (m_save.m_stageAchievement[i][2 * d] != 0) ++c[2];
            if (m_save.m_stageAchievement[i][2 * d + 1] != 0) ++c[3];
            // Counters 4 to 6 are nested: a rating of 512 raises all three, 256 raises 4 and 5,
            // and 0 raises only 4. Counter 7 separately counts each rating other than kRatingNone.
            if (r.m_rating == 0 || r.m_rating == 256 || r.m_rating == 512) ++c[4];
            if (r.m_rating == 256 || r.m_rating == 512) ++c[5];
            if (r.m_rating == 512) ++c[6];
            if (r.m_rating != kRatingNone) ++c[7];
        }
        if (anyCleared) ++c[1];
    }
}

const char* VeskProgress::message(int id) const {
    const char* text = m_messages ? m_messages->GetSystemMessage(id) : nullptr;
    // Never null, because callers build a std::string from the result.
    return text ? text : "";
}

const PlayerParam* VeskProgress::player(int avatar) const {
    return avatar >= 0 && avatar < m_master.m_playerCount ? &m_master.m_players[avatar] : nullptr;
}

// Indexes the save without a check, so the avatar must have passed player() first. The clamp keeps
// m_step[v - 1] in range: a saved 0 counts as version 1.
int VeskProgress::playerVersion(int avatar) const {
    return clampInt(m_save.m_playerSave[avatar].m_version, 1, 3);
}

void VeskProgress::GetPlayerName(char* out, int avatar, size_t size) const {
    const PlayerParam* p = player(avatar);
    const int language = m_master.GetLanguage();
    const char* name = p && language >= 0 && language < kLanguageCount ? p->m_name[language] : nullptr;
    vesk_copyText(out, size, name ? name : "");
}

void VeskProgress::GetPlayerInfo(char* out, int avatar, size_t size) const {
    const PlayerParam* p = player(avatar);
    if (p == nullptr) {
        vesk_copyText(out, size, "");
        return;
    }
    const int v = playerVersion(avatar);
    std::string text = message(p->m_nameMessage);
    // An unlocked avatar shows what its next version brings. Versions count from 1 and steps from
    // 0, so m_step[v] is the next step, and version 3 has none.
    if (m_save.m_playerSave[avatar].m_flags & kFlagUnlocked) {
        if (v < 3) {
            const PlayerVersionStep& next = p->m_step[v];
            text += "\n" + vesk_formatMessage(message(2 * next.m_skillKind + 30), {next.m_skillValue});
        }
    } else {
        // A locked avatar shows the step of its own version instead. The message id is one lower
        // than for an unlocked avatar: skill kind 2 uses 33 here and 34 above.
        const PlayerVersionStep& step = p->m_step[v - 1];
        text += "\n" + vesk_formatMessage(message(2 * step.m_skillKind + 29), {step.m_skillValue});
    }
    vesk_copyText(out, size, text);
}

void VeskProgress::GetPlayerBottomInfo(char* out, int avatar, bool full, size_t size) const {
    const PlayerParam* p = player(avatar);
    if (p == nullptr) {
        vesk_copyText(out, size, "");
        return;
    }
    const int v = playerVersion(avatar);
    int stat[8] = {p->m_stat[0], p->m_stat[1], p->m_stat[2], p->m_stat[3], 100, 100, 100, 100};
    // Applies the steps up to the current version in order. A step replaces the stat instead of
    // adding to it, so the latest step for a stat decides.
    for (int i = 0; i < v; ++i) {
        const int at = statIndex(p->m_step[i].m_skillKind);
        if (at >= 0) stat[at] = p->m_step[i].m_skillValue;
    }
    const PlayerVersionStep& step = p->m_step[v - 1];
    // The short form derives the kind from the message id: message 32 gives kind 3. Ids of 29 and
    // below give kind 0, which names no stat, so the shown number stays 0.
    const int kind = full ? step.m_displayKind : (step.m_messageB - 29 > 0 ? step.m_messageB - 29 : 0);
    const int messageId = full ? step.m_messageA : step.m_messageB;
    int shown = 0;
    // This stat is shown as its distance from 100: a value of 80 appears as 20.
    if (kind == 3)
        shown = 100 - stat[2];
    else if (statIndex(kind) >= 0)
        shown = stat[statIndex(kind)];

    char name[kPlayerTextSize];
    GetPlayerName(name, avatar, sizeof name);
    std::string text;
    // An m_initialVersionMinusOne above 1 selects the plain heading whatever the current version
    // is.
    if (v < 2 || p->m_initialVersionMinusOne > 1)
        text = vesk_formatMessage(message(23), {name});
    else if (v == 2)
        text = vesk_formatMessage(message(27), {name, v});
    else
        text = vesk_formatMessage(message(28), {name});
    text += "\n" + vesk_formatMessage(message(messageId), {shown});
    if (full) text += "\n" + vesk_formatMessage(message(44), {stat[1], stat[0], stat[7]});
    // The text is limited to kPlayerTextSize even when the caller's buffer is larger.
    vesk_copyText(out, size < kPlayerTextSize ? size : kPlayerTextSize, text);
}
