#pragma once
// A stage offered by the server (start reply, special events, the buy menu),
// shared through SmartPtr<StageProduct> by the application object and the menus.
//
// Threads: rendering thread only.

class StageProduct {
  public:
    StageProduct() = default;
    virtual ~StageProduct() {
        for (char* text : {m_productId, m_description, m_title, m_artist, m_marquee, m_descriptionBefore,
                           m_playTime, m_rankUrl, m_collaboUrl}) {
            delete[] text;
        }
    }
    StageProduct(const StageProduct&) = delete;
    StageProduct& operator=(const StageProduct&) = delete;

    int m_id = -1;
    int m_coinPrice = -1;
    int m_gpPrice = -1;
    int m_badges[8] = {};
    int m_count = -1;
    char* m_productId = nullptr;  // every char* below is owned, from new[]
    char* m_description = nullptr;
    int m_playId = -1;
    char* m_title = nullptr;
    char* m_artist = nullptr;
    char* m_marquee = nullptr;
    char* m_descriptionBefore = nullptr;
    int m_iconNo = 0;
    char* m_playTime = nullptr;
    int m_difficulty = 0;
    int m_bpm = 0;
    int m_buyButton = 0;
    int m_playButton = 0;
    char* m_rankUrl = nullptr;  // 1,024-byte buffer
    char* m_collaboUrl = nullptr;
    int m_accessType = 0;
};
