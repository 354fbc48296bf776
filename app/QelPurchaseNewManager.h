#pragma once
// The store's side in the library: it forwards the store's answers to the
// delegate the menu system installs, and does nothing while none is installed.
// Asking the host's store for the product list (FetchProductList) comes with
// the coin packs.
//
// Threads: rendering thread.
class NSArray;

class QelPurchaseDelegate {
  public:
    virtual void DidGetNewProducts(NSArray* products) = 0;
    virtual void DidCompletePurchase(char* productId, int* error) = 0;
    virtual void DidCancelPurchase(char* productId, int* error) = 0;
    virtual void DidReceiveProductResponse(NSArray* products, int* error) = 0;
    virtual void DidRestore(char* productId) = 0;
    virtual void DidCompleteRestore() = 0;
    virtual void DidCancelRestore() = 0;

  protected:
    ~QelPurchaseDelegate() = default;
};

class QelPurchaseNewManager {
  public:
    QelPurchaseNewManager() = default;
    virtual ~QelPurchaseNewManager() = default;

    void Initialize() {}
    void SetDelegate(QelPurchaseDelegate* delegate) { m_delegate = delegate; }
    QelPurchaseDelegate* GetDelegate() const { return m_delegate; }

    void DidGetNewProducts(NSArray* products);
    void DidCompletePurchase(char* productId, int* error);
    void DidCancelPurchase(char* productId, int* error);
    void DidReceiveProductResponse(NSArray* products, int* error);
    void DidRestore(char* productId);
    void DidCompleteRestore();
    void DidCancelRestore();

  private:
    QelPurchaseDelegate* m_delegate = nullptr;
};
