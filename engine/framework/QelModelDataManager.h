#pragma once
// The cache of models and motions by file name, with reference counts: a name
// asked for again gets the same slot; the slot is emptied when its count
// drops through 1. A name that cannot be loaded gets null and takes no slot.
//
// Threads: rendering thread only.
#include <memory>
#include <vector>

#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelScene.h"

class QelFileManager;

class QelModelDataManager {
  public:
    void Initialize();
    void Create(int models, int motions);
    void Release();

    // From the pack, or by path without one.
    QelModelData* LoadModelData(const char* name, QelFileManager* pack);
    QelModelData* GetModelData(const char* name);
    void ReleaseModelData(const char* name);
    void ReleaseModelData(QelModelData& model);

    QelModelScene* LoadSceneData(const char* name, QelFileManager* pack);
    QelModelScene* GetSceneData(const char* name);
    void ReleaseSceneData(const char* name);
    void ReleaseSceneData(QelModelScene& motion);

    int GetModelCount(const char* name) const;
    int GetSceneCount(const char* name) const;

  private:
    std::vector<std::unique_ptr<QelModelData>> m_models;
    std::vector<int> m_modelCounts;
    std::vector<std::unique_ptr<QelModelScene>> m_motions;
    std::vector<int> m_motionCounts;
};
