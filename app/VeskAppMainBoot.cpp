// VeskAppMain: the boot loader, one step per logic frame.
#include <GLES/gl.h>

#include <algorithm>
#include <string>

#include "app/VeskAppMain.h"
#include "engine/host/VeskFile.h"
#include "engine/host/veskViewController.h"
#include "qelc/QelcLibUtil.h"

namespace {

// Loads everything the application needs before its first scene, one step per LoadBootData call,
// with m_bootStep as the cursor. LoadBootData handles the UV bank of step 6 itself, passes the
// step number to bootStep and then advances. The order matters: step 0 attaches the packs that the
// later steps read, the master data of steps 2 to 4 is in place before the save is read in step 7,
// and the sound manager of step 8 precedes the sound slots of steps 9 to 30. When the session
// holds a start reply, step 7 also merges it into the save.
constexpr int kBootUVLists = 22;
constexpr int kBusyEffect = 74;
constexpr int kUntouchedUVList = 13;
constexpr const char* kDataDamagedText = "The game data is damaged.\nPlease install the application again.";

void attachPack(QelFileManager& manager, const char* name) {
    // The common manager is process-wide and may still hold the pack of an earlier application
    // object, so it is released before attaching again.
    manager.Release();
    std::string path;
    // A pack present as a file in the resource path wins; otherwise the same name is looked up in
    // the OBB.
    if (vesk_makeResourcePath(path, name) != nullptr && vesk_file_isExist(path.c_str())) {
        manager.SetFileData(name, 0);
    } else {
        manager.SetObbData(name);
    }
}

// Signed halving toward zero.
int halve(int v) {
    // Division gives -3 / 2 = -1, where an arithmetic right shift would give -2.
    return v / 2;
}

}  // namespace

bool VeskAppMain::LoadBootData() {
    // The cursor rests at 31 once step 30 has run, so further calls do no work.
    if (m_bootStep > kBootLastStep) return true;
    // Once blocked, the loader stays on step 6; without this check every later call would start
    // the fatal window again.
    if (m_bootBlocked) return false;
    const int step = m_bootStep;
    // The UV bank is loaded ahead of bootStep so that a failed load can return without advancing:
    // the next call retries step 6, and the effect setup there does not run without UV lists.
    if (step == 6) {
        bytearray uv = VeskCommonFileManager().LoadFile("uvdata.dat");
        if (uv.data == nullptr) {
            // Without the UV bank nothing can be drawn; after a while say so instead of waiting for ever.
            if (++m_uvDataWait >= kUvDataWaitFrames) {
                // The first 119 failed attempts return quietly; the 120th opens the window and
                // stops the boot.
                m_bootBlocked = true;
                qelc_logPrint("boot: uvdata.dat is missing; the boot stops");
                m_window->StartMsgFatal(kDataDamagedText);
            }
            return false;
        }
        UVList::LoadListData(m_uvLists, 0, kBootUVLists, uv, m_textures, 0, kCommonTextureCount);
        uv.free();
        for (int l = 0; l < kBootUVLists; ++l) {
            // List 13 keeps its values as loaded; the other 21 lists are halved. A failed load
            // returns before this loop and a successful one advances the step, so no list is
            // halved twice.
            if (l == kUntouchedUVList) continue;
            UVData* d = m_uvLists[l].EditData();
            for (int i = 0; d != nullptr && i < m_uvLists[l].GetCount(); ++i) {
                d[i].x = halve(d[i].x);
                d[i].y = halve(d[i].y);
                d[i].w = halve(d[i].w);
                d[i].h = halve(d[i].h);
            }
        }
    }
    bootStep(step);
    qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(), "boot step %d", step);
    ++m_bootStep;
    return step == kBootLastStep;
}

void VeskAppMain::bootStep(int step) {
    switch (step) {
        case 0: {
            attachPack(VeskCommonFileManager(), "veskFile.pak");
            attachPack(m_modelFiles, "model.pak");
            attachPack(m_stageFiles, "prestage.pak");
            attachPack(m_skinFiles, "skin.pak");
            // The option presets lie in the common pack, so they can be read once it is attached
            // above. The stored preferences are loaded after them.
            bytearray preset = VeskCommonFileManager().LoadFile("option_default.dat");
            m_options.loadPresetFromFile(preset.data, preset.size);
            m_options.loadFromPreferences();
            preset.free();
            prefetchCommonTexture0();
            break;
        }
        case 1:
            m_modelDataManager.Initialize();
            m_modelDataManager.Create(48, 48);
            loadSystemMessages();
            break;
        case 2:
            LoadStageData("stage_param.dat");
            LoadPlayerData("player.dat");
            break;
        case 3:
            LoadItemData("item.dat");
            LoadSkinData("skin.dat");
            break;
        case 4:
            LoadLevelData("level.dat");
            LoadMyAchievementParam("achieve.dat");
            break;
        case 5:
            // A texture that did not load must not change the filter of whatever GL has bound.
            if (loadCommonTexture0() && m_textures[0].IsEnable()) {
                m_textures[0].SetMinMagFilter(GL_NEAREST, GL_NEAREST);
            }
            break;
        case 6:
            // The UV bank was placed by LoadBootData; the effect banks are kept for the effect manager.
            for (bytearray& b : m_effectBanks) b.free();
            m_effectBanks[0] = VeskCommonFileManager().LoadFile("efcdata.dat");
            // Bank 1 comes from the skin pack, bank 0 from the common pack.
            m_effectBanks[1] = m_skinFiles.LoadFile("effect.dat");
            m_effectManager.Initialize();
            m_effectManager.Create(2, 256);
            for (int bank = 0; bank < 2; ++bank) {
                m_effectManager.SetTextureList(bank, m_textures, 0, kCommonTextureCount);
                m_effectManager.SetUVList(bank, m_uvLists, 0, kUVListCount);
                // A bank whose file is missing still gets its texture and UV lists but no buffer,
                // and the boot goes on.
                if (m_effectBanks[bank].data != nullptr) {
                    m_effectManager.SetBuffer(bank, m_effectBanks[bank].data, m_effectBanks[bank].size);
                }
            }
            break;
        case 7:
            InitGameData();
            // A failed load may leave the data half filled, so the defaults are set again and
            // saved at once.
            if (!LoadGameData()) {
                InitGameData();
                SaveGameData();
            }
            applyStartReplyAtBoot();
            m_purchaseNewManager.Initialize();
            break;
        case 8:
            m_soundManager.Initialize(3, 32);
            break;
        default:
            // Step 9 does its one-time setup before loading its own sound slot. The busy effect
            // plays from bank 0, which step 6 has filled.
            if (step == 9) {
                LoadCommonTexture(1);
                m_busyEffect.m_bank = 0;
                m_busyEffect.m_index = kBusyEffect;
                m_busyEffect.m_flags = 0x2000;
                const vector2 centre(static_cast<float>(GetDrawScreenWidth() / 2),
                                     static_cast<float>(GetDrawScreenHeight() / 2));
                m_busyEffect.PlayEffect(true, &centre);
                // The effect is already started here but stays hidden until SetBusyOverlay turns
                // the overlay on.
                m_busyOverlay = false;
                if (m_gameCenterManager.IsGameCenterAvailable()) m_gameCenterManager.AuthenticateLocalUser();
            }
            // Step 9 loads slot 2 and step 30 loads slot 23, one slot per call.
            m_sound.loadEffectSlot(step - 7);
            break;
    }
}

// What the start reply says about the tutorial, owned stages and avatars goes into the save and is read back.
void VeskAppMain::applyStartReplyAtBoot() {
    // Offline, or without a reply, the save stays as step 7 loaded it.
    if (!IsOnline() || !m_session.HasStartReply()) return;
    SmartPtr<zuXmlTreeManager> reply = m_session.GetStartReply();
    tinyxml2::XMLElement* root = reply->FirstChildElement();
    if (root == nullptr) return;
    if (vesk_xmlText(root->FirstChildElement("is_tutorial"))[0] == '1') {
        // A pending tutorial clears flag 5 and leaves flag 1 alone; the other branch sets both.
        // Paint reads m_tutorialPending to decide whether the boot may go on without a reply.
        m_tutorial->SetTutorialFlag(5, false);
        m_tutorialPending = true;
    } else {
        m_tutorial->SetTutorialFlag(5, true);
        m_tutorialPending = false;
        m_tutorial->SetTutorialFlag(1, true);
    }
    // The tree keeps a current node, so it is rewound before the stage pass walks the same reply.
    reply->ResetCurrentNode();
    m_session.applyXml_my_stage(*reply, false);
    // The smaller of both counts keeps an id inside the master data and inside the save's player
    // array.
    const int playerCount = std::min(m_masterData.m_playerCount, kPlayerMax);
    for (tinyxml2::XMLElement* a = root->FirstChildElement("my_avatar"); a != nullptr;
         a = a->NextSiblingElement("my_avatar")) {
        const int id = vesk_xmlInt(a, -1);
        // An unreadable id becomes -1 and is skipped. The flags are added with OR, so a repeated
        // avatar changes nothing and its other flags survive.
        if (id >= 0 && id < playerCount) m_saveData.m_playerSave[id].m_flags |= kFlagUnlocked | kFlagObtained;
    }
    // Saving has to come first, or the load would bring back the state before the reply. The load
    // is needed because LoadGameData also updates the stage clear information.
    SaveGameData();
    LoadGameData();
    m_saveData.CompletePendingContentPurchase(m_sessionHost);
}
