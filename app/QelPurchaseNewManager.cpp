/*
 * Passes a store answer straight to the installed delegate within the same call. An answer that
 * comes while none is installed is dropped, not queued, and the delegate pointer is borrowed, so
 * its owner must clear it with SetDelegate before the delegate is destroyed.
 */
#include "app/QelPurchaseNewManager.h"

void QelPurchaseNewManager::DidGetNewProducts(NSArray* products) {
    if (m_delegate != nullptr) m_delegate->DidGetNewProducts(products);
}

void QelPurchaseNewManager::DidCompletePurchase(char* productId, int* error) {
    if (m_delegate != nullptr) m_delegate->DidCompletePurchase(productId, error);
}

void QelPurchaseNewManager::DidCancelPurchase(char* productId, int* error) {
    if (m_delegate != nullptr) m_delegate->DidCancelPurchase(productId, error);
}

void QelPurchaseNewManager::DidReceiveProductResponse(NSArray* products, int* error) {
    if (m_delegate != nullptr) m_delegate->DidReceiveProductResponse(products, error);
}

void QelPurchaseNewManager::DidRestore(char* productId) {
    if (m_delegate != nullptr) m_delegate->DidRestore(productId);
}

void QelPurchaseNewManager::DidCompleteRestore() {
    if (m_delegate != nullptr) m_delegate->DidCompleteRestore();
}

void QelPurchaseNewManager::DidCancelRestore() {
    if (m_delegate != nullptr) m_delegate->DidCancelRestore();
}
