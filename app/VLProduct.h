#pragma once
// A purchasable product of the store's coin-pack list, shared through
// SmartPtr<VLProduct> by the application object and the menus.
//
// Threads: rendering thread only.

class VLProduct {
  public:
    VLProduct() = default;
    virtual ~VLProduct() {
        delete[] m_productId;
        delete[] m_description;
    }
    VLProduct(const VLProduct&) = delete;
    VLProduct& operator=(const VLProduct&) = delete;

    int m_id = -1;
    int m_coinPrice = -1;
    int m_gpPrice = -1;
    int m_badges[8] = {};
    int m_count = -1;
    char* m_productId = nullptr;    // owned, from new[]
    char* m_description = nullptr;  // owned, from new[]
};
