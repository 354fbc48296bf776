#pragma once
// The modal dialogs of the menu layer. MenuDialog is the frame that unfolds
// vertically from its centre in 8 frames, stays open and folds back in 8 when
// answered (result 3 once closed); it takes touches only while open.
// MenuDialogYesNo adds a message, a wrapped body text and two buttons, and
// remembers which one was pressed. A menu owns its dialog and hands it to the
// menu system through the context.
//
// Threads: rendering thread only.
#include "menu/MenuIcon.h"

class MenuDialog : public MenuWidget {
  public:
    enum DialogState { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
    static constexpr int kUnfoldFrames = 8;

    MenuDialog();

    void Open();
    void Close();
    bool IsOpen() const { return dialogState != kClosed; }
    virtual void rewind();

    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;

    virtual void onDrawFrame(QelGraphics3D& g, int x, int y, int w, int h);
    virtual void onDrawContents(QelGraphics3D& g) = 0;
    // A tap on the open dialog: a plain dialog closes.
    virtual void onTouchID(int x, int y);

    int GetDialogState() const { return dialogState; }
    int GetDialogFrame() const { return dialogFrame; }

  protected:
    // The black frame with its white outline.
    void drawFrame(QelGraphics3D& g, int x, int y, int w, int h);

    int dialogState = kClosed;
    int dialogFrame = 0;
};

class MenuDialogYesNo : public MenuDialog {
  public:
    MenuDialogYesNo();

    void rewind() override;
    void Run() override;
    void SetSize(float w, float h) override;
    void RequestChainEffect(MenuContext* ctx, int se) override;
    void onDrawFrame(QelGraphics3D& g, int x, int y, int w, int h) override;
    void onDrawContents(QelGraphics3D& g) override;
    void onTouchID(int x, int y) override;

    void setButtonText(int i, int id);
    // -1 none, 0 first button, 1 second.
    int getButtonResult() const { return buttonResult - 1; }

    int buttonResult = 0;
    int messageId = 0;
    int textId = 0;
    MenuButton buttons[2];
    unsigned char fitHeight = 0;
    unsigned char fitPending = 1;
};
