#pragma once
// The interface of every scene (and of the application object itself).

class QelGraphics3D;

class QelSceneBase {
  public:
    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
    // One 60 Hz update.
    virtual void Run() = 0;
    virtual void LostGLContext() {}
    virtual bool Paint(QelGraphics3D& g) = 0;
    // true: the key was consumed.
    virtual bool onBackKeyAction() { return true; }
    // The host sent the application to the background and back.
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual ~QelSceneBase() = default;
};
