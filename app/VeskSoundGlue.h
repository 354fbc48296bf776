#pragma once
// The application's thin layer over the sound manager: the queued sound
// effect with its per-slot volumes, the menu music, the stage-preview
// bookkeeping and the language code.
//
// Threads: rendering thread only.
#include <string>

class QelSoundManager;

// What the glue asks of the sound manager; the production one forwards to
// QelSoundManager, tests record the calls.
class VeskSoundOutput {
  public:
    virtual ~VeskSoundOutput() = default;
    // Play(2, slot, no loop, not started), then the volume and Play(0.0) on the source that came back.
    virtual bool playEffect(int slot, float volume) = 0;
    virtual void play(int source, int slot, bool loop, bool prepareOnly) = 0;
    virtual void stop(int source) = 0;
    virtual void unload(int slot) = 0;
    virtual bool load(const char* name, int slot) = 0;
    // Name of the sound loaded in slot, "" when none.
    virtual std::string loadedName(int slot) const = 0;
    virtual bool isPlaying(int source) const = 0;
    virtual void setVolume(int source, float volume) = 0;
    virtual void setPlaySecTime(int source, float sec) = 0;
    virtual void playReady(int source) = 0;
};

class VeskSoundManagerOutput : public VeskSoundOutput {
  public:
    explicit VeskSoundManagerOutput(QelSoundManager& manager) : m_manager(manager) {}
    bool playEffect(int slot, float volume) override;
    void play(int source, int slot, bool loop, bool prepareOnly) override;
    void stop(int source) override;
    void unload(int slot) override;
    bool load(const char* name, int slot) override;
    std::string loadedName(int slot) const override;
    bool isPlaying(int source) const override;
    void setVolume(int source, float volume) override;
    void setPlaySecTime(int source, float sec) override;
    void playReady(int source) override;

  private:
    QelSoundManager& m_manager;
};

class VeskSoundGlue {
  public:
    static constexpr int kSlotCount = 24;
    static constexpr int kFirstEffectSlot = 2;
    static constexpr int kMenuSource = 0;
    static constexpr int kPreviewSource = 1;
    static constexpr const char* kMenuMusic = "Begin_MENU_RESULT.m4a";

    explicit VeskSoundGlue(VeskSoundOutput& out) : m_out(&out) {}
    void setOutput(VeskSoundOutput& out) { m_out = &out; }

    // File of effect slot 2-23 (nullptr outside) and the volume a queued effect plays at (0 outside).
    static const char* effectFile(int slot);
    static float effectVolume(int slot);

    void PlaySE(int slot) { m_queuedSE = slot; }
    int GetQueuedSE() const { return m_queuedSE; }
    // Plays the queued effect (slots 1 and above) and empties the queue.
    void playQueuedSE();
    // Unloads slot and loads the effect file of that slot into it.
    bool loadEffectSlot(int slot);

    void PlaySound(int source, int slot) { m_out->play(source, slot, true, false); }
    void PlayMenuBGM(const char* name, float volume, float start);
    void PlayStageBGM(int id);
    void StartAudition(int id);

    int GetPreviewStageId() const { return m_previewStageId; }
    bool IsPreviewActive() const { return m_previewActive; }

  private:
    VeskSoundOutput* m_out = nullptr;
    int m_queuedSE = -1;
    int m_previewStageId = 0;
    int m_previewRequestId = 0;
    bool m_previewActive = false;
};

// "ja", "fr", "it", else "en"; one static buffer rewritten on every call.
const char* VeskLanguageCode(int language);
