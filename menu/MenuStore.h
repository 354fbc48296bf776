#pragma once
// The store results the menu system polls: written by the installed purchase
// delegate (possibly on a host thread) and read and cleared by the menu
// system once per frame on the rendering thread, hence atomics.
#include <atomic>

#include "app/QelPurchaseNewManager.h"

extern std::atomic<int> g_PurchaseResult;     // 0 none, 2 completed, 4 cancelled or interrupted
extern std::atomic<int> g_ProductInfoResult;  // 0 none, 2 received, 3 failed
extern std::atomic<int> g_RestoreResult;      // 0 none, 2 completed, 3 cancelled, 4 interrupted
extern std::atomic<unsigned char> g_ProductResponseArrived;
extern std::atomic<unsigned char> g_ProductInfoDone;  // event 9 sent this frame
extern std::atomic<int> g_AlertResult;                // answer of the platform alert, 0 none

class MenuPurchaseNewDelegate : public QelPurchaseDelegate {
  public:
    void DidGetNewProducts(NSArray*) override { g_PurchaseResult = 2; }
    void DidCompletePurchase(char*, int*) override { g_PurchaseResult = 2; }
    void DidCancelPurchase(char*, int*) override { g_PurchaseResult = 4; }
    void DidReceiveProductResponse(NSArray*, int* error) override {
        g_ProductResponseArrived = 1;
        g_ProductInfoResult = error != nullptr ? 3 : 2;
    }
    void DidRestore(char*) override {}
    void DidCompleteRestore() override { g_RestoreResult = 2; }
    void DidCancelRestore() override { g_RestoreResult = 3; }
};

class MenuPurchaseDelegate : public MenuPurchaseNewDelegate {
  public:
    void DidReceiveProductResponse(NSArray*, int* error) override {
        g_ProductInfoResult = error != nullptr ? 3 : 2;
    }
};

extern MenuPurchaseNewDelegate m_PurchaseNewDelegate;
extern MenuPurchaseDelegate m_PurchaseDelegate;
