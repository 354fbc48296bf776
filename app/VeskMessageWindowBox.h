#pragma once
// The application's one modal message window: a text (and an optional
// sub-text and icon) in a box that grows in width, then in height, for 8
// frames each, waits for a touch and closes the same way. While it is open
// the application runs nothing but the window; a touch during the opening,
// the closing, the hold counter or under the message lock is ignored.
//
// Threads: rendering thread only (ExecMsgWindow from Run, DrawMsgWindow from
// Paint, the openers from scenes, menus, the tutorial and server replies
// delivered on that thread).
#include <string>

#include "app/VeskProgress.h"

class QelGraphics3D;
class UVList;
class VeskMasterData;

// What the window needs of the application.
class VeskMessageWindowHost : public VeskMessageSource {
  public:
    // The touch panel's touched-this-frame flag.
    virtual bool IsTouched() = 0;
    virtual bool GetTutorialFlag(int n) = 0;
    // Common UV list i (the icon's sprites), null when there is none.
    virtual UVList* GetUVList(int i) = 0;
    virtual bool IsTextureLoaded(int i) = 0;
    virtual void LoadCommonTexture(int i) = 0;
    virtual void ReleaseTexture(int i) = 0;
    virtual void PlaySE(int slot) = 0;
    // The tier confirmation that follows a data-sync reply (ConfirmTier(1, ...)).
    virtual void ConfirmTier() = 0;
};

// What the tutorial scripts use of the window.
class VeskTutorialWindow : public VeskMessageWindow {
  public:
    virtual bool IsMsgWindowOpen() const = 0;
    virtual void SetMsgWindowSubMessage(const char* text) = 0;
    virtual void SetMsgWindowIcon(int texture, int index, bool onTop) = 0;
    virtual void SetMsgWindowHoldCounter(int frames) = 0;
};

// Box height and the offsets of icon and text from the box top, for a text
// of height textHeight and an icon iconHeight high (when hasIcon).
struct VeskMsgWindowLayout {
    int boxHeight = 0;
    int iconOffset = 0;
    int textOffset = 0;
};
VeskMsgWindowLayout vesk_msgWindowLayout(int textHeight, bool hasIcon, int iconHeight, bool iconOnTop);

// Box size in units for a state and its frame counter (0 x 0 when closed).
struct VeskMsgWindowBoxSize {
    int width = 0;
    int height = 0;
};
VeskMsgWindowBoxSize vesk_msgWindowBoxSize(int state, int counter, int boxHeight);

class VeskMessageWindowBox : public VeskTutorialWindow {
  public:
    static constexpr int kStateClosed = 5;
    static constexpr int kStateShown = 2;
    static constexpr int kFramesPerState = 8;
    static constexpr int kTextWidth = 296;
    static constexpr int kFontSize = 16;

    VeskMessageWindowBox();
    VeskMessageWindowBox(const VeskMessageWindowBox&) = delete;
    VeskMessageWindowBox& operator=(const VeskMessageWindowBox&) = delete;

    void SetHost(VeskMessageWindowHost* host);
    // The level-up bonus window reads names and icons from these.
    void SetBonusSources(const VeskMasterData* master, const VeskProgress* progress);
    // The logical view: the default centre and the dimmed area.
    void SetScreenSize(int width, int height);

    void StartMsgWindow(const char* text) override;
    void StartMsgWindow(const char* text, int x, int y);
    void SetMsgWindowSubMessage(const char* text) override;
    void SetMsgWindowIcon(int texture, int index, bool onTop) override;
    void SetMsgWindowFormat(int format) { m_format = format; }
    void SetMsgWindowHoldCounter(int frames) override { m_holdCounter = frames; }
    void DestroyMsgWindow();
    void StartMsgComErr();
    void StartMsgVersionNG();
    void StartMsgMaintenance();
    bool StartLevelUpBonusWindow(int level, int i);

    void ExecMsgWindow();
    void DrawMsgWindow(QelGraphics3D& g);

    bool IsMsgWindowOpen() const override { return m_open; }
    int GetMsgWindowState() const { return m_state; }
    int GetMsgWindowCounter() const { return m_counter; }
    int GetMsgWindowHoldCounter() const { return m_holdCounter; }
    const std::string& GetMsgWindowText() const { return m_text; }
    // Null when the window has no sub-text.
    const char* GetMsgWindowSubMessage() const { return m_hasSubText ? m_subText.c_str() : nullptr; }
    int GetMsgWindowIconTexture() const { return m_iconTexture; }
    int GetMsgWindowIconIndex() const { return m_iconIndex; }
    bool IsMsgWindowIconOnTop() const { return m_iconOnTop; }
    int GetMsgWindowFormat() const { return m_format; }

    // Set by replies that require an update or announce maintenance: touches
    // never close the window while it is set.
    void SetMessageLock(bool on) { m_messageLock = on; }
    bool GetMessageLock() const { return m_messageLock; }
    // 96-98 when a data-sync reply asks for a tier confirmation after the window closes.
    void SetPendingConfirmCode(int code) { m_pendingConfirmCode = code; }
    int GetPendingConfirmCode() const { return m_pendingConfirmCode; }

  private:
    const char* message(int id) const;
    void releaseIcon();
    void close();
    void drawContent(QelGraphics3D& g, int left, int top, int boxHeight, const VeskMsgWindowLayout& layout);
    void drawIcon(QelGraphics3D& g, int x, int y, int anchor);

    VeskMessageWindowHost* m_host = nullptr;
    const VeskMasterData* m_master = nullptr;
    const VeskProgress* m_progress = nullptr;
    int m_screenWidth = 320;
    int m_screenHeight = 480;

    bool m_open = false;
    std::string m_text;
    std::string m_subText;
    bool m_hasSubText = false;
    int m_state = kStateClosed;
    int m_counter = 0;
    int m_holdCounter = 0;
    float m_centreX = 160.0f;
    float m_centreY = 240.0f;
    int m_iconTexture = -1;
    int m_iconIndex = 0;
    bool m_iconOnTop = false;
    bool m_iconLoadedByWindow = false;
    int m_format = 0;
    int m_pendingConfirmCode = 0;
    bool m_messageLock = false;
};
