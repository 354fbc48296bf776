#pragma once
// Runs the application once per logic frame and paints it once per drawn
// frame, in three stages: before the first drawn frame, after it, and once the
// application runs. Also the free screen getters the game lays out with.

class VeskHostApplication;
class QelFont;
class QelGraphics3D;
class QelView;
class veskAppDelegate;

class veskViewController {
  public:
    enum FrameStage { kStageFirst = 0, kStageConnecting = 1, kStageRunning = 2 };

    veskViewController(QelView* view, veskAppDelegate* delegate);
    virtual ~veskViewController();
    veskViewController(const veskViewController&) = delete;
    veskViewController& operator=(const veskViewController&) = delete;

    void awakeFromNib();
    void viewDidLoad() {}
    void viewDidUnload() {}
    void viewWillAppear(bool) {}
    void viewWillDisappear(bool) {}
    // One logic frame (paint false) or one drawn frame (paint true).
    void drawFrame(bool paint);
    // Finalises and deletes the application object (its Finalize may still use the screen getters, so
    // the view must outlive this call), then lets go of the view.
    // "Connecting..." in the system font, centred on the black screen.
    void DrawConnectingStr();
    void dealloc();

    int getFrameStage() const { return m_frameStage; }
    QelView* getView() const { return m_view; }
    veskAppDelegate* getDelegate() const { return m_delegate; }

  private:
    // A new application object through the installed factory, initialised; null without a factory.
    void createApplication();

    QelView* m_view = nullptr;
    veskAppDelegate* m_delegate = nullptr;
    int m_frameStage = kStageFirst;
};

extern veskViewController* gpRootViewController;
// The application object, owned by the controller; dealloc finalises and deletes it.
extern VeskHostApplication* m_GameMain;
// The one graphics facade and the system font (size 19), made by awakeFromNib.
extern QelGraphics3D* m_Graphics3D;
extern QelFont* m_SystemFont;
// Clock value at the start of the latest drawFrame.
extern double g_NowFrameStartDate;

veskViewController* UIApplication_sharedApplication_keyWindow_rootViewController();

// Screen getters, read through the facade's destination view; 0 while there
// is none.
int GetDrawScreenWidth();
int GetDrawScreenHeight();
int GetScreenWidth();
int GetScreenHeight();
float GetViewScaleX();
float GetViewScaleY();
int GetBaseOffsetX();
int GetBaseOffsetY();
double GetProgressFrameTime();
void PrintFrameTime(const char* label);
