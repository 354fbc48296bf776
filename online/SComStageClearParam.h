#pragma once
// The stage-clear report of one play, as the server receives it.

struct SComStageClearParam {
    int m_stageId = 0;
    int m_mode = 0;  // wire difficulty: 1-3 normal, 11-13 extra set
    int m_score = 0;
    int m_clear = 0;
    int m_rate = 0;  // wire rating code
    int m_nomiss = 0;
    int m_adlib = 0;
    int m_fullchain = 0;
    int m_mic = 0;
    int m_item = 0;    // 0 none
    int m_update = 0;  // 0 none, 1 resent after an update, 2 and 3 merged resends

    // Difficulty index 0-5 to the wire code.
    void setDifficluty(int d) { m_mode = d <= 2 ? d + 1 : d + 8; }
    // RatingCode to the wire code.
    void setRating(int r) {
        switch (r) {
            case 0:
                m_rate = 6;
                break;
            case 1:
                m_rate = 5;
                break;
            case 2:
                m_rate = 4;
                break;
            case 3:
                m_rate = 3;
                break;
            case 4:
                m_rate = 2;
                break;
            case 256:
                m_rate = 7;
                break;
            case 512:
                m_rate = 8;
                break;
            default:
                m_rate = 1;
                break;
        }
    }
};
