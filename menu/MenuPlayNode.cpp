/*
 * Draws and drives two kinds of list card: a stage card whose artwork flips while its preview is
 * on, and an upgrade card. Setup sizes the card, attaches the child icons and calls the update
 * method, which copies the info, picks the artwork and starts at most one background effect; the
 * effect pointers must therefore be set before Setup. For the stage card, Run advances the flip
 * and counts frames, OnSelect turns a tap into a preview state and a result, and Paint adds the
 * counted frames to the glow clock and draws. Lookups of stage data return null when nothing fits,
 * and the callers check for that.
 */
#include "menu/MenuPlayNode.h"

#include <GLES/gl.h>

#include <cstdio>
#include <string>

#include "app/MenuEffect.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"
#include "menu/MenuWidgetRect.h"

namespace {

constexpr unsigned kWhite = MenuIcon::kWhite;
constexpr unsigned kGrey = MenuIcon::kGrey;
constexpr unsigned kCardColour = 0x3A3A3AFFu;
constexpr int kTextX = 76;
constexpr int kLastListStage = 239;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// uv is the sprite entry, negative for a hidden icon; width is the room the icon takes in the row.
struct Badge {
    int uv;
    int width;
};

// Code 0 hides the icon; codes without an image show entry 0 and take no room.
Badge badgeOf(int code) {
    static const Badge kKnown[10] = {{-1, 0},   {124, 32}, {121, 32}, {122, 32}, {123, 32},
                                     {120, 32}, {0, 0},    {0, 0},    {125, 64}, {194, 32}};
    return code >= 0 && code < 10 ? kKnown[code] : Badge{0, 0};
}

bool tutorial(int flag) {
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr && app->GetTutorialFlag(flag);
}

std::string number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

const char* orEmpty(const char* s) {
    return s != nullptr ? s : "";
}

// Draws text in the system font at the first of the sizes at which x plus its width fits the screen
// (the last size otherwise).
void drawFitting(QelGraphics3D& g, const char* text, int x, int y, const int* sizes, int n) {
    // Only x plus the text width is tested, so a text starting at 76 on a screen 320 wide has 244
    // to fit into. Each size is measured with its own font in force.
    const int limit = GetScreenWidth();
    for (int i = 0; i < n; ++i) {
        MenuSystemFontScope font(g, sizes[i]);
        if (i == n - 1 || x + g.GetStringWidth(text) <= limit) {
            MenuDrawMessage(g, text, x, y, 9);
            return;
        }
    }
}

void setupBadgeIcons(MenuWidget& card, MenuIcon* icons) {
    for (int i = 0; i < MenuPlayNode::kBadgeCount; ++i) {
        icons[i].SetParent(&card);
        icons[i].SetSize(32, 16);
        icons[i].SetAnchor(9);
        icons[i].SetPosition(static_cast<float>(76 + 32 * i), 0);
    }
}

// Copies the card's size and puts the effect at its centre, so the card must have its final size
// before this call.
void setupBacking(MenuWidget& card, MenuIcon& backing) {
    backing.SetParent(&card);
    backing.SetSize(card.size.x, card.size.y);
    backing.SetPosition(0, 0);
    backing.outline = 1;
    backing.effectOffset = vector2(card.size.x / 2.0f, card.size.y / 2.0f);
}

// A null effect is allowed and leaves the card without one. Callers stop the previous effect
// first, since this only replaces the pointer.
void attach(MenuIcon& backing, MenuEffect* effect) {
    backing.effect = effect;
    if (effect != nullptr) effect->PlayEffect(true, nullptr);
}

}  // namespace

// Null without an application, without a stage table or for an index outside it. The pointer leads
// into the master data, so callers must not free it.
const StageParam* MenuStageParam(int index) {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return nullptr;
    const VeskMasterData& m = app->GetMasterData();
    if (index < 0 || index >= m.m_stageCount || m.m_stages == nullptr) return nullptr;
    return &m.m_stages[index];
}

StageSaveParam* MenuStageSave(int index) {
    VeskAppMain* app = VeskAppMain::GetMain();
    // The index has to fit both the save array and the loaded stage table, whose sizes are
    // independent.
    if (app == nullptr || index < 0 || index >= kStageMax || index >= app->GetMasterData().m_stageCount)
        return nullptr;
    return &app->GetSaveData().m_stageSave[index];
}

// Packs the icons from the left: each starts where the previous one's width ends, and a hidden one
// leaves no gap. Codes 1, 0, 8, 9 put the visible icons at 76, 108 and 172.
void MenuLayoutBadges(MenuIcon* icons, const int* codes) {
    int x = kTextX;
    for (int i = 0; i < MenuPlayNode::kBadgeCount; ++i) {
        const Badge b = badgeOf(codes[i]);
        icons[i].SetPosition(static_cast<float>(x), 0);
        icons[i].SetDrawFlg(b.uv >= 0);
        if (b.uv >= 0) icons[i].SetUV(0, b.uv);
        x += b.width;
    }
}

// Counts decimal digits so that a currency icon can be placed left of a price: 1250 gives 4, while
// 0 and negative numbers give 1.
int MenuPlayNode::GetFigureCnt(int n) {
    int digits = 1;
    for (int v = n; v >= 10; v /= 10) ++digits;
    return digits;
}

// Returns -1 when the stage has no master entry. Comparisons with kLastListStage alone let -1
// through, so code that needs a real stage must also test for 0 or more.
int MenuPlayNode::StageIndex() const {
    const int index = CalcSaleIdToStageSaveIdx(playInfo.stageId);
    return MenuStageParam(index) != nullptr ? index : -1;
}

// The order matters: the size comes before setupBacking, which copies it, and UpdatePlayInfo comes
// before the badges, which read the stored offer.
void MenuPlayNode::Setup(const MenuPlayInfo& info, bool detailMode, bool animated) {
    showTexts = 1;
    result = kResultNone;
    frameCount = 0;
    animClock = 0;
    SetSize(static_cast<float>(GetScreenWidth()), kHeight);
    artwork.SetParent(this);
    artwork.SetSize(64, 64);
    artwork.SetPosition(6, 6);
    setupBacking(*this, backing);
    UpdatePlayInfo(info);
    active = 0;
    selectable = 1;
    detail = detailMode ? 1 : 0;
    animate = animated ? 1 : 0;
    previewState = 0;
    flipAngle = 0;
    setupBadgeIcons(*this, badgeIcons);
    if (const StageProduct* offer = playInfo.stageProduct.get())
        MenuLayoutBadges(badgeIcons, offer->m_badges);
}

void MenuPlayNode::UpdatePlayInfo(const MenuPlayInfo& info) {
    playInfo = info;
    const int index = StageIndex();
    const StageParam* stage = MenuStageParam(index);
    const StageProduct* offer = playInfo.stageProduct.get();
    // The offer's icon wins over the stage's own artwork; with neither, -1 is looked up. If the
    // lookup fails, the artwork keeps its previous image.
    const int number = offer != nullptr ? offer->m_iconNo : stage != nullptr ? stage->m_artwork : -1;
    int list = -1;
    int entry = -1;
    if (MenuGetArtworkUV(number, list, entry)) artwork.SetUV(list, entry);
    // The old effect is stopped before the early returns below, so a card without a save record
    // ends up with none.
    if (backing.effect != nullptr) backing.effect->StopEffect();
    backing.effect = nullptr;
    const StageSaveParam* save = MenuStageSave(index);
    if (save == nullptr) return;
    if ((save->m_flags & kFlagUnlocked) == 0) {
        attach(backing, lockedEffect);
        return;
    }
    for (const StageDifficultyParam& d : save->m_difficulty) {
        // Matches when bit 1 is set and bit 2 is clear: flags 2 and 3 do, 6 does not. One such
        // difficulty is enough for the effect, and a locked stage never gets this far.
        if ((d.m_flags & 6) == 2) {
            attach(backing, newEffect);
            return;
        }
    }
}

void MenuPlayNode::SetScrollText(const char* text) {
    scrollText = std::make_unique<MenuScrollText>();
    scrollText->Setup();
    scrollText->SetText(text);
}

void MenuPlayNode::SetBottomText(const char* text) {
    bottomText = orEmpty(text);
}

// Only undoes state 3, left by a tap on the card's body; a preview that is on (1) or was switched
// off (2) keeps its state.
void MenuPlayNode::ResetState() {
    if (previewState != 1 && previewState != 2) previewState = 0;
}

void MenuPlayNode::Run() {
    // Counts the runs since the last Paint, which adds them to animClock and clears the count.
    // Three runs between two paints thus advance the glow by three steps.
    ++frameCount;
    artwork.Run();
    backing.Run();
    for (MenuIcon& b : badgeIcons) b.Run();
    if (scrollText) scrollText->Run();
    if (!animate) return;
    // Only state 1 turns the artwork towards 180; any other state turns it back to 0. The clamps
    // keep the angle in range even if the step does not divide 180.
    if (previewState == 1) {
        flipAngle = std::min(flipAngle + kFlipStep, 180);
    } else if (flipAngle > 0) {
        flipAngle = std::max(flipAngle - kFlipStep, 0);
    }
}

// Tapping the artwork switches the preview and tapping elsewhere on the card activates it. The
// artwork is tested first because the backing covers the whole card and would claim that tap too.
// The result is set on the node, so it tells apart what the list reports merely as a selection.
void MenuPlayNode::OnSelect(int, int x, int y, MenuNodeWidget*) {
    if (artwork.CheckHit(x, y)) {
        if (detail) {
            const StageParam* stage = MenuStageParam(StageIndex());
            // In detail mode the preview needs a stage id up to 999 and a non-empty music store
            // id. Otherwise the tap has no effect on the card.
            if (playInfo.stageId > 999 || stage == nullptr || stage->m_musicStoreId == nullptr ||
                stage->m_musicStoreId[0] == 0)
                return;
        }
        if (previewState == 0 || previewState == 2) {
            previewState = 1;
            result = kResultPreviewOn;
        } else if (previewState == 1) {
            previewState = 2;
            result = kResultPreviewOff;
        } else {
            previewState = 0;
            result = kResultPreviewOff;
        }
        return;
    }
    if (backing.CheckHit(x, y)) {
        // A running preview keeps its state when the card is activated, so the artwork stays
        // turned.
        if (previewState == 0) previewState = 3;
        result = kResultActivated;
    }
}

void MenuPlayNode::paintFlip(QelGraphics3D& g, int index) {
    vector2 a;
    artwork.GetCalcPosition(a);
    const float cx = a.x + artwork.size.x / 2.0f;
    const float cy = a.y + artwork.size.x / 2.0f;
    const vector3 axis(0, 1, 0);
    // The flip turns the artwork only; the texts after it are drawn unturned.
    g.PushMatrix();
    // Moves the origin to the artwork's centre so that it turns about its own middle instead of
    // the screen corner.
    g.Translate(cx, cy, 50);
    if (flipAngle > 90 && detail) {
        // The back image turns from -89 to 0 as the angle goes from 91 to 180, so it ends facing
        // the viewer unmirrored. It is drawn at 0, 0, which is the centre here.
        g.RotateRad(axis, static_cast<float>(flipAngle - 180) * kDegToRad);
        MenuDrawUVData(g, 0, 94, 0, 0, 18, 0, static_cast<int>(kWhite));
    } else {
        g.RotateRad(axis, static_cast<float>(flipAngle) * kDegToRad);
        // The artwork paints at its screen position, so the shift to the centre has to be undone
        // after the rotation.
        g.Translate(-cx, -cy, 0);
        artwork.Paint(g);
        if (index >= 0 && index <= kLastListStage && !detail && animate) {
            // A triangle wave over 60 steps: 0 at t = 0, full at 30, falling again afterwards. At
            // t = 15 the front overlay gets alpha 127 and the back one 191; the back one does not
            // fall below 127.
            const int t = animClock % 60;
            const float glow =
                t < 30 ? static_cast<float>(t) / 30.0f : 1.0f - static_cast<float>(t - 30) / 30.0f;
            const bool back = flipAngle > 89;
            const int alpha =
                back ? static_cast<int>(glow * 128.0f + 127.0f) : static_cast<int>(glow * 255.0f);
            MenuDrawUVData(g, 0, back ? 42 : 39, static_cast<int>(cx), static_cast<int>(cy), 18, 0,
                           MenuWithAlpha(static_cast<int>(g.m_color), alpha));
        }
    }
    g.PopMatrix();
}

// Step 6 is the last one shown as such and is written as MAX instead of a number.
void MenuPlayNode::paintRewardStep(QelGraphics3D& g, int x0, int y) {
    MenuDrawUVMessageID(g, 185, 0, x0, y, 17);
    const std::string step = rewardStep == 6 ? std::string("MAX") : number(rewardStep);
    MenuDrawUVMessage(g, step.c_str(), 1, x0 + 32, y, 17);
}

void MenuPlayNode::paintDetailTexts(QelGraphics3D& g, const StageParam& stage, int x0, int y) {
    static const int kTitleSizes[3] = {19, 16, 12};
    static const int kLineSizes[2] = {16, 12};
    drawFitting(g, orEmpty(stage.m_title), x0, y + 6, kTitleSizes, 3);
    const std::string line = std::string(orEmpty(stage.m_artist)) + "  " + orEmpty(stage.m_sortText) + " " +
                             ((stage.m_optionFlags & 0x04) != 0 ? "*" : "");
    drawFitting(g, line.c_str(), x0, y + 30, kLineSizes, 2);
    if (playInfo.stageId == 0) paintRewardStep(g, x0, y + 52);
    MenuDrawUVMessageID(g, 198, 0, x0, y + 64, 17);
    MenuDrawUVMessage(g, orEmpty(stage.m_textS1), 1, x0 + 24, y + 63, 17);
}

// Requires an offer: stageProduct is dereferenced without a test, and Paint checks it beforehand.
void MenuPlayNode::paintOfferTexts(QelGraphics3D& g, int index, int x0, int y) {
    const StageProduct& offer = *playInfo.stageProduct.get();
    static const int kTitleSizes[2] = {16, 12};
    drawFitting(g, orEmpty(offer.m_title), x0, y + 12, kTitleSizes, 2);
    {
        MenuSystemFontScope font(g, 12);
        std::string line = orEmpty(offer.m_artist);
        if (index <= kLastListStage) line += std::string(" ") + orEmpty(offer.m_playTime);
        MenuDrawMessage(g, line.c_str(), x0, y + 30, 9);
        if (!bottomText.empty())
            MenuDrawMessage(g, bottomText.c_str(), x0, y + static_cast<int>(size.y) - 16, 9);
    }
    if (playInfo.stageId == 0) paintRewardStep(g, x0, y + 64);
    // A scrolling or bottom text fills the lowest line of the card, so the difficulty and price
    // rows move up by 12, for instance from y + 64 to y + 52.
    const int u = scrollText || !bottomText.empty() ? -12 : 0;
    if (index <= kLastListStage && offer.m_difficulty >= 1) {
        MenuDrawUVMessageID(g, 177, 0, x0, y + 64 + u, 17);
        MenuDrawUVMessage(g, number(offer.m_difficulty).c_str(), 1, x0 + 72, y + 64 + u, 17);
    }
    if (offer.m_gpPrice >= 1) {
        const int right = GetScreenWidth() - 10;
        MenuDrawUVMessage(g, number(offer.m_gpPrice).c_str(), 1, right, y + 68 + u, 36);
        // The icon is shifted left by 8 per digit to clear the price: 32 for a price of 1250. A
        // card that cannot be selected shows it at half opacity.
        MenuDrawUVData(g, 0, 113, right - 8 * GetFigureCnt(offer.m_gpPrice), y + 70 + u, 36, 0,
                       MenuWithAlpha(static_cast<int>(kWhite), selectable ? 255 : 128));
    }
}

void MenuPlayNode::Paint(QelGraphics3D& g) {
    animClock += frameCount;
    frameCount = 0;
    const MenuRect r = MenuPlaceOf(*this);
    const int x = r.x;
    const int y = r.y;
    const int x0 = x + kTextX;
    const int index = StageIndex();
    // Parts then cover each other in drawing order, whatever depth the turning artwork has. The
    // test is switched on again at the end for later drawing.
    glDisable(GL_DEPTH_TEST);
    g.PushMatrix();
    g.LoadIdentiry();
    g.LookAt(vector3(0, 0, 100), vector3(0, 0, 0), vector3(0, 1, 0));
    g.m_color = kCardColour;
    if (!detail) backing.Paint(g);
    // Set before paintFlip, which takes the colour of the glow overlay from it. The backing has
    // its own colour and is left out in detail mode.
    g.m_color = tutorial(32) || !selectable ? kGrey : kWhite;
    paintFlip(g, index);
    if (detail) {
        if (const StageParam* stage = MenuStageParam(index)) paintDetailTexts(g, *stage, x0, y);
    } else if (showTexts && playInfo.stageProduct.get() != nullptr) {
        paintOfferTexts(g, index, x0, y);
    }
    for (MenuIcon& b : badgeIcons) b.Paint(g);
    if (scrollText) {
        scrollText->SetPosition(static_cast<float>(x), static_cast<float>(y) + size.y - 16);
        scrollText->Paint(g);
    }
    g.m_color = kWhite;
    g.SetFont(g.GetSystemFont());
    g.PopMatrix();
    glEnable(GL_DEPTH_TEST);
}

// UpdateUpgradeInfo comes after the size and parents are set, and it replaces the artwork position
// given here.
void MenuUpgradeNode::Setup(const MenuUpgradeInfo& info) {
    SetSize(static_cast<float>(GetScreenWidth()), kHeight);
    artwork.SetParent(this);
    artwork.SetSize(64, 64);
    artwork.SetPosition(8, 6);
    artwork.SetAnchor(18);
    setupBadgeIcons(*this, badgeIcons);
    setupBacking(*this, backing);
    const float right = static_cast<float>(GetScreenWidth() - 60);
    priceIcon1.SetParent(this);
    priceIcon1.SetPosition(right, 20);
    priceIcon2.SetParent(this);
    priceIcon2.SetPosition(right, 40);
    UpdateUpgradeInfo(info);
    selectable = 1;
    active = 0;
}

void MenuUpgradeNode::UpdateUpgradeInfo(const MenuUpgradeInfo& info) {
    kind = info.kind;
    id = info.id;
    spriteList = info.spriteList;
    spriteIndex = info.spriteIndex;
    count = info.count;
    owned = info.owned;
    enabled = info.enabled;
    product = info.product;
    // A negative list or entry leaves the previous sprite in place.
    if (spriteList >= 0 && spriteIndex >= 0) artwork.SetUV(spriteList, spriteIndex);
    artwork.SetPosition(31, count == 255 ? 36 : 32);
    const VLProduct* item = product.get();
    // Three cases follow: an enabled card with a product shows both prices, an enabled one without
    // a product puts a system message in the second icon, and a disabled one gets no text.
    priceIcon1.Setup(enabled ? 0 : 1);
    priceIcon2.Setup(enabled ? 0 : 1);
    if (enabled && item != nullptr) {
        priceIcon1.SetText(number(item->m_coinPrice).c_str());
        priceIcon2.SetText(number(item->m_gpPrice).c_str());
    } else if (enabled) {
        VeskAppMain* app = VeskAppMain::GetMain();
        priceIcon2.SetText(app != nullptr ? app->GetSystemMessage(186) : nullptr);
    }
    // All codes are 0, so a card without a product hides its whole badge row, including badges
    // from an earlier update.
    static const int kNoBadges[kBadgeCount] = {};
    MenuLayoutBadges(badgeIcons, item != nullptr ? item->m_badges : kNoBadges);
    if (backing.effect != nullptr) backing.effect->StopEffect();
    backing.effect = nullptr;
    if (!owned) attach(backing, upgradeEffect);
}

void MenuUpgradeNode::Paint(QelGraphics3D& g) {
    const MenuRect r = MenuPlaceOf(*this);
    const int x = r.x;
    const int y = r.y;
    g.m_color = kCardColour;
    backing.Paint(g);
    g.m_color = tutorial(34) || !enabled ? kGrey : kWhite;
    if (kind == 0) MenuDrawUVData(g, 1, 18, x + 32, y + 38, 18, 0, static_cast<int>(kWhite));
    artwork.Paint(g);
    for (MenuIcon& b : badgeIcons) b.Paint(g);
    const VLProduct* item = product.get();
    std::string text;
    // A non-empty product description comes first. A kind 1 card without a product shows the
    // player's name and a system message, and the remaining cases show a fixed placeholder text.
    if (item != nullptr && item->m_description != nullptr && item->m_description[0] != 0) {
        text = item->m_description;
    } else if (kind == 1 && item == nullptr) {
        VeskAppMain* app = VeskAppMain::GetMain();
        const char* name = nullptr;
        const char* note = nullptr;
        if (app != nullptr) {
            const VeskMasterData& m = app->GetMasterData();
            if (id >= 0 && id < m.m_playerCount && m.m_players != nullptr) {
                const int language = m.GetLanguage();
                // A language outside the name table falls back to entry 0.
                name = m.m_players[id].m_name[language >= 0 && language < kLanguageCount ? language : 0];
            }
            note = app->GetSystemMessage(231);
        }
        text = std::string(orEmpty(name)) + "\n" + orEmpty(note);
    } else {
        text = "[サーバからのメッセージをここに表示。]\n[メッセージなし]";
    }
    const int ax = static_cast<int>(artwork.pos.x);
    {
        MenuSystemFontScope font(g, 14);
        MenuDrawDialogMessage(g, text.c_str(), x + ax + static_cast<int>(artwork.size.x) / 2 + 8, y + 15, 9,
                              9, true);
    }
    if (item != nullptr) {
        // Negative means no count. Single digits are padded, so 5 is written as 05.
        if (item->m_count >= 0) {
            char countText[16];
            std::snprintf(countText, sizeof countText, "%.2d", item->m_count);
            MenuDrawUVMessage(g, countText, 1, x + ax, y + 58, 34);
        }
        int right = GetScreenWidth() - 10;
        // Zero is still drawn here and only a negative price is left out, unlike on the stage
        // card, where a price must be at least 1.
        if (item->m_gpPrice >= 0) {
            MenuDrawUVMessage(g, number(item->m_gpPrice).c_str(), 1, right, y + 68, 36);
            const int digits = MenuPlayNode::GetFigureCnt(item->m_gpPrice);
            MenuDrawUVData(g, 0, 113, right - 8 * digits, y + 70, 36, 0, static_cast<int>(kWhite));
            // Makes room for the coin price to the left of this one. On a screen 320 wide, a price
            // of 1250 starts from 310 and moves the coin price to 252; if this price is absent,
            // the coin price takes 310.
            right -= 8 * digits + 26;
        }
        if (item->m_coinPrice >= 0) {
            MenuDrawUVMessage(g, number(item->m_coinPrice).c_str(), 1, right, y + 68, 36);
            MenuDrawUVData(g, 0, 114, right - 9 * MenuPlayNode::GetFigureCnt(item->m_coinPrice), y + 70, 36,
                           0, static_cast<int>(kWhite));
        }
    }
    g.m_color = kWhite;
}
