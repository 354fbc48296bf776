#pragma once
// What the graphics facade needs of the view it draws into: the logical and
// drawn sizes, the scales and the two ways of fitting the viewport. The
// logical view lives in the bridge, above the facade, and implements it.
class QelDrawTarget {
  public:
    virtual ~QelDrawTarget() = default;

    virtual int GetDrawScreenWidth() const = 0;
    virtual int GetDrawScreenHeight() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual float GetScaleX() const = 0;
    virtual float GetScaleY() const = 0;
    virtual void SetCenterViewPort() = 0;
    virtual void SetFixViewPort() = 0;
};
