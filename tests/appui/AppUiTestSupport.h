/*
 * Stands in for the host of the message window with data a test fills in directly. Texts, tutorial
 * flags, UV lists and loaded textures are looked up in its containers, and loads, releases, sounds
 * and tier confirmations are appended to one call list, so their order across kinds can be
 * checked.
 */
#pragma once
// Fakes of the application services the message window and the tutorial use.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/VeskMessageWindowBox.h"

namespace appui_test {

class FakeWindowHost : public VeskMessageWindowHost {
  public:
    // The pointer refers to the string inside m_texts, so it lasts only until that entry is
    // changed or removed.
    const char* GetSystemMessage(int id) override {
        auto it = m_texts.find(id);
        return it == m_texts.end() ? nullptr : it->second.c_str();
    }
    bool IsTouched() override { return m_touched; }
    bool GetTutorialFlag(int n) override { return m_flags.count(n) != 0; }
    UVList* GetUVList(int i) override {
        auto it = m_lists.find(i);
        return it == m_lists.end() ? nullptr : it->second;
    }
    bool IsTextureLoaded(int i) override { return m_loaded.count(i) != 0; }
    void LoadCommonTexture(int i) override {
        m_loaded.insert(i);
        m_calls.push_back("load " + std::to_string(i));
    }
    void ReleaseTexture(int i) override {
        m_loaded.erase(i);
        m_calls.push_back("release " + std::to_string(i));
    }
    void PlaySE(int slot) override { m_calls.push_back("se " + std::to_string(slot)); }
    void ConfirmTier() override { m_calls.push_back("tier"); }

    std::map<int, std::string> m_texts;
    bool m_touched = false;
    std::set<int> m_flags;
    // Holds plain pointers: the lists belong to the test and must outlive their use.
    std::map<int, UVList*> m_lists;
    std::set<int> m_loaded;
    std::vector<std::string> m_calls;
};

}  // namespace appui_test
