/*
 * Defines the store results, which start at 0 for none, and the two shared delegates that write
 * them.
 */
#include "menu/MenuStore.h"

std::atomic<int> g_PurchaseResult{0};
std::atomic<int> g_ProductInfoResult{0};
std::atomic<int> g_RestoreResult{0};
std::atomic<unsigned char> g_ProductResponseArrived{0};
std::atomic<unsigned char> g_ProductInfoDone{0};
std::atomic<int> g_AlertResult{0};

MenuPurchaseNewDelegate m_PurchaseNewDelegate;
MenuPurchaseDelegate m_PurchaseDelegate;
