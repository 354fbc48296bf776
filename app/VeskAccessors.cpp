/*
 * Looks the application object up again on each call and returns pointers into it, which callers
 * must not delete. Most accessors dereference GetMain unchecked, so they may be called only after
 * VeskAppMain::Initialize has set it and before the object is destroyed.
 */
#include "app/VeskAccessors.h"

#include "app/VeskAppMain.h"

QelFileManager& VeskCommonFileManager() {
    // Lives outside the application object, so it can be used before that exists and is not
    // released by its Finalize.
    static QelFileManager common;
    return common;
}

int vesk_registBackButtonAction() {
    VeskAppMain* app = VeskAppMain::GetMain();
    // Without an application the answer is 1, the same as in the boot and title scenes.
    return app != nullptr ? app->registBackButtonAction() : 1;
}

VeskAppMain* GetMain() {
    return VeskAppMain::GetMain();
}

QelTexture* GetTextureDataList() {
    return GetMain()->GetTextureDataList();
}

UVList* GetUVDataList() {
    return GetMain()->GetUVDataList();
}

QelTexture* GetTexture(int i) {
    return &GetMain()->GetTexture(i);
}

UVList* GetUVList(int i) {
    return &GetMain()->GetUVList(i);
}

QelEffectManager* GetEffectManager() {
    return &GetMain()->GetEffectManager();
}

QelTouchPanel* GetTouchInfo() {
    return GetMain()->GetTouchInfo();
}

QelSoundManager* GetSoundManager() {
    return &GetMain()->GetSoundManager();
}

QelMessageManager* GetMessageManager() {
    return &GetMain()->GetMessageManager();
}

const char* GetSystemMessage(int id) {
    return GetMain()->GetSystemMessage(id);
}

QelGameCenterManager* GetGameCenterManager() {
    return &GetMain()->GetGameCenterManager();
}

QelPurchaseNewManager* GetPurchaseNewManager() {
    return &GetMain()->GetPurchaseNewManager();
}

QelModelDataManager* GetModelDataManager() {
    return &GetMain()->GetModelDataManager();
}

QelFileManager* GetModelFileManager() {
    return &GetMain()->GetModelFileManager();
}

QelFileManager* GetStageFileManager() {
    return &GetMain()->GetStageFileManager();
}

QelFileManager* GetSkinFileManager() {
    return &GetMain()->GetSkinFileManager();
}

QelFileManager* GetCommonFileManager() {
    return &VeskCommonFileManager();
}
