#pragma once
// The free accessors through which scenes, menus and free functions reach the
// services of the one application object. Indexes outside 0-127 give a shared
// empty object (and assert in debug builds).
//
// Threads: rendering thread only.
class VeskAppMain;
class QelTexture;
class UVList;
class QelTouchPanel;
class QelSoundManager;
class QelEffectManager;
class QelMessageManager;
class QelModelDataManager;
class QelFileManager;
class QelGameCenterManager;
class QelPurchaseNewManager;

VeskAppMain* GetMain();
QelTexture* GetTextureDataList();
UVList* GetUVDataList();
QelTexture* GetTexture(int i);
UVList* GetUVList(int i);
QelEffectManager* GetEffectManager();
QelTouchPanel* GetTouchInfo();
QelSoundManager* GetSoundManager();
QelMessageManager* GetMessageManager();
const char* GetSystemMessage(int id);
QelGameCenterManager* GetGameCenterManager();
QelPurchaseNewManager* GetPurchaseNewManager();
QelModelDataManager* GetModelDataManager();
QelFileManager* GetModelFileManager();
QelFileManager* GetStageFileManager();
QelFileManager* GetSkinFileManager();
QelFileManager* GetCommonFileManager();
