#pragma once
// The store's completion interface and the manager that holds the one
// installed delegate. The host's store completions call the delegate on a
// host thread; implementations only store values that the rendering thread
// reads and clears (see menu/MenuStore.h).
class NSArray;

class QelPurchaseDelegate {
  public:
    virtual ~QelPurchaseDelegate() = default;
    virtual void DidGetNewProducts(NSArray* products) = 0;
    virtual void DidCompletePurchase(char* productId, int* error) = 0;
    virtual void DidCancelPurchase(char* productId, int* error) = 0;
    virtual void DidReceiveProductResponse(NSArray* products, int* error) = 0;
    virtual void DidRestore(char* productId) = 0;
    virtual void DidCompleteRestore() = 0;
    virtual void DidCancelRestore() = 0;
};

class QelPurchaseNewManager {
  public:
    void SetDelegate(QelPurchaseDelegate* d) { m_delegate = d; }
    QelPurchaseDelegate* GetDelegate() const { return m_delegate; }

  private:
    QelPurchaseDelegate* m_delegate = nullptr;
};

// The process-wide store manager.
inline QelPurchaseNewManager* GetPurchaseNewManager() {
    static QelPurchaseNewManager manager;
    return &manager;
}
